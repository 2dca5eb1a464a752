#include "platform/db/SqliteEngine.h"

#include "platform/db/EngineError.h"
#include "platform/db/ExactSumFunction.h"
#include "platform/db/Snapshot.h"
#include "platform/db/SqlDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QUrl>

#include <charconv>

#include <sqlite3.h>

namespace platform::db {

namespace {

// The files of the open connections, one entry per connection.
QMutex openFilesMutex;
QStringList openFiles;

const int kBusyTimeoutMs = 5000;

QString SqlText(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString TextOf(sqlite3_stmt* row, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                             sqlite3_column_bytes(row, column));
}

// One prepared statement, finalized with the object, also when the constructor
// refuses it. Values are bound through the engine's own calls: they cost the
// same whatever the number of placeholders.
class SqliteStatement : public Statement {
public:
    SqliteStatement(sqlite3* db, const QString& sql, const QVariantList& values) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        const char* tail = nullptr;
        sqlite3_stmt* prepared = nullptr;
        const int result = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &prepared, &tail);
        m_prepared.reset(prepared);
        m_statement = prepared;
        if (result != SQLITE_OK)
            throw EngineError(m_db);
        if (!QByteArray(tail).trimmed().isEmpty())
            throw DbError(QStringLiteral("Unable to execute multiple statements at a time"));
        Bind(values);
    }

    QStringList Columns() const override
    {
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(m_statement); ++i)
            columns << QString::fromUtf8(sqlite3_column_name(m_statement, i)).remove(QLatin1Char('"'));
        return columns;
    }

    void Run() override
    {
        const int step = sqlite3_step(m_statement);
        if (step != SQLITE_DONE && step != SQLITE_ROW)
            throw EngineError(m_db);
    }

    bool Next() override
    {
        const int step = sqlite3_step(m_statement);
        if (step != SQLITE_ROW && step != SQLITE_DONE)
            throw EngineError(m_db);
        return step == SQLITE_ROW;
    }

    // Stepped straight into the snapshot: reading a large result through a
    // generic row interface costs several times what the engine itself takes.
    void ReadAll(Snapshot& snapshot) override
    {
        int step;
        while ((step = sqlite3_step(m_statement)) == SQLITE_ROW)
            snapshot.AddRow(m_statement);
        if (step != SQLITE_DONE)
            throw EngineError(m_db);
    }

    QVariant Value(int column) const override
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_statement, column));
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_statement, column)),
                              sqlite3_column_bytes(m_statement, column));
        default:
            return TextOf(m_statement, column);
        }
    }

    // Integers and texts without the detour through a variant.
    QString Text(int column) const override
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER: {
            char digits[24];
            const char* end =
                std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(m_statement, column)).ptr;
            return QString::fromLatin1(digits, end - digits);
        }
        case SQLITE_TEXT:
            return TextOf(m_statement, column);
        default:
            return Statement::Text(column);
        }
    }

    int Integer(int column) const override
    {
        if (sqlite3_column_type(m_statement, column) == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_column_int64(m_statement, column);
            if (value == int(value))
                return int(value);
        }
        return Statement::Integer(column);
    }

    // A text as the engine keeps it: its UTF-8 bytes, copied once.
    void AppendUtf8(int column, QByteArray& bytes) const override
    {
        if (sqlite3_column_type(m_statement, column) != SQLITE_TEXT) {
            Statement::AppendUtf8(column, bytes);
            return;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        bytes.append(text, sqlite3_column_bytes(m_statement, column));
    }

private:
    void Bind(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& value = values.at(i);
            int result;
            const int type = value.typeId();
            if (value.isNull()) {
                result = sqlite3_bind_null(m_statement, i + 1);
            } else if (type == QMetaType::Double) {
                result = sqlite3_bind_double(m_statement, i + 1, value.toDouble());
            } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
                       || type == QMetaType::Bool) {
                result = sqlite3_bind_int64(m_statement, i + 1, value.toLongLong());
            } else if (type == QMetaType::QByteArray) {
                const QByteArray bytes = value.toByteArray();
                result = sqlite3_bind_blob(m_statement, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            } else {
                const QByteArray text = value.toString().toUtf8();
                result = sqlite3_bind_text(m_statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            if (result != SQLITE_OK)
                throw EngineError(m_db);
        }
    }

    struct Finalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    sqlite3* m_db;
    std::unique_ptr<sqlite3_stmt, Finalize> m_prepared;
    sqlite3_stmt* m_statement = nullptr;
};

// The first column of the first row of a statement without values, NULL as 0.
qint64 Number(sqlite3* db, const QString& statement, const QVariantList& values = {})
{
    SqliteStatement query(db, statement, values);
    return query.Next() ? query.Value(0).toLongLong() : 0;
}

} // namespace

