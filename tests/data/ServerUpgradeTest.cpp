// Books on a server made by the previous version: the same tables without the
// trail's chain and the version table, owned by the role every desk logged in
// as, with no grants and a trail the program wrote itself. These run on the
// test server only.
#include "DatabaseFixture.h"
#include "ServerRoles.h"

#include "data/AuditChain.h"
#include "data/ServerSchema.h"
#include "data/dbmodule.h"
#include "platform/db/Server.h"

#include <libpq-fe.h>

#include <map>
#include <string>

namespace {

// Takes away what version 3 added: the users' associations and the policies
// keyed on them.
void WithoutScopes(PGconn* owner)
{
    // CASCADE also drops whatever depends on the two scope functions, which removes the policies
    // keyed on them without naming each. P_SUBJECT_READ is dropped by name first.
    for (const char* statement : {"DROP TABLE \"T_USER_DEPT\"", "DROP POLICY \"P_SUBJECT_READ\" ON \"T_WASTE_BOOK_TYPE\"",
                                  "DROP FUNCTION \"VARNHOLT_SCOPE_TREE\", \"VARNHOLT_SCOPE\" CASCADE"})
        platform::db::ServerExec(owner, QString::fromUtf8(statement));
    // With the policies gone, row-level security is switched off on each table so every role reads
    // them unnarrowed.
    for (const char* table : {"T_DEPT", "T_WASTE_BOOK_TYPE", "T_FIXED_ASSETS", "T_WASTE_BOOK", "T_AUDIT", "T_USER"})
        platform::db::ServerExec(owner, QStringLiteral("ALTER TABLE \"%1\" DISABLE ROW LEVEL SECURITY").arg(QString::fromLatin1(table)));
}

// The name of the audit triggers of one of the first versions' tables.
QString AuditTrigger(const char* table)
{
    // Maps each table to the stem of its audit triggers. The full names add _ADD, _CHANGE or
    // _DELETE, for example TR_AUDIT_WASTE_ADD on T_WASTE_BOOK.
    static const std::map<std::string, QString> names{{"T_DEPT", QStringLiteral("TR_AUDIT_DEPT")},
                                                      {"T_WASTE_BOOK_TYPE", QStringLiteral("TR_AUDIT_SUBJECT")},
                                                      {"T_FIXED_ASSETS", QStringLiteral("TR_AUDIT_FIXED")},
                                                      {"T_WASTE_BOOK", QStringLiteral("TR_AUDIT_WASTE")},
                                                      {"T_USER", QStringLiteral("TR_AUDIT_USER")}};
    // at() throws std::out_of_range for any table not listed, such as T_AUDIT.
    return names.at(table);
}

// Books as before the closings kept their sums.
void WithoutClosingSums(PGconn* owner)
{
    // Each trigger is dropped before the function it calls, since PostgreSQL refuses to drop a
    // function a trigger still uses without CASCADE. The INCOME and EXPENSE columns go last.
    for (const char* statement : {"DROP TRIGGER \"TR_SUBJECT_SUMS\" ON \"T_WASTE_BOOK_TYPE\"",
                                  "DROP TRIGGER \"TR_PERIOD_SUMS\" ON \"T_PERIOD\"",
                                  "DROP FUNCTION \"VARNHOLT_PERIOD_SUMS\", \"VARNHOLT_SUBJECT_SUMS\"",
                                  "ALTER TABLE \"T_PERIOD\" DROP COLUMN \"INCOME\", DROP COLUMN \"EXPENSE\""})
        platform::db::ServerExec(owner, QString::fromUtf8(statement));
}

// Books as before closed periods and receipts were kept.
void WithoutPeriodsAndReceipts(PGconn* owner)
{
    // Must run first: it names TR_PERIOD_SUMS on T_PERIOD and T_PERIOD's columns, which must still
    // exist when it does. T_PERIOD itself is dropped next.
    WithoutClosingSums(owner);
    // The triggers on the two books are dropped before the functions they call.
    for (const char* statement : {"DROP TABLE \"T_PERIOD\"", "DROP TABLE \"T_ATTACHMENT_DATA\"",
                                  "DROP TABLE \"T_ATTACHMENT\"",
                                  "DROP TRIGGER \"TR_T_WASTE_BOOK_RECEIPTS_GONE\" ON \"T_WASTE_BOOK\"",
                                  "DROP TRIGGER \"TR_T_FIXED_ASSETS_RECEIPTS_GONE\" ON \"T_FIXED_ASSETS\"",
                                  "DROP FUNCTION \"VARNHOLT_RECEIPTS_GONE\"",
                                  "DROP TRIGGER \"TR_T_WASTE_BOOK_CLOSED\" ON \"T_WASTE_BOOK\"",
                                  "DROP TRIGGER \"TR_T_FIXED_ASSETS_CLOSED\" ON \"T_FIXED_ASSETS\"",
                                  "DROP FUNCTION \"VARNHOLT_PERIOD_CLOSED\""})
        platform::db::ServerExec(owner, QString::fromUtf8(statement));
}

} // namespace

