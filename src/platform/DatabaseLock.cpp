#include "platform/DatabaseLock.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

DatabaseLock::DatabaseLock(const QString& databasePath)
    : m_file(LockFilePath(databasePath))
{
    // Only a holder that no longer runs makes a lock stale.
    m_file.setStaleLockTime(0);
}

QString DatabaseLock::LockFilePath(const QString& databasePath)
{
    const QFileInfo database(databasePath);
    const QString canonical = database.canonicalFilePath();
    return (canonical.isEmpty() ? database.absoluteFilePath() : canonical) + QStringLiteral(".lock");
}

bool DatabaseLock::TryLock()
{
    if (m_file.isLocked() || m_file.tryLock(0))
        return true;
    return m_file.error() == QLockFile::LockFailedError && RemoveLockWithoutHolder() && m_file.tryLock(0);
}

bool DatabaseLock::InUse() const
{
    return !m_file.isLocked() && m_file.error() == QLockFile::LockFailedError;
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
