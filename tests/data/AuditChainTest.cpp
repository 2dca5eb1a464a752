// The chain of the audit trail, on the file and on the server: every record
// written by the program (or, on a server, by its triggers) follows the one
// before, and a record changed, removed or slipped in afterwards is found.
#include "DatabaseFixture.h"

#include "data/AuditChain.h"
#include "data/BookCopy.h"
#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "platform/db/Connection.h"

#include <QDir>

class AuditChainTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        const int type = AddType(QStringLiteral("文化类"));
        FinanceItem->AddDept(DeptOf(QStringLiteral("合唱团"), type, QStringLiteral("王"), QString(), QString(),
                                    QStringLiteral("2003-12-14")));
        FinanceItem->AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        const int dept = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_DEPT")).toInt();
        const int subject = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_WASTE_BOOK_TYPE")).toInt();
        for (const char* amount : {"10", "20.50", "30"})
            Account->AddWasteEntry(EntryOf(dept, QStringLiteral("2024-03-02"), subject, QString::fromLatin1(amount),
                                           QStringLiteral("会费")));
        ids = Texts(QStringLiteral("SELECT ID FROM T_AUDIT ORDER BY ID"));
    }

    AuditChain::Verdict Verify() { return AuditChain::Verify(*DM->DB); }

    QStringList ids;
};

TEST_F(AuditChainTest, TheProgramsWritesMakeASoundChainWhoseHeadIsTheNewestRecord)
{
    ASSERT_EQ(ids.size(), 5);
    const AuditChain::Verdict verdict = Verify();
    EXPECT_TRUE(verdict.sound) << verdict.problem.toStdString();
    EXPECT_EQ(verdict.records, 5);
    EXPECT_EQ(verdict.head, Scalar(QStringLiteral("SELECT HASH FROM T_AUDIT WHERE ID=") + ids.last()).toString());
    EXPECT_EQ(AuditChain::Head(*DM->DB), verdict.head);
}

TEST_F(AuditChainTest, AChangedRemovedOrForgedRecordIsTheFirstOneFound)
{
    // Each case on three new records after a sound trail: the first, second
    // and third of them.
    const struct {
        const char* what;
        const char* statement;
        int firstBad;  // 3: the forged record
    } tampering[] = {
        {"changed", "UPDATE T_AUDIT SET USER_NAME='SOMEONE' WHERE ID={second}", 1},
        {"removed", "DELETE FROM T_AUDIT WHERE ID={second}", 2},
        {"forged", "INSERT INTO T_AUDIT (ID, AUDIT_TIME, USER_NAME, ACTION, TABLE_NAME, HASH) "
                   "SELECT {forged}, AUDIT_TIME, USER_NAME, ACTION, TABLE_NAME, HASH FROM T_AUDIT WHERE ID={third}", 3},
    };
    const QString entry = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_WASTE_BOOK")).toString();
    for (const auto& t : tampering) {
        SCOPED_TRACE(t.what);
        for (const char* memo : {"一", "二", "三"})
            Account->ModifyWasteEntry(
                EntryOf(Scalar(QStringLiteral("SELECT DEPTID FROM T_WASTE_BOOK WHERE ID=") + entry).toInt(),
                        QStringLiteral("2024-03-02"),
                        Scalar(QStringLiteral("SELECT TYPEID FROM T_WASTE_BOOK WHERE ID=") + entry).toInt(),
                        QStringLiteral("30"), QString::fromUtf8(memo), entry.toInt()));
        const QStringList last = Texts(QStringLiteral("SELECT ID FROM T_AUDIT ORDER BY ID DESC LIMIT 3"));
        ASSERT_EQ(last.size(), 3);
        const QStringList three{last[2], last[1], last[0]};
        const QString forged = QString::number(three[2].toInt() + 1000);
        Sql(QString::fromUtf8(t.statement)
                .replace(QStringLiteral("{second}"), three[1])
                .replace(QStringLiteral("{third}"), three[2])
                .replace(QStringLiteral("{forged}"), forged));
        const QString firstBad = t.firstBad == 3 ? forged : three[t.firstBad];
        const AuditChain::Verdict verdict = Verify();
        EXPECT_FALSE(verdict.sound);
        EXPECT_EQ(verdict.firstBadId, firstBad);
        EXPECT_TRUE(verdict.problem.contains(firstBad)) << verdict.problem.toStdString();
        // The trail is sound again without the records from the first bad one on.
        Sql(QStringLiteral("DELETE FROM T_AUDIT WHERE ID>=") + firstBad);
        ASSERT_TRUE(Verify().sound);
    }
}

// A backup holds the trail with its chain: the copy's head is the books' head,
// and the copy's chain is sound on its own, whichever engine the books are on.
TEST_F(AuditChainTest, ABackupCarriesTheChainAndItsHead)
{
    const QString copy = QDir(Dir()).filePath(QStringLiteral("copy.mdb"));
    BookCopy::WriteFile(*DM->DB, copy);
    const std::unique_ptr<platform::db::Connection> backup = BookCopy::ConnectionTo(copy);
    const AuditChain::Verdict verdict = AuditChain::Verify(*backup);
    EXPECT_TRUE(verdict.sound) << verdict.problem.toStdString();
    EXPECT_EQ(verdict.records, 5);
    EXPECT_EQ(verdict.head, AuditChain::Head(*DM->DB));
}
