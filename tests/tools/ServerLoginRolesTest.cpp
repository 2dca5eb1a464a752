// The companion tool keeps a login role of the server's own for every user of
// books on a server. These run on the test server only.
#include "TestServer.h"

#include "data/ServerSchema.h"
#include "platform/db/Server.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ServerLoginRoles : public ::testing::Test {
protected:
    // The owner's own connection to the test server, used to inspect the login roles directly,
    // apart from the tool.
    void SetUp() override { m_owner = platform::db::ConnectToServer(TestServer::Instance().Uri()); }
    void TearDown() override { platform::db::DisconnectFromServer(m_owner); }

    // The tool's exit code and standard output.
    std::pair<int, QString> Tool(const QStringList& arguments)
    {
        QProcess tool;
        // The tool runs in the temporary folder, so init creates DB.mdb there and copy --from
        // DB.mdb reads that file.
        tool.setWorkingDirectory(m_dir.path());
        tool.start(QStringLiteral(VARNHOLT_DB), arguments);
        // Standard input is closed at once, so any read of it by the tool finds the end of input
        // instead of waiting.
        tool.closeWriteChannel();
        EXPECT_TRUE(tool.waitForFinished(60000));
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput())};
    }

    QTemporaryDir m_dir;
    PGconn* m_owner = nullptr;
};

} // namespace

TEST_F(ServerLoginRoles, ACopyToAServerGivesEveryUserARoleWithAOneTimePasswordPrintedOnce)
{
    // init creates DB.mdb with the first user treasurer, of the default right 1.
    ASSERT_EQ(Tool({QStringLiteral("init"), QStringLiteral("--user"), QStringLiteral("treasurer")}).first, 0);
    ASSERT_EQ(Tool({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("reader"), QStringLiteral("--right"),
                    QStringLiteral("2"), QStringLiteral("--password"), QStringLiteral("pw")})
                  .first,
              0);
    const QString uri = TestServer::Instance().NewBooksUri();
    // The copy goes to fresh books on the test server, which must not hold books yet.
    const auto [code, out] = Tool({QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("DB.mdb"),
                                   QStringLiteral("--to"), uri});
    ASSERT_EQ(code, 0) << out.toStdString();
    // The output must end with one line per user: the upper-case name, a tab and 16 characters of
    // letters or the digits 2 to 9, with nothing after the READER line.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\nTREASURER\t[A-Za-z2-9]{16}\nREADER\t[A-Za-z2-9]{16}\n$"))
                    .match(out)
                    .hasMatch())
        << out.toStdString();
    // Each role carries the user's right: 1 from init's default, 2 as given to user add.
    EXPECT_EQ(ServerSchema::RightOf(m_owner, QStringLiteral("TREASURER")), QStringLiteral("1"));
    EXPECT_EQ(ServerSchema::RightOf(m_owner, QStringLiteral("READER")), QStringLiteral("2"));

    // The person's own password from then on; a removed user's role is gone.
    EXPECT_EQ(Tool({QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("reader"), QStringLiteral("--password"),
                    QStringLiteral("own"), QStringLiteral("--database"), uri})
                  .first,
              0);
    // Removing the user through the tool must also drop the user's login role on the server.
    EXPECT_EQ(Tool({QStringLiteral("user"), QStringLiteral("remove"), QStringLiteral("reader"), QStringLiteral("--database"),
                    uri})
                  .first,
              0);
    EXPECT_FALSE(ServerSchema::RoleExists(m_owner, QStringLiteral("READER")));
    EXPECT_TRUE(ServerSchema::RoleExists(m_owner, QStringLiteral("TREASURER")));
}
