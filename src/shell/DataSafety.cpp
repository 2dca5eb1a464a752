#include "shell/DataSafety.h"

#include "data/Audit.h"
#include "data/BookCopy.h"
#include "data/DatabaseChoice.h"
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
#include <QFile>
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

bool ChooseDatabase(const QStringList& arguments)
{
    try {
        TDM::SetServer(DatabaseChoice::Server(arguments));
        return true;
    } catch (const platform::Error& e) {
        platform::Desktop::Current().MessageBox(QStringLiteral("数据库连接错误！请检查数据环境！"),
                                                QStringLiteral("数据库错误！"), platform::Icon::Error,
                                                platform::Buttons::Ok, e.message());
        return false;
    }
}

void WriteBackupFile(const QString& targetPath)
{
    if (DM->DB->OnServer())
        BookCopy::WriteFile(*DM->DB, targetPath);
    else
        platform::db::WriteBackup(*DM->DB, targetPath);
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

QString NewestSoundBackup()
{
    const QFileInfoList newestFirst =
        QDir(BackupFolder()).entryInfoList({QStringLiteral("DB-*.mdb")}, QDir::Files, QDir::Time);
    for (const QFileInfo& backup : newestFirst) {
        if (platform::db::IntegrityProblems(backup.filePath()).isEmpty())
            return backup.filePath();
    }
    return QString();
}

bool CheckDatabaseAtStart()
{
    // A server checks its own files; the books there are never a damaged file.
    if (!DM->DB->Connected() || DM->DB->OnServer())
        return true;
    const QStringList problems = platform::db::QuickCheckProblems(*DM->DB);
    if (problems.isEmpty())
        return true;
    // The next use connects again, read-only.
    DM->DB->Close();
    DM->DB->SetReadOnly(true);

    QString text = QStringLiteral("数据库文件已损坏（完整性检查未通过）。为免写入更多数据，本次以只读方式打开账目。");
    const QString backup = NewestSoundBackup();
    if (backup.isEmpty())
        text += QStringLiteral("\r没有找到完好的备份。请退出程序，在程序目录中运行 varnholt-db check 查看损坏情况。");
    else
        text += QStringLiteral("\r最新的完好备份：%1\r请退出程序，在程序目录中运行：\rvarnholt-db restore %2")
                    .arg(QDir::toNativeSeparators(backup),
                         QFileInfo(DatabaseFilePath()).dir().relativeFilePath(backup));
    platform::Desktop::Current().MessageBox(text, QStringLiteral("数据库错误！"), platform::Icon::Warning,
                                            platform::Buttons::Ok, problems.join(QLatin1Char('\n')));
    return false;
}

bool BackupAtStart()
{
    if (!DM->DB->Connected())
        return false;
    const QString folder = BackupFolder();
    try {
        if (!platform::db::MakeOwnerOnlyFolder(folder))
            throw platform::Error(QStringLiteral("Could not create the folder '%1'.").arg(folder));
        // A copy cut short by a crash left its part behind; this program holds
        // the lock, so no other one is writing it.
        for (const QString& part : QDir(folder).entryList({QStringLiteral("DB-*.mdb.part")}, QDir::Files))
            QFile::remove(QDir(folder).filePath(part));
        const QString backup = NewAutomaticBackupPath(folder);
        WriteBackupFile(backup);
        platform::db::KeepNewest(backup, QStringLiteral("DB-*-auto.mdb"), kAutomaticBackupsKept);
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
