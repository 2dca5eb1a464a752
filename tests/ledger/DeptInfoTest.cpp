/*
 * Exercises the association finance window through the ProgramTest fixture. SetUp seeds one type
 * and one association, and each test adds subjects, fixed assets and cash-flow entries before
 * showing the association. Each test then checks what the window and the fake desktop record:
 * header fields, both grids, the four total labels, message boxes and opened editors. Editors are
 * driven by registering a Desktop().OnModal script before triggering a menu action, because the
 * action opens its editor modally and the script runs inside it. Helpers pick grid rows by ID
 * rather than by position, read the totals as one four-item list, and count table rows with SQL to
 * confirm what was written.
 */
#include "ProgramFixture.h"

#include "ledger/uDeptFixedEdit.h"
#include "ledger/uDeptInfo.h"
#include "ledger/uDeptWasteEdit.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

using platform::DataGrid;

namespace {
// Expected background of cash-flow rows whose subject kind is exactly kIncome. kOtherColor is
// expected for any other kind, including an expense or an income text with a trailing space.
const QColor kIncomeColor(224, 239, 238);
const QColor kOtherColor(248, 239, 224);
// The kind texts passed to AddSubject. TotalsFollowTheBooks compares the pointed-to text with
// kIncome to choose which subject an entry is booked under.
const QString kIncome = QStringLiteral("收入");
const QString kExpense = QStringLiteral("支出");
} // namespace

// Every test starts with one type and one association founded 2003-05-04. Their IDs are kept in
// type and dept for the seeding calls of each test.
class DeptInfo : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        type = AddType(QStringLiteral("文化类"));
        // The grids later show this name as given, while the header field and DeptName() are
        // expected to show it in capitals, "ABC合唱团".
        dept = AddDept(QStringLiteral("abc合唱团"), type, QStringLiteral("2003-05-04"));
    }

    // Shorthand for the window under test. Every check reads its widgets and queries through this
    // reference.
    TfrmDeptInfo& W() { return *frmDeptInfo; }

    void Show(int id)
    {
        W().ShowDept(id);
    }

    // Order is assets, income, expense, balance, matching the expected lists in the tests, e.g.
    // {"1000", "12.5", "-120.5", "133"}.
    QStringList Totals()
    {
        return {W().lab_fixed->text(), W().Lab_Waste_in->text(), W().Lab_Waste_out->text(),
                W().Lab_Waste->text()};
    }

    // Collects the displayed text of every column of one row in column order, so a whole row is
    // compared against one expected list.
    static QStringList Row(const DataGrid* grid, int row)
    {
        QStringList cells;
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            cells << grid->CellText(row, column);
        return cells;
    }

    // The order of a book's rows is the engine's own, so rows are picked by
    // their ID.
    static void SelectId(DataGrid* grid, int id)
    {
        // Searches the query's records rather than the grid's rows and moves the query cursor with
        // MoveTo. If the ID is absent, a nonfatal failure is recorded and the cursor stays where
        // it was.
        platform::db::Query* query = grid->GetQuery();
        const int column = query->FieldIndex(QStringLiteral("ID"));
        for (int row = 0; row < query->RecordCount(); ++row) {
            if (query->ValueAt(row, column).toInt() == id) {
                query->MoveTo(row);
                return;
            }
        }
        ADD_FAILURE() << "no row with ID " << id;
    }

    static int CurrentId(const DataGrid* grid)
    {
        // Reads the ID field of the query's current record, so it follows every cursor move made
        // by SelectId or MoveCurrent.
        return grid->GetQuery()->FieldByName(QStringLiteral("ID")).AsInteger();
    }

    // The ID of the row shown one step away from the current one; the current
    // row stays.
    static int IdOneStepAway(DataGrid* grid, DataGrid::Step step)
    {
        // The cursor really moves and is then put back with SelectId, so a following delete still
        // acts on the original row. With the second row current and Step::Next, this returns the
        // third row's ID.
        const int current = CurrentId(grid);
        grid->MoveCurrent(step);
        const int id = CurrentId(grid);
        SelectId(grid, current);
        return id;
    }

    // Changes an entry in its editor: 120.5 of the subject given on 2004-02-03,
    // with the memo "改".
    void ModifyEntry(int id, int subject)
    {
        // The modal script is registered before nModiWaste is triggered, because the editor opens
        // inside the action's handler. The script captures subject by value and confirms with
        // btn_OKClick.
        SelectId(W().DBG, id);
        Desktop().OnModal([subject](platform::Form& form) {
            auto& edit = dynamic_cast<TfrmDeptWasteEdit&>(form);
            edit.dtp_date->setDate(QDate(2004, 2, 3));
            edit.cbo_Waste_type->SelectId(subject);
            edit.Edt_AMOUNT->setText(QStringLiteral("120.5"));
            edit.Memo1->setPlainText(QStringLiteral("改"));
            edit.btn_OKClick();
        });
        W().nModiWaste->trigger();
    }

    int Count(const char* table)
    {
        // The table name is pasted into the statement as is; callers pass only fixed table-name
        // literals.
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt();
    }

    // IDs of the association type and association created in SetUp; zero until SetUp runs.
    int type = 0;
    int dept = 0;
};

