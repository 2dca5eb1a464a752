#include "reports/BookPrint.h"

#include "ledger/uDeptInfo.h"
#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "reports/Output.h"
#include "reports/ReportData.h"
#include "reports/uPrintPeriod.h"

#include <optional>

using platform::Money;

namespace {

// The grid's rows as shown, numbers to the right.
platform::PrintTable GridTable(const platform::DataGrid* grid, const QString& caption,
                               const QString& numberTitle)
{
    platform::DataGrid::ReadAllRows(*grid->model());
    platform::PrintTable table = platform::TableFromModel(*grid->model());
    table.caption = caption;
    const int numbers = int(table.titles.indexOf(numberTitle));
    if (numbers >= 0)
        table.rightAligned.push_back(numbers);
    return table;
}

// Keeps the rows whose date (a text "yyyy-MM-dd...") falls in the period.
void KeepPeriod(platform::PrintTable& table, const QString& dateTitle, const QDate& from, const QDate& to)
{
    const int column = int(table.titles.indexOf(dateTitle));
    if (column < 0 || (!from.isValid() && !to.isValid()))
        return;
    std::vector<QStringList> kept;
    for (QStringList& row : table.rows) {
        const QDate date = QDate::fromString(row.value(column).left(10), Qt::ISODate);
        if (date.isValid() && (!from.isValid() || date >= from) && (!to.isValid() || date <= to))
            kept.push_back(std::move(row));
    }
    table.rows = std::move(kept);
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
    platform::PrintTable fixed = GridTable(frmDeptInfo->Grid(Book::FixedAssets), QStringLiteral("固定资产"), QStringLiteral("价值"));
    platform::PrintTable waste = GridTable(frmDeptInfo->Grid(Book::CashFlow), QStringLiteral("流水帐"), QStringLiteral("金额"));
    const QString printed = QStringLiteral("制表日期：") + platform::DateToStr(platform::Clock::Now().date());
    const RowId deptId = frmDeptInfo->ShownDeptId();
    if (deptId == kNoRow) {
        document.title = QStringLiteral("检索结果");
        document.subtitles << printed;
        document.tables = {fixed, waste};
        return document;
    }

    document.title = QStringLiteral("社团财务帐簿");
    const bool wholeBook = !from.isValid() && !to.isValid();
    const auto [first, last] = wholeBook ? reports::BookPeriod(deptId) : std::pair{from, to};
    document.subtitles << QStringLiteral("社团：%1    类别：%2")
                              .arg(frmDeptInfo->DeptName(), frmDeptInfo->DeptTypeName());
    if (first.isValid() || last.isValid())
        document.subtitles << QStringLiteral("期间：%1 至 %2").arg(platform::DateToStr(first), platform::DateToStr(last));
    document.subtitles << printed;

    KeepPeriod(fixed, QStringLiteral("开始使用时间"), from, to);
    KeepPeriod(waste, QStringLiteral("日期"), from, to);
    const int valueColumn = fixed.rightAligned.empty() ? -1 : fixed.rightAligned.front();
    const Money fixedTotal =
        wholeBook || valueColumn < 0 ? reports::FixedTotal(deptId) : ColumnTotal(fixed, valueColumn);
    fixed.totals = TotalsRow(int(fixed.titles.size()), QStringLiteral("资产总计"), valueColumn, fixedTotal.ToReportText());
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
    if (frmDeptInfo->ShownDeptId() == kNoRow)
        return FinanceWindowDocument();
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
