/*
 * Checks the main window: its menus and tool bar, the login run by its first showing, how a user's
 * right turns editing commands on or off, record navigation, the password dialog, the text prompt,
 * closing and the about box. The MainWindow fixture fixes the clock at kNow and removes the record
 * writers, so the first showing has to create them. LogInAs installs a modal handler that fills
 * and confirms the login, then calls FormShow. SwitchedActions lists the commands a right
 * switches, and several tests walk over it.
 */
#include "ProgramFixture.h"

#include "catalogue/uDeptList.h"
#include "data/DeptTreeModel.h"
#include "catalogue/uEdit.h"
#include "data/Users.h"
#include "data/uClassData.h"
#include "ledger/uDeptInfo.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "shell/Main.h"
#include "shell/Program.h"
#include "shell/uAbout.h"
#include "shell/uLog.h"
#include "shell/uSetPassword.h"
#include "subjects/uDicSubject.h"

#include <QCloseEvent>
#include <QMenuBar>

namespace {
// Fixed time for every test here; the preset search range runs from six days before it up to it.
const QDateTime kNow(QDate(2003, 12, 14), QTime(10, 30));
}

class MainWindow : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The clock is set before any showing, so the preset search dates come from kNow.
        platform::Clock::Set(kNow);
        // The first showing creates the record writers itself.
        delete Account;
        Account = nullptr;
        delete FinanceItem;
        FinanceItem = nullptr;
    }

    // Runs the first showing with a login as the given user.
    void LogInAs(const QString& name, const QString& password)
    {
        // The handler runs later, when FormShow opens the login modally, so name and password are
        // captured by copy. It fills both fields and presses OK.
        Desktop().OnModal([=](platform::Form&) {
            frmLog->Edt_username->setText(name);
            frmLog->Edt_password->setText(password);
            frmLog->btn_okClick();
        });
        frmMain->FormShow();
    }

    void LogInWithRight(const QString& right)
    {
        // Both the server login and the T_user row carry the right, so the user gets it in either
        // mode the fixture runs in. The row's password is plain.
        GiveLogin(QStringLiteral("U"), QStringLiteral("u"), right);
        Insert(QStringLiteral("INSERT INTO T_user (NAME,PASSWORD,\"RIGHT\") VALUES ('U','u','%1')").arg(right));
        LogInAs(QStringLiteral("U"), QStringLiteral("u"));
        // The test stops if the login did not yield the requested right.
        ASSERT_EQ(CurUserRight, right);
    }

    QList<QAction*> SwitchedActions() const
    {
        // Commands on the finances form and the main window that any right other than "1" turns
        // off. The test-base and dictionary menus are included through their menu actions.
        return {frmDeptInfo->NNewFixed, frmDeptInfo->NModiFixed, frmDeptInfo->NDeleFixed, frmDeptInfo->nNewWaste,
                frmDeptInfo->nModiWaste, frmDeptInfo->nDeleWaste, frmMain->NnewDeptType, frmMain->NModiDeptType,
                frmMain->NDeleDeptType, frmMain->NnewDept, frmMain->NModiDept, frmMain->NDeleDept,
                frmMain->NTestBase->menuAction(), frmMain->NDictionary->menuAction(), frmMain->N6,
                frmMain->NAuditLog};
    }
};

TEST_F(MainWindow, FrameMenusAndToolBarAsTheUserSeesThem)
{
    EXPECT_EQ(frmMain->windowTitle(), QStringLiteral("Varnholt"));
    QStringList visibleMenus;
    // Only visible top-level menus count, with their access-key markers removed.
    for (QAction* action : frmMain->menuBar()->actions())
        if (action->isVisible())
            visibleMenus << platform::WithoutAccessKey(action->text());
    EXPECT_EQ(visibleMenus, (QStringList{QStringLiteral("财务管理"), QStringLiteral("查询统计"), QStringLiteral("字典管理"),
                                         QStringLiteral("系统"), QStringLiteral("关于")}));
    EXPECT_TRUE(frmMain->N13->isVisible());
    QStringList toolCaptions;
    for (QToolButton* button : {frmMain->tb_search, frmMain->tb_Dic_Subject, frmMain->ToolButton5, frmMain->tb_first,
                                frmMain->tb_prior, frmMain->tb_next, frmMain->tb_last, frmMain->tb_close})
        toolCaptions << button->text();
    // The captions are compared joined by '|', so the padding spaces in the exit button's caption
    // count too.
    EXPECT_EQ(toolCaptions.join(QLatin1Char('|')), QStringLiteral("财务情况浏览|科目字典|社团列表|第一条|上一条|下一条|最后条| 退出 "));
    EXPECT_EQ(frmMain->PC->tabText(0), QStringLiteral("社团列表"));
    EXPECT_EQ(frmMain->PC->tabText(1), QStringLiteral("检索条件设置"));
    EXPECT_EQ(frmMain->PC->currentIndex(), 0);
    EXPECT_EQ(frmMain->DTP_begin->accessibleName(), QStringLiteral("从："));
}

