#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <future>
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

// The engine's quick check of the database file, before it is upgraded: a
// damaged file is opened again read-only, so that nothing more is written into
// it, and the user is told (see ContinueReadOnly). Returns false for a damaged
// file; true when it is sound or not connected.
bool CheckDatabaseAtStart();

// After the check of the database file found damage: the file is opened
// again read-only from the next use on, and the user is told, with the newest
// sound backup and the command that restores it, or the check's command.
void ContinueReadOnly(const QStringList& problems);

// The text of the busy indicator while the user waits for a backup.
QString BackupUnderWayText();

// Writes a checked copy of the books at `place` (a database file, or a server's
// URI) through a connection of the calling thread's own: of the file itself
// (see platform::db::WriteBackup) or, for books on a server, a new file in the
// program's own format (see BookCopy::WriteFile). Fails with a platform::Error.
void WriteBackupOf(const QString& place, const QString& target, const std::atomic<bool>* stop = nullptr);

// An automatic backup of the books at `place` into `folder`, as every start
// makes it (see TAutomaticBackup), without the check of the file before it.
// Fails with a platform::Error.
void MakeAutomaticBackup(const QString& place, const QString& folder);

// Whether the books at `place` may differ from the newest automatic backup in
// the folder. A file: its header's change counter, size or modification time
// differ from those recorded at the last verified automatic copy, that copy is
// gone or changed, or commits wait in the log beside the file. On a server: a
// write was recorded since the newest copy, or there is no copy made at a time
// that has already come.
bool ChangedSinceNewestBackup(const QString& place, const QString& folder);

// The check of a database file at start: its findings, empty when sound. A
// stop requested through `stop` ends it early.
using FileCheck = std::function<QStringList(const QString& file, const std::atomic<bool>* stop)>;

// The work of every start that keeps the books safe, in the background while
// the user logs in and works, on a connection of its own. A database file gets
// the engine's quick check first; until its findings have come, every write of
// the program waits for them (under the busy indicator). A damaged file goes on
// read-only (see ContinueReadOnly, and the signal FoundDamage), the write that
// waited is refused, and no backup is made of it. Then the automatic backup: a
// copy of the connected books in the backup folder ("DB-YYYYMMDD-HHMMSS-auto.mdb"),
// which only the owner may open, that passes the quick check; of these
// automatic copies the new one and the nine others written most recently are
// kept. No copy is made when the database has not changed since the newest
// one. Once the program has been idle for a while (no key or mouse input), the
// new copy gets the full integrity check in the background. A failure of the
// backup is reported once; the program goes on.
class TAutomaticBackup : public QObject {
    Q_OBJECT
public:
    explicit TAutomaticBackup(QObject* parent = nullptr);
    ~TAutomaticBackup() override;

    // The check the file gets; the engine's quick check unless set.
    void SetFileCheck(FileCheck check) { m_fileCheck = std::move(check); }
    // Starts the check and the backup; does nothing, and returns false, while
    // the database is not connected (books on a server before the login).
    bool Start();
    // Stops the check, backup or full check that runs (what it wrote goes) and
    // waits for it; writes no longer wait for the check.
    void Stop();
    // Whether the check, the backup, or the check of its copy, runs or waits
    // for the program to be idle.
    bool Busy() const;
    // How long the program must be idle before the full check; a minute unless set.
    void SetIdleDelay(int milliseconds) { m_idle.setInterval(milliseconds); }

signals:
    // The check found the file damaged: the books are read-only from now on.
    void FoundDamage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Before every write: waits for the check of the file, and refuses the
    // write when it found damage.
    void AwaitFileCheck();
    // The check and the backup ended; copy is the new copy's path, "" when
    // none was made.
    void JobEnded(const QString& copy);
    void FileCheckEnded(const QStringList& problems);
    // The backup ended; copy is the new copy's path, "" when none was made.
    void BackupEnded(const QString& copy);
    void CheckCopy(const QString& copy);

    std::unique_ptr<platform::BackgroundJob> m_job;
    std::atomic<bool> m_stop{false};
    bool m_running = false;
    QTimer m_idle;
    QString m_waitingCopy;  // the copy the full check waits for
    FileCheck m_fileCheck;
    std::shared_future<QStringList> m_fileFindings;  // of the check of this start
    bool m_damageTold = false;
    bool m_awaiting = false;  // a write waits for the check
    bool m_endedDuringWait = false;
    QString m_endedCopy;
};

// Brings a database of an earlier version up to this program's, in place,
// after the file has passed the quick check (a damaged one is left as it is
// and goes on read-only, see CheckDatabaseAtStart) and the backup of it has
// been made and checked: the upgrade waits for both. Returns false, after
// telling the user, when the file is of a newer version, when it needs an
// upgrade but the backup failed, or when the upgrade failed (and was rolled
// back): the program then ends. Does nothing while the database is not
// connected.
bool UpgradeAtStart();
// Whether the books on the server the program is connected to are of this
// program's version; otherwise, after telling the user, the program ends.
bool ServerSchemaFits();
