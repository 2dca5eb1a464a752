#include "platform/db/EngineError.h"

#include <QSqlError>

#include <sqlite3.h>

namespace platform::db {

QString EngineMessage(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

DbFailure FailureOf(int engineCode, const QString& message)
{
    switch (engineCode) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DbFailure::ReadOnly;
    case SQLITE_FULL:
        return DbFailure::DiskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbFailure::Locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbFailure::Damaged;
    default:
        break;
    }
    if (message.startsWith(QLatin1String("no such column")) || message.contains(QLatin1String("has no column named")))
        return DbFailure::MissingColumn;
    return DbFailure::Other;
}

DbError EngineError(const QSqlError& error)
{
    const QString message = EngineMessage(error);
    return DbError(message, FailureOf(error.nativeErrorCode().toInt(), message));
}

} // namespace platform::db
