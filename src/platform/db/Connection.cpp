#include "platform/db/Connection.h"

#include "platform/Errors.h"
#include "platform/db/EngineError.h"
#include "platform/db/ExactSumFunction.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>
#include <limits>

#include <sqlite3.h>

namespace platform::db {

namespace {
// The files of the open connections, one entry per connection.
QMutex openFilesMutex;
QStringList openFiles;
} // namespace

QStringList Connection::OpenFiles()
{
    const QMutexLocker locker(&openFilesMutex);
    return openFiles;
}

sqlite3* EngineHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("The connection is not an SQLite database."));
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Commits are written ahead to a log beside the file ("-wal") and synced there:
// one sync per commit instead of the rollback journal's four, and readers (a
// backup running at the same time) never hold up a writer. Every commit reaches
// the disk before it returns; the log is copied into the file on close. EXTRA
// is FULL for the log; should a file stay with the rollback journal (a folder
// where the log cannot be made), it also syncs the folder after a commit deletes
// the journal, without which a power cut could bring the journal back and roll
// the commit back.
QStringList Connection::EngineSettings()
{
    return QStringList{QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=EXTRA")}
           + ReadingSettings();
}

// The file is read through a memory map: the books' rows lie scattered over the
// file, and reading them page by page through system calls costs more than the
// rest of the query.
QStringList Connection::ReadingSettings() { return {QStringLiteral("PRAGMA mmap_size=1073741824")}; }

Connection::Connection(QObject* parent) : QObject(parent)
{
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("varnholt-%1").arg(++counter);
}

Connection::~Connection() { Close(); }

void Connection::SetConnectionString(const QString& text) { m_connectionString = text; }

QString Connection::Setting(const QString& key) const
{
    for (const QString& part : m_connectionString.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
    }
    return QString();
}

void Connection::Open()
{
    if (m_connected)
        return;
    if (OnServer()) {
        OpenServer();
        return;
    }
    const QString source = Setting(QStringLiteral("Data Source"));
    if (source.isEmpty())
        throw DbError(QStringLiteral("No data source in the connection string"));
    m_filePath = QDir::current().absoluteFilePath(source);
    if (!QFileInfo(m_filePath).isFile())
        throw DbError(QStringLiteral("Could not find file '%1'.").arg(m_filePath));

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        db.setDatabaseName(QUrl::fromLocalFile(m_filePath).toString(QUrl::FullyEncoded)
                           + (m_readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        try {
            if (!db.open())
                throw EngineError(db.lastError());
            // Before any statement: the engine refuses new functions while one is open.
            UseExactSum(EngineHandle(db));
            // Before the settings, which write into the file (its journal mode):
            // a file that is not one of our databases, an empty one included,
            // stays as it was.
            CheckRequiredTables(db);
            QSqlQuery pragma(db);
            // A file opened only to be read keeps its journal mode.
            for (const QString& setting : m_readOnly ? ReadingSettings() : EngineSettings()) {
                if (!pragma.exec(setting))
                    throw EngineError(pragma.lastError());
            }
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw;
        }
    }
    m_connected = true;
    m_inTransaction = false;
    const QMutexLocker locker(&openFilesMutex);
    openFiles << m_filePath;
}

void Connection::CheckRequiredTables(QSqlDatabase& db) const
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'")))
        throw EngineError(query.lastError());
    QStringList present;
    while (query.next())
        present << query.value(0).toString();
    for (const QString& table : m_requiredTables) {
        if (!present.contains(table, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("The database has no table '%1'.").arg(table));
    }
}

void Connection::Close()
{
    if (!m_connected)
        return;
    if (OnServer()) {
        CloseServer();
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        // The log's commits go into the file and the log is emptied, so that the
        // closed file alone holds every commit, even while another connection
        // still has it open. Should that connection be busy with it, the log
        // stays, without waiting, and the last connection to close, or the next
        // to open, takes its commits over.
        {
            QSqlQuery checkpoint(db);
            checkpoint.exec(QStringLiteral("PRAGMA busy_timeout=0"));
            checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_connected = false;
    m_inTransaction = false;
    const QMutexLocker locker(&openFilesMutex);
    openFiles.removeOne(m_filePath);
}

void Connection::EnsureConnected()
{
    if (!m_connected)
        Open();
}

QSqlDatabase Connection::Database()
{
    if (OnServer())
        throw DbError(QStringLiteral("This works on a database file only; the books are on a server."));
    EnsureConnected();
    return QSqlDatabase::database(m_name, false);
}

// A server takes patterns of any length.
int Connection::LikePatternLimit()
{
    if (OnServer())
        return std::numeric_limits<int>::max();
    return sqlite3_limit(EngineHandle(Database()), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
}

void Connection::BeginTrans()
{
    if (OnServer()) {
        ServerCommand("BEGIN");
        m_inTransaction = true;
        return;
    }
    QSqlDatabase db = Database();
    if (!db.transaction())
        throw EngineError(db.lastError());
    m_inTransaction = true;
}

void Connection::CommitTrans()
{
    if (OnServer()) {
        ServerCommand("COMMIT");
        m_inTransaction = false;
        return;
    }
    QSqlDatabase db = Database();
    if (!db.commit()) {
        // The driver's error of a failed commit has lost the engine's result
        // code (a full disk, a locked file); the engine still has it.
        const QString message = EngineMessage(db.lastError());
        throw DbError(message, FailureOf(sqlite3_errcode(EngineHandle(db)), message));
    }
    m_inTransaction = false;
}

void Connection::RollbackTrans()
{
    if (OnServer()) {
        m_inTransaction = false;
        ServerCommand("ROLLBACK");
        return;
    }
    QSqlDatabase db = Database();
    m_inTransaction = false;
    if (!db.rollback())
        throw EngineError(db.lastError());
}

} // namespace platform::db
