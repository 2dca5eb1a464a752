// A damaged database noticed at start: the user is told, pointed to the newest
// sound backup, and the books open read-only.
#include "ShellFixture.h"

#include "data/Ledger.h"
#include "data/dbmodule.h"
#include "ledger/uDeptInfo.h"
#include "platform/Clock.h"
#include "platform/db/Backup.h"
#include "shell/DataSafety.h"
#include "ui/uPublic.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <future>

namespace {

class DamagedDatabase : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        platform::Clock::Set(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        m_dept = AddDept(QStringLiteral("书法社"), AddType(QStringLiteral("文化类")));
        m_subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        Sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000)"
                           " INSERT INTO T_WASTE_BOOK (DEPTID, \"DATE\", TYPEID, AMOUNT, MEMO1)"
                           " SELECT %1, '2024-03-01', %2, i, '会费第' || i || '笔' FROM n")
                .arg(m_dept)
                .arg(m_subject));
    }

    QString InBackupDir(const QString& name) const { return QDir(BackupFolder()).filePath(name); }

    // A copy in the backup folder, written at the given time.
    void Backup(const QString& name, const QDateTime& written)
    {
        ASSERT_TRUE(QDir().mkpath(BackupFolder()));
        platform::db::WriteBackup(*DM->DB, InBackupDir(name));
        QFile file(InBackupDir(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }

    // Overwrites the head of the cash-flow table's root page: the file still
    // opens and holds its tables, but its pages no longer hang together.
    static void DamageCashFlowPages(const QString& file)
    {
        const int pageSize = ScalarOf(file, QStringLiteral("PRAGMA page_size")).toInt();
        const int root = ScalarOf(file, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='T_WASTE_BOOK'")).toInt();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(root - 1) * pageSize));
        f.write(QByteArray(64, '\xA5'));
    }

    static QVariant ScalarOf(const QString& file, const QString& statement)
    {
        QVariant value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
            db.setDatabaseName(file);
            if (db.open()) {
                QSqlQuery query(statement, db);
                if (query.next())
                    value = query.value(0);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("damage"));
        return value;
    }

    void DamageTheBooks()
    {
        DM->DB->Close();
        DamageCashFlowPages(DatabaseFilePath());
        DM->DB->Open();
    }

    static QByteArray Bytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The check of the start held back until ReleaseCheck(), wired to the main
    // window as the program's start wires it, and started.
    void StartHeldCheck()
    {
        m_backup.SetFileCheck([held = m_release.get_future().share()](const QString& file, const std::atomic<bool>* stop) {
            held.wait();
            return platform::db::IntegrityProblems(file, platform::db::CheckDepth::Quick, stop);
        });
        QObject::connect(&m_backup, &TAutomaticBackup::FoundDamage, frmMain, &TfrmMain::ContinueReadOnly);
        m_backup.SetIdleDelay(0);  // the full check of a new copy at once
        ASSERT_TRUE(m_backup.Start());
    }
    void ReleaseCheck()
    {
        if (!m_released)
            m_release.set_value();
        m_released = true;
    }
    // A check still held back ends with the test.
    void TearDown() override
    {
        ReleaseCheck();
        m_backup.Stop();
        ShellTest::TearDown();
    }
    // Releases the check as soon as the interface thread runs its events, and
    // notes whether a write had reached the file by then.
    void ReleaseCheckAtTheNextEvent(const std::function<bool()>& written)
    {
        QTimer::singleShot(0, [this, written] {
            m_writtenBeforeRelease = written();
            ReleaseCheck();
        });
    }
    void AddTheEntry()
    {
        TellRefusal(Ledger::AddEntry(*DM->DB, EntryOf(m_dept, QStringLiteral("2024-03-05"), m_subject,
                                                      QStringLiteral("1"), QStringLiteral("检查时写入"))));
    }
    bool BackedUp() const { return !QDir(BackupFolder()).entryList(QDir::Files).isEmpty(); }

    int m_dept = 0;
    int m_subject = 0;
    std::promise<void> m_release;
    TAutomaticBackup m_backup;
    bool m_released = false;
    bool m_writtenBeforeRelease = false;
};

TEST_F(DamagedDatabase, ASoundDatabasePassesSilently)
{
    EXPECT_TRUE(CheckDatabaseAtStart());
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_FALSE(DM->DB->ReadOnly());
}

TEST_F(DamagedDatabase, TheUserIsToldAndPointedToTheNewestSoundBackup)
{
    Backup(QStringLiteral("DB-20240301-080000-auto.mdb"), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    Backup(QStringLiteral("DB-20240302-080000.mdb"), QDateTime(QDate(2024, 3, 2), QTime(8, 0)));
    Backup(QStringLiteral("DB-20240304-080000-auto.mdb"), QDateTime(QDate(2024, 3, 4), QTime(8, 0)));
    DamageCashFlowPages(InBackupDir(QStringLiteral("DB-20240304-080000-auto.mdb")));
    DamageTheBooks();

    EXPECT_FALSE(CheckDatabaseAtStart());

    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    const auto& box = Desktop().Boxes()[0];
    EXPECT_EQ(box.text, QStringLiteral("数据库文件已损坏（完整性检查未通过）。为免写入更多数据，本次以只读方式打开账目。\r"
                                       "最新的完好备份：%1\r请退出程序，在程序目录中运行：\r"
                                       "varnholt-db restore backup/DB-20240302-080000.mdb")
                            .arg(InBackupDir(QStringLiteral("DB-20240302-080000.mdb"))));
    EXPECT_EQ(box.caption, QStringLiteral("数据库错误！"));
    EXPECT_EQ(box.icon, platform::Icon::Warning);
    EXPECT_FALSE(box.detail.isEmpty());
}

TEST_F(DamagedDatabase, WithoutASoundBackupTheUserIsSentToTheCheck)
{
    DamageTheBooks();
    EXPECT_FALSE(CheckDatabaseAtStart());
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.endsWith(
        QStringLiteral("没有找到完好的备份。请退出程序，在程序目录中运行 varnholt-db check 查看损坏情况。")));
}

// Nothing more is written into the damaged file: the windows offer no edits,
// and a write that is tried all the same fails.
TEST_F(DamagedDatabase, TheBooksOpenReadOnly)
{
    DamageTheBooks();
    ASSERT_FALSE(CheckDatabaseAtStart());
    const QByteArray damaged = [] {
        QFile f(DatabaseFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Desktop().Clear();

    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_FALSE(frmMain->NTestBase->menuAction()->isEnabled());
    EXPECT_FALSE(frmMain->N6->isEnabled());
    EXPECT_FALSE(frmMain->lab_readOnly->isHidden());
    frmMain->PC->setCurrentIndex(1);
    frmMain->PC->setCurrentIndex(0);
    EXPECT_FALSE(frmMain->NnewDept->isEnabled());

    TellRefusal(Ledger::AddEntry(*DM->DB, EntryOf(m_dept, QStringLiteral("2024-03-05"), m_subject, QStringLiteral("1"),
                                                  QStringLiteral("不该写入"))));
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.startsWith(QStringLiteral("无法写入数据库"))) << Desktop().Boxes()[0].text.toStdString();
    EXPECT_TRUE(DM->DB->ReadOnly());
    QFile f(DatabaseFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
}

// The check of the file runs beside the login: the login window comes, and
// the session starts editable; once the check finds the damage, the books go
// read-only, the user is told, and nothing is backed up.
TEST_F(DamagedDatabase, ACheckThatEndsAfterTheLoginStillLeavesTheBooksReadOnlyAndUncopied)
{
    DamageTheBooks();
    const QByteArray damaged = Bytes(DatabaseFilePath());
    ASSERT_NO_FATAL_FAILURE(StartHeldCheck());

    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    ASSERT_TRUE(frmMain->isVisible());
    EXPECT_TRUE(frmMain->NnewDept->isEnabled());
    EXPECT_TRUE(m_backup.Busy());
    EXPECT_TRUE(Desktop().Boxes().empty());

    ReleaseCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_backup.Busy(); }, 30000));

    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.startsWith(QStringLiteral("数据库文件已损坏（完整性检查未通过）。")));
    EXPECT_TRUE(DM->DB->ReadOnly());
    EXPECT_FALSE(frmMain->NnewDept->isEnabled());
    EXPECT_FALSE(frmMain->lab_readOnly->isHidden());
    EXPECT_FALSE(BackedUp());
    EXPECT_EQ(Bytes(DatabaseFilePath()), damaged);
}