// Books on the test server that each fixture turns into an earlier version's,
// through the owner's own connection.
class EarlierServerBooks : public DataTest {
protected:
    // Each test gets its own owner connection, opened after DataTest has set up the books, and
    // uses it to rebuild them as an earlier version.
    void SetUp() override
    {
        DataTest::SetUp();
        owner = platform::db::ConnectToServer(ServerUri());
    }
    void TearDown() override
    {
        // The connection is closed before DataTest tears the books down.
        platform::db::DisconnectFromServer(owner);
        DataTest::TearDown();
    }

    // Null until SetUp connects; TearDown closes it.
    PGconn* owner = nullptr;
};

// Rebuilds the books as version 1: no scopes, periods or receipts, no audit triggers, chain,
// version table or HASH column, and no table grants to the groups.
class ServerUpgrade : public EarlierServerBooks {
protected:
    void SetUp() override
    {
        EarlierServerBooks::SetUp();
        WithoutScopes(owner);
        WithoutPeriodsAndReceipts(owner);
        // Five tables times three kinds gives fifteen triggers, for example TR_AUDIT_DEPT_ADD on
        // T_DEPT.
        for (const char* table : {"T_DEPT", "T_WASTE_BOOK_TYPE", "T_FIXED_ASSETS", "T_WASTE_BOOK", "T_USER"}) {
            for (const char* kind : {"ADD", "CHANGE", "DELETE"})
                platform::db::ServerExec(owner, QStringLiteral("DROP TRIGGER \"%1_%2\" ON \"%3\"")
                                                    .arg(AuditTrigger(table), QString::fromLatin1(kind),
                                                         QString::fromLatin1(table)));
        }
        // The audit triggers are already gone, so the type row inserted here writes no record of
        // its own. The two trail rows are written by hand with fixed times and no HASH, since that
        // column is dropped first.
        for (const char* statement : {"DROP TRIGGER \"TR_AUDIT_CHAIN\" ON \"T_AUDIT\"",
                                      "DROP FUNCTION \"VARNHOLT_AUDIT_ROWS\", \"VARNHOLT_AUDIT_CHAIN\", \"VARNHOLT_AUDIT_LINK\","
                                      " \"VARNHOLT_AUDIT_TEXT\", \"VARNHOLT_AUDIT_TABLE\", \"VARNHOLT_KEEP_LOGIN\", \"VARNHOLT_DROP_LOGIN\","
                                      " \"VARNHOLT_SET_OWN_PASSWORD\", \"VARNHOLT_PERSON_LOGIN\"",
                                      "DROP TABLE \"T_VERSION\"", "ALTER TABLE \"T_AUDIT\" DROP COLUMN \"HASH\"",
                                      "INSERT INTO \"T_DEPT\" (\"NAME\", \"UPID\") VALUES ('文化类', 0)",
                                      "INSERT INTO \"T_AUDIT\" (\"AUDIT_TIME\", \"USER_NAME\", \"ACTION\", \"TABLE_NAME\","
                                      " \"ROW_ID\") VALUES ('2024-01-02 10:00:00', 'ADMIN', '新增', 'T_DEPT', 1),"
                                      " ('2024-01-03 10:00:00', 'ADMIN', '修改', 'T_DEPT', 1)"})
            platform::db::ServerExec(owner, QString::fromUtf8(statement));
        // The schema name is whatever follows the URI's last %3D, the URL-encoded '='. For a URI
        // ending in search_path%3Dbooks this gives books. Revoking there leaves the groups with no
        // table grants.
        for (const char* group : {"varnholt_read", "varnholt_edit", "varnholt_admin"})
            platform::db::ServerExec(owner, QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM %2")
                                                .arg(ServerUri().section(QStringLiteral("%3D"), -1), QString::fromLatin1(group)));
    }
};

