#pragma once

#include "data/Users.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/db/Query.h"

#include <QPushButton>

// The logged-in user: empty until a login succeeds, set by each login.
extern QString CurUserID;
extern QString CurUserRight;
extern QString CurUserName;

// The login window, shown modally at the main window's first showing and
// when the user switches.
class TfrmLog : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmLog(QWidget* parent = nullptr);

    void btn_okClick();
    void btn_cancelClick();
    // Empties both fields for the next login, the name field focused.
    void Reset();
    // Key handlers of the two fields; Enter (code 13) is handled and cleared.
    void Edt_usernameKeyPress(QChar& key);
    void Edt_passwordKeyPress(QChar& key);

    QLabel* ST_Name;
    platform::UpperCaseEdit* Edt_username;
    QLabel* StaticText2;
    QLineEdit* Edt_password;
    QPushButton* btn_ok;
    QPushButton* btn_cancel;
    platform::db::Table* tab_user;

private:
    // Opens tab_user; false, after telling the user, when the file cannot be opened.
    bool OpenUserTable();
    // Moves tab_user to the first row, in the table's order, whose name equals
    // the typed one and whose password matches, both without regard to case.
    bool LocateUser(const QString& name, const QString& password);
    // A password still kept as typed is replaced by its hash.
    void StoreHashOfPlainPassword();
    void SetCurrentUser(const Users::User& user);
    // Tells why the login failed; the password field takes the focus.
    void RefuseLogin(const QString& why);
    void LogInToServer(const QString& name, const QString& password);
    // Whether the person set their own password in place of a one-time one.
    bool ReplaceOneTimePassword(const Users::User& user);
};

extern TfrmLog* frmLog;
