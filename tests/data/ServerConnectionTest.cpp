// The connection to books on a PostgreSQL server. These run on the test
// server only (the file's connection has its own tests).
#include "DatabaseFixture.h"
#include "TestServer.h"

#include "data/ServerSchema.h"
#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "ui/uPublic.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Server.h"

#include <libpq-fe.h>

// An empty fixture; these tests rely only on what DataTest sets up and provides.
class ServerConnection : public DataTest {};

// The login connects to a server, with the person's own login: the start
// does not, and a connection that fails says the server's reason.
TEST_F(ServerConnection, TheStartDoesNotConnectAndAFailedConnectionGivesTheServersReason)
{
    // NewBooksUri gives a database whose tables are not there yet, so the Open below must fail on
    // the first required table, T_DEPT, until ServerSchema::Create builds them.
    const QString uri = TestServer::Instance().NewBooksUri();
    // SetServer is static and is called before the module is constructed; the test relies on the
    // new module taking this URI.
    TDM::SetServer(uri);
    Desktop().Clear();
    TDM module;
    // Building the module and reporting its connection must show no box and leave it unconnected,
    // as the next two checks require.
    ReportConnection(module);
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_FALSE(module.DB->Connected());
    try {
        // Open must throw a DbError naming the missing table; Connected staying false afterwards
        // shows a refused open leaves no half-made connection.
        module.DB->Open();
        ADD_FAILURE() << "books without tables were opened";
    } catch (const platform::DbError& refusal) {
        EXPECT_EQ(refusal.message(), QStringLiteral("The database has no table 'T_DEPT'."));
    }
    EXPECT_FALSE(module.DB->Connected());

    // After the earlier refusal, a query on the same module.DB now reads the ADMIN user the schema
    // was created with, so one failed Open does not spoil later use.
    ServerSchema::Create(uri, QStringLiteral("ADMIN"), QStringLiteral("admin"), QStringLiteral("1"));
    platform::db::Query query(module.DB);
    query.SetSQL(QStringLiteral("SELECT NAME FROM T_user"));
    query.Open();
    EXPECT_EQ(query.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(Desktop().Boxes().empty());
}

TEST_F(ServerConnection, UnknownDatabaseIsNamedInTheDetail)
{
    // Only the database name changes: host, credentials and parameters after "?" stay as the test
    // server gives them.
    TDM::SetServer(TestServer::Instance().Uri().replace(QStringLiteral("/postgres?"), QStringLiteral("/nosuchbooks?")));
    TDM module;
    try {
        module.DB->Open();
        ADD_FAILURE() << "a database that does not exist was opened";
    } catch (const platform::DbError& refusal) {
        // Checked with contains, not equality, so only the server's own words must appear; the
        // streamed message shows the full text on failure.
        EXPECT_TRUE(refusal.message().contains(QStringLiteral("database \"nosuchbooks\" does not exist")))
            << refusal.message().toStdString();
    }
}

TEST_F(ServerConnection, DroppedConnectionIsMadeAgainAtTheNextUse)
{
    // AddType adds one T_DEPT row (the count after it is 1 in a later test), so the reopened query
    // must find exactly one record.
    AddType(QStringLiteral("类"));
    ASSERT_TRUE(OpenQuery(DM->temQry, QStringLiteral("SELECT ID FROM T_DEPT")));
    // A separate connection ends every client backend on this database except its own, cutting the
    // program's connection from the server side.
    PGconn* admin = platform::db::ConnectToServer(ServerUri());
    platform::db::ServerExec(admin, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                                   " WHERE pid <> pg_backend_pid() AND datname = current_database()"
                                                   " AND backend_type = 'client backend'"));
    platform::db::DisconnectFromServer(admin);
    // The first use after the drop fails and ends its action with one box that
    // says so in the user's words; the one after works.
    platform::Application::Guard([] { OpenQuery(DM->temQry, QStringLiteral("SELECT ID FROM T_DEPT")); });
    // Guard must turn the failure of the first use into exactly one box rather than let it escape;
    // its detail carries the server's "terminating connection" text.
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.startsWith(QStringLiteral("与数据库服务器的连接已断开"))) << Desktop().Boxes()[0].text.toStdString();
    EXPECT_TRUE(Desktop().Boxes()[0].detail.contains(QStringLiteral("terminating connection")))
        << Desktop().Boxes()[0].detail.toStdString();
    // The failed query is left closed, and the box list is cleared so the last check sees only
    // what the second use shows.
    EXPECT_FALSE(DM->temQry->Active());
    Desktop().Clear();
    EXPECT_TRUE(OpenQuery(DM->temQry, QStringLiteral("SELECT ID FROM T_DEPT")));
    EXPECT_EQ(DM->temQry->RecordCount(), 1);
    EXPECT_TRUE(Desktop().Boxes().empty());
}

TEST_F(ServerConnection, InitRefusesADatabaseWithBooks)
{
    // With a T_DEPT row present, Create must throw, and the unchanged counts show it wrote
    // nothing, not even a second user.
    AddType(QStringLiteral("类"));
    EXPECT_THROW(ServerSchema::Create(ServerUri(), QStringLiteral("X"), QStringLiteral("x"), QStringLiteral("1")),
                 platform::Error);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_user")).toInt(), 1);
}

