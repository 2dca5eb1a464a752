// Several desks on the same books on a server: this program's data layer (desk
// A) beside other connections (desk B and more), interleaved and at the same
// time. These run on the test server only.
#include "DatabaseFixture.h"

#include "data/Audit.h"
#include "data/Catalogue.h"
#include "data/Ledger.h"
#include "data/RowStamps.h"
#include "data/dbmodule.h"
#include "ui/uPublic.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Server.h"
#include "platform/db/Transaction.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Another desk: its own connection to the same books.
class Desk {
public:
    explicit Desk(const QString& uri) { m_db.SetServer(uri); }
    void Exec(const QString& statement)
    {
        platform::db::Transaction transaction(m_db);
        platform::db::Query query(&m_db);
        query.SetSQL(statement);
        query.ExecSQL();
        transaction.Commit();
    }

private:
    platform::db::Connection m_db;
};

} // namespace

class ServerDesks : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        type = AddType(QStringLiteral("文化类"));
        dept = AddDept(QStringLiteral("合唱团"), type);
        fees = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        first = AddEntry(dept, fees, 10, QStringLiteral("2006-01-05"));
        second = AddEntry(dept, fees, 20, QStringLiteral("2006-01-06"));
        asset = AddFixed(dept, QStringLiteral("钢琴"), 5000, QStringLiteral("2005-09-01"));
    }

    // Each write as a window makes it: through the service, its refusal told.
    void ModifyEntry(int id, const QString& amount)
    {
        TellRefusal(Ledger::ModifyEntry(*DM->DB, EntryOf(dept, QStringLiteral("2006-01-07"), fees, amount, QString(), id)));
    }
    double Amount(int id) { return Scalar(QStringLiteral("SELECT AMOUNT FROM T_WASTE_BOOK WHERE ID=%1").arg(id)).toDouble(); }
    int Count(const QString& table, const QString& condition)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, condition)).toInt();
    }
    // Whether exactly the refusal of a change another desk made was shown.
    bool RefusedAsChangedElsewhere()
    {
        const bool refused = Desktop().Boxes().size() == 1
                             && Desktop().Boxes()[0].text == RowStamps::kChangedElsewhere
                             && Desktop().Boxes()[0].caption == QStringLiteral("提示");
        Desktop().Clear();
        return refused;
    }

    int type = 0, dept = 0, fees = 0, first = 0, second = 0, asset = 0;
};

TEST_F(ServerDesks, AChangeOverAnotherDesksModifyOrDeleteIsRefusedUntilTheBooksAreReadAgain)
{
    Desk other(ServerUri());
    RowStamps::RememberBooksOf(dept);  // desk A shows the books

    other.Exec(QStringLiteral("UPDATE T_WASTE_BOOK SET AMOUNT=99 WHERE ID=%1").arg(first));
    ModifyEntry(first, QStringLiteral("5"));
    EXPECT_TRUE(RefusedAsChangedElsewhere());
    TellRefusal(Ledger::DeleteEntry(*DM->DB, first));
    EXPECT_TRUE(RefusedAsChangedElsewhere());
    EXPECT_EQ(Amount(first), 99.0);

    other.Exec(QStringLiteral("DELETE FROM T_WASTE_BOOK WHERE ID=%1").arg(second));
    ModifyEntry(second, QStringLiteral("5"));
    EXPECT_TRUE(RefusedAsChangedElsewhere());
    EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK"), QStringLiteral("ID=%1").arg(second)), 0);

    // What nobody else touched is written; after reading again, so is the rest.
    TellRefusal(Ledger::ModifyAsset(*DM->DB, AssetOf(dept, QStringLiteral("大钢琴"), QStringLiteral("良好"),
                                                     QStringLiteral("6000"), QString(), QStringLiteral("2005-09-01"), asset)));
    EXPECT_TRUE(Desktop().Boxes().empty());
    RowStamps::RememberBooksOf(dept);
    ModifyEntry(first, QStringLiteral("5"));
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(Amount(first), 5.0);
    // This desk's own write does not count as another's, once the books are read again.
    RowStamps::RememberBooksOf(dept);
    TellRefusal(Ledger::DeleteEntry(*DM->DB, first));
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK"), QStringLiteral("DEPTID=%1").arg(dept)), 0);
}

// A new data module (a new connection) remembers nothing the previous one read.
TEST_F(ServerDesks, ANewDataModuleStartsWithNoStamps)
{
    Desk other(ServerUri());
    RowStamps::RememberBooksOf(dept);
    RowStamps::RememberRow(QStringLiteral("T_DEPT"), QString::number(type));
    other.Exec(QStringLiteral("UPDATE T_WASTE_BOOK SET AMOUNT=99 WHERE ID=%1").arg(first));
    other.Exec(QStringLiteral("UPDATE T_DEPT SET [NAME]='艺术类' WHERE ID=%1").arg(type));

    delete DM;
    DM = new TDM;
    ModifyEntry(first, QStringLiteral("5"));
    TellRefusal(Catalogue::ModifyType(*DM->DB, type, QStringLiteral("文艺类")));
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(Amount(first), 5.0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT [NAME] FROM T_DEPT WHERE ID=%1").arg(type)).toString(),
              QStringLiteral("文艺类"));
}

