// What the server lets each role do with the books, tried as that role through
// libpq: the group roles' rights are the server's, not the program's advice.
// These run on the test server only.
#include "DatabaseFixture.h"

#include "data/ServerSchema.h"
#include "platform/db/Server.h"

#include <libpq-fe.h>

namespace {

// A login role of the test server, made once, in one of the group roles.
void MakeRole(PGconn* owner, const QString& role, const QString& group)
{
    platform::db::ServerExec(owner, QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1')"
                                                   " THEN CREATE ROLE %1 LOGIN IN ROLE %2; END IF; END $$")
                                        .arg(role, group));
}

// The SQLSTATE of a statement run as a role: "" when the server ran it.
QString StateOf(PGconn* connection, const QString& statement)
{
    try {
        platform::db::ServerExec(connection, statement);
        return QString();
    } catch (const platform::db::ServerError& error) {
        return error.State();
    }
}

const QString kRefused = QStringLiteral("42501");  // insufficient privilege

} // namespace

class ServerRights : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        owner = platform::db::ConnectToServer(ServerUri());
        MakeRole(owner, QStringLiteral("reader"), QStringLiteral("varnholt_read"));
        MakeRole(owner, QStringLiteral("editor"), QStringLiteral("varnholt_edit"));
        MakeRole(owner, QStringLiteral("keeper"), QStringLiteral("varnholt_admin"));
        type = AddType(QStringLiteral("文化类"));
        dept = AddDept(QStringLiteral("合唱团"), type);
        subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    }
    void TearDown() override
    {
        for (PGconn* desk : desks)
            platform::db::DisconnectFromServer(desk);
        platform::db::DisconnectFromServer(owner);
        DataTest::TearDown();
    }

    // A desk logged in as the role, on these books.
    PGconn* As(const QString& role)
    {
        QString uri = ServerUri();
        uri.replace(QStringLiteral("//varnholt@"), QStringLiteral("//%1@").arg(role));
        desks.push_back(platform::db::ConnectToServer(uri));
        return desks.back();
    }

    PGconn* owner = nullptr;
    std::vector<PGconn*> desks;
    int type = 0, dept = 0, subject = 0;
};

TEST_F(ServerRights, AReaderReadsTheBooksButTheServerRefusesEveryWrite)
{
    PGconn* reader = As(QStringLiteral("reader"));
    EXPECT_EQ(StateOf(reader, QStringLiteral("SELECT \"NAME\" FROM \"T_DEPT\"")), QString());
    EXPECT_EQ(StateOf(reader, QStringLiteral("SELECT \"NAME\", \"RIGHT\" FROM \"T_USER\"")), QString());
    EXPECT_EQ(StateOf(reader, QStringLiteral("UPDATE \"T_DEPT\" SET \"NAME\" = 'X'")), kRefused);
    EXPECT_EQ(StateOf(reader, QStringLiteral("INSERT INTO \"T_WASTE_BOOK\" (\"DEPTID\", \"TYPEID\", \"AMOUNT\")"
                                             " VALUES (%1, %2, 5)").arg(dept).arg(subject)),
              kRefused);
    EXPECT_EQ(StateOf(reader, QStringLiteral("UPDATE \"T_USER\" SET \"RIGHT\" = '1'")), kRefused);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK")).toInt(), 0);
}

