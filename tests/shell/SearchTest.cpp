/*
 * Drives the main window's search tab and checks what lands in the finance window's two grids,
 * fixed assets and cash flow. The fixture builds two associations under one type, each with two
 * fixed assets and two cash-flow entries that share amounts and dates. The helpers switch tabs
 * through the widget so the real change handler runs, then set the amount, date and association
 * criteria. Each test clicks search and reads qryFixed and qryWaste through the sorted column
 * helpers. The message boxes that Desktop() records show whether a search was refused. frmMain and
 * frmDeptInfo keep their state between the steps of a test, so SearchEverything is used to give
 * later steps a known, full starting point.
 */
#include "ProgramFixture.h"

#include "ledger/uDeptInfo.h"
#include "platform/db/Query.h"
#include "shell/Main.h"
#include "shell/uLog.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QCompleter>
#include <QTest>

#include <set>

using platform::db::Query;

namespace {

// The values of one column over every row of a query's result, in row order.
QStringList Column(const Query* query, const QString& field)
{
    QStringList values;
    // The column is looked up once by name; every row is then read at that index.
    const int column = query->FieldIndex(field);
    for (int row = 0; row < query->RecordCount(); ++row)
        values << platform::db::Field(query->ValueAt(row, column)).AsString();
    // Sorting makes the result independent of the row order the query returns, so every
    // expectation in this file lists its values alphabetically.
    values.sort();
    return values;
}

// The fixed-asset NAME column holds the fixture's marker names, such as "M-BOARD", which show
// which asset rows were found.
QStringList FixedFound() { return Column(frmDeptInfo->qryFixed, QStringLiteral("NAME")); }
// MEMO1 holds the cash-flow remarks the fixture writes, such as "m-nov30", one per entry.
QStringList WasteFound() { return Column(frmDeptInfo->qryWaste, QStringLiteral("MEMO1")); }

} // namespace

// Two associations under one type with a few rows in each book. The fixed-asset
// names and the cash-flow remarks tell which rows a search found.
class SearchTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Right "1" is the right under which EditingCommandsAcrossTabSwitchesByRight expects the
        // editing commands to be enabled after login.
        CurUserRight = QStringLiteral("1");
        type = AddType(QStringLiteral("学术类"));
        math = AddDept(QStringLiteral("数学社"), type);
        chess = AddDept(QStringLiteral("棋社"), type);
        const int fees = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        const int outing = AddSubject(QStringLiteral("活动"), QStringLiteral("支出"));
        // Each asset's price and date match one cash-flow entry below (100, 250.5, 80 and 1000 on
        // 11-30, 12-01, 12-14 and 12-15), so an amount or date search finds pairs in both books.
        // For the math association this gives an income of 100, an expense of 250.5 and a balance
        // of -150.5; chess has 80 in, 1000 out and -920.
        AddFixed(math, QStringLiteral("M-BOARD"), 100, QStringLiteral("2003-11-30"));
        AddFixed(math, QStringLiteral("M-DESK"), 250.5, QStringLiteral("2003-12-01"));
        AddFixed(chess, QStringLiteral("C-SET"), 80, QStringLiteral("2003-12-14"));
        AddFixed(chess, QStringLiteral("C-CLOCK"), 1000, QStringLiteral("2003-12-15"));
        AddEntry(math, fees, 100, QStringLiteral("2003-11-30"), QStringLiteral("m-nov30"));
        AddEntry(math, outing, 250.5, QStringLiteral("2003-12-01"), QStringLiteral("m-dec01"));
        AddEntry(chess, fees, 80, QStringLiteral("2003-12-14"), QStringLiteral("c-dec14"));
        AddEntry(chess, outing, 1000, QStringLiteral("2003-12-15"), QStringLiteral("c-dec15"));
    }

    // As the user does: the tab's change handler runs through the wiring.
    static void SwitchTab(int index) { frmMain->PC->setCurrentIndex(index); }

    // The search tab entered afresh (the association list emptied) and everything
    // searched once, so that a test can see a later search empty the grids.
    static void SearchEverything()
    {
        // Leaving and re-entering the search tab refills the association list with nothing
        // selected, so an earlier selection cannot limit this search.
        SwitchTab(0);
        SwitchTab(1);
        frmMain->btn_searchClick();
        // ASSERT inside a void helper only returns from the helper on failure, but it still marks
        // the test as failed.
        ASSERT_EQ(FixedFound().size(), 4);
        ASSERT_EQ(WasteFound().size(), 4);
    }

    static void SetAmount(const QString& low, const QString& high)
    {
        // The bounds only count while the money check box is ticked.
        frmMain->cb_Money->setChecked(true);
        frmMain->Edt_low->setText(low);
        frmMain->Edt_Hight->setText(high);
    }

    static void SetDates(const QDate& begin, const QDate& end)
    {
        // The dates only count while the date check box is ticked.
        frmMain->cb_date->setChecked(true);
        // The pickers keep a time of day; the search compares whole days.
        frmMain->DTP_begin->setDateTime(QDateTime(begin, QTime(15, 30)));
        frmMain->DTP_End->setDateTime(QDateTime(end, QTime(8, 0)));
    }

    // setEditText changes only the line edit's text and leaves the chosen item in place, which is
    // what the "typed over another selection" cases depend on.
    static void TypeAssociation(const QString& text) { frmMain->cbo_dept->setEditText(text); }

    // Desktop() records message boxes instead of showing them, so an empty record means no notice
    // was raised.
    void ExpectNoBox() { EXPECT_TRUE(Desktop().Boxes().empty()); }

    int type = 0;
    int math = 0;
    int chess = 0;
};

