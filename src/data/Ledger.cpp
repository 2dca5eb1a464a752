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

// A new entry inside the transaction of AddEntry or AddEntries: the rules for a
// new entry belong here, so that an import keeps them as one entry does.
Refusal AddOneEntry(const CashEntry& entry, RowId& added)
{
    if (!Scope::Covers(entry.deptId))
        return Refusal::OutOfScope;
    added = Account->AddWasteEntry(entry);
    return Refusal::None;
}
} // namespace

Outcome AddEntry(platform::db::Connection& db, const CashEntry& entry)
{
    return Decide(db, Account->SQLText, [&](RowId& added) { return AddOneEntry(entry, added); });
}

Outcome AddEntries(platform::db::Connection& db, const EntryBatch& batch)
{
    bool writingEntries = false;
    Outcome outcome = Decide(db, Account->SQLText, [&](RowId& added) {
        // Subjects are the office's to make.
        if (!batch.newSubjects.isEmpty() && Scope::SessionScoped())
            return Refusal::OfficeOnly;
        QList<RowId> subjectIds;
        for (const EntryBatch::Subject& subject : batch.newSubjects)
            subjectIds.append(FinanceItem->AddSubject(subject.name, subject.inOut));
        writingEntries = true;
        for (qsizetype i = 0; i < batch.entries.size(); ++i) {
            CashEntry entry = batch.entries[i];
            const int newSubject = batch.newSubjectOf.value(i, -1);
            if (newSubject >= 0)
                entry.typeId = subjectIds.at(newSubject);
            if (const Refusal refusal = AddOneEntry(entry, added); refusal != Refusal::None)
                return refusal;
        }
        added = kNoRow;
        return Refusal::None;
    });
    // A failure while the subjects were created names the subject's statement.
    if (outcome.refusal == Refusal::Failed && !writingEntries)
        outcome.statement = FinanceItem->SQLText;
    return outcome;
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
