/*
 * Builds the per-subject report for a period and an association or type. Refresh makes the picker
 * resolve its choice, reads the subject totals, and sums them into income and expense by each
 * subject's kind. The table lists the income subjects, then the expense subjects, each followed by
 * a subtotal row. Each row shows its share of its kind's total, and the last row is the balance.
 * The chart shows the largest subjects as stacked horizontal bars; the remaining subjects are
 * named in the note under the chart.
 */
#include "reports/uSubjectReport.h"

#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "reports/ReportData.h"

#include <QChart>
#include <QHorizontalStackedBarSeries>

#include <algorithm>

QPointer<TfrmSubjectReport> frmSubjectReport;

using platform::Money;

namespace {

// A subject's kind is compared with this text to decide whether it counts as income.
const QString kIncome = QStringLiteral("收入");

// Returns the percentage of total, or empty text when the total is zero. For example, 250 of 1000
// gives 25 passed to MoneyToStr, then a '%' sign.
QString Share(const Money& amount, const Money& total)
{
    return total.IsZero() ? QString()
                          : platform::MoneyToStr(amount.ToDouble() / total.ToDouble() * 100.0) + QLatin1Char('%');
}

// One bar per subject, coloured by its kind, the largest of them; the first
// subject on top.
reports::ChartBars SubjectBars(const std::vector<reports::SubjectTotal>& subjects)
{
    std::vector<reports::Bar> bars;
    for (const reports::SubjectTotal& subject : subjects) {
        const bool isIncome = subject.kind == kIncome;
        // Each bar has only one of its two amounts set, so its stacked bar shows a single segment
        // in its kind's colour.
        bars.push_back({subject.name, isIncome ? subject.amount : Money(), isIncome ? Money() : subject.amount});
    }
    // At most kChartSubjects bars are shown; reversing them puts the first subject at the top.
    reports::ChartBars chart = reports::LargestAndOthers(bars, TfrmSubjectReport::kChartSubjects);
    std::reverse(chart.shown.begin(), chart.shown.end());
    return chart;
}

} // namespace

TfrmSubjectReport::TfrmSubjectReport(QWidget* parent)
    : TfrmReport(QStringLiteral("分类统计"), parent), DTP_begin(new platform::DatePicker(this)),
      DTP_End(new platform::DatePicker(this)), cbo_dept(new TDeptPicker(TDeptPicker::Types::Choosable, this)),
      m_bars(Chart(), new QHorizontalStackedBarSeries, Qt::Vertical)
{
    const QDate today = platform::Clock::Now().date();
    // The period defaults to the first of January of the current year through today. It is set
    // once, in the constructor.
    DTP_begin->setDate(QDate(today.year(), 1, 1));
    DTP_End->setDate(today);
    AddCriterion(QStringLiteral("从："), DTP_begin);
    AddCriterion(QStringLiteral("到："), DTP_End);
    AddCriterion(QStringLiteral("社团"), cbo_dept);
    m_table = AddTable(QString(), true);
}

void TfrmSubjectReport::FormShow()
{
    cbo_dept->Fill();
    TfrmReport::FormShow();
}

void TfrmSubjectReport::Refresh()
{
    // If the choice cannot be resolved, the previous table and chart stay as they were.
    if (!cbo_dept->Resolve())
        return;
    const RowId id = cbo_dept->SelectedId();
    const std::vector<reports::SubjectTotal> subjects =
        cbo_dept->TypeChosen() ? reports::TypeSubjectTotals(id, DTP_begin->date(), DTP_End->date())
                               : reports::SubjectTotals(id, DTP_begin->date(), DTP_End->date());
    reports::Totals totals;
    // Each subject adds to income if its kind is 收入, and to expense otherwise.
    for (const reports::SubjectTotal& subject : subjects)
        (subject.kind == kIncome ? totals.income : totals.expense) += subject.amount;

    platform::PrintTable table;
    table.titles = QStringList{QStringLiteral("收入/支出"), QStringLiteral("科目名称"), QStringLiteral("金额"),
                               QStringLiteral("占比")};
    table.rightAligned = {2, 3};
    // Income is listed first, then expense; both passes go over the same subject list.
    for (const bool income : {true, false}) {
        const QString kind = income ? kIncome : QStringLiteral("支出");
        const Money total = income ? totals.income : totals.expense;
        for (const reports::SubjectTotal& subject : subjects) {
            if (subject.kind == kind)
                table.rows.push_back({kind, subject.name, subject.amount.ToReportText(), Share(subject.amount, total)});
        }
        // The subtotal row's share is its total against itself, shown as 100 percent, or empty
        // when that total is zero.
        table.rows.push_back({kind, kind + QStringLiteral("合计"), total.ToReportText(), Share(total, total)});
    }
    // The balance is shown in the amount column; the kind and share cells stay empty.
    table.totals = QStringList{QString(), QStringLiteral("结余"), totals.Balance().ToReportText(), QString()};
    SetTable(m_table, table);
    const reports::ChartBars bars = SubjectBars(subjects);
    m_bars.Show(bars.shown);
    SetChartNote(reports::OthersCaption(bars, QStringLiteral("科目")));
    Chart()->setTitle(QStringLiteral("%1 各科目收支").arg(cbo_dept->currentText()));
}

QStringList TfrmSubjectReport::Subtitles() const
{
    return {QStringLiteral("社团：%1    期间：%2 至 %3")
                .arg(cbo_dept->currentText(), platform::DateToStr(DTP_begin->date()),
                     platform::DateToStr(DTP_End->date()))};
}

QString TfrmSubjectReport::FileBaseName() const
{
    // The file name carries both dates in ISO form and the chosen association's or type's text.
    return QStringLiteral("分类统计_%1_%2_%3")
        .arg(platform::DateToIso(DTP_begin->date()), platform::DateToIso(DTP_End->date()),
             cbo_dept->currentText());
}
