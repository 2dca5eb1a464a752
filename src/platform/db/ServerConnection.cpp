// The parts of Connection for books on a PostgreSQL server.
#include "platform/db/Connection.h"

#include "platform/db/Server.h"

#include <libpq-fe.h>

namespace platform::db {

void Connection::OpenServer()
{
    PGconn* handle = ConnectToServer(m_server);
    try {
        // A table is "ours" by its name as the server schema creates it.
        for (const QString& table : m_requiredTables) {
            const ServerResult found = ServerExec(
                handle, QStringLiteral("SELECT to_regclass('\"%1\"')").arg(table.toUpper()));
            if (PQgetisnull(found.get(), 0, 0))
                throw DbError(QStringLiteral("The database has no table '%1'.").arg(table));
        }
    } catch (...) {
        DisconnectFromServer(handle);
        throw;
    }
    m_serverHandle = handle;
    m_filePath.clear();
    m_connected = true;
    m_inTransaction = false;
}

void Connection::CloseServer()
{
    DisconnectFromServer(m_serverHandle);
    m_serverHandle = nullptr;
    m_connected = false;
    m_inTransaction = false;
}

// A connection the server has dropped is made again, unless a transaction was
// open on it: its work is lost, and saying so is the caller's business.
PGconn* Connection::ServerHandle()
{
    if (!OnServer())
        throw DbError(QStringLiteral("The books are in a database file, not on a server."));
    if (m_connected && !ServerConnectionOk(m_serverHandle) && !m_inTransaction)
        CloseServer();
    EnsureConnected();
    return m_serverHandle;
}

void Connection::ServerCommand(const char* command)
{
    ServerExec(ServerHandle(), QString::fromLatin1(command));
}

} // namespace platform::db