TEST_F(ServerRights, NoDeskRoleSeesAPasswordNorRewritesTheTrailOrTheUsers)
{
    for (const char* role : {"reader", "editor", "keeper"}) {
        SCOPED_TRACE(role);
        PGconn* desk = As(QString::fromLatin1(role));
        EXPECT_EQ(StateOf(desk, QStringLiteral("SELECT \"PASSWORD\" FROM \"T_USER\"")), kRefused);
        EXPECT_EQ(StateOf(desk, QStringLiteral("SELECT * FROM \"T_USER\"")), kRefused);
        for (const char* statement : {"UPDATE \"T_AUDIT\" SET \"USER_NAME\" = 'X'", "DELETE FROM \"T_AUDIT\"",
                                      "TRUNCATE \"T_AUDIT\"", "INSERT INTO \"T_AUDIT\" (\"ACTION\") VALUES ('X')",
                                      "TRUNCATE \"T_WASTE_BOOK\"", "DROP TABLE \"T_WASTE_BOOK\"",
                                      "ALTER TABLE \"T_WASTE_BOOK\" DISABLE TRIGGER \"TR_AUDIT_WASTE\"",
                                      "SET session_replication_role = replica"})
            EXPECT_NE(StateOf(desk, QString::fromUtf8(statement)), QString()) << statement;
    }
    EXPECT_EQ(StateOf(As(QStringLiteral("editor")), QStringLiteral("UPDATE \"T_USER\" SET \"RIGHT\" = '1'")), kRefused);
}

// An editor's write is recorded by the server under the name the desk logged
// in as and with the server's clock, whatever the desk claims.
TEST_F(ServerRights, AnEditorsWriteIsRecordedUnderItsOwnNameAndTheServersTime)
{
    PGconn* editor = As(QStringLiteral("editor"));
    platform::db::ServerExec(editor, QStringLiteral("BEGIN"));
    platform::db::ServerExec(editor, QStringLiteral("SELECT set_config('varnholt.actor', '1' || chr(31) || 'ADMIN', true),"
                                                    " set_config('varnholt.audit_time', '2001-01-01 00:00:00', true),"
                                                    " set_config('varnholt.action', '新增', true)"));
    platform::db::ServerExec(editor, QStringLiteral("SET TimeZone = 'Pacific/Kiritimati'"));
    platform::db::ServerExec(editor, QStringLiteral("UPDATE \"T_DEPT\" SET \"MANAGER\" = '李' WHERE \"ID\" = %1").arg(dept));
    platform::db::ServerExec(editor, QStringLiteral("COMMIT"));
    EXPECT_EQ(Texts(QStringLiteral("SELECT USER_NAME || '|' || ACTION || '|' || TABLE_NAME || '|' || ROW_ID FROM T_AUDIT")),
              QStringList{QStringLiteral("editor|修改|T_DEPT|%1").arg(dept)});
    const QDateTime recorded = QDateTime::fromString(Scalar(QStringLiteral("SELECT AUDIT_TIME FROM T_AUDIT")).toString(),
                                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const platform::db::ServerResult now =
        platform::db::ServerExec(owner, QStringLiteral("SELECT to_char(now(), 'YYYY-MM-DD HH24:MI:SS')"));
    const QDateTime serverNow =
        QDateTime::fromString(QString::fromUtf8(PQgetvalue(now.get(), 0, 0)), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_LE(qAbs(recorded.secsTo(serverNow)), 60);
}

TEST_F(ServerRights, AUsersRightIsReadFromTheServersRoles)
{
    EXPECT_EQ(ServerSchema::RightOf(owner, QStringLiteral("reader")), QStringLiteral("2"));
    EXPECT_EQ(ServerSchema::RightOf(owner, QStringLiteral("editor")), QStringLiteral("1"));
    EXPECT_EQ(ServerSchema::RightOf(owner, QStringLiteral("keeper")), QStringLiteral("1"));
    EXPECT_EQ(ServerSchema::RightOf(owner, QStringLiteral("nobody")), QString());
    platform::db::ServerExec(owner, QStringLiteral("REVOKE varnholt_edit FROM editor"));
    platform::db::ServerExec(owner, QStringLiteral("GRANT varnholt_read TO editor"));
    EXPECT_EQ(ServerSchema::RightOf(As(QStringLiteral("reader")), QStringLiteral("editor")), QStringLiteral("2"));
    platform::db::ServerExec(owner, QStringLiteral("REVOKE varnholt_read FROM editor"));
    platform::db::ServerExec(owner, QStringLiteral("GRANT varnholt_edit TO editor"));
}
