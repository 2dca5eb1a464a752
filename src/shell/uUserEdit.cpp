/*
 * Edits one entry of the user dictionary in two modes. SetNew opens a blank form with name,
 * password and right. SetUser shows an existing user's name as display only, hides the password
 * rows and lets only the right be chosen. The mode flag those calls set decides what OK does: for
 * a new user it checks the name against the database and the password pair with CheckNewPassword,
 * then stores the normalised name and the typed password. In both modes OK reads the right from
 * the radio buttons and closes with mrOk.
 */
#include "shell/uUserEdit.h"

#include "data/Users.h"
#include "ui/uPublic.h"
#include "platform/Application.h"
#include "data/dbmodule.h"
#include "shell/uSetPassword.h"

#include <QGridLayout>
#include <QHBoxLayout>

TfrmUserEdit* frmUserEdit = nullptr;

TfrmUserEdit::TfrmUserEdit(QWidget* parent)
    : Form(parent), Edt_name(new platform::UpperCaseEdit(this)), Edt_password(new QLineEdit(this)),
      Edt_confirm(new QLineEdit(this)), rb_edit(new QRadioButton(QStringLiteral("可修改"), this)),
      rb_read(new QRadioButton(QStringLiteral("只读"), this)),
      btn_OK(new QPushButton(QStringLiteral("确  定"), this)),
      btn_Cancel(new QPushButton(QStringLiteral("取  消"), this))
{
    setWindowTitle(QStringLiteral("用户编辑"));
    Edt_name->setMinimumWidth(200);
    for (QLineEdit* edit : {Edt_password, Edt_confirm})
        platform::SetPasswordChar(edit, true);

    // The two rights are siblings of one row: auto-exclusive, so exactly one is chosen.
    auto* rights = new QHBoxLayout;
    rights->addWidget(rb_edit);
    rights->addWidget(rb_read);
    rights->addStretch();

    QLabel* passwordCaption = platform::CaptionFor(Edt_password, QStringLiteral("密码"), this);
    QLabel* confirmCaption = platform::CaptionFor(Edt_confirm, QStringLiteral("确认密码"), this);
    // The caption and field of both password rows are kept together, so ShowPasswordFields hides
    // or shows all four as one.
    m_passwordRows = {passwordCaption, Edt_password, confirmCaption, Edt_confirm};
    auto* fields = new QGridLayout;
    fields->addWidget(platform::CaptionFor(Edt_name, QStringLiteral("用户名"), this), 0, 0);
    fields->addWidget(Edt_name, 0, 1);
    fields->addWidget(passwordCaption, 1, 0);
    fields->addWidget(Edt_password, 1, 1);
    fields->addWidget(confirmCaption, 2, 0);
    fields->addWidget(Edt_confirm, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("权限"), this), 3, 0);
    fields->addLayout(rights, 3, 1);
    LayOut(fields, {btn_OK, btn_Cancel})->insertSpacing(1, 8);
    platform::SetTabOrder({Edt_name, Edt_password, Edt_confirm, rb_edit, rb_read, btn_OK, btn_Cancel});

    platform::Application::On(btn_OK, &QPushButton::clicked, this, [this] { btn_OKClick(); });
    platform::Application::On(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
}

void TfrmUserEdit::ShowPasswordFields(bool shown)
{
    for (QWidget* widget : m_passwordRows)
        widget->setVisible(shown);
}

void TfrmUserEdit::SetNew()
{
    m_new = true;
    Edt_name->clear();
    // The name field is made enabled and editable again, because SetUser may have made it display
    // only on this same editor.
    Edt_name->setEnabled(true);
    Edt_name->setReadOnly(false);
    Edt_password->clear();
    Edt_confirm->clear();
    ShowPasswordFields(true);
    // A new user starts with the read-only right.
    rb_read->setChecked(true);
    Edt_name->setFocus();
}

void TfrmUserEdit::SetUser(const QString& name, const QString& right)
{
    m_new = false;
    Edt_name->setText(name);
    platform::MakeDisplayOnly(Edt_name);
    // An existing user's password is not changed here, so its rows are hidden. The next two lines
    // pick the button: any right other than Users::kEditRight, an empty one included, selects
    // read-only.
    ShowPasswordFields(false);
    (right == Users::kEditRight ? rb_edit : rb_read)->setChecked(true);
    (right == Users::kEditRight ? rb_edit : rb_read)->setFocus();
}

void TfrmUserEdit::btn_OKClick()
{
    if (m_new) {
        // The name is checked first, against the database, so a refused name is reported before
        // the password fields are looked at.
        if (const Users::Refusal refusal = Users::CheckNewName(*DM->DB, Edt_name->text());
            refusal != Users::Refusal::None) {
            ShowNotice(Users::RefusalText(refusal), Edt_name);
            return;
        }
        if (!CheckNewPassword(Edt_password, Edt_confirm))
            return;
        // The name is stored as Users::NormalName returns it, not as typed.
        UserName = Users::NormalName(Edt_name->text());
        UserPassword = Edt_password->text();
    }
    // This is set in both modes. For an existing user it is the only result refreshed; UserName
    // and UserPassword keep their earlier values.
    UserRight = rb_edit->isChecked() ? Users::kEditRight : Users::kReadOnlyRight;
    SetModalResult(platform::mrOk);
}

void TfrmUserEdit::btn_CancelClick() { SetModalResult(platform::mrCancel); }
