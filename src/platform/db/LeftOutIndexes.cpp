/*
 * Takes the non-unique indexes out of a database copy and makes them again later from a record.
 * LeaveOutIndexes reads the CREATE statements of indexes that carry SQL and are not unique. It
 * drops them in one transaction with secure_delete on, writes the mark into the application id,
 * and returns a record: the SHA-256 digest of an indented JSON text, then that text, which holds
 * the former id and the statements. RebuildIndexes and RecordProblems both pass through
 * CheckedRecord, which matches the mark against the record, checks the digest and JSON shape, and
 * prepares each statement against the file's tables. Each call opens and closes its own file
 * through OpenFile.
 */
#include "platform/db/LeftOutIndexes.h"

#include "platform/Errors.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqliteEngine.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <memory>

namespace platform::db {

namespace {

// The header's application id of a file that left indexes out ("IXLO").
const qint32 kIndexesLeftOut = 0x49584C4F;
const int kDigestSize = 32;  // SHA-256, in front of the record's text

// applicationId is the file's id from before the mark replaced it; statements come in
// sqlite_master rowid order.
struct Record {
    qint32 applicationId = 0;
    QStringList statements;
};

// The file opened for the time of one call.
class OpenFile {
public:
    // The destructor closes the handle on every exit, throws included; copying is deleted so that
    // only one object ever closes it.
    OpenFile(const QString& path, const char* mode) : m_db(OpenDatabaseFile(path, mode)) {}
    ~OpenFile() { CloseDatabaseFile(m_db); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    sqlite3* Handle() const { return m_db; }

private:
    sqlite3* m_db;
};

// Deleter for Prepared, so a compiled statement is finalized on any return or throw.
struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Prepared = std::unique_ptr<sqlite3_stmt, Finalize>;

// Compiles exactly one statement; non-blank text after the first one is refused, so a record entry
// that begins with CREATE INDEX cannot carry a second statement behind it.
Prepared Prepare(sqlite3* db, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &statement, &tail) != SQLITE_OK)
        throw EngineError(db);
    // Wrapped before the tail check, so the statement is finalized when that check throws.
    Prepared prepared(statement);
    if (!QByteArray(tail).trimmed().isEmpty())
        throw DbError(QStringLiteral("'%1' is more than one statement.").arg(text));
    return prepared;
}

QString Text(sqlite3_stmt* statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
}

// The header's 32-bit field; a missing row counts as an engine error.
qint32 ApplicationId(sqlite3* db)
{
    const Prepared query = Prepare(db, QStringLiteral("PRAGMA application_id"));
    if (sqlite3_step(query.get()) != SQLITE_ROW)
        throw EngineError(db);
    return qint32(sqlite3_column_int(query.get(), 0));
}

QString JournalMode(sqlite3* db)
{
    const Prepared query = Prepare(db, QStringLiteral("PRAGMA journal_mode"));
    if (sqlite3_step(query.get()) != SQLITE_ROW)
        throw EngineError(db);
    return Text(query.get(), 0);
}

// A JSON text of 100 bytes gives a record of 132: 32 digest bytes, then the text.
QByteArray Encode(const Record& record)
{
    const QJsonObject object{{QStringLiteral("application_id"), record.applicationId},
                             {QStringLiteral("indexes"), QJsonArray::fromStringList(record.statements)}};
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256) + text;
}

Record Decode(const QByteArray& bytes)
{
    const QByteArray text = bytes.mid(kDigestSize);
    const QString damaged = QStringLiteral("The record of the indexes left out of the copy is damaged.");
    // A record of 32 bytes or fewer, or whose first 32 bytes are not the hash of the rest, is
    // damaged; a 132-byte record checks the hash of its last 100.
    if (bytes.size() <= kDigestSize || QCryptographicHash::hash(text, QCryptographicHash::Sha256) != bytes.left(kDigestSize))
        throw DbError(damaged);
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    const QJsonValue id = object.value(QStringLiteral("application_id"));
    const QJsonValue indexes = object.value(QStringLiteral("indexes"));
    // Text that is not a JSON object reads as an empty object and fails here; JSON numbers are
    // doubles, hence isDouble.
    if (!id.isDouble() || !indexes.isArray())
        throw DbError(damaged);
    Record record{qint32(id.toInt()), {}};
    for (const QJsonValue& statement : indexes.toArray()) {
        if (!statement.isString())
            throw DbError(damaged);
        record.statements << statement.toString();
    }
    return record;
}

