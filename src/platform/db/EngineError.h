#pragma once

#include "platform/Errors.h"

#include <QString>

class QSqlError;

namespace platform::db {

// The engine's own message of a failure (the driver's when the engine gave none).
QString EngineMessage(const QSqlError& error);

// What made the engine fail, from its result code and message.
DbFailure FailureOf(int engineCode, const QString& message);

// The failure as the database layer raises it: the engine's message and what
// made it fail.
DbError EngineError(const QSqlError& error);

} // namespace platform::db
