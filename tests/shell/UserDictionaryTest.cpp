/*
 * Drives the user dictionary as the logged-in ADMIN by scripting each modal dialog it opens, then
 * checks the list rows, the T_user, T_AUDIT and T_USER_DEPT rows, and the message boxes shown.
 * InDictionary queues one Desktop modal handler for the dictionary and one for each dialog the
 * action opens, so the dialog list must follow the order in which the action opens them. The
 * fixture helpers read list rows, select a row by name, collect box texts, and query the database.
 * The rules checked are these: names are trimmed and capitalised, passwords are stored hashed, at
 * least one editing user is always kept, and the logged-in user cannot be deleted.
 */
#include "ShellFixture.h"
#include "UserNameCases.h"

#include "data/Audit.h"
#include "data/Users.h"
#include "platform/Controls.h"
#include "platform/PasswordHash.h"
#include "shell/uDicUser.h"
#include "shell/uSetPassword.h"
#include "shell/uUserEdit.h"
#include "shell/uUserScope.h"

#include <QHeaderView>

// The dictionary opened by ADMIN (ID 1, right "1"), who is logged in.
class UserDictionary : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // ADMIN's ID must equal CurUserID so that deleting ADMIN is refused as deleting the
        // logged-in user.
        CurUserID = QStringLiteral("1");
        CurUserRight = QStringLiteral("1");
        // The audit actor is the name written to T_AUDIT.USER_NAME, which is why a new user's
        // audit row reads "新增 T_user ADMIN".
        Audit::SetActor(CurUserID, QStringLiteral("ADMIN"));
    }

    // Shows the dictionary (which lists the users) and runs the action in it;
    // the actions for the dialogs it opens follow, in order.
    void InDictionary(const std::function<void()>& action, std::initializer_list<std::function<void()>> dialogs = {})
    {
        // The lambda holds a copy of the action, so a temporary lambda passed by the caller still
        // exists when ShowModal runs the handler.
        Desktop().OnModal([action](platform::Form&) { action(); });
        for (const auto& dialog : dialogs)
            Desktop().OnModal([dialog](platform::Form&) { dialog(); });
        // Blocks while the queued handlers run, so the checks after InDictionary see the state
        // after every dialog has closed.
        frmDicUser->ShowModal();
    }

    // Joins column 0 and column 1 of each row with a space; a fresh database gives {"ADMIN 可修改"}.
    QStringList Listed() const
    {
        QStringList rows;
        for (int i = 0; i < frmDicUser->lv_user->topLevelItemCount(); ++i)
            rows << frmDicUser->lv_user->topLevelItem(i)->text(0) + QLatin1Char(' ')
                        + frmDicUser->lv_user->topLevelItem(i)->text(1);
        return rows;
    }
    // Selects rows whose name equals the argument and deselects the rest, so the next button acts
    // on that user alone; an unknown name leaves nothing selected.
    void Select(const QString& name)
    {
        for (int i = 0; i < frmDicUser->lv_user->topLevelItemCount(); ++i)
            frmDicUser->lv_user->topLevelItem(i)->setSelected(frmDicUser->lv_user->topLevelItem(i)->text(0) == name);
    }
    // Texts of every box shown since the last Desktop().Clear(), in the order they appeared.
    QStringList Notices()
    {
        QStringList texts;
        for (const auto& box : Desktop().Boxes())
            texts << box.text;
        return texts;
    }
    // The column name is double-quoted so that RIGHT, an SQL keyword, can be used as a column.
    QString Stored(const QString& name, const QString& column)
    {
        return Scalar(QStringLiteral("SELECT \"%1\" FROM T_user WHERE NAME='%2'").arg(column, name)).toString();
    }
    int Users() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM T_user")).toInt(); }
};

