/*
 * Starts the program on a file made to look like the version before the audit trail, and checks
 * UpgradeAtStart. It must back the file up before upgrading it, leave the file untouched when no
 * backup can be made, roll back a failed upgrade, refuse a file of a newer version, and send a
 * damaged file on read-only without a backup or an upgrade. SetUp fixes the clock so that the
 * backup's name is known, then removes the audit table, the user-association table and the
 * covering index, and sets the version to 0.
 */
#include "FileDatabase.h"
#include "ProgramFixture.h"

#include "data/Schema.h"
#include "platform/Clock.h"
#include "shell/DataSafety.h"
#include "data/dbmodule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The program's start on a database made by the version before the audit
// trail: no T_AUDIT, no version number, without the reports' covering index.
class StartOnEarlierFile : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // With the clock at 2024-03-05 14:07:09, the automatic backup is named
        // DB-20240305-140709-auto.mdb, as the first test expects.
        platform::Clock::Set(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        Sql(QStringLiteral("DROP TABLE T_AUDIT"));
        Sql(QStringLiteral("DROP TABLE T_USER_DEPT"));
        Sql(QStringLiteral("DROP INDEX IX_WASTE_DATE_SUM"));
        Sql(QStringLiteral("PRAGMA user_version=0"));
    }

    int Version() { return Scalar(QStringLiteral("PRAGMA user_version")).toInt(); }
    QString OnlyBox()
    {
        EXPECT_EQ(Desktop().Boxes().size(), 1u);
        // Caption and text are joined with a bar so that one comparison checks both; an empty
        // string is returned when the count check above has already failed, instead of indexing
        // into an empty list.
        return Desktop().Boxes().empty() ? QString() : Desktop().Boxes()[0].caption + QLatin1Char('|') + Desktop().Boxes()[0].text;
    }
};

TEST_F(StartOnEarlierFile, UpgradesTheFileAfterTheAutomaticBackup)
{
    ASSERT_TRUE(UpgradeAtStart());
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(Version(), Schema::kVersion);
    // The upgrade must recreate the covering index that SetUp dropped.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='IX_WASTE_DATE_SUM'")).toInt(), 1);
    // The backup holds the file as it was before.
    const QString backup = QDir(Dir()).filePath(QStringLiteral("backup/DB-20240305-140709-auto.mdb"));
    // The backup still has version 0 and no T_AUDIT, which shows it was taken before the upgrade.
    EXPECT_EQ(ScalarIn(backup, QStringLiteral("PRAGMA user_version")).toInt(), 0);
    EXPECT_EQ(ScalarIn(backup, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='T_AUDIT'")).toInt(), 0);
    // The upgrade itself is recorded in the new audit table under a user name.
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT USER_NAME FROM T_AUDIT WHERE ACTION='升级数据库'")).toString().isEmpty());
    // A second start finds nothing to do.
    EXPECT_TRUE(UpgradeAtStart());
    // A second start upgrades nothing and adds no audit record, so the upgrade's record is still
    // the only one.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT")).toInt(), 1);
}

TEST_F(StartOnEarlierFile, WithoutABackupTheFileIsLeftAsItIs)
{
    // A plain file sits where the backup folder must go, so the folder cannot be created.
    QFile blocker(QDir(Dir()).filePath(QStringLiteral("backup")));  // where the backup folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_FALSE(UpgradeAtStart());
    // Two boxes come up: the failed automatic backup first, then the refusal to upgrade without
    // one.
    ASSERT_EQ(Desktop().Boxes().size(), 2u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.startsWith(QStringLiteral("自动数据备份失败！\r")));
    EXPECT_EQ(Desktop().Boxes()[1].caption + QLatin1Char('|') + Desktop().Boxes()[1].text,
              QStringLiteral("数据库错误！|数据库文件需要升级，但未能先做备份，数据库未作任何改动。\r程序将退出。"));
    EXPECT_EQ(Version(), 0);
}

TEST_F(StartOnEarlierFile, AFailedUpgradeIsReportedAndRolledBack)
{
    // A table already holding the name IX_AUDIT_TIME makes the upgrade fail; the checks below show
    // that nothing the upgrade did before failing stays.
    Sql(QStringLiteral("CREATE TABLE IX_AUDIT_TIME (X)"));
    EXPECT_FALSE(UpgradeAtStart());
    EXPECT_TRUE(OnlyBox().startsWith(QStringLiteral("数据库错误！|数据库升级失败，数据库未作任何改动：")));
    EXPECT_EQ(Version(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('T_AUDIT','IX_WASTE_DATE_SUM')")).toInt(),
              0);
    // The failed upgrade must leave no transaction open on the connection.
    EXPECT_FALSE(DM->DB->InTransaction());
}

TEST_F(StartOnEarlierFile, AFileOfANewerVersionIsRefused)
{
    Sql(QStringLiteral("PRAGMA user_version=%1").arg(Schema::kVersion + 1));
    EXPECT_FALSE(UpgradeAtStart());
    EXPECT_EQ(OnlyBox(), QStringLiteral("数据库错误！|数据库文件由更新版本的程序建立（格式版本 %1），本程序只能使用格式版本 %2 及以前的文件。\r程序将退出。")
                             .arg(Schema::kVersion + 1)
                             .arg(Schema::kVersion));
    // A refused newer file keeps its version; nothing is written to it.
    EXPECT_EQ(Version(), Schema::kVersion + 1);
}

// The file is checked before it is upgraded: a damaged one goes on read-only,
// with nothing copied over the sound backups and nothing upgraded.
TEST_F(StartOnEarlierFile, ADamagedFileIsNeitherBackedUpNorUpgraded)
{
    const QString file = QDir(Dir()).filePath(QStringLiteral("DB.mdb"));
    // The program lets go of the file and closes it, so its bytes can be changed while nothing
    // holds them.
    ReleaseDatabase();
    DM->DB->Close();
    const int pageSize = ScalarIn(file, QStringLiteral("PRAGMA page_size")).toInt();
    const int root = ScalarIn(file, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='T_WASTE_BOOK'")).toInt();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Pages are numbered from 1, so T_WASTE_BOOK's root page starts at (root − 1) × page size;
        // with root 3 and pages of 4096 bytes that is byte 8192.
        ASSERT_TRUE(f.seek(qint64(root - 1) * pageSize));
        f.write(QByteArray(64, '\xA5'));
    }
    DM->DB->Open();

    // True means the program goes on, in this case read-only.
    EXPECT_TRUE(UpgradeAtStart());

    EXPECT_TRUE(OnlyBox().startsWith(QStringLiteral("数据库错误！|数据库文件已损坏（完整性检查未通过）。"))) << OnlyBox().toStdString();
    EXPECT_TRUE(DM->DB->ReadOnly());
    EXPECT_EQ(ScalarIn(file, QStringLiteral("PRAGMA user_version")).toInt(), 0);
    // No backup folder was even created, so the sound backups could not have been overwritten.
    EXPECT_FALSE(QFileInfo::exists(QDir(Dir()).filePath(QStringLiteral("backup"))));
}

