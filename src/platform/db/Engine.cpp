/*
 * Looks up one key of the ";"-separated connection string, case-insensitively and ignoring blanks;
 * the first match wins.
 */
#include "platform/db/Engine.h"

namespace platform::db {

QString ConnectionSettings::Setting(const QString& key) const
{
    for (const QString& part : connectionString.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // Example: " data source = books.db " read for "Data Source" gives "books.db"; a part
        // without "=" or with an empty key is skipped.
        if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
    }
    return QString();
}

} // namespace platform::db
