// Switching users without ending the program, the user's guide, and the tool
// bar's tooltips.
#include "ShellFixture.h"

#include "data/DeptTreeModel.h"
#include "ledger/uDeptInfo.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "shell/uHelp.h"

#include <QApplication>
#include <QMenuBar>
#include <QTextBrowser>

// Sets up a ShellTest with two users and one association. READER gets right "2" and LI gets right
// "1"; the test below shows the first leaves the editing commands off and the second turns them
// on. The association holds a single income entry of 50.
class Session : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddUser(QStringLiteral("READER"), QStringLiteral("pw"), QStringLiteral("2"));
        AddUser(QStringLiteral("LI"), QStringLiteral("pw"), QStringLiteral("1"));
        const int type = AddType(QStringLiteral("文化类"));
        dept = AddDept(QStringLiteral("合唱团"), type);
        const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        AddEntry(dept, subject, 50, QStringLiteral("2024-03-01"));
    }

    // Chooses "切换用户"; the login window, as it shows, is checked and
    // answered with the name and password.
    void SwitchTo(const QString& name, const QString& password)
    {
        // The handler is registered before the trigger on 236 because the login window is shown
        // modally inside that call. The checks therefore see the state at the moment it appears:
        // main window hidden, fields and CurUserName already emptied. Only then are the
        // credentials typed.
        Desktop().OnModal([=](platform::Form& form) {
            EXPECT_EQ(&form, frmLog);
            EXPECT_FALSE(frmMain->isVisible()) << "the main window leaves the screen";
            EXPECT_TRUE(frmLog->Edt_username->text().isEmpty());
            EXPECT_TRUE(frmLog->Edt_password->text().isEmpty()) << "the previous password is gone";
            EXPECT_TRUE(CurUserName.isEmpty());
            LogInWith(name, password);
        });
        frmMain->NSwitchUser->trigger();
    }

    // The cash-flow writes the audit trail records under a user's name.
    int AuditedWrites(const QString& user)
    {
        // Counts T_AUDIT rows on T_WASTE_BOOK under exactly that USER_NAME. The test expects 1 for
        // LI and 0 for ADMIN after one deletion.
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT WHERE USER_NAME='%1' AND TABLE_NAME='T_WASTE_BOOK'")
                          .arg(user))
            .toInt();
    }

    int dept = 0;
};

TEST_F(Session, SwitchingUsersReturnsToTheLoginAndStartsAFreshSession)
{
    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    // Gives ADMIN's session state the switch must discard: an association shown with its 50 income
    // total, and on page 1 a checked amount filter with a low of 10.
    frmMain->TreeDept->setCurrentIndex(frmMain->TreeDeptFilter->IndexOfID(dept));
    ASSERT_EQ(frmDeptInfo->ShownDeptId(), dept);
    ASSERT_EQ(frmDeptInfo->Lab_Waste_in->text(), QStringLiteral("50"));
    frmMain->PC->setCurrentIndex(1);
    frmMain->cb_Money->setChecked(true);
    frmMain->Edt_low->setText(QStringLiteral("10"));
    frmMain->PC->setCurrentIndex(0);

    // A read-only user: every editing command off, nothing of ADMIN's session left.
    SwitchTo(QStringLiteral("reader"), QStringLiteral("pw"));
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_FALSE(platform::Application::Terminated());
    // The name was typed as "reader" but is held as "READER", so the login matches it in upper
    // case.
    EXPECT_EQ(CurUserName, QStringLiteral("READER"));
    EXPECT_EQ(frmMain->lab_user->text(), QStringLiteral("当前用户：READER"));
    EXPECT_FALSE(frmMain->lab_readOnly->isHidden());
    EXPECT_FALSE(frmMain->NTestBase->menuAction()->isEnabled());
    EXPECT_FALSE(frmMain->NDictionary->menuAction()->isEnabled());
    EXPECT_FALSE(frmMain->NAuditLog->isEnabled());
    EXPECT_FALSE(frmMain->NnewDept->isEnabled());
    EXPECT_TRUE(frmMain->NSwitchUser->isEnabled());
    // A fresh session shows no association and has no current tree node, even though ADMIN left
    // one shown.
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), kNoRow);
    EXPECT_FALSE(frmMain->TreeDept->currentIndex().isValid());
    EXPECT_EQ(frmDeptInfo->Grid(Book::CashFlow)->RowCount(), 0);
    // The reset totals are only checked for containing "0000", not for one exact text.
    for (QLabel* total : {frmDeptInfo->lab_fixed, frmDeptInfo->Lab_Waste_in, frmDeptInfo->Lab_Waste_out,
                          frmDeptInfo->Lab_Waste})
        EXPECT_TRUE(total->text().contains(QStringLiteral("0000"))) << total->text().toStdString();
    // The page index and the filter fields return to their defaults, not to ADMIN's settings.
    EXPECT_EQ(frmMain->PC->currentIndex(), 0);
    EXPECT_FALSE(frmMain->cb_Money->isChecked());
    EXPECT_TRUE(frmMain->Edt_low->text().isEmpty());

    // An editing user again: the commands return, and his writes are his.
    SwitchTo(QStringLiteral("LI"), QStringLiteral("pw"));
    EXPECT_EQ(frmMain->lab_user->text(), QStringLiteral("当前用户：LI"));
    EXPECT_TRUE(frmMain->lab_readOnly->isHidden());
    EXPECT_TRUE(frmMain->NTestBase->menuAction()->isEnabled());
    EXPECT_TRUE(frmMain->NAuditLog->isEnabled());
    EXPECT_TRUE(frmMain->NnewDept->isEnabled());
    // ShellTest::SetUp deleted Account, so a non-null pointer here shows that showing the main
    // window recreated it.
    ASSERT_NE(Account, nullptr);
    // Deletes the newest entry, the one from SetUp, during LI's session. That is why exactly one
    // audited write falls to LI and none to ADMIN.
    Account->DeleteWasteEntry(Scalar(QStringLiteral("SELECT MAX(ID) FROM T_WASTE_BOOK")).toInt());
    EXPECT_EQ(AuditedWrites(QStringLiteral("LI")), 1);
    EXPECT_EQ(AuditedWrites(QStringLiteral("ADMIN")), 0);
}

