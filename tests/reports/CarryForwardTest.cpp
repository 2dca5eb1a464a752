// "年度结转" on the hand-worked fixture: each association's opening balance,
// income, expense and closing balance, the subtotal of its type and the total
// of all; its opening balances are the month report's "上年结转".
#include "ReportFixture.h"

#include "reports/uCarryForward.h"
#include "reports/uMonthReport.h"

namespace {
template <typename Report>
TextRows Shown(platform::ScriptedDesktop& desktop, Report* report, const std::function<void(Report&)>& prepare)
{
    TextRows rows;
    desktop.OnModal([&](platform::Form& form) {
        auto& shown = static_cast<Report&>(form);
        prepare(shown);
        shown.btn_queryClick();
        rows = ReportTest::TableRows(*shown.TableModel(0));
    });
    report->ShowModal();
    return rows;
}
} // namespace

TEST_F(ReportTest, CarryForwardSumsEachAssociationItsTypeAndAll)
{
    const int sport = AddType(QStringLiteral("体育类"));
    const int ball = AddDept(QStringLiteral("篮球社"), sport);
    AddEntry(ball, fees, 33.3, QStringLiteral("2006-03-05"));
    AddEntry(ball, equipment, 12.34, QStringLiteral("2005-07-01"));

    const TextRows rows = Shown<TfrmCarryForward>(Desktop(), frmCarryForward,
                                                  [](TfrmCarryForward& report) { report.spn_year->setValue(2006); });
    const TextRows expected = {
        {"社团类型", "社团", "上年结转", "本年收入", "本年支出", "年末结余"},
        {"体育类", "篮球社", "-12.34", "33.30", "0.00", "20.96"},
        {"体育类", "小计", "-12.34", "33.30", "0.00", "20.96"},
        {"文化类", "合唱团", "69.75", "1200.40", "1250.45", "19.70"},
        {"文化类", "棋社", "0.00", "0.00", "0.00", "0.00"},
        {"文化类", "话剧社", "0.00", "80.00", "120.50", "-40.50"},
        {"文化类", "小计", "69.75", "1280.40", "1370.95", "-20.80"},
        {"全部合计", "", "57.41", "1313.70", "1370.95", "0.16"},
    };
    EXPECT_EQ(rows, expected);
}

// Each association's opening balance of a year is what the month report
// carries into that year, and the year before's closing balance.
TEST_F(ReportTest, CarryForwardAgreesWithTheMonthReport)
{
    const auto carried = [&](int year) {
        return Shown<TfrmCarryForward>(Desktop(), frmCarryForward,
                                       [&](TfrmCarryForward& report) { report.spn_year->setValue(year); });
    };
    const TextRows y2006 = carried(2006);
    const TextRows y2007 = carried(2007);
    ASSERT_EQ(y2006.size(), y2007.size());
    for (const auto& [dept, row] : {std::pair{choir, 1}, std::pair{chess, 2}, std::pair{drama, 3}}) {
        const TextRows months = Shown<TfrmMonthReport>(Desktop(), frmMonthReport, [&](TfrmMonthReport& report) {
            ASSERT_TRUE(report.cbo_dept->SelectId(dept));
            report.spn_year->setValue(2007);
        });
        EXPECT_EQ(months[1][4], y2007[size_t(row)][2]) << y2007[size_t(row)][1].toStdString();
        EXPECT_EQ(y2006[size_t(row)][5], y2007[size_t(row)][2]);
    }
}
