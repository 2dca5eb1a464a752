#include "FileDatabase.h"

#include "data/Schema.h"
#include "data/Users.h"
#include "platform/PasswordHash.h"
#include "platform/SystemUser.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

// The companion tool at work in a folder of its own, as an administrator uses it.
class CommandLineUsers : public ::testing::Test {
protected:
    ToolRun Tool(const QStringList& arguments)
    {
        QProcess tool;
        tool.setWorkingDirectory(m_dir.path());
        tool.start(QStringLiteral(VARNHOLT_DB), arguments);
        EXPECT_TRUE(tool.waitForFinished(60000));
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
                QString::fromUtf8(tool.readAllStandardError())};
    }
    QString File() const { return m_dir.filePath(QStringLiteral("DB.mdb")); }
    QString Password(const QString& name)
    {
        return ScalarIn(File(), QStringLiteral("SELECT PASSWORD FROM T_user WHERE NAME='%1'").arg(name)).toString();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CommandLineUsers, KeepUsersWithTheDictionarysRefusalsAndRecordEveryChange)
{
    ASSERT_EQ(Tool({QStringLiteral("init")}).exitCode, 0);
    EXPECT_TRUE(platform::IsPasswordHash(Password(QStringLiteral("ADMIN"))));
    EXPECT_TRUE(Users::PasswordMatches(Password(QStringLiteral("ADMIN")), QStringLiteral("admin")));

    const auto user = [this](QStringList arguments) {
        arguments.prepend(QStringLiteral("user"));
        return Tool(arguments);
    };
    const QString pw = QStringLiteral("--password");
    EXPECT_EQ(user({QStringLiteral("add"), QStringLiteral("guest"), pw, QStringLiteral("Secret-1"), QStringLiteral("--right"),
                    QStringLiteral("2")})
                  .exitCode,
              0);
    const ToolRun duplicate = user({QStringLiteral("add"), QStringLiteral(" Guest"), pw, QStringLiteral("x"),
                                QStringLiteral("--right"), QStringLiteral("1")});
    EXPECT_EQ(duplicate.exitCode, 1);
    EXPECT_TRUE(duplicate.err.contains(QStringLiteral("用户名已存在"))) << duplicate.err.toStdString();
    EXPECT_EQ(user({QStringLiteral("add"), QStringLiteral("x"), pw, QStringLiteral("x")}).exitCode, 1);  // no --right
    EXPECT_EQ(user({QStringLiteral("list")}).out, QStringLiteral("ADMIN\t1\nGUEST\t2\n"));

    EXPECT_EQ(user({QStringLiteral("passwd"), QStringLiteral("guest"), pw, QStringLiteral("Secret-2")}).exitCode, 0);
    EXPECT_TRUE(Users::PasswordMatches(Password(QStringLiteral("GUEST")), QStringLiteral("secret-2")));
    const ToolRun lastEditor = user({QStringLiteral("remove"), QStringLiteral("admin")});
    EXPECT_EQ(lastEditor.exitCode, 1);
    EXPECT_TRUE(lastEditor.err.contains(QStringLiteral("可修改"))) << lastEditor.err.toStdString();
    EXPECT_EQ(user({QStringLiteral("remove"), QStringLiteral("guest")}).exitCode, 0);
    EXPECT_EQ(user({QStringLiteral("remove"), QStringLiteral("guest")}).exitCode, 1);
    EXPECT_EQ(user({QStringLiteral("passwd"), QStringLiteral("nobody"), pw, QStringLiteral("x")}).exitCode, 1);

    const ToolRun audit = Tool({QStringLiteral("audit")});
    ASSERT_EQ(audit.exitCode, 0);
    const QStringList lines = audit.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);  // newest first
    EXPECT_EQ(lines[0].section(QLatin1Char('\t'), 1, 3), platform::SystemUserName() + QStringLiteral("\t删除\tT_user"));
    EXPECT_EQ(lines[1].section(QLatin1Char('\t'), 2, 2), QStringLiteral("重设密码"));
    EXPECT_EQ(lines[2].section(QLatin1Char('\t'), 2, 2), QStringLiteral("新增"));
    EXPECT_FALSE(audit.out.contains(QLatin1String("Secret"), Qt::CaseInsensitive));
    EXPECT_FALSE(audit.out.contains(QLatin1String("argon")));
    EXPECT_EQ(Tool({QStringLiteral("audit"), QStringLiteral("--user"), QStringLiteral("nobody")}).out, QString());
    EXPECT_EQ(Tool({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("2999-01-01")}).out, QString());
    EXPECT_EQ(Tool({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("soon")}).exitCode, 1);
}

TEST_F(CommandLineUsers, RecoveryOnAFileOfThePreviousVersionUpgradesItAfterABackup)
{
    Schema::CreateDatabase(File(), QStringLiteral("ADMIN"), QStringLiteral("forgotten"), QStringLiteral("1"));
    ExecIn(File(), QStringLiteral("DROP TABLE T_AUDIT"));
    ExecIn(File(), QStringLiteral("PRAGMA user_version=0"));
    const ToolRun run = Tool({QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("admin"),
                          QStringLiteral("--password"), QStringLiteral("remembered")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(Users::PasswordMatches(Password(QStringLiteral("ADMIN")), QStringLiteral("remembered")));
    EXPECT_EQ(ScalarIn(File(), QStringLiteral("PRAGMA user_version")).toInt(), Schema::kVersion);
    const QStringList backups = QDir(m_dir.filePath(QStringLiteral("backup"))).entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(ScalarIn(QDir(m_dir.filePath(QStringLiteral("backup"))).filePath(backups[0]),
                       QStringLiteral("PRAGMA user_version"))
                  .toInt(),
              0);
}
