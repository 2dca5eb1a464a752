#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace platform::db {

// Files the program writes for the user (exports, backups) never land on a
// database. RefuseDatabaseTarget raises an Error, its text a notice for the
// user, when the target is a file of a database open in this program (the
// database itself, its journal, write-ahead log, shared memory or lock file),
// reached by whatever path, symbolic and hard links included, or when it is
// any other existing SQLite database (or a compressed copy of one).
void RefuseDatabaseTarget(const QString& target);

// Writes the contents to target after RefuseDatabaseTarget, through a temporary
// file in the target's folder that is renamed into place only once complete:
// a failed write leaves the target as it was. Raises an Error on failure.
void WriteOutputFile(const QString& target, const QByteArray& contents);
// The same for contents written a piece at a time: `write` writes them into
// the file, or raises an Error, which leaves the target as it was.
void WriteOutputFile(const QString& target, const std::function<void(QIODevice& file)>& write);

} // namespace platform::db
