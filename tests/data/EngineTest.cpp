// The engine under the connection, on whichever engine the tests run: what
// goes in comes back alike, and what is refused is refused alike.
#include "DatabaseFixture.h"

#include "data/dbmodule.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Server.h"
#include "platform/db/StopSwitch.h"
#include "platform/db/Transaction.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <exception>
#include <memory>

using platform::db::Query;

namespace {

class EngineTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        m_dept = AddDept(QStringLiteral("书法社"), AddType(QStringLiteral("文化类")));
        m_subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    }

    void Exec(const QString& statement, const QVariantList& values = {})
    {
        Query query(DM->DB);
        query.SetSQL(statement);
        query.SetParameters(values);
        query.ExecSQL();
    }

    int Entries() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK")).toInt(); }

    int m_dept = 0;
    int m_subject = 0;
};

// Each kind of value bound to a placeholder is stored and read back as itself.
TEST_F(EngineTest, EveryKindOfValueRoundTrips)
{
    const QString memo = QStringLiteral("会费 'O''Neil' \"引号\" % _ \\ 结束");
    const QString insert =
        QStringLiteral("INSERT INTO T_WASTE_BOOK (DEPTID, [DATE], TYPEID, AMOUNT, MEMO1) VALUES (?, ?, ?, ?, ?)");
    Exec(insert, {m_dept, QStringLiteral("2024-03-05"), qlonglong(m_subject), 1234567.89, memo});
    const int key = int(DM->DB->GetEngine().LastInsertedKey(QStringLiteral("T_WASTE_BOOK")));
    Exec(insert, {m_dept, QStringLiteral("2024-03-06"), m_subject, 0.01, QVariant()});
    EXPECT_EQ(DM->DB->GetEngine().LastInsertedKey(QStringLiteral("T_WASTE_BOOK")), key + 1);

    Query query(DM->DB);
    query.SetSQL(QStringLiteral("SELECT DEPTID, TYPEID, AMOUNT, MEMO1 FROM T_WASTE_BOOK WHERE ID=?"));
    query.SetParameters({key});
    query.Open();
    ASSERT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.FieldByName(QStringLiteral("DEPTID")).Value(), QVariant(qlonglong(m_dept)));
    EXPECT_EQ(query.FieldByName(QStringLiteral("TYPEID")).AsInteger(), m_subject);
    EXPECT_DOUBLE_EQ(query.FieldByName(QStringLiteral("AMOUNT")).AsFloat(), 1234567.89);
    EXPECT_EQ(query.FieldByName(QStringLiteral("MEMO1")).AsString(), memo);

    platform::db::RowReader reader(DM->DB, QStringLiteral("SELECT DEPTID, MEMO1, AMOUNT FROM T_WASTE_BOOK ORDER BY ID"));
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.AsInteger(0), m_dept);
    EXPECT_EQ(reader.AsString(0), QString::number(m_dept));
    EXPECT_EQ(reader.AsString(1), memo);
    ASSERT_TRUE(reader.Next());
    EXPECT_TRUE(reader.Fields(1).IsNull());
    EXPECT_EQ(reader.AsString(2), QStringLiteral("0.01"));
    EXPECT_FALSE(reader.Next());
}

// A text of several statements is refused whole: not even its first runs.
TEST_F(EngineTest, ATextOfSeveralStatementsIsRefusedWhole)
{
    const QString several =
        QStringLiteral("INSERT INTO T_WASTE_BOOK (DEPTID, TYPEID, AMOUNT) VALUES (%1, %2, 1); DELETE FROM T_DEPT")
            .arg(m_dept)
            .arg(m_subject);
    EXPECT_THROW(Exec(several), platform::DbError);
    EXPECT_THROW(Exec(several, {}), platform::DbError);
    EXPECT_EQ(Entries(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT")).toInt(), 2);
}

// A missing column is told as such by both engines, with the engine's own
// text; a server's refusal also carries its SQLSTATE.
TEST_F(EngineTest, EngineFailuresCarryTheirKindAndTheEnginesText)
{
    try {
        Exec(QStringLiteral("UPDATE T_WASTE_BOOK SET NO_SUCH_COLUMN=1"));
        ADD_FAILURE() << "no failure";
    } catch (const platform::db::ServerError& error) {
        EXPECT_TRUE(OnServer());
        EXPECT_EQ(error.State(), QStringLiteral("42703"));
        EXPECT_EQ(error.Failure(), platform::DbFailure::MissingColumn);
    } catch (const platform::DbError& error) {
        EXPECT_FALSE(OnServer());
        EXPECT_EQ(error.Failure(), platform::DbFailure::MissingColumn);
        EXPECT_TRUE(error.message().contains(QStringLiteral("NO_SUCH_COLUMN"), Qt::CaseInsensitive)) << error.what();
    }
    Query notAResult(DM->DB);
    notAResult.SetSQL(QStringLiteral("DELETE FROM T_WASTE_BOOK"));
    EXPECT_THROW(notAResult.Open(), platform::DbError);
}

// A transaction left without a commit is undone on either engine, and the
// connection is usable afterwards.
TEST_F(EngineTest, AnUncommittedTransactionIsUndone)
{
    {
        platform::db::Transaction transaction(*DM->DB);
        Exec(QStringLiteral("INSERT INTO T_WASTE_BOOK (DEPTID, TYPEID, AMOUNT) VALUES (?, ?, 1)"), {m_dept, m_subject});
        EXPECT_TRUE(DM->DB->InTransaction());
    }
    EXPECT_FALSE(DM->DB->InTransaction());
    EXPECT_EQ(Entries(), 0);
    {
        platform::db::Transaction transaction(*DM->DB);
        Exec(QStringLiteral("INSERT INTO T_WASTE_BOOK (DEPTID, TYPEID, AMOUNT) VALUES (?, ?, 1)"), {m_dept, m_subject});
        transaction.Commit();
    }
    EXPECT_EQ(Entries(), 1);
}

} // namespace

// A long statement of another thread's connection is stopped from here,
// whether it runs already or is about to begin, and ends with a DbError.
TEST_F(EngineTest, AStopSwitchEndsAStatementOfAnotherThread)
{
    const QString server = DM->DB->Server();
    const QString settings = DM->DB->ConnectionString();
    platform::db::StopSwitch stop;
    QSemaphore attached;
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            platform::db::Connection connection;
            connection.SetServer(server);
            connection.SetConnectionString(settings);
            connection.SetReadOnly(true);
            connection.Open();
            stop.Attach(connection.GetEngine());
            const auto detach = qScopeGuard([&stop] { stop.Detach(); });
            attached.release();
            // A billion rows counted: minutes of work unless stopped.
            connection.GetEngine()
                .Prepare(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c "
                                        "WHERE n<1000000000) SELECT COUNT(*) FROM c"))
                ->Next();
            finished = true;
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    thread->start();
    ASSERT_TRUE(attached.tryAcquire(1, 30000));
    // The statement may not have begun at the first stop; a server forgets a
    // cancel request that comes before it, so the stop is repeated.
    do
        stop.Stop();
    while (!thread->wait(20));
    EXPECT_FALSE(finished);
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), platform::DbError);
}