// The search sends the books' statements from their one home, each condition
// in the order the criteria stand on the tab.
TEST_F(SearchTest, ReadsThroughTheBooksStatements)
{
    // Chess with amounts 50..2000 in December matches both of its rows in each book: 80 on 12-14
    // and 1000 on 12-15.
    SwitchTab(1);
    frmMain->cbo_dept->setCurrentIndex(frmMain->cbo_dept->findText(QStringLiteral("棋社")));
    SetAmount(QStringLiteral("50"), QStringLiteral("2000"));
    SetDates(QDate(2003, 12, 1), QDate(2003, 12, 31));
    frmMain->btn_searchClick();
    for (const Book book : {Book::FixedAssets, Book::CashFlow}) {
        // The expected statement is rebuilt from the same condition builders, joined in tab order:
        // association, amount, date.
        const QString conditions = DeptCondition(chess) + AmountRangeCondition(book, QStringLiteral("50"), QStringLiteral("2000"))
                                   + DateRangeCondition(book, QDate(2003, 12, 1), QDate(2003, 12, 31));
        EXPECT_EQ(frmDeptInfo->Grid(book)->GetQuery()->SQL(), BookSearchStatement(book, conditions));
        EXPECT_EQ(frmDeptInfo->Grid(book)->RowCount(), 2);
    }
}

TEST_F(SearchTest, AllCriteriaOffListsBothBooksOfEveryAssociation)
{
    SwitchTab(1);
    frmMain->btn_searchClick();

    // With no criteria, both associations' rows come back, four in each book.
    EXPECT_EQ(FixedFound(), (QStringList{"C-CLOCK", "C-SET", "M-BOARD", "M-DESK"}));
    EXPECT_EQ(WasteFound(), (QStringList{"c-dec14", "c-dec15", "m-dec01", "m-nov30"}));
    EXPECT_EQ(Column(frmDeptInfo->qryFixed, QStringLiteral("DEPTNAME")),
              (QStringList{"数学社", "数学社", "棋社", "棋社"}));
    EXPECT_EQ(Column(frmDeptInfo->qryWaste, QStringLiteral("TYPENAME")),
              (QStringList{"会费", "会费", "活动", "活动"}));
    EXPECT_EQ(frmDeptInfo->DBGrid1->RowCount(), 4);
    ASSERT_EQ(frmDeptInfo->DBG->RowCount(), 4);
    // Income and expense rows of the results are coloured apart, as in the books.
    std::set<QRgb> incomeColours;
    std::set<QRgb> expenseColours;
    const Query* waste = frmDeptInfo->qryWaste;
    // Each result row's first-cell background goes into a set by its IN_OUT value, so the check
    // below needs exactly one colour per kind and two different kinds.
    for (int row = 0; row < 4; ++row) {
        const bool income = waste->ValueAt(row, waste->FieldIndex(QStringLiteral("IN_OUT"))) == QStringLiteral("收入");
        (income ? incomeColours : expenseColours).insert(frmDeptInfo->DBG->CellBackground(row, 0).rgb());
    }
    EXPECT_EQ(incomeColours.size(), 1u);
    EXPECT_EQ(expenseColours.size(), 1u);
    // The fixture has two income rows (会费) and two expense rows (活动), so both sets are non-empty.
    EXPECT_NE(incomeColours, expenseColours);
    ExpectNoBox();
}