TEST_F(DeptInfo, WindowShowsItsCaptionsAndStartsOnTheCashFlowTab)
{
    EXPECT_EQ(W().windowTitle(), QStringLiteral("社团财务管理"));
    EXPECT_EQ(W().GP_dept->title(), QStringLiteral("社团基本情况："));
    // Each header field's accessible name is its caption, so a screen reader announces the field
    // by the text shown beside it.
    const std::vector<std::pair<QWidget*, const char*>> fields = {
        {W().Edt_name, "社团名称"},   {W().Edt_typename, "类别"},
        {W().dtp_found, "成立时间"},  {W().Edt_Manager, "负责人"},
        {W().Edt_Manager_Tel, "联系方式"}, {W().Memo1, "社团简介"}};
    for (const auto& [field, caption] : fields)
        EXPECT_EQ(field->accessibleName(), QString::fromUtf8(caption));
    // The header is display-only: the four line edits and the memo are read-only and the
    // founding-date picker is disabled.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(W().Edt_name), static_cast<QLineEdit*>(W().Edt_typename),
                            static_cast<QLineEdit*>(W().Edt_Manager), static_cast<QLineEdit*>(W().Edt_Manager_Tel)})
        EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(W().Memo1->isReadOnly());
    EXPECT_FALSE(W().dtp_found->isEnabled());
    EXPECT_TRUE(W().btn_view->isHidden());

    // The cash-flow book, the second tab, is the one open when the window starts.
    EXPECT_EQ(W().PC_date->currentIndex(), 1);
    EXPECT_EQ(W().PC_date->tabText(0), QStringLiteral("固定资产"));
    EXPECT_EQ(W().PC_date->tabText(1), QStringLiteral("流水帐"));
    EXPECT_EQ(W().Label1->text(), QStringLiteral("资产总计："));
    EXPECT_EQ(W().Label2->text(), QStringLiteral("收入总计："));
    EXPECT_EQ(W().Label6->text(), QStringLiteral("支出总计："));
    EXPECT_EQ(W().Label3->text(), QStringLiteral("合计："));
    // Before any association is shown, all four totals hold the placeholder "0000" in bold red.
    for (QLabel* total : {W().lab_fixed, W().Lab_Waste_in, W().Lab_Waste_out, W().Lab_Waste}) {
        EXPECT_EQ(total->text(), QStringLiteral("0000"));
        EXPECT_TRUE(total->font().bold());
        EXPECT_EQ(total->palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    auto titles = [](const DataGrid* grid) {
        QStringList list;
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            list << grid->ColumnTitle(column);
        return list;
    };
    EXPECT_EQ(titles(W().DBGrid1), QStringList({"凭证", "社团名称", "名称", "开始使用时间", "价值", "状态", "说明"}));
    EXPECT_EQ(titles(W().DBG), QStringList({"凭证", "社团名称", "日期", "金额", "科目名称", "收入/支出", "说明"}));
    // Only the first column header of the cash-flow grid is checked for centred alignment.
    EXPECT_EQ(W().DBG->model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignCenter));

    // Access-key markers are stripped so captions compare as plain text; a separator shows up as
    // an empty string.
    auto captions = [](const QMenu* menu) {
        QStringList list;
        for (const QAction* action : menu->actions())
            list << platform::WithoutAccessKey(action->text());
        return list;
    };
    // Below a separator the reports add their export entries.
    EXPECT_EQ(captions(W().pmFixed), QStringList({"新增固定资产", "修改固定资产", "删除固定资产", "", "导出到CSV...", "导出到Excel..."}));
    EXPECT_EQ(captions(W().pmWaste), QStringList({"新增流水帐目", "修改流水帐目", "删除流水帐目", "", "导出到CSV...", "导出到Excel..."}));
}

