/*
 * Builds and runs the main window. The constructor lays out the menus, the tool bar, the left pane
 * with the association tree and the search tab, the client area and the status bar, then adds
 * access keys and connects the commands. The first showing runs the login through FormShow before
 * the window appears; a successful login runs StartSession, which applies the user's rights and
 * scope, replaces FinanceItem and Account, sets the search defaults, loads the tree and shows the
 * finance window. Switching user hides the window, clears the last session and repeats that login
 * path. Most commands forward to frmDeptInfo or open a modal dialog.
 */
#include "shell/Main.h"

#include "catalogue/uDeptList.h"
#include "data/Audit.h"
#include "data/DeptTreeModel.h"
#include "data/Scope.h"
#include "data/Users.h"
#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "ui/uPublic.h"
#include "ledger/uDeptInfo.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "reports/BookFilterPanel.h"
#include "shell/ApplicationIcon.h"
#include "shell/uAbout.h"
#include "shell/uAuditLog.h"
#include "shell/uDicUser.h"
#include "shell/uHelp.h"
#include "shell/uLog.h"
#include "shell/uSetPassword.h"
#include "subjects/uDicSubject.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

// Global pointer to the main window; the constructor does not set it, so it stays null until
// something assigns it.
TfrmMain* frmMain = nullptr;

using platform::Application;

namespace {

// Icons come from the application's current style, so they follow the platform's look.
QIcon StandardIcon(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

// Opens a context menu on a right click without moving the view's selection.
class RightClickMenu : public QObject {
public:
    // The filter's parent is the view, so it is deleted with the view. It watches the viewport
    // because the view's mouse events arrive there.
    RightClickMenu(QAbstractItemView* view, QMenu* menu) : QObject(view), m_view(view), m_menu(menu)
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    // Every right-button press, release and double click is consumed, so the view never sees it
    // and its selection stays put. The menu opens only on the release. Other buttons and other
    // events pass through untouched.
    bool eventFilter(QObject*, QEvent* event) override
    {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
            && type != QEvent::MouseButtonDblClick)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        if (type == QEvent::MouseButtonRelease)
            m_menu->popup(m_view->viewport()->mapToGlobal(mouse->position().toPoint()));
        return true;
    }

private:
    QAbstractItemView* m_view;
    QMenu* m_menu;
};

// Runs a command when the Escape key is pressed in a field.
class EscapeKey : public QObject {
public:
    // Owned by the field and installed on the field itself, so it lives exactly as long as the
    // field.
    EscapeKey(QWidget* field, std::function<void()> command) : QObject(field), m_command(std::move(command))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only a press of Escape is handled; every other key and event goes on to the field.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        // Returning true after the command keeps the Escape press from reaching the field or any
        // window above it.
        Application::Guard(m_command);
        return true;
    }

private:
    std::function<void()> m_command;
};

} // namespace

// The order matters. CreateToolBar copies captions and icons from the menu entries, so the menus
// come first. CreateAccessKeys and ConnectHandlers also use the context-menu entries made in
// CreateLeftPane, so they run last.
TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Varnholt"));
    setWindowIcon(ApplicationIcon());
    CreateMenu();
    CreateToolBar();

    ClientArea = new QMdiArea(this);
    // The empty client area is painted with the palette's dark brush.
    ClientArea->setBackground(palette().brush(QPalette::Dark));
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(CreateLeftPane());
    // Stretch factor 1 gives the client area all width left over by the fixed-width pane.
    layout->addWidget(ClientArea, 1);
    setCentralWidget(central);
    lab_user = new QLabel(this);
    lab_readOnly = new QLabel(QStringLiteral("只读"), this);
    lab_readOnly->setStyleSheet(QStringLiteral("QLabel { color: #b03a2e; font-weight: bold; }"));
    // Hidden until StartSession finds a read-only session or ContinueReadOnly shows it.
    lab_readOnly->hide();
    lab_shown = new QLabel(this);
    statusBar()->addWidget(lab_user);
    statusBar()->addWidget(lab_readOnly);
    // A permanent widget sits at the right end of the status bar and is not covered by temporary
    // messages.
    statusBar()->addPermanentWidget(lab_shown);
    CreateAccessKeys();
    ConnectHandlers();
}