TEST_F(MainWindow, FirstShowingLogsInCreatesTheWritersAndPresetsTheSearch)
{
    const int type = AddType(QStringLiteral("文化类"));
    AddDept(QStringLiteral("合唱团"), type);
    // The range is moved off its preset before the login, to show that the first showing resets
    // it.
    frmMain->cbo_range->setCurrentIndex(2);
    LogInAs(QStringLiteral("admin"), QStringLiteral("admin"));
    EXPECT_FALSE(platform::Application::Terminated());
    EXPECT_NE(Account, nullptr);
    EXPECT_NE(FinanceItem, nullptr);
    EXPECT_EQ(frmMain->cbo_range->currentText(), QStringLiteral("全部"));
    // The begin date is kNow minus six days, 2003-12-08 10:30, which is shown as a date only; the
    // end is kNow itself.
    EXPECT_EQ(frmMain->DTP_begin->dateTime(), kNow.addDays(-6));
    EXPECT_EQ(frmMain->DTP_End->dateTime(), kNow);
    EXPECT_EQ(frmMain->DTP_begin->text(), QStringLiteral("2003-12-08"));
    EXPECT_EQ(frmMain->TreeDeptModel->rowCount(), 1);
    // The tree holds the one association, but none is shown on the finances form yet.
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), kNoRow);
}

TEST_F(MainWindow, CancelledLoginEndsTheProgramWithoutShowingTheWindow)
{
    // With no modal handler set, the login does not end with OK. Showing the window then ends the
    // program, leaves the window hidden and creates no writer.
    frmMain->show();
    EXPECT_TRUE(platform::Application::Terminated());
    EXPECT_FALSE(frmMain->isVisible());
    EXPECT_EQ(Account, nullptr);
}

TEST_F(MainWindow, ReadOnlyUserHasEveryEditingCommandOff)
{
    LogInWithRight(QStringLiteral("2"));
    // For right "2" every switched command is off, and so is the dictionary button. The search,
    // list, navigation and exit buttons and the about command stay on.
    for (QAction* action : SwitchedActions())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    EXPECT_FALSE(frmMain->tb_Dic_Subject->isEnabled());
    for (QToolButton* button : {frmMain->tb_search, frmMain->ToolButton5, frmMain->tb_first, frmMain->tb_prior,
                                frmMain->tb_next, frmMain->tb_last, frmMain->tb_close})
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    EXPECT_TRUE(frmMain->NAbout->isEnabled());
    // Of "系统" only the change of the user's own password stays on.
    EXPECT_TRUE(frmMain->NSystem->menuAction()->isEnabled());
    EXPECT_TRUE(frmMain->NSetPassword->isEnabled());
    EXPECT_EQ(frmMain->lab_user->text(), QStringLiteral("当前用户：U"));
    // The user label names U, and the read-only label is shown.
    EXPECT_FALSE(frmMain->lab_readOnly->isHidden());
    EXPECT_EQ(frmMain->lab_readOnly->text(), QStringLiteral("只读"));

    // The linked buttons still run their entries: the list opens from the tool bar.
    frmMain->ToolButton5->click();
    // The main window and the association list are the two shown forms.
    ASSERT_EQ(Desktop().ShownForms().size(), 2u);
    EXPECT_EQ(Desktop().ShownForms().back(), frmDeptList);
}

