#pragma once

#include "data/BookStatements.h"
#include "data/RowId.h"
#include "platform/Money.h"
#include "platform/Controls.h"
#include "platform/DataGrid.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class BackgroundJob;
}
namespace platform::db {
class Connection;
class StopSwitch;
}

// The association finance window: one association's header, its two books and
// their totals. Its grids also show the search results.
class TfrmDeptInfo : public QWidget {
    Q_OBJECT
public:
    // The books' rows are read a page at a time, as the grids show them.
    static constexpr int kPageRows = 200;

    explicit TfrmDeptInfo(QWidget* parent = nullptr);
    ~TfrmDeptInfo() override;

    // What the main window and the reports ask of the finance window.
    // Shows the association: its header, both books and their totals.
    void ShowDept(RowId deptId);
    // The ID of the association shown; kNoRow when none is (search mode included).
    RowId ShownDeptId() const;
    QString DeptName() const;
    QString DeptTypeName() const;
    // Search mode: the header hidden, no association, both books empty until
    // results are shown. Leaving it shows the header with the association
    // given, or an empty header, empty books and no totals for none (kNoRow).
    void EnterSearchMode();
    void LeaveSearchMode(RowId deptId);
    // What the books show, for a status line: the association's name,
    // "检索结果（共N条）" with the rows of both books, or that none is shown.
    QString ShowingText() const;
    // Empties both books.
    void CloseBooks();
    // Fills each book with its statement's rows; an empty statement leaves
    // that book empty.
    void ShowSearchResults(const QString& fixedStatement, const QString& wasteStatement);
    // Waits for the count and totals of a large search result, and shows them.
    void FinishFoundTotals();
    // Runs on the thread of a large search result's count and sums, just
    // before it sums: lets a test hold the summing there.
    static void SetSummingHold(std::function<void()> hold);
    // Waits for the stopped counts of earlier results to end, as they do at
    // once, so that they take nothing from the work that follows.
    void WaitForDroppedTotals();
    // Reads the books shown anew, the association's with its totals or the
    // search results with theirs; each grid stays on the row it showed.
    void RereadBooks();
    // Switches the books' six editing commands on or off.
    void SetEditing(bool enabled);
    // The book on the page shown, its grid, its context menu and page title.
    Book ActiveBook() const;
    void SetActiveBook(Book book);
    platform::DataGrid* Grid(Book book) const;
    platform::DataGrid* ActiveGrid() const { return Grid(ActiveBook()); }
    QMenu* ContextMenu(Book book) const;
    QString ActiveBookTitle() const;

    void ClearDept();
    // The four totals back to "0000", as before the first refresh.
    void ClearTotals();
    // After the connection to the server was lost: no association and no
    // totals, since what was read may be out of date.
    void ForgetServersBooks();
    void LoadDept();
    // The header's "已结账至" with the association's closing date, if any.
    void ShowClosing();
    void btn_viewClick();
    void NNewFixedClick();
    void NModiFixedClick();
    void NDeleFixedClick();
    void nNewWasteClick();
    void nModiWasteClick();
    void nDeleWasteClick();

