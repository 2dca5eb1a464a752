#pragma once

#include "data/Records.h"
#include "data/Write.h"

namespace platform::db {
class Connection;
}

// The catalogue's writes: association types, associations and subjects. Each
// runs in one transaction on the connection it is given (the data module's,
// which the writers of FinanceItem use): the rules are checked inside it (a
// row another desk changed since its command opened it, a type that still
// holds associations, counted by the database), FinanceItem's statement is
// written with its record in the audit trail, and the outcome is returned for
// the window to tell.
namespace Catalogue {

// Remembers the version of a type's or an association's row, or of a
// subject's, as the command that changes or deletes it opens its editor or
// question: a change another desk makes meanwhile is then refused.
void OpenDept(RowId id);
void OpenSubject(RowId id);

// Whether the type holds associations, counted by the database.
bool TypeHasDepts(platform::db::Connection& db, RowId typeId);

Outcome AddType(platform::db::Connection& db, const QString& name);
Outcome ModifyType(platform::db::Connection& db, RowId id, const QString& name);
Outcome DeleteType(platform::db::Connection& db, RowId id);
Outcome AddDept(platform::db::Connection& db, const Association& dept);
Outcome ModifyDept(platform::db::Connection& db, const Association& dept);
// Deletes the association with its cash-flow entries and fixed assets: all or
// nothing.
Outcome DeleteDept(platform::db::Connection& db, RowId id);
Outcome AddSubject(platform::db::Connection& db, const QString& name, const QString& inOut);
Outcome ModifySubject(platform::db::Connection& db, RowId id, const QString& name, const QString& inOut);

} // namespace Catalogue
