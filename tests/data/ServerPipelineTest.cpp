// A write on a server goes in one round trip with its BEGIN, its audit's
// settings and its key (a pipeline): a statement of it that fails or a server
// that goes away in its middle leaves nothing written and nothing reported as
// saved, and the connection serves the next write. These run on the test
// server only.
#include "DatabaseFixture.h"

#include "data/Ledger.h"
#include "data/dbmodule.h"
#include "platform/Errors.h"
#include "platform/db/Server.h"
#include "platform/db/Transaction.h"
#include "ui/uPublic.h"

#include <libpq-fe.h>

#include <functional>

namespace {
const QString kCut = QStringLiteral("断开");
const QString kForeignKey = QStringLiteral("23503");
} // namespace

class ServerPipeline : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        dept = AddDept(QStringLiteral("合唱团"), AddType(QStringLiteral("文化类")));
        subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        entry = AddEntry(dept, subject, 10, QStringLiteral("2024-01-05"), QStringLiteral("旧"));
    }

    // A statement on a connection of the test's own, beside the program's.
    void OnOwnConnection(const QString& statement)
    {
        PGconn* server = platform::db::ConnectToServer(ServerUri());
        platform::db::ServerExec(server, statement);
        platform::db::DisconnectFromServer(server);
    }

    // The books and the trail as another desk reads them.
    QString Books()
    {
        return Texts(QStringLiteral("SELECT ID || ' ' || AMOUNT || ' ' || MEMO1 FROM T_WASTE_BOOK ORDER BY ID"))
                   .join(QLatin1Char('|'))
               + QLatin1Char('|') + Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT")).toString();
    }

    int dept = 0, subject = 0, entry = 0;
};

// The server ends the desk's connection while it runs the write's statement,
// after the write's BEGIN and audit settings and before its key and COMMIT:
// the action ends with the outage, nothing of the write is stored, the
// connection is no longer in a transaction, and the next write connects again
// and is saved.
TEST_F(ServerPipeline, AServerGoneInTheMiddleOfAWriteLeavesTheBooksAsTheyWere)
{
    OnOwnConnection(QStringLiteral(R"(CREATE FUNCTION "CUT_OFF"() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN
          IF NEW."MEMO1" = '%1' THEN
            PERFORM pg_terminate_backend(pg_backend_pid());
          END IF;
          RETURN NEW;
        END $$)")
                        .arg(kCut));
    OnOwnConnection(QStringLiteral("CREATE TRIGGER \"CUT_OFF\" BEFORE INSERT OR UPDATE ON \"T_WASTE_BOOK\""
                                   " FOR EACH ROW EXECUTE FUNCTION \"CUT_OFF\"()"));
    platform::db::Connection& db = *DM->DB;
    const struct {
        const char* what;
        std::function<Outcome(const QString& memo)> write;
    } writes[] = {
        {"a new entry", [&](const QString& memo) { return Ledger::AddEntry(db, EntryOf(dept, "2024-02-01", subject, "7", memo)); }},
        {"a changed entry",
         [&](const QString& memo) {
             return Ledger::ModifyEntry(db, EntryOf(dept, "2024-01-05", subject, "8", memo, entry));
         }},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.what);
        const QString before = Books();
        try {
            write.write(kCut);
            ADD_FAILURE() << "the write was reported as done";
        } catch (const platform::ServerOutage&) {
        }
        EXPECT_FALSE(db.InTransaction());
        EXPECT_EQ(Books(), before);

        const QString memo = QString::fromLatin1(write.what);
        EXPECT_TRUE(write.write(memo).Done());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE MEMO1='%1'").arg(memo)).toInt(), 1);
    }
}

