#pragma once

#include <QLockFile>
#include <QString>

namespace platform {

// A lock on a database file, held by one process at a time. It is two locks,
// both taken without waiting:
//
// - The file's identity: an exclusive flock on the database file itself. Every
//   name of the file (a hard link, a symbolic link, a bind mount, another
//   spelling of the path) opens the same file, so a second program is refused
//   however it reaches it; the system drops the lock when the holder ends,
//   crashed or not, so it never goes stale. flock locks are apart from the
//   engine's own record locks on the file, which they never disturb.
// - A lock file beside it ("<file>.lock") that names the holding process, for a
//   database that is not there yet (a restore in its place) and for people
//   looking at the folder. A lock file left by a process that no longer runs
//   (a crash, a kill) is recognised as stale and taken over, and so is one that
//   names no process (empty or half written, as a power cut leaves it) while no
//   process holds it; a lock never grows stale merely by its age.
//
// The lock lasts as long as the object (or until Unlock). Closing the
// descriptor of the held file drops every record lock this process has on the
// file, the engine's included: end the process's connections to the database
// before its lock.
class DatabaseLock {
public:
    explicit DatabaseLock(const QString& databasePath);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    static QString LockFilePath(const QString& databasePath);

    // Takes the lock without waiting; true when this object holds it.
    bool TryLock();
    // After a failed TryLock: whether another running process holds the lock (as
    // opposed to the lock file not being writable at all).
    bool InUse() const;
    bool IsLocked() const { return m_file.isLocked(); }
    void Unlock();

private:
    bool HoldDatabaseFile();
    void ReleaseDatabaseFile();
    bool RemoveLockWithoutHolder();

    QString m_database;
    int m_held = -1;  // the database file's descriptor while this object holds it
    bool m_heldElsewhere = false;
    QLockFile m_file;
};

} // namespace platform
