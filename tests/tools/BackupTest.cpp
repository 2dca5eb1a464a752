#include "FileDatabase.h"
#include "ProgramFixture.h"
#include "ServerRoles.h"

#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "platform/Clock.h"
#include "platform/db/Server.h"
#include "platform/db/Backup.h"
#include "shell/DataSafety.h"
#include "shell/Main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

using platform::Icon;

namespace {

const int kWaitMs = 30000;

class BackupTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        platform::Clock::Set(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        m_dept = AddDept(QStringLiteral("书法社"), AddType(QStringLiteral("文化类")));
        m_subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        AddEntry(m_dept, m_subject, 120.5, QStringLiteral("2024-03-01"), QStringLiteral("三月会费"));
        AddFixed(m_dept, QStringLiteral("毛笔"), 30, QStringLiteral("2023-09-01"));
    }

    // The automatic backup of a start, with the full check of its copy right
    // after it, until both have ended.
    void RunBackup()
    {
        TAutomaticBackup backup;
        backup.SetIdleDelay(0);
        backup.Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !backup.Busy(); }, kWaitMs));
    }

    // A first start makes a copy, a second one a day later none, and one after
    // an entry was written a new one.
    void ExpectACopyOnlyAfterAWrite()
    {
        RunBackup();
        ASSERT_EQ(AutomaticBackups().size(), 1);

        platform::Clock::Set(QDateTime(QDate(2024, 3, 6), QTime(9, 0)));
        RunBackup();
        EXPECT_EQ(AutomaticBackups().size(), 1);

        Account->AddWasteEntry(EntryOf(m_dept, QStringLiteral("2024-03-06"), m_subject, QStringLiteral("5"), QStringLiteral("新")));
        RunBackup();
        EXPECT_EQ(AutomaticBackups(),
                  QStringList({"DB-20240306-090000-auto.mdb", "DB-20240305-140709-auto.mdb"}));
    }

    // Every commit copied from the log into the file, as at the end of a run.
    void Settle()
    {
        ReleaseDatabase();
        DM->DB->Close();
        DM->DB->Open();
    }

    int m_dept = 0;
    int m_subject = 0;

    QString BackupDir() const { return QDir(Dir()).filePath(QStringLiteral("backup")); }
    QString InBackupDir(const QString& name) const { return QDir(BackupDir()).filePath(name); }
    QStringList BackupFiles() const
    {
        return QDir(BackupDir()).entryList(QDir::Files, QDir::Name);
    }
    // The automatic copies, most recently written first.
    QStringList AutomaticBackups() const
    {
        return QDir(BackupDir()).entryList({QStringLiteral("DB-*-auto.mdb")}, QDir::Files, QDir::Time);
    }
    static void WrittenAt(const QString& file, const QDateTime& time)
    {
        Write(file, "an earlier copy");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    static int Mode(const QString& path)
    {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }

    // A backup holds the rows written before it, and is a sound database.
    void ExpectCopyOfDatabase(const QString& file)
    {
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        EXPECT_TRUE(platform::db::IntegrityProblems(file).isEmpty());
        EXPECT_EQ(ScalarIn(file, QStringLiteral("SELECT MEMO1 FROM T_WASTE_BOOK")).toString(),
                  QStringLiteral("三月会费"));
        EXPECT_EQ(ScalarIn(file, QStringLiteral("SELECT COUNT(*) FROM T_FIXED_ASSETS")).toInt(), 1);
        EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));
    }
};

TEST_F(BackupTest, ManualBackupProposesTheBackupFolderAndReportsTheVerifiedCopy)
{
    frmMain->N6->trigger();

    const QString proposed = InBackupDir(QStringLiteral("DB-20240305-140709.mdb"));
    ASSERT_EQ(Desktop().FileDialogs().size(), 1u);
    EXPECT_EQ(Desktop().FileDialogs()[0].caption, QStringLiteral("数据备份"));
    EXPECT_EQ(Desktop().FileDialogs()[0].defaultPath, proposed);
    ExpectCopyOfDatabase(proposed);
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("数据备份成功：") + proposed);
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Information);
}

TEST_F(BackupTest, ManualBackupReplacesAFileTheUserChoseToOverwrite)
{
    const QString chosen = QDir(Dir()).filePath(QStringLiteral("elsewhere.mdb"));
    Write(chosen, "an older file the user chose to overwrite");
    Desktop().AnswerSaveFileName(chosen);

    frmMain->N6Click();

    ExpectCopyOfDatabase(chosen);
    EXPECT_EQ(Desktop().Boxes().back().icon, Icon::Information);
}

