#pragma once

#include "data/RowId.h"
#include "platform/Controls.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

class TBookFilterPanel;
class TDeptTreeFilter;
class TDeptTreeModel;
class pTreeRec;

// The main window: the frame with the menu, the tool bar, the left pane with the
// association tree and the search, and the finance window inside.
// Its members are defined in Main.cpp (frame and commands), MainTree.cpp (the
// association tree), MainDept.cpp (the tree's six commands) and MainSearch.cpp
// (the search tab).
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);

    // Frame and commands.
    void FormShow();
    bool FormCloseQuery();
    void SetEditRights(bool enable);
    // The books went read-only during the session (a damaged file found after
    // the login): no edits are offered from now on, and the status bar says so.
    void ContinueReadOnly();
    void LimitToScope();
    void NViewDeptInfoClick();
    void NAddDataClick();
    void N4Click();
    // The import wizard, for the association shown; the books are read again
    // when it imported anything.
    void NImportWasteClick();
    void NDic_subjectClick();
    void NDeptClick();
    void N13Click();
    void NSetPasswordClick();
    void N6Click();
    void NAuditLogClick();
    void NClosePeriodClick();
    void NReopenPeriodClick();
    void NSwitchUserClick();
    void NHelpClick();
    void NAboutClick();
    void tb_firstClick();
    void tb_priorClick();
    void tb_nextClick();
    void tb_lastClick();
    void tb_closeClick();

    // Association tree.
    void LoadDeptTree();
    void TreeDeptClick();
    // The record of the tree's current node while it is selected; nullptr
    // when the tree is empty or nothing is selected.
    const pTreeRec* SelectedTreeRec() const;
    // The ID of the association selected in the tree; kNoRow when none is (a type
    // or nothing selected).
    RowId SelectedTreeDept() const;
    // The field above the tree: typing narrows the tree to the associations
    // whose name contains the text, Enter shows the first of them, Escape
    // empties the field and shows the whole tree again.
    void Edt_findDeptChange();
    void Edt_findDeptEnter();
    void Edt_findDeptEscape();

    // The tree's context menu.
    void NnewDeptTypeClick();
    void NModiDeptTypeClick();
    void NDeleDeptTypeClick();
    void NnewDeptClick();
    void NModiDeptClick();
    void NDeleDeptClick();

    // Search tab.
    void PCChange();
    void btn_searchClick();
    // The status bar follows the finance window: the association its books
    // show, or the number of rows found. Runs once both windows exist.
    void FollowFinanceWindow();

    // Reports (MainReports.cpp): the menu "查询统计" and export and printing of
    // every grid; the custom query's command.
    void SetupReports();
    void NCustomQueryClick();

    QMenu* NTestBase;
    QAction* NViewDeptInfo;
    QAction* NAddData;
    QAction* N4;
    QAction* NImportWaste;
    QMenu* NDictionary;
    QAction* NDic_subject;
    QAction* NDept;
    QAction* N13;
    QMenu* NSystem;
    QAction* NSetPassword;
    QAction* N6;
    QAction* NAuditLog;
    QAction* NClosePeriod;
    QAction* NReopenPeriod;
    QAction* NSwitchUser;
    QMenu* NTestPaper;
    QMenu* NAboutMenu;
    QAction* NHelp;
    QAction* NAbout;

    QToolBar* ToolBar1;
    QToolButton* tb_search;
    QToolButton* tb_Dic_Subject;
    QToolButton* ToolButton5;
    QToolButton* tb_first;
    QToolButton* tb_prior;
    QToolButton* tb_next;
    QToolButton* tb_last;
    QToolButton* tb_close;

    QWidget* Panel1;
    QTabWidget* PC;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QLineEdit* Edt_findDept;
    QTreeView* TreeDept;
    TDeptTreeModel* TreeDeptModel;
    // The tree as the view shows it, narrowed by Edt_findDept.
    TDeptTreeFilter* TreeDeptFilter;
    QMenu* pmDept;
    QAction* NnewDeptType;
    QAction* NModiDeptType;
    QAction* NDeleDeptType;
    QAction* NnewDept;
    QAction* NModiDept;
    QAction* NDeleDept;

    TBookFilterPanel* searchFilter;
    // The search filter's fields.
    QComboBox* cbo_range;
    platform::IdComboBox* cbo_dept;
    QCheckBox* cb_Money;
    platform::UpperCaseEdit* Edt_low;
    platform::UpperCaseEdit* Edt_Hight;
    QCheckBox* cb_date;
    platform::DatePicker* DTP_begin;
    platform::DatePicker* DTP_End;
    QPushButton* btn_search;
    // The conditions of the results the grids show: the search's or the
    // custom query's; empty while no results are shown.
    QLabel* lab_conditions;

    QMdiArea* ClientArea;
    // The status bar: who is logged in, and "只读" for a read-only user.
    QLabel* lab_user;
    QLabel* lab_readOnly;
    // What the finance window's grids show.
    QLabel* lab_shown;

    // The first showing runs FormShow (the login) before the window appears; a
    // cancelled login ends the program without showing it.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenu();
    void CreateToolBar();
    void CreateAccessKeys();
    QWidget* CreateLeftPane();
    QWidget* CreateSearchTab();
    void ConnectHandlers();
    // Expands the tree's nodes after a rebuild or a change of the filter:
    // all of them while filtering, otherwise all but those collapsed.
    void ExpandTree(const QSet<RowId>& collapsed);
    // Shows the conditions of the results in the grids under the search's
    // button, a heading and one line for each; nothing hides them.
    void ShowResultConditions(const QStringList& lines);
    // Selects the association the finance window shows when nothing is
    // selected and the tree shows its node.
    void SelectShownDept();
    // What a login sets up: the user's rights and name, the writers, the
    // search tab's defaults and the tree, which clears the finance window.
    void StartSession();

    bool m_firstShowingDone = false;
    // The nodes collapsed before the filter expanded the tree, collapsed
    // again once the filter is emptied.
    QSet<RowId> m_collapsedBeforeFilter;
};

extern TfrmMain* frmMain;
