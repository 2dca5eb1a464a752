#pragma once

#include "platform/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// A new password, typed twice, with every character shown as "*". For the
// user's own change ("修改密码") the current password is asked first; for a
// reset from the user dictionary ("重设密码") it is not.
class TfrmSetPassword : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmSetPassword(QWidget* parent = nullptr);

    // Prepares the dialog for the user's own change (the user's ID) or for a
    // reset of another's password (the user's name, shown in the caption).
    void SetOwnChange(const QString& userId);
    void SetReset(const QString& userName);
    // For the first login with a one-time password: the new password only
    // (the one-time one was just given).
    void SetFirstChange(const QString& userName);

    void btn_OKClick();
    void btn_CancelClick();

    // Result: the new password as typed.
    QString NewPassword;

    QLabel* Lab_old;
    QLineEdit* Edt_old;
    QLineEdit* Edt_new;
    QLineEdit* Edt_confirm;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;

private:
    void Clear();

    QString m_userId;  // whose current password is asked; "" for a reset
};

// The checks of a new password typed twice: not empty, and the same both
// times. Shows the notice and returns false when one fails.
bool CheckNewPassword(QLineEdit* password, QLineEdit* confirmation);

extern TfrmSetPassword* frmSetPassword;