TEST_F(SearchTest, RangeLeavesTheOtherGridEmpty)
{
    // Full results first, so an empty grid afterwards can only come from the narrowed range.
    SearchEverything();
    // Range index 1 searches fixed assets only; the cash-flow query is closed and its grid
    // emptied, not left holding earlier rows.
    frmMain->cbo_range->setCurrentIndex(1);  // 固定资产
    frmMain->btn_searchClick();
    EXPECT_EQ(FixedFound().size(), 4);
    EXPECT_FALSE(frmDeptInfo->qryWaste->Active());
    EXPECT_EQ(frmDeptInfo->DBG->RowCount(), 0);

    // Index 2 is the reverse: only cash flow is searched.
    frmMain->cbo_range->setCurrentIndex(2);  // 流水帐
    frmMain->btn_searchClick();
    EXPECT_FALSE(frmDeptInfo->qryFixed->Active());
    EXPECT_EQ(frmDeptInfo->DBGrid1->RowCount(), 0);
    EXPECT_EQ(WasteFound().size(), 4);
    ExpectNoBox();
}

TEST_F(SearchTest, AmountRangeComparesFirstPriceAndAmountInclusively)
{
    // The current value must not count: every asset is worth 500 now.
    Sql(QStringLiteral("UPDATE T_FIXED_ASSETS SET NOW_PRICE=500"));
    struct Case {
        const char* low;
        const char* high;
        QStringList fixed;
        QStringList waste;
    };
    // The cases work out as follows. 80..100 takes both ends, 80 and 100. "1E3" reads as 1000, so
    // the 1000 rows are included. " 90 " is accepted with its blanks and gives 100 and 250.5.
    // -5..0 and 400..600 match nothing. A reversed range finds nothing without any notice.
    const Case cases[] = {
        {"80", "100", {"C-SET", "M-BOARD"}, {"c-dec14", "m-nov30"}},
        {"250.5", "1E3", {"C-CLOCK", "M-DESK"}, {"c-dec15", "m-dec01"}},
        {" 90 ", "300", {"M-BOARD", "M-DESK"}, {"m-dec01", "m-nov30"}},
        {"-5", "0", {}, {}},
        {"400", "600", {}, {}},
        {"1000", "80", {}, {}},  // a lower bound above the upper finds nothing
    };
    SwitchTab(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.low) + ".." + c.high);
        SetAmount(QString::fromUtf8(c.low), QString::fromUtf8(c.high));
        frmMain->btn_searchClick();
        EXPECT_EQ(FixedFound(), c.fixed);
        EXPECT_EQ(WasteFound(), c.waste);
        // An empty result still leaves both queries open; only a refused search closes them.
        EXPECT_TRUE(frmDeptInfo->qryFixed->Active());
        EXPECT_TRUE(frmDeptInfo->qryWaste->Active());
        // The bounds stay as typed.
        EXPECT_EQ(frmMain->Edt_low->text(), QString::fromUtf8(c.low));
    }
    ExpectNoBox();
}

TEST_F(SearchTest, DateRangeIncludesBothEndDays)
{
    SwitchTab(1);
    // The pickers hold 15:30 on the first day and 08:00 on the last, so if times were compared,
    // the rows dated 12-01 and 12-14 would drop out.
    SetDates(QDate(2003, 12, 1), QDate(2003, 12, 14));
    frmMain->btn_searchClick();
    EXPECT_EQ(FixedFound(), (QStringList{"C-SET", "M-DESK"}));
    EXPECT_EQ(WasteFound(), (QStringList{"c-dec14", "m-dec01"}));

    // A one-day range finds that day's rows.
    SetDates(QDate(2003, 12, 15), QDate(2003, 12, 15));
    frmMain->btn_searchClick();
    EXPECT_EQ(FixedFound(), QStringList{"C-CLOCK"});
    EXPECT_EQ(WasteFound(), QStringList{"c-dec15"});

    // A reversed range is not refused: it simply matches nothing, and no box appears.
    SetDates(QDate(2003, 12, 14), QDate(2003, 12, 1));  // begin after end
    frmMain->btn_searchClick();
    EXPECT_TRUE(FixedFound().isEmpty());
    EXPECT_TRUE(WasteFound().isEmpty());
    ExpectNoBox();
}

TEST_F(SearchTest, AllCriteriaTogether)
{
    SwitchTab(1);
    frmMain->cbo_dept->setCurrentIndex(frmMain->cbo_dept->findText(QStringLiteral("数学社")));
    // Math, 200..300, November to December, leaves only the 250.5 rows dated 12-01.
    SetAmount(QStringLiteral("200"), QStringLiteral("300"));
    SetDates(QDate(2003, 11, 1), QDate(2003, 12, 31));
    frmMain->btn_searchClick();
    EXPECT_EQ(FixedFound(), QStringList{"M-DESK"});
    EXPECT_EQ(WasteFound(), QStringList{"m-dec01"});
    ExpectNoBox();
}