// The entries are kept in members because the tool bar, the access keys, the handlers and the edit
// rights all refer to them.
void TfrmMain::CreateMenu()
{
    NTestBase = menuBar()->addMenu(QStringLiteral("财务管理"));
    NViewDeptInfo = NTestBase->addAction(StandardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("财务情况浏览"));
    NAddData = NTestBase->addAction(StandardIcon(QStyle::SP_FileDialogNewFolder), QStringLiteral("添加固定资产"));
    N4 = NTestBase->addAction(StandardIcon(QStyle::SP_FileIcon), QStringLiteral("添加流水帐目"));
    NTestBase->addSeparator();
    NImportWaste = NTestBase->addAction(StandardIcon(QStyle::SP_ArrowDown), QStringLiteral("导入流水帐…"));

    // The reports, for every user; SetupReports fills the menu once the report
    // windows exist.
    NTestPaper = menuBar()->addMenu(QStringLiteral("查询统计"));

    NDictionary = menuBar()->addMenu(QStringLiteral("字典管理"));
    NDic_subject = NDictionary->addAction(StandardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("科目字典"));
    NDept = NDictionary->addAction(StandardIcon(QStyle::SP_DirIcon), QStringLiteral("社团列表"));
    NDictionary->addSeparator();
    N13 = NDictionary->addAction(StandardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("用户字典"));

    NSystem = menuBar()->addMenu(QStringLiteral("系统"));
    NSetPassword = NSystem->addAction(StandardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("修改密码"));
    N6 = NSystem->addAction(StandardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("数据备份"));
    NAuditLog = NSystem->addAction(StandardIcon(QStyle::SP_FileDialogInfoView), QStringLiteral("操作日志"));
    // The closing and reopening entries are the only ones in this menu with no icon.
    NClosePeriod = NSystem->addAction(QStringLiteral("结账…"));
    NReopenPeriod = NSystem->addAction(QStringLiteral("取消结账…"));
    NSystem->addSeparator();
    NSwitchUser = NSystem->addAction(StandardIcon(QStyle::SP_BrowserReload), QStringLiteral("切换用户"));

    NAboutMenu = menuBar()->addMenu(QStringLiteral("关于"));
    NHelp = NAboutMenu->addAction(StandardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("使用说明"));
    // The platform's standard help key, F1 on most systems.
    NHelp->setShortcut(QKeySequence::HelpContents);
    NAbout = NAboutMenu->addAction(StandardIcon(QStyle::SP_MessageBoxInformation), QStringLiteral("关于Varnholt"));
}