// What the statements meet on the server: names in any case reach the
// upper-case tables, dates are dates, amounts exact decimals.
TEST_F(ServerConnection, StatementsReachTheServerSchema)
{
    const int type = AddType(QStringLiteral("类"));
    const int dept = AddDept(QStringLiteral("社"), type);
    const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    // The amounts sum exactly to 2599684.12: 0.1 + 0.2 = 0.3 and 5398702.33 − 2799018.51 =
    // 2599683.82; binary floating point would show a trailing error in the text compared below.
    for (const char* amount : {"0.1", "0.2", "5398702.33", "-2799018.51"})
        Account->AddWasteEntry(EntryOf(dept, QStringLiteral("2003-1-5"), subject, QString::fromLatin1(amount)));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM([A.AMOUNT]) FROM t_waste_book A")).toString(),
              QStringLiteral("2599684.12"));
    // The #…# literal must match the date stored from "2003-1-5", and the result reads back as
    // "2003-01-05", so the column holds a date, not the text given.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MIN(DATE) FROM T_WASTE_BOOK WHERE DATE=#2003-01-05#")).toString(),
              QStringLiteral("2003-01-05"));
    // RIGHT is an SQL keyword, hence the brackets; exactly one user row holds '1'.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_USER WHERE [RIGHT]='1'")).toInt(), 1);
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// A result read row by row (as the association tree reads its records) gives
// every value as the query's snapshot does, and runs only reading statements.
TEST_F(ServerConnection, RowReaderReadsAsTheQuery)
{
    const int type = AddType(QStringLiteral("类"));
    AddDept(QStringLiteral("社"), type, QStringLiteral("2003-01-05"));
    const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    AddEntry(Scalar(QStringLiteral("SELECT MAX(ID) FROM T_DEPT")).toInt(), subject, 12.5, QStringLiteral("2003-1-5"));
    // The LEFT JOIN keeps the type row, which has no entry, so AMOUNT is NULL there, and
    // 3000000000 exceeds a 32-bit int; both cases are compared between reader and query.
    const QString statement =
        QStringLiteral("SELECT D.ID, D.NAME, D.FOUND_DATE, D.MEMO1, W.AMOUNT, 3000000000 AS BIG FROM T_DEPT D"
                       " LEFT JOIN T_WASTE_BOOK W ON W.DEPTID=D.ID ORDER BY D.ID");
    platform::db::Query query(DM->DB);
    query.SetSQL(statement);
    query.Open();
    // The reader runs the statement on its own; each row is taken by Next before its fields are
    // compared with the query moved to the same row.
    platform::db::RowReader rows(DM->DB, statement);
    for (int row = 0; row < query.RecordCount(); ++row) {
        ASSERT_TRUE(rows.Next());
        query.MoveTo(row);
        for (int column = 0; column < query.FieldCount(); ++column) {
            SCOPED_TRACE(testing::Message() << row << "/" << column);
            EXPECT_EQ(rows.Fields(column).Value(), query.Fields(column).Value());
            EXPECT_EQ(rows.AsString(column), query.Fields(column).AsString());
        }
        EXPECT_EQ(rows.AsInteger(0), query.Fields(0).AsInteger());
    }
    EXPECT_FALSE(rows.Next());
    // After the last row Next is false and fields read as null, not as the last row's values.
    EXPECT_TRUE(rows.Fields(0).IsNull()) << "past the last row";
    // ColumnOf finds NAME from "name": the lookup ignores case.
    EXPECT_EQ(rows.ColumnOf(QStringLiteral("name")), 1);
    // A DELETE is refused when the reader is built; the count of 2 (the type and the association)
    // shows it never ran.
    EXPECT_THROW(platform::db::RowReader(DM->DB, QStringLiteral("DELETE FROM T_DEPT")), platform::DbError);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT")).toInt(), 2);
}

// How long a statement waits for the server is the URI's own setting, and the
// server gives a statement up after the same time.
TEST_F(ServerConnection, TheUrisStatementTimeoutIsTheServersAndAnUnusableOneIsRefused)
{
    struct Case {
        const char* suffix;
        const char* serverSetting;  // nullptr: refused
    };
    // No suffix reads back as the server's "30s"; a bare 2 becomes "2s"; a following
    // connect_timeout leaves it alone; 0 or a non-number makes Open fail with a message naming
    // statement_timeout.
    const Case cases[] = {{"", "30s"},
                          {"&statement_timeout=2", "2s"},
                          {"&statement_timeout=2&connect_timeout=5", "2s"},
                          {"&statement_timeout=0", nullptr},
                          {"&statement_timeout=soon", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        // A fresh Connection per case, so no setting carries over from the previous URI.
        platform::db::Connection connection;
        connection.SetServer(ServerUri() + QString::fromLatin1(c.suffix));
        if (!c.serverSetting) {
            try {
                connection.Open();
                ADD_FAILURE() << "connected";
            } catch (const platform::DbError& error) {
                EXPECT_TRUE(error.message().contains(QStringLiteral("statement_timeout"))) << error.what();
            }
            continue;
        }
        // No Open precedes Prepare; the T_USER count of 1 shows the same books are reached with
        // the timeout applied.
        const auto result = connection.GetEngine().Prepare(
            QStringLiteral("SELECT current_setting('statement_timeout'), COUNT(*) FROM \"T_USER\""));
        ASSERT_TRUE(result->Next());
        EXPECT_EQ(result->Text(0), QString::fromLatin1(c.serverSetting));
        EXPECT_EQ(result->Text(1), QStringLiteral("1")) << "the URI's other settings are kept";
    }
}
