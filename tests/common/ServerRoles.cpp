/*
 * Keeps an owner connection to the test server, creates login roles through it, and opens further
 * libpq sessions as those roles with one shared password. The destructor closes them all, the
 * owner last. StateOf turns a server error into its SQLSTATE text.
 */
#include "ServerRoles.h"

#include "platform/db/Server.h"

namespace {
const QString kDeskPassword = QStringLiteral("desk-pw");
}

ServerRoles::ServerRoles(const QString& uri) : m_uri(uri), m_owner(platform::db::ConnectToServer(uri)) {}

ServerRoles::~ServerRoles()
{
    for (PGconn* desk : m_desks)
        platform::db::DisconnectFromServer(desk);
    platform::db::DisconnectFromServer(m_owner);
}

void ServerRoles::Make(const QString& role, const QString& group)
{
    // The existence check makes a repeated Make do nothing, because roles belong to the whole
    // server and outlive each test's schema.
    platform::db::ServerExec(m_owner, QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1')"
                                                     " THEN CREATE ROLE %1 LOGIN PASSWORD '%3' IN ROLE %2; END IF; END $$")
                                          .arg(role, group, kDeskPassword));
}

PGconn* ServerRoles::As(const QString& role)
{
    m_desks.push_back(platform::db::ConnectToServer(m_uri, {role, kDeskPassword}));
    return m_desks.back();
}

QString StateOf(PGconn* desk, const QString& statement)
{
    try {
        platform::db::ServerExec(desk, statement);
        return QString();
    } catch (const platform::db::ServerError& error) {
        return error.State();
    }
}
