/*
 * A modal one-line prompt. SetContent puts the same text in Content and in the edit box. OK copies
 * a non-empty edit back into Content and closes with mrOk. Cancel closes with mrCancel and leaves
 * Content as it was last set.
 */
#include "catalogue/uEdit.h"

#include "ui/uPublic.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Desktop.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TfrmEdit* frmEdit = nullptr;

TfrmEdit::TfrmEdit(QWidget* parent)
    : Form(parent), Edt_content(new QLineEdit(this)), btn_OK(new QPushButton(QStringLiteral("O K"), this)),
      btn_Cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("内容编辑"));
    Label1 = platform::CaptionFor(Edt_content, QStringLiteral("请输入编辑内容："), this);
    Edt_content->setMinimumWidth(260);
    auto* content = new QVBoxLayout;
    content->addWidget(Label1);
    content->addWidget(Edt_content);
    LayOut(content, {btn_OK, btn_Cancel});
    platform::Application::On(btn_OK, &QPushButton::clicked, this, [this] { btn_OKClick(); });
    platform::Application::On(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
}

void TfrmEdit::SetContent(const QString& text)
{
    Content = text;
    Edt_content->setText(text);
}

void TfrmEdit::btn_OKClick()
{
    // An empty entry keeps the dialog open with a notice at the box, so mrOk comes only after a
    // non-empty Content.
    if (Edt_content->text().isEmpty()) {
        ShowNotice(QStringLiteral("不能输入空值！"), Edt_content);
        return;
    }
    Content = Edt_content->text();
    SetModalResult(platform::mrOk);
}

void TfrmEdit::btn_CancelClick() { SetModalResult(platform::mrCancel); }
