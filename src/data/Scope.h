#pragma once

#include "data/RowId.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace platform::db {
class Connection;
}

// Which associations a user keeps: the whole office (every association, as
// before scopes existed), or the associations listed for him in T_USER_DEPT,
// one row per user and association. A scoped user with right "1" writes the
// entries and assets of his associations only; with right "2" he reads them;
// he never changes the catalogue, the subjects, the users, backups or the
// operation log. Every read of the program is narrowed to his associations
// (Condition); on a server the server's row-level security narrows them too,
// whatever statement the user's own login sends (ServerSchema).
//
// A user's rows stay when an association of his is deleted: keys are never
// reused, and a user scoped to associations that are gone still sees none of
// the others.
namespace Scope {

// A user's associations; empty for the whole office.
std::vector<RowId> OfUser(platform::db::Connection& db, const QString& userId);
// The IDs of the users who keep chosen associations only.
QStringList ScopedUsers(platform::db::Connection& db);

// The scope of the user whose reads and writes the program runs, loaded at
// the login. Until then, and after Clear, it is the whole office, as for the
// command-line tool.
void Load(platform::db::Connection& db, const QString& userId);
void SetSession(std::vector<RowId> depts);
void Clear();
bool SessionScoped();
const std::vector<RowId>& SessionDepts();
// Whether the session may see and (with right "1") write the association's books.
bool Covers(RowId deptId);

// The condition narrowing a statement to the session's associations by the
// column that holds an association's ID: "" for the whole office, otherwise
// " AND column IN (...)".
QString Condition(const QString& column);
// The condition, without " AND", for the rows of the tree's table T_DEPT
// (alias given): a scoped session's associations and the types that hold
// them; "" for the whole office.
QString TreeCondition(const QString& alias);

// The status bar's user part: "当前用户：NAME", and for a scoped user
// "当前用户：NAME（社团：合唱团）" or "当前用户：NAME（社团：合唱团 等N个）".
QString StatusText(const QString& userName, const QStringList& deptNames);
// The names of the associations, in the order of their IDs; one that is gone
// has none.
QStringList DeptNames(platform::db::Connection& db, const std::vector<RowId>& depts);
// The names of the session's associations.
QStringList SessionDeptNames(platform::db::Connection& db);

// What a scoped user is told when he tries to change what only the office
// changes.
inline const QString kOfficeOnlyText =
    QStringLiteral("当前用户只管理自己的社团，不能修改用户、社团目录、科目、备份或操作日志。"
                   "如需修改，请由社团联合会办公室的用户登录办理。");

// The IDs of the associations with these names; the name of one that is no
// association is returned in missing.
std::vector<RowId> DeptIds(platform::db::Connection& db, const QStringList& names, QStringList& missing);

} // namespace Scope
