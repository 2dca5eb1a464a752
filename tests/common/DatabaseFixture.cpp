/*
 * Gives the test fixtures direct database access on either of two engines: a SQLite file DB.mdb in
 * the temporary directory, or a fresh schema on the PostgreSQL test server when TestsOnServer
 * holds. SetUp picks the engine by whether a server URI was obtained, and every helper then
 * branches on OnServer: on the file it uses a named QSqlDatabase connection, and on the server it
 * uses the program's own Query class over m_server. Failures are recorded through gtest rather
 * than thrown, so helpers return an empty value or -1 after marking the test failed. DataTest
 * builds the data module and the record writers on top of the base state, and it tears them down
 * before that state.
 */
#include "DatabaseFixture.h"

#include "TestServer.h"
#include "data/Audit.h"
#include "data/Schema.h"
#include "data/ServerSchema.h"
#include "data/dbmodule.h"
#include "data/Users.h"
#include "data/uClassData.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Server.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

void DatabaseTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // Whoever logged in during an earlier test, the writes start as an editor's.
    Users::SetSessionRight(Users::kEditRight);
    m_previousDir = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    if (TestsOnServer()) {
        m_serverUri = TestServer::Instance().NewBooksUri();
        ServerSchema::Create(m_serverUri, QStringLiteral("ADMIN"), QStringLiteral("admin"), QStringLiteral("1"));
        // The direct access writes as the file's does: beside the server's
        // audit triggers, which record the program's writes only.
        m_server = std::make_unique<platform::db::Connection>();
        // The appended text decodes to a connection option setting session_replication_role to
        // replica, under which PostgreSQL does not fire ordinary triggers for this session.
        m_server->SetServer(m_serverUri + QStringLiteral("%20-csession_replication_role%3Dreplica"));
    } else {
        Schema::CreateDatabase(m_dir.filePath(QStringLiteral("DB.mdb")), QStringLiteral("ADMIN"),
                               QStringLiteral("admin"), QStringLiteral("1"));
    }
    // The data module gets the same URI as the fixture, empty on the file, so both agree on the
    // engine.
    TDM::SetServer(m_serverUri);
    auto desktop = std::make_unique<platform::ScriptedDesktop>();
    // Install takes ownership, so the raw pointer is kept first; Desktop() reaches the scripted
    // desktop through it.
    m_desktop = desktop.get();
    platform::Desktop::Install(std::move(desktop));
    platform::Application::SetTitle(QStringLiteral("Varnholt"));
    platform::Application::ResetTerminated();
    Audit::SetActor(QString(), QString());

    // The server case needs no direct file connection; what follows applies to the file engine
    // only.
    if (OnServer())
        return;
    // A name that is new for each test keeps Qt's registry of named connections from clashing with
    // a connection that another test left behind.
    m_connectionName = QStringLiteral("fixture-") + QUuid::createUuid().toString();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_dir.filePath(QStringLiteral("DB.mdb")));
    ASSERT_TRUE(db.open());
}