TEST_F(Session, AFailedLoginAfterSwitchingLetsNobodyInAndCancelEndsTheProgram)
{
    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    // A wrong password must leave the window open with mrNone; only the Cancel that follows closes
    // it.
    Desktop().OnModal([](platform::Form&) {
        LogInWith(QStringLiteral("ADMIN"), QStringLiteral("wrong"));
        EXPECT_EQ(frmLog->ModalResult(), platform::mrNone) << "the window stays open for another try";
        frmLog->btn_cancel->click();
    });
    frmMain->NSwitchUser->trigger();
    // Cancelling the login after a switch ends the program and leaves no user ID. ResetTerminated
    // on 308 clears the flag so later tests do not start terminated.
    EXPECT_TRUE(platform::Application::Terminated());
    EXPECT_FALSE(frmMain->isVisible());
    EXPECT_TRUE(CurUserID.isEmpty());
    platform::Application::ResetTerminated();
}

TEST_F(Session, F1OpensTheGuideFromTheMainWindow)
{
    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    // F1 is sent to frmMain, which is made the active window first so the shortcut can reach it.
    QApplication::setActiveWindow(frmMain);
    ASSERT_FALSE(frmHelp->isVisible());
    QTest::keyClick(frmMain, Qt::Key_F1);
    EXPECT_TRUE(frmHelp->isVisible());
    EXPECT_EQ(frmHelp->windowTitle(), QStringLiteral("使用说明"));
    // The menu text is compared with its access-key marker removed.
    EXPECT_EQ(platform::WithoutAccessKey(frmMain->NHelp->text()), QStringLiteral("使用说明"));
    EXPECT_TRUE(frmMain->NAboutMenu->actions().contains(frmMain->NHelp));

    // The guide, as shown, covers the daily tasks, the reports, backups and
    // restore, users and books on a server.
    const QString shown = frmHelp->txt_guide->toPlainText();
    for (const char* topic : {"记一笔流水帐", "统计报表", "打印期间", "备份与恢复", "varnholt-db restore", "切换用户",
                              "用户字典", "操作日志", "服务器上的帐簿"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(topic))) << topic;
    // A '#' in the shown text would mean the Markdown source was displayed raw instead of
    // rendered.
    EXPECT_FALSE(shown.contains(QLatin1Char('#'))) << "Markdown is shown as text with headings, not as its source";
}

TEST_F(Session, EveryToolButtonHasATooltip)
{
    const std::pair<QToolButton*, const char*> buttons[] = {
        {frmMain->tb_search, "F5"},      {frmMain->tb_Dic_Subject, "科目"}, {frmMain->ToolButton5, "社团"},
        {frmMain->tb_first, "第一条"},   {frmMain->tb_prior, "上一条"},     {frmMain->tb_next, "下一条"},
        {frmMain->tb_last, "最后一条"}, {frmMain->tb_close, "退出"},
    };
    for (const auto& [button, word] : buttons) {
        // Each tooltip must say more than the caption and name the listed word. For example, the
        // search button's tooltip mentions F5.
        EXPECT_NE(button->toolTip(), button->text().trimmed()) << button->text().toStdString();
        EXPECT_TRUE(button->toolTip().contains(QString::fromUtf8(word))) << button->toolTip().toStdString();
    }
}
