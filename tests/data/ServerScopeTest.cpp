// What the server itself lets a treasurer's login role do, whatever statement
// it sends (his own psql session): row-level security narrows the books, the
// catalogue and the trail to his associations. Tried as the role through
// libpq; these run on the test server only.
#include "ServerRoles.h"

#include "platform/db/Server.h"

#include <libpq-fe.h>


namespace {

// The first column of every row, joined by ",".
QString Column(PGconn* connection, const QString& statement)
{
    const platform::db::ServerResult result = platform::db::ServerExec(connection, statement);
    QStringList values;
    for (int row = 0; row < PQntuples(result.get()); ++row)
        values << QString::fromUtf8(PQgetvalue(result.get(), row, 0));
    return values.join(QLatin1Char(','));
}

// The number of rows a statement changed.
int Changed(PGconn* connection, const QString& statement)
{
    const platform::db::ServerResult result = platform::db::ServerExec(connection, statement);
    return QString::fromLatin1(PQcmdTuples(result.get())).toInt();
}

} // namespace

// The choir and the drama society, each with an entry, an asset and a record
// in the trail; the treasurer ZHANG keeps the choir, and logs in as the role
// named like him, of right "1" (a member of varnholt_admin, as the users'
// rules make it). The office's KEEPER has no scope.
class ServerScope : public ServerRolesTest {
protected:
    void SetUp() override
    {
        ServerRolesTest::SetUp();
        roles->Make(QStringLiteral("zhang"), QStringLiteral("varnholt_admin"));
        roles->Make(QStringLiteral("keeper"), QStringLiteral("varnholt_admin"));
        type = AddType(QStringLiteral("文化类"));
        choir = AddDept(QStringLiteral("合唱团"), type);
        drama = AddDept(QStringLiteral("话剧社"), type);
        subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        choirEntry = AddEntry(choir, subject, 10, QStringLiteral("2024-03-01"));
        dramaEntry = AddEntry(drama, subject, 20, QStringLiteral("2024-03-02"));
        AddFixed(choir, QStringLiteral("钢琴"), 100, QStringLiteral("2024-01-01"));
        AddFixed(drama, QStringLiteral("幕布"), 200, QStringLiteral("2024-01-02"));
        const int zhang = Insert(QStringLiteral("INSERT INTO T_user (NAME, PASSWORD, \"RIGHT\") VALUES ('ZHANG', 'x', '1')"));
        Sql(QStringLiteral("INSERT INTO T_USER_DEPT (USER_ID, DEPTID) VALUES (%1, %2)").arg(zhang).arg(choir));
        Sql(QStringLiteral("INSERT INTO T_AUDIT (USER_NAME, ACTION, TABLE_NAME, DEPTID, HASH) VALUES"
                           " ('ADMIN', '新增', 'T_WASTE_BOOK', %1, 'a'), ('ADMIN', '新增', 'T_WASTE_BOOK', %2, 'b')")
                .arg(choir)
                .arg(drama));
    }
    int type = 0, choir = 0, drama = 0, subject = 0, choirEntry = 0, dramaEntry = 0;
};

TEST_F(ServerScope, ATreasurersOwnSessionReadsOnlyHisAssociation)
{
    PGconn* zhang = As(QStringLiteral("zhang"));
    const QString choirId = QString::number(choir);
    const struct {
        const char* statement;
        QString rows;
    } cases[] = {
        {R"(SELECT "DEPTID" FROM "T_WASTE_BOOK" ORDER BY "ID")", choirId},
        {R"(SELECT "DEPTID" FROM "T_FIXED_ASSETS" ORDER BY "ID")", choirId},
        {R"(SELECT "ID" FROM "T_DEPT" ORDER BY "ID")", QStringLiteral("%1,%2").arg(type).arg(choir)},
        {R"(SELECT "DEPTID" FROM "T_AUDIT" ORDER BY "ID")", choirId},
        {R"(SELECT "NAME" FROM "T_USER")", QStringLiteral("ZHANG")},
        {R"(SELECT count(*) FROM "T_USER_DEPT")", QStringLiteral("1")},
        // A join or a subquery reaches no more than the table itself.
        {R"(SELECT sum(w."AMOUNT") FROM "T_WASTE_BOOK" w JOIN "T_DEPT" d ON d."ID" = w."DEPTID")", QStringLiteral("10")},
        {R"(SELECT count(*) FROM "T_DEPT" WHERE "ID" IN (SELECT "DEPTID" FROM "T_WASTE_BOOK"))", QStringLiteral("1")},
        // The receipts of his own entries only, names and bytes.
        {R"(SELECT "NAME" FROM "T_ATTACHMENT" ORDER BY "ID")", QStringLiteral("合唱团.pdf")},
        {R"(SELECT count(*) FROM "T_ATTACHMENT_DATA")", QStringLiteral("1")},
    };
    for (const auto& [entry, name] : {std::pair{choirEntry, "合唱团.pdf"}, std::pair{dramaEntry, "话剧社.pdf"}}) {
        const int receipt = Insert(QStringLiteral("INSERT INTO T_ATTACHMENT (TABLE_NAME, ROW_ID, NAME) VALUES"
                                                  " ('T_WASTE_BOOK', %1, '%2')")
                                       .arg(entry)
                                       .arg(QString::fromUtf8(name)));
        Sql(QStringLiteral("INSERT INTO T_ATTACHMENT_DATA (ID, BYTES) VALUES (%1, 'x')").arg(receipt));
    }
    for (const auto& c : cases)
        EXPECT_EQ(Column(zhang, QString::fromUtf8(c.statement)), c.rows) << c.statement;
    // The subjects are everyone's, to enter entries with.
    EXPECT_EQ(Column(zhang, QStringLiteral("SELECT count(*) FROM \"T_WASTE_BOOK_TYPE\"")), QStringLiteral("1"));
}

