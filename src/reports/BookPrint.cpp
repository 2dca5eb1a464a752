/*
 * Builds the finance window's print document from the two grids of frmDeptInfo. GridTable reads
 * each grid's model a piece at a time through TableFromModel, and KeepPeriod drops the rows
 * outside the period. FinanceWindowDocument then adds the subtitles and the totals rows. The
 * fixed-asset total comes from reports::FixedTotal for the whole book, and otherwise from the
 * printed rows; the cash totals always come from reports::CashTotals. AskedDocument asks for the
 * period through frmPrintPeriod before printing or saving, and a cancelled dialog yields nullopt,
 * so nothing is written.
 */
#include "reports/BookPrint.h"

#include "ledger/uDeptInfo.h"
#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "reports/Output.h"
#include "reports/ReportData.h"
#include "reports/uPrintPeriod.h"

#include <QAbstractItemModel>

#include <iterator>
#include <optional>

using platform::Money;

namespace {

// Keeps the rows whose date (a text "yyyy-MM-dd...") falls in the period.
void KeepPeriod(platform::PrintTable& table, const QString& dateTitle, const QDate& from, const QDate& to)
{
    // When the title is missing or both ends are invalid, the table is left untouched and every
    // row stays.
    const int column = int(table.titles.indexOf(dateTitle));
    if (column < 0 || (!from.isValid() && !to.isValid()))
        return;
    std::vector<QStringList> kept;
    for (QStringList& row : table.rows) {
        // Only the first ten characters are parsed, so a time after the date part does not stop
        // the parse.
        const QDate date = QDate::fromString(row.value(column).left(10), Qt::ISODate);
        // While a period is set, a row whose date does not parse is dropped. An invalid end puts
        // no bound on that side.
        if (date.isValid() && (!from.isValid() || date >= from) && (!to.isValid() || date <= to))
            kept.push_back(std::move(row));
    }
    // The rows not moved into kept were moved-from or skipped, and they are discarded with the old
    // vector.
    table.rows = std::move(kept);
}

// The grid's rows as shown, numbers to the right, only those of the period
// (see KeepPeriod). Rows the grid has not read are read for the print alone,
// a page at a time, and only those printed are kept.
platform::PrintTable GridTable(const platform::DataGrid* grid, const QString& caption, const QString& numberTitle,
                               const QString& dateTitle, const QDate& from, const QDate& to)
{
    platform::PrintTable table;
    // Only the first piece gives the table its titles and other fields; later pieces add only
    // their rows. This relies on every piece having the same columns.
    bool first = true;
    platform::DataGrid::RowsInPieces(*grid->model())([&](const QAbstractItemModel& piece) {
        platform::PrintTable rows = platform::TableFromModel(piece);
        KeepPeriod(rows, dateTitle, from, to);
        if (first)
            table = std::move(rows);
        else
            std::move(rows.rows.begin(), rows.rows.end(), std::back_inserter(table.rows));
        first = false;
    });
    table.caption = caption;
    // The amount column is looked up once, after all pieces are in. If no title matches, nothing
    // is right-aligned and the caller sees an empty rightAligned.
    const int numbers = int(table.titles.indexOf(numberTitle));
    if (numbers >= 0)
        table.rightAligned.push_back(numbers);
    return table;
}

// The exact sum of a column of amounts as the grid shows them; a blank
// amount adds nothing.
Money ColumnTotal(const platform::PrintTable& table, int column)
{
    Money total;
    for (const QStringList& row : table.rows)
        total += Money::FromText(row.value(column)).value_or(Money());
    return total;
}

// Builds a row of columns empty cells, with the caption in the first cell and the value in
// valueColumn when that is in range. When columns is zero, the row is empty.
QStringList TotalsRow(int columns, const QString& caption, int valueColumn, const QString& value)
{
    QStringList row;
    for (int column = 0; column < columns; ++column)
        row << QString();
    if (columns > 0)
        row[0] = caption;
    if (valueColumn >= 0 && valueColumn < columns)
        row[valueColumn] = value;
    return row;
}

} // namespace