TEST_F(MainWindow, AUserOfRightOneKeepsEveryCommand)
{
    // ADMIN's right is "1", so every switched command stays on and the read-only label is hidden.
    LogInAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    for (QAction* action : SwitchedActions())
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    EXPECT_TRUE(frmMain->tb_Dic_Subject->isEnabled());
    EXPECT_TRUE(frmMain->lab_readOnly->isHidden());
    EXPECT_EQ(frmMain->lab_user->text(), QStringLiteral("当前用户：ADMIN"));
}

// Only the right "1" may edit. A database whose users hold another right, or
// none, keeps working, read only for them: every editing command is off from
// the login on, stays off after the search tab, and writes nothing.
TEST_F(MainWindow, EveryOtherRightIsReadOnlyAndWritesNothing)
{
    // One association with one fixed asset and one book entry, so every modify and delete command
    // would have a row to act on.
    const int dept = AddDept(QStringLiteral("合唱团"), AddType(QStringLiteral("文化类")));
    AddFixed(dept, QStringLiteral("钢琴"), 1000, QStringLiteral("2003-12-01"));
    AddEntry(dept, AddSubject(QStringLiteral("会费"), QStringLiteral("收入")), 50, QStringLiteral("2003-12-02"));
    // A snapshot of the row counts of every table an edit could touch, the audit table included.
    // It is compared after each user's run.
    const auto books = [this] {
        QStringList counts;
        for (const char* table : {"T_DEPT", "T_FIXED_ASSETS", "T_WASTE_BOOK", "T_WASTE_BOOK_TYPE", "T_user", "T_AUDIT"})
            counts << Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toString();
        return counts.join(QLatin1Char(' '));
    };
    // Rights that are not exactly "1": "3", none, a word, "1" with a trailing space, and "2".
    const QStringList rights = {QStringLiteral("3"), QString(), QStringLiteral("abc"), QStringLiteral("1 "),
                                QStringLiteral("2")};
    // The login reads the users once, so all are there before the first.
    for (int user = 0; user < rights.size(); ++user)
        Insert(QStringLiteral("INSERT INTO T_user (NAME,PASSWORD,\"RIGHT\") VALUES ('U%1','%2','%3')")
                   .arg(QString::number(user), Users::StoredPassword(QStringLiteral("u")), rights[user]));
    const QString before = books();
    for (int user = 0; user < rights.size(); ++user) {
        SCOPED_TRACE(("right '" + rights[user] + "'").toStdString());
        const QString name = QStringLiteral("U%1").arg(user);
        // Each user starts like a fresh program: the writers are removed and editing is switched
        // on as when the windows are made, so the login itself has to switch it off.
        delete Account;
        Account = nullptr;
        delete FinanceItem;
        FinanceItem = nullptr;
        frmMain->SetEditRights(true);  // as the windows are made
        LogInAs(name, QStringLiteral("u"));
        ASSERT_EQ(CurUserName, name);
        // The login's own boxes and forms are dropped; from here on nothing may be shown.
        Desktop().Clear();

        frmDeptInfo->ShowDept(dept);
        // The first row of both books is made current, so modify and delete commands have a
        // target.
        for (Book book : {Book::FixedAssets, Book::CashFlow})
            frmDeptInfo->Grid(book)->MoveCurrent(platform::DataGrid::Step::First);
        // The search tab is visited, then the list tab, to check that switching pages does not
        // turn the commands back on.
        for (int tab : {1, 0}) {
            frmMain->PC->setCurrentIndex(tab);
            for (QAction* action : SwitchedActions()) {
                EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
                Desktop().Answer(platform::mrYes);  // were a deletion asked, it would be confirmed
                // Each command is triggered even though it is off. The box and form lists and the
                // row counts below show that none of them did anything.
                action->trigger();
            }
            EXPECT_FALSE(frmMain->tb_Dic_Subject->isEnabled());
            frmMain->tb_Dic_Subject->click();
        }
        EXPECT_FALSE(frmMain->lab_readOnly->isHidden());
        EXPECT_TRUE(Desktop().ShownForms().empty());
        EXPECT_TRUE(Desktop().Boxes().empty());
        EXPECT_EQ(books(), before);
    }
}

