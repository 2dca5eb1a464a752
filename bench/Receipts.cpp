// A book of 6,000 entries opens as fast with 1,000 receipts as without: the
// grid reads whether a row has receipts, never their bytes.
//   varnholt_bench --benchmark_filter=OpenBook
#include "Books.h"

#include "data/BookStatements.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 6000;
constexpr int kReceipts = 1000;
// 1,000 receipts of 204,800 bytes each add about 205 MB of receipt data to the file.
constexpr int kReceiptBytes = 200 * 1024;

struct TestBook {
    QString file;
    RowId dept = kNoRow;
};

// Returns the lowest association ID that has entries; both the added receipts and the opened book
// use it.
RowId LargestDept(platform::db::Connection& db)
{
    platform::db::Query query(&db);
    query.SetSQL(QStringLiteral("SELECT MIN(DEPTID) FROM T_WASTE_BOOK"));
    query.Open();
    return query.Fields(0).AsInteger();
}

// Receipts of 200 KB on the first entries of the association, as the program
// stores them.
void AddReceipts(platform::db::Connection& db, RowId dept)
{
    // All the inserts go into one transaction, committed only after the last entry.
    platform::db::Transaction transaction(db);
    platform::db::Query entries(&db);
    entries.SetSQL(QStringLiteral("SELECT ID FROM T_WASTE_BOOK WHERE DEPTID=%1 ORDER BY ID LIMIT %2").arg(dept).arg(kReceipts));
    entries.Open();
    const QByteArray bytes(kReceiptBytes, 'x');
    platform::db::Query insert(&db);
    // Each entry gets its T_ATTACHMENT row first, then a T_ATTACHMENT_DATA row that takes the
    // newest attachment ID through MAX(ID); the pair must stay in this order.
    for (entries.First(); !entries.Eof(); entries.Next()) {
        insert.SetSQL(QStringLiteral("INSERT INTO T_ATTACHMENT (TABLE_NAME, ROW_ID, NAME, MIME_TYPE, BYTE_SIZE, SHA256)"
                                     " VALUES ('T_WASTE_BOOK', ?, 'scan.jpg', 'image/jpeg', ?, '')"));
        insert.SetParameters({entries.Fields(0).AsInteger(), kReceiptBytes});
        insert.ExecSQL();
        insert.SetSQL(QStringLiteral("INSERT INTO T_ATTACHMENT_DATA (ID, BYTES) VALUES ((SELECT MAX(ID) FROM T_ATTACHMENT), ?)"));
        insert.SetParameters({bytes});
        insert.ExecSQL();
    }
    transaction.Commit();
}

// Both statics are initialized on the first call, whatever the argument, so both working copies
// are made once per process before any timing.
const TestBook& TheBook(bool withReceipts)
{
    static const auto make = [](bool receipts) {
        const QString cached = Books::Cached(QStringLiteral("receipts-book"), {1, 1, 0, kEntries, 10});
        TestBook book;
        // Separate working copies of the same cached book, so the receipts go into only one of
        // them.
        book.file = Books::WorkingCopy(cached, receipts ? QStringLiteral("with-receipts") : QStringLiteral("without"))
                    + QStringLiteral("/DB.mdb");
        platform::db::Connection db;
        db.SetConnectionString(QStringLiteral("Data Source=") + book.file);
        // The association is read before the receipts are added, so both books open the same one.
        book.dept = LargestDept(db);
        if (receipts)
            AddReceipts(db, book.dept);
        db.Close();
        return book;
    };
    static const TestBook without = make(false);
    static const TestBook with = make(true);
    return withReceipts ? with : without;
}

// What the finance window does when the association is chosen: connects and
// reads its cash-flow book, paperclips included.
void OpenBook(benchmark::State& state, bool withReceipts)
{
    const TestBook& book = TheBook(withReceipts);
    // The connection is opened and closed inside the loop, so connecting is part of each measured
    // round.
    for (auto _ : state) {
        platform::db::Connection db;
        db.SetConnectionString(QStringLiteral("Data Source=") + book.file);
        platform::db::Query query(&db);
        query.SetSQL(BookStatement(Book::CashFlow, book.dept));
        query.Open();
        benchmark::DoNotOptimize(query.RecordCount());
        db.Close();
    }
    // Reports the generated entry count, not the count the query returned.
    state.counters["rows"] = kEntries;
}

void OpenBookWithoutReceipts(benchmark::State& state) { OpenBook(state, false); }
void OpenBookWithReceipts(benchmark::State& state) { OpenBook(state, true); }

} // namespace

// Registered directly rather than through Measured, so there are no quartiles or peak-memory
// counter, and the time is the default CPU time.
BENCHMARK(OpenBookWithoutReceipts)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenBookWithReceipts)->Unit(benchmark::kMillisecond);
