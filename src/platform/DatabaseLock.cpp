#include "platform/DatabaseLock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

DatabaseLock::DatabaseLock(const QString& databasePath)
    : m_database(QFileInfo(databasePath).absoluteFilePath()), m_file(LockFilePath(databasePath))
{
    // Only a holder that no longer runs makes a lock stale.
    m_file.setStaleLockTime(0);
}

DatabaseLock::~DatabaseLock() { Unlock(); }

QString DatabaseLock::LockFilePath(const QString& databasePath)
{
    const QFileInfo database(databasePath);
    const QString canonical = database.canonicalFilePath();
    return (canonical.isEmpty() ? database.absoluteFilePath() : canonical) + QStringLiteral(".lock");
}

bool DatabaseLock::TryLock()
{
    if (m_file.isLocked())
        return true;
    m_heldElsewhere = !HoldDatabaseFile();
    if (m_heldElsewhere)
        return false;
    if (m_file.tryLock(0)
        || (m_file.error() == QLockFile::LockFailedError && RemoveLockWithoutHolder() && m_file.tryLock(0)))
        return true;
    ReleaseDatabaseFile();
    return false;
}

bool DatabaseLock::InUse() const
{
    return m_heldElsewhere || (!m_file.isLocked() && m_file.error() == QLockFile::LockFailedError);
}

void DatabaseLock::Unlock()
{
    m_file.unlock();
    ReleaseDatabaseFile();
}

// False only when another open of the file holds it. A file that is not there,
// cannot be read or takes no lock leaves the lock file alone to decide: the
// engine could not open it either, or it is not there yet.
bool DatabaseLock::HoldDatabaseFile()
{
    const int fd = ::open(QFile::encodeName(m_database).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_held = fd;
        return true;
    }
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return !busy;
}

void DatabaseLock::ReleaseDatabaseFile()
{
    if (m_held < 0)
        return;
    ::close(m_held);
    m_held = -1;
}

// A lock file that names a process is judged by QLockFile. One that names none
// is stale unless a process holds it: a holder keeps an exclusive lock on the
// open file, so taking that lock tells. The file is removed while held, so that
// no other program can take it over in between.
bool DatabaseLock::RemoveLockWithoutHolder()
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (m_file.getLockInfo(&pid, &host, &application))
        return false;
    const QByteArray name = QFile::encodeName(m_file.fileName());
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace platform
