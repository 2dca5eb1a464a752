/*
 * Runs the user dictionary. Each button handler reads the selected row through SelectedUser and
 * opens a modal editor (frmUserEdit, frmScope or frmSetPassword). On OK it hands the result to the
 * Users or UserScopes calls against DM->DB. Accepted shows any refusal those calls return as a
 * notice. ListUsers then rebuilds the list from the database whether the change was refused or
 * not, so the rows show what is stored; a password reset changes no row and skips the rebuild.
 */
#include "shell/uDicUser.h"

#include "ui/uPublic.h"
#include "platform/Application.h"
#include "platform/BadgeIcon.h"
#include "data/Scope.h"
#include "data/dbmodule.h"
#include "shell/uLog.h"
#include "shell/uSetPassword.h"
#include "shell/uUserEdit.h"
#include "shell/uUserScope.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

TfrmDicUser* frmDicUser = nullptr;

// Decides through Users::MayEdit instead of comparing the stored code here, so the caption follows
// the same rule as the session's rights.
QString RightCaption(const QString& right)
{
    return Users::MayEdit(right) ? QStringLiteral("可修改") : QStringLiteral("只读");
}

// One scope chooser is made as a child of the dictionary and reused for every user.
TfrmDicUser::TfrmDicUser(QWidget* parent)
    : Form(parent), lv_user(new QTreeWidget(this)), btn_new(new QPushButton(QStringLiteral("新增"), this)),
      btn_modi(new QPushButton(QStringLiteral("修改权限"), this)),
      btn_scope(new QPushButton(QStringLiteral("社团范围"), this)),
      btn_password(new QPushButton(QStringLiteral("重设密码"), this)),
      btn_delete(new QPushButton(QStringLiteral("删除"), this)),
      btn_close(new QPushButton(QStringLiteral("离开"), this)), frmScope(new TfrmUserScope(this))
{
    setWindowTitle(QStringLiteral("用户字典"));
    lv_user->setHeaderLabels({QStringLiteral("用户名"), QStringLiteral("权限"), QStringLiteral("社团")});
    lv_user->setRootIsDecorated(false);
    lv_user->setSelectionMode(QAbstractItemView::SingleSelection);
    // With sorting off the rows stay in the order Users::List returns them.
    lv_user->setSortingEnabled(false);
    lv_user->setAccessibleName(windowTitle());
    QFont bold = lv_user->font();
    bold.setBold(true);
    lv_user->setFont(bold);
    btn_new->setIcon(platform::BadgeIcon(QColor(0x2e, 0x8b, 0x57), platform::Glyph::Plus));
    btn_modi->setIcon(platform::BadgeIcon(QColor(0x1e, 0x6f, 0xb8), platform::Glyph::Pencil));
    btn_scope->setIcon(platform::BadgeIcon(QColor(0x3a, 0x7d, 0x44), platform::Glyph::Pencil));
    btn_password->setIcon(platform::BadgeIcon(QColor(0xc7, 0x7c, 0x0e), platform::Glyph::Key));
    btn_delete->setIcon(platform::BadgeIcon(QColor(0x8e, 0x24, 0x4d), platform::Glyph::Cross));
    btn_close->setIcon(platform::BadgeIcon(QColor(0xb0, 0x3a, 0x2e), platform::Glyph::Exit));
    // With auto-default off, Enter in the list does not press whichever button last had focus.
    for (QPushButton* button : {btn_new, btn_modi, btn_scope, btn_password, btn_delete, btn_close})
        button->setAutoDefault(false);
    BuildLayout();

    platform::Application::On(btn_new, &QPushButton::clicked, this, [this] { btn_newClick(); });
    platform::Application::On(btn_modi, &QPushButton::clicked, this, [this] { btn_modiClick(); });
    platform::Application::On(btn_scope, &QPushButton::clicked, this, [this] { btn_scopeClick(); });
    platform::Application::On(btn_password, &QPushButton::clicked, this, [this] { btn_passwordClick(); });
    platform::Application::On(btn_delete, &QPushButton::clicked, this, [this] { btn_deleteClick(); });
    platform::Application::On(btn_close, &QPushButton::clicked, this, [this] { btn_closeClick(); });
}

void TfrmDicUser::BuildLayout()
{
    // The list is a fixed 460×280. The name and right columns take 150 and 70 pixels, and the
    // association column gets what is left.
    lv_user->setFixedSize(460, 280);
    lv_user->header()->resizeSection(0, 150);
    lv_user->header()->resizeSection(1, 70);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {btn_new, btn_modi, btn_scope, btn_password, btn_delete})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(btn_close);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lv_user);
    layout->addLayout(buttons);
    // The window takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    platform::SetTabOrder({lv_user, btn_new, btn_modi, btn_scope, btn_password, btn_delete, btn_close});
}

