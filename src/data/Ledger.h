#pragma once

#include "data/Records.h"
#include "data/Write.h"

#include <QList>

namespace platform::db {
class Connection;
}

// The writes of an association's two books: cash-flow entries and fixed
// assets. Each runs in one transaction on the connection it is given (the data
// module's, which the writers of Account use): a change or deletion of a row
// is refused when another desk changed or deleted the row since this desk read
// the books (RowStamps), then Account's statement is written with its record
// in the audit trail. The outcome is returned for the window to tell.
namespace Ledger {

// An addition's outcome holds the new row's ID.
Outcome AddEntry(platform::db::Connection& db, const CashEntry& entry);
Outcome ModifyEntry(platform::db::Connection& db, const CashEntry& entry);
Outcome DeleteEntry(platform::db::Connection& db, RowId id);
Outcome AddAsset(platform::db::Connection& db, const Asset& asset);
Outcome ModifyAsset(platform::db::Connection& db, const Asset& asset);
Outcome DeleteAsset(platform::db::Connection& db, RowId id);

// Many new entries at once, as an import brings them: the subjects they need
// are created first, then every entry is added by the same rules as AddEntry,
// all in one transaction: all or nothing. An entry names an existing subject by
// its typeId, or one of newSubjects by its index in newSubjectOf (-1: none).
// The entries bring no receipts; they are written many to a statement.
struct EntryBatch {
    struct Subject {
        QString name;
        QString inOut;
    };
    QList<Subject> newSubjects;
    QList<CashEntry> entries;
    QList<int> newSubjectOf;
};
Outcome AddEntries(platform::db::Connection& db, const EntryBatch& batch);

} // namespace Ledger
