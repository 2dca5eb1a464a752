#pragma once

#include "data/Users.h"

#include <QString>

#include <optional>

namespace platform::db {
class Connection;
}
typedef struct pg_conn PGconn;

// The books' tables on a PostgreSQL server: the same tables, columns and
// indexes as the file, with the names in upper case as the statements reach the
// server (see platform::db::PgDialect). Keys come from identity columns. The
// server also keeps the rules the program keeps: entries and assets belong to
// an existing association, an entry's subject exists, an association's type
// exists, and a type with associations cannot be deleted. Amounts are exact
// decimals.
namespace ServerSchema {

// The SQLSTATE of the refusal to delete a type that has associations.
inline const QString kTypeInUse = QStringLiteral("23V01");

// Creates the schema and one user, with the password stored hashed, in the server database of the URI, in one
// transaction. Refuses, with a platform::Error, a user that breaks the user
// rules (Users::CheckNewUser) and a database that holds the books' tables
// already.
void Create(const QString& uri, const QString& userName, const QString& password,
            const QString& right);

// The user of the books whose login the connection is, as the server knows
// them: the user's row named as the login, the right from the login's groups
// ("1" for varnholt_edit or varnholt_admin, "2" for varnholt_read alone, ""
// for none), and whether the login's password is a one-time one (valid for a
// while only), which the person must replace with their own.
struct LoggedIn {
    Users::User user;
    bool oneTimePassword = false;
};
std::optional<LoggedIn> LoggedInUser(platform::db::Connection& server);

// Whether the server database holds the books' tables.
bool HasTables(platform::db::Connection& server);
// The version of the books' tables on a server that this program makes and
// uses, kept in the table T_VERSION; books made before it was kept are of
// version 1.
inline constexpr int kVersion = 5;

// Creates the tables, rules and indexes, in the transaction the caller opened.
void CreateTables(platform::db::Connection& server);
// Gives the books' tables to the group roles and lets the server keep the
// audit trail, in the transaction the caller opened: the group roles
// varnholt_read (reads the books, the catalogue, the subjects, the trail and
// the users' names and rights, never a password), varnholt_edit (also writes
// the books, the catalogue and the subjects) and varnholt_admin (also keeps
// the users) are made where the server has none yet; a person's login role is
// a member of one of them. The tables stay with the role that made them (the
// URI's user), which no desk should log in as. Triggers on every audited table
// write the trail, and chain its records at commit (see AuditChain).
void Protect(platform::db::Connection& server);
// Row-level security that narrows a scoped user's login role to his
// associations (see Scope), in the transaction the caller opened, once Protect
// has given the tables to the group roles.
void ProtectScopes(platform::db::Connection& server);
// The version of the books' tables on the server.
int Version(platform::db::Connection& server);
// Why the program cannot use the books on the server as they are: a notice
// naming their version and the program's, and what to do; "" when the
// versions agree.
QString VersionProblem(platform::db::Connection& server);
QString OlderText(int version);
QString NewerText(int version);
// Brings books of an earlier version on the server to the current one, in
// one transaction, with a record of the upgrade under the actor's name: the
// tables' grants and audit triggers, and the chain over the records written
// before. Returns whether there was anything to do. Refuses books of a newer
// version, and a database without books, with a platform::Error.
bool Upgrade(const QString& uri, const QString& actorName);

// The login roles belong to the whole server, outside any transaction of the
// books: they are kept through a connection of the administrator's own
// (platform::db::ConnectToServer), which also makes the password's verifier.

// A person's login role on the server, named as the user is kept, with the
// server's own password method (SCRAM; the password is hashed here, never sent
// as typed): a member of varnholt_admin for right "1", of varnholt_read for
// "2". Refuses a name longer than a role's name may be. Roles belong to the
// whole server, not to one database.
void AddLoginRole(PGconn* server, const QString& role, const QString& password, const QString& right);
// A role's new password, valid without end.
void SetLoginPassword(PGconn* server, const QString& role, const QString& password);
// Whether the server has a role of that name.
bool RoleExists(PGconn* server, const QString& role);
// How long a one-time password is valid.
inline constexpr int kOneTimeDays = 7;
// A login role as AddLoginRole makes it, with a random one-time password that
// the server accepts for kOneTimeDays days only (until SetLoginPassword gives
// the role its own), which is returned.
QString AddOneTimeLoginRole(PGconn* server, const QString& role, const QString& right);
// Drops the role, if there is one of that name.
void DropLoginRole(PGconn* server, const QString& role);

// Stops or resumes the audit triggers of the books' tables, in the owner's
// transaction: a copy of books brings its own trail.
void SetAuditing(platform::db::Connection& server, bool on);
// The right of a login role as the server grants it: "1" for a member of
// varnholt_edit, "2" for one of varnholt_read only, "" for any other role or
// none of that name.
QString RightOf(PGconn* server, const QString& role);

} // namespace ServerSchema