TEST_F(SearchTest, BadAmountBoundSearchesNothingAndFocusesTheLowerBound)
{
    // The bad inputs are empty text, letters, and a thousands separator, on either bound.
    const std::pair<const char*, const char*> cases[] = {
        {"", "100"}, {"ABC", "100"}, {"1,000", "2000"}, {"10", ""}, {"10", "X1"}, {"10", "1,000"},
    };
    for (const auto& [low, high] : cases) {
        SCOPED_TRACE(std::string("[") + low + "] [" + high + "]");
        // Starting from full results lets the refusal be seen closing both queries.
        SearchEverything();
        Desktop().Clear();
        // Focus is put on the button first so that the move to the lower bound can be seen, even
        // when only the upper bound is bad.
        frmMain->btn_search->setFocus();
        SetAmount(QString::fromUtf8(low), QString::fromUtf8(high));
        frmMain->btn_searchClick();

        ASSERT_EQ(Desktop().Boxes().size(), 1u);
        EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("数量填写不正确！"));
        EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Warning);
        EXPECT_EQ(frmMain->focusWidget(), frmMain->Edt_low);
        EXPECT_FALSE(frmDeptInfo->qryFixed->Active());
        EXPECT_FALSE(frmDeptInfo->qryWaste->Active());
        EXPECT_EQ(frmMain->Edt_low->text(), QString::fromUtf8(low));
        EXPECT_EQ(frmMain->Edt_Hight->text(), QString::fromUtf8(high));
        // Unticking the money box lets the next iteration's SearchEverything find all rows again.
        frmMain->cb_Money->setChecked(false);
    }
}

TEST_F(SearchTest, AssociationLimitAndItsRemovalByBlankText)
{
    SwitchTab(1);
    auto* list = frmMain->cbo_dept;
    list->setCurrentIndex(list->findText(QStringLiteral("棋社")));
    frmMain->btn_searchClick();
    EXPECT_EQ(FixedFound(), (QStringList{"C-CLOCK", "C-SET"}));
    EXPECT_EQ(WasteFound(), (QStringList{"c-dec14", "c-dec15"}));

    // Empty and blank typed text both lift the association limit, even though chess is still the
    // chosen item.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        list->setCurrentIndex(list->findText(QStringLiteral("棋社")));
        TypeAssociation(blank);
        frmMain->btn_searchClick();
        EXPECT_EQ(FixedFound().size(), 4);
        EXPECT_EQ(WasteFound().size(), 4);
    }
    ExpectNoBox();
}

// Text typed into the association list counts only when it names exactly one
// association; anything else is refused with a notice and searches nothing.
TEST_F(SearchTest, TypedAssociationText)
{
    // Two associations with the same name, under a second type, make up the ambiguous case.
    const int typeB = AddType(QStringLiteral("体育类"));
    AddDept(QStringLiteral("同名社"), typeB);
    AddDept(QStringLiteral("同名社"), typeB);
    auto* list = frmMain->cbo_dept;
    struct Case {
        const char* name;
        QString selected;  // the list item chosen before typing, if any
        QString typed;
        QStringList fixed;  // what is found when the text is accepted
        bool refused;
    };
    const QStringList chessRows{"C-CLOCK", "C-SET"};
    const QStringList mathRows{"M-BOARD", "M-DESK"};
    // Text is accepted only if, once trimmed, it matches exactly one association name; it then
    // wins over an earlier selection. Part of a name, an unknown name or a name shared by two
    // associations is refused.
    const Case cases[] = {
        {"unknown name", {}, QStringLiteral("不存在的社团"), {}, true},
        {"exact name, nothing selected", {}, QStringLiteral("棋社"), chessRows, false},
        {"name with blanks around", {}, QStringLiteral("  棋社 "), chessRows, false},
        {"name typed over another selection", QStringLiteral("数学社"), QStringLiteral("棋社"), chessRows, false},
        {"selection edited to a part of its name", QStringLiteral("数学社"), QStringLiteral("数学"), {}, true},
        {"selection edited to an unknown name", QStringLiteral("数学社"), QStringLiteral("数学社X"), {}, true},
        {"name of two associations", {}, QStringLiteral("同名社"), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchEverything();
        Desktop().Clear();
        // Cases with no selection keep the empty selection that SearchEverything left.
        if (!c.selected.isEmpty())
            list->setCurrentIndex(list->findText(c.selected));
        TypeAssociation(c.typed);
        frmMain->btn_searchClick();
        if (c.refused) {
            ASSERT_EQ(Desktop().Boxes().size(), 1u);
            EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("请从列表中选择社团！"));
            EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
            EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Warning);
            EXPECT_FALSE(frmDeptInfo->qryFixed->Active());
            EXPECT_FALSE(frmDeptInfo->qryWaste->Active());
            // After a refusal the typed text is left in the box for the user to correct.
            EXPECT_EQ(list->currentText(), c.typed);
        } else {
            ExpectNoBox();
            EXPECT_EQ(FixedFound(), c.fixed);
        }
    }
}