void TfrmMain::CreateToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("工具栏"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    // Each button is a plain QToolButton, not an action. ConnectHandlers decides what it runs.
    const auto button = [this](const QString& caption, const QIcon& icon) {
        auto* tool = new QToolButton(ToolBar1);
        tool->setText(caption);
        tool->setIcon(icon);
        tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tool->setAutoRaise(true);
        // A minimum width of 64 keeps buttons with short captions from shrinking below the others.
        tool->setMinimumWidth(64);
        ToolBar1->addWidget(tool);
        return tool;
    };
    // The button takes the entry's caption and icon as they are now. The access keys added later
    // change the entry's caption but not this one.
    tb_search = button(NViewDeptInfo->text(), NViewDeptInfo->icon());
    ToolBar1->addSeparator();
    ToolBar1->addSeparator();
    tb_Dic_Subject = button(NDic_subject->text(), NDic_subject->icon());
    ToolButton5 = button(NDept->text(), NDept->icon());
    ToolBar1->addSeparator();
    tb_first = button(QStringLiteral("第一条"), StandardIcon(QStyle::SP_MediaSkipBackward));
    tb_prior = button(QStringLiteral("上一条"), StandardIcon(QStyle::SP_MediaSeekBackward));
    tb_next = button(QStringLiteral("下一条"), StandardIcon(QStyle::SP_MediaSeekForward));
    tb_last = button(QStringLiteral("最后条"), StandardIcon(QStyle::SP_MediaSkipForward));
    ToolBar1->addSeparator();
    tb_close = button(QStringLiteral(" 退出 "), StandardIcon(QStyle::SP_DialogCloseButton));

    // The tips are UTF-8 literals turned into QString one by one below.
    const std::pair<QToolButton*, const char*> tips[] = {
        {tb_search, "重新读取当前社团的固定资产、流水帐和合计（F5）"},
        {tb_Dic_Subject, "打开科目字典：收入和支出科目的增加、修改和删除"},
        {ToolButton5, "打开社团列表：查看全部社团及其负责人"},
        {tb_first, "移到当前帐簿的第一条记录"},
        {tb_prior, "移到当前帐簿的上一条记录"},
        {tb_next, "移到当前帐簿的下一条记录"},
        {tb_last, "移到当前帐簿的最后一条记录"},
        {tb_close, "退出程序（退出前会再次确认）"},
    };
    for (const auto& [tool, tip] : tips)
        tool->setToolTip(QString::fromUtf8(tip));

    // A linked button takes its entry's enabled state once, now, and does not
    // follow it later.
    tb_search->setEnabled(NViewDeptInfo->isEnabled());
    tb_Dic_Subject->setEnabled(NDic_subject->isEnabled());
    ToolButton5->setEnabled(NDept->isEnabled());
}

// Access keys after each caption, and a shortcut for the refresh. The entries
// that write have no shortcut here: the edit rights switch off their menus, not
// the entries, and a shortcut would reach them all the same. Their keys are on
// the finance window's own entries, which the rights do switch.
void TfrmMain::CreateAccessKeys()
{
    // Each letter is unique within its own menu. Repeats such as 'L', 'U', 'R' and 'A' fall in
    // different menus. The context-menu entries listed here exist only after CreateLeftPane.
    const std::pair<QAction*, char> keys[] = {
        {NTestBase->menuAction(), 'F'}, {NViewDeptInfo, 'V'}, {NAddData, 'A'}, {N4, 'N'}, {NImportWaste, 'I'},
        {NTestPaper->menuAction(), 'Q'},
        {NDictionary->menuAction(), 'D'}, {NDic_subject, 'K'}, {NDept, 'L'}, {N13, 'U'},
        {NSystem->menuAction(), 'S'}, {NSetPassword, 'P'}, {N6, 'B'}, {NAuditLog, 'L'},
        {NClosePeriod, 'C'}, {NReopenPeriod, 'R'}, {NSwitchUser, 'U'},
        {NAboutMenu->menuAction(), 'A'}, {NHelp, 'H'}, {NAbout, 'A'},
        {NnewDeptType, 'T'}, {NModiDeptType, 'E'}, {NDeleDeptType, 'R'},
        {NnewDept, 'N'}, {NModiDept, 'M'}, {NDeleDept, 'D'},
    };
    for (const auto& [action, key] : keys)
        action->setText(platform::WithAccessKey(action->text(), key));
    // F5 matches the refresh named in tb_search's tool tip.
    NViewDeptInfo->setShortcut(Qt::Key_F5);
}