TEST_F(UserDictionary, IsTheEntryUnderDictionariesAndFollowsTheEditRights)
{
    EXPECT_TRUE(frmMain->N13->isVisible());
    EXPECT_EQ(platform::WithoutAccessKey(frmMain->N13->text()), QStringLiteral("用户字典"));
    InDictionary([] {});
    frmMain->N13->trigger();
    // Two forms are shown: the main window and the dictionary on top of it.
    ASSERT_EQ(Desktop().ShownForms().size(), 2u);
    EXPECT_EQ(Desktop().ShownForms().back(), frmDicUser);
    EXPECT_EQ(frmDicUser->windowTitle(), QStringLiteral("用户字典"));
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("ADMIN 可修改")}));
    // Turning edit rights off disables the whole dictionaries menu that holds the entry.
    frmMain->SetEditRights(false);
    EXPECT_FALSE(frmMain->NDictionary->menuAction()->isEnabled());
}

TEST_F(UserDictionary, AddsAReadOnlyUserWithHisNameInCapitalsAndAHashedPassword)
{
    InDictionary([] { frmDicUser->btn_newClick(); },
                 {[] {
                     TfrmUserEdit& e = *frmUserEdit;
                     EXPECT_TRUE(e.Edt_name->text().isEmpty());
                     EXPECT_TRUE(e.rb_read->isChecked());
                     EXPECT_FALSE(e.Edt_password->isHidden());
                     EXPECT_EQ(e.Edt_password->echoMode(), QLineEdit::Password);
                     // Typed with a leading space and in lower case, the name is stored and listed
                     // as "AUDITOR".
                     QTest::keyClicks(e.Edt_name, QStringLiteral(" auditor"));
                     e.Edt_password->setText(QStringLiteral("Look"));
                     e.Edt_confirm->setText(QStringLiteral("Look"));
                     e.btn_OK->click();
                 }});
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("ADMIN 可修改"), QStringLiteral("AUDITOR 只读")}));
    // The default radio button rb_read gives right "2", which is listed as "只读".
    EXPECT_EQ(Stored(QStringLiteral("AUDITOR"), QStringLiteral("RIGHT")), QStringLiteral("2"));
    // The PASSWORD column holds a hash, not the typed "Look".
    EXPECT_TRUE(platform::IsPasswordHash(Stored(QStringLiteral("AUDITOR"), QStringLiteral("PASSWORD"))));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ACTION || ' ' || TABLE_NAME || ' ' || USER_NAME FROM T_AUDIT")).toString(),
              QStringLiteral("新增 T_user ADMIN"));
    EXPECT_TRUE(Desktop().Boxes().empty());

    // He logs in with the password in any case.
    ShowMainAs(QStringLiteral("auditor"), QStringLiteral("LOOK"));
    EXPECT_EQ(CurUserRight, QStringLiteral("2"));
    EXPECT_FALSE(frmMain->lab_readOnly->isHidden());
}

TEST_F(UserDictionary, TheEditorRefusesAnEmptyOrTakenNameAndAMistypedPassword)
{
    // Stored as "guest"; typing "Guest" or "admin " is still refused as taken, so names are
    // compared after trimming and regardless of case.
    AddUser(QStringLiteral("guest"), QStringLiteral("pw"), QStringLiteral("2"));
    InDictionary([] { frmDicUser->btn_newClick(); },
                 {[this] {
                     TfrmUserEdit& e = *frmUserEdit;
                     const struct {
                         const char* name;
                         const char* password;
                         const char* confirmation;
                         QWidget* field;
                     } refused[] = {
                         {"  ", "pw", "pw", e.Edt_name},        {"Guest", "pw", "pw", e.Edt_name},
                         {"admin ", "pw", "pw", e.Edt_name},    {"NEW", "", "", e.Edt_password},
                         {"NEW", "pw", "pW", e.Edt_confirm},
                     };
                     for (const auto& r : refused) {
                         // Resets the modal result before each attempt, so each click's result is
                         // judged on its own.
                         e.PrepareModal();
                         e.Edt_name->setText(QString::fromUtf8(r.name));
                         e.Edt_password->setText(QString::fromUtf8(r.password));
                         e.Edt_confirm->setText(QString::fromUtf8(r.confirmation));
                         e.btn_OK->click();
                         // A refusal leaves mrNone, which keeps the editor open, and moves focus
                         // to the field at fault.
                         EXPECT_EQ(e.ModalResult(), platform::mrNone) << r.name;
                         EXPECT_EQ(e.focusWidget(), r.field) << r.name;
                     }
                     // Closes the editor so that the dictionary's ShowModal can return.
                     e.btn_Cancel->click();
                 }});
    // One notice for each refused row, in the same order as the table.
    EXPECT_EQ(Notices(), QStringList({QStringLiteral("不能输入空值！"), QStringLiteral("用户名已存在，请换一个用户名！"),
                                      QStringLiteral("用户名已存在，请换一个用户名！"), QStringLiteral("不能输入空值！"),
                                      QStringLiteral("两次输入的新密码不一致！")}));
    for (const auto& box : Desktop().Boxes())
        EXPECT_EQ(box.caption, QStringLiteral("提示"));
    // Only ADMIN and guest exist; no refused attempt wrote a row.
    EXPECT_EQ(Users(), 2);
}

