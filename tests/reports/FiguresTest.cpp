// The figures of each report on the hand-worked fixture, read as the user sees
// them in the report windows, and their agreement with the finance window.
#include "ReportFixture.h"

#include "ledger/uDeptInfo.h"
#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "reports/uMonthAnalysis.h"
#include "reports/uMonthReport.h"
#include "reports/uSubjectReport.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>

#include <map>

namespace {

// Opens a report through the desktop, lets prepare set its criteria, presses
// "查  询" and returns the rows of its table.
template <typename Report>
TextRows OpenReport(platform::ScriptedDesktop& desktop, Report* report, std::function<void(Report&)> prepare,
         int table = 0)
{
    // `rows` is filled inside the modal callback, which runs while ShowModal blocks, so it is
    // complete once ShowModal returns.
    TextRows rows;
    desktop.OnModal([&](platform::Form& form) {
        // The form shown is taken to be the Report type passed in; each caller pairs the type with
        // its own form.
        auto& shown = static_cast<Report&>(form);
        prepare(shown);
        shown.btn_queryClick();
        // TableRows yields the header texts first and then each row's display texts.
        rows = ReportTest::TableRows(*shown.TableModel(table));
    });
    report->ShowModal();
    return rows;
}

// Builds the month report expected for a year with no entries: the header; 上年结转 with only the
// opening balance; twelve zero months each carrying that balance; then 全年合计. That makes 15 rows,
// with January at index 2, December at 13 and the year total at 14.
TextRows Zeros(const QString& opening)
{
    TextRows rows = {{"月份", "收入", "支出", "本月结余", "累计结余"}, {"上年结转", "", "", "", opening}};
    for (int month = 1; month <= 12; ++month)
        rows.push_back({QStringLiteral("%1月").arg(month), "0.00", "0.00", "0.00", opening});
    rows.push_back({"全年合计", "0.00", "0.00", "0.00", opening});
    return rows;
}

} // namespace

TEST_F(ReportTest, MonthReportListsEveryMonthWithRunningBalance)
{
    // In 2006 the choir starts with 69.75 carried over from earlier years.
    TextRows choir2006 = Zeros("69.75");
    // January: 200.10 − 50.05 = 150.05 for the month, and 69.75 + 150.05 = 219.80 running.
    choir2006[2] = {"1月", "200.10", "50.05", "150.05", "219.80"};
    // February has no choir entries, so it only carries the balance forward.
    choir2006[3][4] = "219.80";
    // March: 1000.00 − 1200.40 = −200.40, and 219.80 − 200.40 = 19.40.
    choir2006[4] = {"3月", "1000.00", "1200.40", "-200.40", "19.40"};
    // Indices 5 to 12 are April to November.
    for (int month = 4; month <= 11; ++month)
        choir2006[size_t(month + 1)][4] = "19.40";
    // December: 19.40 + 0.30 = 19.70.
    choir2006[13] = {"12月", "0.30", "0.00", "0.30", "19.70"};
    // Year totals: income 200.10 + 1000.00 + 0.30 = 1200.40 and expense 50.05 + 1200.40 = 1250.45,
    // so the year is −50.05 and the closing balance 69.75 − 50.05 = 19.70.
    choir2006[14] = {"全年合计", "1200.40", "1250.45", "-50.05", "19.70"};

    // All associations: the drama club's February income and March expense
    // join in, the running balance turns negative, and neither orphan counts.
    TextRows all2006 = choir2006;
    // February gains the drama club's 80.00, giving 219.80 + 80.00 = 299.80.
    all2006[3] = {"2月", "80.00", "0.00", "80.00", "299.80"};
    // March expense becomes 1200.40 + 120.50 = 1320.90, so 1000.00 − 1320.90 = −320.90 and 299.80
    // − 320.90 = −21.10.
    all2006[4] = {"3月", "1000.00", "1320.90", "-320.90", "-21.10"};
    for (int month = 4; month <= 11; ++month)
        all2006[size_t(month + 1)][4] = "-21.10";
    all2006[13] = {"12月", "0.30", "0.00", "0.30", "-20.80"};
    // Year: 1280.40 − 1370.95 = −90.55, and 69.75 − 90.55 = −20.80. The opening is unchanged, so
    // only the choir carries a balance into 2006.
    all2006[14] = {"全年合计", "1280.40", "1370.95", "-90.55", "-20.80"};

    const struct {
        int dept;
        int year;
        TextRows expected;
    } cases[] = {
        {choir, 2006, choir2006},
        {0, 2006, all2006},
        {chess, 2006, Zeros("0.00")},  // fixed assets only
        {drama, 2005, Zeros("0.00")},  // a year before its first entry
    };
    // Each case opens the report afresh, with its own association and year.
    for (const auto& c : cases) {
        const TextRows rows = OpenReport<TfrmMonthReport>(Desktop(), frmMonthReport, [&](TfrmMonthReport& report) {
            // Id 0 selects 全部社团, the first entry of the combo box.
            ASSERT_TRUE(report.cbo_dept->SelectId(c.dept));
            report.spn_year->setValue(c.year);
        });
        EXPECT_EQ(rows, c.expected) << "association " << c.dept << ", " << c.year;
    }
}

