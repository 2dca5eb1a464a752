// The report charts as a reader meets them: money labels on whole ticks, the
// running balance on its own axis, and the largest items drawn, the rest, "其他",
// summed in a line under the chart.
#include "ReportFixture.h"

#include "reports/ReportChart.h"
#include "reports/uMonthReport.h"
#include "reports/uSubjectReport.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLineSeries>

#include <cmath>

namespace {

using platform::Money;
using reports::Bar;

// The values of a chart's bar set, in category order.
std::vector<double> Values(const QBarSet* set)
{
    // Reads the set by index from 0 up to count(), so an empty set gives an empty vector.
    std::vector<double> values;
    for (int i = 0; i < set->count(); ++i)
        values.push_back(set->at(i));
    return values;
}

// Returns the first of the chart's series that casts to a bar series, or nullptr when none does;
// every caller asserts on nullptr before using it.
QAbstractBarSeries* BarSeries(const QChart* chart)
{
    for (QAbstractSeries* series : chart->series())
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series))
            return bars;
    return nullptr;
}

// Stops at the first attached axis with the given orientation: if that axis is not a MoneyAxis,
// the cast yields nullptr and no later axis is tried. The subject chart's vertical axis holds the
// category names, so its money axis is asked for as Horizontal.
MoneyAxis* MoneyAxisOf(QAbstractSeries* series, Qt::Orientation orientation)
{
    for (QAbstractAxis* axis : series->attachedAxes())
        if (axis->orientation() == orientation)
            return qobject_cast<MoneyAxis*>(axis);
    return nullptr;
}

// Every label of a money axis stands on a whole value, and the labels read as
// MoneyAxisLabel writes them.
void ExpectWholeTicks(MoneyAxis& axis)
{
    // The axis needs a low and a high end to compare with min() and max(); a failed ASSERT returns
    // from this helper before the loops run.
    ASSERT_GE(axis.count(), 2);
    for (const QString& label : axis.categoriesLabels()) {
        // Each label is looked up by its own end value, so an axis from 0 to 1500 in steps of 500
        // is checked as "0", "500", "1000" and "1500", each whole and each written as
        // MoneyAxisLabel writes it.
        const double value = axis.endValue(label);
        EXPECT_EQ(value, std::round(value)) << label.toStdString();
        EXPECT_EQ(label, reports::MoneyAxisLabel(value));
    }
    // The first and last labels sit exactly on the axis ends, so no label lies outside the range
    // drawn.
    EXPECT_EQ(axis.min(), axis.endValue(axis.categoriesLabels().first()));
    EXPECT_EQ(axis.max(), axis.endValue(axis.categoriesLabels().last()));
}

} // namespace

