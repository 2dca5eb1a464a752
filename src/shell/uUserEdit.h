#pragma once

#include "platform/Controls.h"
#include "platform/Form.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

// The user editor of the user dictionary: a new user's name, password (typed
// twice) and right, or the right of an existing user.
class TfrmUserEdit : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmUserEdit(QWidget* parent = nullptr);

    // An empty editor for a new user, with the right "只读" chosen.
    void SetNew();
    // An existing user: only the right can be changed.
    void SetUser(const QString& name, const QString& right);

    void btn_OKClick();
    void btn_CancelClick();

    // Results, valid after OK: the name as kept (normalised, trimmed, in capitals), the
    // password as typed (new users only) and the right "1" or "2".
    QString UserName;
    QString UserPassword;
    QString UserRight;

    platform::UpperCaseEdit* Edt_name;
    QLineEdit* Edt_password;
    QLineEdit* Edt_confirm;
    QRadioButton* rb_edit;
    QRadioButton* rb_read;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;

private:
    void ShowPasswordFields(bool shown);

    bool m_new = true;
    QList<QWidget*> m_passwordRows;
};

extern TfrmUserEdit* frmUserEdit;