void DatabaseTest::TearDown()
{
    m_server.reset();
    TDM::SetServer(QString());
    if (!OnServer()) {
        // The handle returned here is a temporary, so none is left when the name is removed.
        QSqlDatabase::database(m_connectionName).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    platform::Desktop::Install(std::make_unique<platform::QtDesktop>());
    platform::Clock::Reset();
    QDir::setCurrent(m_previousDir);
}

namespace {
// A statement on the server through the program's own path, with its failure
// as a test failure; returns whether it ran.
template <typename Run>
bool OnServerConnection(platform::db::Connection& server, const QString& statement, Run run)
{
    // Any std::exception from building, preparing or running the query becomes a non-fatal failure
    // naming the statement, and the caller then keeps its default value.
    try {
        platform::db::Query query(&server);
        query.SetSQL(statement);
        run(query);
        return true;
    } catch (const std::exception& error) {
        ADD_FAILURE() << statement.toStdString() << ": " << error.what();
        return false;
    }
}
} // namespace

void DatabaseTest::Sql(const QString& statement)
{
    if (OnServer()) {
        OnServerConnection(*m_server, statement, [](platform::db::Query& query) { query.ExecSQL(); });
        return;
    }
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    // ASSERT_TRUE returns from this helper only, not from the calling test.
    ASSERT_TRUE(query.exec(statement)) << statement.toStdString() << ": "
                                       << query.lastError().text().toStdString();
}

QVariant DatabaseTest::Scalar(const QString& statement)
{
    if (OnServer()) {
        // Stays invalid when the statement fails, just like the empty QVariant of the file branch.
        QVariant value;
        OnServerConnection(*m_server, statement, [&value](platform::db::Query& query) {
            query.Open();
            value = query.Fields(0).Value();
        });
        return value;
    }
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    // A statement that runs but yields no row also counts as a failure, though lastError then
    // holds no engine text.
    if (!query.exec(statement) || !query.next()) {
        ADD_FAILURE() << statement.toStdString() << ": " << query.lastError().text().toStdString();
        return QVariant();
    }
    return query.value(0);
}

QStringList DatabaseTest::Texts(const QString& statement)
{
    QStringList texts;
    if (OnServer()) {
        OnServerConnection(*m_server, statement, [&texts](platform::db::Query& query) {
            for (query.Open(); !query.Eof(); query.Next())
                texts << query.Fields(0).AsString();
        });
        return texts;
    }
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    // There is no early return: after a failed exec, next() yields false, so the list comes back
    // empty.
    if (!query.exec(statement))
        ADD_FAILURE() << statement.toStdString() << ": " << query.lastError().text().toStdString();
    while (query.next())
        texts << query.value(0).toString();
    return texts;
}

int DatabaseTest::Insert(const QString& statement)
{
    if (OnServer()) {
        int id = -1;
        // The server's ID is read from RETURNING ID appended to the caller's statement, so that
        // statement must end without a semicolon; on failure id stays -1, as on the file.
        OnServerConnection(*m_server, statement + QStringLiteral(" RETURNING ID"), [&id](platform::db::Query& query) {
            query.Open();
            id = query.Fields(0).AsInteger();
        });
        return id;
    }
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    if (!query.exec(statement)) {
        ADD_FAILURE() << statement.toStdString() << ": " << query.lastError().text().toStdString();
        return -1;
    }
    // On SQLite this is the rowid of the row just inserted.
    return query.lastInsertId().toInt();
}

void DatabaseTest::RefuseWrites(const QString& kind, const QString& table, const QString& reason)
{
    if (!OnServer()) {
        // A BEFORE trigger that raises ABORT cancels the statement; for example, kind INSERT on
        // T_DEPT creates REFUSE_T_DEPT. The reason goes inside single quotes, so it must contain
        // none.
        Sql(QStringLiteral("CREATE TRIGGER REFUSE_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, '%3'); END")
                .arg(table, kind, reason));
        return;
    }
    // The server's names are upper case and quoted, so a table T_dept gives a function and a
    // trigger both named "REFUSE_T_DEPT" on "T_DEPT".
    const QString name = QStringLiteral("\"REFUSE_%1\"").arg(table.toUpper());
    // A PostgreSQL trigger runs a function, so this one is made first to raise the reason as an
    // exception, and the trigger then calls it for each row.
    ServerSql(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql"
                             " AS $$ BEGIN RAISE EXCEPTION '%2'; END $$")
                  .arg(name, reason));
    ServerSql(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON \"%3\" FOR EACH ROW EXECUTE FUNCTION %1()")
                  .arg(name, kind, table.toUpper()));
}

void DatabaseTest::AllowWrites(const QString& table)
{
    if (!OnServer()) {
        // On the file only the trigger exists, under the name RefuseWrites gave it.
        Sql(QStringLiteral("DROP TRIGGER REFUSE_%1").arg(table));
        return;
    }
    // CASCADE also drops the trigger that depends on the function, so this one statement undoes
    // both from RefuseWrites.
    ServerSql(QStringLiteral("DROP FUNCTION \"REFUSE_%1\" CASCADE").arg(table.toUpper()));
}

void DatabaseTest::RenameTable(const QString& table, const QString& newName)
{
    if (!OnServer()) {
        Sql(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, newName));
        return;
    }
    // The server's names are the upper-case ones, quoted.
    ServerSql(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(table.toUpper(), newName.toUpper()));
}

