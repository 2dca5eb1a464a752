#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

namespace platform::db {

class Connection;

// How thoroughly a file is checked: the engine's quick check (every page,
// record and table structure) or its full integrity check, which also matches
// every index entry against its row and takes several times longer.
enum class CheckDepth { Quick, Full };

// Writes a consistent copy of the connected database to targetPath: SQLite's
// VACUUM INTO, which copies one snapshot of the file, never a half-written
// state. The copy is synced to disk and passes the quick check before it
// appears under its name; a file there is replaced. Fails with a DbError and
// leaves nothing behind, also when a stop is requested through `stop` (from
// another thread) while it runs.
void WriteBackup(Connection& connection, const QString& targetPath, const std::atomic<bool>* stop = nullptr);

// The check's findings for a database file, empty when it is sound. A file
// that cannot be opened as a database gives one finding saying why. The file
// is opened read-write (never created) so that a crashed writer's journal or
// log is taken over first, as the program itself would. A stop requested
// through `stop` ends the check with one finding saying so.
QStringList IntegrityProblems(const QString& filePath, CheckDepth depth = CheckDepth::Full,
                              const std::atomic<bool>* stop = nullptr);

// Flushes a file, or a folder's list of names after a rename, to disk. Fails
// with a DbError.
void SyncToDisk(const QString& path);

// Deletes all but the newest `keep` files of a folder whose names match a
// pattern such as "DB-*.mdb". The names must sort in time order (they carry a
// timestamp). Fails with an Error when a file cannot be deleted.
void KeepNewest(const QString& folder, const QString& pattern, int keep);

} // namespace platform::db