TEST_F(DeptInfo, LoadShowsHeaderAndBothBooksOfTheAssociationOnly)
{
    // One subject of each kind. The second association, "棋社", gets its own asset and entry, so any
    // of its rows appearing in the grids would show the books are not filtered.
    const int income = AddSubject(QStringLiteral("会费"), kIncome);
    const int expense = AddSubject(QStringLiteral("活动费"), kExpense);
    AddFixed(dept, QStringLiteral("钢琴"), 1000, QStringLiteral("2004-09-01"));
    AddEntry(dept, income, 12.5, QStringLiteral("2004-10-02"), QStringLiteral("九月会费"));
    AddEntry(dept, expense, -120.5, QStringLiteral("2004-10-03"));
    const int other = AddDept(QStringLiteral("棋社"), type);
    AddFixed(other, QStringLiteral("棋盘"), 30, QStringLiteral("2004-01-01"));
    AddEntry(other, income, 99, QStringLiteral("2004-01-01"));

    Show(dept);

    EXPECT_EQ(W().Edt_name->text(), QStringLiteral("ABC合唱团"));
    EXPECT_EQ(W().Edt_typename->text(), QStringLiteral("文化类"));
    EXPECT_EQ(W().Edt_Manager->text(), QStringLiteral("MGR"));
    EXPECT_EQ(W().Edt_Manager_Tel->text(), QStringLiteral("TEL"));
    EXPECT_EQ(W().Memo1->toPlainText(), QStringLiteral("PROFILE"));
    EXPECT_EQ(W().dtp_found->date(), QDate(2003, 5, 4));

    // Only the shown association's asset appears; the other association's 30-valued "棋盘" must not.
    ASSERT_EQ(W().DBGrid1->RowCount(), 1);
    EXPECT_EQ(Row(W().DBGrid1, 0),
              QStringList({"", "abc合唱团", "钢琴", "2004-09-01", "1000", "良好", ""}));
    ASSERT_EQ(W().DBG->RowCount(), 2);
    EXPECT_EQ(Row(W().DBG, 0), QStringList({"", "abc合唱团", "2004-10-02", "12.5", "会费", "收入", "九月会费"}));
    EXPECT_EQ(Row(W().DBG, 1), QStringList({"", "abc合唱团", "2004-10-03", "-120.5", "活动费", "支出", ""}));
    // The balance is income total minus expense total with the stored signs: 12.5 - (-120.5) =
    // 133.
    EXPECT_EQ(Totals(), QStringList({"1000", "12.5", "-120.5", "133"}));
    // A successful load raises no message box.
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// The window sends the books' statements from their one home, so that the
// statement tests check what the window really sends.
TEST_F(DeptInfo, ReadsThroughTheBooksStatements)
{
    // Each query must hold exactly the text the shared statement builders produce for this
    // association. qrySum is left holding the expense-kind total statement.
    W().ShowDept(dept);
    EXPECT_EQ(W().qryDept->SQL(), DeptHeaderStatement(dept));
    EXPECT_EQ(W().qryFixed->SQL(), BookStatement(Book::FixedAssets, dept));
    EXPECT_EQ(W().qryWaste->SQL(), BookStatement(Book::CashFlow, dept));
    EXPECT_EQ(W().qrySum->SQL(), CashFlowTotalStatement(dept, QStringLiteral("支出")));
    // The window reports the association it shows, with the name in capitals as in the header.
    EXPECT_EQ(W().ShownDeptId(), dept);
    EXPECT_EQ(W().DeptName(), QStringLiteral("ABC合唱团"));
}

TEST_F(DeptInfo, TotalsFollowTheBooks)
{
    // One row of the table: asset values, entries as (kind, amount), and the expected totals in
    // Totals() order.
    struct Case {
        const char* name;
        std::vector<double> assets;
        std::vector<std::pair<const QString*, double>> entries;
        QStringList totals;
    };
    // "empty books" expects a blank asset total but "0" for the cash totals. "tenths" expects 0.1
    // + 0.2 to show as "0.3" and a balance of 0.3 - 0.3 = "0" without binary residue. "large"
    // expects 1e20 to be shown as "1E20".
    const std::vector<Case> cases = {
        {"empty books", {}, {}, {"", "0", "0", "0"}},
        {"one expense", {}, {{&kExpense, 120.5}}, {"", "0", "120.5", "-120.5"}},
        {"assets", {1000, 250.5}, {}, {"1250.5", "0", "0", "0"}},
        {"tenths", {0.1, 0.2}, {{&kIncome, 0.1}, {&kIncome, 0.2}, {&kExpense, 0.3}}, {"0.3", "0.3", "0.3", "0"}},
        {"large", {}, {{&kIncome, 1e20}}, {"", "1E20", "0", "1E20"}},
    };
    const int income = AddSubject(QStringLiteral("会费"), kIncome);
    const int expense = AddSubject(QStringLiteral("活动费"), kExpense);
    for (const Case& c : cases) {
        // Each case gets its own association named after the case, so earlier cases' rows cannot
        // leak into its totals.
        const int id = AddDept(QString::fromUtf8(c.name), type);
        for (double value : c.assets)
            AddFixed(id, QStringLiteral("物品"), value, QStringLiteral("2004-01-01"));
        for (const auto& [kind, amount] : c.entries)
            AddEntry(id, *kind == kIncome ? income : expense, amount, QStringLiteral("2004-01-01"));
        Show(id);
        EXPECT_EQ(Totals(), c.totals) << c.name;
    }
}

TEST_F(DeptInfo, CashFlowRowsArePaintedByTheirKindInEveryColumn)
{
    const int income = AddSubject(QStringLiteral("会费"), kIncome);
    const int expense = AddSubject(QStringLiteral("活动费"), kExpense);
    // "收入 " differs from kIncome only by a trailing space, so its row must take kOtherColor: the
    // colour choice depends on the exact kind text.
    const int odd = AddSubject(QStringLiteral("其他"), QStringLiteral("收入 "));
    AddEntry(dept, income, 1, QStringLiteral("2004-01-01"));
    AddEntry(dept, expense, 2, QStringLiteral("2004-01-02"));
    AddEntry(dept, odd, 3, QStringLiteral("2004-01-03"));
    AddFixed(dept, QStringLiteral("钢琴"), 1000, QStringLiteral("2004-09-01"));
    Show(dept);

    ASSERT_EQ(W().DBG->RowCount(), 3);
    const QColor expected[] = {kIncomeColor, kOtherColor, kOtherColor};
    // The first six columns of each row are checked; row 1 is an expense and row 2 the odd kind.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(W().DBG->CellBackground(row, column), expected[row]) << row << "," << column;
    // The asset grid gets no row painting, so its cell background is an invalid colour.
    EXPECT_FALSE(W().DBGrid1->CellBackground(0, 0).isValid());
}

TEST_F(DeptInfo, ClearEmptiesHeaderAndGridsButKeepsTheTotals)
{
    const int expense = AddSubject(QStringLiteral("活动费"), kExpense);
    AddEntry(dept, expense, 120.5, QStringLiteral("2004-01-01"));
    AddFixed(dept, QStringLiteral("钢琴"), 1000, QStringLiteral("2004-09-01"));
    Show(dept);
    const QDateTime now(QDate(2010, 6, 7), QTime(8, 9, 10));
    // The clock is fixed after the show, so the cleared date picker can be compared with one exact
    // moment.
    platform::Clock::Set(now);

    W().ClearDept();

    // After clearing, the window reports kNoRow as its association.
    EXPECT_EQ(W().ShownDeptId(), kNoRow);
    for (QLineEdit* edit : {static_cast<QLineEdit*>(W().Edt_name), static_cast<QLineEdit*>(W().Edt_typename),
                            static_cast<QLineEdit*>(W().Edt_Manager), static_cast<QLineEdit*>(W().Edt_Manager_Tel)})
        EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(W().Memo1->toPlainText().isEmpty());
    // Clearing resets the founding date to the clock's current time rather than leaving it empty.
    EXPECT_EQ(W().dtp_found->dateTime(), now);
    EXPECT_FALSE(W().qryFixed->Active());
    EXPECT_FALSE(W().qryWaste->Active());
    EXPECT_EQ(W().DBGrid1->RowCount(), 0);
    EXPECT_EQ(W().DBG->RowCount(), 0);
    // The labels keep the last association's figures: asset 1000, income 0, expense 120.5, balance
    // 0 - 120.5 = -120.5.
    EXPECT_EQ(Totals(), QStringList({"1000", "0", "120.5", "-120.5"}));
}

TEST_F(DeptInfo, NoAssociationMeansNothingRuns)
{
    const int subject = AddSubject(QStringLiteral("会费"), kIncome);
    AddEntry(dept, subject, 5, QStringLiteral("2004-01-01"));
    // No association is kNoRow, the one ID of none.
    W().ShowDept(kNoRow);
    // Each command is tried with no association shown; none may open a query, a box or an editor.
    W().btn_viewClick();
    W().NNewFixed->trigger();
    W().NDeleFixed->trigger();
    W().nNewWaste->trigger();
    W().nDeleWaste->trigger();
    EXPECT_FALSE(W().qryFixed->Active());
    EXPECT_FALSE(W().qryWaste->Active());
    // Loading with no association leaves the header query inactive.
    W().LoadDept();
    W().NModiFixed->trigger();
    W().nModiWaste->trigger();
    EXPECT_FALSE(W().qryDept->Active());
    // Nothing ran, so all four labels still hold their "0000" placeholders.
    EXPECT_EQ(Totals(), QStringList({"0000", "0000", "0000", "0000"}));
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_TRUE(Desktop().ShownForms().empty());
}

TEST_F(DeptInfo, DeletedAssociationIsReportedAndTheWindowKeepsWhatItShowed)
{
    const int subject = AddSubject(QStringLiteral("会费"), kIncome);
    AddEntry(dept, subject, 5, QStringLiteral("2004-01-01"));
    Show(dept);
    const int gone = AddDept(QStringLiteral("已删除"), type);
    // The ID is created and then deleted, so it names no row in T_DEPT.
    Sql(QStringLiteral("DELETE FROM T_DEPT WHERE ID=%1").arg(gone));

    Show(gone);

    // Loading an ID that is gone raises exactly one error box.
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("取出社团信息时发生错误！"));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Error);
    // The window keeps the association it showed before: name, its one entry, and totals {"", "5",
    // "0", "5"}, where the blank asset total means no assets.
    EXPECT_EQ(W().Edt_name->text(), QStringLiteral("ABC合唱团"));
    EXPECT_EQ(W().DBG->RowCount(), 1);
    EXPECT_EQ(Totals(), QStringList({"", "5", "0", "5"}));
}