// The combo box lists 全部社团, then the type entry, then each association, and opens on index 0.
TEST_F(ReportTest, MonthReportOffersAllAssociationsAndTheirType)
{
    OpenReport<TfrmMonthReport>(Desktop(), frmMonthReport, [&](TfrmMonthReport& report) {
        QStringList names;
        for (int i = 0; i < report.cbo_dept->count(); ++i)
            names << report.cbo_dept->itemText(i);
        EXPECT_EQ(names, (QStringList{"全部社团", "文化类（全部社团）", "合唱团", "话剧社", "棋社"}));
        EXPECT_EQ(report.cbo_dept->currentIndex(), 0);
        report.spn_year->setValue(2006);
    });
    // The chart is read after the query for 2006 has been run in the callback.
    QChart* chart = frmMonthReport->Chart();
    // Two series are expected, and the first must be the bar series.
    ASSERT_EQ(chart->series().size(), 2);
    auto* bars = qobject_cast<QAbstractBarSeries*>(chart->series().first());
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->barSets().at(0)->label(), "收入");
    // Bar set 1 is expenses, and index 2 is March: 1200.40 + 120.50 = 1320.9 over all
    // associations.
    EXPECT_DOUBLE_EQ(bars->barSets().at(1)->at(2), 1320.9);
    auto* months = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).first());
    ASSERT_NE(months, nullptr);
    // The month axis is labelled with the numbers 1 to 12 only.
    EXPECT_EQ(months->categories(), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
}

TEST_F(ReportTest, SubjectReportGivesEachSubjectsShareOfItsKind)
{
    // Each share is the subject over its kind's total: 1000.00 / 1200.40 = 83.31%, 200.40 /
    // 1200.40 = 16.69%, 1200.40 / 1250.45 = 96.00% and 50.05 / 1250.45 = 4.00%.
    const TextRows choir2006 = {
        {"收入/支出", "科目名称", "金额", "占比"},
        {"收入", "拨款", "1000.00", "83.31%"},
        {"收入", "会费", "200.40", "16.69%"},
        {"收入", "收入合计", "1200.40", "100.00%"},
        {"支出", "器材", "1200.40", "96.00%"},
        {"支出", "活动费", "50.05", "4.00%"},
        {"支出", "支出合计", "1250.45", "100.00%"},
        {"", "结余", "-50.05", ""},
    };
    // A kind with no subjects in the period still gets its 合计 row at 0.00, with a blank share.
    const TextRows dramaMarch = {
        {"收入/支出", "科目名称", "金额", "占比"},
        {"收入", "收入合计", "0.00", ""},
        {"支出", "活动费", "120.50", "100.00%"},
        {"支出", "支出合计", "120.50", "100.00%"},
        {"", "结余", "-120.50", ""},
    };
    const TextRows nothing = {
        {"收入/支出", "科目名称", "金额", "占比"},
        {"收入", "收入合计", "0.00", ""},
        {"支出", "支出合计", "0.00", ""},
        {"", "结余", "0.00", ""},
    };
    const struct {
        int dept;
        QDate from, to;
        TextRows expected;
    } cases[] = {
        {choir, {2006, 1, 1}, {2006, 12, 31}, choir2006},
        // Both end days count: 2006-03-10 is the first and the last day.
        {drama, {2006, 3, 10}, {2006, 3, 10}, dramaMarch},
        {chess, {2000, 1, 1}, {2010, 12, 31}, nothing},
        {0, {2006, 4, 1}, {2006, 3, 1}, nothing},  // begin after end
    };
    for (const auto& c : cases) {
        const TextRows rows = OpenReport<TfrmSubjectReport>(Desktop(), frmSubjectReport, [&](TfrmSubjectReport& report) {
            ASSERT_TRUE(report.cbo_dept->SelectId(c.dept));
            report.DTP_begin->setDate(c.from);
            report.DTP_End->setDate(c.to);
        });
        EXPECT_EQ(rows, c.expected) << "association " << c.dept;
    }
}

