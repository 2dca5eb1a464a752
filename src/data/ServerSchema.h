#pragma once

#include <QString>

namespace platform::db {
class Connection;
}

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

// Whether the server database holds the books' tables.
bool HasTables(platform::db::Connection& server);
// Creates the tables, rules and indexes, in the transaction the caller opened.
void CreateTables(platform::db::Connection& server);

} // namespace ServerSchema