TEST_F(ServerUpgrade, BooksOfThePreviousVersionAreRefusedUntilUpgradedInOneGo)
{
    // With T_VERSION gone the books read as version 1, and the problem text points to the
    // varnholt-db upgrade command.
    EXPECT_EQ(ServerSchema::Version(*DM->DB), 1);
    EXPECT_EQ(ServerSchema::VersionProblem(*DM->DB), ServerSchema::OlderText(1));
    EXPECT_TRUE(ServerSchema::VersionProblem(*DM->DB).contains(QStringLiteral("varnholt-db upgrade")));

    // The first upgrade returns true and brings the books to kVersion. A second call returns false
    // because nothing is left to do.
    EXPECT_TRUE(ServerSchema::Upgrade(ServerUri(), QStringLiteral("admin-os")));
    EXPECT_EQ(ServerSchema::Version(*DM->DB), ServerSchema::kVersion);
    EXPECT_EQ(ServerSchema::VersionProblem(*DM->DB), QString());
    EXPECT_FALSE(ServerSchema::Upgrade(ServerUri(), QStringLiteral("admin-os")));
    // The closed periods came with it, kept by the rule on both books.
    const platform::db::ServerResult rules = platform::db::ServerExec(
        owner, QStringLiteral("SELECT string_agg(tgname, ',' ORDER BY tgname) FROM pg_trigger WHERE tgrelid IN"
                              " ('\"T_WASTE_BOOK\"'::regclass, '\"T_FIXED_ASSETS\"'::regclass) AND tgname LIKE '%CLOSED'"));
    // string_agg ordered by name gives a fixed string to compare. Both CLOSED triggers must be
    // back, one on each book.
    EXPECT_STREQ(PQgetvalue(rules.get(), 0, 0), "TR_T_FIXED_ASSETS_CLOSED,TR_T_WASTE_BOOK_CLOSED");

    // The earlier records are chained, followed by the upgrade's own record.
    const AuditChain::Verdict verdict = AuditChain::Verify(*DM->DB);
    EXPECT_TRUE(verdict.sound) << verdict.problem.toStdString();
    // Three records: the two written by hand in SetUp, now chained, and the one the upgrade writes
    // itself.
    EXPECT_EQ(verdict.records, 3);
    // The latest record names the operating-system user passed to Upgrade and the version reached.
    EXPECT_EQ(Texts(QStringLiteral("SELECT USER_NAME || ' ' || ACTION || ' ' || AFTER_VALUES FROM T_AUDIT ORDER BY ID DESC")).value(0),
              QStringLiteral("admin-os 升级数据库 版本 %1").arg(ServerSchema::kVersion));
    // From now on the server keeps the trail and the rights.
    EXPECT_EQ(ServerSchema::RightOf(owner, QStringLiteral("varnholt_edit")), QStringLiteral("1"));
    // An owner's update after the upgrade is recorded by the restored triggers, and the chain
    // stays sound.
    platform::db::ServerExec(owner, QStringLiteral("UPDATE \"T_DEPT\" SET \"NAME\" = '文艺类'"));
    EXPECT_EQ(Texts(QStringLiteral("SELECT ACTION FROM T_AUDIT ORDER BY ID DESC")).value(0), QStringLiteral("修改"));
    EXPECT_TRUE(AuditChain::Verify(*DM->DB).sound);
}