// A write made while the check still runs waits for its findings: on a sound
// file it is then written; on a damaged one it is refused, the user is told
// once, and the file stays as it was.
TEST_F(DamagedDatabase, AWriteBeforeTheCheckEndsWaitsForItsFindings)
{
    const QString entries = QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE MEMO1='检查时写入'");
    ASSERT_NO_FATAL_FAILURE(StartHeldCheck());
    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    ReleaseCheckAtTheNextEvent([&] { return Scalar(entries).toInt() > 0; });

    AddTheEntry();

    EXPECT_TRUE(m_released);
    EXPECT_FALSE(m_writtenBeforeRelease);
    EXPECT_EQ(Scalar(entries).toInt(), 1);
    EXPECT_TRUE(Desktop().Boxes().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_backup.Busy(); }, 30000));
    EXPECT_TRUE(BackedUp());
}

TEST_F(DamagedDatabase, AWriteBeforeTheCheckFindsTheDamageIsRefused)
{
    DamageTheBooks();
    const QByteArray damaged = Bytes(DatabaseFilePath());
    ASSERT_NO_FATAL_FAILURE(StartHeldCheck());
    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    ReleaseCheckAtTheNextEvent([&] { return Bytes(DatabaseFilePath()) != damaged; });

    AddTheEntry();

    EXPECT_TRUE(m_released);
    EXPECT_FALSE(m_writtenBeforeRelease);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_backup.Busy(); }, 30000));
    ASSERT_EQ(Desktop().Boxes().size(), 2u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.startsWith(QStringLiteral("数据库文件已损坏（完整性检查未通过）。")));
    EXPECT_TRUE(Desktop().Boxes()[1].text.startsWith(QStringLiteral("无法写入数据库"))) << Desktop().Boxes()[1].text.toStdString();
    EXPECT_TRUE(DM->DB->ReadOnly());
    EXPECT_FALSE(frmMain->NnewDept->isEnabled());
    EXPECT_FALSE(BackedUp());
    EXPECT_EQ(Bytes(DatabaseFilePath()), damaged);
}

} // namespace
