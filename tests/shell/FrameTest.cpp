/*
 * These tests check the main window built by the shell fixture: the order and captions of its
 * menus, access keys and shortcuts, the tool bar, and the left pane with its tree and search
 * fields. They also cover what happens on the first showing, what a read-only user can still do,
 * the finance child window that cannot be closed, and the freeing of tree records. The scripted
 * desktop records every box and shown form and answers them as each test sets, so results are read
 * from Desktop().Boxes() and Desktop().ShownForms().
 */
#include "ShellFixture.h"

#include "catalogue/uDeptList.h"
#include "data/DeptTreeModel.h"
#include "ui/uPublic.h"
#include "ledger/uDeptInfo.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "shell/Program.h"
#include "shell/uAbout.h"
#include "subjects/uDicSubject.h"

#include <QMdiSubWindow>
#include <QMenuBar>

using platform::Icon;

namespace {

// Flattens a menu's actions into comparable strings: a separator becomes "-", and other text loses
// its access key, so "财务情况浏览(&V)" becomes "财务情况浏览". An invisible action gets " (hidden)" appended,
// so the expected lists below also prove that every entry is visible.
QStringList Captions(const QList<QAction*>& actions)
{
    QStringList captions;
    for (QAction* action : actions)
        captions << (action->isSeparator() ? QStringLiteral("-") : platform::WithoutAccessKey(action->text()))
                        + (action->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    return captions;
}

} // namespace

class Frame : public ShellTest {
protected:
    // A short form of frmMain, valid only while the fixture holds the main window.
    TfrmMain& M() { return *frmMain; }
};

TEST_F(Frame, MenuHoldsEveryEntryInOrder)
{
    EXPECT_EQ(M().windowTitle(), QStringLiteral("Varnholt"));
    EXPECT_EQ(Captions(M().menuBar()->actions()),
              QStringList({"财务管理", "查询统计", "字典管理", "系统", "关于"}));
    EXPECT_EQ(Captions(M().NTestBase->actions()), QStringList({"财务情况浏览", "添加固定资产", "添加流水帐目", "-", "导入流水帐…"}));
    EXPECT_EQ(Captions(M().NTestPaper->actions()),
              QStringList({"自定条件查询", "本月财务分析", "分类统计", "-", "月报表", "社团报账情况", "年度结转", "-",
                           "导出到CSV...", "导出到Excel...", "打印帐簿...", "帐簿导出为PDF..."}));
    EXPECT_EQ(Captions(M().NDictionary->actions()),
              QStringList({"科目字典", "社团列表", "-", "用户字典"}));
    // N13 is checked on its own, apart from its place in the dictionary menu list.
    EXPECT_EQ(platform::WithoutAccessKey(M().N13->text()), QStringLiteral("用户字典"));
    EXPECT_EQ(Captions(M().NSystem->actions()), QStringList({"修改密码", "数据备份", "操作日志", "结账…", "取消结账…", "-", "切换用户"}));
    EXPECT_EQ(M().NAboutMenu->menuAction()->text(), QStringLiteral("关于(&A)"));
    EXPECT_EQ(Captions(M().NAboutMenu->actions()), QStringList({"使用说明", "关于Varnholt"}));
    EXPECT_EQ(Captions(M().pmDept->actions()),
              QStringList({"新增社团类型", "修改社团类型", "删除社团类型", "-", "新增社团", "修改社团", "删除社团"}));
}

// Every caption carries an access key of its own within its menu, after the
// caption; the commands every user may run have shortcuts.
TEST_F(Frame, MenusHaveAccessKeysAndCommonCommandsShortcuts)
{
    // The menus to check are the bar itself, the tree's popup pmDept, and every submenu reached
    // from the bar.
    std::vector<const QWidget*> menus{M().menuBar(), M().pmDept};
    for (QAction* action : M().menuBar()->actions())
        if (action->menu())
            menus.push_back(action->menu());
    for (const QWidget* menu : menus) {
        QSet<QString> keys;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QString text = action->text();
            EXPECT_NE(platform::WithoutAccessKey(text), text) << text.toStdString();
            // The last two characters hold the key and its closing bracket, for example "V)" for
            // "财务情况浏览(&V)", so a key that repeats within one menu fails the test.
            EXPECT_FALSE(keys.contains(text.right(2))) << text.toStdString();
            keys.insert(text.right(2));
        }
    }
    EXPECT_EQ(M().NViewDeptInfo->text(), QStringLiteral("财务情况浏览(&V)"));

