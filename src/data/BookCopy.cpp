#include "data/BookCopy.h"

#include "data/Schema.h"
#include "data/ServerSchema.h"
#include "platform/Errors.h"
#include "platform/db/Backup.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Server.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFile>

#include <memory>

using platform::db::Connection;
using platform::db::Query;

namespace BookCopy {

namespace {

// The tables in an order that satisfies the server's rules: types before
// associations, associations and subjects before the books.
struct Table {
    const char* name;
    const char* order;
    const char* amount;  // the column of money (or bytes) whose sum is compared, if any
    bool bytes = false;  // receipts' bytes: copied one row at a time, keyed by their receipt
};
const Table kTables[] = {
    {"T_DEPT", "UPID, ID", nullptr},
    {"T_WASTE_BOOK_TYPE", "ID", nullptr},
    {"T_FIXED_ASSETS", "ID", "FIRST_PRICE"},
    {"T_WASTE_BOOK", "ID", "AMOUNT"},
    {"T_ATTACHMENT", "ID", nullptr},
    {"T_ATTACHMENT_DATA", "ID", "LENGTH(BYTES)", true},
    // After the books, which its triggers would refuse inside a closed period.
    {"T_PERIOD", "ID", nullptr},
    {"T_user", "ID", nullptr},
    {"T_USER_DEPT", "ID", nullptr},
    {"T_AUDIT", "ID", nullptr},
};

QString Name(const Table& table) { return QString::fromLatin1(table.name); }

QVariant Value(Connection& db, const QString& statement)
{
    Query query(&db);
    query.SetSQL(statement);
    query.Open();
    return query.Fields(0).Value();
}

void Exec(Connection& db, const QString& statement, QVariantList values = {})
{
    Query query(&db);
    query.SetSQL(statement);
    query.SetParameters(std::move(values));
    query.ExecSQL();
}

// The last key a table has given out, deleted rows included.
qint64 LastKey(Connection& db, const Table& table)
{
    const qint64 highest = Value(db, QStringLiteral("SELECT MAX(ID) FROM ") + Name(table)).toLongLong();
    return qMax(highest, db.GetEngine().LastKeyGiven(Name(table)));
}

void SetLastKey(Connection& db, const Table& table, qint64 key) { db.GetEngine().SetLastKeyGiven(Name(table), key); }

// What is compared between the source and the copy of a table.
struct Figures {
    qint64 rows = 0;
    qint64 keys = 0;
    double amounts = 0;

