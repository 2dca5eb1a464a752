#include "data/RowStamps.h"

#include "data/dbmodule.h"
#include "platform/db/Server.h"

#include <QHash>

#include <libpq-fe.h>

namespace RowStamps {

namespace {

// The server's version of a row: the transaction that last wrote it (xmin).
QHash<QString, QString>& Stamps()
{
    static QHash<QString, QString> stamps;
    return stamps;
}

QString Key(const QString& table, const QString& id) { return table.toUpper() + QLatin1Char(':') + id; }

} // namespace

void Forget() { Stamps().clear(); }

void RememberBooksOf(int deptId)
{
    Forget();
    if (!DM->DB->OnServer())
        return;
    // Both books in one round trip.
    const platform::db::ServerResult rows = platform::db::ServerExec(
        DM->DB->ServerHandle(),
        QStringLiteral("SELECT 'T_FIXED_ASSETS', \"ID\", xmin::text FROM \"T_FIXED_ASSETS\" WHERE \"DEPTID\" = $1"
                       " UNION ALL SELECT 'T_WASTE_BOOK', \"ID\", xmin::text FROM \"T_WASTE_BOOK\" WHERE \"DEPTID\" = $1"),
        {deptId});
    for (int row = 0; row < PQntuples(rows.get()); ++row)
        Stamps().insert(Key(QString::fromLatin1(PQgetvalue(rows.get(), row, 0)),
                            QString::fromLatin1(PQgetvalue(rows.get(), row, 1))),
                        QString::fromLatin1(PQgetvalue(rows.get(), row, 2)));
}

bool Unchanged(const QString& table, const QString& id)
{
    const auto remembered = Stamps().constFind(Key(table, id));
    if (!DM->DB->OnServer() || remembered == Stamps().cend())
        return true;
    const platform::db::ServerResult now = platform::db::ServerExec(
        DM->DB->ServerHandle(),
        QStringLiteral("SELECT xmin::text FROM \"%1\" WHERE \"ID\" = $1 FOR UPDATE").arg(table.toUpper()), {id});
    return PQntuples(now.get()) == 1 && QString::fromLatin1(PQgetvalue(now.get(), 0, 0)) == *remembered;
}

} // namespace RowStamps
