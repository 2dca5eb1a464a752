// Receipts attached to entries and assets: stored with their name, type, size
// and SHA-256 and their bytes exactly; refused over 20 MB, empty or unreadable;
// gone with their row in the same transaction; named and hashed in the trail,
// never with their bytes; carried byte for byte by backups and copies.
#include "DatabaseFixture.h"
#include "TestServer.h"

#include "data/BookCopy.h"
#include "data/Catalogue.h"
#include "data/Ledger.h"
#include "data/Periods.h"
#include "data/Receipts.h"
#include "data/dbmodule.h"
#include "platform/db/Connection.h"

#include <QCryptographicHash>
#include <QFile>

namespace {
// Every byte value, NUL and invalid UTF-8 among them, in a pattern that shows
// any byte shifted, dropped or re-encoded.
QByteArray Scan(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Since 7 is odd, i*7 walks all 256 byte values, NUL included, within each block of 256. i/256
    // then shifts each later block: i=0 gives 0 while i=256 gives (1792+1)&0xff = 1. So a slip of
    // one whole block still changes the bytes.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xff);
    return bytes;
}
} // namespace

class ReceiptsTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        // Each test gets one type, one association of it and one income subject, and their IDs
        // stay in the fields below.
        type = AddType(QStringLiteral("文化类"));
        dept = AddDept(QStringLiteral("合唱团"), type);
        subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = Dir() + QLatin1Char('/') + name;
        QFile file(path);
        // This is EXPECT rather than ASSERT because a gtest ASSERT cannot return from a function
        // that yields a value. On failure the path is still returned and the test goes on, marked
        // failed.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    Receipts::File Checked(const QString& name, const QByteArray& bytes)
    {
        // Receipts go through Receipts::Read, as the program would read them. The file name is
        // added to the failure message if any problem is reported.
        const Receipts::File file = Receipts::Read(WriteFile(name, bytes));
        EXPECT_EQ(file.problem, Receipts::Problem::None) << name.toStdString();
        return file;
    }

    // The table name is joined in unquoted, so only the fixed table names used in these tests are
    // passed.
    int Count(const QString& table) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    int type = 0, dept = 0, subject = 0;
};