TEST_F(ServerUpgrade, BooksOfANewerVersionAreRefusedUntouched)
{
    // ASSERT stops the test if the upgrade fails, since the later checks need current books to
    // mark as newer.
    ASSERT_TRUE(ServerSchema::Upgrade(ServerUri(), QStringLiteral("admin-os")));
    platform::db::ServerExec(owner, QStringLiteral("UPDATE \"T_VERSION\" SET \"VERSION\" = %1").arg(ServerSchema::kVersion + 1));
    EXPECT_EQ(ServerSchema::VersionProblem(*DM->DB), ServerSchema::NewerText(ServerSchema::kVersion + 1));
    // Books of a later version are left untouched: Upgrade throws platform::Error and the version
    // number stays as set.
    EXPECT_THROW(ServerSchema::Upgrade(ServerUri(), QStringLiteral("admin-os")), platform::Error);
    EXPECT_EQ(ServerSchema::Version(*DM->DB), ServerSchema::kVersion + 1);
}

// Books of version 2 keep every user for the whole office and get the
// associations' table and its policies: a treasurer's role is narrowed once
// the office gives him an association.
class ServerUpgradeFrom2 : public EarlierServerBooks {
protected:
    // Starts from current books, takes away the scopes, periods and receipts, and marks them
    // version 2. T_VERSION, the trail's chain and the grants stay.
    void SetUp() override
    {
        EarlierServerBooks::SetUp();
        WithoutScopes(owner);
        WithoutPeriodsAndReceipts(owner);
        platform::db::ServerExec(owner, QStringLiteral("UPDATE \"T_VERSION\" SET \"VERSION\" = 2"));
    }
};

TEST_F(ServerUpgradeFrom2, TheUpgradeAddsTheScopesWithEveryoneForTheWholeOffice)
{
    const int type = AddType(QStringLiteral("文化类"));
    const int choir = AddDept(QStringLiteral("合唱团"), type);
    // Two associations under one type; only the choir is later given to the treasurer.
    AddDept(QStringLiteral("话剧社"), type);
    EXPECT_EQ(ServerSchema::VersionProblem(*DM->DB), ServerSchema::OlderText(2));
    ASSERT_TRUE(ServerSchema::Upgrade(ServerUri(), QStringLiteral("admin-os")));
    EXPECT_EQ(ServerSchema::Version(*DM->DB), ServerSchema::kVersion);
    // The upgrade gives no user an association, so no treasurer is narrowed yet.
    EXPECT_EQ(Texts(QStringLiteral("SELECT COUNT(*) FROM T_USER_DEPT")), QStringList(QStringLiteral("0")));
    // The upgrade's record holds the old version as its before value and kVersion as its after
    // value.
    EXPECT_EQ(Texts(QStringLiteral("SELECT BEFORE_VALUES || ' ' || AFTER_VALUES FROM T_AUDIT ORDER BY ID DESC")).value(0),
              QStringLiteral("版本 2 版本 %1").arg(ServerSchema::kVersion));
    EXPECT_TRUE(AuditChain::Verify(*DM->DB).sound);

    // This fixture is not a ServerRolesTest, so it makes its own ServerRoles for the treasurer's
    // login role.
    ServerRoles roles(ServerUri());
    roles.Make(QStringLiteral("zhang"), QStringLiteral("varnholt_admin"));
    const int zhang = Insert(QStringLiteral("INSERT INTO T_user (NAME, PASSWORD, \"RIGHT\") VALUES ('ZHANG', 'x', '1')"));
    PGconn* desk = roles.As(QStringLiteral("zhang"));
    // Counts only rows with UPID above 0. Types carry UPID 0, as the type row inserted in
    // ServerUpgrade's SetUp shows.
    const auto depts = [&] {
        const platform::db::ServerResult result =
            platform::db::ServerExec(desk, QStringLiteral("SELECT count(*) FROM \"T_DEPT\" WHERE \"UPID\" > 0"));
        return QString::fromUtf8(PQgetvalue(result.get(), 0, 0));
    };
    // With no row in T_USER_DEPT the treasurer sees both associations. Once the choir is given to
    // him, only that one.
    EXPECT_EQ(depts(), QStringLiteral("2"));
    Sql(QStringLiteral("INSERT INTO T_USER_DEPT (USER_ID, DEPTID) VALUES (%1, %2)").arg(zhang).arg(choir));
    EXPECT_EQ(depts(), QStringLiteral("1"));
}

