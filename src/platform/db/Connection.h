#pragma once

#include "platform/db/Server.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>

struct sqlite3;

namespace platform::db {

// The engine's own handle behind a Qt connection; raises a DbError for a
// connection to another engine.
sqlite3* EngineHandle(const QSqlDatabase& db);

// The one connection to the database file. It takes a connection string of
// "key=value" settings separated by ";"; "Data Source" names the file,
// resolved against the current directory when connecting. The file is opened
// read-write (or read-only, when set so) and never created: a missing file, a file that is not a database or
// one without the required tables fails to connect. Any use while not connected
// tries to connect again. SUM on the connection adds exactly (ExactSum).
//
// With a server set, the books are on a PostgreSQL server instead: the
// connection string's file is not used, and a lost connection is made again at
// the next use. The server's SUM of amounts is exact by itself (they are decimals).
// A statement that finds the server gone or silent drops the connection and
// says so (ServerLost) before its ServerOutage goes on.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    void SetConnectionString(const QString& text);
    QString ConnectionString() const { return m_connectionString; }
    // The value of one setting of the connection string ("" if absent).
    QString Setting(const QString& key) const;

    // The connection URI of a PostgreSQL server (postgresql://user@host:port/dbname)
    // that holds the books; empty for the file of the connection string.
    void SetServer(const QString& uri) { m_server = uri; }
    const QString& Server() const { return m_server; }
    bool OnServer() const { return !m_server.isEmpty(); }

    // Tables that must exist for a file to count as one of our databases.
    void SetRequiredTables(const QStringList& tables) { m_requiredTables = tables; }

    // Opens the file read-only from the next connection on, so that nothing can
    // be written into it (a damaged file).
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool ReadOnly() const { return m_readOnly; }

    void Open();
    void Close();
    bool Connected() const { return m_connected; }
    void EnsureConnected();
    // Absolute path of the database file of the current or last connection.
    QString FilePath() const { return m_filePath; }
    // The database files of every connection open now, in any thread.
    static QStringList OpenFiles();

    bool InTransaction() const { return m_inTransaction; }
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // The connected engine database of the file; connects first if needed.
    // Raises a DbError for books on a server.
    QSqlDatabase Database();
    // The connection to the server; connects first if needed.
    PGconn* ServerHandle();
    // Runs one statement on the server (ServerExec), connecting first if needed.
    ServerResult ExecOnServer(const QString& statement, const QVariantList& values = {});
    // The longest LIKE pattern, in bytes, that the engine accepts.
    int LikePatternLimit();

    // The engine settings made on every connection to the database.
    static QStringList EngineSettings();
    // The part of them that only reading needs, for files that are only read
    // or checked (a backup), whose journal mode must stay as it is.
    static QStringList ReadingSettings();

signals:
    // The connection to the server was lost, or given up because the server did
    // not answer: whatever was read through it may be out of date.
    void ServerLost();

private:
    void CheckRequiredTables(QSqlDatabase& db) const;
    void OpenServer();
    void CloseServer();
    void ServerCommand(const char* command);

    QString m_name;
    QString m_connectionString;
    QStringList m_requiredTables;
    QString m_filePath;
    QString m_server;
    PGconn* m_serverHandle = nullptr;
    bool m_readOnly = false;
    bool m_connected = false;
    bool m_inTransaction = false;
};

} // namespace platform::db
