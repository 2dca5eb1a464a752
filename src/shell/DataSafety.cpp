#include "shell/DataSafety.h"

#include "data/dbmodule.h"
#include "platform/Clock.h"
#include "platform/DatabaseLock.h"
#include "platform/Desktop.h"
#include "platform/Errors.h"
#include "platform/db/Backup.h"

#include <QDir>
#include <QFileInfo>

namespace {
const int kAutomaticBackupsKept = 10;

// The automatic backup's name; a second start within the same second gets a
// number, since an existing backup is never overwritten.
QString NewAutomaticBackupPath(const QString& folder)
{
    QString path = QDir(folder).filePath(BackupFileName(QStringLiteral("-auto")));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(BackupFileName(QStringLiteral("-%1-auto").arg(n)));
    return path;
}
} // namespace

QString DatabaseFilePath() { return QDir::current().absoluteFilePath(QStringLiteral("DB.mdb")); }

QString BackupFolder()
{
    return QFileInfo(DatabaseFilePath()).dir().filePath(QStringLiteral("backup"));
}

QString BackupFileName(const QString& suffix)
{
    return QStringLiteral("DB-") + platform::Clock::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"))
           + suffix + QStringLiteral(".mdb");
}

bool LockDatabase(platform::DatabaseLock& lock)
{
    // A lock file that cannot be written at all (a read-only folder) does not
    // stop the program: it could not change the database there either.
    if (lock.TryLock() || !lock.InUse())
        return true;
    platform::Desktop::Current().MessageBox(
        QStringLiteral("数据库正被另一个运行中的程序使用，程序将退出。"),
        QStringLiteral("数据库错误！"), platform::Icon::Error, platform::Buttons::Ok);
    return false;
}

void BackupAtStart()
{
    if (!DM->DB->Connected())
        return;
    const QString folder = BackupFolder();
    try {
        if (!platform::db::MakeOwnerOnlyFolder(folder))
            throw platform::Error(QStringLiteral("Could not create the folder '%1'.").arg(folder));
        const QString backup = NewAutomaticBackupPath(folder);
        platform::db::WriteBackup(*DM->DB, backup);
        platform::db::KeepNewest(backup, QStringLiteral("DB-*-auto.mdb"), kAutomaticBackupsKept);
    } catch (const platform::Error& e) {
        platform::Desktop::Current().MessageBox(
            QStringLiteral("自动数据备份失败！") + QLatin1Char('\r') + e.message(),
            QStringLiteral("错误提示"), platform::Icon::Error, platform::Buttons::Ok);
    }
}