void TfrmDicUser::FormShow()
{
    ListUsers();
    lv_user->setFocus();
}

void TfrmDicUser::ListUsers()
{
    lv_user->clear();
    // Each row makes its own Scope::OfUser query, so the dictionary costs one scope lookup per
    // user.
    for (const Users::User& user : Users::List(*DM->DB)) {
        auto* row = new QTreeWidgetItem(lv_user, {user.name, RightCaption(user.right),
                                                  ScopeCaption(*DM->DB, Scope::OfUser(*DM->DB, user.id))});
        // The ID and the stored right code ride on the row, so SelectedUser never parses the
        // captions shown.
        row->setData(0, Qt::UserRole, user.id);
        row->setData(1, Qt::UserRole, user.right);
    }
}

QString ScopeCaption(platform::db::Connection& db, const std::vector<RowId>& depts)
{
    // An empty list means the user is not restricted.
    if (depts.empty())
        return QStringLiteral("全部社团");
    const QStringList names = Scope::DeptNames(db, depts);
    // When none of the stored IDs still has a name, this text replaces what would otherwise be an
    // empty cell, keeping it apart from the unrestricted case.
    return names.isEmpty() ? QStringLiteral("（所选社团均已删除）") : names.join(QStringLiteral("、"));
}

bool TfrmDicUser::SelectedUser(QString& id, QString& name, QString& right) const
{
    const QList<QTreeWidgetItem*> selected = lv_user->selectedItems();
    if (selected.isEmpty())
        return false;
    // Single selection leaves at most one item, so the first is the one.
    id = selected.first()->data(0, Qt::UserRole).toString();
    name = selected.first()->text(0);
    right = selected.first()->data(1, Qt::UserRole).toString();
    return true;
}

// Both overloads work the same way, one for each kind of refusal.
bool TfrmDicUser::Accepted(Users::Refusal refusal)
{
    if (refusal == Users::Refusal::None)
        return true;
    ShowNotice(Users::RefusalText(refusal));
    return false;
}

bool TfrmDicUser::Accepted(UserScopes::Refusal refusal)
{
    if (refusal == UserScopes::Refusal::None)
        return true;
    ShowNotice(UserScopes::RefusalText(refusal));
    return false;
}

void TfrmDicUser::btn_newClick()
{
    frmUserEdit->SetNew();
    if (frmUserEdit->ShowModal() != platform::mrOk)
        return;
    // The refusal is only shown; the list is rebuilt either way.
    Accepted(Users::Add(*DM->DB, frmUserEdit->UserName, frmUserEdit->UserPassword, frmUserEdit->UserRight));
    ListUsers();
}

void TfrmDicUser::btn_modiClick()
{
    QString id, name, right;
    if (!SelectedUser(id, name, right))
        return;
    // The name is passed only for display; only the right is written back.
    frmUserEdit->SetUser(name, right);
    if (frmUserEdit->ShowModal() != platform::mrOk)
        return;
    Accepted(Users::SetRight(*DM->DB, id, frmUserEdit->UserRight));
    ListUsers();
}

void TfrmDicUser::btn_scopeClick()
{
    QString id, name, right;
    if (!SelectedUser(id, name, right))
        return;
    // The current associations are read fresh from the database, not from the row's caption.
    frmScope->SetUser(name, Scope::OfUser(*DM->DB, id));
    if (frmScope->ShowModal() != platform::mrOk)
        return;
    Accepted(UserScopes::SetDepts(*DM->DB, id, frmScope->Depts));
    ListUsers();
}

void TfrmDicUser::btn_passwordClick()
{
    QString id, name, right;
    if (!SelectedUser(id, name, right))
        return;
    frmSetPassword->SetReset(name);
    if (frmSetPassword->ShowModal() != platform::mrOk)
        return;
    // The confirmation appears only when the reset was not refused.
    if (Accepted(Users::ResetPassword(*DM->DB, id, frmSetPassword->NewPassword)))
        platform::Desktop::Current().MessageBox(QStringLiteral("用户 %1 的密码已重设！").arg(name), QStringLiteral("提示"),
                                                platform::Icon::Information, platform::Buttons::Ok);
}

void TfrmDicUser::btn_deleteClick()
{
    QString id, name, right;
    if (!SelectedUser(id, name, right))
        return;
    // The refusals come before the question: nobody confirms what cannot be done.
    if (!Accepted(Users::CheckRemove(*DM->DB, id, CurUserID))
        || !Confirmed(QStringLiteral("确定要删除用户 %1 吗？").arg(name)))
        return;
    // Remove again gets the current user's ID, and any refusal it returns is shown as well.
    Accepted(Users::Remove(*DM->DB, id, CurUserID));
    ListUsers();
}

// Closing is reported as a cancel to whoever showed the dictionary modally.
void TfrmDicUser::btn_closeClick() { SetModalResult(platform::mrCancel); }
