#include "shell/uLog.h"

#include "data/Audit.h"
#include "data/Scope.h"
#include "data/ServerSchema.h"
#include "data/Users.h"
#include "data/dbmodule.h"
#include "platform/Application.h"
#include "platform/Conversions.h"
#include "platform/Desktop.h"
#include "platform/Errors.h"
#include "platform/PasswordHash.h"
#include "platform/db/Server.h"
#include "shell/DataSafety.h"
#include "shell/uSetPassword.h"
#include "ui/uPublic.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

QString CurUserID;
QString CurUserRight;
QString CurUserName;
TfrmLog* frmLog = nullptr;

namespace {

// Hands the Enter key of an edit to a key-press handler of the window.
class EnterKeyFilter : public QObject {
public:
    EnterKeyFilter(QLineEdit* edit, std::function<void(QChar&)> handler)
        : QObject(edit), m_handler(std::move(handler))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        QChar code(13);
        platform::Application::Guard([&] { m_handler(code); });
        return true;
    }

private:
    std::function<void(QChar&)> m_handler;
};

// Names compare as the user dictionary keeps them (normalised, so a name typed
// in full-width letters is the same name), without regard to case.
bool SameName(const QString& stored, const QString& typed)
{
    return Users::NormalName(stored).compare(Users::NormalName(typed), Qt::CaseInsensitive) == 0;
}

} // namespace