void DatabaseTest::ServerSql(const QString& statement)
{
    try {
        // Runs through the engine directly rather than through a Query, and reports only the
        // engine's message.
        m_server->GetEngine().Prepare(statement)->Run();
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
}

// Passing false fetches the connection without opening it; a later helper's database() call
// reopens it by default.
void DatabaseTest::ReleaseDatabase() { QSqlDatabase::database(m_connectionName, false).close(); }

int DatabaseTest::AddType(const QString& name)
{
    // A type is a T_DEPT row with UPID 0. The name is pasted inside quotes, so any apostrophe must
    // already be doubled, as the catalogue test does.
    return Insert(QStringLiteral("INSERT INTO T_DEPT (NAME, UPID) VALUES ('%1', 0)").arg(name));
}

int DatabaseTest::AddDept(const QString& name, int typeId, const QString& foundDate)
{
    // Manager, phone and profile are fixed as MGR, TEL and PROFILE, which the list tests expect;
    // the date text is stored as given.
    return Insert(QStringLiteral("INSERT INTO T_DEPT (NAME, UPID, MANAGER, MANAGER_TEL, BASIC_THING, FOUND_DATE)"
                                 " VALUES ('%1', %2, 'MGR', 'TEL', 'PROFILE', '%3')")
                      .arg(name)
                      .arg(typeId)
                      .arg(foundDate));
}

int DatabaseTest::AddSubject(const QString& name, const QString& inOut)
{
    return Insert(QStringLiteral("INSERT INTO T_WASTE_BOOK_TYPE (NAME, IN_OUT) VALUES ('%1', '%2')")
                      .arg(name, inOut));
}

int DatabaseTest::AddFixed(int deptId, const QString& name, double value, const QString& date,
                           const QString& status)
{
    // Each arg fills the lowest remaining marker: deptId fills %1, then name, date and status fill
    // %2 to %4, and the value fills %5. That value is printed in 'g' format to 15 significant
    // digits, so 1234.5 is written as 1234.5.
    return Insert(QStringLiteral("INSERT INTO T_FIXED_ASSETS (DEPTID, NAME, BEGIN_USE_DATE, STATUS, FIRST_PRICE, MEMO1)"
                                 " VALUES (%1, '%2', '%3', '%4', %5, '')")
                      .arg(deptId)
                      .arg(name, date, status)
                      .arg(value, 0, 'g', 15));
}

int DatabaseTest::AddEntry(int deptId, int subjectId, double amount, const QString& date,
                           const QString& memo)
{
    // DATE is quoted because it is an SQL keyword.
    return Insert(QStringLiteral("INSERT INTO T_WASTE_BOOK (DEPTID, \"DATE\", TYPEID, AMOUNT, MEMO1)"
                                 " VALUES (%1, '%2', %3, %4, '%5')")
                      .arg(deptId)
                      .arg(date)
                      .arg(subjectId)
                      .arg(amount, 0, 'g', 15)
                      .arg(memo));
}

void DataTest::SetUp()
{
    // The base comes first, so the data module is created over the fresh database with the URI
    // already set.
    DatabaseTest::SetUp();
    DM = new TDM;
    FinanceItem = new TFinanceItem;
    Account = new TAccount;
}

void DataTest::TearDown()
{
    // Objects go in reverse order of creation, and each pointer is cleared so that no later use
    // reaches a freed object.
    delete Account;
    Account = nullptr;
    delete FinanceItem;
    FinanceItem = nullptr;
    delete DM;
    DM = nullptr;
    DatabaseTest::TearDown();
}

namespace {
platform::Money TypedMoney(const QString& text)
{
    // A text Money refuses fails the test without stopping it and yields a default Money, so the
    // record is still built.
    const std::optional<platform::Money> money = platform::Money::FromText(text);
    EXPECT_TRUE(money.has_value()) << text.toStdString();
    return money.value_or(platform::Money());
}
} // namespace

CashEntry EntryOf(int deptId, const QString& date, int subjectId, const QString& amount, const QString& memo, RowId id)
{
    // The braces follow the record's member order: the id comes first although it is the last
    // parameter.
    return {id, deptId, platform::StrToDate(date), subjectId, TypedMoney(amount), memo};
}

Asset AssetOf(int deptId, const QString& name, const QString& status, const QString& value, const QString& memo,
              const QString& date, RowId id)
{
    return {id, deptId, name, status, TypedMoney(value), memo, platform::StrToDate(date)};
}

Association DeptOf(const QString& name, int typeId, const QString& manager, const QString& managerTel,
                   const QString& basicThing, const QString& foundDate, RowId id)
{
    return {id, name, typeId, manager, managerTel, basicThing, platform::StrToDate(foundDate)};
}
