/*
 * Builds the yearly report of one association or of one type of association, month by month.
 * Refresh makes the picker resolve its choice, then reads the balance carried from earlier years
 * and twelve monthly totals. Both come from the type queries or the per-association queries,
 * depending on the choice. It fills one table and then passes the same figures to ShowChart.
 * ShowChart draws the monthly bars and the running balance as a line on a second axis at the
 * right. The constructor attaches that line and axis to the chart once; later refreshes only
 * replace the points and ticks.
 */
#include "reports/uMonthReport.h"

#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "reports/ReportData.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QChart>
#include <QLineSeries>
#include <QPen>

#include <algorithm>

QPointer<TfrmMonthReport> frmMonthReport;

using platform::Money;

namespace {

QString MonthName(int month) { return QStringLiteral("%1月").arg(month); }

// The same colour is used for the running-balance line and its axis labels, so the right-hand axis
// reads as the line's own.
const QColor kBalanceColour(192, 57, 43);

} // namespace

TfrmMonthReport::TfrmMonthReport(QWidget* parent)
    : TfrmReport(QStringLiteral("月报表"), parent), spn_year(new QSpinBox(this)),
      cbo_dept(new TDeptPicker(TDeptPicker::Types::Choosable, this)), m_bars(Chart(), new QBarSeries, Qt::Horizontal),
      m_running(new QLineSeries), m_runningAxis(new MoneyAxis)
{
    spn_year->setRange(1900, 9999);
    // The year is set once, in the constructor; FormShow does not reset it.
    spn_year->setValue(platform::Clock::Now().date().year());
    AddCriterion(QStringLiteral("年度"), spn_year);
    AddCriterion(QStringLiteral("社团"), cbo_dept);
    // An empty caption means no label above the table, and the window title is used as its CSV
    // file name.
    m_table = AddTable(QString(), true);

    m_bars.categories->setTitleText(QStringLiteral("月份"));
    m_running->setName(QStringLiteral("累计结余"));
    m_running->setPen(QPen(kBalanceColour, 2));
    m_runningAxis->setLabelsColor(kBalanceColour);
    m_runningAxis->setGridLineVisible(false);
    // The axis must be on the chart before AddSeries attaches the running line to it and to the
    // month categories.
    Chart()->addAxis(m_runningAxis, Qt::AlignRight);
    reports::AddSeries(Chart(), m_running, m_bars.categories, m_runningAxis);
}

void TfrmMonthReport::FormShow()
{
    // The picker is filled before the base FormShow runs the first Refresh, which reads its
    // choice.
    cbo_dept->Fill();
    TfrmReport::FormShow();
}

void TfrmMonthReport::Refresh()
{
    // If the choice cannot be resolved, Refresh returns and leaves the previous table and chart as
    // they were.
    if (!cbo_dept->Resolve())
        return;
    const int year = spn_year->value();
    const RowId id = cbo_dept->SelectedId();
    const bool type = cbo_dept->TypeChosen();
    // The opening balance is the carried totals' balance. It also seeds the running balance in the
    // table and in the chart.
    const Money opening = (type ? reports::TypeCarriedTotals(year, id) : reports::CarriedTotals(year, id)).Balance();
    const std::array<reports::Totals, 12> months =
        type ? reports::TypeMonthTotals(year, id) : reports::MonthTotals(year, id);

    platform::PrintTable table;
    table.titles = QStringList{QStringLiteral("月份"), QStringLiteral("收入"), QStringLiteral("支出"),
                               QStringLiteral("本月结余"), QStringLiteral("累计结余")};
    table.rightAligned = {1, 2, 3, 4};
    // The carry-forward row fills only the running-balance column.
    table.rows.push_back({QStringLiteral("上年结转"), QString(), QString(), QString(), opening.ToReportText()});
    reports::Totals yearTotals;
    Money running = opening;
    for (int month = 0; month < 12; ++month) {
        const reports::Totals& totals = months[size_t(month)];
        // Example: an opening balance of 1000 and a January with income 300 and expense 100 give
        // January a balance of 200 and a running balance of 1200.
        running += totals.Balance();
        yearTotals.Add(totals);
        table.rows.push_back({MonthName(month + 1), totals.income.ToReportText(), totals.expense.ToReportText(),
                              totals.Balance().ToReportText(), running.ToReportText()});
    }
    // After the loop, running holds December's running balance, that is, the opening balance plus
    // the year's balance.
    table.totals = QStringList{QStringLiteral("全年合计"), yearTotals.income.ToReportText(),
                               yearTotals.expense.ToReportText(), yearTotals.Balance().ToReportText(),
                               running.ToReportText()};
    SetTable(m_table, table);
    ShowChart(months, opening);
    Chart()->setTitle(QStringLiteral("%1年 %2 收支").arg(year).arg(cbo_dept->currentText()));
}

void TfrmMonthReport::ShowChart(const std::array<reports::Totals, 12>& months, const Money& opening)
{
    std::vector<reports::Bar> bars;
    QList<QPointF> running;
    Money balance = opening;
    // Starting low and high at zero keeps zero within the range of the running-balance axis even
    // when every balance is positive.
    double low = 0;
    double high = 0;
    for (int month = 0; month < 12; ++month) {
        const reports::Totals& totals = months[size_t(month)];
        bars.push_back({QString::number(month + 1), totals.income, totals.expense});
        balance += totals.Balance();
        const double drawn = balance.ToDouble();
        // The x value is the month index 0–11, so each point sits on its month's bar category.
        running << QPointF(month, drawn);
        low = std::min(low, drawn);
        high = std::max(high, drawn);
    }
    m_running->replace(running);
    // AlignedAtZero takes the bar axis ticks that Fill returns and the running-balance ticks. It
    // returns both sets adjusted so that zero falls at the same height on both axes.
    const auto [barTicks, runningTicks] = reports::AlignedAtZero(m_bars.Fill(bars), reports::WholeTicks(low, high));
    m_bars.money->SetTicks(barTicks);
    m_runningAxis->SetTicks(runningTicks);
}

QStringList TfrmMonthReport::Subtitles() const
{
    return {QStringLiteral("社团：%1    年度：%2年").arg(cbo_dept->currentText()).arg(spn_year->value())};
}

QString TfrmMonthReport::FileBaseName() const
{
    // The file name carries both the year and the chosen association's or type's text.
    return QStringLiteral("月报表_%1_%2").arg(spn_year->value()).arg(cbo_dept->currentText());
}