TEST_F(ReportTest, MonthAnalysisComparesTheCurrentMonthWithThePrevious)
{
    // Fixing the clock at 2006-03-20 makes March the current month and February the previous one.
    platform::Clock::Set(QDateTime(QDate(2006, 3, 20), QTime(9, 30)));
    TextRows comparison, depts, largest;
    Desktop().OnModal([&](platform::Form&) {
        comparison = TableRows(*frmMonthAnalysis->TableModel(0));
        depts = TableRows(*frmMonthAnalysis->TableModel(1));
        largest = TableRows(*frmMonthAnalysis->TableModel(2));
    });
    frmMonthAnalysis->ShowModal();

    EXPECT_EQ(frmMonthAnalysis->lab_period->text(), "2006-03-01 至 2006-03-31");
    // 增减 is this month minus last month: 1000.00 − 80.00 = 920.00 and −320.90 − 80.00 = −400.90.
    EXPECT_EQ(comparison, (TextRows{{"项目", "本月", "上月", "增减"},
                                {"收入", "1000.00", "80.00", "920.00"},
                                {"支出", "1320.90", "0.00", "1320.90"},
                                {"结余", "-320.90", "80.00", "-400.90"}}));
    EXPECT_EQ(depts, (TextRows{{"社团名称", "收入", "支出", "结余"},
                           {"合唱团", "1000.00", "1200.40", "-200.40"},
                           {"话剧社", "0.00", "120.50", "-120.50"},
                           {"合计", "1000.00", "1320.90", "-320.90"}}));
    // The largest entries are ordered by amount from high to low, whether income or expense.
    EXPECT_EQ(largest, (TextRows{{"日期", "社团名称", "科目名称", "收入/支出", "金额", "说明"},
                             {"2006-03-15", "合唱团", "器材", "支出", "1200.40", "购买谱架"},
                             {"2006-03-01", "合唱团", "拨款", "收入", "1000.00", "学校拨款"},
                             {"2006-03-10", "话剧社", "活动费", "支出", "120.50", "演出服装"}}));
    auto* axis = qobject_cast<QBarCategoryAxis*>(frmMonthAnalysis->Chart()->axes(Qt::Vertical).first());
    ASSERT_NE(axis, nullptr);
    // The vertical axis lists the associations in the reverse of the depts table's order.
    EXPECT_EQ(axis->categories(), (QStringList{"话剧社", "合唱团"})) << "the first association on top";
}

TEST_F(ReportTest, MonthAnalysisShowsTheMonthChosen)
{
    // The clock sits at the last minute of May 2007, so the spin boxes must open on 2007 and 5
    // whatever the previous case chose.
    platform::Clock::Set(QDateTime(QDate(2007, 5, 31), QTime(23, 59)));
    const struct {
        int year, month;
        QString period;
        TextRows comparison;
        TextRows depts;
    } cases[] = {
        {2006, 3, "2006-03-01 至 2006-03-31",
         {{"项目", "本月", "上月", "增减"},
          {"收入", "1000.00", "80.00", "920.00"},
          {"支出", "1320.90", "0.00", "1320.90"},
          {"结余", "-320.90", "80.00", "-400.90"}},
         {{"社团名称", "收入", "支出", "结余"},
          {"合唱团", "1000.00", "1200.40", "-200.40"},
          {"话剧社", "0.00", "120.50", "-120.50"},
          {"合计", "1000.00", "1320.90", "-320.90"}}},
        // January is compared with December of the year before.
        {2006, 1, "2006-01-01 至 2006-01-31",
         {{"项目", "本月", "上月", "增减"},
          {"收入", "200.10", "100.00", "100.10"},
          {"支出", "50.05", "0.00", "50.05"},
          {"结余", "150.05", "100.00", "50.05"}},
         {{"社团名称", "收入", "支出", "结余"},
          {"合唱团", "200.10", "50.05", "150.05"},
          {"合计", "200.10", "50.05", "150.05"}}},
    };
    // Each case reopens the form, so the opening values are checked again before the new month is
    // chosen.
    for (const auto& c : cases) {
        Desktop().OnModal([&](platform::Form&) {
            EXPECT_EQ(frmMonthAnalysis->spn_year->value(), 2007) << "the current month when it opens";
            EXPECT_EQ(frmMonthAnalysis->spn_month->value(), 5);
            frmMonthAnalysis->spn_year->setValue(c.year);
            frmMonthAnalysis->spn_month->setValue(c.month);
            frmMonthAnalysis->btn_queryClick();
        });
        frmMonthAnalysis->ShowModal();
        EXPECT_EQ(frmMonthAnalysis->lab_period->text(), c.period);
        EXPECT_EQ(TableRows(*frmMonthAnalysis->TableModel(0)), c.comparison) << c.period.toStdString();
        EXPECT_EQ(TableRows(*frmMonthAnalysis->TableModel(1)), c.depts) << c.period.toStdString();
        EXPECT_EQ(frmMonthAnalysis->Chart()->title(), QStringLiteral("%1年%2月 各社团收支").arg(c.year).arg(c.month));
    }
}