// A name two associations share is refused when typed, also once the combo
// box's completion has selected the first of them; picked from the list, it
// stands for the association picked.
TEST_F(SearchTest, OneOfTwoEqualNamesMustBePickedFromTheList)
{
    const int typeB = AddType(QStringLiteral("体育类"));
    const int first = AddDept(QStringLiteral("同名社"), typeB);
    const int second = AddDept(QStringLiteral("同名社"), typeB);
    AddFixed(first, QStringLiteral("FIRST"), 1, QStringLiteral("2003-01-01"));
    AddFixed(second, QStringLiteral("SECOND"), 1, QStringLiteral("2003-01-01"));
    auto* list = frmMain->cbo_dept;
    SwitchTab(1);

    // Each character is sent as a key-press event, as typing would, which opens the combo box's
    // completion.
    for (const QChar c : QStringLiteral("同名社")) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(list, &key);
    }
    // The keys go to the completion's list while it is open, as the keyboard's
    // do; Enter there with no row chosen closes it, and the box takes the first
    // item of the name typed.
    QAbstractItemView* completion = list->completer()->popup();
    // Enter goes to the completion list if it is open, otherwise to the combo box itself.
    QTest::keyClick(completion->isVisible() ? static_cast<QWidget*>(completion) : list, Qt::Key_Return);
    // The completion has chosen the first of the two same-named items.
    ASSERT_EQ(list->IdAt(list->currentIndex()), first);
    ASSERT_FALSE(completion->isVisible());
    // The search is still refused because the text names two associations, even with an item
    // chosen.
    frmMain->btn_searchClick();
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("请从列表中选择社团！"));
    EXPECT_FALSE(frmDeptInfo->qryFixed->Active());

    Desktop().Clear();
    // Clearing the choice and then pressing Down at most count() times moves through the items
    // until the second association's item is current.
    list->setCurrentIndex(-1);
    for (int step = 0; step < list->count() && (list->currentIndex() < 0 || list->IdAt(list->currentIndex()) != second); ++step)
        QTest::keyClick(list, Qt::Key_Down);
    frmMain->btn_searchClick();
    // An item reached through the list is its own association, so only the second one's asset is
    // found.
    EXPECT_EQ(FixedFound(), QStringList{"SECOND"});
    ExpectNoBox();
}

// Typing a new name and pressing Enter must not make it a searchable association.
TEST_F(SearchTest, TypedNameConfirmedWithEnterIsNoAssociation)
{
    SwitchTab(1);
    // The name is typed into the line edit and confirmed with Enter; the search below must still
    // refuse it.
    QTest::keyClicks(frmMain->cbo_dept->lineEdit(), QStringLiteral("NEWCLUB"));
    QTest::keyClick(frmMain->cbo_dept->lineEdit(), Qt::Key_Return);
    frmMain->btn_searchClick();
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("请从列表中选择社团！"));
    EXPECT_FALSE(frmDeptInfo->qryFixed->Active());
}

TEST_F(SearchTest, AssociationListHoldsAssociationsOnlyAndIsRefilledEmpty)
{
    auto* list = frmMain->cbo_dept;
    SwitchTab(1);
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->itemText(i);
    names.sort();
    // Only association names are listed; the type 学术类 is not among them.
    EXPECT_EQ(names, (QStringList{"数学社", "棋社"}));
    // IdAt gives the association ID behind a list item.
    EXPECT_EQ(list->IdAt(list->findText(QStringLiteral("棋社"))), chess);

    list->setCurrentIndex(0);
    // The new association is added while the search tab is left, so returning to it rebuilds the
    // list.
    SwitchTab(0);
    AddDept(QStringLiteral(" 新社 "), type);
    SwitchTab(1);
    EXPECT_EQ(list->count(), 3);
    // The stored name " 新社 " is listed trimmed, and the rebuilt list has no item chosen and no
    // text.
    EXPECT_GE(list->findText(QStringLiteral("新社")), 0);  // names trimmed
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_TRUE(list->currentText().isEmpty());
}

