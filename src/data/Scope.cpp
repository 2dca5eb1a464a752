/*
 * Keeps the session's association scope in two file-local variables and builds SQL fragments and
 * lookups from it and from T_USER_DEPT. Load or SetSession fills the list at login; Covers,
 * Condition and TreeCondition then read it, and Clear returns the session to the whole office.
 * OfUser, ScopedUsers, DeptNames and DeptIds query the connection they are given. An empty list
 * stands for the whole office, so after any SetSession the flag and the list's emptiness agree.
 */
#include "data/Scope.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <algorithm>

namespace Scope {

namespace {

// The session's association IDs; sorted ascending when they come from OfUser, otherwise in the
// order SetSession was given.
std::vector<RowId> s_depts;
// True exactly when s_depts is non-empty; only SetSession changes it.
bool s_scoped = false;

// Joins the IDs as decimal numbers with commas, e.g. {3, 7} gives "3,7"; an empty list gives "",
// so callers guard against it.
QString IdList(const std::vector<RowId>& ids)
{
    QStringList texts;
    for (RowId id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

// Runs the statement and collects the first column of every row as an integer, in the statement's
// order; no rows give an empty vector.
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
    // The ID text is bound as an integer; toLongLong gives 0 for a text that is no number.
    return Ids(db, QStringLiteral("SELECT DEPTID FROM T_USER_DEPT WHERE USER_ID=? ORDER BY DEPTID"),
               {userId.toLongLong()});
}

QStringList ScopedUsers(platform::db::Connection& db)
{
    QStringList users;
    // DISTINCT lists a user with several associations once; the IDs are turned into decimal texts
    // to compare with the users' text IDs.
    for (RowId id : Ids(db, QStringLiteral("SELECT DISTINCT USER_ID FROM T_USER_DEPT")))
        users << QString::number(id);
    return users;
}

void Load(platform::db::Connection& db, const QString& userId) { SetSession(OfUser(db, userId)); }

void SetSession(std::vector<RowId> depts)
{
    // The flag is taken before the move, since depts is left moved-from after it.
    s_scoped = !depts.empty();
    s_depts = std::move(depts);
}

void Clear() { SetSession({}); }

bool SessionScoped() { return s_scoped; }

const std::vector<RowId>& SessionDepts() { return s_depts; }

bool Covers(RowId deptId)
{
    // An unscoped session covers every ID, even one of no association; a scoped one needs the ID
    // in its list, found by linear search.
    return !s_scoped || std::find(s_depts.begin(), s_depts.end(), deptId) != s_depts.end();
}

QString Condition(const QString& column)
{
    if (!s_scoped)
        return QString();
    // Scoped to {3,7}, Condition("W.DEPTID") gives " AND W.DEPTID IN (3,7)"; the leading " AND "
    // lets it follow an existing WHERE.
    return QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + IdList(s_depts) + QLatin1Char(')');
}

QString TreeCondition(const QString& alias)
{
    if (!s_scoped)
        return QString();
    const QString ids = IdList(s_depts);
    // Alias "D" and IDs {3,7} give "(D.ID IN (3,7) OR D.ID IN (SELECT UPID FROM T_DEPT WHERE ID IN
    // (3,7)))": the associations and the type rows above them, so the tree keeps its roots.
    return QStringLiteral("(%1.ID IN (%2) OR %1.ID IN (SELECT UPID FROM T_DEPT WHERE ID IN (%2)))").arg(alias, ids);
}

QString StatusText(const QString& userName, const QStringList& deptNames)
{
    QString text = QStringLiteral("当前用户：") + userName;
    // One name is shown whole; several show the first and the count; no names (whole office, or
    // every association gone) add nothing.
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
    // UPID>0 keeps only rows under a parent, so a type's ID or one that is gone yields no name and
    // the list can be shorter than depts; SetDepts relies on that count.
    query.SetSQL(QStringLiteral("SELECT NAME FROM T_DEPT WHERE UPID>0 AND ID IN (") + IdList(depts)
                 + QStringLiteral(") ORDER BY ID"));
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
        names << query.Fields(0).AsString();
    return names;
}

QStringList SessionDeptNames(platform::db::Connection& db) { return DeptNames(db, s_depts); }

std::vector<RowId> DeptIds(platform::db::Connection& db, const QStringList& names, QStringList& missing)
{
    std::vector<RowId> ids;
    for (const QString& name : names) {
        // Where several associations share a name, the lowest ID is taken; each name runs its own
        // query.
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