TEST_F(UserDictionary, ChangesARightButNeverTheLastRightOfEditing)
{
    AddUser(QStringLiteral("GUEST"), QStringLiteral("pw"), QStringLiteral("2"));
    InDictionary(
        [this] {
            Select(QStringLiteral("GUEST"));
            // Each click opens the editor, and the next handler in the dialog list answers it:
            // GUEST first, then ADMIN.
            frmDicUser->btn_modiClick();
            Select(QStringLiteral("ADMIN"));
            frmDicUser->btn_modiClick();
        },
        {[] {
             TfrmUserEdit& e = *frmUserEdit;
             EXPECT_EQ(e.Edt_name->text(), QStringLiteral("GUEST"));
             // In modify mode the name is locked and the password field is hidden; passwords are
             // changed only through the reset dialog.
             EXPECT_FALSE(e.Edt_name->isEnabled());
             EXPECT_TRUE(e.Edt_password->isHidden());
             EXPECT_TRUE(e.rb_read->isChecked());
             e.rb_edit->setChecked(true);
             e.btn_OK->click();
         },
         [] {
             // Now two may edit: ADMIN may give his right up.
             frmUserEdit->rb_read->setChecked(true);
             frmUserEdit->btn_OK->click();
         }});
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("ADMIN 只读"), QStringLiteral("GUEST 可修改")}));
    EXPECT_TRUE(Desktop().Boxes().empty());

    // GUEST is now the only editor, so making him read-only must be refused.
    InDictionary(
        [this] {
            Select(QStringLiteral("GUEST"));
            frmDicUser->btn_modiClick();
        },
        {[] {
            frmUserEdit->rb_read->setChecked(true);
            frmUserEdit->btn_OK->click();
        }});
    EXPECT_EQ(Notices(), QStringList({QStringLiteral("至少要保留一个权限为“可修改”的用户！")}));
    // The refusal leaves GUEST's right at "1".
    EXPECT_EQ(Stored(QStringLiteral("GUEST"), QStringLiteral("RIGHT")), QStringLiteral("1"));
}

TEST_F(UserDictionary, ResetsAPasswordWithoutAskingTheOldOne)
{
    AddUser(QStringLiteral("GUEST"), QStringLiteral("forgotten"), QStringLiteral("2"));
    InDictionary(
        [this] {
            Select(QStringLiteral("GUEST"));
            frmDicUser->btn_passwordClick();
        },
        {[] {
            TfrmSetPassword& d = *frmSetPassword;
            EXPECT_EQ(d.windowTitle(), QStringLiteral("重设密码：GUEST"));
            // The old password is not asked for because the administrator is resetting it.
            EXPECT_TRUE(d.Edt_old->isHidden());
            d.Edt_new->setText(QStringLiteral("fresh"));
            d.Edt_confirm->setText(QStringLiteral("fresh"));
            d.btn_OK->click();
        }});
    // The password was typed as "fresh" but matches "FRESH", the same case-blind matching the
    // login relies on.
    EXPECT_TRUE(Users::PasswordMatches(Stored(QStringLiteral("GUEST"), QStringLiteral("PASSWORD")), QStringLiteral("FRESH")));
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Information);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ACTION FROM T_AUDIT")).toString(), QStringLiteral("重设密码"));
}

