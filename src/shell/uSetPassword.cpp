/*
 * Collects a new password typed twice, in three modes set up before the dialog is shown: the
 * user's own change, which also asks for and checks the current password; a reset of another
 * user's password; and the first change after a one-time password. Each Set call first empties the
 * fields and NewPassword, so a dialog reused for another user starts blank. OK runs its checks in
 * order, the current password first, and only then stores the new text and closes with mrOk.
 * Cancel closes with mrCancel and leaves NewPassword empty.
 */
#include "shell/uSetPassword.h"

#include "data/Users.h"
#include "ui/uPublic.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "data/dbmodule.h"

#include <QGridLayout>

TfrmSetPassword* frmSetPassword = nullptr;

// The emptiness test comes first, so two empty fields are refused as an empty password rather than
// passing as a match. The comparison is exact, case and blanks included: "abc" and "abc " differ.
bool CheckNewPassword(QLineEdit* password, QLineEdit* confirmation)
{
    if (password->text().isEmpty()) {
        ShowNotice(Users::RefusalText(Users::Refusal::EmptyPassword), password);
        return false;
    }
    if (confirmation->text() != password->text()) {
        ShowNotice(QStringLiteral("两次输入的新密码不一致！"), confirmation);
        return false;
    }
    return true;
}

TfrmSetPassword::TfrmSetPassword(QWidget* parent)
    : Form(parent), Edt_old(new QLineEdit(this)), Edt_new(new QLineEdit(this)), Edt_confirm(new QLineEdit(this)),
      btn_OK(new QPushButton(QStringLiteral("确  定"), this)),
      btn_Cancel(new QPushButton(QStringLiteral("取  消"), this))
{
    Lab_old = platform::CaptionFor(Edt_old, QStringLiteral("原密码"), this);
    auto* fields = new QGridLayout;
    fields->addWidget(Lab_old, 0, 0);
    fields->addWidget(Edt_old, 0, 1);
    fields->addWidget(platform::CaptionFor(Edt_new, QStringLiteral("新密码"), this), 1, 0);
    fields->addWidget(Edt_new, 1, 1);
    fields->addWidget(platform::CaptionFor(Edt_confirm, QStringLiteral("确认新密码"), this), 2, 0);
    fields->addWidget(Edt_confirm, 2, 1);
    for (QLineEdit* edit : {Edt_old, Edt_new, Edt_confirm}) {
        platform::SetPasswordChar(edit, true);
        edit->setMinimumWidth(200);
    }
    LayOut(fields, {btn_OK, btn_Cancel})->insertSpacing(1, 8);
    platform::SetTabOrder({Edt_old, Edt_new, Edt_confirm, btn_OK, btn_Cancel});
    platform::Application::On(btn_OK, &QPushButton::clicked, this, [this] { btn_OKClick(); });
    platform::Application::On(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
}

void TfrmSetPassword::Clear()
{
    for (QLineEdit* edit : {Edt_old, Edt_new, Edt_confirm})
        edit->clear();
    NewPassword.clear();
}

// The ID is what makes OK check the current password. The old-password row is shown again because
// SetReset may have hidden it on this same dialog.
void TfrmSetPassword::SetOwnChange(const QString& userId)
{
    Clear();
    m_userId = userId;
    setWindowTitle(QStringLiteral("修改密码"));
    Lab_old->setVisible(true);
    Edt_old->setVisible(true);
    Edt_old->setFocus();
}

void TfrmSetPassword::SetReset(const QString& userName)
{
    Clear();
    // An empty ID makes OK skip the current-password check.
    m_userId.clear();
    setWindowTitle(QStringLiteral("重设密码：") + userName);
    Lab_old->setVisible(false);
    Edt_old->setVisible(false);
    Edt_new->setFocus();
}

void TfrmSetPassword::SetFirstChange(const QString& userName)
{
    // Reuses the reset layout, with no current password asked, and then replaces only the caption.
    SetReset(userName);
    setWindowTitle(QStringLiteral("设定自己的密码：") + userName);
}

void TfrmSetPassword::btn_OKClick()
{
    // Only for an own change: the old password is checked against the database before the new
    // ones, so a wrong old password is reported even when the new fields would also fail.
    if (!m_userId.isEmpty() && !Users::IsPasswordOf(*DM->DB, m_userId, Edt_old->text())) {
        ShowNotice(QStringLiteral("输入的密码不正确！"), Edt_old);
        return;
    }
    if (!CheckNewPassword(Edt_new, Edt_confirm))
        return;
    // NewPassword is set only after every check passes; the caller reads it after mrOk.
    NewPassword = Edt_new->text();
    SetModalResult(platform::mrOk);
}

void TfrmSetPassword::btn_CancelClick() { SetModalResult(platform::mrCancel); }