// Books of version 4: they wrote the trail one row at a time, through one
// trigger per table under the name its triggers now take with their kind of
// write, and their closings kept no sums.
class ServerUpgradeFrom4 : public EarlierServerBooks {
protected:
    // Replaces the waste book's three audit triggers with a single row-level trigger that writes a
    // bare 'row' record per changed row, plus that version's helper functions. It then removes the
    // closing sums and marks the books version 4.
    void SetUp() override
    {
        EarlierServerBooks::SetUp();
        for (const char* kind : {"ADD", "CHANGE", "DELETE"})
            platform::db::ServerExec(owner, QStringLiteral("DROP TRIGGER \"TR_AUDIT_WASTE_%1\" ON \"T_WASTE_BOOK\"")
                                                .arg(QString::fromLatin1(kind)));
        for (const char* statement :
             {"CREATE FUNCTION \"VARNHOLT_AUDIT_VALUES\"(row_values jsonb) RETURNS text LANGUAGE sql AS $$ SELECT row_values::text $$",
              "CREATE FUNCTION \"VARNHOLT_AUDIT_ROW\"() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
              " INSERT INTO \"T_AUDIT\" (\"ACTION\", \"TABLE_NAME\") VALUES ('row', TG_ARGV[0]); RETURN NULL; END $$",
              "CREATE TRIGGER \"TR_AUDIT_WASTE\" AFTER INSERT OR UPDATE OR DELETE ON \"T_WASTE_BOOK\""
              " FOR EACH ROW EXECUTE FUNCTION \"VARNHOLT_AUDIT_ROW\"('T_WASTE_BOOK')"})
            platform::db::ServerExec(owner, QString::fromUtf8(statement));
        WithoutClosingSums(owner);
        platform::db::ServerExec(owner, QStringLiteral("UPDATE \"T_VERSION\" SET \"VERSION\" = 4"));
    }
};

