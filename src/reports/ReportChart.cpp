/*
 * Provides helpers for income-and-expense bar charts. MoneyAxisLabel writes axis values in 万 or 亿,
 * WholeTicks picks a round step, AlignedAtZero puts two axes' zeros on one line, and
 * LargestAndOthers folds the smaller bars into a total of the rest. MoneyAxis shows a Ticks value
 * as labelled category boundaries. IncomeExpenseBars holds two bar sets, a category axis and a
 * MoneyAxis; Show refills the values through Fill and sets the ticks from the range Fill returns.
 */
#include "reports/ReportChart.h"

#include "platform/Conversions.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>

#include <algorithm>
#include <cmath>
#include <utility>

namespace reports {

QString MoneyAxisLabel(double value)
{
    const double size = std::abs(value);
    // Values below 10000 are shown whole. Zero is passed as 0.0 so a negative zero is not shown
    // with a minus sign.
    if (size < 1e4)
        return QString::number(value == 0 ? 0.0 : value, 'f', 0);
    const bool hundredMillions = size >= 1e8;
    // For example, 25000 gives "2.5000", which is trimmed to "2.5万", and 150000000 gives "1.5亿".
    QString number = QString::number(value / (hundredMillions ? 1e8 : 1e4), 'f', 4);
    while (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    return number + (hundredMillions ? QStringLiteral("亿") : QStringLiteral("万"));
}

Ticks WholeTicks(double low, double high)
{
    // The range always includes zero.
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    const double rough = (high - low) / kMaxIntervals;
    double step = 1;
    // When the rough step is at most 1, the step stays 1, so ticks fall on whole numbers.
    if (rough > 1) {
        // For a rough step of 3400, the power is 1000. The factors give 1000 and then 2000, both
        // too small, so the step is 5000, the first at least 3400.
        const double power = std::pow(10.0, std::floor(std::log10(rough)));
        for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
            step = factor * power;
            if (step >= rough)
                break;
        }
    }
    // Low is floored and high is ceiled to multiples of the step.
    Ticks ticks{std::floor(low / step) * step, std::ceil(high / step) * step, step};
    // An all-zero range becomes 0 to one step, so the axis still has a span.
    if (ticks.high == ticks.low)
        ticks.high = ticks.low + step;
    return ticks;
}

std::pair<Ticks, Ticks> AlignedAtZero(const Ticks& first, const Ticks& second)
{
    // When both axes start at zero, or both end at zero, their zeros already line up.
    if ((first.low == 0 && second.low == 0) || (first.high == 0 && second.high == 0))
        return {first, second};
    // Takes the most steps below zero and above zero of either axis. For example, -2..6 step 2 and
    // -10..10 step 5 give below 2 and above 3. The axes become -4..6 and -10..15.
    const double below = std::max(-first.low / first.step, -second.low / second.step);
    const double above = std::max(first.high / first.step, second.high / second.step);
    auto widened = [&](const Ticks& ticks) { return Ticks{-below * ticks.step, above * ticks.step, ticks.step}; };
    return {widened(first), widened(second)};
}

ChartBars LargestAndOthers(const std::vector<Bar>& bars, int count)
{
    ChartBars chart;
    // With at most count+1 bars, all are shown, and othersCount stays 0.
    if (bars.size() <= size_t(count) + 1) {
        chart.shown = bars;
        return chart;
    }
    auto size = [](const Bar& bar) { return bar.income + bar.expense; };
    std::vector<size_t> order(bars.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Bars are ranked by income plus expense; stable_sort keeps equal sizes in their first order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return size(bars[a]) > size(bars[b]); });
    std::vector<bool> kept(bars.size(), false);
    for (size_t i = 0; i < size_t(count); ++i)
        kept[order[i]] = true;

    // The shown bars keep their input order, not their rank.
    for (size_t i = 0; i < bars.size(); ++i) {
        if (kept[i]) {
            chart.shown.push_back(bars[i]);
        } else {
            chart.others.income += bars[i].income;
            chart.others.expense += bars[i].expense;
            ++chart.othersCount;
        }
    }
    return chart;
}

QString OthersCaption(const ChartBars& bars, const QString& what)
{
    // The caption is empty when no bar was folded in.
    if (bars.othersCount == 0)
        return QString();
    return QStringLiteral("%1 %2 个%3未画出（见表）：收入 %4，支出 %5")
        .arg(kOthers)
        .arg(bars.othersCount)
        .arg(what, bars.others.income.ToReportText(), bars.others.expense.ToReportText());
}

