/*
 * Keeps receipts in two tables under one ID. T_ATTACHMENT holds the audited metadata, and
 * T_ATTACHMENT_DATA holds the bytes. A receipt is written metadata first, then bytes under the ID
 * that write returned. Every deletion goes through T_ATTACHMENT, and the bytes follow it: by
 * trigger on the file, by cascade on a server. Deleting an entry or asset removes its receipts
 * through triggers that FileStatements and FollowDeletionsOnServer create.
 */
#include "data/Receipts.h"

#include "data/Audit.h"
#include "data/Periods.h"
#include "data/SqlText.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <sodium.h>

namespace Receipts {

namespace {

const QString kTable = QStringLiteral("T_ATTACHMENT");
// The books whose rows can own receipts; each gets a trigger that follows its deletions.
const char* const kBooks[] = {"T_WASTE_BOOK", "T_FIXED_ASSETS"};

// libsodium's SHA-256 gives 32 bytes, stored as 64 lowercase hex characters.
QString Sha256(const QByteArray& bytes)
{
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(hash), sizeof hash).toHex());
}

// The condition is inserted as given and must name the table's own columns. For example,
// T_WASTE_BOOK with "DEPTID=3" selects the receipts whose ROW_ID is an ID of that association's
// entries.
QString OfRows(const QString& table, const QString& condition)
{
    return QStringLiteral("TABLE_NAME=%1 AND ROW_ID IN (SELECT ID FROM %2 WHERE %3)")
        .arg(QuotedStr(table), table, condition);
}

// Runs the statement as written, in the server's dialect, and discards any result.
void Exec(platform::db::Connection& server, const QString& statement)
{
    server.GetEngine().Prepare(statement)->Run();
}

} // namespace

// Metadata only. Ordering by the increasing ID gives the order the receipts were added.
std::vector<Receipt> Of(platform::db::Connection& db, const QString& table, RowId rowId)
{
    platform::db::Query query(&db);
    query.SetSQL(QStringLiteral("SELECT ID, NAME, MIME_TYPE, BYTE_SIZE, SHA256 FROM T_ATTACHMENT WHERE TABLE_NAME=%1"
                                " AND ROW_ID=%2 ORDER BY ID")
                     .arg(QuotedStr(table), QString::number(rowId)));
    query.Open();
    std::vector<Receipt> receipts;
    for (query.First(); !query.Eof(); query.Next())
        receipts.push_back({query.Fields(0).AsInteger(), query.Fields(1).AsString(), query.Fields(2).AsString(),
                            query.Fields(3).Value().toLongLong(), query.Fields(4).AsString()});
    return receipts;
}

QByteArray Bytes(platform::db::Connection& db, RowId receiptId)
{
    // The placeholder is turned into the engine's form. An unknown ID gives an empty array.
    const auto statement = db.GetEngine().Prepare(
        db.GetEngine().ToEngine(QStringLiteral("SELECT BYTES FROM T_ATTACHMENT_DATA WHERE ID=?")), {receiptId});
    return statement->Next() ? statement->Value(0).toByteArray() : QByteArray();
}

// Checks no closed period and opens no transaction; both are the caller's. The metadata row must
// exist first, since on a server the bytes' row references its ID.
void AttachInTransaction(platform::db::Connection& db, const QString& table, RowId rowId,
                         const std::vector<File>& files)
{
    platform::db::Query write(&db);
    for (const File& file : files) {
        // The text RunWrite returns is taken as the new receipt's ID for its bytes.
        const QString added = RunWrite(
            &write,
            QStringLiteral("INSERT INTO T_ATTACHMENT (TABLE_NAME, ROW_ID, NAME, MIME_TYPE, BYTE_SIZE, SHA256)"
                           " VALUES (%1, %2, %3, %4, %5, %6)")
                .arg(QuotedStr(table), QString::number(rowId), QuotedStr(file.name), QuotedStr(file.type),
                     QString::number(file.bytes.size()), QuotedStr(Sha256(file.bytes))),
            Audit::Added(kTable));
        // The bytes are bound as a parameter rather than written into the statement's text.
        write.SetSQL(QStringLiteral("INSERT INTO T_ATTACHMENT_DATA (ID, BYTES) VALUES (?, ?)"));
        write.SetParameters({added.toLongLong(), file.bytes});
        write.ExecSQL();
    }
}

void DeleteOfRows(platform::db::Connection& db, const QString& table, const QString& condition)
{
    platform::db::Query write(&db);
    const QString receipts = OfRows(table, condition);
    // The audit record carries the same condition. The bytes go with each deleted row.
    RunWrite(&write, QStringLiteral("DELETE FROM T_ATTACHMENT WHERE ") + receipts, Audit::Deleted(kTable, receipts));
}

Outcome Remove(platform::db::Connection& db, RowId receiptId)
{
    QString statement;
    QDate closed;
    // The lambda records the statement it runs and the closing date it found, because Outcome
    // carries only the refusal.
    Outcome outcome = Decide(db, statement, [&](RowId&) {
        platform::db::Query owner(&db);
        owner.SetSQL(QStringLiteral("SELECT TABLE_NAME, ROW_ID FROM T_ATTACHMENT WHERE ID=") + QString::number(receiptId));
        owner.Open();
        // A receipt already removed elsewhere is refused rather than deleted a second time.
        if (owner.Eof())
            return Refusal::ChangedElsewhere;
        // A receipt is judged by the date of the row that owns it, so it is locked exactly as that
        // row is.
        closed = Periods::ClosesRow(db, owner.Fields(0).AsString(), owner.Fields(1).AsInteger());
        if (closed.isValid())
            return Refusal::PeriodClosed;
        const QString condition = QStringLiteral("ID=") + QString::number(receiptId);
        statement = QStringLiteral("DELETE FROM T_ATTACHMENT WHERE ") + condition;
        platform::db::Query write(&db);
        RunWrite(&write, statement, Audit::Deleted(kTable, condition));
        return Refusal::None;
    });
    // The closing date is only reported with a PeriodClosed refusal.
    if (outcome.refusal == Refusal::PeriodClosed)
        outcome.closedUntil = closed;
    return outcome;
}