TEST_F(BackupTest, BackupHoldsOnlyCommittedWritesOfAnotherConnection)
{
    Sql(QStringLiteral("BEGIN"));
    AddType(QStringLiteral("未提交"));

    frmMain->N6Click();
    Sql(QStringLiteral("ROLLBACK"));

    const QString copy = InBackupDir(QStringLiteral("DB-20240305-140709.mdb"));
    ExpectCopyOfDatabase(copy);
    EXPECT_EQ(ScalarIn(copy, QStringLiteral("SELECT COUNT(*) FROM T_DEPT")).toInt(), 2);
}

TEST_F(BackupTest, CancelInTheDialogDoesNothing)
{
    Desktop().AnswerSaveFileName(QString());
    frmMain->N6Click();
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_TRUE(BackupFiles().isEmpty());
}

TEST_F(BackupTest, ManualBackupThatCannotBeWrittenIsReportedWithTheErrorIcon)
{
    // A folder that cannot be created: its parent is the database file.
    const QString impossible = QDir(Dir()).filePath(QStringLiteral("DB.mdb/copy.mdb"));
    Desktop().AnswerSaveFileName(impossible);

    frmMain->N6Click();

    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.startsWith(QStringLiteral("数据备份失败！\r") + impossible))
        << Desktop().Boxes()[0].text.toStdString();
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("错误提示"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Error);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK")).toInt(), 1);
}

TEST_F(BackupTest, BackupAtStartKeepsTheTenMostRecentlyWrittenAutomaticCopiesAndNothingElse)
{
    ASSERT_TRUE(QDir().mkpath(BackupDir()));
    QStringList older;
    for (int day = 1; day <= 12; ++day) {
        older << QStringLiteral("DB-202401%1-080000-auto.mdb").arg(day, 2, 10, QLatin1Char('0'));
        WrittenAt(InBackupDir(older.last()), QDateTime(QDate(2024, 1, day), QTime(8, 0)));
    }
    const QStringList others = {QStringLiteral("DB-20000101-000000.mdb"), QStringLiteral("notes.txt")};
    for (const QString& name : others)
        WrittenAt(InBackupDir(name), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));

    RunBackup();

    EXPECT_TRUE(Desktop().Boxes().empty());
    ExpectCopyOfDatabase(InBackupDir(QStringLiteral("DB-20240305-140709-auto.mdb")));
    QStringList kept = {QStringLiteral("DB-20240305-140709-auto.mdb")};
    for (int day = 12; day >= 4; --day)
        kept << older[day - 1];
    EXPECT_EQ(AutomaticBackups(), kept);
    for (const QString& name : others)
        EXPECT_TRUE(QFile::exists(InBackupDir(name))) << name.toStdString();
}

// A start makes no copy while the database has not changed since the newest
// automatic backup: neither in the file nor in the log of its last commits.
TEST_F(BackupTest, BackupAtStartIsSkippedWhileTheDatabaseHasNotChanged)
{
    Settle();
    // A commit still in the log beside the file.
    ASSERT_NO_FATAL_FAILURE(ExpectACopyOnlyAfterAWrite());

    // Written into the file itself.
    Settle();
    platform::Clock::Set(QDateTime(QDate(2024, 3, 7), QTime(9, 0)));
    RunBackup();
    EXPECT_EQ(AutomaticBackups().size(), 3);

    // A newest backup dated in the future says nothing about the database.
    platform::Clock::Set(QDateTime(QDate(2024, 3, 8), QTime(9, 0)));
    WrittenAt(InBackupDir(QStringLiteral("DB-20240307-090000-auto.mdb")), QDateTime::currentDateTime().addYears(1));
    RunBackup();
    EXPECT_EQ(AutomaticBackups().size(), 4);
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// What tells the file unchanged is the engine's change counter in its header,
// its size and its modification time as recorded at the last verified copy,
// and that copy as it was left: a change of any one of them brings a new copy.
TEST_F(BackupTest, BackupAtStartCopiesAgainWhenTheFileOrTheLastCopyDiffersFromTheRecord)
{
    const QString file = QDir(Dir()).filePath(QStringLiteral("DB.mdb"));
    // To the nanosecond, as the file system keeps it.
    const auto keepingTheTime = [file](const std::function<void()>& change) {
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
        change();
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"the change counter alone", [&] {
             keepingTheTime([&] {
                 QFile f(file);
                 ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                 ASSERT_TRUE(f.seek(24));
                 QByteArray counter = f.read(4);
                 counter[3] = char(counter[3] + 1);
                 ASSERT_TRUE(f.seek(24));
                 f.write(counter);
             });
         }},
        {"the modification time alone", [&] {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
         }},
        {"the last copy gone", [&] { QFile::remove(InBackupDir(AutomaticBackups().first())); }},
        {"the last copy changed", [&] { Write(InBackupDir(AutomaticBackups().first()), "not the verified copy"); }},
    };
    Settle();
    RunBackup();
    int day = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Clock::Set(QDateTime(QDate(2024, 3, day++), QTime(9, 0)));
        const int before = AutomaticBackups().size();
        RunBackup();
        ASSERT_EQ(AutomaticBackups().size(), before) << "nothing changed";

        DM->DB->Close();
        c.change();
        DM->DB->Open();
        platform::Clock::Set(QDateTime(QDate(2024, 3, day++), QTime(9, 0)));
        RunBackup();
        EXPECT_TRUE(QFile::exists(InBackupDir(BackupFileName(QStringLiteral("-auto")))));
    }
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// Books on a server: no copy while no write has been recorded since the newest
// one, a new copy once one has.
class ServerBackup : public BackupTest {};