QStringList DistinctLabels(const std::vector<Bar>& bars)
{
    QStringList labels;
    for (const Bar& bar : bars) {
        QString label = bar.label;
        // A repeated label gets trailing spaces, so "A", "A" becomes "A", "A ", and each bar keeps
        // its own category.
        while (labels.contains(label))
            label += QLatin1Char(' ');
        labels << label;
    }
    return labels;
}

void SetValues(QBarSet* set, const QList<qreal>& values)
{
    // A change in count rebuilds the set; otherwise only the values that differ are replaced.
    if (set->count() != values.size()) {
        set->remove(0, set->count());
        set->append(values);
        return;
    }
    for (int i = 0; i < values.size(); ++i) {
        if (set->at(i) != values[i])
            set->replace(i, values[i]);
    }
}

void AddSeries(QChart* chart, QAbstractSeries* series, QAbstractAxis* horizontal, QAbstractAxis* vertical)
{
    chart->addSeries(series);
    series->attachAxis(horizontal);
    series->attachAxis(vertical);
}

} // namespace reports

MoneyAxis::MoneyAxis(QObject* parent) : QCategoryAxis(parent)
{
    setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    setTruncateLabels(false);
    // WholeTicks(0, 0) gives 0 to 1 with step 1.
    SetTicks(reports::WholeTicks(0, 0));
}

void MoneyAxis::SetTicks(const reports::Ticks& ticks)
{
    // The count() test makes the first call build the labels even when the ticks are equal to
    // m_ticks.
    if (ticks == m_ticks && count() > 0)
        return;
    m_ticks = ticks;
    for (const QString& label : categoriesLabels())
        remove(label);
    setStartValue(ticks.low);
    setRange(ticks.low, ticks.high);
    // A label is placed at every step from low up to and including high.
    for (double tick = ticks.low; tick <= ticks.high; tick += ticks.step)
        append(reports::MoneyAxisLabel(tick), tick);
}

IncomeExpenseBars::IncomeExpenseBars(QChart* chart, QAbstractBarSeries* barSeries, Qt::Orientation categoriesAlong)
    : series(barSeries), income(new QBarSet(QStringLiteral("收入"))), expense(new QBarSet(QStringLiteral("支出"))),
      categories(new QBarCategoryAxis), money(new MoneyAxis)
{
    series->append(income);
    series->append(expense);
    // A name cut to "合唱..." says nothing: the plot gives way to the labels.
    categories->setTruncateLabels(false);
    QAbstractAxis* horizontal = categories;
    QAbstractAxis* vertical = money;
    // With categories along the vertical axis, for horizontal bars, the money axis goes to the
    // bottom.
    if (categoriesAlong == Qt::Vertical)
        std::swap(horizontal, vertical);
    chart->addAxis(horizontal, Qt::AlignBottom);
    chart->addAxis(vertical, Qt::AlignLeft);
    reports::AddSeries(chart, series, horizontal, vertical);
}

bool IncomeExpenseBars::Stacked() const
{
    return series->type() == QAbstractSeries::SeriesTypeStackedBar
           || series->type() == QAbstractSeries::SeriesTypeHorizontalStackedBar;
}

void IncomeExpenseBars::Show(const std::vector<reports::Bar>& bars) { money->SetTicks(Fill(bars)); }

reports::Ticks IncomeExpenseBars::Fill(const std::vector<reports::Bar>& bars)
{
    QList<qreal> incomes;
    QList<qreal> expenses;
    double low = 0;
    double high = 0;
    for (const reports::Bar& bar : bars) {
        // The chart draws binary numbers: the amounts become them here.
        const double barIncome = bar.income.ToDouble();
        const double barExpense = bar.expense.ToDouble();
        incomes << barIncome;
        expenses << barExpense;
        if (Stacked()) {
            // Stacked bars add their negative parts below zero and their positive parts above it.
            // For example, income 300 and expense -100 give low -100 and high 300.
            low = std::min(low, std::min(barIncome, 0.0) + std::min(barExpense, 0.0));
            high = std::max(high, std::max(barIncome, 0.0) + std::max(barExpense, 0.0));
        } else {
            // Side-by-side bars reach only their single largest or smallest value.
            low = std::min({low, barIncome, barExpense});
            high = std::max({high, barIncome, barExpense});
        }
    }
    const QStringList labels = reports::DistinctLabels(bars);
    // The categories are replaced only when the labels change.
    if (categories->categories() != labels)
        categories->setCategories(labels);
    reports::SetValues(income, incomes);
    reports::SetValues(expense, expenses);
    return reports::WholeTicks(low, high);
}