TEST_F(ServerUpgradeFrom4, TheUpgradeWritesEachStatementsRecordsAtOnceAndKeepsThemAsTheyWere)
{
    const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    const int dept = AddDept(QStringLiteral("合唱团"), AddType(QStringLiteral("文化类")));
    const int first = AddEntry(dept, subject, 12.5, QStringLiteral("2024-03-01"));
    const int second = AddEntry(dept, subject, 100, QStringLiteral("2024-03-02"));
    ASSERT_TRUE(ServerSchema::Upgrade(ServerUri(), QStringLiteral("admin-os")));
    // to_regprocedure gives NULL for a function that does not exist, so "t" in the second column
    // means the upgrade removed VARNHOLT_AUDIT_ROW. The first column lists the waste book's audit
    // triggers in name order.
    const platform::db::ServerResult upgraded = platform::db::ServerExec(
        owner, QStringLiteral("SELECT string_agg(tgname, ',' ORDER BY tgname), to_regprocedure('\"VARNHOLT_AUDIT_ROW\"()') IS NULL"
                              " FROM pg_trigger WHERE tgrelid = '\"T_WASTE_BOOK\"'::regclass AND tgname LIKE 'TR_AUDIT%'"));
    EXPECT_STREQ(PQgetvalue(upgraded.get(), 0, 0), "TR_AUDIT_WASTE_ADD,TR_AUDIT_WASTE_CHANGE,TR_AUDIT_WASTE_DELETE");
    EXPECT_STREQ(PQgetvalue(upgraded.get(), 0, 1), "t");

    // One statement's rows, each recorded once, with the values as the rows held them.
    platform::db::ServerExec(owner, QStringLiteral("DELETE FROM \"T_WASTE_BOOK\" WHERE \"DEPTID\" = %1").arg(dept));
    // Deleting two entries in one statement gives two 删除 records, each holding the deleted row as
    // JSON with the amount as stored (12.5, 100) and an empty MEMO1. The placeholders are filled
    // with replaceInStrings because QString::arg numbers by the lowest placeholder in each string,
    // and the second string has %1, %3 and %4 but no %2.
    EXPECT_EQ(Texts(QStringLiteral("SELECT ACTION || ' ' || DEPTID || ' ' || BEFORE_VALUES FROM T_AUDIT"
                                   " WHERE TABLE_NAME='T_WASTE_BOOK' AND ACTION='删除' ORDER BY ID")),
              (QStringList{QStringLiteral("删除 %1 {\"AMOUNT\":\"12.5\",\"DATE\":\"2024-03-01\",\"DEPTID\":\"%1\",\"ID\":\"%2\","
                                          "\"MEMO1\":\"\",\"TYPEID\":\"%3\"}"),
                           QStringLiteral("删除 %1 {\"AMOUNT\":\"100\",\"DATE\":\"2024-03-02\",\"DEPTID\":\"%1\",\"ID\":\"%4\","
                                          "\"MEMO1\":\"\",\"TYPEID\":\"%3\"}")}
                   .replaceInStrings(QStringLiteral("%1"), QString::number(dept))
                   .replaceInStrings(QStringLiteral("%2"), QString::number(first))
                   .replaceInStrings(QStringLiteral("%3"), QString::number(subject))
                   .replaceInStrings(QStringLiteral("%4"), QString::number(second))));
    EXPECT_TRUE(AuditChain::Verify(*DM->DB).sound);
}

TEST_F(ServerUpgradeFrom4, TheClosingsGetTheirSums)
{
    const int type = AddType(QStringLiteral("文化类"));
    const int choir = AddDept(QStringLiteral("合唱团"), type);
    const int fees = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    const int activity = AddSubject(QStringLiteral("活动费"), QStringLiteral("支出"));
    // Income of 1200 on 2006-09-05, and expenses of 0.3 on 2006-12-31 and 50 on 2007-01-01. The
    // period is closed until 2006-12-31.
    AddEntry(choir, fees, 1200, QStringLiteral("2006-09-05"));
    AddEntry(choir, activity, 0.3, QStringLiteral("2006-12-31"));
    AddEntry(choir, activity, 50, QStringLiteral("2007-01-01"));
    Sql(QStringLiteral("INSERT INTO T_PERIOD (DEPTID, CLOSED_UNTIL) VALUES (%1, '2006-12-31')").arg(choir));
    // Counted before the upgrade, to show the sums are filled in without adding trail records.
    const int records = Texts(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT")).value(0).toInt();

    ASSERT_TRUE(ServerSchema::Upgrade(ServerUri(), QStringLiteral("admin-os")));
    // The closing date is inclusive: 1200 income and 0.3 expense, with the 2007 entry left out.
    EXPECT_EQ(Texts(QStringLiteral("SELECT INCOME || '/' || EXPENSE FROM T_PERIOD")), QStringList(QStringLiteral("1200/0.3")));
    // The upgrade's own record only.
    EXPECT_EQ(Texts(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT")).value(0).toInt(), records + 1);
    EXPECT_TRUE(AuditChain::Verify(*DM->DB).sound);
    // A later closing date, by another program.
    platform::db::ServerExec(owner, QStringLiteral("UPDATE \"T_PERIOD\" SET \"CLOSED_UNTIL\" = '2007-01-01'"));
    // After the date moves to 2007-01-01 the sums are recomputed: 0.3 + 50 gives 50.3 expense.
    EXPECT_EQ(Texts(QStringLiteral("SELECT INCOME || '/' || EXPENSE FROM T_PERIOD")), QStringList(QStringLiteral("1200/50.3")));
}
