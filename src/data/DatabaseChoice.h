#pragma once

#include <QString>
#include <QStringList>

// Where the books are: the file DB.mdb in the current directory, as by default,
// or a PostgreSQL server named by a connection URI
// (postgresql://user@host:port/dbname) given as "--database URL" or
// "--database=URL" on the command line or, failing that, in the environment
// variable VARNHOLT_DATABASE. A password never comes from either: libpq reads
// it from PGPASSWORD or ~/.pgpass.
namespace DatabaseChoice {

inline const QString kOption = QStringLiteral("database");
inline constexpr char kVariable[] = "VARNHOLT_DATABASE";

// The server's URI, or "" for the file. Raises a platform::Error for a URI
// that is not a PostgreSQL one or that carries a password.
QString Server(const QStringList& arguments);
// The same for a value already taken from the command line ("" if none).
QString Server(const QString& optionValue);

} // namespace DatabaseChoice
