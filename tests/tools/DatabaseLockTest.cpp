#include "FileDatabase.h"
#include "ProgramFixture.h"

#include "platform/DatabaseLock.h"
#include "shell/DataSafety.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using platform::DatabaseLock;

namespace {

class DatabaseLockTest : public DatabaseTest {};

TEST_F(DatabaseLockTest, OneHolderAtATime)
{
    DatabaseLock first(DatabaseFilePath());
    DatabaseLock second(DatabaseFilePath());

    ASSERT_TRUE(first.TryLock());
    EXPECT_TRUE(QFile::exists(DatabaseLock::LockFilePath(DatabaseFilePath())));
    EXPECT_FALSE(second.TryLock());
    EXPECT_TRUE(second.InUse());

    first.Unlock();
    EXPECT_TRUE(second.TryLock());
    EXPECT_FALSE(first.TryLock());
}

TEST_F(DatabaseLockTest, ASecondStartIsToldAndEndsWithoutTouchingTheDatabase)
{
    const QByteArray before = Contents(DatabaseFilePath());
    DatabaseLock running(DatabaseFilePath());
    ASSERT_TRUE(LockDatabase(running));
    EXPECT_TRUE(Desktop().Boxes().empty());

    DatabaseLock second(DatabaseFilePath());
    EXPECT_FALSE(LockDatabase(second));

    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("数据库正被另一个运行中的程序使用，程序将退出。"));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("数据库错误！"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Error);
    EXPECT_EQ(Contents(DatabaseFilePath()), before);
}

TEST_F(DatabaseLockTest, ALockThatCannotBeWrittenDoesNotStopTheProgram)
{
    // The lock would lie inside a file, which no process can create.
    DatabaseLock lock(QDir(Dir()).filePath(QStringLiteral("DB.mdb/DB.mdb")));
    EXPECT_FALSE(lock.TryLock());
    EXPECT_FALSE(lock.InUse());
    EXPECT_TRUE(LockDatabase(lock));
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// A power cut can leave the lock file empty or half written; such a file names
// no process and must not keep the program out for ever.
TEST_F(DatabaseLockTest, ALockFileThatNamesNoProcessIsStale)
{
    const QString lockFile = DatabaseLock::LockFilePath(DatabaseFilePath());
    for (const QByteArray& contents : {QByteArray(), QByteArray(64, '\0'), QByteArray("\xff\xfe garbage")}) {
        SCOPED_TRACE(contents.toHex().toStdString());
        Write(lockFile, contents);
        DatabaseLock lock(DatabaseFilePath());
        EXPECT_TRUE(LockDatabase(lock));
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_TRUE(Desktop().Boxes().empty());
        lock.Unlock();
    }
}

// A program that has just created its lock file holds it before it writes its
// name into it: an empty lock file that is held is in use.
TEST_F(DatabaseLockTest, AnEmptyLockFileHeldByAStartingProgramIsInUse)
{
    const QString lockFile = DatabaseLock::LockFilePath(DatabaseFilePath());
    Write(lockFile, QByteArray());
    const int holder = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    DatabaseLock lock(DatabaseFilePath());
    EXPECT_FALSE(lock.TryLock());
    EXPECT_TRUE(lock.InUse());
    EXPECT_TRUE(QFile::exists(lockFile));

    ::close(holder);
    EXPECT_TRUE(lock.TryLock());
}

// The lock goes with the file, not with its name: a second program started in
// another folder on the same file through a link, or through another spelling
// of the path, is refused, and would otherwise write its own log beside the
// file and lose the first one's commits.
TEST_F(DatabaseLockTest, TheDatabaseReachedByAnyOtherNameIsRefusedToASecondProgram)
{
    const auto hardLink = [](const QString& from, const QString& to) {
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    const auto symbolicLink = [](const QString& from, const QString& to) { return QFile::link(from, to); };
    const struct {
        const char* way;
        std::function<bool(const QString&, const QString&)> reach;
    } ways[] = {{"hard link", hardLink}, {"symbolic link", symbolicLink}};
    const QString home = QDir::currentPath();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        DatabaseLock running(QDir(home).filePath(QStringLiteral("DB.mdb")));
        ASSERT_TRUE(running.TryLock());
        const QString elsewhere = QDir(Dir()).filePath(QString::fromUtf8(way.way));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ASSERT_TRUE(way.reach(QDir(home).filePath(QStringLiteral("DB.mdb")), QDir(elsewhere).filePath(QStringLiteral("DB.mdb"))));
        QDir::setCurrent(elsewhere);

        DatabaseLock second(DatabaseFilePath());
        EXPECT_FALSE(LockDatabase(second));
        ASSERT_EQ(Desktop().Boxes().size(), 1u);
        EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("数据库正被另一个运行中的程序使用，程序将退出。"));
        Desktop().Clear();

        // Once the first program has ended, the second one starts.
        running.Unlock();
        EXPECT_TRUE(LockDatabase(second));
        QDir::setCurrent(home);
    }

    DatabaseLock running(DatabaseFilePath());
    ASSERT_TRUE(running.TryLock());
    DatabaseLock spelledOtherwise(QDir(Dir()).filePath(QStringLiteral("hard link/../DB.mdb")));
    EXPECT_FALSE(spelledOtherwise.TryLock());
    EXPECT_TRUE(spelledOtherwise.InUse());
}

} // namespace