TEST_F(UserDictionary, DeletesAfterTheQuestionButNeverItsOwnUserNorTheLastEditor)
{
    AddUser(QStringLiteral("GUEST"), QStringLiteral("pw"), QStringLiteral("2"));
    AddUser(QStringLiteral("BOSS"), QStringLiteral("pw"), QStringLiteral("1"));
    // Answers are used in the order boxes appear: mrOk closes the notice about ADMIN, and mrNo
    // answers GUEST's first question.
    Desktop().Answer(platform::mrOk);  // the notice
    Desktop().Answer(platform::mrNo);  // the first question
    InDictionary([this] {
        Select(QStringLiteral("ADMIN"));  // the user logged in
        frmDicUser->btn_deleteClick();
        Select(QStringLiteral("GUEST"));
        frmDicUser->btn_deleteClick();  // answered No
        // The answer queue is empty by now; as the comment beside it says, this question is
        // answered Yes and GUEST is deleted.
        frmDicUser->btn_deleteClick();  // answered Yes
        frmDicUser->lv_user->clearSelection();
        frmDicUser->btn_deleteClick();  // nothing selected: nothing happens
    });
    EXPECT_EQ(Notices(), QStringList({QStringLiteral("不能删除当前登录的用户！"), QStringLiteral("确定要删除用户 GUEST 吗？"),
                                      QStringLiteral("确定要删除用户 GUEST 吗？")}));
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("ADMIN 可修改"), QStringLiteral("BOSS 可修改")}));

    // With ADMIN read-only, BOSS is the last who may edit.
    Sql(QStringLiteral("UPDATE T_user SET \"RIGHT\"='2' WHERE NAME='ADMIN'"));
    // Clears the boxes from the first round so that Notices covers only this one.
    Desktop().Clear();
    InDictionary([this] {
        Select(QStringLiteral("BOSS"));
        frmDicUser->btn_deleteClick();
    });
    EXPECT_EQ(Notices(), QStringList({QStringLiteral("至少要保留一个权限为“可修改”的用户！")}));
    EXPECT_EQ(Users(), 2);
    // The delete audit row keeps the removed row as JSON; GUEST got ID 2 because ADMIN holds ID 1.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ACTION || ' ' || BEFORE_VALUES FROM T_AUDIT")).toString(),
              QStringLiteral("删除 {\"ID\":\"%1\",\"NAME\":\"GUEST\",\"RIGHT\":\"2\"}").arg(2));
}

// The table of names the data layer and the command-line tool are held to,
// typed into the dictionary's editor: a refused name is told and keeps the
// editor open on the name; an accepted one is listed as kept.
TEST_F(UserDictionary, NamesAreRefusedOrKeptAsTheTableOfNamesSays)
{
    // Accepted names stay in the database across iterations, so the expected list grows case by
    // case and the table's order matters.
    QStringList listed{QStringLiteral("ADMIN 可修改")};
    for (const UserNameCase& c : UserNameCases()) {
        // Traces only the first 40 characters, which is enough to identify a long typed name.
        SCOPED_TRACE(c.typed.left(40).toStdString());
        // Clears the boxes so that each case's notices are checked on their own.
        Desktop().Clear();
        InDictionary([] { frmDicUser->btn_newClick(); },
                     {[&c] {
                         TfrmUserEdit& e = *frmUserEdit;
                         e.Edt_name->setText(c.typed);
                         e.Edt_password->setText(QStringLiteral("pw"));
                         e.Edt_confirm->setText(QStringLiteral("pw"));
                         e.btn_OK->click();
                         // An accepted name closes the editor with mrOk; a refused one leaves it
                         // open, and it must be cancelled for ShowModal to return.
                         if (e.ModalResult() != platform::mrOk) {
                             EXPECT_EQ(e.focusWidget(), e.Edt_name);
                             e.btn_Cancel->click();
                         }
                     }});
        if (c.refusal == Users::Refusal::None)
            listed << c.kept + QStringLiteral(" 只读");
        // A refused name shows exactly one box, whose text is RefusalText for that refusal; an
        // accepted name shows none.
        EXPECT_EQ(Notices(), c.refusal == Users::Refusal::None ? QStringList()
                                                                : QStringList{Users::RefusalText(c.refusal)});
        EXPECT_EQ(Listed(), listed);
    }
}

