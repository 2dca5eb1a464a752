#include "data/Ledger.h"

#include "data/RowStamps.h"
#include "data/Scope.h"
#include "data/uClassData.h"
#include "platform/db/Query.h"

#include <optional>

namespace Ledger {

namespace {
const QString kFixed = QStringLiteral("T_FIXED_ASSETS");
const QString kWaste = QStringLiteral("T_WASTE_BOOK");

// The association a row of a book belongs to, as stored; kNoRow when the row is gone.
RowId StoredDept(platform::db::Connection& db, const QString& table, RowId id)
{
    platform::db::Query row(&db);
    row.SetSQL(QStringLiteral("SELECT DEPTID FROM ") + table + QStringLiteral(" WHERE ID=?"));
    row.SetParameters({id});
    row.Open();
    return row.Eof() ? kNoRow : row.Fields(0).AsInteger();
}

// A write of one row that this desk read: refused when the row changed since,
// and when the row, as stored or as a change would move it (newDept), belongs
// to an association outside the user's scope.
Outcome OnRow(platform::db::Connection& db, const QString& table, RowId id, std::optional<RowId> newDept,
              const std::function<void()>& write)
{
    return Decide(db, Account->SQLText, [&](RowId&) {
        if (!RowStamps::Unchanged(table, QString::number(id)))
            return Refusal::ChangedElsewhere;
        if (Scope::SessionScoped()) {
            const RowId stored = StoredDept(db, table, id);
            if (!Scope::Covers(stored) || !Scope::Covers(newDept.value_or(stored)))
                return Refusal::OutOfScope;
        }
        write();
        return Refusal::None;
    });
}

Outcome AddTo(platform::db::Connection& db, RowId dept, const std::function<RowId()>& write)
{
    return Decide(db, Account->SQLText, [&](RowId& added) {
        if (!Scope::Covers(dept))
            return Refusal::OutOfScope;
        added = write();
        return Refusal::None;
    });
}
} // namespace

Outcome AddEntry(platform::db::Connection& db, const CashEntry& entry)
{
    return AddTo(db, entry.deptId, [&] { return Account->AddWasteEntry(entry); });
}

Outcome ModifyEntry(platform::db::Connection& db, const CashEntry& entry)
{
    return OnRow(db, kWaste, entry.id, entry.deptId, [&] { Account->ModifyWasteEntry(entry); });
}

Outcome DeleteEntry(platform::db::Connection& db, RowId id)
{
    return OnRow(db, kWaste, id, std::nullopt, [&] { Account->DeleteWasteEntry(id); });
}

Outcome AddAsset(platform::db::Connection& db, const Asset& asset)
{
    return AddTo(db, asset.deptId, [&] { return Account->AddFixedAsset(asset); });
}

Outcome ModifyAsset(platform::db::Connection& db, const Asset& asset)
{
    return OnRow(db, kFixed, asset.id, asset.deptId, [&] { Account->ModifyFixedAsset(asset); });
}

Outcome DeleteAsset(platform::db::Connection& db, RowId id)
{
    return OnRow(db, kFixed, id, std::nullopt, [&] { Account->DeleteFixedAsset(id); });
}

} // namespace Ledger