sqlite3* OpenDatabaseFile(const QString& filePath, const char* mode)
{
    const QByteArray uri = (QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toString(QUrl::FullyEncoded)
                            + QStringLiteral("?mode=") + QLatin1String(mode))
                               .toUtf8();
    sqlite3* db = nullptr;
    // A connection is used by one thread at a time (work in the background
    // opens its own), so the engine need not lock each call: that locking
    // cost a quarter of the time of reading a large result.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(uri.constData(), &db, flags, nullptr) != SQLITE_OK) {
        const DbError error = db ? EngineError(db) : DbError(QStringLiteral("Out of memory"));
        sqlite3_close_v2(db);
        throw error;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

void CloseDatabaseFile(sqlite3* db) { sqlite3_close_v2(db); }

void ExecOn(sqlite3* db, const QStringList& statements)
{
    for (const QString& statement : statements)
        SqliteStatement(db, statement, {}).Run();
}

namespace {
int Requested(void* stop) { return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0; }
} // namespace

StopOnRequest::StopOnRequest(sqlite3* db, const std::atomic<bool>* stop) : m_db(stop ? db : nullptr)
{
    if (m_db)
        sqlite3_progress_handler(m_db, 1000, &Requested, const_cast<std::atomic<bool>*>(stop));
}

StopOnRequest::~StopOnRequest()
{
    if (m_db)
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

QStringList CheckFindings(sqlite3* db, bool full)
{
    QStringList problems;
    try {
        SqliteStatement check(db, full ? QStringLiteral("PRAGMA integrity_check") : QStringLiteral("PRAGMA quick_check"),
                              {});
        while (check.Next())
            problems << check.Text(0);
    } catch (const DbError& e) {
        return {e.message()};
    }
    return problems == QStringList{QStringLiteral("ok")} ? QStringList() : problems;
}

QStringList SqliteEngine::OpenFiles()
{
    const QMutexLocker locker(&openFilesMutex);
    return openFiles;
}

// Commits are written ahead to a log beside the file ("-wal") and synced there:
// one sync per commit instead of the rollback journal's four, and readers (a
// backup running at the same time) never hold up a writer. Every commit reaches
// the disk before it returns; the log is copied into the file on close. EXTRA
// is FULL for the log; should a file stay with the rollback journal (a folder
// where the log cannot be made), it also syncs the folder after a commit deletes
// the journal, without which a power cut could bring the journal back and roll
// the commit back.
QStringList SqliteEngine::Settings()
{
    return QStringList{QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=EXTRA")}
           + ReadingSettings();
}

// The file is read through a memory map: the books' rows lie scattered over the
// file, and reading them page by page through system calls costs more than the
// rest of the query.
QStringList SqliteEngine::ReadingSettings() { return {QStringLiteral("PRAGMA mmap_size=1073741824")}; }

SqliteEngine::SqliteEngine(const ConnectionSettings& settings) : m_settings(settings) {}

SqliteEngine::~SqliteEngine() { Close(); }

sqlite3* SqliteEngine::Handle()
{
    EnsureConnected();
    return m_db;
}

void SqliteEngine::EnsureConnected()
{
    if (!m_db)
        Open();
}

void SqliteEngine::Open()
{
    if (m_db)
        return;
    const QString source = m_settings.Setting(QStringLiteral("Data Source"));
    if (source.isEmpty())
        throw DbError(QStringLiteral("No data source in the connection string"));
    m_filePath = QDir::current().absoluteFilePath(source);
    if (!QFileInfo(m_filePath).isFile())
        throw DbError(QStringLiteral("Could not find file '%1'.").arg(m_filePath));
    sqlite3* db = OpenDatabaseFile(m_filePath, m_settings.readOnly ? "ro" : "rw");
    try {
        // Before any statement: the engine refuses new functions while one is open.
        UseExactSum(db);
        m_db = db;
        // Before the settings, which write into the file (its journal mode):
        // a file that is not one of our databases, an empty one included,
        // stays as it was.
        CheckRequiredTables();
        // A file opened only to be read keeps its journal mode.
        ExecOn(db, m_settings.readOnly ? ReadingSettings() : Settings());
    } catch (...) {
        m_db = nullptr;
        sqlite3_close_v2(db);
        throw;
    }
    m_inTransaction = false;
    const QMutexLocker locker(&openFilesMutex);
    openFiles << m_filePath;
}

void SqliteEngine::CheckRequiredTables()
{
    SqliteStatement query(m_db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"), {});
    QStringList present;
    while (query.Next())
        present << query.Text(0);
    for (const QString& table : m_settings.requiredTables) {
        if (!present.contains(table, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("The database has no table '%1'.").arg(table));
    }
}

// The log's commits go into the file and the log is emptied, so that the
// closed file alone holds every commit, even while another connection still
// has it open. Should that connection be busy with it, the log stays, without
// waiting, and the last connection to close, or the next to open, takes its
// commits over.
void SqliteEngine::Close()
{
    if (!m_db)
        return;
    sqlite3_busy_timeout(m_db, 0);
    sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    // A statement still open (a reader not yet gone) keeps the engine's
    // connection until it is finalized.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_inTransaction = false;
    const QMutexLocker locker(&openFilesMutex);
    openFiles.removeOne(m_filePath);
}

QString SqliteEngine::ToEngine(const QString& statement) const { return SqlDialect::ToEngine(statement); }

std::unique_ptr<Statement> SqliteEngine::Prepare(const QString& statement, const QVariantList& values)
{
    return std::make_unique<SqliteStatement>(Handle(), statement, values);
}

void SqliteEngine::Begin()
{
    ExecOn(Handle(), {QStringLiteral("BEGIN")});
    m_inTransaction = true;
}

void SqliteEngine::Commit()
{
    ExecOn(Handle(), {QStringLiteral("COMMIT")});
    m_inTransaction = false;
}

void SqliteEngine::Rollback()
{
    sqlite3* db = Handle();
    m_inTransaction = false;
    ExecOn(db, {QStringLiteral("ROLLBACK")});
}

int SqliteEngine::LikePatternLimit() { return sqlite3_limit(Handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1); }

// Changes made by triggers are undone for the rowid once they end: the last
// insert is the statement's own.
qint64 SqliteEngine::LastInsertedKey(const QString&) { return sqlite3_last_insert_rowid(Handle()); }

qint64 SqliteEngine::LastKeyGiven(const QString& table)
{
    return Number(Handle(), QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM sqlite_sequence WHERE name=?"),
                  {table});
}

// The engine keeps the counter as a row of its own table, made at the first
// insert; none is needed for 0.
void SqliteEngine::SetLastKeyGiven(const QString& table, qint64 key)
{
    if (key == 0)
        return;
    SqliteStatement(Handle(), QStringLiteral("DELETE FROM sqlite_sequence WHERE name=?"), {table}).Run();
    SqliteStatement(Handle(), QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, key})
        .Run();
}

std::optional<int> SqliteEngine::SchemaVersion() { return int(Number(Handle(), QStringLiteral("PRAGMA user_version"))); }

void SqliteEngine::SetSchemaVersion(int version)
{
    ExecOn(Handle(), {QStringLiteral("PRAGMA user_version=%1").arg(version)});
}

QStringList SqliteEngine::QuickCheck() { return CheckFindings(Handle(), false); }

// VACUUM INTO copies one snapshot of the file, never a half-written state.
QString SqliteEngine::LoginVerifier(const QString&, const QString&)
{
    throw DbError(QStringLiteral("A database file keeps no logins of its own."));
}

bool SqliteEngine::LoginAccepted(const QString&, const QString&)
{
    throw DbError(QStringLiteral("A database file keeps no logins of its own."));
}

std::function<void()> SqliteEngine::Stopper()
{
    // The engine asks the flag every thousand steps, so that a statement
    // started just after the stop ends too.
    sqlite3_progress_handler(Handle(), 1000, &Requested, &m_stopped);
    return [this] { m_stopped = true; };
}

void SqliteEngine::CopyInto(const QString& path, const std::atomic<bool>* stop)
{
    const StopOnRequest stopper(Handle(), stop);
    ExecOn(m_db, {QStringLiteral("VACUUM INTO ") + SqlText(path)});
}

} // namespace platform::db
