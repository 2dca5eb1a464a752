/*
 * Builds the year-end carry-forward report. It walks the rows of YearCarryForward, which come
 * sorted by type name, and writes one row per association. A subtotal row is closed whenever the
 * type name changes and again after the last row, and the sum over all goes to the table's totals
 * row. Each type's subtotal also becomes one bar of that type's income and expense for the year,
 * shown through IncomeExpenseBars.
 */
#include "reports/uCarryForward.h"

#include "platform/Clock.h"
#include "reports/ReportData.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QChart>

QPointer<TfrmCarryForward> frmCarryForward;

using platform::Money;

namespace {

// Running figures for one association, one type or all. Cells derives the closing balance as
// opening plus the year's income less expense.
struct Sum {
    Money opening;
    reports::Totals year;

    void Add(const reports::CarryForward& row)
    {
        opening += row.opening;
        year.Add(row.year);
    }
    QStringList Cells(const QString& type, const QString& dept) const
    {
        return {type,
                dept,
                opening.ToReportText(),
                year.income.ToReportText(),
                year.expense.ToReportText(),
                (opening + year.Balance()).ToReportText()};
    }
};

} // namespace

TfrmCarryForward::TfrmCarryForward(QWidget* parent)
    : TfrmReport(QStringLiteral("年度结转"), parent), spn_year(new QSpinBox(this)),
      m_bars(Chart(), new QBarSeries, Qt::Horizontal)
{
    spn_year->setRange(1900, 9999);
    spn_year->setValue(platform::Clock::Now().date().year());
    AddCriterion(QStringLiteral("年度"), spn_year);
    m_table = AddTable(QString(), true);
    m_bars.categories->setTitleText(QStringLiteral("社团类型"));
}

void TfrmCarryForward::Refresh()
{
    const int year = spn_year->value();
    platform::PrintTable table;
    table.titles = QStringList{QStringLiteral("社团类型"), QStringLiteral("社团"),     QStringLiteral("上年结转"),
                               QStringLiteral("本年收入"), QStringLiteral("本年支出"), QStringLiteral("年末结余")};
    table.rightAligned = {2, 3, 4, 5};
    std::vector<reports::Bar> bars;
    Sum all;
    Sum type;
    QString typeName;
    // typeName is null until the first row is taken, so the first call, and the single call on a
    // year with no rows, add neither a subtotal nor a bar.
    const auto closeType = [&] {
        if (typeName.isNull())
            return;
        table.rows.push_back(type.Cells(typeName, QStringLiteral("小计")));
        bars.push_back({typeName, type.year.income, type.year.expense});
    };
    for (const reports::CarryForward& row : reports::YearCarryForward(year)) {
        // Grouping needs rows of one type to be adjacent, which the sort by type name in
        // YearCarryForward gives.
        if (row.typeName != typeName) {
            closeType();
            typeName = row.typeName;
            type = Sum();
        }
        Sum one;
        one.Add(row);
        table.rows.push_back(one.Cells(row.typeName, row.deptName));
        type.Add(row);
        all.Add(row);
    }
    closeType();
    table.totals = all.Cells(QStringLiteral("全部合计"), QString());
    SetTable(m_table, table);
    m_bars.Show(bars);
    Chart()->setTitle(QStringLiteral("%1年 各类社团收支").arg(year));
}

QStringList TfrmCarryForward::Subtitles() const
{
    return {QStringLiteral("年度：%1年    全部社团").arg(spn_year->value())};
}

QString TfrmCarryForward::FileBaseName() const { return QStringLiteral("年度结转_%1").arg(spn_year->value()); }
