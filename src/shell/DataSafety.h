#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class DatabaseLock;
}

// Where the database and its backups lie, and what the program does at start to
// keep the data safe: one program per database, and a backup of every start.

// The database file the data module connects to: DB.mdb in the current directory.
QString DatabaseFilePath();
// The folder "backup" beside the database file.
QString BackupFolder();
// The name of a backup made now: "DB-YYYYMMDD-HHMMSS" + suffix + ".mdb".
QString BackupFileName(const QString& suffix = QString());

// Sets where the books are, from the command line (--database URL) or the
// environment (VARNHOLT_DATABASE); with neither, the file. A setting that is no
// PostgreSQL URI, or that carries a password, gets the connection-error box with
// the reason as its detail, and false: the program then ends.
bool ChooseDatabase(const QStringList& arguments);

// A verified copy of the books: of the file itself or, for books on a server,
// a new file in the program's own format. Fails with a platform::Error.
void WriteBackupFile(const QString& targetPath);

// Takes the lock on the database before any window exists. When another running
// program holds it, tells the user and returns false: the program then ends
// without touching the file.
bool LockDatabase(platform::DatabaseLock& lock);

// The newest copy in the backup folder, automatic or not, that passes the
// integrity check; "" when there is none.
QString NewestSoundBackup();

// Before the automatic backup at start: the engine's quick check of the
// connected database. A damaged file is opened again read-only, so that nothing
// more is written into it, and the user is told, with the newest sound backup
// and the command that restores it. Returns false for a damaged file; true when
// it is sound or not connected.
bool CheckDatabaseAtStart();

// The automatic backup at start: a verified copy of the connected database in
// the backup folder ("DB-YYYYMMDD-HHMMSS-auto.mdb"), which only the owner may
// open; of these automatic copies the new one and the nine others written most
// recently are kept. Does nothing while the database is not connected. A
// failure is reported once; start-up goes on. True when the copy was made.
bool BackupAtStart();

// Brings a database of an earlier version up to this program's, in place, once
// the automatic backup of this start has been made (backupMade). Returns false,
// after telling the user, when the file is of a newer version, when it needs an
// upgrade but there is no backup, or when the upgrade failed (and was rolled
// back): the program then ends. Does nothing while the database is not
// connected.
bool UpgradeAtStart(bool backupMade);