// While the grids hold search results, the totals are the figures of the
// rows found, marked as such, never those of the association shown before.
TEST_F(SearchTest, TotalsAreThoseOfTheRowsFoundUntilAnAssociationIsShown)
{
    // The labels read, in order: the fixed-asset total, income, expense and balance.
    const auto totals = [] {
        return QStringList{frmDeptInfo->lab_fixed->text(), frmDeptInfo->Lab_Waste_in->text(),
                           frmDeptInfo->Lab_Waste_out->text(), frmDeptInfo->Lab_Waste->text()};
    };
    // A hidden mark reads as an empty string, so a shown empty mark and a hidden one can be told
    // apart.
    const auto marks = [] {
        return QStringList{frmDeptInfo->lab_fixedFound->isHidden() ? QString() : frmDeptInfo->lab_fixedFound->text(),
                           frmDeptInfo->lab_wasteFound->isHidden() ? QString() : frmDeptInfo->lab_wasteFound->text()};
    };
    frmDeptInfo->ShowDept(math);
    // For math: 100 + 250.5 = 350.5 in fixed assets, 100 in, 250.5 out, and a balance of 100 -
    // 250.5 = -150.5.
    ASSERT_EQ(totals(), (QStringList{"350.5", "100", "250.5", "-150.5"}));
    EXPECT_EQ(marks(), (QStringList{"", ""}));

    SwitchTab(1);
    // Entering the search tab clears math's figures: the fixed total is blank, the cash figures
    // are 0, and both grids are marked as zero results.
    EXPECT_EQ(totals(), (QStringList{"", "0", "0", "0"}));
    EXPECT_EQ(marks(), (QStringList{"检索结果（共0条）：", "检索结果（共0条）："}));
    frmMain->cbo_range->setCurrentIndex(2);
    SetAmount(QStringLiteral("80"), QStringLiteral("1000"));
    frmMain->btn_searchClick();
    // Cash flow only, 80..1000: all four entries are found. That gives 100 + 80 = 180 in, 250.5 +
    // 1000 = 1250.5 out, and -1070.5 as the balance. The fixed total stays blank because that book
    // was not searched.
    EXPECT_EQ(totals(), (QStringList{"", "180", "1250.5", "-1070.5"}));
    EXPECT_EQ(marks(), (QStringList{"检索结果（共0条）：", "检索结果（共4条）："}));

    frmMain->cbo_range->setCurrentIndex(0);
    SetAmount(QStringLiteral("90"), QStringLiteral("300"));
    frmMain->btn_searchClick();
    // 90..300 finds the 100 and 250.5 rows in each book. Their sums equal math's own figures, but
    // the marks show two results per book.
    EXPECT_EQ(totals(), (QStringList{"350.5", "100", "250.5", "-150.5"}));
    EXPECT_EQ(marks(), (QStringList{"检索结果（共2条）：", "检索结果（共2条）："}));

    // A refused search counts as finding nothing, so the cash figures fall back to 0.
    SetAmount(QStringLiteral("x"), QStringLiteral("300"));  // refused: nothing found
    frmMain->btn_searchClick();
    EXPECT_EQ(totals(), (QStringList{"", "0", "0", "0"}));

    SwitchTab(0);  // nothing selected in the tree: no rows and no figures
    EXPECT_EQ(totals(), (QStringList{"", "", "", ""}));
    EXPECT_EQ(marks(), (QStringList{"", ""}));
    frmDeptInfo->ShowDept(chess);
    // For chess: 80 + 1000 = 1080 in fixed assets, and 80 - 1000 = -920 as the balance.
    EXPECT_EQ(totals(), (QStringList{"1080", "80", "1000", "-920"}));
    EXPECT_EQ(marks(), (QStringList{"", ""}));
}

TEST_F(SearchTest, SearchKeepsTheCriteria)
{
    SwitchTab(1);
    frmMain->cbo_range->setCurrentIndex(2);
    SetAmount(QStringLiteral("80"), QStringLiteral("1000"));
    frmMain->btn_searchClick();

    // The search hides the association group and leaves its name empty, while every criterion on
    // the tab keeps its value.
    EXPECT_TRUE(frmDeptInfo->GP_dept->isHidden());
    EXPECT_TRUE(frmDeptInfo->Edt_name->text().isEmpty());
    EXPECT_EQ(frmMain->cbo_range->currentIndex(), 2);
    EXPECT_TRUE(frmMain->cb_Money->isChecked());
    EXPECT_EQ(frmMain->Edt_Hight->text(), QStringLiteral("1000"));
}

