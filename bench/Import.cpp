/*
 * Builds a 100,000-row CSV spreadsheet from the books' own subject names and registers two
 * real-time benchmarks on it. The preview benchmark runs Import::Read, AutoMap and MakePreview
 * each round. The commit benchmark builds that preview once and commits it every round. After each
 * commit, it deletes the new entries with timing paused, so every round imports into books of the
 * same size. All steps go through the shared DM->DB connection.
 */
#include "Import.h"

#include "Actions.h"
#include "Measure.h"

#include "data/Import.h"
#include "data/dbmodule.h"
#include "platform/db/Query.h"

#include <QStringList>

namespace {

// Also the count every commit must report, and the cleanup deletes in tenths of it: ten ranges of
// 10,000 IDs.
constexpr int kRows = 100000;

// A spreadsheet's CSV file of kRows entries over the books' subjects, with a
// remark each, as a treasurer's year of several associations might come.
QByteArray Spreadsheet()
{
    QStringList subjects;
    // Subject names are taken in ID order and reused in turn by row index: with 40 subjects, row
    // 41 gets the second subject (41 % 40 = 1).
    platform::db::RowReader reader(DM->DB, QStringLiteral("SELECT NAME FROM T_WASTE_BOOK_TYPE ORDER BY ID"));
    while (reader.Next())
        subjects << reader.AsString(0).trimmed();
    QString text = QStringLiteral("日期,金额,科目,摘要\r\n");
    const QDate start(2030, 1, 1);
    for (int i = 0; i < kRows; ++i) {
        // Dates cycle over 3650 days from 2030-01-01 and amounts over 5000 values: row 5001 gives
        // day 1351 and amount 2.25.
        text += start.addDays(i % 3650).toString(Qt::ISODate) + QLatin1Char(',') + QString::number(i % 5000 + 1)
                + QStringLiteral(".25,") + subjects.at(i % subjects.size()) + QStringLiteral(",导入第")
                + QString::number(i) + QStringLiteral("行\r\n");
    }
    return text.toUtf8();
}

Import::Preview PreviewOf(const QByteArray& file, RowId dept)
{
    const Import::Reading reading = Import::Read(file);
    Import::Mapping mapping = Import::AutoMap(reading.sheet.header);
    // Overrides any mapped department, so every row lands in the one association given.
    mapping.dept = dept;
    return Import::MakePreview(*DM->DB, reading.sheet, mapping);
}

int LastEntry()
{
    platform::db::RowReader reader(DM->DB, QStringLiteral("SELECT MAX(ID) FROM T_WASTE_BOOK"));
    // Yields 0 when the reader gives no row; entries above this ID are treated as the ones just
    // imported.
    return reader.Next() ? reader.AsInteger(0) : 0;
}

} // namespace

void RegisterImport(const Setup& setup)
{
    const RowId dept = setup.importDept.toInt();
    Measured(QStringLiteral("import 100,000 rows, preview/ours"), [dept](benchmark::State& state) {
        // Built once outside the timed loop, so only reading, mapping and checking are measured.
        const QByteArray file = Spreadsheet();
        for (auto _ : state) {
            const Import::Preview preview = PreviewOf(file, dept);
            benchmark::DoNotOptimize(preview.rows.size());
        }
        state.counters["rows"] = kRows;
    })->UseRealTime();
    Measured(QStringLiteral("import 100,000 rows, commit/ours"), [dept](benchmark::State& state) {
        // The same preview is committed in every round, so each round adds the same kRows entries.
        const Import::Preview preview = PreviewOf(Spreadsheet(), dept);
        for (auto _ : state) {
            const int before = LastEntry();
            const Import::Summary summary = Import::Commit(*DM->DB, preview);
            // The count check and the cleanup below are left out of the measured time.
            state.PauseTiming();
            if (summary.imported != kRows)
                state.SkipWithError("not every row was imported");
            // The next round imports into the same books; on a server in
            // parts, each within the connection's statement timeout.
            platform::db::Query cleanup(DM->DB);
            // With before = 500, this deletes (500, 10500], (10500, 20500] and so on, up to
            // 100500.
            for (int first = before; first < before + kRows; first += kRows / 10) {
                cleanup.SetSQL(QStringLiteral("DELETE FROM T_WASTE_BOOK WHERE ID>%1 AND ID<=%2")
                                   .arg(first)
                                   .arg(first + kRows / 10));
                cleanup.ExecSQL();
            }
            // Removes any entries that got IDs beyond the ten ranges above.
            cleanup.SetSQL(QStringLiteral("DELETE FROM T_WASTE_BOOK WHERE ID>%1").arg(before));
            cleanup.ExecSQL();
            state.ResumeTiming();
        }
        state.counters["rows"] = kRows;
    })->UseRealTime();
}
