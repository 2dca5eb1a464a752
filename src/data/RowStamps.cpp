#include "data/RowStamps.h"

#include "data/dbmodule.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QPointer>

namespace RowStamps {

namespace {

// The tables whose rows carry stamps; a row's table is known by its place here.
const QStringList kTables = {QStringLiteral("T_FIXED_ASSETS"), QStringLiteral("T_WASTE_BOOK"),
                             QStringLiteral("T_DEPT"), QStringLiteral("T_WASTE_BOOK_TYPE")};
const int kFixed = 0;
const int kWaste = 1;

// The engine's version of a row (on a server, the transaction that last wrote
// it), by the row's table and key. The largest book holds thousands of rows, read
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

quint32 Number(const QString& text) { return text.toUInt(); }

// Runs a statement of the engine's own dialect; the statements here name the
// tables and columns quoted, in upper case, as both engines take them.
std::unique_ptr<platform::db::Statement> Run(const QString& statement, const QVariantList& values)
{
    return DM->DB->GetEngine().Prepare(statement, values);
}

} // namespace

void RememberBooksOf(int deptId)
{
    Stamps().removeIf([](const auto& stamp) { return TableOf(stamp.key()) <= kWaste; });
    const QString version = DM->DB->Dialect().RowVersion();
    if (version.isEmpty())
        return;
    // Both books in one round trip.
    const auto rows = Run(QStringLiteral("SELECT 0, \"ID\", %3 FROM \"%1\" WHERE \"DEPTID\" = $1"
                                         " UNION ALL SELECT 1, \"ID\", %3 FROM \"%2\" WHERE \"DEPTID\" = $1")
                              .arg(kTables[kFixed], kTables[kWaste], version),
                          {deptId});
    while (rows->Next())
        Stamps().insert(Key(rows->Integer(0), rows->Value(1).toLongLong()), Number(rows->Text(2)));
}

void RememberRows(const QString& table, const platform::db::Query& rows, int first)
{
    const int index = TableIndex(table);
    if (first == 0)
        Stamps().removeIf([index](const auto& stamp) { return TableOf(stamp.key()) == index; });
    const int version = rows.FieldIndex(QStringLiteral("ROW_VERSION"));
    const int id = rows.FieldIndex(QStringLiteral("ID"));
    if (version < 0 || id < 0)
        return;
    for (int row = first; row < rows.RecordCount(); ++row)
        Stamps().insert(Key(index, rows.ValueAt(row, id).toLongLong()), Number(rows.ValueAt(row, version).toString()));
}

void RememberRow(const QString& table, const QString& id)
{
    const QString version = DM->DB->Dialect().RowVersion();
    if (version.isEmpty())
        return;
    const auto row = Run(QStringLiteral("SELECT %2 FROM \"%1\" WHERE \"ID\" = $1").arg(table.toUpper(), version), {id});
    if (row->Next())
        Stamps().insert(Key(TableIndex(table), id.toLongLong()), Number(row->Text(0)));
}

bool Unchanged(const QString& table, const QString& id)
{
    const auto remembered = Stamps().constFind(Key(TableIndex(table), id.toLongLong()));
    const platform::db::Engine& engine = DM->DB->Dialect();
    if (engine.RowVersion().isEmpty() || remembered == Stamps().cend())
        return true;
    const auto now = Run(QStringLiteral("SELECT %2 FROM \"%1\" WHERE \"ID\" = $1 %3")
                             .arg(table.toUpper(), engine.RowVersion(), engine.RowLock()),
                         {id});
    return now->Next() && Number(now->Text(0)) == *remembered;
}

} // namespace RowStamps