TEST_F(MainWindow, ViewFinancesRereadsOnlyWhenAnAssociationIsShown)
{
    LogInAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    // With no association shown, this command does not open the fixed-asset query.
    frmMain->NViewDeptInfo->trigger();
    EXPECT_FALSE(frmDeptInfo->qryFixed->Active());
    const int type = AddType(QStringLiteral("文化类"));
    const int dept = AddDept(QStringLiteral("合唱团"), type);
    AddFixed(dept, QStringLiteral("钢琴"), 1000, QStringLiteral("2003-12-01"));
    // The association is chosen, its books and totals not yet read.
    frmDeptInfo->ShowDept(dept);
    frmDeptInfo->CloseBooks();
    frmDeptInfo->ClearTotals();
    // The search button reopens the books and recomputes the totals for the shown association,
    // here the one asset's 1000.
    frmMain->tb_search->click();
    EXPECT_TRUE(frmDeptInfo->qryFixed->Active());
    EXPECT_EQ(frmDeptInfo->lab_fixed->text(), QStringLiteral("1000"));
}

TEST_F(MainWindow, RecordNavigationMovesTheGridOfTheActivePageOnly)
{
    LogInAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    frmMain->tb_nextClick();  // nothing open: nothing happens
    const int type = AddType(QStringLiteral("文化类"));
    const int dept = AddDept(QStringLiteral("合唱团"), type);
    const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    // Three rows in each book, so positions 0 to 2 exist.
    for (int i = 0; i < 3; ++i) {
        AddFixed(dept, QStringLiteral("物%1").arg(i), 10 + i, QStringLiteral("2003-12-01"));
        AddEntry(dept, subject, 5 + i, QStringLiteral("2003-12-01"));
    }
    frmDeptInfo->ShowDept(dept);
    // Page 0 of PC_date moves qryFixed and page 1 moves qryWaste; navigation acts only on the
    // current page's query.
    frmDeptInfo->PC_date->setCurrentIndex(0);
    frmMain->tb_nextClick();
    EXPECT_EQ(frmDeptInfo->qryFixed->RecNo(), 1);
    EXPECT_EQ(frmDeptInfo->qryWaste->RecNo(), 0);
    frmMain->tb_lastClick();
    // Next on the last row stays at row 2. Likewise, prior on the first row stays at 0 further
    // down.
    frmMain->tb_nextClick();
    EXPECT_EQ(frmDeptInfo->qryFixed->RecNo(), 2);
    frmDeptInfo->PC_date->setCurrentIndex(1);
    frmMain->tb_lastClick();
    frmMain->tb_priorClick();
    EXPECT_EQ(frmDeptInfo->qryWaste->RecNo(), 1);
    frmMain->tb_firstClick();
    frmMain->tb_priorClick();
    EXPECT_EQ(frmDeptInfo->qryWaste->RecNo(), 0);
    // The fixed-asset query is still where it was left when its page was current.
    EXPECT_EQ(frmDeptInfo->qryFixed->RecNo(), 2);
}

namespace {
// Types into the password dialog and presses OK; true when it closed with OK.
bool ChangePasswordWith(const QString& current, const QString& password, const QString& confirmation)
{
    // Each call prepares a new modal run, so several tries can follow one another within one
    // handler.
    TfrmSetPassword& d = *frmSetPassword;
    d.PrepareModal();
    d.Edt_old->setText(current);
    d.Edt_new->setText(password);
    d.Edt_confirm->setText(confirmation);
    d.btn_OK->click();
    return d.ModalResult() == platform::mrOk;
}
} // namespace

