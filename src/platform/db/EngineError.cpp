/*
 * Maps SQLite failures to the layer's DbFailure kinds: first by primary result code, then, for a
 * missing column, by the message text, since that failure has no code of its own.
 */
#include "platform/db/EngineError.h"

#include <sqlite3.h>

namespace platform::db {

DbFailure FailureOf(int engineCode, const QString& message)
{
    // An extended result code says more of the same failure.
    switch (engineCode & 0xff) {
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
    // Only these two wordings count as a missing column; any other message falls to Other.
    if (message.startsWith(QLatin1String("no such column")) || message.contains(QLatin1String("has no column named")))
        return DbFailure::MissingColumn;
    return DbFailure::Other;
}

DbError EngineError(sqlite3* db)
{
    // Message and code both describe the connection's last failed call, so this must run before
    // any other call on db.
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    return DbError(message, FailureOf(sqlite3_errcode(db), message));
}

} // namespace platform::db
