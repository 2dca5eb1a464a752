/*
 * Drives the association's two book grids (cash flow and fixed assets) through keys, record
 * buttons, mouse clicks and the Insert and F2 editors, all in the shown main window. The fixture
 * fills each book with 60 numbered rows, logs in as ADMIN and shows the association. Modal hooks
 * read what the opened editor shows or fill it in and confirm it. The tests check that every
 * command acts on, and leaves current, the row the user sees highlighted.
 */
#include "ShellFixture.h"

#include "ledger/uDeptFixedEdit.h"
#include "ledger/uDeptInfo.h"
#include "ledger/uDeptWasteEdit.h"

using platform::DataGrid;

// The books' grids driven as a user does, in the shown main window: whatever
// moved the highlight, the commands act on the highlighted row.
class BookGridKeys : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        dept = AddDept(QStringLiteral("合唱团"), AddType(QStringLiteral("文化类")));
        const int fees = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        // Each row says which it is in its remarks and its asset's name.
        Sql(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<%1) "
                           "INSERT INTO T_WASTE_BOOK (DEPTID,\"DATE\",TYPEID,AMOUNT,MEMO1) "
                           "SELECT %2,'2005-01-01',%3,I,'第' || I || '条' FROM N")
                .arg(kRows)
                .arg(dept)
                .arg(fees));
        Sql(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<%1) "
                           "INSERT INTO T_FIXED_ASSETS (DEPTID,NAME,BEGIN_USE_DATE,STATUS,FIRST_PRICE) "
                           "SELECT %2,'物品' || I,'2005-01-01','良好',I FROM N")
                .arg(kRows)
                .arg(dept));
        ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
        // Waits for the window to be active so that focus and key clicks reach the grids.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
        frmDeptInfo->ShowDept(dept);
        Desktop().Clear();  // the login
    }

    // Shows the book's page, gives its grid the focus and lets the page lay out, so that visual
    // rects and key handling work from the start.
    DataGrid* Focused(Book book)
    {
        frmDeptInfo->SetActiveBook(book);
        DataGrid* grid = frmDeptInfo->Grid(book);
        grid->setFocus();
        QApplication::processEvents();  // the page shown is laid out
        return grid;
    }

    // The remarks (cash flow) or name (fixed assets) of the highlighted row.
    static QString Highlighted(const DataGrid* grid)
    {
        // DBG is the cash-flow grid, which shows its remarks in column 6; the fixed-asset grid
        // shows the name in column 2.
        const int column = grid == frmDeptInfo->DBG ? 6 : 2;
        return grid->CellText(grid->currentIndex().row(), column);
    }

    // What the editor opened by F2 shows: the entry's remarks or the asset's name.
    QString OpenedByF2(DataGrid* grid)
    {
        QString shown;
        // Runs while F2's editor is open; the reference cast throws if the form is neither of the
        // two editors.
        Desktop().OnModal([&shown](platform::Form& form) {
            if (auto* waste = dynamic_cast<TfrmDeptWasteEdit*>(&form))
                shown = waste->Memo1->toPlainText();
            else
                shown = dynamic_cast<TfrmDeptFixedEdit&>(form).Edt_Name->text();
        });
        QTest::keyClick(grid, Qt::Key_F2);
        return shown;
    }

    // Deletes the highlighted row with the Delete key, answering Yes.
    void DeleteWithTheKey(DataGrid* grid)
    {
        // The answer is queued before the key, so the confirmation that Delete raises gets Yes.
        Desktop().Answer(platform::mrYes);
        QTest::keyClick(grid, Qt::Key_Delete);
    }

    int Stored(const QString& table, const QString& column, const QString& value)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2='%3'").arg(table, column, value)).toInt();
    }

    static constexpr int kRows = 60;
    int dept = 0;
};

TEST_F(BookGridKeys, F2AndDeleteActOnTheRowTheKeysHighlighted)
{
    struct Move {
        const char* name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        // Ctrl+End's kRows - 1 is checked against the current row count, since every move deletes
        // a row.
        int row;  // where the highlight ends; -1: somewhere below the first row
    };
    const std::vector<Move> moves = {
        {"Down twice", {{Qt::Key_Down, {}}, {Qt::Key_Down, {}}}, 2},
        {"Page Down", {{Qt::Key_PageDown, {}}}, -1},
        {"Ctrl+End", {{Qt::Key_End, Qt::ControlModifier}}, kRows - 1},
        {"Ctrl+End, Up, Ctrl+Home, Down", {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Up, {}},
                                           {Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Down, {}}}, 1},
    };
    const struct {
        Book book;
        const char* table;
        const char* column;
    } books[] = {{Book::CashFlow, "T_WASTE_BOOK", "MEMO1"}, {Book::FixedAssets, "T_FIXED_ASSETS", "NAME"}};
    for (const auto& book : books) {
        // The count left after each move's delete: for example, Ctrl+End, the third move, runs
        // with 58 rows and must land on row 57.
        int rows = kRows;
        for (const Move& move : moves) {
            SCOPED_TRACE(std::string(book.table) + ", " + move.name);
            DataGrid* grid = Focused(book.book);
            // Each move starts from the first row, whatever the previous delete left current.
            grid->MoveCurrent(DataGrid::Step::First);
            for (const auto& [key, modifiers] : move.keys)
                QTest::keyClick(grid, key, modifiers);
            const int row = grid->currentIndex().row();
            if (move.row >= 0)
                EXPECT_EQ(row, move.row == kRows - 1 ? rows - 1 : move.row);
            else
                EXPECT_GT(row, 1);
            const QString highlighted = Highlighted(grid);
            EXPECT_EQ(OpenedByF2(grid), highlighted);

            DeleteWithTheKey(grid);
            --rows;
            // Each row's remarks or name is unique, so a count of 0 means exactly the highlighted
            // row was deleted.
            EXPECT_EQ(Stored(QString::fromLatin1(book.table), QString::fromLatin1(book.column), highlighted), 0);
            EXPECT_EQ(grid->RowCount(), rows);
            EXPECT_NE(Highlighted(grid), highlighted) << "a neighbour is current after the delete";
            ASSERT_TRUE(grid->currentIndex().isValid());
        }
    }
}

