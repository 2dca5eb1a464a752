/*
 * Tests the data module's query helpers against the fixture's database through the shared module
 * DM, its connection DB and its reusable query temQry. Each helper is driven to success and to
 * failure. Failures are checked through the message boxes that the Desktop double records: their
 * text, caption and icon, and a detail that must carry the engine's own message. EngineText
 * chooses the expected SQLite or server wording, so the same tests run on either engine. The
 * transaction guard and helpers, null reading, reconnection after a missing or unreadable file,
 * and the plain-language texts for failures of the file or machine are covered as well.
 */
#include "DatabaseFixture.h"
#include "FullDiskVfs.h"

#include "data/Audit.h"
#include "data/dbmodule.h"
#include "ui/uPublic.h"
#include "platform/Controls.h"
#include "platform/Errors.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include "platform/db/SqliteEngine.h"

#include <functional>
#include <memory>

#include <sqlite3.h>

using platform::db::Query;

namespace {
// Rebuilds the box text the helpers show for a failed statement: a fixed prefix, the statement,
// and a fixed suffix, joined by carriage returns. Tests compare the whole text.
QString SqlErrorText(const QString& statement)
{
    return QStringLiteral("执行SQL语句\r") + statement + QStringLiteral("\r出现错误！");
}
} // namespace

class QueryHelpers : public DataTest {};

