// Several desks writing the same entries at once on the test server, each a
// process of this test program with its own connection, through the program's
// own services. These run on the test server only.
#include "DatabaseFixture.h"

#include "data/AuditChain.h"
#include "data/dbmodule.h"
#include "tools/Desks.h"

#include <QCoreApplication>

// A desk that the test below starts: this program again, with this test alone.
TEST(ServerDeskProcess, WritesAsOneDeskWhenStartedAsOne)
{
    if (!Desks::RunAsDeskIfAsked())
        GTEST_SKIP() << "a desk of ServerDesksAtOnce only";
}

class ServerDesksAtOnce : public DataTest {};

TEST_F(ServerDesksAtOnce, NoWriteIsLostAndEachIsRecordedOnce)
{
    const int type = AddType(QStringLiteral("文化类"));
    AddDept(QStringLiteral("合唱团"), type);
    AddDept(QStringLiteral("话剧社"), type);
    AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    const Desks::Contest contest = Desks::Prepare(2, 2);
    constexpr int kDesks = 3;
    constexpr int kWrites = 40;
    const std::vector<Desks::Tally> tallies =
        Desks::Run(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ServerDeskProcess.*")},
                   ServerUri(), kDesks, contest, {0, kWrites});

    int done = 0;
    for (const Desks::Tally& tally : tallies) {
        EXPECT_EQ(int(tally.writeMs.size()), kWrites);
        EXPECT_EQ(tally.failed, 0);
        EXPECT_EQ(tally.added + tally.changed + tally.refused, kWrites);
        done += tally.added + tally.changed;
    }
    EXPECT_EQ(Desks::LostUpdates(contest, tallies), 0);
    // One record per write done, under the desk's name, the chain unbroken.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT WHERE TABLE_NAME='T_WASTE_BOOK'"
                                    " AND USER_NAME LIKE 'DESK%'"))
                  .toInt(),
              done);
    const AuditChain::Verdict verdict = AuditChain::Verify(*DM->DB);
    EXPECT_TRUE(verdict.sound) << verdict.problem.toStdString();
}