TEST_F(MainWindow, PasswordChangeAsksTheCurrentPasswordAndTheNewOneTwice)
{
    LogInAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    // All of these checks run inside the modal handler while the dialog is open: its title, three
    // masked and empty fields, and a visible current-password field.
    Desktop().OnModal([&](platform::Form& form) {
        TfrmSetPassword& d = *frmSetPassword;
        EXPECT_EQ(&form, &d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("修改密码"));
        for (QLineEdit* edit : {d.Edt_old, d.Edt_new, d.Edt_confirm}) {
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            EXPECT_TRUE(edit->text().isEmpty());
        }
        EXPECT_FALSE(d.Edt_old->isHidden());
        // Each refusal: its notice, the dialog stays open, the focus in the field concerned.
        const struct {
            const char* current;
            const char* password;
            const char* confirmation;
            const char* notice;
            QLineEdit* field;
        } refusals[] = {
            {"wrong", "it's new", "it's new", "输入的密码不正确！", d.Edt_old},
            {"admin", "it's new", "it's mew", "两次输入的新密码不一致！", d.Edt_confirm},
            {"admin", "", "", "不能输入空值！", d.Edt_new},
        };
        // Each refusal shows one warning box with its notice and leaves the focus in the field
        // concerned. None of them writes an audit row.
        for (const auto& r : refusals) {
            Desktop().Clear();
            EXPECT_FALSE(ChangePasswordWith(QString::fromUtf8(r.current), QString::fromUtf8(r.password),
                                            QString::fromUtf8(r.confirmation)));
            ASSERT_EQ(Desktop().Boxes().size(), 1u);
            EXPECT_EQ(Desktop().Boxes()[0].text, QString::fromUtf8(r.notice));
            EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Warning);
            EXPECT_EQ(d.focusWidget(), r.field);
        }
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT")).toInt(), 0);
        Desktop().Clear();
        // The current password is accepted in another case, as the login accepts it.
        EXPECT_TRUE(ChangePasswordWith(QStringLiteral("ADMIN"), QStringLiteral("it's new"), QStringLiteral("it's new")));
    });
    frmMain->NSetPassword->trigger();
    // After the dialog closes, one information box confirms the change, and the audit names ADMIN
    // as the user who changed the password.
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("系统使用密码修改成功！"));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Information);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ACTION || ' ' || USER_NAME FROM T_AUDIT")).toString(),
              QStringLiteral("修改密码 ADMIN"));

    // The next run's login takes the new password, in any case, and no longer the old one.
    DestroyInstances();
    CreateInstances();
    frmLog->Edt_username->setText(QStringLiteral("admin"));
    frmLog->Edt_password->setText(QStringLiteral("admin"));
    frmLog->btn_okClick();
    // The old password no longer works, while the new one is accepted in capitals.
    EXPECT_NE(frmLog->ModalResult(), platform::mrOk);
    frmLog->Edt_password->setText(QStringLiteral("IT'S NEW"));
    frmLog->btn_okClick();
    EXPECT_EQ(frmLog->ModalResult(), platform::mrOk);
}

