#include "data/Users.h"

#include "data/Audit.h"
#include "platform/Controls.h"
#include "platform/Conversions.h"
#include "platform/Errors.h"
#include "platform/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <algorithm>

namespace Users {

namespace {

const QString kTable = QStringLiteral("T_user");

QSqlQuery Run(platform::db::Connection& db, const QString& statement, const QVariantList& values = {})
{
    QSqlQuery query(db.Database());
    if (!query.prepare(statement))
        throw platform::DbError(query.lastError().text());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw platform::DbError(query.lastError().text());
    return query;
}

const User* Find(const std::vector<User>& users, const QString& id)
{
    const auto user = std::find_if(users.begin(), users.end(), [&](const User& u) { return u.id == id; });
    return user == users.end() ? nullptr : &*user;
}

// Whether taking the right "1" from this user leaves none with it.
bool IsLastEditor(const std::vector<User>& users, const User& user)
{
    return user.right == kEditRight
           && std::count_if(users.begin(), users.end(), [](const User& u) { return u.right == kEditRight; }) == 1;
}

// Stores a password hash for a user, with its record, in one transaction.
void StorePassword(platform::db::Connection& db, const QString& id, const QString& hash, const QString& action)
{
    platform::db::Transaction transaction(db);
    Audit::Trail trail(db, Audit::Modified(kTable, id, action));
    Run(db, QStringLiteral("UPDATE T_user SET PASSWORD=? WHERE ID=?"), {hash, id.toLongLong()});
    trail.Record();
    transaction.Commit();
}

Refusal SetPassword(platform::db::Connection& db, const QString& id, const QString& password, const QString& action)
{
    if (password.isEmpty())
        return Refusal::EmptyPassword;
    if (!Find(List(db), id))
        return Refusal::NoSuchUser;
    StorePassword(db, id, StoredPassword(password), action);
    return Refusal::None;
}

} // namespace

QString RefusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None: return QString();
    case Refusal::EmptyName:
    case Refusal::EmptyPassword: return QStringLiteral("不能输入空值！");
    case Refusal::DuplicateName: return QStringLiteral("用户名已存在，请换一个用户名！");
    case Refusal::BadRight: return QStringLiteral("用户权限只能是 1（可修改）或 2（只读）！");
    case Refusal::NoSuchUser: return QStringLiteral("没有这个用户！");
    case Refusal::DeletesSelf: return QStringLiteral("不能删除当前登录的用户！");
    case Refusal::LastEditor: return QStringLiteral("至少要保留一个权限为“可修改”的用户！");
    }
    return QString();
}

QString StoredPassword(const QString& typed) { return platform::HashPassword(typed.toCaseFolded()); }

bool PasswordMatches(const QString& stored, const QString& typed)
{
    if (platform::IsPasswordHash(stored))
        return platform::VerifyPassword(stored, typed.toCaseFolded());
    return stored.compare(typed, Qt::CaseInsensitive) == 0;
}

QString NormalName(const QString& typed) { return platform::UpperCaseEdit::ToUpperLatin(platform::Trim(typed)); }

std::vector<User> List(platform::db::Connection& db)
{
    QSqlQuery query = Run(db, QStringLiteral("SELECT ID, NAME, \"RIGHT\" FROM T_user ORDER BY ID"));
    std::vector<User> users;
    while (query.next())
        users.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return users;
}

bool NameTaken(platform::db::Connection& db, const QString& name)
{
    const QString kept = NormalName(name);
    const std::vector<User> users = List(db);
    return std::any_of(users.begin(), users.end(), [&](const User& user) {
        return platform::Trim(user.name).compare(kept, Qt::CaseInsensitive) == 0;
    });
}

bool IsPasswordOf(platform::db::Connection& db, const QString& id, const QString& typed)
{
    QSqlQuery query = Run(db, QStringLiteral("SELECT PASSWORD FROM T_user WHERE ID=?"), {id.toLongLong()});
    return query.next() && PasswordMatches(query.value(0).toString(), typed);
}

Refusal Add(platform::db::Connection& db, const QString& name, const QString& password, const QString& right)
{
    const QString kept = NormalName(name);
    if (kept.isEmpty())
        return Refusal::EmptyName;
    if (password.isEmpty())
        return Refusal::EmptyPassword;
    if (right != kEditRight && right != kReadOnlyRight)
        return Refusal::BadRight;
    const QString hash = StoredPassword(password);
    platform::db::Transaction transaction(db);
    if (NameTaken(db, kept))
        return Refusal::DuplicateName;
    Audit::Trail trail(db, Audit::Added(kTable));
    Run(db, QStringLiteral("INSERT INTO T_user (NAME, PASSWORD, \"RIGHT\") VALUES (?, ?, ?)"), {kept, hash, right});
    trail.Record();
    transaction.Commit();
    return Refusal::None;
}

Refusal SetRight(platform::db::Connection& db, const QString& id, const QString& right)
{
    if (right != kEditRight && right != kReadOnlyRight)
        return Refusal::BadRight;
    platform::db::Transaction transaction(db);
    const std::vector<User> users = List(db);
    const User* user = Find(users, id);
    if (!user)
        return Refusal::NoSuchUser;
    if (right != kEditRight && IsLastEditor(users, *user))
        return Refusal::LastEditor;
    Audit::Trail trail(db, Audit::Modified(kTable, id));
    Run(db, QStringLiteral("UPDATE T_user SET \"RIGHT\"=? WHERE ID=?"), {right, id.toLongLong()});
    trail.Record();
    transaction.Commit();
    return Refusal::None;
}

Refusal ResetPassword(platform::db::Connection& db, const QString& id, const QString& password)
{
    return SetPassword(db, id, password, Audit::kResetPassword);
}

Refusal ChangeOwnPassword(platform::db::Connection& db, const QString& id, const QString& password)
{
    return SetPassword(db, id, password, Audit::kChangePassword);
}

Refusal CheckRemove(platform::db::Connection& db, const QString& id, const QString& currentUserId)
{
    const std::vector<User> users = List(db);
    const User* user = Find(users, id);
    if (!user)
        return Refusal::NoSuchUser;
    if (id == currentUserId)
        return Refusal::DeletesSelf;
    if (IsLastEditor(users, *user))
        return Refusal::LastEditor;
    return Refusal::None;
}

Refusal Remove(platform::db::Connection& db, const QString& id, const QString& currentUserId)
{
    platform::db::Transaction transaction(db);
    if (const Refusal refusal = CheckRemove(db, id, currentUserId); refusal != Refusal::None)
        return refusal;
    Audit::Trail trail(db, Audit::Deleted(kTable, QStringLiteral("ID=") + id));
    Run(db, QStringLiteral("DELETE FROM T_user WHERE ID=?"), {id.toLongLong()});
    trail.Record();
    transaction.Commit();
    return Refusal::None;
}

void HashPlainPassword(platform::db::Connection& db, const QString& id, const QString& typed)
{
    StorePassword(db, id, StoredPassword(typed), Audit::kHashPassword);
}

} // namespace Users