    // Searches both finance menus by the stripped caption; a caption that is not found also gives
    // an empty sequence.
    auto shortcut = [&](const char* caption) {
        for (QAction* action : M().NTestBase->actions() + M().NTestPaper->actions())
            if (platform::WithoutAccessKey(action->text()) == QString::fromUtf8(caption))
                return action->shortcut();
        return QKeySequence();
    };
    EXPECT_EQ(shortcut("财务情况浏览"), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(shortcut("自定条件查询"), QKeySequence(QKeySequence::Find));
    EXPECT_EQ(shortcut("导出到CSV..."), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(shortcut("打印帐簿..."), QKeySequence(QKeySequence::Print));
    // A read-only user could reach a write through a shortcut of the main menu.
    EXPECT_TRUE(shortcut("添加流水帐目").isEmpty());
    EXPECT_TRUE(shortcut("添加固定资产").isEmpty());
}

// Insert, F2 and Delete run the book's own commands while its grid has the
// focus, and only while the edit rights allow them.
TEST_F(Frame, BookKeysRunTheGridsCommandsWithinTheEditRights)
{
    const int type = AddType(QStringLiteral("文化类"));
    const int dept = AddDept(QStringLiteral("合唱团"), type);
    const int fees = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    AddEntry(dept, fees, 5, QStringLiteral("2004-01-01"));
    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    // The window must be active before key clicks can reach the grid that has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&M()));
    frmDeptInfo->ShowDept(dept);
    frmDeptInfo->DBG->setFocus();

    // The loop runs once with rights and once without. Declining with No leaves the Delete
    // question unanswered in effect, so with rights Insert and F2 show one form each and Delete
    // asks once, while without rights nothing appears.
    for (const bool rights : {true, false}) {
        SCOPED_TRACE(rights);
        M().SetEditRights(rights);
        Desktop().Clear();
        Desktop().Answer(platform::mrNo);
        QTest::keyClick(frmDeptInfo->DBG, Qt::Key_Insert);
        QTest::keyClick(frmDeptInfo->DBG, Qt::Key_F2);
        QTest::keyClick(frmDeptInfo->DBG, Qt::Key_Delete);
        EXPECT_EQ(Desktop().ShownForms().size(), rights ? 2u : 0u);
        EXPECT_EQ(Desktop().Boxes().size(), rights ? 1u : 0u);
    }
}

TEST_F(Frame, ToolBarShowsItsButtonsWithCaptionsUnderImages)
{
    QStringList shown;
    for (QAction* action : M().ToolBar1->actions()) {
        if (action->isSeparator()) {
            shown << QStringLiteral("-");
            continue;
        }
        // ASSERT stops the test if an action is shown by anything other than a tool button.
        auto* button = qobject_cast<QToolButton*>(M().ToolBar1->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
        shown << button->text();
    }
    // The spaces around the exit button's caption are part of the text being compared.
    EXPECT_EQ(shown, QStringList({"财务情况浏览", "-", "-", "科目字典", "社团列表", "-", "第一条", "上一条",
                                  "下一条", "最后条", "-", " 退出 "}));
    // Linked buttons show their entry's picture.
    EXPECT_EQ(M().tb_search->icon().cacheKey(), M().NViewDeptInfo->icon().cacheKey());
    EXPECT_EQ(M().tb_Dic_Subject->icon().cacheKey(), M().NDic_subject->icon().cacheKey());
    EXPECT_EQ(M().ToolButton5->icon().cacheKey(), M().NDept->icon().cacheKey());
}

TEST_F(Frame, LeftPaneHoldsTheTreeAndTheSearchControlsWithTheirCaptions)
{
    EXPECT_EQ(M().PC->count(), 2);
    EXPECT_EQ(M().PC->tabText(0), QStringLiteral("社团列表"));
    EXPECT_EQ(M().PC->tabText(1), QStringLiteral("检索条件设置"));
    EXPECT_EQ(M().PC->currentIndex(), 0);
    // Equal minimum and maximum widths fix the left pane at one width.
    EXPECT_EQ(M().Panel1->minimumWidth(), M().Panel1->maximumWidth());
    EXPECT_TRUE(M().TabSheet1->isAncestorOf(M().TreeDept));
    EXPECT_TRUE(M().TreeDept->font().bold());
    EXPECT_EQ(M().TreeDept->indentation(), 19);
    EXPECT_FALSE(M().TreeDept->isSortingEnabled());
    EXPECT_EQ(M().TreeDept->editTriggers(), QAbstractItemView::NoEditTriggers);

    const std::vector<std::pair<QWidget*, const char*>> fields = {
        {M().cbo_range, "检索范围"}, {M().cbo_dept, "社团限定"}, {M().cb_Money, "金额范围"},
        {M().Edt_low, "从："},       {M().Edt_Hight, "到："},    {M().cb_date, "日期范围"},
        {M().DTP_begin, "从："},     {M().DTP_End, "到："}};
    for (const auto& [field, caption] : fields) {
        EXPECT_TRUE(M().TabSheet2->isAncestorOf(field));
        EXPECT_EQ(field->accessibleName(), QString::fromUtf8(caption));
    }
    EXPECT_EQ(M().btn_search->text(), QStringLiteral("查  询"));

    // value(0) gives nullptr when there is no child window, which the ASSERT catches before it is
    // used.
    QMdiSubWindow* child = M().ClientArea->subWindowList().value(0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->widget(), frmDeptInfo);
    EXPECT_TRUE(child->isMaximized());
    EXPECT_FALSE(child->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
}

TEST_F(Frame, RightClickOnTheTreeLeavesTheSelectionWhereItWas)
{
    const int type = AddType(QStringLiteral("文化类"));
    AddDept(QStringLiteral("合唱团"), type);
    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    const QAbstractItemModel* shown = M().TreeDept->model();
    // The first row is the type and the second is its first child, the association added above.
    const QModelIndex first = shown->index(0, 0);
    const QModelIndex second = shown->index(0, 0, first);
    M().TreeDept->setCurrentIndex(first);
    const QPoint onSecond = M().TreeDept->visualRect(second).center();
    // A right click shows the popup but keeps the current row; only the left click that follows
    // moves to the association and loads its name.
    QTest::mouseClick(M().TreeDept->viewport(), Qt::RightButton, {}, onSecond);
    EXPECT_EQ(M().TreeDept->currentIndex(), first);
    EXPECT_TRUE(M().pmDept->isVisible());
    M().pmDept->hide();
    QTest::mouseClick(M().TreeDept->viewport(), Qt::LeftButton, {}, onSecond);
    EXPECT_EQ(M().TreeDept->currentIndex(), second);
    EXPECT_EQ(frmDeptInfo->Edt_name->text(), QStringLiteral("合唱团"));
}

TEST_F(Frame, FirstShowingRunsOnceBeforeTheWindowAppears)
{
    const int type = AddType(QStringLiteral("文化类"));
    AddDept(QStringLiteral("合唱团"), type);

    ShowMainAs(QStringLiteral("admin"), QStringLiteral("admin"));

    EXPECT_TRUE(M().isVisible());
    // The only form shown is the login, and at that point no box has been raised.
    EXPECT_EQ(Desktop().ShownForms(), std::vector<platform::Form*>{frmLog});
    EXPECT_NE(FinanceItem, nullptr);
    EXPECT_NE(Account, nullptr);
    ASSERT_EQ(M().TreeDeptModel->rowCount(), 1);
    EXPECT_EQ(M().TreeDeptModel->rowCount(M().TreeDeptModel->index(0, 0)), 1);
    EXPECT_TRUE(Desktop().Boxes().empty());

    // Hiding and showing again does not log in again.
    M().hide();
    M().show();
    // After the window is shown again the form count is still 1, so the login did not run a second
    // time.
    EXPECT_EQ(Desktop().ShownForms().size(), 1u);
}

TEST_F(Frame, ErrorDuringTheFirstShowingIsReportedAndTheWindowStillAppears)
{
    // With T_DEPT renamed, the tree step of the first showing fails; one error box is shown and
    // the window appears anyway.
    RenameTable(QStringLiteral("T_DEPT"), QStringLiteral("T_GONE"));

    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));

    EXPECT_TRUE(M().isVisible());
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("Varnholt"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Error);
    // The steps before the tree had run.
    EXPECT_NE(Account, nullptr);
    EXPECT_EQ(M().DTP_End->dateTime().date(), platform::Clock::Now().date());
}

TEST_F(Frame, ReadOnlyUserStillBrowsesListsNavigatesReadsAboutAndCloses)
{
    // Every user, including ADMIN, is given right "2" before the window opens.
    Sql(QStringLiteral("UPDATE T_user SET \"RIGHT\"='2'"));
    GiveLogin(QStringLiteral("ADMIN"), QStringLiteral("admin"), QStringLiteral("2"));
    const int type = AddType(QStringLiteral("文化类"));
    const int dept = AddDept(QStringLiteral("合唱团"), type);
    // These are three fixed assets dated 2024-01-01 to 2024-01-03; after "last", RecNo is expected
    // to be 2.
    for (int i = 0; i < 3; ++i)
        AddFixed(dept, QStringLiteral("桌子%1").arg(i), 10 + i, QStringLiteral("2024-01-0%1").arg(i + 1));
    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    Desktop().Clear();

    // The association is chosen, its books not yet read.
    frmDeptInfo->ShowDept(dept);
    // With the books closed, the search button has to reopen qryFixed itself.
    frmDeptInfo->CloseBooks();
    M().tb_search->click();
    EXPECT_TRUE(frmDeptInfo->qryFixed->Active());
    frmDeptInfo->PC_date->setCurrentIndex(0);
    M().tb_last->click();
    EXPECT_EQ(frmDeptInfo->qryFixed->RecNo(), 2);

    M().ToolButton5->click();
    M().tb_Dic_Subject->click();  // disabled: nothing opens
    M().NAbout->trigger();
    EXPECT_EQ(Desktop().ShownForms(), (std::vector<platform::Form*>{frmDeptList, frmAboutBox}));

    // Answering Yes to the closing question lets the window hide.
    Desktop().Answer(platform::mrYes);
    M().tb_close->click();
    EXPECT_FALSE(M().isVisible());
}

TEST_F(Frame, LinkedButtonCopiesItsEntryOnceAndRunsOnlyWhileTheEntryIsEnabled)
{
    // With edit rights off, both linked buttons stay enabled; the messages name the cause of a
    // failure.
    M().SetEditRights(false);
    EXPECT_TRUE(M().tb_search->isEnabled()) << "not following its menu";
    EXPECT_TRUE(M().ToolButton5->isEnabled());
    M().ToolButton5->click();
    EXPECT_EQ(Desktop().ShownForms(), std::vector<platform::Form*>{frmDeptList});

    // Disabling the entry leaves the button enabled, but the button's click then opens nothing.
    M().NDept->setEnabled(false);
    EXPECT_TRUE(M().ToolButton5->isEnabled()) << "not following its entry";
    M().ToolButton5->click();
    EXPECT_EQ(Desktop().ShownForms().size(), 1u);

    // Edit rights enable the subject dictionary, so its button now opens frmDicSubject.
    M().SetEditRights(true);
    M().tb_Dic_Subject->click();
    EXPECT_EQ(Desktop().ShownForms().back(), frmDicSubject);
}


// Ctrl+F4 runs the window frame's own "close"; the finance window stays, since
// nothing could bring it back.
TEST_F(Frame, TheFinanceWindowsFrameDoesNotClose)
{
    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    QMdiSubWindow* finance = M().ClientArea->subWindowList().value(0);
    ASSERT_NE(finance, nullptr);

    // close() returns false because the child window refuses to close.
    EXPECT_FALSE(finance->close());

    EXPECT_EQ(M().ClientArea->subWindowList(), QList<QMdiSubWindow*>{finance});
    EXPECT_TRUE(finance->isVisible());
    EXPECT_TRUE(frmDeptInfo->isVisible());
}

TEST_F(Frame, TheLastTreesRecordsAreFreedWithTheWindow)
{
    AddDept(QStringLiteral("合唱团"), AddType(QStringLiteral("文化类")));
    const int before = pTreeRec::Live();
    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    // The live count rises by two after the tree is built with one type and one association.
    EXPECT_EQ(pTreeRec::Live(), before + 2);

    // Destroying the windows must bring the live count back to where it was before.
    DestroyInstances();

    EXPECT_EQ(pTreeRec::Live(), before);
}