    QGroupBox* GP_dept;
    platform::UpperCaseEdit* Edt_name;
    platform::UpperCaseEdit* Edt_typename;
    platform::DatePicker* dtp_found;
    platform::UpperCaseEdit* Edt_Manager;
    platform::UpperCaseEdit* Edt_Manager_Tel;
    QPlainTextEdit* Memo1;
    QPushButton* btn_view;
    QLabel* lab_closed;
    QSplitter* Splitter1;
    QTabWidget* PC_date;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QLabel* Label1;
    platform::FigureLabel* lab_fixed;
    QLabel* Label2;
    QLabel* Label6;
    QLabel* Label3;
    platform::FigureLabel* Lab_Waste_in;
    platform::FigureLabel* Lab_Waste_out;
    platform::FigureLabel* Lab_Waste;
    // Before the totals while they are the figures of search results: how
    // many rows each book found.
    QLabel* lab_fixedFound;
    QLabel* lab_wasteFound;
    // The cash-flow book of the association narrowed to the entries one user
    // entered (by the audit trail): "全部" first, then each user who entered
    // some. The totals stay the book's.
    QComboBox* cbo_enteredBy;
    platform::DataGrid* DBGrid1;
    platform::DataGrid* DBG;
    platform::db::Query* qryDept;
    platform::db::Query* qryFixed;
    platform::db::Query* qryWaste;
    platform::db::Query* qrySum;
    QMenu* pmFixed;
    QAction* NNewFixed;
    QAction* NModiFixed;
    QAction* NDeleFixed;
    QMenu* pmWaste;
    QAction* nNewWaste;
    QAction* nModiWaste;
    QAction* nDeleWaste;

private:
    QWidget* BuildHeader();
    QWidget* BuildFixedPage();
    QWidget* BuildWastePage();
    void BuildMenus();
    void ConnectHandlers();
    // The background of a cash-flow row: one colour for income, one for the rest.
    static QColor WasteRowColor(const platform::db::Query& query, int row);
    // True when no association is shown.
    bool NoDept() const { return m_deptId == kNoRow; }
    // Reads the association's header and closing date into the header's
    // fields; false, after saying so, when the association is not found.
    bool ShowHeader(RowId deptId);
    // The ID of the current row of a grid's result set; kNoRow if it has none.
    static RowId CurrentID(const platform::db::Query* query);
    // What a delete question names of the current row: one line per field,
    // its caption and its value as the grid shows it.
    struct Detail {
        const char* caption;
        const char* field;
    };
    static QString CurrentRowDetails(const platform::db::Query* query, std::initializer_list<Detail> details);
    // The sum of the shown association's cash-flow entries of one subject
    // kind ("收入" or "支出"); no entries sum to 0.
    platform::Money WasteTotal(const QString& inOut);
    // The cash-flow totals: income, expense and their balance.
    void ShowCashTotals(const platform::Money& income, const platform::Money& expense);
    // Re-reads the association's books and totals after a write; each grid
    // stays on its row, or the row's neighbour when the row is gone.
    void RefreshInPlace();
    // Makes the row a command added current, if it added one.
    static void ShowAdded(platform::DataGrid* grid, RowId id);
    // Runs the re-read of the books; each grid then shows the row, found by
    // its ID, that it showed before, or that row's neighbour.
    void KeepingPlaces(const std::function<void()>& reread);
    // The totals of the rows the books show as search results, marked so.
    void ShowFoundTotals();
    // The count and sums of the rows found, by the engine.
    struct FoundTotals {
        int fixedRows = 0;
        int wasteRows = 0;
        platform::Money fixed;
        platform::Money income;
        platform::Money expense;
    };
    static void SumFound(platform::db::Connection& connection, const QString& fixed, const QString& waste,
                         const platform::db::StopSwitch& stop, FoundTotals& totals);
    void ApplyFoundTotals();
    void DropFoundTotals();
    // Marks the totals as those of search results, or as the association's.
    void MarkTotalsFound(bool found);
    // Lists the users who entered the shown association's entries, keeping
    // the one chosen while he is still listed.
    void FillEntryAuthors();
    // The condition of the user chosen in "录入人"; "" for all.
    QString EnteredByChosen() const;
    // Puts the same figure in all four totals ("0000" before a refresh, empty
    // while no association is shown).
    void SetAllTotals(const QString& figure);

    // Remembers the versions of the rows of the book's table as the query
    // reads them, where they come with the rows.
    void RememberVersions(platform::db::Query* query, const QString& table);

    // The association shown (the described DeptID); kNoRow for none.
    RowId m_deptId = kNoRow;
    bool m_showingFound = false;
    // The rows each book found, while it shows search results.
    int m_fixedFound = 0;
    int m_wasteFound = 0;
    std::shared_ptr<FoundTotals> m_foundTotals = std::make_shared<FoundTotals>();
    // Counts and sums a large search result on a thread of its own.
    std::unique_ptr<platform::BackgroundJob> m_totalsJob;
    std::shared_ptr<platform::db::StopSwitch> m_totalsStop;
    int m_totalsGeneration = 0;
    // Jobs whose figures no longer belong to what is shown: stopped, and left
    // to end on their own, so that the next command does not wait for them.
    std::vector<std::unique_ptr<platform::BackgroundJob>> m_droppedJobs;
    void ForgetEndedJobs();

signals:
    // What the books show has changed (ShowingText).
    void ShowingChanged();
};

extern TfrmDeptInfo* frmDeptInfo;