// Adds twelve income entries for chess of 1.00 to 12.00, dated 2007-05-01 to 2007-05-12, in a
// single transaction.
TEST_F(ReportTest, MonthAnalysisShowsOnlyTheTenLargestEntriesAndFollowsTheClock)
{
    Sql(QStringLiteral("BEGIN"));
    for (int amount = 1; amount <= 12; ++amount)
        AddEntry(chess, fees, amount, QStringLiteral("2007-05-%1").arg(amount, 2, 10, QLatin1Char('0')));
    Sql(QStringLiteral("COMMIT"));
    platform::Clock::Set(QDateTime(QDate(2007, 5, 31), QTime(23, 59)));
    frmMonthAnalysis->ShowModal();
    const TextRows largest = TableRows(*frmMonthAnalysis->TableModel(2));
    // Eleven rows are the header plus the ten largest entries.
    ASSERT_EQ(largest.size(), 11u);
    // The largest is 12.00 and the tenth is 3.00, so 1.00 and 2.00 are left out.
    EXPECT_EQ(largest[1][4], "12.00");
    EXPECT_EQ(largest[10][4], "3.00");
    // April had nothing.
    EXPECT_EQ(TableRows(*frmMonthAnalysis->TableModel(0))[1],
              (QStringList{"收入", "78.00", "0.00", "78.00"}));
}

namespace {

// Money texts of a report's table in cents, keyed by the row's first columns
// (month, or kind and subject) and the column's title; the shares of the
// subject report are left out, being no sums.
std::map<QString, qint64> Cents(const TextRows& rows, int keyColumns)
{
    // Keys look like "3月|收入" or "收入|拨款|金额". Amounts are rounded to whole cents, so adding reports
    // together compares exactly: "-200.40" becomes −20040.
    std::map<QString, qint64> cents;
    const QStringList& titles = rows.front();
    for (size_t row = 1; row < rows.size(); ++row) {
        // The key is made of the first keyColumns texts of the row, joined by '|'.
        const QString key = QStringList(rows[row].mid(0, keyColumns)).join(QLatin1Char('|'));
        for (int column = keyColumns; column < titles.size(); ++column) {
            // Empty cells, such as the blanks of 上年结转, are skipped, as is the 占比 column, whose
            // percentages are not sums.
            if (titles[column] == QStringLiteral("占比") || rows[row][column].isEmpty())
                continue;
            cents[key + QLatin1Char('|') + titles[column]] += qRound64(rows[row][column].toDouble() * 100);
        }
    }
    return cents;
}

void AddCents(std::map<QString, qint64>& sum, const std::map<QString, qint64>& more)
{
    // Adds each key's cents into `sum`; a key not yet present starts at 0.
    for (const auto& [key, value] : more)
        sum[key] += value;
}

} // namespace

