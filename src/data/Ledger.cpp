#include "data/Ledger.h"

#include "data/RowStamps.h"
#include "data/uClassData.h"

namespace Ledger {

namespace {
const QString kFixed = QStringLiteral("T_FIXED_ASSETS");
const QString kWaste = QStringLiteral("T_WASTE_BOOK");

// A write of one row that this desk read: refused when the row changed since.
Outcome OnRow(platform::db::Connection& db, const QString& table, RowId id, const std::function<void()>& write)
{
    return Decide(db, Account->SQLText, [&](RowId&) {
        if (!RowStamps::Unchanged(table, QString::number(id)))
            return Refusal::ChangedElsewhere;
        write();
        return Refusal::None;
    });
}
// A new entry inside the transaction of AddEntry or AddEntries: the rules for a
// new entry belong here, so that an import keeps them as one entry does.
Refusal AddOneEntry(const CashEntry& entry, RowId& added)
{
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
    return OnRow(db, kWaste, entry.id, [&] { Account->ModifyWasteEntry(entry); });
}

Outcome DeleteEntry(platform::db::Connection& db, RowId id)
{
    return OnRow(db, kWaste, id, [&] { Account->DeleteWasteEntry(id); });
}

Outcome AddAsset(platform::db::Connection& db, const Asset& asset)
{
    return Decide(db, Account->SQLText, [&](RowId& added) {
        added = Account->AddFixedAsset(asset);
        return Refusal::None;
    });
}

Outcome ModifyAsset(platform::db::Connection& db, const Asset& asset)
{
    return OnRow(db, kFixed, asset.id, [&] { Account->ModifyFixedAsset(asset); });
}

Outcome DeleteAsset(platform::db::Connection& db, RowId id)
{
    return OnRow(db, kFixed, id, [&] { Account->DeleteFixedAsset(id); });
}

} // namespace Ledger
