#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>

namespace platform {
class BackgroundJob;
class DatabaseLock;
}

// Where the database and its backups lie, and what the program does to keep
// the data safe: one program per database, and a backup of every start.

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

// Where the data module's books are: the server's URI, or the database file.
QString BooksPlace();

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

// The text of the busy indicator while the user waits for a backup.
QString BackupUnderWayText();

// Writes a checked copy of the books at `place` (a database file, or a server's
// URI) through a connection of the calling thread's own: of the file itself
// (see platform::db::WriteBackup) or, for books on a server, a new file in the
// program's own format (see BookCopy::WriteFile). Fails with a platform::Error.
void WriteBackupOf(const QString& place, const QString& target, const std::atomic<bool>* stop = nullptr);

// Whether the books at `place` may differ from the newest automatic backup in
// the folder: the file, or the log of its last commits, was written after that
// backup was made; on a server, a write was recorded since; or there is no
// backup made at a time that has already come.
bool ChangedSinceNewestBackup(const QString& place, const QString& folder);

// The automatic backup of every start, made in the background while the user
// logs in and works, on a connection of its own: a copy of the connected
// books in the backup folder ("DB-YYYYMMDD-HHMMSS-auto.mdb"), which only
// the owner may open, that passes the quick check; of these automatic copies
// the new one and the nine others written most recently are kept. No copy is
// made when the database has not changed since the newest one. Once the
// program has been idle for a while (no key or mouse input), the new copy gets
// the full integrity check in the background. A failure is reported once; the
// program goes on.
class TAutomaticBackup : public QObject {
    Q_OBJECT
public:
    explicit TAutomaticBackup(QObject* parent = nullptr);
    ~TAutomaticBackup() override;

    // Starts the backup; does nothing, and returns false, while the database
    // is not connected (books on a server before the login).
    bool Start();
    // Stops the backup or check that runs (what it wrote goes) and waits for it.
    void Stop();
    // Whether the backup, or the check of its copy, runs or waits for the
    // program to be idle.
    bool Busy() const;
    // How long the program must be idle before the full check; a minute unless set.
    void SetIdleDelay(int milliseconds) { m_idle.setInterval(milliseconds); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The backup ended; copy is the new copy's path, "" when none was made.
    void BackupEnded(const QString& copy);
    void CheckCopy(const QString& copy);

    std::unique_ptr<platform::BackgroundJob> m_job;
    std::atomic<bool> m_stop{false};
    bool m_running = false;
    QTimer m_idle;
    QString m_waitingCopy;  // the copy the full check waits for
};

// Brings a database of an earlier version up to this program's, in place,
// after the automatic backup of this start has been made and checked: the
// upgrade waits for it. Returns false, after telling the user, when the file is
// of a newer version, when it needs an upgrade but the backup failed, or when
// the upgrade failed (and was rolled back): the program then ends. Does nothing
// while the database is not connected.
bool UpgradeAtStart();
// Whether the books on the server the program is connected to are of this
// program's version; otherwise, after telling the user, the program ends.
bool ServerSchemaFits();