// A report over a type counts exactly that type's associations: its figures
// are the sums of theirs, to the cent, and a type of one association gives
// that association's report. Entries of another type stay out.
TEST_F(ReportTest, ReportsOverOneTypeSumItsAssociations)
{
    Sql(QStringLiteral("BEGIN"));
    // A second type with a single association, so its entries must stay out of the 文化类 report.
    const int sport = AddType(QStringLiteral("体育类"));
    const int ball = AddDept(QStringLiteral("篮球社"), sport);
    AddEntry(ball, fees, 33.3, QStringLiteral("2006-03-05"));
    AddEntry(ball, equipment, 12.34, QStringLiteral("2005-07-01"));
    AddEntry(ball, grant, 0.7, QStringLiteral("2006-12-31"));
    Sql(QStringLiteral("COMMIT"));

    // The month report is always for 2006 and the subject report always covers 2005 to 2006, so
    // the two ball entries from 2006 and the one from 2005 fall inside.
    const auto monthReport = [&](int id) {
        return OpenReport<TfrmMonthReport>(Desktop(), frmMonthReport, [&](TfrmMonthReport& report) {
            ASSERT_TRUE(report.cbo_dept->SelectId(id));
            report.spn_year->setValue(2006);
        });
    };
    const auto subjectReport = [&](int id) {
        return OpenReport<TfrmSubjectReport>(Desktop(), frmSubjectReport, [&](TfrmSubjectReport& report) {
            ASSERT_TRUE(report.cbo_dept->SelectId(id));
            report.DTP_begin->setDate(QDate(2005, 1, 1));
            report.DTP_End->setDate(QDate(2006, 12, 31));
        });
    };

    std::map<QString, qint64> months, subjects;
    // The three fixture associations are the members of `type`, and their figures are summed cell
    // by cell.
    for (const int member : {choir, drama, chess}) {
        AddCents(months, Cents(monthReport(member), 1));
        AddCents(subjects, Cents(subjectReport(member), 2));
    }
    const TextRows typeMonths = monthReport(type);
    EXPECT_TRUE(frmMonthReport->cbo_dept->TypeChosen());
    EXPECT_EQ(frmMonthReport->cbo_dept->currentText(), QStringLiteral("文化类（全部社团）"));
    // This includes the carried 上年结转 and 累计结余, since each member's running balance adds into the
    // type's.
    EXPECT_EQ(Cents(typeMonths, 1), months);
    EXPECT_EQ(Cents(subjectReport(type), 2), subjects);
    EXPECT_NE(typeMonths, monthReport(0)) << "the other type's entries count for all associations only";

    // A type with one association must match that association's report text for text, not just in
    // cents.
    EXPECT_EQ(monthReport(sport), monthReport(ball));
    EXPECT_EQ(subjectReport(sport), subjectReport(ball));
    // None of the reports above showed a message box.
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// The finance window shows all of an association's entries; the subject
// report over all dates and the month report's closing balance must give the
// same figures to the cent.
TEST_F(ReportTest, EveryFigureAgreesWithTheFinanceWindow)
{
    for (const int dept : {choir, drama, chess}) {
        frmDeptInfo->ShowDept(dept);
        // The labels are reformatted to two decimals so they compare with the report texts.
        const QString income = platform::MoneyToStr(frmDeptInfo->Lab_Waste_in->text().toDouble());
        const QString expense = platform::MoneyToStr(frmDeptInfo->Lab_Waste_out->text().toDouble());
        const QString balance = platform::MoneyToStr(frmDeptInfo->Lab_Waste->text().toDouble());

        const TextRows subjects = OpenReport<TfrmSubjectReport>(Desktop(), frmSubjectReport, [&](TfrmSubjectReport& report) {
            report.cbo_dept->SelectId(dept);
            // The dates span all the fixture's entries, so the report's totals cover everything
            // the finance window shows.
            report.DTP_begin->setDate(QDate(1990, 1, 1));
            report.DTP_End->setDate(QDate(2030, 12, 31));
        });
        // Looks up a row by its caption in column 1 and returns its amount in column 2; a missing
        // caption returns "missing", which fails the comparison.
        auto total = [&](const QString& caption) {
            for (const QStringList& row : subjects)
                if (row.value(1) == caption)
                    return row.value(2);
            return QStringLiteral("missing");
        };
        EXPECT_EQ(total("收入合计"), income) << dept;
        EXPECT_EQ(total("支出合计"), expense) << dept;
        EXPECT_EQ(total("结余"), balance) << dept;

        const TextRows months = OpenReport<TfrmMonthReport>(Desktop(), frmMonthReport, [&](TfrmMonthReport& report) {
            report.cbo_dept->SelectId(dept);
            // For 2030, the closing 累计结余 of the last row includes every earlier entry.
            report.spn_year->setValue(2030);
        });
        EXPECT_EQ(months.back()[4], balance) << dept;
    }
    // The label shows a bare "0" without decimals.
    EXPECT_EQ(frmDeptInfo->Lab_Waste->text(), "0") << "the last one shown, the chess club, has no entries";
}
