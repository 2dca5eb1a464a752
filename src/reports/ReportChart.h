#pragma once

#include "platform/Money.h"

#include <QCategoryAxis>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

class QAbstractAxis;
class QAbstractBarSeries;
class QAbstractSeries;
class QBarCategoryAxis;
class QBarSet;
class QChart;

// What the report charts share: money axes a person can read on large books,
// and bars of the largest items, the rest summed for a caption. Each report builds
// its chart once and refreshes only the values.
namespace reports {

// The label of a money axis tick: whole amounts below 1万 as they are ("8000",
// "-500"), larger ones in 万 or 亿 with only the decimals they need ("1.5万",
// "2亿").
QString MoneyAxisLabel(double value);

// The ticks of a money axis: a step of 1, 2 or 5 times a power of ten and never
// below 1, so every tick is a whole amount; the ends are multiples of the step
// that take in low, high and 0, at most kMaxIntervals steps apart.
struct Ticks {
    double low = 0;
    double high = 0;
    double step = 1;
    bool operator==(const Ticks& other) const
    {
        return low == other.low && high == other.high && step == other.step;
    }
};
constexpr int kMaxIntervals = 6;
Ticks WholeTicks(double low, double high);

// The ticks of two axes beside each other, widened so that zero sits at the
// same height on both. Where it is not already at the bottom of both or the top
// of both, each gets as many steps below zero and as many above as the other.
std::pair<Ticks, Ticks> AlignedAtZero(const Ticks& first, const Ticks& second);

// One category of a bar chart with its income and expense.
struct Bar {
    QString label;
    platform::Money income{};
    platform::Money expense{};
};
inline const QString kOthers = QStringLiteral("其他");
// The bars a chart draws: the count largest (by income plus expense) in their
// given order. The rest are not drawn, where one of them would dwarf the named
// bars: they are summed, with their number, for the caption under the chart.
// A single remaining bar is drawn under its own label.
struct ChartBars {
    std::vector<Bar> shown;
    Bar others{kOthers};
    int othersCount = 0;
};
ChartBars LargestAndOthers(const std::vector<Bar>& bars, int count);
// The caption for the bars not drawn, such as "其他 4 个科目未画出（见表）：收入
// 60.00，支出 40.00", or "" when every bar is drawn.
QString OthersCaption(const ChartBars& bars, const QString& what);

// Distinct category labels: a category axis cannot show two equal labels, and
// two associations or subjects may share a name.
QStringList DistinctLabels(const std::vector<Bar>& bars);

// Puts values into a bar set that a chart shows, changing only what changed.
void SetValues(QBarSet* set, const QList<qreal>& values);

// Adds a series to a chart on two of the chart's axes.
void AddSeries(QChart* chart, QAbstractSeries* series, QAbstractAxis* horizontal, QAbstractAxis* vertical);

} // namespace reports

// A money axis labelled by MoneyAxisLabel at whole ticks (WholeTicks).
class MoneyAxis : public QCategoryAxis {
    Q_OBJECT
public:
    explicit MoneyAxis(QObject* parent = nullptr);
    void SetTicks(const reports::Ticks& ticks);

private:
    reports::Ticks m_ticks;
};

// Income and expense bars over categories, on a money axis: made once with
// their chart, then shown again for each report.
class IncomeExpenseBars {
public:
    // Adds the series to the chart, the categories along the horizontal axis
    // (at the bottom) or the vertical one (at the left), money along the other.
    IncomeExpenseBars(QChart* chart, QAbstractBarSeries* series, Qt::Orientation categoriesAlong);
    // Shows the bars on a money axis fitted to them.
    void Show(const std::vector<reports::Bar>& bars);
    // Shows the bars and returns the money axis's ticks that fit them, leaving
    // the axis to the caller.
    reports::Ticks Fill(const std::vector<reports::Bar>& bars);

    QAbstractBarSeries* const series;
    QBarSet* const income;
    QBarSet* const expense;
    QBarCategoryAxis* const categories;
    MoneyAxis* const money;

private:
    bool Stacked() const;
};