TEST_F(DeptInfo, ModifyAndDeleteOnEmptyGridsDoNothing)
{
    AddSubject(QStringLiteral("会费"), kIncome);
    Show(dept);
    // Confirms the books really opened, so the commands meet empty results rather than no
    // association.
    ASSERT_TRUE(W().qryFixed->Active());
    for (QAction* action : {W().NModiFixed, W().NDeleFixed, W().nModiWaste, W().nDeleWaste})
        action->trigger();
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_TRUE(Desktop().ShownForms().empty());
}

namespace {
// One book's delete scenario: the table to count, the expected question and informative text, and
// the command and grid as member pointers. Member pointers let one loop drive both books.
struct DeleteCase {
    const char* table;
    const char* question;
    const char* about;  // what goes, beneath the question
    QAction* TfrmDeptInfo::*command;
    DataGrid* TfrmDeptInfo::*grid;
};
// The informative texts join lines with \r and quote the rows the test deletes: the 200.5 drum and
// the -20 entry with memo "还款".
const DeleteCase kDeleteCases[] = {
    {"T_FIXED_ASSETS", "确实要删除该固定资产数据吗？", "名称：鼓\r价值：200.5", &TfrmDeptInfo::NDeleFixed,
     &TfrmDeptInfo::DBGrid1},
    {"T_WASTE_BOOK", "确实要删除该财务流水帐数据吗？", "日期：2004-01-02\r金额：-20\r科目：会费\r说明：还款",
     &TfrmDeptInfo::nDeleWaste, &TfrmDeptInfo::DBG},
};
} // namespace

TEST_F(DeptInfo, DeleteAsksAndOnlyNoKeepsTheRow)
{
    const int subject = AddSubject(QStringLiteral("会费"), kIncome);
    const int keptAsset = AddFixed(dept, QStringLiteral("钢琴"), 1000, QStringLiteral("2004-09-01"));
    const int drum = AddFixed(dept, QStringLiteral("鼓"), 200.5, QStringLiteral("2004-09-02"));
    const int keptEntry = AddEntry(dept, subject, 10, QStringLiteral("2004-01-01"));
    const int lastEntry = AddEntry(dept, subject, -20, QStringLiteral("2004-01-02"), QStringLiteral("还款"));
    Show(dept);

    // Indexed with the same i as kDeleteCases: the drum belongs to the fixed-asset case, lastEntry
    // to the cash-flow case.
    const int removed[] = {drum, lastEntry};  // in the order of kDeleteCases
    for (size_t i = 0; i < std::size(kDeleteCases); ++i) {
        const DeleteCase& c = kDeleteCases[i];
        SCOPED_TRACE(c.table);
        DataGrid* grid = W().*c.grid;
        SelectId(grid, removed[i]);
        // The cursor position is remembered so that a No answer can be shown to leave it
        // untouched.
        const int place = grid->GetQuery()->RecNo();
        Desktop().Clear();
        // The scripted reply for the next message box; it is cleared along with recorded boxes
        // before each book's run.
        Desktop().Answer(platform::mrNo);
        (W().*c.command)->trigger();
        ASSERT_EQ(Desktop().Boxes().size(), 1u);
        EXPECT_EQ(Desktop().Boxes()[0].text, QString::fromUtf8(c.question));
        EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Question);
        EXPECT_EQ(Desktop().Boxes()[0].buttons, platform::Buttons::YesNo);
        EXPECT_EQ(Desktop().Boxes()[0].informative, QString::fromUtf8(c.about));
        // Yes is the default button, although the test answers No first.
        EXPECT_EQ(Desktop().Boxes()[0].defaultButton, platform::mrYes);
        EXPECT_EQ(Count(c.table), 2);
        EXPECT_EQ(grid->GetQuery()->RecNo(), place);

        Desktop().Answer(platform::mrOk);  // any answer but No deletes
        (W().*c.command)->trigger();
        EXPECT_EQ(Count(c.table), 1);
        EXPECT_EQ(grid->RowCount(), 1);
        // After the delete one row remains, and both the query cursor and the grid's current index
        // sit on it at row 0.
        EXPECT_EQ(grid->GetQuery()->RecNo(), 0);
        EXPECT_EQ(grid->currentIndex().row(), 0);
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ID FROM T_FIXED_ASSETS")).toInt(), keptAsset);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ID FROM T_WASTE_BOOK")).toInt(), keptEntry);
    // The kept rows are the piano and the 10 entry. Income 10, expense 0 once the -20 entry is
    // gone, balance 10.
    EXPECT_EQ(Totals(), QStringList({"1000", "10", "0", "10"}));
}