TEST_F(ServerScope, ATreasurersOwnSessionChangesNothingOfAnotherAssociation)
{
    PGconn* zhang = As(QStringLiteral("zhang"));
    EXPECT_EQ(Changed(zhang, QStringLiteral("UPDATE \"T_WASTE_BOOK\" SET \"AMOUNT\" = 0")), 1);
    EXPECT_EQ(Changed(zhang, QStringLiteral("UPDATE \"T_FIXED_ASSETS\" SET \"NAME\" = 'X'")), 1);
    EXPECT_EQ(Changed(zhang, QStringLiteral("DELETE FROM \"T_WASTE_BOOK\" WHERE \"DEPTID\" = %1").arg(drama)), 0);
    EXPECT_EQ(Changed(zhang, QStringLiteral("UPDATE \"T_DEPT\" SET \"NAME\" = 'X'")), 0);
    EXPECT_EQ(Changed(zhang, QStringLiteral("DELETE FROM \"T_WASTE_BOOK_TYPE\"")), 0);
    const struct {
        const char* what;
        QString statement;
    } refused[] = {
        {"an entry for another", QStringLiteral("INSERT INTO \"T_WASTE_BOOK\" (\"DEPTID\", \"TYPEID\", \"AMOUNT\") VALUES (%1, %2, 5)")
                                     .arg(drama)
                                     .arg(subject)},
        {"his entry moved away", QStringLiteral("UPDATE \"T_WASTE_BOOK\" SET \"DEPTID\" = %1 WHERE \"ID\" = %2").arg(drama).arg(choirEntry)},
        {"an association", QStringLiteral("INSERT INTO \"T_DEPT\" (\"NAME\", \"UPID\") VALUES ('新社', %1)").arg(type)},
        {"a subject", QStringLiteral("INSERT INTO \"T_WASTE_BOOK_TYPE\" (\"NAME\", \"IN_OUT\") VALUES ('拨款', '收入')")},
        {"a wider scope", QStringLiteral("INSERT INTO \"T_USER_DEPT\" (\"USER_ID\", \"DEPTID\") SELECT \"ID\", %1 FROM \"T_USER\"").arg(drama)},
        {"a record of the trail", QStringLiteral("DELETE FROM \"T_AUDIT\"")},
        {"another's login", QStringLiteral("SELECT \"VARNHOLT_KEEP_LOGIN\"('keeper', NULL, '2')")},
        {"another's login gone", QStringLiteral("SELECT \"VARNHOLT_DROP_LOGIN\"('keeper')")},
    };
    for (const auto& r : refused)
        EXPECT_NE(StateOf(zhang, r.statement), QString()) << r.what;
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM(AMOUNT) FROM T_WASTE_BOOK WHERE DEPTID=%1").arg(drama)).toDouble(), 20);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE ID=%1").arg(dramaEntry)).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE NAME='X'")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_USER_DEPT")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT")).toInt(), 2 + 2);  // his two updates
}

// The office's roles and the owner (the tool) see and change everything.
TEST_F(ServerScope, TheOfficeSeesEveryAssociation)
{
    PGconn* keeper = As(QStringLiteral("keeper"));
    EXPECT_EQ(Column(keeper, QStringLiteral("SELECT count(*) FROM \"T_WASTE_BOOK\"")), QStringLiteral("2"));
    EXPECT_EQ(Column(keeper, QStringLiteral("SELECT count(*) FROM \"T_DEPT\"")), QStringLiteral("3"));
    EXPECT_EQ(Column(keeper, QStringLiteral("SELECT count(*) FROM \"T_AUDIT\"")), QStringLiteral("2"));
    EXPECT_EQ(Changed(keeper, QStringLiteral("UPDATE \"T_WASTE_BOOK\" SET \"MEMO1\" = 'checked'")), 2);
    EXPECT_EQ(Changed(owner, QStringLiteral("UPDATE \"T_WASTE_BOOK\" SET \"MEMO1\" = 'seen'")), 2);
}
