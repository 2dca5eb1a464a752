/*
 * Checks that the three writers the program uses for files the user asks for refuse every target
 * that reaches the books, whatever path names them. The writers are the CSV export, the PDF save
 * and the backup. The targets are the open database, its companion files and lock file, symbolic
 * and hard links to them, a linked folder, another database and a compressed automatic backup.
 * SetUp gives the books one association, one subject and one entry, and gives the CSV and PDF
 * writers a one-row model and a titled document. Writers() wraps each writer as a function of the
 * target path, so one test can try every writer on every target. After the attempts, the bytes of
 * each protected file must be unchanged and no temporary file may be left; the other tests show
 * that ordinary targets are still written and that the user is told why a write was refused.
 */
#include "FileDatabase.h"
#include "ProgramFixture.h"

#include "data/BookCopy.h"
#include "data/Schema.h"
#include "data/uClassData.h"
#include "platform/Application.h"
#include "platform/DatabaseLock.h"
#include "platform/Errors.h"
#include "platform/TablePrinter.h"
#include "platform/db/Backup.h"
#include "platform/db/CsvExport.h"
#include "reports/Output.h"
#include "shell/DataSafety.h"
#include "shell/Main.h"
#include "data/dbmodule.h"

#include <QDir>
#include <QFile>
#include <QStandardItemModel>

#include <unistd.h>

#include <functional>
#include <map>

namespace {

// Every file the program writes for the user: a CSV export, a PDF and a backup.
struct Writer {
    const char* what;
    std::function<void(const QString&)> write;
};

class RefusedTargetTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The association and subject ids are kept so that the last step of the first test can add
        // a second entry to the same books.
        m_dept = AddDept(QStringLiteral("书法社"), AddType(QStringLiteral("文化类")));
        m_subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        // One entry before any write is tried, so the count at the end of the first test goes from
        // 1 to 2.
        AddEntry(m_dept, m_subject, 120.5, QStringLiteral("2024-03-01"), QStringLiteral("三月会费"));
        m_model.setHorizontalHeaderLabels({QStringLiteral("说明")});
        m_model.appendRow(new QStandardItem(QStringLiteral("导出的行")));
        m_document.title = QStringLiteral("报表");
    }

    QString InDir(const QString& name) const { return QDir(Dir()).filePath(name); }

    std::vector<Writer> Writers()
    {
        return {
            {"csv", [this](const QString& target) { platform::db::ExportCsv(m_model, target); }},
            {"pdf", [this](const QString& target) { platform::SavePdf(m_document, target); }},
            {"backup",
             [](const QString& target) {
                 // The backup follows the open connection: BookCopy::WriteFile when the books are
                 // on a server, WriteBackup when they are a file.
                 if (DM->DB->OnServer())
                     BookCopy::WriteFile(*DM->DB, target);
                 else
                     platform::db::WriteBackup(*DM->DB, target);
             }},
        };
    }

    int m_dept = 0;
    int m_subject = 0;
    QStandardItemModel m_model;
    platform::PrintDocument m_document;
};

