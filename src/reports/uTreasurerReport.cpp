/*
 * Builds the office's per-association report of entries made in a chosen period. The constructor
 * puts two date pickers into the criteria and adds one table; Refresh fills that table and the
 * chart from reports::TreasurersWork. Each association gives one table row and adds its figures
 * into the totals row. Only associations with at least one entry become bars: LargestAndOthers
 * keeps kChartDepts of them and sums the rest into the note under the chart. Subtitles and
 * FileBaseName both repeat the two chosen dates.
 */
#include "reports/uTreasurerReport.h"

#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "reports/ReportData.h"

#include <QChart>
#include <QHorizontalStackedBarSeries>

#include <algorithm>

QPointer<TfrmTreasurerReport> frmTreasurerReport;

TfrmTreasurerReport::TfrmTreasurerReport(QWidget* parent)
    : TfrmReport(QStringLiteral("社团报账情况"), parent), DTP_begin(new platform::DatePicker(this)),
      DTP_End(new platform::DatePicker(this)), m_bars(Chart(), new QHorizontalStackedBarSeries, Qt::Vertical)
{
    // The default period runs from the first of the current month to today, as platform::Clock
    // tells it.
    const QDate today = platform::Clock::Now().date();
    DTP_begin->setDate(QDate(today.year(), today.month(), 1));
    DTP_End->setDate(today);
    AddCriterion(QStringLiteral("录入日期从："), DTP_begin);
    AddCriterion(QStringLiteral("到："), DTP_End);
    m_table = AddTable(QString(), true);
}

void TfrmTreasurerReport::Refresh()
{
    const std::vector<reports::TreasurerWork> depts = reports::TreasurersWork(DTP_begin->date(), DTP_End->date());
    platform::PrintTable table;
    table.titles = QStringList{QStringLiteral("社团"), QStringLiteral("录入笔数"), QStringLiteral("收入"),
                               QStringLiteral("支出"), QStringLiteral("最近录入日期")};
    table.rightAligned = {1, 2, 3};
    reports::Totals totals;
    int entries = 0;
    std::vector<reports::Bar> bars;
    for (const reports::TreasurerWork& dept : depts) {
        // An association with no entry in the period still gets a row, with its last entry date
        // shown as "未录入".
        table.rows.push_back({dept.name, QString::number(dept.entries), dept.totals.income.ToReportText(),
                              dept.totals.expense.ToReportText(),
                              dept.lastEntered.isValid() ? platform::DateToStr(dept.lastEntered) : QStringLiteral("未录入")});
        totals.Add(dept.totals);
        entries += dept.entries;
        // Associations without entries get no bar, so they neither crowd the chart nor count among
        // the others.
        if (dept.entries > 0)
            bars.push_back({dept.name, dept.totals.income, dept.totals.expense});
    }
    // The date column stays empty in the totals row, since a sum of dates means nothing.
    table.totals = QStringList{QStringLiteral("合计"), QString::number(entries), totals.income.ToReportText(),
                               totals.expense.ToReportText(), QString()};
    SetTable(m_table, table);
    reports::ChartBars chart = reports::LargestAndOthers(bars, kChartDepts);
    // A horizontal bar chart draws its first category lowest, so reversing puts the first of
    // chart.shown at the top.
    std::reverse(chart.shown.begin(), chart.shown.end());
    m_bars.Show(chart.shown);
    SetChartNote(reports::OthersCaption(chart, QStringLiteral("社团")));
    Chart()->setTitle(QStringLiteral("各社团录入的收支"));
}

QStringList TfrmTreasurerReport::Subtitles() const
{
    return {QStringLiteral("录入期间：%1 至 %2（只计社团本身的用户录入、仍在帐上的流水帐）")
                .arg(platform::DateToStr(DTP_begin->date()), platform::DateToStr(DTP_End->date()))};
}

QString TfrmTreasurerReport::FileBaseName() const
{
    // Uses ISO dates here, where Subtitles uses the display form.
    return QStringLiteral("社团报账情况_%1_%2")
        .arg(platform::DateToIso(DTP_begin->date()), platform::DateToIso(DTP_End->date()));
}