// A date typed whole into either book's editor reaches the book as that day;
// one that does not exist is refused in the field and nothing is written.
TEST_F(DeptInfo, TypedDatesReachTheBooksAsTypedOrAreRefused)
{
    AddSubject(QStringLiteral("会费"), kIncome);
    Show(dept);
    // Fills the editor but its date, and gives its date picker, the field after
    // it and its buttons.
    struct Editor {
        platform::DatePicker* picker;
        QWidget* next;
        QPushButton* ok;
        QPushButton* cancel;
    };
    // Per book: the table and date column used to check the write, the command that opens the
    // editor, the field caption quoted in the refusal, and a fill function for the other required
    // fields.
    struct BookCase {
        const char* table;
        const char* column;
        QAction* TfrmDeptInfo::*command;
        const char* field;
        std::function<Editor()> fill;
    };
    const BookCase books[] = {
        {"T_WASTE_BOOK", "\"DATE\"", &TfrmDeptInfo::nNewWaste, "发生时间",
         [] {
             TfrmDeptWasteEdit& edit = *frmDeptWasteEdit;
             edit.Edt_AMOUNT->setText(QStringLiteral("1"));
             return Editor{edit.dtp_date, edit.Edt_AMOUNT, edit.btn_OK, edit.btn_Cancel};
         }},
        {"T_FIXED_ASSETS", "BEGIN_USE_DATE", &TfrmDeptInfo::NNewFixed, "启用时间",
         [] {
             TfrmDeptFixedEdit& edit = *frmDeptFixedEdit;
             edit.Edt_Name->setText(QStringLiteral("钢琴"));
             edit.Edt_Price->setText(QStringLiteral("1"));
             return Editor{edit.dtp_begin_use, edit.Memo1, edit.btn_OK, edit.btn_Cancel};
         }},
    };
    // Three spellings of the same day, each expected to be stored as 2005-06-07; the last two name
    // no real day.
    const std::pair<const char*, bool> dates[] = {
        {"2005-06-07", true}, {"2005/6/7", true}, {"20050607", true}, {"2026-02-31", false}, {"2025-13-01", false}};
    for (const BookCase& book : books) {
        for (const auto& [typed, exists] : dates) {
            SCOPED_TRACE(std::string(book.table) + " " + typed);
            Desktop().Clear();
            bool focusStayed = false;
            // typed and exists are copied into init-captures, because C++17 does not allow
            // capturing structured bindings directly.
            Desktop().OnModal([&, typed = typed, exists = exists](platform::Form& form) {
                form.show();
                // The editor is shown and waited on until active, so the key clicks go through
                // real keyboard focus.
                ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
                const Editor editor = book.fill();
                // Entered from the field after it: the day is selected.
                editor.next->setFocus();
                // Shift+Backtab from the following field moves focus back into the picker.
                QTest::keyClick(editor.next, Qt::Key_Backtab, Qt::ShiftModifier);
                QTest::keyClicks(editor.picker, QString::fromLatin1(typed));
                // Focus must still be in the picker after typing, for real days and refused ones
                // alike.
                focusStayed = QApplication::focusWidget() == editor.picker;
                (exists ? editor.ok : editor.cancel)->click();
            });
            (W().*book.command)->trigger();
            EXPECT_TRUE(focusStayed);
            if (exists) {
                EXPECT_TRUE(Desktop().Boxes().empty());
                EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2='2005-06-07'")
                                     .arg(QLatin1String(book.table), QLatin1String(book.column)))
                              .toInt(),
                          1);
                // The table is emptied so that the next spelling's count of one is its own row.
                Sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(book.table)));
                continue;
            }
            ASSERT_EQ(Desktop().Boxes().size(), 1u);
            // The refusal names the field caption and repeats the text exactly as typed.
            EXPECT_EQ(Desktop().Boxes()[0].text,
                      QStringLiteral("“%1”中输入的“%2”不是一个存在的日期，没有采用。\r请重新输入。")
                          .arg(QString::fromUtf8(book.field), QString::fromLatin1(typed)));
            EXPECT_EQ(Count(book.table), 0);
        }
    }
}

