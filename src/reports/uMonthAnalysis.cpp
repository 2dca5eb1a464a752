/*
 * Shows one month of all associations' books and compares it with the month before. FormShow sets
 * the spin boxes to today's month before the base window runs the first Refresh. Refresh turns the
 * spin boxes into m_month, then fills three tables and the horizontal bar chart from the report
 * sums. Subtitles and FileBaseName read m_month rather than the spin boxes, so they describe what
 * the last Refresh showed.
 */
#include "reports/uMonthAnalysis.h"

#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "reports/ReportData.h"

#include <QChart>
#include <QHorizontalBarSeries>

#include <algorithm>

QPointer<TfrmMonthAnalysis> frmMonthAnalysis;

using platform::DateToStr;
using platform::Money;

namespace {

// One month on, then one day back, gives the last day of the month. For the first of February in a
// leap year, this goes to the first of March and back to the 29th.
QDate MonthEnd(const QDate& first) { return first.addMonths(1).addDays(-1); }

// first is expected to be the first of a month, so the text spans the whole month.
QString Period(const QDate& first)
{
    return QStringLiteral("%1 至 %2").arg(DateToStr(first), DateToStr(MonthEnd(first)));
}

// Income and expense of the largest associations; the first association on top.
reports::ChartBars DeptBars(const std::vector<reports::DeptTotal>& depts)
{
    // Each association gives one bar, with its income and its expense side by side.
    std::vector<reports::Bar> bars;
    for (const reports::DeptTotal& dept : depts)
        bars.push_back({dept.name, dept.totals.income, dept.totals.expense});
    // LargestAndOthers keeps at most kChartDepts bars in shown and holds the rest for the caption
    // under the chart.
    reports::ChartBars chart = reports::LargestAndOthers(bars, TfrmMonthAnalysis::kChartDepts);
    // Reversing the shown bars is what puts the first association at the top of the vertical
    // category axis.
    std::reverse(chart.shown.begin(), chart.shown.end());
    return chart;
}

} // namespace

// Chart() is already usable here because the TfrmReport base, which creates the chart view, is
// built before m_bars.
TfrmMonthAnalysis::TfrmMonthAnalysis(QWidget* parent)
    : TfrmReport(QStringLiteral("本月财务分析"), parent), spn_year(new QSpinBox(this)),
      spn_month(new QSpinBox(this)), lab_period(new QLabel(this)),
      m_bars(Chart(), new QHorizontalBarSeries, Qt::Vertical)
{
    // The only criteria are a year and a month, so the query button is relabelled to refresh.
    btn_query->setText(QStringLiteral("刷  新"));
    // With year 1900–9999 and month 1–12, QDate(year, month, 1) in Refresh is a valid date.
    spn_year->setRange(1900, 9999);
    spn_month->setRange(1, 12);
    // AddCriterion inserts each field before the query button, so they appear in this order.
    AddCriterion(QStringLiteral("年度"), spn_year);
    AddCriterion(QStringLiteral("月份"), spn_month);
    AddCriterion(QStringLiteral("本月："), lab_period);
    m_comparison = AddTable(QStringLiteral("本月与上月对比"));
    // This table is the main one, so the CSV and Excel buttons export the per-association figures.
    m_depts = AddTable(QStringLiteral("各社团本月收支"), true);
    m_largest = AddTable(QStringLiteral("本月金额最大的%1笔收支").arg(kLargestCount));
}

void TfrmMonthAnalysis::FormShow()
{
    // The spin boxes must hold today's month before the base FormShow, which runs Refresh.
    const QDate today = platform::Clock::Now().date();
    spn_year->setValue(today.year());
    spn_month->setValue(today.month());
    TfrmReport::FormShow();
}