TEST_F(ReceiptsTest, AnEntrysReceiptsAreKeptByteForByteAndGoWithIt)
{
    // 300000 bytes run over more than a thousand blocks of 256, so a byte re-encoded or dropped
    // anywhere in a large file shows up.
    const QByteArray scan = Scan(300000);
    const QByteArray pdf = QByteArrayLiteral("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n");
    CashEntry entry = EntryOf(dept, QStringLiteral("2024-03-05"), subject, QStringLiteral("12.50"));
    // The name holds CJK characters, a space and an apostrophe, to show that the name is stored
    // exactly as given.
    entry.receipts = {Checked(QStringLiteral("收据 O'Neil.jpg"), scan), Checked(QStringLiteral("发票.pdf"), pdf)};
    const Outcome added = Ledger::AddEntry(*DM->DB, entry);
    ASSERT_TRUE(added.Done());

    // Receipts are found by their row's table name and ID. The checks below expect them back in
    // the order they were attached.
    const std::vector<Receipts::Receipt> receipts = Receipts::Of(*DM->DB, QStringLiteral("T_WASTE_BOOK"), added.added);
    ASSERT_EQ(receipts.size(), 2u);
    EXPECT_EQ(receipts[0].name, QStringLiteral("收据 O'Neil.jpg"));
    EXPECT_EQ(receipts[0].size, scan.size());
    // The hash is expected as lower-case hex text of the raw bytes, the form QByteArray::toHex
    // gives.
    EXPECT_EQ(receipts[0].sha256, QString::fromLatin1(QCryptographicHash::hash(scan, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(receipts[1].type, QStringLiteral("application/pdf"));
    EXPECT_EQ(Receipts::Bytes(*DM->DB, receipts[0].id), scan);
    EXPECT_EQ(Receipts::Bytes(*DM->DB, receipts[1].id), pdf);

    // The trail names each file and its hash, never its bytes.
    const QStringList records = Texts(QStringLiteral("SELECT AFTER_VALUES FROM T_AUDIT WHERE TABLE_NAME='T_ATTACHMENT' ORDER BY ID"));
    // The records are ordered by ID, so the first one belongs to the first receipt attached.
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[0].contains(QStringLiteral("收据 O'Neil.jpg")));
    EXPECT_TRUE(records[0].contains(receipts[0].sha256));
    // Every audit record must stay under 1000 characters, where a 300000-byte file in any encoding
    // would not fit. So the bytes cannot be in the trail.
    EXPECT_LT(Scalar(QStringLiteral("SELECT MAX(LENGTH(AFTER_VALUES)) FROM T_AUDIT")).toInt(), 1000);
    // No record at all is written for the table of bytes.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT WHERE TABLE_NAME='T_ATTACHMENT_DATA'")).toInt(), 0);

    // More on a change; all of them go with the entry, in its deletion.
    CashEntry changed = EntryOf(dept, QStringLiteral("2024-03-06"), subject, QStringLiteral("13"), QString(), added.added);
    // The trailing row ID makes this a change of the existing entry rather than a new one.
    changed.receipts = {Checked(QStringLiteral("补充.png"), Scan(10))};
    ASSERT_TRUE(Ledger::ModifyEntry(*DM->DB, changed).Done());
    // Two receipts come from the addition and one from the change: a change adds receipts and
    // keeps the earlier ones.
    EXPECT_EQ(Receipts::Of(*DM->DB, QStringLiteral("T_WASTE_BOOK"), added.added).size(), 3u);
    ASSERT_TRUE(Ledger::DeleteEntry(*DM->DB, added.added).Done());
    // Deleting the entry leaves neither receipt rows nor their bytes behind.
    EXPECT_EQ(Count(QStringLiteral("T_ATTACHMENT")), 0);
    EXPECT_EQ(Count(QStringLiteral("T_ATTACHMENT_DATA")), 0);
    // There is one deletion record per receipt, three for this entry.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT WHERE TABLE_NAME='T_ATTACHMENT' AND ACTION='删除'")).toInt(), 3);
}

TEST_F(ReceiptsTest, TooLargeEmptyAndUnreadableFilesAreRefusedUnread)
{
    // The limit is inclusive: kMaxBytes is accepted and kMaxBytes + 1 is refused. A missing path
    // and a directory both count as unreadable. Every file is written when the array is built,
    // before the loop reads any of them.
    const struct {
        const char* name;
        QString path;
        Receipts::Problem problem;
    } cases[] = {
        {"exactly 20 MB", WriteFile(QStringLiteral("limit.jpg"), Scan(int(Receipts::kMaxBytes))), Receipts::Problem::None},
        {"one byte more", WriteFile(QStringLiteral("big.jpg"), Scan(int(Receipts::kMaxBytes) + 1)), Receipts::Problem::TooLarge},
        {"empty", WriteFile(QStringLiteral("empty.pdf"), QByteArray()), Receipts::Problem::Empty},
        {"missing", Dir() + QStringLiteral("/missing.pdf"), Receipts::Problem::Unreadable},
        {"a folder", Dir(), Receipts::Problem::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Receipts::File file = Receipts::Read(c.path);
        EXPECT_EQ(file.problem, c.problem);
        // A refused file carries no bytes, and its problem text names the file.
        if (c.problem != Receipts::Problem::None) {
            EXPECT_TRUE(file.bytes.isEmpty());
            EXPECT_TRUE(Receipts::ProblemText(file).contains(file.name));
        }
    }
    // The largest one allowed is stored whole.
    Asset asset = AssetOf(dept, QStringLiteral("钢琴"), QStringLiteral("良好"), QStringLiteral("100"), QString(),
                          QStringLiteral("2024-01-01"));
    // The first case's file is read again, because the loop read it but did not keep the result.
    asset.receipts = {Receipts::Read(cases[0].path)};
    const Outcome added = Ledger::AddAsset(*DM->DB, asset);
    ASSERT_TRUE(added.Done());
    const std::vector<Receipts::Receipt> stored = Receipts::Of(*DM->DB, QStringLiteral("T_FIXED_ASSETS"), added.added);
    ASSERT_EQ(stored.size(), 1u);
    // Scan is deterministic, so a fresh call gives the expected bytes.
    EXPECT_EQ(Receipts::Bytes(*DM->DB, stored[0].id), Scan(int(Receipts::kMaxBytes)));
}

// An association deleted takes its entries' and assets' receipts, and only
// theirs; a receipt of a row in a closed period cannot be removed.
TEST_F(ReceiptsTest, AnAssociationsReceiptsGoWithItAndClosedOnesStay)
{
    // This is a second association of the same type, whose receipt must outlive the deletion of
    // the first.
    const int other = AddDept(QStringLiteral("话剧社"), type);
    CashEntry entry = EntryOf(dept, QStringLiteral("2024-03-05"), subject, QStringLiteral("1"));
    entry.receipts = {Checked(QStringLiteral("a.pdf"), Scan(100))};
    ASSERT_TRUE(Ledger::AddEntry(*DM->DB, entry).Done());
    Asset asset = AssetOf(dept, QStringLiteral("鼓"), QStringLiteral("新品"), QStringLiteral("1"), QString(),
                          QStringLiteral("2024-03-05"));
    asset.receipts = {Checked(QStringLiteral("b.pdf"), Scan(100))};
    ASSERT_TRUE(Ledger::AddAsset(*DM->DB, asset).Done());
    CashEntry kept = EntryOf(other, QStringLiteral("2024-03-05"), subject, QStringLiteral("1"));
    kept.receipts = {Checked(QStringLiteral("c.pdf"), Scan(100))};
    const Outcome keptEntry = Ledger::AddEntry(*DM->DB, kept);
    ASSERT_TRUE(keptEntry.Done());

    // Deleting the association removes its entry and its asset together with their receipts.
    ASSERT_TRUE(Catalogue::DeleteDept(*DM->DB, dept).Done());
    // Only the other association's receipt is left, with one row of bytes.
    EXPECT_EQ(Texts(QStringLiteral("SELECT NAME FROM T_ATTACHMENT")), QStringList{QStringLiteral("c.pdf")});
    EXPECT_EQ(Count(QStringLiteral("T_ATTACHMENT_DATA")), 1);

    // This closes the type's books up to the end of 2024, which covers the kept entry dated
    // 2024-03-05.
    ASSERT_TRUE(Periods::Close(*DM->DB, QDate(2024, 12, 31), type).Done());
    const RowId receipt = Receipts::Of(*DM->DB, QStringLiteral("T_WASTE_BOOK"), keptEntry.added).at(0).id;
    const Outcome removed = Receipts::Remove(*DM->DB, receipt);
    // The removal is refused, and the receipt row stays.
    EXPECT_EQ(removed.refusal, Refusal::PeriodClosed);
    EXPECT_EQ(Count(QStringLiteral("T_ATTACHMENT")), 1);
}

// A backup (a file of the books) and, on a server, a copy back to a new
// server hold every receipt byte for byte.
TEST_F(ReceiptsTest, BackupsAndCopiesCarryTheBytes)
{
    CashEntry entry = EntryOf(dept, QStringLiteral("2024-03-05"), subject, QStringLiteral("1"));
    entry.receipts = {Checked(QStringLiteral("a.jpg"), Scan(70000)), Checked(QStringLiteral("b.pdf"), Scan(3))};
    const Outcome added = Ledger::AddEntry(*DM->DB, entry);
    ASSERT_TRUE(added.Done());
    // Opens its own connection to a backup file or a server and reads the entry's receipt bytes in
    // the order Receipts::Of gives. The unique_ptr drops that connection when the lambda returns.
    const auto bytesIn = [&](const QString& place) {
        const std::unique_ptr<platform::db::Connection> db = BookCopy::ConnectionTo(place);
        QList<QByteArray> all;
        for (const Receipts::Receipt& receipt : Receipts::Of(*db, QStringLiteral("T_WASTE_BOOK"), added.added))
            all << Receipts::Bytes(*db, receipt.id);
        return all;
    };
    // One receipt spans many blocks of 256 and one holds only three bytes.
    const QList<QByteArray> expected{Scan(70000), Scan(3)};

    const QString backup = Dir() + QStringLiteral("/backup.mdb");
    BookCopy::WriteFile(*DM->DB, backup);
    EXPECT_EQ(bytesIn(backup), expected);
    // The server copy is made from the backup file, so it runs only where a test server exists. It
    // shows the bytes survive both steps.
    if (OnServer()) {
        const QString server = TestServer::Instance().NewBooksUri();
        BookCopy::Copy(backup, server);
        EXPECT_EQ(bytesIn(server), expected);
    }
}