TEST_F(MainWindow, CancelledOrFailedPasswordChangeKeepsThePassword)
{
    LogInAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    // Cancelling the dialog after typing leaves no box.
    Desktop().OnModal([](platform::Form&) {
        frmSetPassword->Edt_old->setText(QStringLiteral("admin"));
        frmSetPassword->btn_CancelClick();
    });
    frmMain->NSetPasswordClick();
    EXPECT_TRUE(Desktop().Boxes().empty());

    // With updates of T_user refused, the change fails with one error box. ADMIN's stored password
    // still matches "admin", and no audit row is written.
    RefuseWrites(QStringLiteral("UPDATE"), QStringLiteral("T_user"), QStringLiteral("no"));
    Desktop().OnModal([](platform::Form&) {
        ChangePasswordWith(QStringLiteral("admin"), QStringLiteral("other"), QStringLiteral("other"));
    });
    frmMain->NSetPassword->trigger();
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Error);
    EXPECT_TRUE(Users::PasswordMatches(Scalar(QStringLiteral("SELECT PASSWORD FROM T_user WHERE ID=1")).toString(),
                                       QStringLiteral("admin")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT")).toInt(), 0);
}

TEST_F(MainWindow, ReadOnlyUserChangesHisOwnPasswordAndNothingElse)
{
    LogInWithRight(QStringLiteral("2"));
    // Of the system menu, only the password change and the user switch are on for right "2".
    for (QAction* action : frmMain->NSystem->actions()) {
        if (action->isSeparator())
            continue;
        EXPECT_EQ(action->isEnabled(), action == frmMain->NSetPassword || action == frmMain->NSwitchUser)
            << action->text().toStdString();
    }
    Desktop().OnModal([](platform::Form&) {
        EXPECT_FALSE(frmSetPassword->Edt_old->isHidden());
        // The current password is typed in another case.
        ChangePasswordWith(QStringLiteral("U"), QStringLiteral("mine"), QStringLiteral("mine"));
    });
    frmMain->NSetPassword->trigger();
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("系统使用密码修改成功！"));
    // The new password matches in any case. U's plain password was hashed at the login and then
    // changed, so two rows, U's among them, hold Argon2id hashes, and the audit shows the hashing
    // followed by the change.
    EXPECT_TRUE(Users::PasswordMatches(Scalar(QStringLiteral("SELECT PASSWORD FROM T_user WHERE NAME='U'")).toString(),
                                       QStringLiteral("MINE")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_user WHERE PASSWORD LIKE '$argon2id$%'")).toInt(), 2);
    EXPECT_EQ(Texts(QStringLiteral("SELECT ACTION || ' ' || USER_NAME FROM T_AUDIT ORDER BY ID")),
              QStringList({QStringLiteral("密码改存散列 U"), QStringLiteral("修改密码 U")}));
}

TEST_F(MainWindow, PromptRefusesEmptyTextAndCancelKeepsThePreset)
{
    frmEdit->SetContent(QStringLiteral("文化类"));
    frmEdit->PrepareModal();
    // An emptied field is refused with a warning, and the dialog stays open.
    frmEdit->Edt_content->clear();
    frmEdit->btn_OKClick();
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("不能输入空值！"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Warning);
    EXPECT_EQ(frmEdit->ModalResult(), platform::mrNone);
    frmEdit->Edt_content->setText(QStringLiteral("改"));
    // Cancel discards the typed text, and Content keeps the preset.
    frmEdit->btn_CancelClick();
    EXPECT_EQ(frmEdit->Content, QStringLiteral("文化类"));
    frmEdit->PrepareModal();
    // Spaces alone do not count as empty: they are accepted and kept untrimmed.
    frmEdit->Edt_content->setText(QStringLiteral("  "));
    frmEdit->btn_OKClick();
    EXPECT_EQ(frmEdit->ModalResult(), platform::mrOk);
    EXPECT_EQ(frmEdit->Content, QStringLiteral("  "));
}

TEST_F(MainWindow, CloseAsksAndOnlyYesCloses)
{
    // The login is answered so that the window is really shown before it is closed.
    Desktop().OnModal([](platform::Form&) {
        frmLog->Edt_username->setText(QStringLiteral("ADMIN"));
        frmLog->Edt_password->setText(QStringLiteral("admin"));
        frmLog->btn_okClick();
    });
    frmMain->show();
    ASSERT_TRUE(frmMain->isVisible());
    Desktop().Clear();
    // Answering No keeps the window: close() returns false after one Yes/No question box.
    Desktop().Answer(platform::mrNo);
    EXPECT_FALSE(frmMain->close());
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("系统将退出，确认所有的工作都已经保存！"));
    EXPECT_EQ(Desktop().Boxes()[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Question);
    // With Yes answered, the exit button closes the window after asking a second time.
    Desktop().Answer(platform::mrYes);
    frmMain->tb_close->click();
    EXPECT_EQ(Desktop().Boxes().size(), 2u);
    EXPECT_FALSE(frmMain->isVisible());
}

TEST_F(MainWindow, AboutBoxAndDictionaryOpenFromTheirCommands)
{
    // The modal handler closes the about box through its OK button, and its labels are read after
    // it has closed.
    Desktop().OnModal([](platform::Form& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("关于"));
        frmAboutBox->btn_OK->click();
    });
    frmMain->NAbout->trigger();
    EXPECT_EQ(frmAboutBox->ProductName->text(), QStringLiteral("Varnholt"));
    EXPECT_EQ(frmAboutBox->Version->text(), QStringLiteral("V1.0"));
    EXPECT_FALSE(frmAboutBox->Copyright->text().isEmpty());
    // The dictionary tool button opens the subject dictionary as the second of the recorded shown
    // forms.
    frmMain->tb_Dic_Subject->click();
    ASSERT_EQ(Desktop().ShownForms().size(), 2u);
    EXPECT_EQ(Desktop().ShownForms()[1], frmDicSubject);
}
