// What the server lets each role do with the books, tried as that role through
// libpq: the group roles' rights are the server's, not the program's advice.
// These run on the test server only.
#include "ServerRoles.h"

#include "data/AuditChain.h"
#include "data/ServerSchema.h"
#include "data/dbmodule.h"
#include "platform/db/Server.h"

#include <libpq-fe.h>


namespace {
// SQLSTATE 42501 is PostgreSQL's insufficient_privilege code. The tests compare StateOf's result
// with it where only a refusal for lack of rights will do, and with an empty string where the
// statement must go through.
const QString kRefused = QStringLiteral("42501");  // insufficient privilege
} // namespace

// Builds on ServerRolesTest's server and roles. It makes one login role in each of the three group
// roles, plus one type, association and subject row for the tests to write against.
class ServerRights : public ServerRolesTest {
protected:
    void SetUp() override
    {
        ServerRolesTest::SetUp();
        // Each login role is made a member of one group role, so what it may do comes from that
        // group's grants on the server.
        roles->Make(QStringLiteral("reader"), QStringLiteral("varnholt_read"));
        roles->Make(QStringLiteral("editor"), QStringLiteral("varnholt_edit"));
        roles->Make(QStringLiteral("keeper"), QStringLiteral("varnholt_admin"));
        // The association is created under the type, so the type is added first. The ids are kept
        // for the statements the roles send.
        type = AddType(QStringLiteral("文化类"));
        dept = AddDept(QStringLiteral("合唱团"), type);
        subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    }
    // Row ids returned by the Add helpers; they are zero until SetUp has run.
    int type = 0, dept = 0, subject = 0;
};

TEST_F(ServerRights, AReaderReadsTheBooksButTheServerRefusesEveryWrite)
{
    PGconn* reader = As(QStringLiteral("reader"));
    EXPECT_EQ(StateOf(reader, QStringLiteral("SELECT \"NAME\" FROM \"T_DEPT\"")), QString());
    // NAME and RIGHT of T_USER may be read while PASSWORD may not (see the next test), so the
    // grants on T_USER are per column.
    EXPECT_EQ(StateOf(reader, QStringLiteral("SELECT \"NAME\", \"RIGHT\" FROM \"T_USER\"")), QString());
    EXPECT_EQ(StateOf(reader, QStringLiteral("UPDATE \"T_DEPT\" SET \"NAME\" = 'X'")), kRefused);
    EXPECT_EQ(StateOf(reader, QStringLiteral("INSERT INTO \"T_WASTE_BOOK\" (\"DEPTID\", \"TYPEID\", \"AMOUNT\")"
                                             " VALUES (%1, %2, 5)").arg(dept).arg(subject)),
              kRefused);
    EXPECT_EQ(StateOf(reader, QStringLiteral("UPDATE \"T_USER\" SET \"RIGHT\" = '1'")), kRefused);
    // Checked through the fixture's own query, not the reader's: the refused insert left no entry
    // behind.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK")).toInt(), 0);
}

TEST_F(ServerRights, NoDeskRoleSeesAPasswordNorRewritesTheTrailOrTheUsers)
{
    // Every desk role is checked, the keeper included, so a grant that exposes passwords or the
    // trail to any group fails here. SCOPED_TRACE names the role in a failure.
    for (const char* role : {"reader", "editor", "keeper"}) {
        SCOPED_TRACE(role);
        PGconn* desk = As(QString::fromLatin1(role));
        EXPECT_EQ(StateOf(desk, QStringLiteral("SELECT \"PASSWORD\" FROM \"T_USER\"")), kRefused);
        // SELECT * needs the right on every column, PASSWORD included, so the whole query is
        // refused rather than returning the other columns.
        EXPECT_EQ(StateOf(desk, QStringLiteral("SELECT * FROM \"T_USER\"")), kRefused);
        // For these statements any error counts, so the check is only that the state is not empty,
        // not that it is 42501.
        for (const char* statement : {"UPDATE \"T_AUDIT\" SET \"USER_NAME\" = 'X'", "DELETE FROM \"T_AUDIT\"",
                                      "TRUNCATE \"T_AUDIT\"", "INSERT INTO \"T_AUDIT\" (\"ACTION\") VALUES ('X')",
                                      "TRUNCATE \"T_WASTE_BOOK\"", "DROP TABLE \"T_WASTE_BOOK\"",
                                      "ALTER TABLE \"T_WASTE_BOOK\" DISABLE TRIGGER \"TR_AUDIT_WASTE_ADD\"",
                                      "SET session_replication_role = replica"})
            EXPECT_NE(StateOf(desk, QString::fromUtf8(statement)), QString()) << statement;
    }
    // An editor may write the books but may still not change a user's RIGHT column.
    EXPECT_EQ(StateOf(As(QStringLiteral("editor")), QStringLiteral("UPDATE \"T_USER\" SET \"RIGHT\" = '1'")), kRefused);
}