platform::PrintDocument FinanceWindowDocument(const QDate& from, const QDate& to)
{
    platform::PrintDocument document;
    // kNoRow means the window shows search results. The period is then ignored: both dates stay
    // invalid, so KeepPeriod keeps every row.
    const RowId deptId = frmDeptInfo->ShownDeptId();
    // Search results are printed whole.
    const QDate first = deptId == kNoRow ? QDate() : from;
    const QDate last = deptId == kNoRow ? QDate() : to;
    platform::PrintTable fixed = GridTable(frmDeptInfo->Grid(Book::FixedAssets), QStringLiteral("固定资产"),
                                           QStringLiteral("价值"), QStringLiteral("开始使用时间"), first, last);
    platform::PrintTable waste = GridTable(frmDeptInfo->Grid(Book::CashFlow), QStringLiteral("流水帐"),
                                           QStringLiteral("金额"), QStringLiteral("日期"), first, last);
    const QString printed = QStringLiteral("制表日期：") + platform::DateToStr(platform::Clock::Now().date());
    if (deptId == kNoRow) {
        document.title = QStringLiteral("检索结果");
        document.subtitles << printed;
        document.tables = {fixed, waste};
        return document;
    }

    document.title = QStringLiteral("社团财务帐簿");
    // For the whole book, the rows are not filtered, because from and to are invalid; BookPeriod
    // only supplies the span shown in the subtitle.
    const bool wholeBook = !from.isValid() && !to.isValid();
    const auto [begin, end] = wholeBook ? reports::BookPeriod(deptId) : std::pair{from, to};
    document.subtitles << QStringLiteral("社团：%1    类别：%2")
                              .arg(frmDeptInfo->DeptName(), frmDeptInfo->DeptTypeName());
    if (begin.isValid() || end.isValid())
        document.subtitles << QStringLiteral("期间：%1 至 %2").arg(platform::DateToStr(begin), platform::DateToStr(end));
    document.subtitles << printed;

    // This is the "价值" column that GridTable right-aligned, or -1 when the grid has no such title.
    const int valueColumn = fixed.rightAligned.empty() ? -1 : fixed.rightAligned.front();
    // A partial period sums the printed rows, so the total matches them. The whole book, or a grid
    // without a value column, uses the stored total.
    const Money fixedTotal =
        wholeBook || valueColumn < 0 ? reports::FixedTotal(deptId) : ColumnTotal(fixed, valueColumn);
    fixed.totals = TotalsRow(int(fixed.titles.size()), QStringLiteral("资产总计"), valueColumn, fixedTotal.ToReportText());
    // CashTotals gets from and to as passed, not begin and end, so for the whole book both stay
    // invalid.
    const reports::Totals cash = reports::CashTotals(deptId, from, to);
    platform::PrintTable totals;
    totals.caption = QStringLiteral("流水帐合计");
    totals.titles = QStringList{QStringLiteral("项目"), QStringLiteral("金额")};
    totals.rightAligned = {1};
    totals.rows = {{QStringLiteral("收入总计"), cash.income.ToReportText()},
                   {QStringLiteral("支出总计"), cash.expense.ToReportText()}};
    totals.totals = QStringList{QStringLiteral("合计"), cash.Balance().ToReportText()};
    document.tables = {fixed, waste, totals};
    return document;
}

QString FinanceWindowFileName()
{
    return frmDeptInfo->ShownDeptId() != kNoRow ? QStringLiteral("社团财务帐簿_") + frmDeptInfo->DeptName()
                                           : QStringLiteral("检索结果");
}

namespace {

// The document to print: for an association, of the period the user chooses.
std::optional<platform::PrintDocument> AskedDocument()
{
    // Search results are printed at once, with no question about the period.
    if (frmDeptInfo->ShownDeptId() == kNoRow)
        return FinanceWindowDocument();
    // The current year is set just before the dialog opens, so it is what the dialog proposes.
    frmPrintPeriod->SetCurrentYear();
    if (frmPrintPeriod->ShowModal() != platform::mrOk)
        return std::nullopt;
    return FinanceWindowDocument(frmPrintPeriod->DTP_begin->date(), frmPrintPeriod->DTP_End->date());
}

} // namespace

void PrintFinanceWindow()
{
    if (const auto document = AskedDocument())
        reports::PrintOnPrinter(*document);
}

void SaveFinanceWindowAsPdf()
{
    if (const auto document = AskedDocument())
        reports::SaveAsPdf(*document, FinanceWindowFileName() + QStringLiteral(".pdf"));
}