QString PaperclipColumn(const QString& table)
{
    // Over no matching receipts MIN yields NULL, and over any number it yields '1'. This saves
    // counting them. The subquery reads the outer row's ID through alias A.
    return QStringLiteral("(SELECT MIN('1') FROM T_ATTACHMENT R WHERE R.TABLE_NAME=%1 AND R.ROW_ID=A.ID) AS RECEIPTS")
        .arg(QuotedStr(table));
}

QStringList FileStatements()
{
    // Every statement uses IF NOT EXISTS, so the list can be run again on an existing file.
    QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS T_ATTACHMENT (ID INTEGER PRIMARY KEY AUTOINCREMENT, TABLE_NAME TEXT NOT NULL,"
                       " ROW_ID INTEGER NOT NULL, NAME TEXT, MIME_TYPE TEXT, BYTE_SIZE INTEGER, SHA256 TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS T_ATTACHMENT_DATA (ID INTEGER PRIMARY KEY, BYTES BLOB NOT NULL)"),
        // A receipt's bytes go with it.
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_ATTACHMENT_GONE AFTER DELETE ON T_ATTACHMENT"
                       " BEGIN DELETE FROM T_ATTACHMENT_DATA WHERE ID=OLD.ID; END"),
    };
    // A row deleted from outside the program takes its receipts with it too.
    for (const char* book : kBooks)
        statements << QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_%1_RECEIPTS_GONE AFTER DELETE ON %1 BEGIN DELETE FROM T_ATTACHMENT"
                                     " WHERE TABLE_NAME='%1' AND ROW_ID=OLD.ID; END")
                          .arg(QString::fromLatin1(book));
    return statements;
}

void CreateOnServer(platform::db::Connection& server)
{
    // The receipts table comes before the bytes' table, which references it.
    Exec(server, QStringLiteral(R"(CREATE TABLE "T_ATTACHMENT" ("ID" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
        "TABLE_NAME" text NOT NULL, "ROW_ID" integer NOT NULL, "NAME" text, "MIME_TYPE" text, "BYTE_SIZE" integer,
        "SHA256" text))"));
    Exec(server, QStringLiteral(R"(CREATE TABLE "T_ATTACHMENT_DATA" ("ID" integer PRIMARY KEY
        REFERENCES "T_ATTACHMENT" ("ID") ON DELETE CASCADE, "BYTES" bytea NOT NULL))"));
    // As the schema's list of indexes has it, for books upgraded on a server.
    Exec(server, QStringLiteral(R"(CREATE INDEX IF NOT EXISTS "IX_ATTACHMENT_ROW" ON "T_ATTACHMENT" ("TABLE_NAME", "ROW_ID"))"));
    // The triggers are created without IF NOT EXISTS, so any of the same name must be gone first.
    FollowDeletionsOnServer(server);
}

void FollowDeletionsOnServer(platform::db::Connection& server)
{
    // Once per statement, over the rows it deleted: the deletion of a large
    // association is one statement here too.
    Exec(server, QStringLiteral(R"(CREATE OR REPLACE FUNCTION "VARNHOLT_RECEIPTS_GONE"() RETURNS trigger
       LANGUAGE plpgsql AS $$
       BEGIN
         DELETE FROM "T_ATTACHMENT" WHERE "TABLE_NAME" = TG_ARGV[0] AND "ROW_ID" IN (SELECT "ID" FROM old_rows);
         RETURN NULL;
       END $$)"));
    for (const char* book : kBooks) {
        Exec(server, QStringLiteral("CREATE TRIGGER \"TR_%1_RECEIPTS_GONE\" AFTER DELETE ON \"%1\" REFERENCING OLD TABLE AS old_rows"
                                    " FOR EACH STATEMENT EXECUTE FUNCTION \"VARNHOLT_RECEIPTS_GONE\"('%1')")
                         .arg(QString::fromLatin1(book)));
    }
}

void ProtectOnServer(platform::db::Connection& server)
{
    // Requires the group roles and VARNHOLT_AUDIT_TABLE to exist already. Only T_ATTACHMENT is
    // passed to it.
    Exec(server, QStringLiteral("GRANT SELECT ON \"T_ATTACHMENT\", \"T_ATTACHMENT_DATA\" TO varnholt_read"));
    Exec(server, QStringLiteral("GRANT INSERT, UPDATE, DELETE ON \"T_ATTACHMENT\", \"T_ATTACHMENT_DATA\" TO varnholt_edit"));
    // The trail names the file and its hash; the bytes' table is not audited.
    Exec(server, QStringLiteral("SELECT \"VARNHOLT_AUDIT_TABLE\"('T_ATTACHMENT', 'T_ATTACHMENT', 'TR_AUDIT_ATTACHMENT')"));
}

} // namespace Receipts
