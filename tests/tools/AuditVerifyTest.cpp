// varnholt-db audit --verify on the books of either engine: the file of
// --file, or, with VARNHOLT_TEST_ENGINE=postgresql, books on the test server.
#include "FileDatabase.h"
#include "TestServer.h"

#include "platform/db/PgDialect.h"
#include "platform/db/Server.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Result of one tool run: its exit code and its standard output and error, decoded as UTF-8.
struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

class AuditVerify : public ::testing::Test {
protected:
    void SetUp() override
    {
        // On a server, m_place is {"--database", uri} and goes after the arguments of every tool
        // call, so all calls in a test use the same fresh books. On a file it stays empty, and the
        // tool uses the working directory, where Exec looks for DB.mdb.
        if (TestsOnServer())
            m_place = {QStringLiteral("--database"), TestServer::Instance().NewBooksUri()};
        // After this setup the test expects exactly two audit records.
        ASSERT_EQ(Tool({QStringLiteral("init"), QStringLiteral("--demo")}).exitCode, 0);
        for (const char* name : {"clerk", "guest"})
            ASSERT_EQ(Tool({QStringLiteral("user"), QStringLiteral("add"), QString::fromLatin1(name), QStringLiteral("--right"),
                            QStringLiteral("2"), QStringLiteral("--password"), QStringLiteral("pw")})
                          .exitCode,
                      0);
    }

    ToolRun Tool(QStringList arguments)
    {
        QProcess tool;
        tool.setWorkingDirectory(m_dir.path());
        tool.start(QStringLiteral(VARNHOLT_DB), arguments + m_place);
        // Closing input gives the tool end-of-file at once, so a read from stdin cannot hang the
        // run.
        tool.closeWriteChannel();
        // On timeout the expectation fails, but the partial exit code and output are still
        // returned.
        EXPECT_TRUE(tool.waitForFinished(60000));
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
                QString::fromUtf8(tool.readAllStandardError())};
    }

    // A statement on the books beside the tool, as their owner.
    void Exec(const QString& statement)
    {
        if (!TestsOnServer()) {
            ExecIn(m_dir.filePath(QStringLiteral("DB.mdb")), statement);
            return;
        }
        // The last element of m_place is the server URI.
        PGconn* owner = platform::db::ConnectToServer(m_place.last());
        platform::db::ServerExec(owner, platform::db::PgDialect::ToServer(statement));
        platform::db::DisconnectFromServer(owner);
    }

    QTemporaryDir m_dir;
    QStringList m_place;
};

} // namespace

TEST_F(AuditVerify, ASoundTrailPassesAndAForgedOrDeletedRecordIsNamed)
{
    const ToolRun sound = Tool({QStringLiteral("audit"), QStringLiteral("--verify")});
    EXPECT_EQ(sound.exitCode, 0) << sound.err.toStdString();
    EXPECT_TRUE(sound.out.contains(QStringLiteral("审计记录完好：共 2 条"))) << sound.out.toStdString();

    // Plain `audit` prints one non-empty line per record, so two lines match the two verified
    // records.
    const QStringList ids = Tool({QStringLiteral("audit")}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(ids.size(), 2);
    // Forging the oldest record breaks the trail at its start, so verify reports zero sound
    // records before the break.
    Exec(QStringLiteral("UPDATE T_AUDIT SET USER_NAME='ADMIN' WHERE ID=(SELECT MIN(ID) FROM T_AUDIT)"));
    const ToolRun forged = Tool({QStringLiteral("audit"), QStringLiteral("--verify")});
    EXPECT_EQ(forged.exitCode, 1);
    EXPECT_TRUE(forged.err.contains(QStringLiteral("接不上"))) << forged.err.toStdString();
    EXPECT_TRUE(forged.err.contains(QStringLiteral("在它之前的 0 条记录完好"))) << forged.err.toStdString();

    // The oldest record is now deleted. The chain still fails to link, because the next record no
    // longer follows a sound predecessor.
    Exec(QStringLiteral("DELETE FROM T_AUDIT WHERE ID=(SELECT MIN(ID) FROM T_AUDIT)"));
    const ToolRun deleted = Tool({QStringLiteral("audit"), QStringLiteral("--verify")});
    EXPECT_EQ(deleted.exitCode, 1);
    EXPECT_TRUE(deleted.err.contains(QStringLiteral("接不上"))) << deleted.err.toStdString();
}