void TfrmMonthAnalysis::Refresh()
{
    // m_month is kept because Subtitles and FileBaseName are built from it later.
    m_month = QDate(spn_year->value(), spn_month->value(), 1);
    // Counting back from the first of the month also crosses years: January gives December of the
    // year before.
    const QDate previous = m_month.addMonths(-1);
    lab_period->setText(Period(m_month));

    // kNoRow is the value the "all" entries of the ID lists carry, which matches the 全部社团 in the
    // subtitle.
    const reports::Totals now = reports::CashTotals(kNoRow, m_month, MonthEnd(m_month));
    const reports::Totals before = reports::CashTotals(kNoRow, previous, MonthEnd(previous));
    platform::PrintTable comparison;
    comparison.titles = QStringList{QStringLiteral("项目"), QStringLiteral("本月"), QStringLiteral("上月"),
                                    QStringLiteral("增减")};
    comparison.rightAligned = {1, 2, 3};
    // The last column is the change from last month. For example, income of 500 this month and 300
    // last month gives 200.
    auto line = [](const QString& name, const Money& current, const Money& last) {
        return QStringList{name, current.ToReportText(), last.ToReportText(), (current - last).ToReportText()};
    };
    comparison.rows.push_back(line(QStringLiteral("收入"), now.income, before.income));
    comparison.rows.push_back(line(QStringLiteral("支出"), now.expense, before.expense));
    // The balance line goes in as totals, so SetTable adds it last and in bold.
    comparison.totals = line(QStringLiteral("结余"), now.Balance(), before.Balance());
    SetTable(m_comparison, comparison);

    const std::vector<reports::DeptTotal> depts = reports::DeptTotals(m_month, MonthEnd(m_month));
    platform::PrintTable perDept;
    perDept.titles = QStringList{QStringLiteral("社团名称"), QStringLiteral("收入"), QStringLiteral("支出"),
                                 QStringLiteral("结余")};
    perDept.rightAligned = {1, 2, 3};
    for (const reports::DeptTotal& dept : depts)
        perDept.rows.push_back({dept.name, dept.totals.income.ToReportText(), dept.totals.expense.ToReportText(),
                                dept.totals.Balance().ToReportText()});
    // The totals row repeats the month's cash totals from CashTotals; it is not summed from the
    // rows above it.
    perDept.totals = QStringList{QStringLiteral("合计"), now.income.ToReportText(), now.expense.ToReportText(),
                                 now.Balance().ToReportText()};
    SetTable(m_depts, perDept);

    platform::PrintTable largest;
    largest.titles = QStringList{QStringLiteral("日期"), QStringLiteral("社团名称"), QStringLiteral("科目名称"),
                                 QStringLiteral("收入/支出"), QStringLiteral("金额"), QStringLiteral("说明")};
    largest.rightAligned = {4};
    // LargestEntries is given the same month span and kLargestCount.
    for (const reports::Entry& entry : reports::LargestEntries(m_month, MonthEnd(m_month), kLargestCount))
        largest.rows.push_back({DateToStr(entry.date), entry.deptName, entry.subject, entry.kind,
                                 entry.amount.ToReportText(),
                                entry.memo});
    SetTable(m_largest, largest);

    // The chart uses the same association totals as the table. SetChartNote hides the note when
    // OthersCaption returns empty text.
    const reports::ChartBars bars = DeptBars(depts);
    m_bars.Show(bars.shown);
    SetChartNote(reports::OthersCaption(bars, QStringLiteral("社团")));
    Chart()->setTitle(QStringLiteral("%1年%2月 各社团收支").arg(m_month.year()).arg(m_month.month()));
}

QStringList TfrmMonthAnalysis::Subtitles() const
{
    return {QStringLiteral("社团：全部社团    期间：%1（上月：%2）")
                .arg(Period(m_month), Period(m_month.addMonths(-1)))};
}

QString TfrmMonthAnalysis::FileBaseName() const
{
    // The first seven characters of an ISO date are the year and month, for example "2024-03".
    return QStringLiteral("本月财务分析_%1").arg(platform::DateToIso(m_month).left(7));
}