TfrmLog::TfrmLog(QWidget* parent)
    : Form(parent), Edt_username(new platform::UpperCaseEdit(this)), Edt_password(new QLineEdit(this)),
      btn_ok(new QPushButton(QStringLiteral("确  定"), this)),
      btn_cancel(new QPushButton(QStringLiteral("取  消"), this)),
      tab_user(new platform::db::Table(DM->DB, QStringLiteral("T_user"), this))
{
    setWindowTitle(QStringLiteral("用户登录"));
    ST_Name = platform::CaptionFor(Edt_username, QStringLiteral("用户名"), this);
    StaticText2 = platform::CaptionFor(Edt_password, QStringLiteral("登录密码"), this);
    platform::SetPasswordChar(Edt_password, true);
    Edt_username->setMinimumWidth(200);

    auto* fields = new QGridLayout;
    fields->addWidget(ST_Name, 0, 0);
    fields->addWidget(Edt_username, 0, 1);
    fields->addWidget(StaticText2, 1, 0);
    fields->addWidget(Edt_password, 1, 1);
    LayOut(fields, {btn_ok, btn_cancel})->insertSpacing(1, 8);
    platform::SetTabOrder({Edt_username, Edt_password, btn_ok, btn_cancel});

    platform::Application::On(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
    platform::Application::On(btn_cancel, &QPushButton::clicked, this, [this] { btn_cancelClick(); });
    new EnterKeyFilter(Edt_username, [this](QChar& key) { Edt_usernameKeyPress(key); });
    new EnterKeyFilter(Edt_password, [this](QChar& key) { Edt_passwordKeyPress(key); });
}

void TfrmLog::btn_okClick()
{
    const QString name = platform::Trim(Edt_username->text());
    if (DM->DB->Dialect().ChecksLogins()) {
        LogInToServer(name, Edt_password->text());
        return;
    }
    if (!tab_user->Active() && !OpenUserTable())
        return;
    if (LocateUser(name, Edt_password->text())) {
        SetCurrentUser({tab_user->FieldByName(QStringLiteral("ID")).AsString(),
                        tab_user->FieldByName(QStringLiteral("NAME")).AsString(),
                        tab_user->FieldByName(QStringLiteral("RIGHT")).AsString()});
        if (!platform::IsPasswordHash(tab_user->FieldByName(QStringLiteral("PASSWORD")).AsString()))
            StoreHashOfPlainPassword();
        SetModalResult(platform::mrOk);
        return;
    }
    RefuseLogin(QStringLiteral("输入的密码不正确！"));
}

void TfrmLog::SetCurrentUser(const Users::User& user)
{
    CurUserID = user.id;
    CurUserName = user.name;
    CurUserRight = user.right;
    Audit::SetActor(CurUserID, CurUserName);
    Users::SetSessionRight(CurUserRight);
    Scope::Load(*DM->DB, CurUserID);
}

void TfrmLog::RefuseLogin(const QString& why)
{
    platform::Desktop::Current().MessageBox(why, QStringLiteral("登录失败"), platform::Icon::Error,
                                            platform::Buttons::Ok);
    Edt_password->setFocus();
}

// On a server the name and password are the connection's own login, which
// the server checks; the right comes from the login's groups on the server,
// not from a row a desk could write. A server that cannot be reached, or
// refuses for another reason, goes on to the top-level report.
void TfrmLog::LogInToServer(const QString& name, const QString& password)
{
    // No name would be the connection URI's own user.
    if (Users::NormalName(name).isEmpty()) {
        RefuseLogin(QStringLiteral("输入的密码不正确！"));
        return;
    }
    platform::db::UseServerLogin({Users::NormalName(name), password});
    DM->DB->Close();
    try {
        DM->DB->Open();
    } catch (const platform::db::ServerError& refusal) {
        platform::db::UseServerLogin({});
        if (refusal.State() != platform::db::kWrongPassword)
            throw;
        RefuseLogin(QStringLiteral("输入的密码不正确！"));
        return;
    }
    if (!ServerSchemaFits()) {
        SetModalResult(platform::mrCancel);
        return;
    }
    const std::optional<ServerSchema::LoggedIn> login = ServerSchema::LoggedInUser(*DM->DB);
    if (!login) {
        DM->DB->Close();
        platform::db::UseServerLogin({});
        RefuseLogin(QStringLiteral("服务器接受了这个登录，但账目中没有这个用户。请与管理员联系。"));
        return;
    }
    if (login->oneTimePassword && !ReplaceOneTimePassword(login->user))
        return;
    SetCurrentUser(login->user);
    SetModalResult(platform::mrOk);
}

// A password the administrator's tool gave out once is replaced by the
// person's own before anything else.
bool TfrmLog::ReplaceOneTimePassword(const Users::User& user)
{
    platform::Desktop::Current().MessageBox(
        QStringLiteral("这是管理员发给您的一次性密码，请先设定您自己的密码，然后才能使用账目。"),
        QStringLiteral("设定密码"), platform::Icon::Information, platform::Buttons::Ok);
    frmSetPassword->SetFirstChange(user.name);
    if (frmSetPassword->ShowModal() != platform::mrOk) {
        Edt_password->setFocus();
        return false;
    }
    const Users::Refusal refusal = Users::ChangeOwnPassword(*DM->DB, user.id, frmSetPassword->NewPassword);
    if (refusal != Users::Refusal::None) {
        ShowNotice(Users::RefusalText(refusal));
        return false;
    }
    return true;
}

// A file that is missing, not ours, damaged or of a newer version is told in
// one message, with the engine's text as its detail; the window stays open and
// the next attempt opens the file again. The server's refusals go on to the
// top-level report.
bool TfrmLog::OpenUserTable()
{
    try {
        tab_user->Open();
        return true;
    } catch (const platform::Error& e) {
        // Only a file is told about here.
        if (DM->DB->FilePath().isEmpty())
            throw;
        platform::Desktop::Current().MessageBox(
            QStringLiteral("无法打开数据库文件 DB.mdb，不能登录：它不在程序目录中，或不是本程序的数据库，"
                           "或已损坏，或由更新版本的程序建立。\r请退出程序，把完好的 DB.mdb 放到程序目录中"
                           "（可在程序目录中运行 varnholt-db check 检查，用 varnholt-db restore 恢复 backup "
                           "文件夹中的备份），然后再启动程序。"),
            QStringLiteral("登录失败"), platform::Icon::Error, platform::Buttons::Ok, e.message());
        Edt_password->setFocus();
        return false;
    }
}

bool TfrmLog::LocateUser(const QString& name, const QString& password)
{
    for (int row = 0; row < tab_user->RecordCount(); ++row) {
        tab_user->MoveTo(row);
        if (SameName(tab_user->FieldByName(QStringLiteral("NAME")).AsString(), name)
            && Users::PasswordMatches(tab_user->FieldByName(QStringLiteral("PASSWORD")).AsString(), password))
            return true;
    }
    return false;
}

void TfrmLog::StoreHashOfPlainPassword()
{
    try {
        Users::HashPlainPassword(*DM->DB, CurUserID, Edt_password->text());
    } catch (const platform::Error&) {
        // The password matched: the user is in. A file that cannot take the
        // write now (read-only, full) keeps the row as it is, and the next
        // login tries again.
    }
}

void TfrmLog::btn_cancelClick() { SetModalResult(platform::mrCancel); }

void TfrmLog::Reset()
{
    Edt_username->clear();
    Edt_password->clear();
    Edt_username->setFocus();
}

void TfrmLog::Edt_usernameKeyPress(QChar& key)
{
    if (key != QChar(13))
        return;
    key = QChar();
    Edt_password->setFocus();
}

void TfrmLog::Edt_passwordKeyPress(QChar& key)
{
    if (key != QChar(13))
        return;
    key = QChar();
    btn_okClick();
}