TEST(MoneyAxisLabel, WholeAmountsBelowTenThousandThenWanAndYi)
{
    // Below ten thousand the amount is written whole. From 10000 it is divided by 10000 and marked
    // 万, and from 100000000 it is divided by 100000000 and marked 亿, with trailing zeros dropped
    // (12500 gives 1.25万, 15000 gives 1.5万). A trillion stays in 亿 as 10000亿, and -0.0 is written
    // without a sign.
    const struct {
        double value;
        const char* label;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {500, "500"},
        {-500, "-500"},
        {9999, "9999"},
        {10000, "1万"},
        {12500, "1.25万"},
        {15000, "1.5万"},
        {-20000, "-2万"},
        {1000000, "100万"},
        {5400000, "540万"},
        {99990000, "9999万"},
        {100000000, "1亿"},
        {150000000, "1.5亿"},
        {-250000000, "-2.5亿"},
        {1e12, "10000亿"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reports::MoneyAxisLabel(c.value), QString::fromUtf8(c.label)) << c.value;
}

TEST(WholeTicks, StepsOfOneTwoOrFiveAcrossZero)
{
    // Worked case: -200.4..1320.9 takes a step of 500, so the low end rounds down to -500 and the
    // high end up to 1500. For 5..7 the low end drops to zero and the step of 2 carries the high
    // end to 8.
    const struct {
        double low, high;
        reports::Ticks expected;
    } cases[] = {
        {0, 0, {0, 1, 1}},              // nothing to show still gets an axis
        {0, 0.3, {0, 1, 1}},            // never a step below one
        {0, 5, {0, 5, 1}},
        {5, 7, {0, 8, 2}},              // zero is always on the axis
        {-3, -1, {-3, 0, 1}},
        {0, 1320.9, {0, 1500, 500}},
        {-200.4, 1320.9, {-500, 1500, 500}},
        {0, 5398702.34, {0, 6000000, 1000000}},
        {-21.1, 299.8, {-100, 300, 100}},
    };
    for (const auto& c : cases) {
        const reports::Ticks ticks = reports::WholeTicks(c.low, c.high);
        EXPECT_EQ(ticks.low, c.expected.low) << c.low << ".." << c.high;
        EXPECT_EQ(ticks.high, c.expected.high) << c.low << ".." << c.high;
        EXPECT_EQ(ticks.step, c.expected.step) << c.low << ".." << c.high;
        // For every range the number of intervals stays within kMaxIntervals; 0..1500 by 500 gives
        // three.
        EXPECT_LE((ticks.high - ticks.low) / ticks.step, reports::kMaxIntervals);
    }
}

TEST(WholeTicks, TwoAxesMeetAtZero)
{
    using reports::Ticks;
    // Each pair comes out with the same count of steps below zero and the same count above. For
    // {0,1500,500} with {-5,1,1}, the second axis has five steps below zero, so the first axis
    // grows to -2500. The first axis has three steps above zero, so the second axis grows to 3.
    const struct {
        Ticks first, second;
        Ticks expectedFirst, expectedSecond;
    } cases[] = {
        {{0, 1500, 500}, {0, 6000000, 1000000}, {0, 1500, 500}, {0, 6000000, 1000000}},  // both from zero
        {{-300, 0, 100}, {-20, 0, 10}, {-300, 0, 100}, {-20, 0, 10}},                      // both up to zero
        {{0, 1500, 500}, {-100, 300, 100}, {-500, 1500, 500}, {-100, 300, 100}},
        {{0, 1500, 500}, {-5, 1, 1}, {-2500, 1500, 500}, {-5, 3, 1}},
        {{-2, 4, 2}, {-20, 0, 10}, {-4, 4, 2}, {-20, 20, 10}},
    };
    for (const auto& c : cases) {
        const auto [first, second] = reports::AlignedAtZero(c.first, c.second);
        // The whole Ticks are compared with ==, and a failure prints the range that came out.
        EXPECT_TRUE(first == c.expectedFirst) << first.low << ".." << first.high;
        EXPECT_TRUE(second == c.expectedSecond) << second.low << ".." << second.high;
    }
}

TEST(LargestAndOthers, KeepsTheLargestInTheirOrderAndSumsTheRest)
{
    // Builds a Bar from a label and income and expense amounts given as doubles.
    auto made = [](const char* label, double income, double expense) {
        return Bar{QString::fromUtf8(label), Money::FromDouble(income), Money::FromDouble(expense)};
    };
    const std::vector<Bar> bars = {
        made("会费", 50, 0), made("拨款", 900, 0), made("器材", 0, 300),
        made("活动费", 0, 20), made("印刷", 0, 5.5), made("交通", 0.5, 10),
    };
    auto labels = [](const std::vector<Bar>& shown) {
        QStringList texts;
        for (const Bar& bar : shown)
            texts << bar.label;
        return texts;
    };

    // Ranked by income plus expense, the top three are 拨款 900, 器材 300 and 会费 50, drawn in their
    // input order. The other three add up to income 0.5 and expense 20 + 5.5 + 10 = 35.5.
    const reports::ChartBars three = reports::LargestAndOthers(bars, 3);
    EXPECT_EQ(labels(three.shown), (QStringList{"会费", "拨款", "器材"}));
    EXPECT_EQ(three.othersCount, 3);
    EXPECT_EQ(three.others.income, Money::FromDouble(0.5));
    EXPECT_EQ(three.others.expense, Money::FromDouble(35.5));
    // The caption gives the count of items left out, the noun passed in, and their income and
    // expense sums to two decimals.
    EXPECT_EQ(reports::OthersCaption(three, QStringLiteral("科目")),
              QStringLiteral("其他 3 个科目未画出（见表）：收入 0.50，支出 35.50"));

    // Income and expense count together: 交通 (10.5) outranks 印刷 (5.5).
    EXPECT_EQ(labels(reports::LargestAndOthers(bars, 4).shown), (QStringList{"会费", "拨款", "器材", "活动费"}));
    // One left over is drawn under its own name; nothing is left for a caption.
    for (const int count : {5, 6}) {
        const reports::ChartBars all = reports::LargestAndOthers(bars, count);
        EXPECT_EQ(labels(all.shown), labels(bars));
        EXPECT_EQ(all.othersCount, 0);
        EXPECT_EQ(reports::OthersCaption(all, QStringLiteral("科目")), QString());
    }
}

TEST_F(ReportTest, MonthReportDrawsTheRunningBalanceOnItsOwnAxis)
{
    // A large balance carried from before: the monthly bars must not shrink to it.
    AddEntry(choir, grant, 5000000, QStringLiteral("2005-01-10"));
    // Each query is scripted through OnModal before ShowModal is called, the order every report
    // test here keeps.
    Desktop().OnModal([&](platform::Form&) {
        ASSERT_TRUE(frmMonthReport->cbo_dept->SelectId(choir));
        frmMonthReport->spn_year->setValue(2006);
        frmMonthReport->btn_queryClick();
    });
    frmMonthReport->ShowModal();

    QChart* chart = frmMonthReport->Chart();
    QAbstractBarSeries* bars = BarSeries(chart);
    ASSERT_NE(bars, nullptr);
    QLineSeries* running = nullptr;
    for (QAbstractSeries* series : chart->series())
        if (auto* line = qobject_cast<QLineSeries*>(series))
            running = line;
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->name(), "累计结余");
    ASSERT_EQ(running->count(), 12);
    // December's point is the 5000000 carried from 2005 plus 19.70 for 2006.
    EXPECT_NEAR(running->at(11).y(), 5000019.70, 1e-6);

    MoneyAxis* barAxis = MoneyAxisOf(bars, Qt::Vertical);
    MoneyAxis* balanceAxis = MoneyAxisOf(running, Qt::Vertical);
    ASSERT_NE(barAxis, nullptr);
    ASSERT_NE(balanceAxis, nullptr);
    // The bars and the balance each have their own vertical axis, one on the left and one on the
    // right. This lets the monthly bars scale to 1500 instead of to the balance's six million.
    ASSERT_NE(barAxis, balanceAxis);
    EXPECT_EQ(barAxis->alignment(), Qt::AlignLeft);
    EXPECT_EQ(balanceAxis->alignment(), Qt::AlignRight);
    EXPECT_EQ(barAxis->min(), 0);
    EXPECT_EQ(barAxis->max(), 1500) << "the largest month, 1200.40, fills most of the height";
    EXPECT_EQ(balanceAxis->min(), 0);
    EXPECT_EQ(balanceAxis->max(), 6000000);
    // The top label of 6000000 is written as MoneyAxisLabel writes it, 600万.
    EXPECT_EQ(balanceAxis->categoriesLabels().last(), "600万");
    ExpectWholeTicks(*barAxis);
    ExpectWholeTicks(*balanceAxis);
    EXPECT_EQ(Values(bars->barSets().at(0))[2], 1000);

    // All associations: the balance dips below zero, and zero stays level
    // across the two axes.
    Desktop().OnModal([&](platform::Form&) {
        // Id 0 chooses all associations, the picker's first entry.
        ASSERT_TRUE(frmMonthReport->cbo_dept->SelectId(0));
        frmMonthReport->btn_queryClick();
    });
    frmMonthReport->ShowModal();
    EXPECT_NEAR(running->at(11).y(), 5000000 - 20.80, 1e-6);
    EXPECT_EQ(balanceAxis->min(), 0) << "the choir's five million keep it positive";
    // A further 5000000 under drama's activity subject, dated 2005, cancels the choir's carried
    // 5000000, so the balance ends at -20.80.
    AddEntry(drama, activity, 5000000, QStringLiteral("2005-01-10"));
    // The picker still holds all associations and the spin box still holds 2006 from the earlier
    // query, so only the query is run again.
    Desktop().OnModal([&](platform::Form&) { frmMonthReport->btn_queryClick(); });
    frmMonthReport->ShowModal();
    // The balance axis comes out as -100..300, one step below zero and three above. Aligning with
    // it turns the bar axis 0..1500 by 500 into -500..1500.
    EXPECT_EQ(barAxis->min(), -500);
    EXPECT_EQ(barAxis->max(), 1500);
    EXPECT_EQ(balanceAxis->min(), -100);
    EXPECT_EQ(balanceAxis->max(), 300);
    ExpectWholeTicks(*barAxis);
    ExpectWholeTicks(*balanceAxis);
}

