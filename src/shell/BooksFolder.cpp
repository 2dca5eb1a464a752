/*
 * Finds the books for a start in a folder without DB.mdb. UseBooksInDataFolder turns to the given
 * folder or else the user's writable data folder. It uses a DB.mdb there if one exists; otherwise
 * ProposeNewBooks asks the user whether to make empty books there. MakeNewBooks creates the
 * owner-only folder and the database, then tells the user which login to use or why it failed.
 * That folder becomes the current one, where DatabaseFilePath looks, only when books are found or
 * made.
 */
#include "shell/BooksFolder.h"

#include "data/Schema.h"
#include "platform/Desktop.h"
#include "platform/Errors.h"
#include "platform/db/Backup.h"
#include "shell/DataSafety.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kDatabaseName = QStringLiteral("DB.mdb");

bool MakeNewBooks(const QString& folder)
{
    try {
        // Thrown inside the try so that a folder that cannot be made and a platform::Error from
        // creating the database end in the same box, with the error's message as detail.
        if (!platform::db::MakeOwnerOnlyFolder(folder))
            throw platform::Error(QStringLiteral("Could not create the folder '%1'.").arg(folder));
        Schema::CreateDatabase(QDir(folder).filePath(kDatabaseName), QStringLiteral("ADMIN"),
                               QStringLiteral("admin"), QStringLiteral("1"));
    } catch (const platform::Error& e) {
        platform::Desktop::Current().MessageBox(
            QStringLiteral("无法在以下文件夹中新建账本：\r%1\r请检查该文件夹的写入权限。").arg(folder),
            QStringLiteral("新建账本失败"), platform::Icon::Error, platform::Buttons::Ok, e.message());
        return false;
    }
    platform::Desktop::Current().MessageBox(
        QStringLiteral("新账本已建立：\r%1\r请以用户 ADMIN、密码 admin 登录，登录后请立即用“修改密码”更改密码。")
            .arg(QDir(folder).filePath(kDatabaseName)),
        QStringLiteral("提示"), platform::Icon::Information, platform::Buttons::Ok);
    return true;
}

bool ProposeNewBooks(const QString& folder)
{
    const int answer = platform::Desktop::Current().MessageBox(
        QStringLiteral("程序启动的文件夹中没有账本文件 DB.mdb。\r是否在您的个人数据文件夹中新建一个空账本？\r%1")
            .arg(QDir::toNativeSeparators(folder)),
        QStringLiteral("新建账本"), platform::Icon::Question, platform::Buttons::YesNo);
    // The books are made only after the answer Yes; No returns false without touching the folder.
    return answer == platform::mrYes && MakeNewBooks(folder);
}

} // namespace

// Installed, the program's menu entry lies in the share folder beside its bin
// folder, whatever the prefix (/usr for the package, /usr/local by default).
bool RunsInstalled()
{
    return QFileInfo::exists(QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("../share/applications/varnholt.desktop")));
}

void UseBooksInDataFolder(const QString& dataFolder)
{
    // Books in the current folder win, and the data folder is not looked at.
    if (QFileInfo::exists(DatabaseFilePath()))
        return;
    const QString folder = dataFolder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : dataFolder;
    // With no writable data location, the start goes on in the current folder as without books.
    if (folder.isEmpty())
        return;
    if (QFileInfo::exists(QDir(folder).filePath(kDatabaseName)) || ProposeNewBooks(folder))
        QDir::setCurrent(folder);
}