// The catalogue and the subjects: a command remembers the row as it reads it;
// a change another desk makes before the command writes refuses the command.
TEST_F(ServerDesks, ACatalogueOrSubjectCommandOverAnotherDesksChangeIsRefused)
{
    Desk other(ServerUri());
    const int emptyType = AddType(QStringLiteral("空类"));
    platform::db::Connection& db = *DM->DB;
    struct Case {
        const char* name;
        QString table;
        int id;
        std::function<Outcome()> command;
    };
    const std::vector<Case> cases = {
        {"modify association", QStringLiteral("T_DEPT"), dept,
         [&] {
             return Catalogue::ModifyDept(db, DeptOf(QStringLiteral("合唱团"), type, QStringLiteral("A"), QString(), QString(),
                                                     QStringLiteral("2003-01-01"), dept));
         }},
        {"delete association", QStringLiteral("T_DEPT"), dept, [&] { return Catalogue::DeleteDept(db, dept); }},
        {"modify type", QStringLiteral("T_DEPT"), type, [&] { return Catalogue::ModifyType(db, type, QStringLiteral("文艺类")); }},
        {"delete type", QStringLiteral("T_DEPT"), emptyType, [&] { return Catalogue::DeleteType(db, emptyType); }},
        {"modify subject", QStringLiteral("T_WASTE_BOOK_TYPE"), fees,
         [&] { return Catalogue::ModifySubject(db, fees, QStringLiteral("团费"), QStringLiteral("收入")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.table == QLatin1String("T_DEPT"))
            Catalogue::OpenDept(c.id);
        else
            Catalogue::OpenSubject(c.id);
        other.Exec(QStringLiteral("UPDATE %1 SET [NAME]='%2' WHERE ID=%3").arg(c.table, QString::fromUtf8(c.name)).arg(c.id));
        TellRefusal(c.command());
        EXPECT_TRUE(RefusedAsChangedElsewhere());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT [NAME] FROM %1 WHERE ID=%2").arg(c.table).arg(c.id)).toString(),
                  QString::fromUtf8(c.name));
    }
    EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK"), QStringLiteral("DEPTID=%1").arg(dept)), 2);

    // Read again, with nobody else's change in between, the command is written.
    Catalogue::OpenDept(emptyType);
    TellRefusal(Catalogue::DeleteType(db, emptyType));
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(Count(QStringLiteral("T_DEPT"), QStringLiteral("ID=%1").arg(emptyType)), 0);
}

TEST_F(ServerDesks, AnEntryForAnAssociationAnotherDeskDeletedIsRefusedAndLeavesNoRow)
{
    Desk other(ServerUri());
    other.Exec(QStringLiteral("DELETE FROM T_WASTE_BOOK WHERE DEPTID=%1").arg(dept));
    other.Exec(QStringLiteral("DELETE FROM T_FIXED_ASSETS WHERE DEPTID=%1").arg(dept));
    other.Exec(QStringLiteral("DELETE FROM T_DEPT WHERE ID=%1").arg(dept));
    TellRefusal(Ledger::AddEntry(*DM->DB, EntryOf(dept, QStringLiteral("2006-1-8"), fees, QStringLiteral("1"))));
    TellRefusal(Ledger::AddAsset(*DM->DB, AssetOf(dept, QStringLiteral("鼓"), QStringLiteral("新品"), QStringLiteral("1"),
                                                  QString(), QStringLiteral("2006-1-8"))));
    ASSERT_EQ(Desktop().Boxes().size(), 2u);
    for (const auto& box : Desktop().Boxes()) {
        EXPECT_EQ(box.text, RowStamps::kOwnerGone);
        EXPECT_EQ(box.icon, platform::Icon::Warning);
    }
    EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK"), QStringLiteral("DEPTID=%1").arg(dept)), 0);
    EXPECT_EQ(Count(QStringLiteral("T_FIXED_ASSETS"), QStringLiteral("DEPTID=%1").arg(dept)), 0);

    // A type another desk has just given an association is not deleted.
    const int otherType = AddType(QStringLiteral("体育类"));
    other.Exec(QStringLiteral("INSERT INTO T_DEPT (NAME, UPID) VALUES ('篮球社', %1)").arg(otherType));
    Desktop().Clear();
    TellRefusal(Catalogue::DeleteType(*DM->DB, otherType));
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("该类型含有社团信息，不能删除！"));
    EXPECT_EQ(Count(QStringLiteral("T_DEPT"), QStringLiteral("ID=%1").arg(otherType)), 1);
}

