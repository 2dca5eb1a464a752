#include "data/RowStamps.h"

#include "data/dbmodule.h"
#include "platform/db/Server.h"

#include <QHash>
#include <QPointer>

#include <libpq-fe.h>

#include <cstdlib>

namespace RowStamps {

namespace {

// The tables whose rows carry stamps; a row's table is known by its place here.
const QStringList kTables = {QStringLiteral("T_FIXED_ASSETS"), QStringLiteral("T_WASTE_BOOK"),
                             QStringLiteral("T_DEPT"), QStringLiteral("T_WASTE_BOOK_TYPE")};
const int kFixed = 0;
const int kWaste = 1;

// The server's version of a row: the transaction that last wrote it (xmin),
// by the row's table and key. The largest book holds thousands of rows, read
// again at every refresh: plain numbers keep it cheap.
// The stamps belong to the connection they were read through: a new data
// module's connection starts with none.
QHash<qint64, quint32>& Stamps()
{
    static QHash<qint64, quint32> stamps;
    static QPointer<platform::db::Connection> readThrough;
    if (readThrough != DM->DB) {
        stamps.clear();
        readThrough = DM->DB;
    }
    return stamps;
}

qint64 Key(int table, qint64 id) { return (qint64(table) << 32) | id; }

int TableIndex(const QString& table) { return int(kTables.indexOf(table.toUpper())); }
int TableOf(qint64 key) { return int(key >> 32); }

quint32 Number(const char* text) { return quint32(std::strtoul(text, nullptr, 10)); }

} // namespace

void RememberBooksOf(int deptId)
{
    Stamps().removeIf([](const auto& stamp) { return TableOf(stamp.key()) <= kWaste; });
    if (!DM->DB->OnServer())
        return;
    // Both books in one round trip.
    const platform::db::ServerResult rows = DM->DB->ExecOnServer(
        QStringLiteral("SELECT 0, \"ID\", xmin::text FROM \"%1\" WHERE \"DEPTID\" = $1"
                       " UNION ALL SELECT 1, \"ID\", xmin::text FROM \"%2\" WHERE \"DEPTID\" = $1")
            .arg(kTables[kFixed], kTables[kWaste]),
        {deptId});
    const int count = PQntuples(rows.get());
    Stamps().reserve(count);
    for (int row = 0; row < count; ++row)
        Stamps().insert(Key(int(Number(PQgetvalue(rows.get(), row, 0))), Number(PQgetvalue(rows.get(), row, 1))),
                        Number(PQgetvalue(rows.get(), row, 2)));
}

void RememberRow(const QString& table, const QString& id)
{
    if (!DM->DB->OnServer())
        return;
    const platform::db::ServerResult row = DM->DB->ExecOnServer(
        QStringLiteral("SELECT xmin::text FROM \"%1\" WHERE \"ID\" = $1").arg(table.toUpper()), {id});
    if (PQntuples(row.get()) == 1)
        Stamps().insert(Key(TableIndex(table), id.toLongLong()), Number(PQgetvalue(row.get(), 0, 0)));
}

bool Unchanged(const QString& table, const QString& id)
{
    const auto remembered = Stamps().constFind(Key(TableIndex(table), id.toLongLong()));
    if (!DM->DB->OnServer() || remembered == Stamps().cend())
        return true;
    const platform::db::ServerResult now = DM->DB->ExecOnServer(
        QStringLiteral("SELECT xmin::text FROM \"%1\" WHERE \"ID\" = $1 FOR UPDATE").arg(table.toUpper()), {id});
    return PQntuples(now.get()) == 1 && Number(PQgetvalue(now.get(), 0, 0)) == *remembered;
}

} // namespace RowStamps
