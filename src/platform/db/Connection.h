#pragma once

#include "platform/db/Engine.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform::db {

// The one connection to the books. It takes a connection string of
// "key=value" settings separated by ";"; "Data Source" names the database
// file, resolved against the current directory when connecting (see
// SqliteEngine). Any use while not connected tries to connect again.
//
// With a server set, the books are on a PostgreSQL server instead (see
// PgEngine): the connection string's file is not used, and a lost connection
// is made again at the next use. A statement that finds the server gone or
// silent drops the connection and says so (ServerLost) before its
// ServerOutage goes on.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    void SetConnectionString(const QString& text);
    QString ConnectionString() const { return m_settings.connectionString; }
    // The value of one setting of the connection string ("" if absent).
    QString Setting(const QString& key) const;

    // The connection URI of a PostgreSQL server (postgresql://user@host:port/dbname)
    // that holds the books; empty for the file of the connection string.
    void SetServer(const QString& uri);
    const QString& Server() const { return m_settings.server; }
    bool OnServer() const { return !m_settings.server.isEmpty(); }
    // A login of the connection's own on the server, from the next connection on.
    void SetLogin(const ServerLogin& login) { m_settings.login = login; }

    // Tables that must exist for a database to count as one of ours.
    void SetRequiredTables(const QStringList& tables) { m_settings.requiredTables = tables; }

    // Opens the file read-only from the next connection on, so that nothing can
    // be written into it (a damaged file).
    void SetReadOnly(bool readOnly) { m_settings.readOnly = readOnly; }
    bool ReadOnly() const { return m_settings.readOnly; }

    void Open();
    void Close();
    bool Connected() const { return m_engine && m_engine->Connected(); }
    void EnsureConnected();
    // Where the books are: the absolute path of the file, or the server's URI.
    QString Place() const { return m_engine ? m_engine->Place() : QString(); }
    // Absolute path of the database file of the current or last connection;
    // empty for books on a server.
    QString FilePath() const { return m_engine ? m_engine->FilePath() : QString(); }
    // The database files of every connection open now, in any thread.
    static QStringList OpenFiles();

    bool InTransaction() const { return m_engine && m_engine->InTransaction(); }
    // Every write of the program begins a transaction: the gate runs before
    // each one begins, so that a write can be held until something it must not
    // run without is known. It may raise to refuse the write. None by default.
    void SetWriteGate(std::function<void()> gate) { m_writeGate = std::move(gate); }
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // The connected engine; connects first if needed.
    Engine& GetEngine();
    // The engine chosen for the books, connected or not: for what it says of
    // itself (its dialect, what it can do).
    const Engine& Dialect() { return TheEngine(); }
    // The longest LIKE pattern, in bytes, that the engine accepts.
    int LikePatternLimit() { return GetEngine().LikePatternLimit(); }

    // The engine settings made on every connection to a database file, and the
    // part of them that only reading needs (see SqliteEngine).
    static QStringList EngineSettings();
    static QStringList ReadingSettings();

signals:
    // The connection to the server was lost, or given up because the server did
    // not answer: whatever was read through it may be out of date.
    void ServerLost();

private:
    Engine& TheEngine();

    ConnectionSettings m_settings;
    std::unique_ptr<Engine> m_engine;
    std::function<void()> m_writeGate;
};

} // namespace platform::db