TEST_F(RefusedTargetTest, NoWriterWritesOverTheBooksOrAnyDatabase)
{
    const QString database = DatabaseFilePath();
    // Holding the lock makes the lock file exist, so the lock file itself and a hard link to it
    // can both be tried as targets.
    platform::DatabaseLock lock(database);
    ASSERT_TRUE(lock.TryLock());
    const QString lockFile = platform::DatabaseLock::LockFilePath(database);
    // A hard link to the lock file under a .csv name, so neither its name nor its path shows what
    // it is.
    ASSERT_EQ(::link(QFile::encodeName(lockFile).constData(),
                     QFile::encodeName(InDir(QStringLiteral("hard-link-to-lock.csv"))).constData()),
              0);
    // A symbolic link to the books, and next a link to the whole folder, so that alias/DB.mdb
    // names the books through a linked directory.
    ASSERT_TRUE(QFile::link(database, InDir(QStringLiteral("link-to-books.csv"))));
    ASSERT_TRUE(QFile::link(Dir(), InDir(QStringLiteral("alias"))));
    // A hard link shares the database's data under a name and path of its own.
    ASSERT_EQ(::link(QFile::encodeName(database).constData(),
                     QFile::encodeName(InDir(QStringLiteral("hard-link.csv"))).constData()),
              0);
    const QString other = InDir(QStringLiteral("other.mdb"));
    // A second database that is not open, made with a first user ADMIN of right 1.
    Schema::CreateDatabase(other, QStringLiteral("ADMIN"), QStringLiteral("admin"), QStringLiteral("1"));
    // Links to the journal, which may not exist; whether it does is recorded below.
    ASSERT_TRUE(QFile::link(database + QStringLiteral("-journal"), InDir(QStringLiteral("to-journal.pdf"))));
    // An automatic backup, compressed: a database all the same.
    MakeAutomaticBackup(other, InDir(QStringLiteral("backup")));
    // The automatic backup of the other database is found by its name pattern, and there must be
    // exactly one.
    const QStringList made = QDir(InDir(QStringLiteral("backup"))).entryList({QStringLiteral("DB-*-auto.mdb")}, QDir::Files);
    ASSERT_EQ(made.size(), 1);
    const QString compressed = InDir(QStringLiteral("backup/") + made.first());
    // Byte snapshots taken before any write is tried; they are compared at the end.
    const QByteArray books = Contents(database);
    const QByteArray otherBooks = Contents(other);
    const QByteArray compressedBooks = Contents(compressed);
    // The open database's log and its index are there while it is open; the
    // rollback journal is not.
    std::map<QString, bool> companionsThere;
    // Writers must neither create nor remove a companion file, so each one's presence is recorded
    // before the attempts.
    for (const QString& companion : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        companionsThere[companion] = QFile::exists(database + companion);

    const QStringList targets = {
        database,
        database + QStringLiteral("-journal"),
        database + QStringLiteral("-wal"),
        database + QStringLiteral("-shm"),
        lockFile,
        InDir(QStringLiteral("hard-link-to-lock.csv")),
        InDir(QStringLiteral("link-to-books.csv")),
        InDir(QStringLiteral("alias/DB.mdb")),
        InDir(QStringLiteral("alias/DB.mdb.lock")),
        InDir(QStringLiteral("hard-link.csv")),
        InDir(QStringLiteral("to-journal.pdf")),
        other,
        compressed,
    };
    // Each writer is tried on each target, 3 × 13 = 39 attempts; a write that returns without
    // throwing is counted as a failure.
    for (const Writer& writer : Writers()) {
        for (const QString& target : targets) {
            SCOPED_TRACE(std::string(writer.what) + " to " + target.toStdString());
            try {
                writer.write(target);
                ADD_FAILURE() << "written";
            } catch (const platform::Error& e) {
                // Only a platform::Error whose message starts with 不能写入文件 counts as a proper
                // refusal.
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("不能写入文件"))) << e.message().toStdString();
            }
        }
    }

    EXPECT_EQ(Contents(database), books);
    EXPECT_EQ(Contents(other), otherBooks);
    EXPECT_EQ(Contents(compressed), compressedBooks);
    // The lock file keeps its own content; the check is only that the exported row, which contains
    // 导出, never reached it.
    EXPECT_FALSE(Contents(lockFile).contains("导出"));
    for (const auto& [companion, there] : companionsThere)
        EXPECT_EQ(QFile::exists(database + companion), there) << companion.toStdString();
    // Partial or temporary files left by a refused write would match one of these patterns, so the
    // list must be empty.
    EXPECT_EQ(QDir(Dir()).entryList({QStringLiteral("*.part"), QStringLiteral("*.csv.*"), QStringLiteral("*.pdf.*")},
                                    QDir::Files),
              QStringList());
    // After all the refusals, the books still take a write without a message box, and now hold the
    // SetUp entry and this one.
    Account->AddWasteEntry(EntryOf(m_dept, QStringLiteral("2024-03-02"), m_subject, QStringLiteral("5"), QStringLiteral("之后的记录")));
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK")).toInt(), 2);
}

TEST_F(RefusedTargetTest, OtherFilesAreWrittenAndReplaced)
{
    const QString existing = InDir(QStringLiteral("old.csv"));
    // An existing file that is not a database, so the CSV export must replace it rather than
    // refuse it.
    Write(existing, "an older export");
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.what);
        // The targets are fresh.csv, fresh.pdf and fresh.backup in the test folder.
        const QString fresh = InDir(QStringLiteral("fresh.") + QLatin1String(writer.what));
        EXPECT_NO_THROW(writer.write(fresh));
        EXPECT_TRUE(QFile::exists(fresh));
    }
    EXPECT_NO_THROW(platform::db::ExportCsv(m_model, existing));
    EXPECT_TRUE(Contents(existing).contains("导出的行"));
}

// The user's view of it: "数据备份" and "导出到CSV..." onto the books say why
// nothing was written.
TEST_F(RefusedTargetTest, TheUserIsToldWhyNothingWasWritten)
{
    // The save dialog will answer with the open database's own path.
    Desktop().AnswerSaveFileName(DatabaseFilePath());
    frmMain->N6Click();
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    // The single box starts with 数据备份失败！, a carriage return and the path, and it names the books
    // in use as the reason.
    EXPECT_TRUE(Desktop().Boxes()[0].text.startsWith(QStringLiteral("数据备份失败！\r") + DatabaseFilePath()));
    EXPECT_TRUE(Desktop().Boxes()[0].text.contains(QStringLiteral("正在使用的账目数据库")));
    EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Error);

    Desktop().Clear();
    Desktop().AnswerSaveFileName(DatabaseFilePath());
    // The export's refusal must end up as exactly one box, as the next line requires.
    platform::Application::Guard([this] { reports::ExportToCsv(m_model, QStringLiteral("x.csv")); });
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.contains(QStringLiteral("正在使用的账目数据库")));
    // The refused attempts leave the books passing the integrity check.
    EXPECT_TRUE(platform::db::IntegrityProblems(DatabaseFilePath()).isEmpty());
}

} // namespace