QWidget* TfrmMain::CreateLeftPane()
{
    Panel1 = new QWidget(this);
    // The pane has a fixed 260-pixel width; the client area takes the rest.
    Panel1->setFixedWidth(260);
    PC = new QTabWidget(Panel1);
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PC);

    TabSheet1 = new QWidget(PC);
    Edt_findDept = new QLineEdit(TabSheet1);
    Edt_findDept->setPlaceholderText(QStringLiteral("查找社团"));
    Edt_findDept->setAccessibleName(QStringLiteral("查找社团"));
    Edt_findDept->setClearButtonEnabled(true);
    TreeDeptModel = new TDeptTreeModel(this);
    // Every node, type or association, shows the same picture.
    TreeDeptModel->SetIcon(style()->standardIcon(QStyle::SP_DirIcon));
    // The view is given the filter, not the model, so every index the view reports is a filter
    // index and must be mapped before it is used with TreeDeptModel.
    TreeDeptFilter = new TDeptTreeFilter(TreeDeptModel, this);
    TreeDept = new QTreeView(TabSheet1);
    TreeDept->setModel(TreeDeptFilter);
    TreeDept->setHeaderHidden(true);
    TreeDept->setUniformRowHeights(true);
    TreeDept->setIndentation(19);
    // Rows keep the order the model supplies; a header click sorts nothing.
    TreeDept->setSortingEnabled(false);
    // Names cannot be edited in place; changes go through the context menu's commands.
    TreeDept->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeDept->setSelectionBehavior(QAbstractItemView::SelectRows);
    QFont bold = TreeDept->font();
    bold.setBold(true);
    TreeDept->setFont(bold);
    auto* treeLayout = new QVBoxLayout(TabSheet1);
    treeLayout->setContentsMargins(2, 2, 2, 2);
    treeLayout->addWidget(Edt_findDept);
    treeLayout->addWidget(TreeDept);

    pmDept = new QMenu(this);
    NnewDeptType = pmDept->addAction(QStringLiteral("新增社团类型"));
    NModiDeptType = pmDept->addAction(QStringLiteral("修改社团类型"));
    NDeleDeptType = pmDept->addAction(QStringLiteral("删除社团类型"));
    pmDept->addSeparator();
    NnewDept = pmDept->addAction(QStringLiteral("新增社团"));
    NModiDept = pmDept->addAction(QStringLiteral("修改社团"));
    NDeleDept = pmDept->addAction(QStringLiteral("删除社团"));
    // The filter object is parented to the tree, so no member needs to hold it.
    new RightClickMenu(TreeDept, pmDept);

    PC->addTab(TabSheet1, QStringLiteral("社团列表"));
    // CreateSearchTab parents its page to PC, so it must run after PC exists.
    PC->addTab(CreateSearchTab(), QStringLiteral("检索条件设置"));
    PC->setCurrentIndex(0);
    return Panel1;
}

QWidget* TfrmMain::CreateSearchTab()
{
    TabSheet2 = new QWidget(PC);
    searchFilter = new TBookFilterPanel(TBookFilterPanel::Kind::Pane, TabSheet2);
    // These members alias the widgets owned by searchFilter, so other code reaches the filter's
    // fields directly. They live exactly as long as the panel.
    cbo_range = searchFilter->cbo_range;
    cbo_dept = searchFilter->cbo_dept;
    cb_Money = searchFilter->cb_Money;
    Edt_low = searchFilter->Edt_low;
    Edt_Hight = searchFilter->Edt_Hight;
    cb_date = searchFilter->cb_date;
    DTP_begin = searchFilter->DTP_begin;
    DTP_End = searchFilter->DTP_End;
    btn_search = new QPushButton(StandardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("查  询"), TabSheet2);
    btn_search->setAutoDefault(false);
    lab_conditions = new QLabel(TabSheet2);
    lab_conditions->setWordWrap(true);
    // Plain text shows condition lines that contain '<' or '&' literally instead of as markup.
    lab_conditions->setTextFormat(Qt::PlainText);
    lab_conditions->setFrameShape(QFrame::StyledPanel);
    lab_conditions->setMargin(6);
    // Stays hidden until ShowResultConditions fills it.
    lab_conditions->hide();

    auto* layout = new QVBoxLayout(TabSheet2);
    layout->addWidget(searchFilter);
    layout->addWidget(btn_search);
    layout->addWidget(lab_conditions);
    layout->addStretch();
    // Tab moves through the filter's fields in this listed order and ends on the search button.
    platform::SetTabOrder({cbo_range, cbo_dept, cb_Money, Edt_low, Edt_Hight, cb_date, DTP_begin, DTP_End, btn_search});
    return TabSheet2;
}

