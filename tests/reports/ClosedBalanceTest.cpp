// The balance carried into a year, the month report's "上年结转" and the
// opening of "年度结转", read from the sums each closing keeps: the same figures
// as the full sum of every earlier entry, whatever is closed, and right again
// after a reopening, a change and a new closing.
#include "ReportFixture.h"

#include "data/Ledger.h"
#include "data/Periods.h"
#include "data/dbmodule.h"
#include "platform/db/Query.h"
#include "reports/ReportData.h"
#include "reports/uMonthReport.h"

#include <functional>
#include <map>

namespace {

TextRows MonthReport(platform::ScriptedDesktop& desktop, int dept, int year)
{
    TextRows rows;
    desktop.OnModal([&](platform::Form& form) {
        auto& report = static_cast<TfrmMonthReport&>(form);
        EXPECT_TRUE(report.cbo_dept->SelectId(dept));
        report.spn_year->setValue(year);
        report.btn_queryClick();
        rows = ReportTest::TableRows(*report.TableModel(0));
    });
    frmMonthReport->ShowModal();
    return rows;
}

// The year's carried balances of every association, as "type/name opening closing".
QStringList CarryForward(int year)
{
    QStringList rows;
    for (const reports::CarryForward& row : reports::YearCarryForward(year))
        rows << QStringLiteral("%1/%2 %3 %4")
                    .arg(row.typeName, row.deptName, row.opening.ToReportText(), row.Closing().ToReportText());
    return rows;
}

QString Opening(platform::ScriptedDesktop& desktop, int dept, int year)
{
    return MonthReport(desktop, dept, year).at(1).at(4);
}

} // namespace

class ClosedBalance : public ReportTest {
protected:
    void Close(const QDate& until) { ASSERT_TRUE(Periods::Close(*DM->DB, until, kNoRow).Done()); }
    void Reopen() { ASSERT_TRUE(Periods::Reopen(*DM->DB, kNoRow).Done()); }
    // A statement straight on the books, with the engine's triggers, as
    // another program would write.
    void Write(const QString& statement)
    {
        platform::db::Query query(DM->DB);
        query.SetSQL(statement);
        query.ExecSQL();
    }
    // A closing written straight into the table.
    void CloseOne(int dept, const QString& until)
    {
        Write(QStringLiteral("INSERT INTO T_PERIOD (DEPTID, CLOSED_UNTIL) VALUES (%1, '%2')").arg(dept).arg(until));
    }
    // The sums a closing keeps, as "income/expense" in the program's figures.
    QString KeptSums(int dept)
    {
        QStringList sums;
        for (const char* column : {"INCOME", "EXPENSE"}) {
            const QVariant sum = Scalar(
                QStringLiteral("SELECT %1 FROM T_PERIOD WHERE DEPTID=%2").arg(QLatin1String(column)).arg(dept));
            sums << platform::Money::FromValue(sum).ToText();
        }
        return sums.join(QLatin1Char('/'));
    }
};

TEST_F(ClosedBalance, TheMonthReportIsTheSameWhateverIsClosed)
{
    // Every association, the type and each association, in the years around
    // the entries; the choir's last entries of 2006 fall on the year's eve.
    const int depts[] = {0, type, choir, drama, chess};
    const int years[] = {2005, 2006, 2007, 2008};
    std::map<std::pair<int, int>, TextRows> open;
    std::map<int, QStringList> carried;
    for (int year : years) {
        carried[year] = CarryForward(year);
        for (int dept : depts)
            open[{dept, year}] = MonthReport(Desktop(), dept, year);
    }
    ASSERT_EQ((open[{choir, 2006}].at(1).at(4)), "69.75");

    const struct {
        const char* what;
        std::function<void()> close;
    } closings[] = {
        {"all on a day with an entry", [&] { Close(QDate(2005, 12, 20)); }},
        {"all within a year", [&] { Close(QDate(2006, 3, 14)); }},
        {"all on a year's eve", [&] { Close(QDate(2006, 12, 31)); }},
        {"all after the years shown", [&] { Close(QDate(2009, 6, 30)); }},
        {"some, on different days",
         [&] {
             CloseOne(choir, QStringLiteral("2006-01-31"));
             CloseOne(drama, QStringLiteral("2005-12-31"));
         }},
    };
    for (const auto& closing : closings) {
        closing.close();
        for (int year : years) {
            EXPECT_EQ(CarryForward(year), carried[year]) << closing.what << ", " << year;
            for (int dept : depts)
                EXPECT_EQ(MonthReport(Desktop(), dept, year), (open[{dept, year}]))
                    << closing.what << ": association " << dept << ", " << year;
        }
        Reopen();
    }
}

TEST_F(ClosedBalance, AClosingKeepsItsSumsAndAReopeningDropsThem)
{
    Close(QDate(2005, 12, 31));
    EXPECT_EQ(KeptSums(choir), "100/30.25");
    EXPECT_EQ(KeptSums(drama), "0/0");

    // Reopened, a forgotten expense of 2005 is entered, and the year closed again.
    Reopen();
    EXPECT_EQ(Texts(QStringLiteral("SELECT COUNT(*) FROM T_PERIOD")), QStringList(QStringLiteral("0")));
    ASSERT_TRUE(Ledger::AddEntry(*DM->DB, {kNoRow, choir, QDate(2005, 11, 2), activity,
                                           *platform::Money::FromText(QStringLiteral("19.75")), QString()})
                    .Done());
    EXPECT_EQ(Opening(Desktop(), choir, 2006), "50.00");
    Close(QDate(2005, 12, 31));
    EXPECT_EQ(KeptSums(choir), "100/50");
    EXPECT_EQ(Opening(Desktop(), choir, 2006), "50.00");
    EXPECT_EQ(Opening(Desktop(), choir, 2007), "-0.05");

    // A later closing works its sums out again up to the new date.
    Close(QDate(2006, 12, 31));
    EXPECT_EQ(KeptSums(choir), "1300.4/1300.45");
    EXPECT_EQ(Opening(Desktop(), choir, 2007), "-0.05");
}

TEST_F(ClosedBalance, ASubjectThatChangesItsKindMovesTheKeptSums)
{
    Close(QDate(2006, 12, 31));
    // The activity fees no longer count as expense: 30.25 and 50.05 leave the
    // choir's, 120.5 the drama club's.
    Write(QStringLiteral("UPDATE T_WASTE_BOOK_TYPE SET IN_OUT='其他' WHERE ID=%1").arg(activity));
    EXPECT_EQ(KeptSums(choir), "1300.4/1200.4");
    EXPECT_EQ(KeptSums(drama), "80/0");
    EXPECT_EQ(Opening(Desktop(), 0, 2007), "180.00");
    // A new subject under a key the choir's entries name already.
    if (!OnServer()) {
        Write(QStringLiteral("INSERT INTO T_WASTE_BOOK_TYPE (ID, NAME, IN_OUT) VALUES (999, '补记', '收入')"));
        EXPECT_EQ(KeptSums(choir), "1377.4/1200.4");
    }
}
