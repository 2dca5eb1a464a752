#include "shell/DataSafety.h"

#include "data/Audit.h"
#include "data/Migration.h"
#include "data/Schema.h"
#include "data/dbmodule.h"
#include "platform/Clock.h"
#include "platform/DatabaseLock.h"
#include "platform/Desktop.h"
#include "platform/Errors.h"
#include "platform/SystemUser.h"
#include "platform/db/Backup.h"

#include <QDir>
#include <QFileInfo>

namespace {
const int kAutomaticBackupsKept = 10;
}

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

bool BackupAtStart()
{
    if (!DM->DB->Connected())
        return false;
    const QString folder = BackupFolder();
    try {
        if (!QDir().mkpath(folder))
            throw platform::Error(QStringLiteral("Could not create the folder '%1'.").arg(folder));
        platform::db::WriteBackup(*DM->DB,
                                  QDir(folder).filePath(BackupFileName(QStringLiteral("-auto"))));
        platform::db::KeepNewest(folder, QStringLiteral("DB-*-auto.mdb"), kAutomaticBackupsKept);
        return true;
    } catch (const platform::Error& e) {
        platform::Desktop::Current().MessageBox(
            QStringLiteral("自动数据备份失败！") + QLatin1Char('\r') + e.message(),
            QStringLiteral("错误提示"), platform::Icon::Error, platform::Buttons::Ok);
        return false;
    }
}

namespace {
void ShowStartRefusal(const QString& text)
{
    platform::Desktop::Current().MessageBox(text + QLatin1Char('\r') + QStringLiteral("程序将退出。"),
                                            QStringLiteral("数据库错误！"), platform::Icon::Error,
                                            platform::Buttons::Ok);
}
} // namespace

bool UpgradeAtStart(bool backupMade)
{
    if (!DM->DB->Connected())
        return true;
    try {
        if (!Migration::NeedsUpgrade(*DM->DB))
            return true;
        if (!backupMade) {
            ShowStartRefusal(QStringLiteral("数据库文件需要升级，但未能先做备份，数据库未作任何改动。"));
            return false;
        }
        Audit::SetActor(QString(), platform::SystemUserName());
        Migration::Upgrade(*DM->DB);
        return true;
    } catch (const Migration::NewerFileError& e) {
        ShowStartRefusal(QStringLiteral("数据库文件由更新版本的程序建立（格式版本 %1），本程序只能使用格式版本 %2 及以前的文件。")
                             .arg(e.FileVersion())
                             .arg(Schema::kVersion));
    } catch (const platform::Error& e) {
        ShowStartRefusal(QStringLiteral("数据库升级失败，数据库未作任何改动：") + e.message());
    }
    return false;
}
