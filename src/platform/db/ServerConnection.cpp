// The parts of Connection for books on a PostgreSQL server.
#include "platform/db/Connection.h"

#include "platform/db/Server.h"

#include <libpq-fe.h>

namespace platform::db {

void Connection::OpenServer()
{
    PGconn* handle = ConnectToServer(m_server);
    try {
        // A table is "ours" by its name as the server schema creates it; all
        // are looked up in one round trip.
        QStringList lookups;
        for (const QString& table : m_requiredTables)
            lookups << QStringLiteral("to_regclass('\"%1\"')").arg(table.toUpper());
        if (!lookups.isEmpty()) {
            const ServerResult found = ServerExec(handle, QStringLiteral("SELECT ") + lookups.join(QLatin1Char(',')));
            for (int i = 0; i < m_requiredTables.size(); ++i) {
                if (PQgetisnull(found.get(), 0, i))
                    throw DbError(QStringLiteral("The database has no table '%1'.").arg(m_requiredTables.at(i)));
            }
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

ServerResult Connection::ExecOnServer(const QString& statement, const QVariantList& values)
{
    PGconn* handle = ServerHandle();
    try {
        return ServerExec(handle, statement, values);
    } catch (const ServerOutage&) {
        CloseServer();
        emit ServerLost();
        throw;
    }
}

void Connection::ServerCommand(const char* command) { ExecOnServer(QString::fromLatin1(command)); }

} // namespace platform::db