// Back on the tree tab, the finance window shows the association selected in
// the tree, or nothing when a type or nothing is selected: never search
// results under a selected association. The status bar says which.
TEST_F(SearchTest, BackOnTheTreeTabTheSelectedAssociationIsShownOrNothing)
{
    frmMain->LoadDeptTree();
    const QAbstractItemModel* tree = frmMain->TreeDept->model();
    // Finds the first tree node whose text matches exactly, at any depth; if none matches,
    // value(0) gives an invalid index.
    const auto node = [tree](const char* name) {
        return tree->match(tree->index(0, 0), Qt::DisplayRole, QString::fromUtf8(name), 1,
                           Qt::MatchExactly | Qt::MatchRecursive)
            .value(0);
    };
    const auto totals = [] {
        return QStringList{frmDeptInfo->lab_fixed->text(), frmDeptInfo->Lab_Waste_in->text(),
                           frmDeptInfo->Lab_Waste_out->text(), frmDeptInfo->Lab_Waste->text()};
    };
    const struct {
        const char* selected;  // nullptr: nothing selected
        QString name;
        QStringList fixed, waste, totals;
        QString status;
    } cases[] = {
        {"棋社", "棋社", {"C-CLOCK", "C-SET"}, {"c-dec14", "c-dec15"}, {"1080", "80", "1000", "-920"}, "当前社团：棋社"},
        {"学术类", "", {}, {}, {"", "", "", ""}, "未选择社团"},
        {nullptr, "", {}, {}, {"", "", "", ""}, "未选择社团"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected ? c.selected : "nothing");
        SwitchTab(0);
        // Math is shown first, so what appears after returning must come from the tree's selection
        // and not from earlier contents.
        frmDeptInfo->ShowDept(math);  // shown before, whatever the tree selects now
        frmMain->TreeDept->setCurrentIndex(c.selected ? node(c.selected) : QModelIndex());
        SwitchTab(1);
        frmMain->btn_searchClick();
        // With no criteria the count is 4 fixed assets + 4 entries = 8.
        EXPECT_EQ(frmMain->lab_shown->text(), QStringLiteral("检索结果（共8条）"));

        SwitchTab(0);
        // Back on the tree tab, the search marks and the conditions label are hidden again. The
        // grids hold the selected association's rows, or nothing when a type or nothing is
        // selected.
        EXPECT_FALSE(frmDeptInfo->GP_dept->isHidden());
        EXPECT_EQ(frmDeptInfo->Edt_name->text(), c.name);
        EXPECT_EQ(FixedFound(), c.fixed);
        EXPECT_EQ(WasteFound(), c.waste);
        EXPECT_EQ(frmDeptInfo->DBGrid1->RowCount(), c.fixed.size());
        EXPECT_EQ(totals(), c.totals);
        EXPECT_TRUE(frmDeptInfo->lab_fixedFound->isHidden());
        EXPECT_TRUE(frmDeptInfo->lab_wasteFound->isHidden());
        EXPECT_EQ(frmMain->lab_shown->text(), c.status);
        EXPECT_TRUE(frmMain->lab_conditions->isHidden());
    }
    ExpectNoBox();
}

// The search tab shows the conditions of the results in the grids; a search
// refused shows none.
TEST_F(SearchTest, TheConditionsOfTheResultsStandUnderTheButton)
{
    SwitchTab(1);
    EXPECT_TRUE(frmMain->lab_conditions->isHidden());
    frmMain->cbo_dept->setCurrentIndex(frmMain->cbo_dept->findText(QStringLiteral("棋社")));
    // The lower bound is entered with blanks and is shown trimmed as "50" in the conditions text.
    SetAmount(QStringLiteral(" 50 "), QStringLiteral("2000"));
    SetDates(QDate(2003, 12, 1), QDate(2003, 12, 31));
    frmMain->btn_searchClick();
    EXPECT_FALSE(frmMain->lab_conditions->isHidden());
    EXPECT_EQ(frmMain->lab_conditions->text(),
              QStringLiteral("当前结果的检索条件：\n检索范围：全部\n社团限定：棋社\n金额范围：50 至 2000\n"
                             "日期范围：2003-12-01 至 2003-12-31"));
    EXPECT_EQ(frmMain->lab_shown->text(), QStringLiteral("检索结果（共4条）"));

    // A refused search hides the conditions and sets the count to 0.
    SetAmount(QStringLiteral("x"), QStringLiteral("2000"));
    frmMain->btn_searchClick();
    EXPECT_TRUE(frmMain->lab_conditions->isHidden());
    EXPECT_EQ(frmMain->lab_shown->text(), QStringLiteral("检索结果（共0条）"));
}