TEST_F(UserDictionary, ARightOtherThanOneOrTwoIsListedAsReadOnly)
{
    AddUser(QStringLiteral("ODD"), QStringLiteral("pw"), QStringLiteral("3"));
    AddUser(QStringLiteral("NONE"), QStringLiteral("pw"), QString());
    InDictionary([] {});
    // Only right "1" is listed as "可修改"; both "3" and an empty right fall back to "只读".
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("ADMIN 可修改"), QStringLiteral("ODD 只读"), QStringLiteral("NONE 只读")}));
}

// The office gives a treasurer the choir, found through the filter and ticked
// in the tree; "指定社团" with nothing ticked is refused; "全部社团" gives the
// whole office back. The list shows each user's associations.
TEST_F(UserDictionary, ATreasurersAssociationsArePickedFromTheTreeWithTheFilter)
{
    const int culture = AddType(QStringLiteral("文化类"));
    const int choir = AddDept(QStringLiteral("合唱团"), culture);
    const int drama = AddDept(QStringLiteral("话剧社"), culture);
    // Inserted directly with right "1" and no T_USER_DEPT rows, which is listed as "全部社团".
    Insert(QStringLiteral("INSERT INTO T_user (NAME, PASSWORD, \"RIGHT\") VALUES ('ZHANG', 'pw', '1')"));
    const auto scopeOfZhang = [&] {
        return Texts(QStringLiteral("SELECT D.NAME FROM T_USER_DEPT S, T_DEPT D, T_user U"
                                    " WHERE D.ID=S.DEPTID AND U.ID=S.USER_ID AND U.NAME='ZHANG'"));
    };
    InDictionary([this] {
        EXPECT_EQ(frmDicUser->lv_user->topLevelItem(1)->text(2), QStringLiteral("全部社团"));
        Select(QStringLiteral("ZHANG"));
        frmDicUser->btn_scopeClick();
    },
                 {[&] {
                     // The scope dialog is a member of the dictionary form rather than a global.
                     TfrmUserScope& s = *frmDicUser->frmScope;
                     EXPECT_TRUE(s.rb_office->isChecked());
                     // The department tree stays disabled until the "指定社团" option is chosen.
                     EXPECT_FALSE(s.tv_depts->isEnabled());
                     s.rb_chosen->setChecked(true);
                     ASSERT_TRUE(s.tv_depts->isEnabled());
                     // With nothing ticked, OK is refused and the dialog stays open, so the same
                     // handler can continue.
                     s.btn_OK->click();  // nothing ticked yet
                     // The filter hides every department whose name does not contain the typed
                     // text, so 话剧社 disappears.
                     TypeText(s.Edt_find, QStringLiteral("合唱"));
                     ASSERT_NE(s.DeptItem(choir), nullptr);
                     EXPECT_FALSE(s.DeptItem(choir)->isHidden());
                     EXPECT_TRUE(s.DeptItem(drama)->isHidden());
                     s.DeptItem(choir)->setCheckState(0, Qt::Checked);
                     s.btn_OK->click();
                 }});
    EXPECT_TRUE(Notices().value(0).contains(QStringLiteral("至少勾选一个社团"))) << Notices().join('|').toStdString();
    EXPECT_EQ(scopeOfZhang(), QStringList(QStringLiteral("合唱团")));
    // The list's third column now names the user's chosen department.
    EXPECT_EQ(frmDicUser->lv_user->topLevelItem(1)->text(2), QStringLiteral("合唱团"));

    InDictionary([this] {
        Select(QStringLiteral("ZHANG"));
        frmDicUser->btn_scopeClick();
    },
                 {[&] {
                     TfrmUserScope& s = *frmDicUser->frmScope;
                     EXPECT_TRUE(s.rb_chosen->isChecked());
                     EXPECT_EQ(s.DeptItem(choir)->checkState(0), Qt::Checked);
                     // On reopening, the stored choice and its ticks are restored, but the filter
                     // starts empty.
                     EXPECT_TRUE(s.Edt_find->text().isEmpty());
                     s.rb_office->setChecked(true);
                     s.btn_OK->click();
                 }});
    EXPECT_TRUE(scopeOfZhang().isEmpty());
    // One audit row for adding the choir and one for removing it when the scope goes back to the
    // whole office.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT WHERE TABLE_NAME='T_USER_DEPT'")).toInt(), 2);
}
