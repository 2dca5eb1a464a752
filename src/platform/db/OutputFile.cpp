#include "platform/db/OutputFile.h"

#include "platform/DatabaseLock.h"
#include "platform/Errors.h"
#include "platform/db/Compressed.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace platform::db {

namespace {

// The path a write to `path` reaches: symbolic links followed, the folder in
// its canonical form. The file itself need not exist.
QString ReachedPath(const QString& path)
{
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops)
        info.setFile(info.symLinkTarget());
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

// Whether both names lead to one existing file (the same device and inode), as a
// hard link does.
bool SameFile(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

// The database file and what the engine and the program keep beside it.
QStringList FilesOf(const QString& database)
{
    return {database, database + QStringLiteral("-journal"), database + QStringLiteral("-wal"),
            database + QStringLiteral("-shm"), DatabaseLock::LockFilePath(database)};
}

bool IsOpenDatabaseFile(const QString& target)
{
    const QString reached = ReachedPath(target);
    for (const QString& database : Connection::OpenFiles()) {
        for (const QString& file : FilesOf(ReachedPath(database))) {
            if (reached == ReachedPath(file) || SameFile(target, file))
                return true;
        }
    }
    return false;
}

// A compressed copy of a database (an automatic backup) counts as one.
bool IsSQLiteDatabase(const QString& path)
{
    QFile file(path);
    return (file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16))
           || IsCompressed(path);
}

} // namespace

void RefuseDatabaseTarget(const QString& target)
{
    if (IsOpenDatabaseFile(target))
        throw Error(QStringLiteral("不能写入文件“%1”：它是正在使用的账目数据库（或其日志、锁文件），"
                                   "写入会毁掉账目。请另选一个文件名。")
                        .arg(QDir::toNativeSeparators(target)));
    if (IsSQLiteDatabase(target))
        throw Error(QStringLiteral("不能写入文件“%1”：它是一个数据库文件，写入会毁掉其中的数据。"
                                   "请另选一个文件名。")
                        .arg(QDir::toNativeSeparators(target)));
}

void WriteOutputFile(const QString& target, const QByteArray& contents)
{
    WriteOutputFile(target, [&contents](QIODevice& file) { file.write(contents); });
}

// A failed write is remembered by the file, whose commit then fails.
void WriteOutputFile(const QString& target, const std::function<void(QIODevice& file)>& write)
{
    RefuseDatabaseTarget(target);
    QSaveFile file(target);
    if (file.open(QIODevice::WriteOnly)) {
        write(file);
        if (file.commit())
            return;
    }
    throw Error(QStringLiteral("无法写入文件 %1：%2").arg(target, file.errorString()));
}

} // namespace platform::db