// The association box lists the associations whose name contains the typed
// text; the one chosen from that list limits the search, also when two share
// its name.
TEST_F(SearchTest, AssociationBoxCompletesAnyPartOfTheName)
{
    const int typeB = AddType(QStringLiteral("体育类"));
    // "象棋社团" contains "棋" but does not start with it, so it appears only if the completion matches
    // any part of the name.
    AddDept(QStringLiteral("象棋社团"), typeB);
    const int second = AddDept(QStringLiteral("棋社"), typeB);
    AddFixed(second, QStringLiteral("SECOND"), 1, QStringLiteral("2003-01-01"));
    SwitchTab(1);
    QCompleter* completer = frmMain->cbo_dept->completer();
    ASSERT_NE(completer, nullptr);
    TypeText(frmMain->cbo_dept->lineEdit(), QStringLiteral("棋"));
    auto* offered = qobject_cast<QAbstractProxyModel*>(completer->completionModel());
    ASSERT_NE(offered, nullptr);
    QStringList names;
    int secondRow = -1;
    for (int row = 0; row < offered->rowCount(); ++row) {
        const QModelIndex item = offered->index(row, 0);
        names << item.data().toString();
        // Completion rows are mapped back to the source row so that IdAt can find the second 棋社
        // among the equal names.
        if (frmMain->cbo_dept->IdAt(offered->mapToSource(item).row()) == second)
            secondRow = row;
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"棋社", "棋社", "象棋社团"}));

    // The second 棋社 chosen from the completion's list.
    QAbstractItemView* popup = completer->popup();
    ASSERT_TRUE(popup->isVisible());
    ASSERT_GE(secondRow, 0);
    // Choosing that row and pressing Enter selects the exact item, so the search is limited to the
    // second 棋社 and finds only its asset.
    popup->setCurrentIndex(offered->index(secondRow, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(frmMain->cbo_dept->currentText(), QStringLiteral("棋社"));
    frmMain->btn_searchClick();
    ExpectNoBox();
    EXPECT_EQ(FixedFound(), QStringList{"SECOND"});
}

TEST_F(SearchTest, EditingCommandsAcrossTabSwitchesByRight)
{
    struct Case {
        const char* right;
        bool afterLogin;
        bool afterReturn;
    };
    // Only right "1" has editing after login and again after returning to the tree tab. On the
    // search tab, editing is off for every right.
    const Case cases[] = {{"1", true, true}, {"2", false, false}, {"3", false, false}, {"", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        CurUserRight = QString::fromUtf8(c.right);
        // The login state is simulated directly, so each case starts from what the given right
        // would get after logging in.
        frmMain->SetEditRights(c.afterLogin);  // as the login leaves it
        auto editing = [] {
            // The finance window's new-asset command must always be in the same state as the main
            // window's new-association command.
            EXPECT_EQ(frmDeptInfo->NNewFixed->isEnabled(), frmMain->NnewDept->isEnabled());
            return frmMain->NnewDept->isEnabled();
        };
        EXPECT_EQ(editing(), c.afterLogin);
        SwitchTab(1);
        EXPECT_FALSE(editing());
        SwitchTab(0);
        EXPECT_EQ(editing(), c.afterReturn);
        SwitchTab(1);
        SwitchTab(0);
        EXPECT_EQ(editing(), c.afterReturn);
    }
}

TEST_F(SearchTest, NavigationMovesWithinTheResults)
{
    SearchEverything();
    // With the finance window's page set to index 1, the navigation buttons move qryWaste through
    // its four rows, from 0 to 3, and leave qryFixed on row 0.
    frmDeptInfo->PC_date->setCurrentIndex(1);
    frmMain->tb_firstClick();
    EXPECT_EQ(frmDeptInfo->qryWaste->RecNo(), 0);
    frmMain->tb_nextClick();
    EXPECT_EQ(frmDeptInfo->qryWaste->RecNo(), 1);
    frmMain->tb_lastClick();
    EXPECT_EQ(frmDeptInfo->qryWaste->RecNo(), 3);
    EXPECT_EQ(frmDeptInfo->qryFixed->RecNo(), 0);
}