TEST_F(BookGridKeys, InASortedGridF2OpensTheHighlightedRow)
{
    DataGrid* grid = Focused(Book::CashFlow);
    // Row 1, that is 第2条, is highlighted before the sort.
    QTest::keyClick(grid, Qt::Key_Down);
    // Amount is I, so descending order puts 60 at row 0 and 59 at row 1.
    grid->sortByColumn(3, Qt::DescendingOrder);  // by amount: 第60条 first
    ASSERT_EQ(grid->CellText(0, 6), QStringLiteral("第60条"));
    EXPECT_EQ(OpenedByF2(grid), Highlighted(grid)) << "the row highlighted before the sort, at its new place";

    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(Highlighted(grid), QStringLiteral("第59条"));
    EXPECT_EQ(OpenedByF2(grid), QStringLiteral("第59条"));
}

// The main window's record buttons move the same highlight the keys do.
TEST_F(BookGridKeys, RecordButtonsAndKeysMoveOneHighlight)
{
    DataGrid* grid = Focused(Book::CashFlow);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End leaves row 59; the prior button makes it 58, Up makes it 57, and the next button
    // brings it back to 58.
    frmMain->tb_priorClick();
    EXPECT_EQ(grid->currentIndex().row(), kRows - 2);
    QTest::keyClick(grid, Qt::Key_Up);
    frmMain->tb_nextClick();
    EXPECT_EQ(grid->currentIndex().row(), kRows - 2);
    EXPECT_EQ(OpenedByF2(grid), Highlighted(grid));
}

// A click must not scroll its row from under the pointer, or the second click
// of the double-click falls on another row.
TEST_F(BookGridKeys, DoubleClickOpensTheRowsEditor)
{
    for (const auto& [book, row] : {std::pair{Book::FixedAssets, 6}, std::pair{Book::CashFlow, 3}}) {
        DataGrid* grid = Focused(book);
        const QString expected = grid->CellText(row, grid == frmDeptInfo->DBG ? 6 : 2);
        QString shown;
        Desktop().OnModal([&shown](platform::Form& form) {
            if (auto* waste = dynamic_cast<TfrmDeptWasteEdit*>(&form))
                shown = waste->Memo1->toPlainText();
            else
                shown = dynamic_cast<TfrmDeptFixedEdit&>(form).Edt_Name->text();
        });
        // Both clicks aim at the middle of column 1 of the same row; if the first click scrolled,
        // the double-click would hit a different row.
        const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(shown, expected);
        // One editor shown means the double-click opened exactly one form.
        EXPECT_EQ(Desktop().ShownForms().size(), 1u);
        EXPECT_EQ(grid->currentIndex().row(), row);
        Desktop().Clear();
    }
}

// A new row is current and in sight, wherever the engine placed it; a changed
// one stays current.
TEST_F(BookGridKeys, AddedRowIsCurrentAndInSight)
{
    DataGrid* grid = Focused(Book::CashFlow);
    Desktop().OnModal([](platform::Form& form) {
        auto& edit = dynamic_cast<TfrmDeptWasteEdit&>(form);
        edit.Edt_AMOUNT->setText(QStringLiteral("7"));
        edit.Memo1->setPlainText(QStringLiteral("新的一条"));
        edit.btn_OK->click();
    });
    QTest::keyClick(grid, Qt::Key_Insert);
    // The hook filled in and confirmed the editor, so one row was stored.
    ASSERT_EQ(grid->RowCount(), kRows + 1);
    EXPECT_EQ(Highlighted(grid), QStringLiteral("新的一条"));
    EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));

    grid = Focused(Book::FixedAssets);
    // Prices run from 1 to 60, so the new 0.5 sorts to row 0, while Ctrl+End first leaves the
    // highlight and view at the bottom.
    grid->sortByColumn(4, Qt::AscendingOrder);  // by value: the new asset of 0.5 first
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    Desktop().OnModal([](platform::Form& form) {
        auto& edit = dynamic_cast<TfrmDeptFixedEdit&>(form);
        edit.Edt_Name->setText(QStringLiteral("新物品"));
        edit.Edt_Price->setText(QStringLiteral("0.5"));
        edit.btn_OK->click();
    });
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(Highlighted(grid), QStringLiteral("新物品"));
    EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));

    QTest::keyClick(grid, Qt::Key_Down);
    const QString second = Highlighted(grid);
    Desktop().OnModal([](platform::Form& form) {
        auto& edit = dynamic_cast<TfrmDeptFixedEdit&>(form);
        edit.Memo1->setPlainText(QStringLiteral("改过"));
        edit.btn_OK->click();
    });
    // F2 edits the second row's remarks; after saving, that row stays current and column 6 shows
    // the new text.
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(Highlighted(grid), second);
    EXPECT_EQ(grid->CellText(grid->currentIndex().row(), 6), QStringLiteral("改过"));
}