// A statement the server refuses, held back for the next one or the commit,
// fails the whole transaction: what went before it in the same round trip is
// rolled back with it, what comes after it is not run, and the connection
// serves the next statement.
TEST_F(ServerPipeline, ARefusedStatementHeldForTheCommitTakesTheWholeTransactionBack)
{
    platform::db::Connection& db = *DM->DB;
    platform::db::Engine& engine = db.GetEngine();
    const QString before = Books();
    const QString add = engine.ToEngine(
        QStringLiteral("INSERT INTO T_WASTE_BOOK(DEPTID,[DATE],TYPEID,AMOUNT,MEMO1) VALUES(%1,#2024-03-01#,%2,1,'%3')"));
    try {
        platform::db::Transaction transaction(db);
        engine.RunWithNext(add.arg(dept).arg(subject).arg(QStringLiteral("先")));
        engine.RunWithNext(add.arg(dept).arg(subject + 100).arg(QStringLiteral("无科目")));
        engine.RunWithNext(add.arg(dept).arg(subject).arg(QStringLiteral("后")));
        transaction.Commit();
        ADD_FAILURE() << "the transaction was committed";
    } catch (const platform::db::ServerError& refusal) {
        EXPECT_EQ(refusal.State(), kForeignKey);
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Books(), before);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT")).toInt(), 2);
}

// Through the service and the window's box: a write the server refuses inside
// its round trip (here by a rule of the table) is the service's failure, shown
// with the statement and the server's reason as ever, and nothing of it stays.
TEST_F(ServerPipeline, AWriteTheServerRefusesIsShownWithItsStatementAndLeavesNothing)
{
    platform::db::Connection& db = *DM->DB;
    RefuseWrites(QStringLiteral("INSERT"), QStringLiteral("T_WASTE_BOOK"), QStringLiteral("no entries today"));
    const QString before = Books();
    const Outcome outcome = Ledger::AddEntry(db, EntryOf(dept, "2024-02-01", subject, "7"));
    EXPECT_EQ(outcome.refusal, Refusal::Failed);
    EXPECT_EQ(outcome.added, kNoRow);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Books(), before);

    TellRefusal(outcome);
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.startsWith(QStringLiteral("执行SQL语句\rINSERT INTO T_WASTE_BOOK")))
        << Desktop().Boxes()[0].text.toStdString();
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("错误提示"));
    EXPECT_TRUE(Desktop().Boxes()[0].detail.contains(QStringLiteral("no entries today")))
        << Desktop().Boxes()[0].detail.toStdString();

    AllowWrites(QStringLiteral("T_WASTE_BOOK"));
    EXPECT_TRUE(Ledger::AddEntry(db, EntryOf(dept, "2024-02-01", subject, "7")).Done());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK")).toInt(), 2);
}

// Statements read ahead come back with the statement before them, so that
// what they read is the books as of that round trip; a transaction begun on
// the connection drops them, so that no read after a write is answered from
// before it. A statement read ahead that the server refuses fails where it is
// read, as it would on its own.
TEST_F(ServerPipeline, ReadsAheadAnswerFromTheirRoundTripUntilAWriteBegins)
{
    platform::db::Connection& db = *DM->DB;
    platform::db::Engine& engine = db.GetEngine();
    const QString count = QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK");
    const QString refused = QStringLiteral("SELECT NO_SUCH_COLUMN FROM T_WASTE_BOOK");
    const auto read = [&](const QString& statement) {
        const auto rows = engine.Prepare(engine.ToEngine(statement));
        return rows->Next() ? rows->Value(0).toInt() : -1;
    };
    const QString addOne = QStringLiteral("INSERT INTO \"T_WASTE_BOOK\" (\"DEPTID\", \"TYPEID\", \"AMOUNT\")"
                                          " VALUES (%1, %2, 1)")
                               .arg(dept)
                               .arg(subject);
    {
        const platform::db::ReadingAhead ahead(engine, {count, refused});
        EXPECT_EQ(read(QStringLiteral("SELECT COUNT(*) FROM T_DEPT")), 2);
        OnOwnConnection(addOne);
        EXPECT_EQ(read(count), 1);
        EXPECT_THROW(read(refused), platform::db::ServerError);
        EXPECT_EQ(read(count), 2);
    }
    {
        const platform::db::ReadingAhead ahead(engine, {count});
        EXPECT_EQ(read(QStringLiteral("SELECT COUNT(*) FROM T_DEPT")), 2);
        OnOwnConnection(addOne);
        platform::db::Transaction transaction(db);
        EXPECT_EQ(read(count), 3);
    }
}
