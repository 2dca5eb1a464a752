#pragma once

#include <QString>

#include <atomic>
#include <memory>

namespace platform::db {
class Connection;
}

// Moves books between a file and a server, in either direction.
namespace BookCopy {

// Where a copy comes from or goes to: a file path, or a PostgreSQL URI.
bool IsServer(const QString& place);

// A connection (not yet connected) to the books at `place`: a file, relative to
// the current directory, or a server.
std::unique_ptr<platform::db::Connection> ConnectionTo(const QString& place);

// Copies every table of the books at `from` (a file or a server) to `to`, each
// row with its key, and carries over the next key of every table, so that no key
// is ever used twice. A server target must have no books' tables or empty ones
// (they are created in the same transaction); a file target must not exist yet.
// Everything is written in one transaction, and committed only once the row
// counts and the sums of keys and amounts agree with the source. Raises a
// platform::Error and leaves the target as it was.
void Copy(const QString& from, const QString& to);

// The books of an open connection in a new file in the program's own format,
// written as platform::db::WriteBackup writes a copy of a file: readable by its
// owner only, synced, checked, then renamed into place, never over a database.
// The backup of books on a server. A stop requested through `stop` ends it
// before its next statement, leaving nothing behind.
void WriteFile(platform::db::Connection& from, const QString& targetPath, const std::atomic<bool>* stop = nullptr);

} // namespace BookCopy
