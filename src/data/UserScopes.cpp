/*
 * Applies the office's change of one user's associations. SetDepts refuses a scoped session, an
 * unknown user, IDs that are no association and the loss of the last whole-office editor, all
 * inside one transaction; then it writes only the difference between the rows T_USER_DEPT holds
 * and the wanted set, each through RunWrite with its audit change. RefusalText turns each refusal
 * into the message shown to the user.
 */
#include "data/UserScopes.h"

#include "data/Audit.h"
#include "data/Scope.h"
#include "data/Users.h"
#include "data/Write.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QStringList>

#include <algorithm>

namespace UserScopes {

namespace {

// The table name given to the audit records of the scope rows.
const QString kTable = QStringLiteral("T_USER_DEPT");

} // namespace

QString RefusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None: return QString();
    case Refusal::OfficeOnly: return Scope::kOfficeOnlyText;
    case Refusal::NoSuchUser: return QStringLiteral("没有这个用户！");
    case Refusal::NoSuchDept: return QStringLiteral("所选的社团不存在，请重新选择！");
    case Refusal::LastEditor:
        return QStringLiteral("至少要保留一个管理全部社团、权限为“可修改”的用户！");
    }
    // Reached only for a value outside the enum; gives an empty text.
    return QString();
}

namespace {

// Whether the user is the last whole-office user of right "1" that would be
// left once he keeps chosen associations only.
bool IsLastOfficeEditor(platform::db::Connection& db, const QString& userId)
{
    // Counts users with right "1" who have no row in T_USER_DEPT. With editors A (whole office)
    // and B (scoped), the count is 1, and asking about A gives true.
    const QStringList scoped = Scope::ScopedUsers(db);
    int officeEditors = 0;
    bool isOne = false;
    for (const Users::User& user : Users::List(db)) {
        if (user.right != Users::kEditRight || scoped.contains(user.id))
            continue;
        ++officeEditors;
        // Only the last whole-office editor is refused; one of several passes.
        isOne = isOne || user.id == userId;
    }
    return isOne && officeEditors == 1;
}

// Each write gets its own Query, and RunWrite records the given audit change with the statement.
void Write(platform::db::Connection& db, const QString& statement, const Audit::Change& change)
{
    platform::db::Query query(&db);
    RunWrite(&query, statement, change);
}

} // namespace

Refusal SetDepts(platform::db::Connection& db, const QString& userId, const std::vector<RowId>& depts)
{
    // Checked first, before the transaction and any read.
    if (Scope::SessionScoped())
        return Refusal::OfficeOnly;
    // The checks and the writes run in one transaction, so they see the same rows; a refusal
    // returns without Commit.
    platform::db::Transaction transaction(db);
    const std::vector<Users::User> users = Users::List(db);
    if (std::none_of(users.begin(), users.end(), [&](const Users::User& user) { return user.id == userId; }))
        return Refusal::NoSuchUser;
    // Sorting and dropping duplicates turns {7,3,7} into {3,7}; the sorted order is what
    // binary_search below needs.
    std::vector<RowId> wanted = depts;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (!wanted.empty()) {
        // DeptNames yields names only for existing associations, so a shorter result means some ID
        // is a type or gone.
        if (Scope::DeptNames(db, wanted).size() != int(wanted.size()))
            return Refusal::NoSuchDept;
        // Checked only when the user becomes scoped; an empty list returns him to the whole
        // office, which never lowers the count of office editors.
        if (IsLastOfficeEditor(db, userId))
            return Refusal::LastEditor;
    }
    const std::vector<RowId> now = Scope::OfUser(db, userId);
    // The user ID is spliced into the statements as the number toLongLong gives, not as the text
    // passed in.
    const QString user = QString::number(userId.toLongLong());
    // With rows {3,5} and wanted {3,7}, row 5 is deleted here, 7 inserted below and 3 left
    // untouched.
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
    // All deletions and insertions, with their audit records, become visible together.
    transaction.Commit();
    return Refusal::None;
}

} // namespace UserScopes
