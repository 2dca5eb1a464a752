#pragma once

#include "DatabaseFixture.h"

#include <QString>

#include <memory>
#include <vector>

typedef struct pg_conn PGconn;

// Login roles of the test server, each in a group role, and desks logged in as
// them through libpq, as a person's own session (psql) would be: what the
// server itself lets a role do is tried as that role. The owner's connection
// and the desks close with it.
class ServerRoles {
public:
    explicit ServerRoles(const QString& uri);
    ~ServerRoles();
    ServerRoles(const ServerRoles&) = delete;
    ServerRoles& operator=(const ServerRoles&) = delete;

    // The books' owner: the tests' administrator.
    PGconn* Owner() const { return m_owner; }
    // A login role in the group, made once per test server (roles belong to
    // the whole server), with the desks' password.
    void Make(const QString& role, const QString& group);
    // A desk logged in as the role, on these books.
    PGconn* As(const QString& role);

private:
    QString m_uri;
    PGconn* m_owner;
    std::vector<PGconn*> m_desks;
};

// The SQLSTATE of a statement run on a desk: "" when the server ran it.
QString StateOf(PGconn* desk, const QString& statement);

// A data test on the test server with its login roles and desks.
class ServerRolesTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        roles = std::make_unique<ServerRoles>(ServerUri());
        owner = roles->Owner();
    }
    void TearDown() override
    {
        roles.reset();
        DataTest::TearDown();
    }

    PGconn* As(const QString& role) { return roles->As(role); }

    std::unique_ptr<ServerRoles> roles;
    PGconn* owner = nullptr;
};
