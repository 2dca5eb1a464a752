#include "data/Scope.h"

#include "data/Audit.h"
#include "data/Users.h"
#include "data/Write.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <algorithm>

namespace Scope {

namespace {

const QString kTable = QStringLiteral("T_USER_DEPT");

std::vector<RowId> s_depts;
bool s_scoped = false;

QString IdList(const std::vector<RowId>& ids)
{
    QStringList texts;
    for (RowId id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

std::vector<RowId> Ids(platform::db::Connection& db, const QString& statement, const QVariantList& values = {})
{
    platform::db::Query query(&db);
    query.SetSQL(statement);
    query.SetParameters(values);
    query.Open();
    std::vector<RowId> ids;
    for (query.First(); !query.Eof(); query.Next())
        ids.push_back(query.Fields(0).AsInteger());
    return ids;
}

} // namespace

std::vector<RowId> OfUser(platform::db::Connection& db, const QString& userId)
{
    return Ids(db, QStringLiteral("SELECT DEPTID FROM T_USER_DEPT WHERE USER_ID=? ORDER BY DEPTID"),
               {userId.toLongLong()});
}

QStringList ScopedUsers(platform::db::Connection& db)
{
    QStringList users;
    for (RowId id : Ids(db, QStringLiteral("SELECT DISTINCT USER_ID FROM T_USER_DEPT")))
        users << QString::number(id);
    return users;
}

void Load(platform::db::Connection& db, const QString& userId) { SetSession(OfUser(db, userId)); }

void SetSession(std::vector<RowId> depts)
{
    s_scoped = !depts.empty();
    s_depts = std::move(depts);
}

void Clear() { SetSession({}); }

bool SessionScoped() { return s_scoped; }

const std::vector<RowId>& SessionDepts() { return s_depts; }

bool Covers(RowId deptId)
{
    return !s_scoped || std::find(s_depts.begin(), s_depts.end(), deptId) != s_depts.end();
}

QString Condition(const QString& column)
{
    if (!s_scoped)
        return QString();
    return QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + IdList(s_depts) + QLatin1Char(')');
}

QString TreeCondition(const QString& alias)
{
    if (!s_scoped)
        return QString();
    const QString ids = IdList(s_depts);
    return QStringLiteral("(%1.ID IN (%2) OR %1.ID IN (SELECT UPID FROM T_DEPT WHERE ID IN (%2)))").arg(alias, ids);
}

QString StatusText(const QString& userName, const QStringList& deptNames)
{
    QString text = QStringLiteral("当前用户：") + userName;
    if (deptNames.size() == 1)
        text += QStringLiteral("（社团：%1）").arg(deptNames.first());
    else if (deptNames.size() > 1)
        text += QStringLiteral("（社团：%1 等%2个）").arg(deptNames.first()).arg(deptNames.size());
    return text;
}

QStringList DeptNames(platform::db::Connection& db, const std::vector<RowId>& depts)
{
    QStringList names;
    if (depts.empty())
        return names;
    platform::db::Query query(&db);
    query.SetSQL(QStringLiteral("SELECT NAME FROM T_DEPT WHERE UPID>0 AND ID IN (") + IdList(depts)
                 + QStringLiteral(") ORDER BY ID"));
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
        names << query.Fields(0).AsString();
    return names;
}

QStringList SessionDeptNames(platform::db::Connection& db) { return DeptNames(db, s_depts); }

QString RefusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None: return QString();
    case Refusal::OfficeOnly:
        return QStringLiteral("当前用户只管理自己的社团，不能修改用户、社团目录、科目、备份或操作日志。"
                              "如需修改，请由社团联合会办公室的用户登录办理。");
    case Refusal::NoSuchUser: return QStringLiteral("没有这个用户！");
    case Refusal::NoSuchDept: return QStringLiteral("所选的社团不存在，请重新选择！");
    case Refusal::LastEditor:
        return QStringLiteral("至少要保留一个管理全部社团、权限为“可修改”的用户！");
    }
    return QString();
}

namespace {

// Whether the user is the last whole-office user of right "1" that would be
// left once he keeps chosen associations only.
bool IsLastOfficeEditor(platform::db::Connection& db, const QString& userId)
{
    const QStringList scoped = ScopedUsers(db);
    int officeEditors = 0;
    bool isOne = false;
    for (const Users::User& user : Users::List(db)) {
        if (user.right != Users::kEditRight || scoped.contains(user.id))
            continue;
        ++officeEditors;
        isOne = isOne || user.id == userId;
    }
    return isOne && officeEditors == 1;
}

void Write(platform::db::Connection& db, const QString& statement, const Audit::Change& change)
{
    platform::db::Query query(&db);
    RunWrite(&query, statement, change);
}

} // namespace

Refusal SetDepts(platform::db::Connection& db, const QString& userId, const std::vector<RowId>& depts)
{
    if (SessionScoped())
        return Refusal::OfficeOnly;
    platform::db::Transaction transaction(db);
    const std::vector<Users::User> users = Users::List(db);
    if (std::none_of(users.begin(), users.end(), [&](const Users::User& user) { return user.id == userId; }))
        return Refusal::NoSuchUser;
    std::vector<RowId> wanted = depts;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (!wanted.empty()) {
        const std::vector<RowId> known = Ids(db, QStringLiteral("SELECT ID FROM T_DEPT WHERE UPID>0 AND ID IN (")
                                                     + IdList(wanted) + QLatin1Char(')'));
        if (known.size() != wanted.size())
            return Refusal::NoSuchDept;
        if (IsLastOfficeEditor(db, userId))
            return Refusal::LastEditor;
    }
    const std::vector<RowId> now = OfUser(db, userId);
    const QString user = QString::number(userId.toLongLong());
    for (RowId dept : now) {
        if (!std::binary_search(wanted.begin(), wanted.end(), dept))
            Write(db, QStringLiteral("DELETE FROM T_USER_DEPT WHERE USER_ID=%1 AND DEPTID=%2").arg(user).arg(dept),
                  Audit::Deleted(kTable, QStringLiteral("USER_ID=%1 AND DEPTID=%2").arg(user).arg(dept)));
    }
    for (RowId dept : wanted) {
        if (std::find(now.begin(), now.end(), dept) == now.end())
            Write(db, QStringLiteral("INSERT INTO T_USER_DEPT (USER_ID, DEPTID) VALUES (%1, %2)").arg(user).arg(dept),
                  Audit::Added(kTable));
    }
    transaction.Commit();
    return Refusal::None;
}

std::vector<RowId> DeptIds(platform::db::Connection& db, const QStringList& names, QStringList& missing)
{
    std::vector<RowId> ids;
    for (const QString& name : names) {
        const std::vector<RowId> found =
            Ids(db, QStringLiteral("SELECT ID FROM T_DEPT WHERE UPID>0 AND NAME=? ORDER BY ID"), {name});
        if (found.empty())
            missing << name;
        else
            ids.push_back(found.front());
    }
    return ids;
}

} // namespace Scope