// An editor's write is recorded by the server under the name the desk logged
// in as and with the server's clock, whatever the desk claims.
TEST_F(ServerRights, AnEditorsWriteIsRecordedUnderItsOwnNameAndTheServersTime)
{
    PGconn* editor = As(QStringLiteral("editor"));
    // set_config with true as its third argument lasts only for the current transaction, so the
    // claims and the update must share this transaction.
    platform::db::ServerExec(editor, QStringLiteral("BEGIN"));
    // The desk claims another actor, a time in 2001 and an action of its choosing. The expected
    // record below carries none of the three.
    platform::db::ServerExec(editor, QStringLiteral("SELECT set_config('varnholt.actor', '1' || chr(31) || 'ADMIN', true),"
                                                    " set_config('varnholt.audit_time', '2001-01-01 00:00:00', true),"
                                                    " set_config('varnholt.action', '新增', true)"));
    // Kiritimati is UTC+14, so a time taken from this session's zone would be hours away from the
    // owner's clock and would fail the 60-second check.
    platform::db::ServerExec(editor, QStringLiteral("SET TimeZone = 'Pacific/Kiritimati'"));
    platform::db::ServerExec(editor, QStringLiteral("UPDATE \"T_DEPT\" SET \"MANAGER\" = '李' WHERE \"ID\" = %1").arg(dept));
    platform::db::ServerExec(editor, QStringLiteral("COMMIT"));
    // Exactly one record is expected: the login role's name, the server's own action word for an
    // update rather than the one the desk set, the table and the row's id.
    EXPECT_EQ(Texts(QStringLiteral("SELECT USER_NAME || '|' || ACTION || '|' || TABLE_NAME || '|' || ROW_ID FROM T_AUDIT")),
              QStringList{QStringLiteral("editor|修改|T_DEPT|%1").arg(dept)});
    const QDateTime recorded = QDateTime::fromString(Scalar(QStringLiteral("SELECT AUDIT_TIME FROM T_AUDIT")).toString(),
                                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const platform::db::ServerResult now =
        platform::db::ServerExec(owner, QStringLiteral("SELECT to_char(now(), 'YYYY-MM-DD HH24:MI:SS')"));
    const QDateTime serverNow =
        QDateTime::fromString(QString::fromUtf8(PQgetvalue(now.get(), 0, 0)), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Sixty seconds leaves room for the test's run time while still catching the claimed 2001 time
    // or a shift by the session's zone.
    EXPECT_LE(qAbs(recorded.secsTo(serverNow)), 60);
}

// The records' link in the chain is the server's to queue: a desk that marks
// its transaction as linked already still has its records linked at commit.
TEST_F(ServerRights, ADeskCannotKeepItsRecordsOutOfTheChain)
{
    PGconn* editor = As(QStringLiteral("editor"));
    platform::db::ServerExec(editor, QStringLiteral("BEGIN"));
    // Setting the flag before each update tries to make the server treat the link as already
    // queued, so that neither write would be chained.
    platform::db::ServerExec(editor, QStringLiteral("SELECT set_config('varnholt.link_queued', 'on', true)"));
    platform::db::ServerExec(editor, QStringLiteral("UPDATE \"T_DEPT\" SET \"MANAGER\" = '李' WHERE \"ID\" = %1").arg(dept));
    platform::db::ServerExec(editor, QStringLiteral("SELECT set_config('varnholt.link_queued', 'on', true)"));
    platform::db::ServerExec(editor, QStringLiteral("UPDATE \"T_DEPT\" SET \"MANAGER\" = '王' WHERE \"ID\" = %1").arg(dept));
    platform::db::ServerExec(editor, QStringLiteral("COMMIT"));
    // No record may be left without a HASH, and there must be one record per update.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT WHERE HASH IS NULL")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT")).toInt(), 2);
    EXPECT_TRUE(AuditChain::Verify(*DM->DB).sound);
}

TEST_F(ServerRights, AUsersRightIsReadFromTheServersRoles)
{
    // The group decides the right: varnholt_read gives "2", varnholt_edit and varnholt_admin both
    // give "1", and an unknown role gives an empty string.
    EXPECT_EQ(ServerSchema::RightOf(owner, QStringLiteral("reader")), QStringLiteral("2"));
    EXPECT_EQ(ServerSchema::RightOf(owner, QStringLiteral("editor")), QStringLiteral("1"));
    EXPECT_EQ(ServerSchema::RightOf(owner, QStringLiteral("keeper")), QStringLiteral("1"));
    EXPECT_EQ(ServerSchema::RightOf(owner, QStringLiteral("nobody")), QString());
    // Moves editor from the edit group to the read group and asks through the reader's connection,
    // so the answer follows the current membership whoever asks. The last two statements put
    // editor back.
    platform::db::ServerExec(owner, QStringLiteral("REVOKE varnholt_edit FROM editor"));
    platform::db::ServerExec(owner, QStringLiteral("GRANT varnholt_read TO editor"));
    EXPECT_EQ(ServerSchema::RightOf(As(QStringLiteral("reader")), QStringLiteral("editor")), QStringLiteral("2"));
    platform::db::ServerExec(owner, QStringLiteral("REVOKE varnholt_read FROM editor"));
    platform::db::ServerExec(owner, QStringLiteral("GRANT varnholt_edit TO editor"));
}

// A person's login role: the server keeps only a SCRAM verifier of the
// password, never the text; the role's group gives the right.
TEST_F(ServerRights, APersonsLoginRoleKeepsOnlyTheServersVerifierAndItsGroupsRight)
{
    // Reads the stored verifier from pg_authid with the name passed as a parameter, so names with
    // spaces need no quoting. "(none)" stands for a missing role.
    const auto verifier = [this](const QString& role) {
        const platform::db::ServerResult row = platform::db::ServerExec(
            owner, QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = $1"), {role});
        return PQntuples(row.get()) == 0 ? QStringLiteral("(none)") : QString::fromUtf8(PQgetvalue(row.get(), 0, 0));
    };
    // The name with a space and CJK characters is used as it stands.
    ServerSchema::AddLoginRole(owner, QStringLiteral("王 ANNA"), QStringLiteral("Geheim-1"), QStringLiteral("2"));
    ServerSchema::AddLoginRole(owner, QStringLiteral("BOSS"), QStringLiteral("Geheim-2"), QStringLiteral("1"));
    const QString first = verifier(QStringLiteral("王 ANNA"));
    EXPECT_TRUE(first.startsWith(QLatin1String("SCRAM-SHA-256$"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QLatin1String("Geheim")));
    EXPECT_EQ(ServerSchema::RightOf(owner, QStringLiteral("王 ANNA")), QStringLiteral("2"));
    EXPECT_EQ(ServerSchema::RightOf(owner, QStringLiteral("BOSS")), QStringLiteral("1"));

    ServerSchema::SetLoginPassword(owner, QStringLiteral("王 ANNA"), QStringLiteral("Neu-3"));
    EXPECT_NE(verifier(QStringLiteral("王 ANNA")), first);
    EXPECT_TRUE(verifier(QStringLiteral("王 ANNA")).startsWith(QLatin1String("SCRAM-SHA-256$")));

    // Twenty-two copies of a three-byte UTF-8 character make a 66-byte name, longer than the 63
    // bytes PostgreSQL keeps of a role name. AddLoginRole must throw platform::Error for it.
    EXPECT_THROW(ServerSchema::AddLoginRole(owner, QString(22, QChar(0x738B)), QStringLiteral("x"), QStringLiteral("2")),
                 platform::Error);
    for (const char* role : {"王 ANNA", "BOSS"}) {
        ServerSchema::DropLoginRole(owner, QString::fromUtf8(role));
        EXPECT_EQ(verifier(QString::fromUtf8(role)), QStringLiteral("(none)"));
        EXPECT_EQ(ServerSchema::RightOf(owner, QString::fromUtf8(role)), QString());
    }
}

TEST_F(ServerRights, AOneTimePasswordIsRandomAndExpiresUntilThePersonSetsTheirOwn)
{
    // Returns the role's expiry as text, or an empty string when none is set. It reads row 0, so
    // the role must exist.
    const auto validUntil = [this](const QString& role) {
        const platform::db::ServerResult row = platform::db::ServerExec(
            owner, QStringLiteral("SELECT COALESCE(rolvaliduntil::text, '') FROM pg_roles WHERE rolname = $1"), {role});
        return QString::fromUtf8(PQgetvalue(row.get(), 0, 0));
    };
    const QString first = ServerSchema::AddOneTimeLoginRole(owner, QStringLiteral("COPIED1"), QStringLiteral("1"));
    const QString second = ServerSchema::AddOneTimeLoginRole(owner, QStringLiteral("COPIED2"), QStringLiteral("2"));
    // The one-time password has 16 characters and differs between the two calls.
    EXPECT_EQ(first.size(), 16);
    EXPECT_NE(first, second);
    EXPECT_TRUE(ServerSchema::RoleExists(owner, QStringLiteral("COPIED1")));
    EXPECT_FALSE(validUntil(QStringLiteral("COPIED1")).isEmpty());
    EXPECT_EQ(ServerSchema::RightOf(owner, QStringLiteral("COPIED2")), QStringLiteral("2"));
    ServerSchema::SetLoginPassword(owner, QStringLiteral("COPIED1"), QStringLiteral("own"));
    // Once the person sets a password the expiry becomes infinity, so the login no longer lapses.
    EXPECT_EQ(validUntil(QStringLiteral("COPIED1")), QStringLiteral("infinity"));
    for (const char* role : {"COPIED1", "COPIED2"})
        ServerSchema::DropLoginRole(owner, QString::fromLatin1(role));
}