// The record's statements, each one CREATE INDEX that the file's tables
// accept (the engine resolves tables, columns and names when it prepares a
// statement, without running it).
Record CheckedRecord(sqlite3* db, const QByteArray& bytes)
{
    // Mark and record must agree: no record and no mark gives an empty Record, while a mark
    // without a record, or a record without a mark, is refused.
    const bool marked = ApplicationId(db) == kIndexesLeftOut;
    if (bytes.isEmpty()) {
        if (marked)
            throw DbError(QStringLiteral("The copy leaves indexes out, but its record of them is missing:"
                                         " they cannot be made again."));
        return {};
    }
    if (!marked)
        throw DbError(QStringLiteral("The copy carries a record of indexes left out, but it left none out."));
    const Record record = Decode(bytes);
    for (const QString& statement : record.statements) {
        if (!statement.startsWith(QLatin1String("CREATE INDEX ")))
            throw DbError(QStringLiteral("The record of the indexes left out of the copy holds '%1', which makes no index.")
                              .arg(statement));
        try {
            // Only prepared, never stepped: the engine resolves the table and columns, and the
            // statement is finalized at the end of this line.
            Prepare(db, statement);
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("The left-out index '%1' cannot be made again: %2").arg(statement, e.message()));
        }
    }
    return record;
}

} // namespace

QByteArray LeaveOutIndexes(const QString& path, const std::atomic<bool>* stop)
{
    const OpenFile file(path, "rw");
    sqlite3* db = file.Handle();
    // The id is read before the transaction below overwrites it with the mark.
    Record record{ApplicationId(db), {}};
    QStringList names;
    {
        const Prepared query = Prepare(
            db, QStringLiteral("SELECT m.name, m.sql FROM sqlite_master m WHERE m.type='index' AND m.sql IS NOT NULL"
                               " AND NOT EXISTS (SELECT 1 FROM pragma_index_list(m.tbl_name) l"
                               " WHERE l.name=m.name AND l.\"unique\") ORDER BY m.rowid"));
        while (sqlite3_step(query.get()) == SQLITE_ROW) {
            names << Text(query.get(), 0);
            record.statements << Text(query.get(), 1);
        }
    }
    // With nothing to drop, the file gets no mark and the record stays empty, which CheckedRecord
    // accepts.
    if (names.isEmpty())
        return QByteArray();
    // A file written ahead to a log keeps that mode in its header: it stays.
    if (JournalMode(db) != QLatin1String("wal"))
        ExecOn(db, {QStringLiteral("PRAGMA journal_mode=OFF")});
    // secure_delete fills the dropped pages with zeros; BEGIN and COMMIT make the drops and the
    // mark land together.
    QStringList statements{QStringLiteral("PRAGMA secure_delete=ON"), QStringLiteral("BEGIN")};
    // name is a copy, so that quotes can be doubled: the name a"b becomes "a""b".
    for (QString name : names)
        statements << QStringLiteral("DROP INDEX \"%1\"").arg(name.replace(QLatin1Char('"'), QLatin1String("\"\"")));
    statements << QStringLiteral("PRAGMA application_id=%1").arg(kIndexesLeftOut) << QStringLiteral("COMMIT");
    // Held only while the drop transaction runs.
    const StopOnRequest stopper(db, stop);
    ExecOn(db, statements);
    return Encode(record);
}

void RebuildIndexes(const QString& path, const QByteArray& record)
{
    const OpenFile file(path, "rw");
    sqlite3* db = file.Handle();
    // Checked before the empty test, so a marked file given an empty record still fails.
    const Record checked = CheckedRecord(db, record);
    if (record.isEmpty())
        return;
    // The file is not the books yet: whoever puts it in their place syncs it.
    QStringList statements{QStringLiteral("PRAGMA synchronous=OFF"), QStringLiteral("BEGIN")};
    // The stored id replaces the mark in the same transaction that makes the indexes.
    statements << checked.statements << QStringLiteral("PRAGMA application_id=%1").arg(checked.applicationId)
               << QStringLiteral("COMMIT");
    ExecOn(db, statements);
}

QStringList RecordProblems(const QString& path, const QByteArray& record)
{
    try {
        // Read-only: only checking is done here, and the first problem found ends it, so the list
        // holds at most one message.
        const OpenFile file(path, "ro");
        CheckedRecord(file.Handle(), record);
    } catch (const DbError& e) {
        return {e.message()};
    }
    return {};
}

} // namespace platform::db
