#pragma once

#include "data/RowId.h"

#include <QString>

#include <vector>

namespace platform::db {
class Connection;
}

// The office's changes of the users' scopes (see Scope): each in one
// transaction, every row of T_USER_DEPT added or removed recorded in the audit
// trail.
namespace UserScopes {

// Why a change of a user's scope is refused.
enum class Refusal {
    None,
    OfficeOnly,   // the user logged in keeps chosen associations only
    NoSuchUser,
    NoSuchDept,   // an ID that is no association (a type, or none)
    LastEditor,   // no whole-office user of right "1" would be left
};
QString RefusalText(Refusal refusal);

// Gives the user these associations (empty: the whole office).
Refusal SetDepts(platform::db::Connection& db, const QString& userId, const std::vector<RowId>& depts);

} // namespace UserScopes
