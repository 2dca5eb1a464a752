#pragma once

#include "platform/Errors.h"

#include <QString>

struct sqlite3;

namespace platform::db {

// What made the file's engine fail, from its result code and message.
DbFailure FailureOf(int engineCode, const QString& message);

// The last failure on a file's connection as the database layer raises it: the
// engine's message and what made it fail.
DbError EngineError(sqlite3* db);

} // namespace platform::db
