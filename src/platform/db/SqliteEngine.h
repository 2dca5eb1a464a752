#pragma once

#include "platform/db/Engine.h"

struct sqlite3;

namespace platform::db {

// The books in a database file, through the embedded engine's own calls. The
// file is opened read-write (or read-only, when the connection is set so) and
// never created: a missing file, a file that is not a database or one without
// the required tables fails to connect. SUM adds exactly (ExactSum). Closing
// copies the log's commits into the file.
class SqliteEngine : public Engine {
public:
    explicit SqliteEngine(const ConnectionSettings& settings);
    ~SqliteEngine() override;

    // The engine's handle of the open file; connects first if needed.
    sqlite3* Handle();

    void Open() override;
    void Close() override;
    bool Connected() const override { return m_db != nullptr; }
    void EnsureConnected() override;
    QString Place() const override { return m_filePath; }
    QString FilePath() const override { return m_filePath; }

    QString ToEngine(const QString& statement) const override;
    std::unique_ptr<Statement> Prepare(const QString& statement, const QVariantList& values = {}) override;

    void Begin() override;
    void Commit() override;
    void Rollback() override;
    void ReadOneState() override {}

    int LikePatternLimit() override;
    qint64 LastInsertedKey(const QString& table) override;
    qint64 LastKeyGiven(const QString& table) override;
    void SetLastKeyGiven(const QString& table, qint64 key) override;
    QString RowVersion() const override { return QString(); }
    QString RowLock() const override { return QString(); }
    bool NullsFirst() const override { return true; }
    std::optional<int> SchemaVersion() override;
    void SetSchemaVersion(int version) override;
    QStringList QuickCheck() override;
    bool CopiesIntoFile() const override { return true; }
    bool KeepsAuditTrail() const override { return false; }
    bool ChecksLogins() const override { return false; }
    QString LoginVerifier(const QString& login, const QString& password) override;
    bool LoginAccepted(const QString& login, const QString& password) override;
    void CopyInto(const QString& path, const std::atomic<bool>* stop) override;
    std::function<void()> Stopper() override;

    // The files of every engine open now, in any thread.
    static QStringList OpenFiles();
    // The engine settings made on every connection to a file.
    static QStringList Settings();
    // The part of them that only reading needs, for files that are only read
    // or checked (a backup), whose journal mode must stay as it is.
    static QStringList ReadingSettings();

private:
    void CheckRequiredTables();

    const ConnectionSettings& m_settings;
    sqlite3* m_db = nullptr;
    QString m_filePath;
    // Set by the Stopper's function; asked by the engine during statements.
    std::atomic<bool> m_stopped{false};
};

// The work on database files outside a connection (checks and copies): the
// file opened through a URI with the given mode ("rw" or "ro"), waiting for a
// lock as a connection does; a failure raises a DbError and leaves nothing open.
sqlite3* OpenDatabaseFile(const QString& filePath, const char* mode);
void CloseDatabaseFile(sqlite3* db);
// Runs statements that need no values, one after the other.
void ExecOn(sqlite3* db, const QStringList& statements);

// While it lives, the engine asks `stop` now and then during a statement on
// the connection, and ends the statement ("interrupted") once it is set.
class StopOnRequest {
public:
    StopOnRequest(sqlite3* db, const std::atomic<bool>* stop);
    ~StopOnRequest();
    StopOnRequest(const StopOnRequest&) = delete;
    StopOnRequest& operator=(const StopOnRequest&) = delete;

private:
    sqlite3* m_db;
};

// The findings of the engine's quick or full check of an open database, empty
// when it is sound; a check the engine cannot finish is a finding too.
QStringList CheckFindings(sqlite3* db, bool full);

} // namespace platform::db
