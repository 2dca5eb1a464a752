#pragma once

#include "data/UserScopes.h"
#include "data/Users.h"
#include "platform/Form.h"

#include <QPushButton>
#include <QTreeWidget>

class TfrmUserScope;

// The user dictionary: lists the users with their right and associations, adds
// users, changes a user's right or associations, resets a password and
// deletes users.
class TfrmDicUser : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmDicUser(QWidget* parent = nullptr);

    void btn_newClick();
    void btn_modiClick();
    void btn_scopeClick();
    void btn_passwordClick();
    void btn_deleteClick();
    void btn_closeClick();

    // One row per user: the name, the right ("可修改", "只读") and the
    // associations ("全部社团", or their names), the ID attached to the row.
    QTreeWidget* lv_user;
    QPushButton* btn_new;
    QPushButton* btn_modi;
    QPushButton* btn_scope;
    QPushButton* btn_password;
    QPushButton* btn_delete;
    QPushButton* btn_close;
    // The chooser of a user's associations.
    TfrmUserScope* frmScope;

protected:
    void FormShow() override;

private:
    void BuildLayout();
    void ListUsers();
    // The selected user's ID, name and right; false when none is selected.
    bool SelectedUser(QString& id, QString& name, QString& right) const;
    // Shows the notice of a refusal; true when there was none.
    static bool Accepted(Users::Refusal refusal);
    static bool Accepted(UserScopes::Refusal refusal);
};

// The caption of a right in the dictionary: "可修改" for "1", "只读" for "2"
// and for any other value, which is read only too.
QString RightCaption(const QString& right);

// The caption of a user's associations in the dictionary: "全部社团", or the
// names of those that still exist joined by "、".
QString ScopeCaption(platform::db::Connection& db, const std::vector<RowId>& depts);

extern TfrmDicUser* frmDicUser;