TEST_F(ReportTest, ChartsFollowEachQueryOnTheSameChart)
{
    Desktop().OnModal([&](platform::Form&) {
        QChart* chart = frmMonthReport->Chart();
        // A copy of the series list, so that identity can be compared after the next query.
        const QList<QAbstractSeries*> series = chart->series();
        QAbstractBarSeries* bars = BarSeries(chart);
        ASSERT_NE(bars, nullptr);
        MoneyAxis* axis = MoneyAxisOf(bars, Qt::Vertical);
        ASSERT_NE(axis, nullptr);

        frmMonthReport->spn_year->setValue(2006);
        frmMonthReport->btn_queryClick();
        EXPECT_EQ(Values(bars->barSets().at(1))[2], 1320.9);
        EXPECT_EQ(axis->max(), 1500);

        frmMonthReport->spn_year->setValue(2007);
        frmMonthReport->btn_queryClick();
        // The second query refills the same chart and the same series rather than building new
        // ones, so pointers taken before it stay valid.
        EXPECT_EQ(frmMonthReport->Chart(), chart);
        EXPECT_EQ(chart->series(), series);
        EXPECT_EQ(Values(bars->barSets().at(0)), (std::vector<double>{500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(Values(bars->barSets().at(1)), std::vector<double>(12, 0.0));
        // The axis follows the new data down from 1500 to 500, and its labels are rebuilt on whole
        // ticks.
        EXPECT_EQ(axis->max(), 500);
        EXPECT_EQ(chart->title(), "2007年 全部社团 收支");
        ExpectWholeTicks(*axis);
    });
    frmMonthReport->ShowModal();
}

TEST_F(ReportTest, SubjectChartDrawsTheLargestSubjectsAndSumsTheRestUnderIt)
{
    // Fourteen subjects in 2008, of amounts 10 to 140; the chess club has them all.
    Sql(QStringLiteral("BEGIN"));
    QStringList names;
    for (int i = 1; i <= 14; ++i) {
        // Even-numbered subjects are income and odd-numbered ones expense. Subject i gets an entry
        // of i × 10.
        const bool income = i % 2 == 0;
        names << QStringLiteral("科目%1").arg(i);
        const int subject = AddSubject(names.back(), income ? QStringLiteral("收入") : QStringLiteral("支出"));
        AddEntry(chess, subject, i * 10, QStringLiteral("2008-06-01"));
    }
    Sql(QStringLiteral("COMMIT"));

    Desktop().OnModal([&](platform::Form&) {
        ASSERT_TRUE(frmSubjectReport->cbo_dept->SelectId(chess));
        frmSubjectReport->DTP_begin->setDate(QDate(2008, 1, 1));
        frmSubjectReport->DTP_End->setDate(QDate(2008, 12, 31));
        frmSubjectReport->btn_queryClick();
    });
    frmSubjectReport->ShowModal();
    EXPECT_EQ(TableRows(*frmSubjectReport->TableModel(0)).size(), 1u + 14 + 3) << "the table lists every subject";

    QAbstractBarSeries* bars = BarSeries(frmSubjectReport->Chart());
    ASSERT_NE(bars, nullptr);
    // The subject chart draws its bars horizontally, so the first vertical axis is the category
    // axis of subject names.
    auto* subjects = qobject_cast<QBarCategoryAxis*>(frmSubjectReport->Chart()->axes(Qt::Vertical).first());
    ASSERT_NE(subjects, nullptr);
    // The ten largest (50 to 140) as the table orders them, income first, from
    // the top down, so the axis lists them from the bottom up; 科目1 to 科目4
    // only in the table and the line under the chart.
    EXPECT_EQ(subjects->categories(), (QStringList{"科目5", "科目7", "科目9", "科目11", "科目13", "科目6",
                                                   "科目8", "科目10", "科目12", "科目14"}));
    // Set 0 carries the income subjects' amounts and set 1 the expense subjects', each zero where
    // the subject is of the other kind.
    EXPECT_EQ(Values(bars->barSets().at(0)), (std::vector<double>{0, 0, 0, 0, 0, 60, 80, 100, 120, 140}));
    EXPECT_EQ(Values(bars->barSets().at(1)), (std::vector<double>{50, 70, 90, 110, 130, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(frmSubjectReport->lab_chartNote->isHidden());
    // The four subjects left out are 科目1 to 科目4. Their income is 20 + 40 = 60 and their expense 10
    // + 30 = 40.
    EXPECT_EQ(frmSubjectReport->lab_chartNote->text(),
              QStringLiteral("其他 4 个科目未画出（见表）：收入 60.00，支出 40.00"));
    MoneyAxis* axis = MoneyAxisOf(bars, Qt::Horizontal);
    ASSERT_NE(axis, nullptr);
    // The largest bar is 140, and the axis ends on the next whole tick, 150.
    EXPECT_EQ(axis->max(), 150);
    ExpectWholeTicks(*axis);
}

// At the window's own size every label of every axis is shown whole and inside
// the chart: long subject names and large amounts included.
TEST_F(ReportTest, AxisLabelsAreShownWhole)
{
    Sql(QStringLiteral("BEGIN"));
    for (int i = 1; i <= 12; ++i) {
        const int subject = AddSubject(QStringLiteral("第%1类学生活动场地租用及设备维修费用").arg(i), QStringLiteral("支出"));
        // The amounts reach 98765432.17 × 12, about 11.85亿, so the money labels are long as well
        // as the names.
        AddEntry(chess, subject, 98765432.17 * i, QStringLiteral("2008-06-01"));
    }
    Sql(QStringLiteral("COMMIT"));

    Desktop().OnModal([&](platform::Form&) {
        ASSERT_TRUE(frmSubjectReport->cbo_dept->SelectId(chess));
        frmSubjectReport->DTP_begin->setDate(QDate(2008, 1, 1));
        frmSubjectReport->DTP_End->setDate(QDate(2008, 12, 31));
        frmSubjectReport->btn_queryClick();
        // The form is shown and events are processed so that the scene is laid out before its
        // items' geometry is read.
        frmSubjectReport->show();
        QCoreApplication::processEvents();

        QChart* chart = frmSubjectReport->Chart();
        QStringList shown;
        // Each visible text item must fit inside the scene's rectangle, which is the chart's drawn
        // area.
        const QRectF inside = chart->scene()->sceneRect();
        for (QGraphicsItem* item : chart->scene()->items()) {
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible()) {
                shown << text->toPlainText();
                EXPECT_TRUE(inside.contains(text->sceneBoundingRect())) << text->toPlainText().toStdString();
            }
        }
        int labels = 0;
        for (QAbstractAxis* axis : chart->axes()) {
            EXPECT_FALSE(axis->labelsTruncated());
            QStringList texts;
            // Category names come from a bar category axis, and money labels from a category
            // axis's labels.
            if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
                texts = categories->categories();
            else if (auto* money = qobject_cast<QCategoryAxis*>(axis))
                texts = money->categoriesLabels();
            for (const QString& label : texts) {
                // Every label an axis holds must appear among the scene's visible texts.
                EXPECT_TRUE(shown.contains(label)) << label.toStdString();
                ++labels;
            }
        }
        // Twelve subjects give at least ten drawn names, plus the two or more labels of the money
        // axis.
        EXPECT_GE(labels, 10 + 2);
        // The form is hidden again inside the handler before it returns.
        frmSubjectReport->hide();
    });
    frmSubjectReport->ShowModal();
}