// Desk B adds an entry in a transaction that is still open when desk A deletes
// the association: A waits for B, then finds the new entry and undoes its whole
// deletion.
TEST_F(ServerDesks, DeletingAnAssociationWhileAnotherDeskAddsAnEntryIsAllOrNothing)
{
    std::atomic<bool> inserted{false};
    std::thread other([&] {
        PGconn* desk = platform::db::ConnectToServer(ServerUri());
        platform::db::ServerExec(desk, QStringLiteral("BEGIN"));
        platform::db::ServerExec(desk, QStringLiteral("INSERT INTO \"T_WASTE_BOOK\" (\"DEPTID\", \"DATE\", \"TYPEID\", "
                                                      "\"AMOUNT\") VALUES (%1, '2006-02-01', %2, 7)")
                                           .arg(dept)
                                           .arg(fees));
        inserted = true;
        QThread::msleep(500);
        platform::db::ServerExec(desk, QStringLiteral("COMMIT"));
        platform::db::DisconnectFromServer(desk);
    });
    while (!inserted)
        QThread::msleep(5);
    const Outcome deletion = Catalogue::DeleteDept(*DM->DB, dept);
    other.join();
    EXPECT_EQ(deletion.refusal, Refusal::Failed);
    EXPECT_EQ(Count(QStringLiteral("T_DEPT"), QStringLiteral("ID=%1").arg(dept)), 1);
    EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK"), QStringLiteral("DEPTID=%1").arg(dept)), 3);
    EXPECT_EQ(Count(QStringLiteral("T_FIXED_ASSETS"), QStringLiteral("DEPTID=%1").arg(dept)), 1);
    EXPECT_FALSE(DM->DB->InTransaction());

    // Once nobody adds to it, the deletion takes everything.
    EXPECT_TRUE(Catalogue::DeleteDept(*DM->DB, dept).Done());
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK"), QStringLiteral("DEPTID=%1").arg(dept)), 0);
}

// Desks write at the same time, each in transactions of its own: new entries,
// and changes of one shared row read and written in place.
TEST_F(ServerDesks, ManyWritersAtOnceLoseNothing)
{
    const int desks = 6;
    const int writes = 40;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int d = 0; d < desks; ++d) {
        threads.emplace_back([&, d] {
            try {
                Desk desk(ServerUri());
                for (int w = 0; w < writes; ++w) {
                    desk.Exec(QStringLiteral("INSERT INTO T_WASTE_BOOK ([DEPTID],[DATE],[TYPEID],[AMOUNT],[MEMO1]) "
                                             "VALUES(%1,#2006-3-1#,%2,0.01,'desk %3')")
                                  .arg(dept)
                                  .arg(fees)
                                  .arg(d));
                    desk.Exec(QStringLiteral("UPDATE T_FIXED_ASSETS SET [FIRST_PRICE]=FIRST_PRICE+1 WHERE ID=%1").arg(asset));
                }
            } catch (const std::exception&) {
                ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK"), QStringLiteral("[DATE]=#2006-3-1#")), desks * writes);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM(AMOUNT) FROM T_WASTE_BOOK WHERE [DATE]=#2006-3-1#")).toString(),
              QStringLiteral("2.4"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FIRST_PRICE FROM T_FIXED_ASSETS WHERE ID=%1").arg(asset)).toInt(),
              5000 + desks * writes);
}

// A desk adds an entry while another desk adds one and commits first, with a
// higher key: the server records both writes, each naming its own row, in the
// order they were committed.
TEST_F(ServerDesks, AnAuditRecordNamesTheRowItsOwnDeskAdded)
{
    Desk other(ServerUri());
    {
        platform::db::Transaction transaction(*DM->DB);
        Audit::Trail trail(*DM->DB, Audit::Added(QStringLiteral("T_WASTE_BOOK")));
        platform::db::Query insert(DM->DB);
        insert.SetSQL(QStringLiteral("INSERT INTO T_WASTE_BOOK ([DEPTID],[DATE],[TYPEID],[AMOUNT],[MEMO1]) "
                                     "VALUES(%1,#2006-3-2#,%2,1,'desk A')")
                          .arg(dept)
                          .arg(fees));
        insert.ExecSQL();
        other.Exec(QStringLiteral("INSERT INTO T_WASTE_BOOK ([DEPTID],[DATE],[TYPEID],[AMOUNT],[MEMO1]) "
                                  "VALUES(%1,#2006-3-2#,%2,2,'desk B')")
                       .arg(dept)
                       .arg(fees));
        trail.Record();
        transaction.Commit();
    }
    EXPECT_EQ(Texts(QStringLiteral("SELECT W.MEMO1 FROM T_AUDIT A INNER JOIN T_WASTE_BOOK W ON W.ID=A.ROW_ID "
                                   "WHERE A.TABLE_NAME='T_WASTE_BOOK' ORDER BY A.ID")),
              (QStringList{QStringLiteral("desk B"), QStringLiteral("desk A")}));
}
