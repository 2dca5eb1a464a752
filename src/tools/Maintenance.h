#pragma once

#include <QString>
#include <QStringList>

// What the companion tool does to keep a database sound: check it, and put a
// backup in its place.
namespace Maintenance {

// What a check found: the damage (integrity check, missing tables), a file of a
// newer format version than this program reads, and the rows that the
// program's joins silently leave out because what they refer to is gone.
struct CheckResult {
    QStringList damage;
    QString newer;
    QStringList orphans;
    bool Clean() const { return damage.isEmpty() && newer.isEmpty() && orphans.isEmpty(); }
};

// The checks read a copy of the file (with its log or journal): the file itself
// is never opened by the engine and stays exactly as it was, whatever it holds.
CheckResult Check(const QString& databasePath);

// Why a file cannot be put in place of the database: it does not open, fails
// the integrity check, lacks one of the program's tables or is of a newer
// format version. Empty when it can.
QStringList RestoreProblems(const QString& backupPath);

// Puts a checked copy of a backup in place of the database; the backup itself
// is only read. The replaced database is kept beside it as
// "<name>.replaced-YYYYMMDD-HHMMSS" (with its journal, if one was left), never
// deleted; returns that path, or "" when there was no database. Refuses with a platform::Error a backup that cannot be
// restored and a database that a running program holds, by whatever name
// (see platform::DatabaseLock).
QString Restore(const QString& backupPath, const QString& databasePath);

} // namespace Maintenance