TEST_F(DeptInfo, NewFixedAssetIsWrittenForTheAssociationAndShown)
{
    Show(dept);
    QString shownDept;
    Desktop().OnModal([&](platform::Form& form) {
        auto& edit = dynamic_cast<TfrmDeptFixedEdit&>(form);
        shownDept = edit.Edt_DeptName->text();
        edit.Edt_Name->setText(QStringLiteral("钢琴"));
        edit.cbo_Status->setCurrentText(QStringLiteral("新品"));
        edit.Edt_Price->setText(QStringLiteral("1000"));
        edit.Memo1->setPlainText(QStringLiteral("捐赠"));
        edit.dtp_begin_use->setDate(QDate(2004, 9, 1));
        edit.btn_OKClick();
    });
    W().NNewFixed->trigger();

    ASSERT_EQ(Desktop().ShownForms().size(), 1u);
    // The single form shown is the global fixed-asset editor.
    EXPECT_EQ(Desktop().ShownForms()[0], frmDeptFixedEdit);
    // The editor shows the association's name as the header does, in capitals.
    EXPECT_EQ(shownDept, QStringLiteral("ABC合唱团"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DEPTID FROM T_FIXED_ASSETS")).toInt(), dept);
    ASSERT_EQ(W().DBGrid1->RowCount(), 1);
    // The new row appears with the status and memo entered in the editor, and the asset total
    // follows it.
    EXPECT_EQ(Row(W().DBGrid1, 0), QStringList({"", "abc合唱团", "钢琴", "2004-09-01", "1000", "新品", "捐赠"}));
    EXPECT_EQ(W().lab_fixed->text(), QStringLiteral("1000"));
}

TEST_F(DeptInfo, CancelledEditorsWriteNothingAndDoNotRefresh)
{
    const int subject = AddSubject(QStringLiteral("会费"), kIncome);
    const int asset = AddFixed(dept, QStringLiteral("钢琴"), 1000, QStringLiteral("2004-09-01"));
    const int entry = AddEntry(dept, subject, 10, QStringLiteral("2004-01-01"));
    Show(dept);
    // Rows added behind the window's back would appear with a refresh.
    AddFixed(dept, QStringLiteral("鼓"), 200, QStringLiteral("2004-09-02"));
    AddEntry(dept, subject, 20, QStringLiteral("2004-01-02"));

    // Each command is triggered with no modal script registered.
    for (QAction* command : {W().NNewFixed, W().NModiFixed, W().nNewWaste, W().nModiWaste})
        command->trigger();  // no scripted action: the editor is closed with Cancel

    // One editor was shown for each of the four commands.
    EXPECT_EQ(Desktop().ShownForms().size(), 4u);
    // The grids still show one row each: the rows added behind the window's back did not appear,
    // so no refresh ran.
    EXPECT_EQ(W().DBGrid1->RowCount(), 1);
    EXPECT_EQ(W().DBG->RowCount(), 1);
    EXPECT_EQ(Totals(), QStringList({"1000", "10", "0", "10"}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM T_FIXED_ASSETS WHERE ID=%1").arg(asset)).toString(),
              QStringLiteral("钢琴"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT AMOUNT FROM T_WASTE_BOOK WHERE ID=%1").arg(entry)).toDouble(), 10.0);
    // Two seeded rows plus two added directly; the editors wrote none.
    EXPECT_EQ(Count("T_FIXED_ASSETS") + Count("T_WASTE_BOOK"), 4);
    EXPECT_TRUE(Desktop().Boxes().empty());
}

TEST_F(DeptInfo, ModifyChangesTheCurrentRowAndRefreshes)
{
    const int income = AddSubject(QStringLiteral("会费"), kIncome);
    const int expense = AddSubject(QStringLiteral("活动费"), kExpense);
    AddFixed(dept, QStringLiteral("钢琴"), 1000, QStringLiteral("2004-09-01"));
    const int drum = AddFixed(dept, QStringLiteral("鼓"), 200, QStringLiteral("2004-09-02"));
    AddEntry(dept, income, 10, QStringLiteral("2004-01-01"));
    const int second = AddEntry(dept, income, 20, QStringLiteral("2004-01-02"));
    Show(dept);
    // The drum is made current so the modify command edits it and not the piano.
    SelectId(W().DBGrid1, drum);

    QString shownDept;
    Desktop().OnModal([&](platform::Form& form) {
        auto& edit = dynamic_cast<TfrmDeptFixedEdit&>(form);
        shownDept = edit.Edt_DeptName->text();
        edit.Edt_Name->setText(QStringLiteral("大鼓"));
        edit.cbo_Status->setCurrentText(QStringLiteral("堪用"));
        edit.Edt_Price->setText(QStringLiteral("250.5"));
        edit.Memo1->setPlainText(QString());
        edit.dtp_begin_use->setDate(QDate(2005, 1, 2));
        edit.btn_OKClick();
    });
    W().NModiFixed->trigger();
    EXPECT_EQ(shownDept, QStringLiteral("ABC合唱团"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM T_FIXED_ASSETS WHERE ID=%1").arg(drum)).toString(),
              QStringLiteral("大鼓"));
    // The piano's 1000 plus the drum's new 250.5 gives 1250.5.
    EXPECT_EQ(W().lab_fixed->text(), QStringLiteral("1250.5"));

    // Moves the second entry from the income subject to the expense subject, with amount 120.5.
    ModifyEntry(second, expense);
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TYPEID FROM T_WASTE_BOOK WHERE ID=%1").arg(second)).toInt(), expense);
    ASSERT_EQ(W().DBG->RowCount(), 2);
    // The modified entry is still current after the re-read.
    EXPECT_EQ(CurrentId(W().DBG), second);
    EXPECT_EQ(Row(W().DBG, W().DBG->currentIndex().row()),
              QStringList({"", "abc合唱团", "2004-02-03", "120.5", "活动费", "支出", "改"}));
    // Income is now the first entry's 10 alone, expense 120.5, balance 10 - 120.5 = -110.5.
    EXPECT_EQ(Totals(), QStringList({"1250.5", "10", "120.5", "-110.5"}));
}

// The entry editor may be used with no subject left: there is no check here.
TEST_F(DeptInfo, EntryWhoseSubjectIsGoneCanStillBeModified)
{
    const int income = AddSubject(QStringLiteral("会费"), kIncome);
    const int expense = AddSubject(QStringLiteral("活动费"), kExpense);
    AddEntry(dept, income, 10, QStringLiteral("2004-01-01"));
    const int second = AddEntry(dept, income, 20, QStringLiteral("2004-01-02"));
    Show(dept);
    // The income subject is deleted while both entries still refer to it.
    Sql(QStringLiteral("DELETE FROM T_WASTE_BOOK_TYPE WHERE ID=%1").arg(income));
    // No subject check runs, so the editor opens and writes without any box.
    ModifyEntry(second, expense);
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TYPEID FROM T_WASTE_BOOK WHERE ID=%1").arg(second)).toInt(), expense);
    ASSERT_EQ(W().DBG->RowCount(), 1);  // the entry of the deleted subject drops out of the join
    EXPECT_EQ(Row(W().DBG, 0), QStringList({"", "abc合唱团", "2004-02-03", "120.5", "活动费", "支出", "改"}));
    // Assets are blank because there are none. Income is 0 because the first entry no longer joins
    // to a subject.
    EXPECT_EQ(Totals(), QStringList({"", "0", "120.5", "-120.5"}));
}

TEST_F(DeptInfo, NewCashFlowEntryNeedsASubject)
{
    Show(dept);
    // With no subjects at all, the command shows a warning and never opens the editor.
    W().nNewWaste->trigger();
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("没有财务科目信息，不能编辑！"));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Warning);
    EXPECT_TRUE(Desktop().ShownForms().empty());

    Desktop().Clear();
    const int expense = AddSubject(QStringLiteral("活动费"), kExpense);
    QString shownDept;
    Desktop().OnModal([&](platform::Form& form) {
        auto& edit = dynamic_cast<TfrmDeptWasteEdit&>(form);
        shownDept = edit.Edt_DeptName->text();
        edit.dtp_date->setDate(QDate(2004, 2, 3));
        edit.cbo_Waste_type->SelectId(expense);
        edit.Edt_AMOUNT->setText(QStringLiteral("120.5"));
        edit.Memo1->setPlainText(QString());
        edit.btn_OKClick();
    });
    W().nNewWaste->trigger();
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(shownDept, QStringLiteral("ABC合唱团"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DEPTID FROM T_WASTE_BOOK")).toInt(), dept);
    ASSERT_EQ(W().DBG->RowCount(), 1);
    // An expense row takes the non-income colour.
    EXPECT_EQ(W().DBG->CellBackground(0, 0), kOtherColor);
    EXPECT_EQ(Totals(), QStringList({"", "0", "120.5", "-120.5"}));
}

namespace {
// "INSERT INTO ... SELECT <values> FROM N" with N counting 1 to count.
QString Repeated(int count, const QString& insert)
{
    // The recursive CTE makes N hold 1 to count, so an insert selecting FROM N writes one row per
    // number; count 1000 gives 1000 rows.
    return QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<%1) ").arg(count)
           + insert;
}
} // namespace

// Cent amounts whose binary sum leaves residue ("5398339.99999992") show the
// exact decimal sum, and so does the balance taken from them, whether the
// database sums them (an association shown) or the window (search results).
TEST_F(DeptInfo, CentAmountsSumToTheExactDecimalInTheLabels)
{
    const int income = AddSubject(QStringLiteral("会费"), kIncome);
    const int expense = AddSubject(QStringLiteral("活动费"), kExpense);
    // Expected totals: 1000 × 5398.34 = 5398340 income, 1000 × 0.1 = 100 expense, 1000 × 0.1 = 100
    // assets, balance 5398340 - 100 = 5398240.
    Sql(Repeated(1000, QStringLiteral("INSERT INTO T_WASTE_BOOK (DEPTID,\"DATE\",TYPEID,AMOUNT,MEMO1)"
                                      " SELECT %1,'2004-01-01',%2,5398.34,'' FROM N").arg(dept).arg(income)));
    Sql(Repeated(1000, QStringLiteral("INSERT INTO T_WASTE_BOOK (DEPTID,\"DATE\",TYPEID,AMOUNT,MEMO1)"
                                      " SELECT %1,'2004-01-02',%2,0.1,'' FROM N").arg(dept).arg(expense)));
    Sql(Repeated(1000, QStringLiteral("INSERT INTO T_FIXED_ASSETS (DEPTID,NAME,BEGIN_USE_DATE,STATUS,FIRST_PRICE)"
                                      " SELECT %1,'椅子','2004-01-01','良好',0.1 FROM N").arg(dept)));
    Show(dept);
    EXPECT_EQ(Totals(), QStringList({"100", "5398340", "100", "5398240"}));

    // The same rows as search results: their totals are added up by the window.
    W().ShowSearchResults(BookStatement(Book::FixedAssets, dept), BookStatement(Book::CashFlow, dept));
    W().FinishFoundTotals();  // more than a page: summed on a thread of its own
    EXPECT_EQ(Totals(), QStringList({"100", "5398340", "100", "5398240"}));
}

// A screen reader hears each total with its caption, the figure kept current;
// search results are described as such.
TEST_F(DeptInfo, EachTotalIsNamedWithItsCaptionAndFigure)
{
    const auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    const auto description = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
    };
    // Before any association is shown, the name carries the caption and the "0000" placeholder.
    EXPECT_EQ(name(W().Lab_Waste_in), QStringLiteral("收入总计：0000"));
    AddEntry(dept, AddSubject(QStringLiteral("会费"), kIncome), 100.5, QStringLiteral("2004-01-01"));
    AddEntry(dept, AddSubject(QStringLiteral("活动费"), kExpense), 20, QStringLiteral("2004-01-02"));
    AddFixed(dept, QStringLiteral("钢琴"), 30, QStringLiteral("2004-09-01"));
    Show(dept);

    const std::pair<QWidget*, const char*> totals[] = {{W().lab_fixed, "资产总计：30"},
                                                       {W().Lab_Waste_in, "收入总计：100.5"},
                                                       {W().Lab_Waste_out, "支出总计：20"},
                                                       {W().Lab_Waste, "合计：80.5"}};
    for (const auto& [label, expected] : totals) {
        EXPECT_EQ(name(label), QString::fromUtf8(expected));
        // Totals of an association shown directly carry no description.
        EXPECT_EQ(description(label), QString());
    }

    W().EnterSearchMode();
    // Only the 100.5 income entry exceeds 50. So one result is found, the expense figure is 0, and
    // no fixed-asset statement is given.
    W().ShowSearchResults(QString(), BookSearchStatement(Book::CashFlow, QStringLiteral(" AND A.AMOUNT>50")));
    EXPECT_EQ(name(W().Lab_Waste_out), QStringLiteral("支出总计：0"));
    EXPECT_EQ(description(W().Lab_Waste_out), QStringLiteral("检索结果（共1条）："));
    EXPECT_EQ(name(W().lab_wasteFound), QStringLiteral("检索结果（共1条）："));
    // The empty asset result is named by its caption with no figure, matching the blank asset
    // total used elsewhere; its description counts 0 rows.
    EXPECT_EQ(name(W().lab_fixed), QStringLiteral("资产总计："));
    EXPECT_EQ(description(W().lab_fixed), QStringLiteral("检索结果（共0条）："));
}

// After a write and the re-read, each grid stays on the row it showed, found
// by its ID, also in an order the user sorted; a deleted row leaves its
// neighbour current.
TEST_F(DeptInfo, AfterAWriteEachGridKeepsItsPlace)
{
    const int income = AddSubject(QStringLiteral("会费"), kIncome);
    std::vector<int> assets;
    std::vector<int> entries;
    // Assets valued 40, 39, 38 and 37, and entries of 10 to 13 dated the first to the fourth of
    // January.
    for (int i = 0; i < 4; ++i) {
        assets.push_back(AddFixed(dept, QStringLiteral("物品%1").arg(i), 40 - i, QStringLiteral("2004-09-01")));
        entries.push_back(AddEntry(dept, income, 10 + i, QStringLiteral("2004-01-0%1").arg(i + 1)));
    }
    Show(dept);
    SelectId(W().DBGrid1, assets[2]);
    SelectId(W().DBG, entries[1]);

    Desktop().OnModal([](platform::Form& form) {
        auto& edit = dynamic_cast<TfrmDeptWasteEdit&>(form);
        edit.Edt_AMOUNT->setText(QStringLiteral("99"));
        edit.btn_OK->click();
    });
    W().nModiWaste->trigger();
    // After the modify and re-read, the cash-flow grid stays on the edited entry and shows the new
    // 99 in its current row.
    EXPECT_EQ(CurrentId(W().DBG), entries[1]);
    EXPECT_EQ(W().DBG->CellText(W().DBG->currentIndex().row(), 3), QStringLiteral("99")) << "the grid shows it current";
    // Writing one book leaves the other grid's current row as it was.
    EXPECT_EQ(CurrentId(W().DBGrid1), assets[2]);

    // First then Next makes the second shown row current before the delete.
    W().DBG->MoveCurrent(DataGrid::Step::First);
    W().DBG->MoveCurrent(DataGrid::Step::Next);
    // Taken before the delete: the row below must become current once the current one is gone.
    const int below = IdOneStepAway(W().DBG, DataGrid::Step::Next);
    W().nDeleWaste->trigger();
    EXPECT_EQ(CurrentId(W().DBG), below) << "the row below";
    W().DBG->MoveCurrent(DataGrid::Step::Last);
    // With the last row current, the row above it must take its place after the delete.
    const int aboveTheLast = IdOneStepAway(W().DBG, DataGrid::Step::Prior);
    W().nDeleWaste->trigger();
    EXPECT_EQ(CurrentId(W().DBG), aboveTheLast) << "the row above the last";

    // Ascending by value puts 物品3 (37) first and 物品0 (40) last.
    W().DBGrid1->sortByColumn(4, Qt::AscendingOrder);  // by value: 物品3 first
    ASSERT_EQ(W().DBGrid1->CellText(0, 2), QStringLiteral("物品3"));
    W().DBGrid1->MoveCurrent(DataGrid::Step::Last);
    ASSERT_EQ(CurrentId(W().DBGrid1), assets[0]);
    Desktop().OnModal([](platform::Form& form) {
        auto& edit = dynamic_cast<TfrmDeptFixedEdit&>(form);
        edit.Edt_Price->setText(QStringLiteral("37.5"));
        edit.btn_OK->click();
    });
    W().NModiFixed->trigger();
    EXPECT_EQ(CurrentId(W().DBGrid1), assets[0]);
    EXPECT_EQ(W().DBGrid1->CellText(W().DBGrid1->currentIndex().row(), 4), QStringLiteral("37.5"));
    // After 物品0's price becomes 37.5, the order is 37, 37.5, 38, 39, so 物品0 is expected in row 1.
    EXPECT_EQ(W().DBGrid1->currentIndex().row(), 1) << "its place in the sorted order";
}