void TfrmMain::ConnectHandlers()
{
    // Each entry's triggered signal calls the given member function through Application::On, the
    // same wrapper used for every connection here.
    const auto on = [this](QAction* action, void (TfrmMain::*handler)()) {
        Application::On(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    on(NViewDeptInfo, &TfrmMain::NViewDeptInfoClick);
    on(NAddData, &TfrmMain::NAddDataClick);
    on(N4, &TfrmMain::N4Click);
    on(NImportWaste, &TfrmMain::NImportWasteClick);
    on(NDic_subject, &TfrmMain::NDic_subjectClick);
    on(NDept, &TfrmMain::NDeptClick);
    on(N13, &TfrmMain::N13Click);
    on(NSetPassword, &TfrmMain::NSetPasswordClick);
    on(N6, &TfrmMain::N6Click);
    on(NAuditLog, &TfrmMain::NAuditLogClick);
    on(NClosePeriod, &TfrmMain::NClosePeriodClick);
    on(NReopenPeriod, &TfrmMain::NReopenPeriodClick);
    on(NSwitchUser, &TfrmMain::NSwitchUserClick);
    on(NHelp, &TfrmMain::NHelpClick);
    on(NAbout, &TfrmMain::NAboutClick);
    on(NnewDeptType, &TfrmMain::NnewDeptTypeClick);
    on(NModiDeptType, &TfrmMain::NModiDeptTypeClick);
    on(NDeleDeptType, &TfrmMain::NDeleDeptTypeClick);
    on(NnewDept, &TfrmMain::NnewDeptClick);
    on(NModiDept, &TfrmMain::NModiDeptClick);
    on(NDeleDept, &TfrmMain::NDeleDeptClick);

    // A button linked to an entry runs the entry's command while the entry itself
    // is enabled, whatever the menu above it.
    const auto link = [this](QToolButton* button, QAction* action) {
        Application::On(button, &QToolButton::clicked, this, [action] {
            if (action->isEnabled())
                action->trigger();
        });
    };
    link(tb_search, NViewDeptInfo);
    link(tb_Dic_Subject, NDic_subject);
    link(ToolButton5, NDept);
    const auto click = [this](QAbstractButton* button, void (TfrmMain::*handler)()) {
        Application::On(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    click(tb_first, &TfrmMain::tb_firstClick);
    click(tb_prior, &TfrmMain::tb_priorClick);
    click(tb_next, &TfrmMain::tb_nextClick);
    click(tb_last, &TfrmMain::tb_lastClick);
    click(tb_close, &TfrmMain::tb_closeClick);
    click(btn_search, &TfrmMain::btn_searchClick);

    // The finance window follows the tree's current node however it moved: a
    // click, or the arrow keys.
    Application::On(TreeDept, &QTreeView::clicked, this, [this] { TreeDeptClick(); });
    Application::On(TreeDept->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    [this] { TreeDeptClick(); });
    Application::On(PC, &QTabWidget::currentChanged, this, [this] { PCChange(); });
    Application::On(Edt_findDept, &QLineEdit::textChanged, this, [this] { Edt_findDeptChange(); });
    Application::On(Edt_findDept, &QLineEdit::returnPressed, this, [this] { Edt_findDeptEnter(); });
    // The Escape handler is parented to the field, so it is deleted with it.
    new EscapeKey(Edt_findDept, [this] { Edt_findDeptEscape(); });
}

void TfrmMain::FollowFinanceWindow()
{
    // The label follows each later change, and the direct call below fills it at once rather than
    // waiting for the first signal.
    Application::On(frmDeptInfo, &TfrmDeptInfo::ShowingChanged, this,
                    [this] { lab_shown->setText(frmDeptInfo->ShowingText()); });
    lab_shown->setText(frmDeptInfo->ShowingText());
}

void TfrmMain::setVisible(bool visible)
{
    // The flag is set before FormShow runs, so any show call made during the login does not start
    // a second login. Later hide and show calls skip this block entirely.
    if (visible && !m_firstShowingDone) {
        m_firstShowingDone = true;
        Application::Guard([this] { FormShow(); });
        // A cancelled login leaves the program terminating, and the base setVisible is skipped, so
        // the window never appears.
        if (Application::Terminated())
            return;
    }
    QMainWindow::setVisible(visible);
}

void TfrmMain::FormShow()
{
    // Any result from the login window other than OK ends the program.
    if (frmLog->ShowModal() != platform::mrOk) {
        Application::Terminate();
        return;
    }
    StartSession();
}

void TfrmMain::StartSession()
{
    // Only the right "1" may edit; "2", and any other value a database may
    // hold, is read only.
    const bool readOnly = !Users::MayEdit(CurUserRight) || DM->DB->ReadOnly();
    // StartSession only ever switches rights off. A caller that reuses the window must switch them
    // on first, as NSwitchUserClick does.
    if (readOnly)
        SetEditRights(false);
    if (Scope::SessionScoped())
        LimitToScope();
    lab_user->setText(Scope::StatusText(CurUserName, Scope::SessionDeptNames(*DM->DB)));
    lab_readOnly->setVisible(readOnly);
    // Each session gets new FinanceItem and Account objects. On the first login both pointers are
    // null and deleting them does nothing.
    delete FinanceItem;
    FinanceItem = new TFinanceItem;
    delete Account;
    Account = new TAccount;
    cbo_range->setCurrentIndex(0);
    // The default date range is the last seven days, counting today. For example, with Now on the
    // 10th, the range runs from the 4th to the 10th.
    DTP_begin->setDateTime(platform::Clock::Now().addDays(-6));
    DTP_End->setDateTime(platform::Clock::Now());
    // The tree is loaded before the finance window is shown; the header notes that loading it
    // clears the finance window.
    LoadDeptTree();
    frmDeptInfo->show();
}

// Back to the login window without ending the program: the main window leaves
// the screen, and the next user starts as at the program's start, with his own
// rights and nothing of the previous session (the association shown, its
// totals, the search). Cancel in the login window ends the program, as at the
// start.
void TfrmMain::NSwitchUserClick()
{
    // The window is hidden before the login opens again, so nothing of the last session shows
    // behind it.
    hide();
    PC->setCurrentIndex(0);
    // The tree keeps its current node across a rebuild; the next user starts
    // with none.
    TreeDept->selectionModel()->clear();
    frmDeptInfo->ClearDept();
    cbo_dept->setCurrentIndex(-1);
    cbo_dept->clearEditText();
    for (QCheckBox* check : {cb_Money, cb_date})
        check->setChecked(false);
    Edt_low->clear();
    Edt_Hight->clear();
    // The user and the audit actor are cleared before the login, so nothing done in between is
    // credited to the previous user.
    CurUserID.clear();
    CurUserRight.clear();
    CurUserName.clear();
    Audit::SetActor(QString(), QString());
    Scope::Clear();
    // The login window is reset before it reopens, so it holds nothing from the previous login.
    frmLog->Reset();
    if (frmLog->ShowModal() != platform::mrOk) {
        Application::Terminate();
        return;
    }
    // Rights go back on before StartSession, because StartSession can only switch them off.
    // Without this, a read-only user's restrictions would carry over to the next user.
    SetEditRights(true);
    StartSession();
    // The totals are cleared after StartSession, so the previous association's sums are gone when
    // the window reappears.
    frmDeptInfo->ClearTotals();
    show();
}

void TfrmMain::NHelpClick() { frmHelp->ShowGuide(); }

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Once the program is terminating the window closes without asking. Otherwise it closes only
    // if the user confirms.
    if (Application::Terminated() || FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TfrmMain::FormCloseQuery()
{
    // Only Yes confirms; No, or dismissing the box, keeps the window open.
    return platform::Desktop::Current().MessageBox(QStringLiteral("系统将退出，确认所有的工作都已经保存！"),
                                                   QStringLiteral("提示"), platform::Icon::Question,
                                                   platform::Buttons::YesNo)
           == platform::mrYes;
}

void TfrmMain::SetEditRights(bool enable)
{
    // The finance window gets the same switch, so its own entries follow these rights.
    frmDeptInfo->SetEditing(enable);
    // The finance and dictionary menus are switched as whole menus, and the system menu's entries
    // one by one. The password, switch-user, help and about entries are left alone.
    const QList<QAction*> actions = {NnewDeptType, NModiDeptType, NDeleDeptType,
                                     NnewDept,     NModiDept,     NDeleDept,
                                     NTestBase->menuAction(), NDictionary->menuAction(), N6, NAuditLog, NClosePeriod, NReopenPeriod};
    for (QAction* action : actions)
        action->setEnabled(enable);
    // tb_Dic_Subject is set directly because disabling the dictionary menu leaves NDic_subject
    // itself enabled, and the button's link checks only the entry.
    tb_Dic_Subject->setEnabled(enable);
}

void TfrmMain::ContinueReadOnly()
{
    // Unlike StartSession, this runs in the middle of a session, so the status label is shown here
    // as well.
    SetEditRights(false);
    lab_readOnly->setVisible(true);
}

// A user who keeps chosen associations changes no catalogue, dictionary or
// backup: the services refuse it too, the commands are not offered.
void TfrmMain::LimitToScope()
{
    // This only disables entries and never re-enables any; edit rights are restored only through
    // SetEditRights.
    for (QAction* action : {NnewDeptType, NModiDeptType, NDeleDeptType, NnewDept, NModiDept, NDeleDept,
                            NDictionary->menuAction(), N6})
        action->setEnabled(false);
    tb_Dic_Subject->setEnabled(false);
}

// The menu entries forward to the finance window's own handlers, which work on the association it
// shows.
void TfrmMain::NViewDeptInfoClick() { frmDeptInfo->btn_viewClick(); }

void TfrmMain::NAddDataClick() { frmDeptInfo->NNewFixedClick(); }
void TfrmMain::N4Click() { frmDeptInfo->nNewWasteClick(); }
// The books show the subjects' names and kinds as the dictionary leaves them.
void TfrmMain::NDic_subjectClick()
{
    frmDicSubject->ShowModal();
    // The books are read again after the dialog closes, whatever the dialog's result.
    frmDeptInfo->RereadBooks();
}
void TfrmMain::NDeptClick() { frmDeptList->ShowModal(); }
void TfrmMain::NAboutClick() { frmAboutBox->ShowModal(); }

void TfrmMain::N13Click() { frmDicUser->ShowModal(); }
void TfrmMain::NAuditLogClick() { frmAuditLog->ShowModal(); }

// The current password and the new one twice; a failed write is reported by
// the top-level error report and leaves the stored password as it was.
void TfrmMain::NSetPasswordClick()
{
    // The dialog is set up for the logged-in user's own change before it opens.
    frmSetPassword->SetOwnChange(CurUserID);
    if (frmSetPassword->ShowModal() != platform::mrOk)
        return;
    // The password is written only after the dialog returns OK; cancelling changes nothing.
    const Users::Refusal refusal = Users::ChangeOwnPassword(*DM->DB, CurUserID, frmSetPassword->NewPassword);
    if (refusal != Users::Refusal::None)
        ShowNotice(Users::RefusalText(refusal));  // the user was deleted meanwhile
    else
        platform::Desktop::Current().MessageBox(QStringLiteral("系统使用密码修改成功！"), QStringLiteral("提示"),
                                                platform::Icon::Information, platform::Buttons::Ok);
}

// The buttons move in the order the grid shows, sorted or not.
void TfrmMain::tb_firstClick() { frmDeptInfo->ActiveGrid()->MoveCurrent(platform::DataGrid::Step::First); }
// Each button moves within the grid the finance window currently has active.
void TfrmMain::tb_priorClick() { frmDeptInfo->ActiveGrid()->MoveCurrent(platform::DataGrid::Step::Prior); }
void TfrmMain::tb_nextClick() { frmDeptInfo->ActiveGrid()->MoveCurrent(platform::DataGrid::Step::Next); }
void TfrmMain::tb_lastClick() { frmDeptInfo->ActiveGrid()->MoveCurrent(platform::DataGrid::Step::Last); }
// close() goes through closeEvent, so the tool bar's exit asks for the same confirmation as
// closing the window.
void TfrmMain::tb_closeClick() { close(); }