TEST_F(ServerBackup, BackupAtStartIsSkippedUntilAWriteIsRecorded)
{
    ASSERT_NO_FATAL_FAILURE(ExpectACopyOnlyAfterAWrite());
    ExpectCopyOfDatabase(InBackupDir(QStringLiteral("DB-20240305-140709-auto.mdb")));

    platform::Clock::Set(QDateTime(QDate(2024, 3, 7), QTime(9, 0)));
    RunBackup();
    EXPECT_EQ(AutomaticBackups().size(), 2);
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// A change made beside the program is backed up too: rows the tables' owner
// added without a record (their count and keys differ), and a desk's change
// of a row through its own connection (the server recorded it).
TEST_F(ServerBackup, AChangeMadeOutsideTheProgramTriggersTheNextBackup)
{
    RunBackup();
    ASSERT_EQ(AutomaticBackups().size(), 1);

    platform::Clock::Set(QDateTime(QDate(2024, 3, 6), QTime(9, 0)));
    AddEntry(m_dept, m_subject, 7, QStringLiteral("2024-03-06"), QStringLiteral("外来"));
    RunBackup();
    EXPECT_EQ(AutomaticBackups().size(), 2);

    {
        ServerRoles roles(ServerUri());
        roles.Make(QStringLiteral("clerk"), QStringLiteral("varnholt_edit"));
        platform::db::ServerExec(roles.As(QStringLiteral("clerk")), QStringLiteral("UPDATE \"T_WASTE_BOOK\" SET \"MEMO1\" = '改过'"));
    }
    platform::Clock::Set(QDateTime(QDate(2024, 3, 7), QTime(9, 0)));
    RunBackup();
    EXPECT_EQ(AutomaticBackups().size(), 3);
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// Once the clock was wrong: copies named in 2099. Their names must not push out
// the present copies, nor the one just made.
TEST_F(BackupTest, FutureDatedNamesNeverPushOutPresentCopies)
{
    ASSERT_TRUE(QDir().mkpath(BackupDir()));
    QStringList future;
    for (int i = 0; i < 10; ++i) {
        future << QStringLiteral("DB-20991231-0000%1-auto.mdb").arg(i, 2, 10, QLatin1Char('0'));
        WrittenAt(InBackupDir(future.last()), QDateTime(QDate(2024, 1, 10 + i), QTime(8, 0)));
    }
    const QString present = QStringLiteral("DB-20240301-080000-auto.mdb");
    WrittenAt(InBackupDir(present), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));

    RunBackup();

    QStringList kept = {QStringLiteral("DB-20240305-140709-auto.mdb"), present};
    for (int i = 9; i >= 2; --i)
        kept << future[i];
    EXPECT_EQ(AutomaticBackups(), kept);
}

// Copies written while the clock ran ahead look newer than the one made now;
// the one made now stays all the same.
TEST_F(BackupTest, TheBackupJustMadeIsNeverDeleted)
{
    ASSERT_TRUE(QDir().mkpath(BackupDir()));
    QStringList ahead;
    for (int i = 0; i < 10; ++i) {
        ahead << QStringLiteral("DB-20991231-0000%1-auto.mdb").arg(i, 2, 10, QLatin1Char('0'));
        WrittenAt(InBackupDir(ahead.last()), QDateTime(QDate(2099, 12, 31), QTime(0, 0, i)));
    }

    RunBackup();

    ExpectCopyOfDatabase(InBackupDir(QStringLiteral("DB-20240305-140709-auto.mdb")));
    QStringList kept;
    for (int i = 9; i >= 1; --i)
        kept << ahead[i];
    EXPECT_EQ(AutomaticBackups(), kept << QStringLiteral("DB-20240305-140709-auto.mdb"));
}

TEST_F(BackupTest, ASecondStartInTheSameSecondKeepsBothCopies)
{
    RunBackup();
    // Something written since, so that the second start makes a copy too.
    Account->AddWasteEntry(EntryOf(m_dept, QStringLiteral("2024-03-05"), m_subject, QStringLiteral("5"), QStringLiteral("新")));
    RunBackup();

    EXPECT_TRUE(Desktop().Boxes().empty());
    ExpectCopyOfDatabase(InBackupDir(QStringLiteral("DB-20240305-140709-auto.mdb")));
    ExpectCopyOfDatabase(InBackupDir(QStringLiteral("DB-20240305-140709-2-auto.mdb")));
}

TEST_F(BackupTest, BackupsAndTheirFolderAreForTheOwnerOnly)
{
    ASSERT_TRUE(QDir().mkpath(BackupDir()));
    ASSERT_TRUE(QFile::setPermissions(BackupDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                       | QFile::ExeOther));
    RunBackup();
    frmMain->N6Click();

    EXPECT_EQ(Mode(BackupDir()), 0700);
    EXPECT_EQ(Mode(InBackupDir(QStringLiteral("DB-20240305-140709-auto.mdb"))), 0600);
    EXPECT_EQ(Mode(InBackupDir(QStringLiteral("DB-20240305-140709.mdb"))), 0600);
}

TEST_F(BackupTest, BackupAtStartFailureIsReportedOnceAndTheDatabaseStaysUsable)
{
    Write(BackupDir(), "a file where the backup folder should be");

    RunBackup();

    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.startsWith(QStringLiteral("自动数据备份失败！\r")));
    EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Error);
    EXPECT_TRUE(DM->DB->Connected());
    EXPECT_FALSE(DM->DB->InTransaction());
}