TEST_F(QueryHelpers, OpenQueryPositionsOnFirstRowOrPastTheEnd)
{
    const int type = AddType(QStringLiteral("文化类"));
    AddDept(QStringLiteral("合唱团"), type);
    Query* q = DM->temQry;
    // The added association is the only row with a positive UPID. Field lookup ignores case, so
    // "name" finds NAME.
    ASSERT_TRUE(OpenQuery(q, QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE UPID>0")));
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("合唱团"));
    // An empty result still leaves the query open, positioned at Eof. Reading a field there gives
    // an empty string rather than an error, and no box is shown.
    ASSERT_TRUE(OpenQuery(q, QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE ID=-5")));
    EXPECT_TRUE(q->Active());
    EXPECT_TRUE(q->Eof());
    EXPECT_TRUE(q->FieldByName(QStringLiteral("NAME")).AsString().isEmpty());
    EXPECT_TRUE(Desktop().Boxes().empty());
}

TEST_F(QueryHelpers, FailedOpenShowsTheStatementAndLeavesTheQueryClosed)
{
    const QString statement = QStringLiteral("SELECT * FROM T_DEPTX");
    EXPECT_FALSE(OpenQuery(DM->temQry, statement));
    EXPECT_FALSE(DM->temQry->Active());
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, SqlErrorText(statement));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("错误提示"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Error);
    EXPECT_TRUE(Desktop().Boxes()[0].detail.contains(
        EngineText(QStringLiteral("no such table: T_DEPTX"), QStringLiteral("relation \"T_DEPTX\" does not exist"))))
        << Desktop().Boxes()[0].detail.toStdString();
    // The failed open leaves the query closed, so moving on it throws instead of reading stale
    // rows.
    EXPECT_THROW(DM->temQry->First(), platform::DbError);
}

TEST_F(QueryHelpers, ExecQueryCommitsOrRollsBackAndReports)
{
    const QString dept = QStringLiteral("T_DEPT");
    // An update that matches no row still counts as success.
    EXPECT_TRUE(ExecQuery(DM->temQry, QStringLiteral("UPDATE T_DEPT SET NAME='X' WHERE ID=99"),
                          Audit::Modified(dept, QStringLiteral("99"))));
    EXPECT_TRUE(ExecQuery(DM->temQry, QStringLiteral("INSERT INTO T_DEPT(NAME,UPID) VALUES ('A',0)"), Audit::Added(dept)));
    // ExecQuery commits its own transaction, so none stays open after it.
    EXPECT_FALSE(DM->DB->InTransaction());
    // Three values for two columns fail, and the rollback leaves only 'A'. The earlier update
    // touched nothing, so the count is 1.
    const QString bad = QStringLiteral("INSERT INTO T_DEPT(NAME,UPID) VALUES ('B',0,1)");
    EXPECT_FALSE(ExecQuery(DM->temQry, bad, Audit::Added(dept)));
    EXPECT_FALSE(DM->DB->InTransaction());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT")).toInt(), 1);
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, SqlErrorText(bad));
    EXPECT_TRUE(Desktop().Boxes()[0].detail.contains(
        EngineText(QStringLiteral("3 values for 2 columns"), QStringLiteral("INSERT has more expressions than target columns"))))
        << Desktop().Boxes()[0].detail.toStdString();
}

TEST_F(QueryHelpers, TransactionGuardRollsBackUnlessCommitted)
{
    const auto count = [this] { return Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT")).toInt(); };
    const auto insert = [] {
        DM->temQry->SetSQL(QStringLiteral("INSERT INTO T_DEPT(NAME,UPID) VALUES ('A',0)"));
        DM->temQry->ExecSQL();
    };
    {
        // The guard rolls back in its destructor unless Commit was called: first at the end of the
        // scope, then during unwinding from the throw. Only the third block keeps its row.
        platform::db::Transaction transaction(*DM->DB);
        insert();
        EXPECT_TRUE(DM->DB->InTransaction());
    }
    EXPECT_FALSE(DM->DB->InTransaction());
    EXPECT_EQ(count(), 0);
    try {
        platform::db::Transaction transaction(*DM->DB);
        insert();
        throw platform::Error(QStringLiteral("stop"));
    } catch (const platform::Error&) {
    }
    EXPECT_FALSE(DM->DB->InTransaction());
    EXPECT_EQ(count(), 0);
    {
        platform::db::Transaction transaction(*DM->DB);
        insert();
        transaction.Commit();
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(QueryHelpers, TransactionHelpersNeverNest)
{
    // Commit and rollback without a transaction do nothing. A second begin does not nest, so one
    // commit ends it.
    DBCommitTrans();
    DBRollbackTrans();
    EXPECT_FALSE(DM->DB->InTransaction());
    DBBeginTrans();
    DBBeginTrans();
    EXPECT_TRUE(DM->DB->InTransaction());
    DBCommitTrans();
    EXPECT_FALSE(DM->DB->InTransaction());
}

TEST_F(QueryHelpers, FillIdNameListTrimsNamesAndKeepsEqualOnes)
{
    // " 会费 " is trimmed to match "会费", and both items are kept, each with its own id.
    const int a = AddSubject(QStringLiteral(" 会费 "), QStringLiteral("收入"));
    const int b = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    platform::IdComboBox list;
    list.AddItem(QStringLiteral("old"), 1);
    // The old item is dropped, and temQry is left open at Eof after the fill.
    FillIdNameList(QStringLiteral("SELECT ID,NAME FROM T_WASTE_BOOK_TYPE"), list);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemText(0), QStringLiteral("会费"));
    EXPECT_EQ(list.itemText(1), QStringLiteral("会费"));
    EXPECT_EQ(list.IdAt(0), a);
    EXPECT_EQ(list.IdAt(1), b);
    EXPECT_TRUE(DM->temQry->Active());
    EXPECT_TRUE(DM->temQry->Eof());

    // An empty result empties the list without a box. A failing query shows one box and then
    // throws DbError.
    FillIdNameList(QStringLiteral("SELECT ID,NAME FROM T_WASTE_BOOK_TYPE WHERE ID<0"), list);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_THROW(FillIdNameList(QStringLiteral("SELECT ID,NAME FROM NOPE"), list), platform::DbError);
    EXPECT_EQ(Desktop().Boxes().size(), 1u);
}

TEST_F(QueryHelpers, NullsReadAsEmptyZeroAndDateZero)
{
    AddType(QStringLiteral("类型"));
    // SUM over no rows gives NULL.
    ASSERT_TRUE(OpenQuery(DM->temQry, QStringLiteral("SELECT MANAGER,FOUND_DATE,(SELECT SUM(ID) FROM T_DEPT WHERE ID<0) AS S FROM T_DEPT")));
    EXPECT_EQ(DM->temQry->FieldByName(QStringLiteral("MANAGER")).AsString(), QString());
    EXPECT_EQ(DM->temQry->FieldByName(QStringLiteral("S")).AsFloat(), 0.0);
    EXPECT_EQ(DM->temQry->FieldByName(QStringLiteral("S")).AsInteger(), 0);
    // A null date reads as 1899-12-30 at midnight, the zero of the date scale used here.
    EXPECT_EQ(DM->temQry->FieldByName(QStringLiteral("FOUND_DATE")).AsDateTime(),
              QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

TEST_F(QueryHelpers, ConnectionFailsWithoutOurDatabaseAndRetriesOnNextUse)
{
    DM->DB->Close();
    // The relative path works because the fixture runs in the database's directory. Renaming the
    // file away makes the next use fail.
    QFile::rename(QStringLiteral("DB.mdb"), QStringLiteral("saved.mdb"));
    EXPECT_FALSE(OpenQuery(DM->temQry, QStringLiteral("SELECT * FROM T_DEPT")));
    {
        QFile text(QStringLiteral("DB.mdb"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("this is not a database\n");
    }
    // A text file under the same name fails as well, and leaves the connection down.
    EXPECT_FALSE(OpenQuery(DM->temQry, QStringLiteral("SELECT * FROM T_DEPT")));
    EXPECT_FALSE(DM->DB->Connected());
    QFile::remove(QStringLiteral("DB.mdb"));
    QFile::rename(QStringLiteral("saved.mdb"), QStringLiteral("DB.mdb"));
    // The next use after restoring the file reconnects without any reopen call. The two boxes come
    // from the two failures.
    EXPECT_TRUE(OpenQuery(DM->temQry, QStringLiteral("SELECT * FROM T_DEPT")));
    EXPECT_EQ(Desktop().Boxes().size(), 2u);
}

TEST_F(QueryHelpers, StartupReportsAMissingDatabaseOnceAndGoesOn)
{
    DM->DB->Close();
    QFile::remove(QStringLiteral("DB.mdb"));
    Desktop().Clear();
    TDM module;
    // Constructing TDM shows nothing; only ReportConnection reports the failure, once.
    EXPECT_TRUE(Desktop().Boxes().empty()) << "the window layer reports it";
    ReportConnection(module);
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("数据库连接错误！请检查数据环境！"));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("数据库错误！"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Error);
    EXPECT_FALSE(module.DB->Connected());
    EXPECT_EQ(module.DB->Setting(QStringLiteral("Jet OLEDB:Database Password")), QStringLiteral("365074"));
    // The failed connection does not create the file.
    EXPECT_FALSE(QFile::exists(QStringLiteral("DB.mdb")));
}

// A refused text leaves no prepared statement behind on the connection.
TEST_F(QueryHelpers, ARefusedTextOfSeveralStatementsLeavesNoStatementBehind)
{
    const QString several = QStringLiteral("SELECT 1; SELECT 2");
    EXPECT_FALSE(OpenQuery(DM->temQry, several));
    // A text of two statements and a syntax error are both refused, with one box each.
    EXPECT_FALSE(OpenQuery(DM->temQry, QStringLiteral("SELECT FROM")));

    if (!OnServer()) {
        // sqlite3_next_stmt with a null statement returns the connection's first prepared
        // statement, so null means none is left.
        EXPECT_EQ(sqlite3_next_stmt(dynamic_cast<platform::db::SqliteEngine&>(DM->DB->GetEngine()).Handle(), nullptr), nullptr);
    }
    EXPECT_EQ(Desktop().Boxes().size(), 2u);
}

// A failure of the file or the machine is told in words a user understands,
// with the engine's text in the details; any other failure keeps the statement
// box.
TEST_F(QueryHelpers, EngineFailuresOfTheFileOrTheMachineAreToldPlainly)
{
    const int dept = AddDept(QStringLiteral("书法社"), AddType(QStringLiteral("文化类")));
    const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    // 3000 rows spread the cash book over many pages. The damaged case's read then has to cross
    // them.
    Sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000)"
                       " INSERT INTO T_WASTE_BOOK (DEPTID, \"DATE\", TYPEID, AMOUNT, MEMO1)"
                       " SELECT %1, '2024-03-01', %2, i, '会费第' || i || '笔' FROM n")
            .arg(dept)
            .arg(subject));
    // Uses bracketed names and a #date# literal, and a memo of 20000 characters that needs new
    // pages. That growth is what fails when pages are capped or the disk is full.
    const QString insert =
        QStringLiteral("INSERT INTO T_WASTE_BOOK([DEPTID],[DATE],[TYPEID],[AMOUNT],[MEMO1]) VALUES(%1,#2024-3-5#,%2,1,'%3')")
            .arg(dept)
            .arg(subject)
            .arg(QString(20000, QLatin1Char('x')));
    const auto onConnection = [](const QString& statement) {
        ASSERT_NO_THROW(DM->DB->GetEngine().Prepare(statement)->Run()) << statement.toStdString();
    };

    std::unique_ptr<FullDiskVfs> fullDisk;
    const int pageSize = Scalar(QStringLiteral("PRAGMA page_size")).toInt();
    // Pages are numbered from 1, so root page n starts at byte (n−1)×pageSize. For example, root 3
    // with 4096-byte pages starts at 8192.
    const int cashFlowRoot = Scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='T_WASTE_BOOK'")).toInt();

    // write chooses ExecQuery or OpenQuery. toldStart is how the box text must begin, and engine
    // is a piece of the engine's message expected in the detail.
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
        bool write;
        QString statement;
        const char* toldStart;
        const char* engine;
    } cases[] = {
        {"read-only file", [] { DM->DB->Close(); DM->DB->SetReadOnly(true); }, [] { DM->DB->SetReadOnly(false); }, true,
         insert, "无法写入数据库：数据库文件或它所在的文件夹是只读的", "readonly"},
        {"full disk",
         [&] { onConnection(QStringLiteral("PRAGMA max_page_count=") + Scalar(QStringLiteral("PRAGMA page_count")).toString()); },
         [] {}, true, insert, "无法写入数据库：磁盘空间已满", "full"},
        // A real full disk lets the statement change pages in memory and fails
        // the commit, when the log is written.
        {"full disk at commit", [&] { DM->DB->Close(); fullDisk = std::make_unique<FullDiskVfs>(); },
         [&] { fullDisk.reset(); }, true, insert, "无法写入数据库：磁盘空间已满", "full"},
        {"locked",
         [&] {
             // A zero busy timeout makes the engine fail at once instead of waiting. BEGIN
             // IMMEDIATE holds the write lock until undo rolls it back.
             onConnection(QStringLiteral("PRAGMA busy_timeout=0"));
             Sql(QStringLiteral("BEGIN IMMEDIATE"));
         },
         [&] { Sql(QStringLiteral("ROLLBACK")); }, true, insert, "数据库正被另一个程序锁定", "locked"},
        {"missing column", [&] { Sql(QStringLiteral("ALTER TABLE T_WASTE_BOOK RENAME COLUMN MEMO1 TO MEMO9")); },
         [&] { Sql(QStringLiteral("ALTER TABLE T_WASTE_BOOK RENAME COLUMN MEMO9 TO MEMO1")); }, true, insert,
         "数据库文件缺少程序需要的列", "no column named MEMO1"},
        {"damaged",
         [&] {
             DM->DB->Close();
             QFile file(QStringLiteral("DB.mdb"));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.seek(qint64(cashFlowRoot - 1) * pageSize));
             // Overwrites the first 64 bytes of the cash book's root page, so reading the table
             // fails as damaged.
             file.write(QByteArray(64, '\xA5'));
         },
         [] {}, false, QStringLiteral("SELECT SUM(LENGTH(MEMO1)) FROM T_WASTE_BOOK"), "数据库文件已损坏", "malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Desktop().Clear();
        // Read-only and full-disk-at-commit close first, so the next use opens the connection
        // again under the new setting.
        c.arrange();
        EXPECT_FALSE(c.write ? ExecQuery(DM->temQry, c.statement, Audit::Added(QStringLiteral("T_WASTE_BOOK")))
                             : OpenQuery(DM->temQry, c.statement));

        ASSERT_EQ(Desktop().Boxes().size(), 1u);
        const auto& box = Desktop().Boxes()[0];
        EXPECT_TRUE(box.text.startsWith(QString::fromUtf8(c.toldStart))) << box.text.toStdString();
        // The text must go on to a line telling the user what to do.
        EXPECT_TRUE(box.text.contains(QStringLiteral("\r请"))) << "says what to do: " << box.text.toStdString();
        EXPECT_EQ(box.caption, QStringLiteral("错误提示"));
        EXPECT_EQ(box.icon, platform::Icon::Error);
        EXPECT_TRUE(box.detail.contains(QLatin1String(c.engine))) << box.detail.toStdString();
        EXPECT_TRUE(box.detail.contains(c.statement));
        EXPECT_FALSE(DM->DB->InTransaction());
        c.undo();
        DM->DB->Close();
    }
}