    // Amounts agree within half a cent: one engine may sum floating-point
    // numbers, the other exact decimals.
    bool Agree(const Figures& other) const
    {
        return rows == other.rows && keys == other.keys && qAbs(amounts - other.amounts) < 0.005;
    }
    QString Text() const
    {
        return QStringLiteral("%1 rows, keys summing to %2, amounts to %3").arg(rows).arg(keys).arg(amounts, 0, 'f', 2);
    }
};

Figures FiguresOf(Connection& db, const Table& table)
{
    Query query(&db);
    query.SetSQL(QStringLiteral("SELECT COUNT(*), SUM(ID), %1 FROM %2")
                     .arg(table.amount ? QStringLiteral("SUM(%1)").arg(QString::fromLatin1(table.amount))
                                       : QStringLiteral("0"),
                          Name(table)));
    query.Open();
    return {query.Fields(0).Value().toLongLong(), query.Fields(1).Value().toLongLong(), query.Fields(2).AsFloat()};
}

// A copy that was asked to stop ends before its next statement.
void StopIfRequested(const std::atomic<bool>* stop)
{
    if (stop && *stop)
        throw platform::Error(QStringLiteral("The copy was stopped on request."));
}

// The columns of a table that go into the copy. Books on a server keep no
// password (each person logs in with the server's own login), so none goes to
// or comes from a server: a desk could not even read the column there.
QString CopiedColumns(Connection& from, Connection& to, const Table& table)
{
    const bool withPasswords = !from.Dialect().ChecksLogins() && !to.Dialect().ChecksLogins();
    if (Name(table) == QLatin1String("T_user") && !withPasswords)
        return QStringLiteral("ID, NAME, [RIGHT]");
    return QStringLiteral("*");
}

void CopyRows(Connection& from, Connection& to, const Table& table, const std::atomic<bool>* stop)
{
    Query source(&from);
    source.SetSQL(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                      .arg(CopiedColumns(from, to, table), Name(table), QString::fromLatin1(table.order)));
    source.Open();
    const int columns = source.FieldCount();
    QStringList names;
    for (int column = 0; column < columns; ++column)
        names << QLatin1Char('[') + source.FieldName(column).toUpper() + QLatin1Char(']');
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(Name(table), names.join(QLatin1Char(',')));
    const QString row = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const int rowsPerStatement = qMax(1, platform::db::kPlaceholdersPerStatement / columns);
    for (int first = 0; first < source.RecordCount(); first += rowsPerStatement) {
        StopIfRequested(stop);
        const int last = qMin(source.RecordCount(), first + rowsPerStatement);
        QVariantList values;
        values.reserve((last - first) * columns);
        for (int r = first; r < last; ++r) {
            for (int column = 0; column < columns; ++column)
                values << source.ValueAt(r, column);
        }
        Exec(to, insert + QStringList(last - first, row).join(QLatin1Char(',')), std::move(values));
    }
}

// Receipts' bytes row by row, as the engine hands them over: the snapshot of
// a query would hold every receipt at once.
void CopyBytes(Connection& from, Connection& to, const Table& table, const std::atomic<bool>* stop)
{
    platform::db::Engine& source = from.GetEngine();
    const auto rows = source.Prepare(
        source.ToEngine(QStringLiteral("SELECT ID, BYTES FROM %1 ORDER BY ID").arg(Name(table))));
    while (rows->Next()) {
        StopIfRequested(stop);
        Exec(to, QStringLiteral("INSERT INTO %1 (ID, BYTES) VALUES (?, ?)").arg(Name(table)),
             {rows->Value(0), rows->Value(1)});
    }
}

void RequireEmpty(Connection& to)
{
    for (const Table& table : kTables) {
        if (Value(to, QStringLiteral("SELECT COUNT(*) FROM ") + Name(table)).toLongLong() > 0)
            throw platform::Error(QStringLiteral("The target holds data already (table %1); books are copied "
                                                 "only into a new, empty database.")
                                      .arg(Name(table)));
    }
}

// Copies into a target whose transaction is open.
void CopyTables(Connection& from, Connection& to, const std::atomic<bool>* stop = nullptr)
{
    RequireEmpty(to);
    for (const Table& table : kTables) {
        StopIfRequested(stop);
        if (table.bytes) {
            CopyBytes(from, to, table, stop);
            continue;
        }
        try {
            CopyRows(from, to, table, stop);
        } catch (const platform::db::ServerError& error) {
            if (error.State() != QLatin1String("23503"))
                throw;
            throw platform::Error(QStringLiteral("%1: a row of %2 belongs to an association, type or subject that "
                                                 "does not exist. Run varnholt-db check on the source.")
                                      .arg(error.message(), Name(table)));
        }
        SetLastKey(to, table, LastKey(from, table));
    }
    for (const Table& table : kTables) {
        const Figures source = FiguresOf(from, table);
        const Figures copy = FiguresOf(to, table);
        if (!source.Agree(copy))
            throw platform::Error(QStringLiteral("The copy of %1 does not agree with its source: %2 against %3.")
                                      .arg(Name(table), copy.Text(), source.Text()));
    }
}

// Reads of the source within one transaction see one state of the books.
void ReadOneSnapshot(Connection& from) { from.GetEngine().ReadOneState(); }

// The copied rows are no writes of anyone's: the server's audit triggers stay
// out of the copy, which brings the source's own trail. New tables are given
// to the group roles once they hold the books.
void CopyIntoServerBooks(Connection& from, Connection& to)
{
    if (ServerSchema::HasTables(to)) {
        ServerSchema::SetAuditing(to, false);
        CopyTables(from, to);
        ServerSchema::SetAuditing(to, true);
        return;
    }
    ServerSchema::CreateTables(to);
    CopyTables(from, to);
    ServerSchema::Protect(to);
    ServerSchema::ProtectScopes(to);
}

void CopyToServer(Connection& from, const QString& uri)
{
    const std::unique_ptr<Connection> to = ConnectionTo(uri);
    platform::db::Transaction transaction(*to);
    CopyIntoServerBooks(from, *to);
    transaction.Commit();
}

// Into a file just made with the schema and nothing else.
void CopyIntoNewFile(Connection& from, const QString& filePath, const std::atomic<bool>* stop = nullptr)
{
    try {
        const std::unique_ptr<Connection> to = ConnectionTo(filePath);
        platform::db::Transaction transaction(*to);
        CopyTables(from, *to, stop);
        transaction.Commit();
    } catch (...) {
        QFile::remove(filePath);
        throw;
    }
}

} // namespace

bool IsServer(const QString& place)
{
    return place.startsWith(QLatin1String("postgresql://")) || place.startsWith(QLatin1String("postgres://"));
}

std::unique_ptr<Connection> ConnectionTo(const QString& place)
{
    auto db = std::make_unique<Connection>();
    if (IsServer(place))
        db->SetServer(place);
    else
        db->SetConnectionString(QStringLiteral("Data Source=") + QDir::current().absoluteFilePath(place));
    return db;
}

void Copy(const QString& from, const QString& to)
{
    // A file is only read: the engine opens a copy of it.
    std::unique_ptr<platform::db::PrivateCopy> copy;
    if (!IsServer(from))
        copy = std::make_unique<platform::db::PrivateCopy>(QDir::current().absoluteFilePath(from));
    const std::unique_ptr<Connection> source = ConnectionTo(copy ? copy->Path() : from);
    source->SetRequiredTables(Schema::TableNames());
    platform::db::Transaction reading(*source);
    ReadOneSnapshot(*source);
    if (IsServer(to))
        CopyToServer(*source, to);
    else {
        const QString file = QDir::current().absoluteFilePath(to);
        Schema::CreateEmptyDatabase(file);
        CopyIntoNewFile(*source, file);
    }
}

void WriteFile(Connection& from, const QString& targetPath, const std::atomic<bool>* stop)
{
    const auto write = [&from, stop](const QString& partial) {
        // The new file takes the place of the empty one, readable by its owner
        // only, as every database made is.
        QFile::remove(partial);
        platform::db::Transaction reading(from);
        ReadOneSnapshot(from);
        Schema::CreateEmptyDatabase(partial);
        CopyIntoNewFile(from, partial, stop);
    };
    platform::db::WriteCheckedFile(targetPath, write, stop);
}

} // namespace BookCopy