TEST_F(BackupTest, BackupAtStartWithoutAConnectionDoesNothing)
{
    DM->DB->Close();
    RunBackup();
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_FALSE(QFileInfo::exists(BackupDir()));
}

// The windows go on while the copy is written; a program that ends meanwhile
// stops it, and nothing of it is left.
TEST_F(BackupTest, BackupAtStartRunsBesideTheProgramAndStopsWithIt)
{
    Sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200000)"
                       " INSERT INTO T_WASTE_BOOK (DEPTID, \"DATE\", TYPEID, AMOUNT, MEMO1)"
                       " SELECT %1, '2024-01-01', %2, i, '批量' || i FROM n")
            .arg(m_dept)
            .arg(m_subject));
    TAutomaticBackup backup;
    backup.Start();
    EXPECT_TRUE(backup.Busy());
    Account->AddWasteEntry(EntryOf(m_dept, QStringLiteral("2024-03-06"), m_subject, QStringLiteral("5"), QStringLiteral("备份时写入")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE MEMO1='备份时写入'")).toInt(), 1);

    backup.Stop();

    EXPECT_FALSE(backup.Busy());
    EXPECT_TRUE(QDir(BackupDir()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// Once the program is idle, the new copy gets the full integrity check, which
// finds what the quick check at the backup does not.
TEST_F(BackupTest, TheFullCheckOfTheNewCopyWaitsForTheProgramToBeIdle)
{
    TAutomaticBackup backup;
    backup.SetIdleDelay(60 * 1000);
    backup.Start();
    const QString copy = InBackupDir(QStringLiteral("DB-20240305-140709-auto.mdb"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(copy); }, kWaitMs));
    BreakIndex(copy);
    EXPECT_TRUE(platform::db::IntegrityProblems(copy, platform::db::CheckDepth::Quick).isEmpty());
    QTest::qWait(50);
    EXPECT_TRUE(backup.Busy());  // waiting for the program to be idle
    EXPECT_TRUE(Desktop().Boxes().empty());

    backup.SetIdleDelay(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backup.Busy(); }, kWaitMs));

    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.startsWith(QStringLiteral("自动数据备份失败！\rThe copy '") + copy))
        << Desktop().Boxes()[0].text.toStdString();
}

} // namespace
