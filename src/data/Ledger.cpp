#include "data/Ledger.h"

#include "data/Periods.h"
#include "data/Receipts.h"
#include "data/RowStamps.h"
#include "data/Scope.h"
#include "data/uClassData.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QHash>

namespace Ledger {

namespace {
const QString kFixed = QStringLiteral("T_FIXED_ASSETS");
const QString kWaste = QStringLiteral("T_WASTE_BOOK");

// What a write of the books reaches: the stored row (for a change or a
// deletion) and the row as written (for an addition or a change).
struct Reach {
    RowId storedId = kNoRow;
    RowId deptId = kNoRow;
    QDate date;
};

// The association a row of a book belongs to, as stored; kNoRow when the row is gone.
RowId StoredDept(platform::db::Connection& db, const QString& table, RowId id)
{
    platform::db::Query row(&db);
    row.SetSQL(QStringLiteral("SELECT DEPTID FROM ") + table + QStringLiteral(" WHERE ID=?"));
    row.SetParameters({id});
    row.Open();
    return row.Eof() ? kNoRow : row.Fields(0).AsInteger();
}

// Whether the row, as stored and as written, is in the user's associations.
bool InScope(platform::db::Connection& db, const QString& table, const Reach& reach)
{
    if (!Scope::SessionScoped())
        return true;
    if (reach.storedId != kNoRow && !Scope::Covers(StoredDept(db, table, reach.storedId)))
        return false;
    return reach.deptId == kNoRow || Scope::Covers(reach.deptId);
}

// The closing date the write would reach into; invalid when it reaches none.
QDate ClosedReach(platform::db::Connection& db, const QString& table, const Reach& reach)
{
    QDate closed;
    if (reach.storedId != kNoRow)
        closed = Periods::ClosesRow(db, table, reach.storedId);
    if (!closed.isValid() && reach.deptId != kNoRow)
        closed = Periods::Closes(db, reach.deptId, reach.date);
    return closed;
}

// The rules of a write of the books, inside its transaction: refused when the
// stored row changed since this desk read it, when the row is outside the
// user's associations, or when it reaches into a closed period (`closed`).
// Where a round trip costs, the closed period is left to the schema's triggers,
// which refuse the write itself in the same round trip (see Run).
Refusal Check(platform::db::Connection& db, const QString& table, const Reach& reach, QDate& closed)
{
    if (reach.storedId != kNoRow && !RowStamps::Unchanged(table, QString::number(reach.storedId)))
        return Refusal::ChangedElsewhere;
    if (!InScope(db, table, reach))
        return Refusal::OutOfScope;
    if (db.GetEngine().RoundTripsCost())
        return Refusal::None;
    closed = ClosedReach(db, table, reach);
    return closed.isValid() ? Refusal::PeriodClosed : Refusal::None;
}

// Runs a write of the books in one transaction; a refusal for a closed period
// carries the closing date. A write the schema's triggers refused for a closed
// period, after the transaction is rolled back, is the same refusal, with the
// closing date the write reaches into.
Outcome Run(platform::db::Connection& db, const QString& table, const Reach& reach,
            const std::function<Refusal(RowId& added, QDate& closed)>& write)
{
    QDate closed;
    Outcome outcome = Decide(db, Account->SQLText, [&](RowId& added) {
        Periods::ClaimWrite(db);
        return write(added, closed);
    });
    if (outcome.refusal == Refusal::Failed && Periods::IsClosedRefusal(outcome.error)) {
        closed = ClosedReach(db, table, reach);
        if (closed.isValid()) {
            outcome = Outcome();
            outcome.refusal = Refusal::PeriodClosed;
        }
    }
    if (outcome.refusal == Refusal::PeriodClosed)
        outcome.closedUntil = closed;
    return outcome;
}

Outcome Write(platform::db::Connection& db, const QString& table, const Reach& reach,
              const std::function<RowId()>& write)
{
    return Run(db, table, reach, [&](RowId& added, QDate& closed) {
        if (const Refusal refusal = Check(db, table, reach, closed); refusal != Refusal::None)
            return refusal;
        added = write();
        return Refusal::None;
    });
}

RowId Nothing(const std::function<void()>& write)
{
    write();
    return kNoRow;
}

// The row written, then the receipts that came with it.
RowId WithReceipts(platform::db::Connection& db, const QString& table, RowId id,
                   const std::vector<Receipts::File>& receipts, const std::function<RowId()>& write)
{
    const RowId added = write();
    Receipts::AttachInTransaction(db, table, id == kNoRow ? added : id, receipts);
    return added;
}

// The row's receipts first, then the row, in the one transaction.
RowId Deleting(platform::db::Connection& db, const QString& table, RowId id, const std::function<void()>& write)
{
    Receipts::DeleteOfRows(db, table, QStringLiteral("ID=") + QString::number(id));
    return Nothing(write);
}

// The rules of a new entry, for each entry of a batch in turn, as AddEntry
// checks them (the user's associations, then the closed period), with each
// association's closing date read once: the transaction has claimed the right
// to write, so no closing changes meanwhile.
Refusal CheckNewEntries(platform::db::Connection& db, const QList<CashEntry>& entries, QDate& closed)
{
    QHash<RowId, QDate> closings;
    for (const CashEntry& entry : entries) {
        if (!InScope(db, kWaste, {kNoRow, entry.deptId, entry.date}))
            return Refusal::OutOfScope;
        auto closing = closings.constFind(entry.deptId);
        if (closing == closings.constEnd())
            closing = closings.insert(entry.deptId, Periods::ClosedUntil(db, entry.deptId));
        if (closing->isValid() && entry.date.isValid() && entry.date <= *closing) {
            closed = *closing;
            return Refusal::PeriodClosed;
        }
    }
    return Refusal::None;
}

// A new entry inside the transaction of AddEntry.
Refusal AddOneEntry(platform::db::Connection& db, const CashEntry& entry, RowId& added, QDate& closed)
{
    if (const Refusal refusal = Check(db, kWaste, {kNoRow, entry.deptId, entry.date}, closed);
        refusal != Refusal::None)
        return refusal;
    added = WithReceipts(db, kWaste, kNoRow, entry.receipts, [&] { return Account->AddWasteEntry(entry); });
    return Refusal::None;
}
} // namespace

Outcome AddEntry(platform::db::Connection& db, const CashEntry& entry)
{
    return Run(db, kWaste, {kNoRow, entry.deptId, entry.date},
               [&](RowId& added, QDate& closed) { return AddOneEntry(db, entry, added, closed); });
}

Outcome AddEntries(platform::db::Connection& db, const EntryBatch& batch)
{
    bool writingEntries = false;
    // Each entry's closed period is checked before the batch is written.
    Outcome outcome = Run(db, kWaste, {}, [&](RowId& added, QDate& closed) {
        // Subjects are the office's to make.
        if (!batch.newSubjects.isEmpty() && Scope::SessionScoped())
            return Refusal::OfficeOnly;
        QList<RowId> subjectIds;
        for (const EntryBatch::Subject& subject : batch.newSubjects)
            subjectIds.append(FinanceItem->AddSubject(subject.name, subject.inOut));
        writingEntries = true;
        QList<CashEntry> entries = batch.entries;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const int newSubject = batch.newSubjectOf.value(i, -1);
            if (newSubject >= 0)
                entries[i].typeId = subjectIds.at(newSubject);
        }
        if (const Refusal refusal = CheckNewEntries(db, entries, closed); refusal != Refusal::None)
            return refusal;
        Account->AddWasteEntries(entries);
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
    return Write(db, kWaste, {entry.id, entry.deptId, entry.date}, [&] {
        return WithReceipts(db, kWaste, entry.id, entry.receipts,
                            [&] { return Nothing([&] { Account->ModifyWasteEntry(entry); }); });
    });
}

Outcome DeleteEntry(platform::db::Connection& db, RowId id)
{
    return Write(db, kWaste, {id, kNoRow, QDate()},
                 [&] { return Deleting(db, kWaste, id, [&] { Account->DeleteWasteEntry(id); }); });
}

Outcome AddAsset(platform::db::Connection& db, const Asset& asset)
{
    return Write(db, kFixed, {kNoRow, asset.deptId, asset.date}, [&] {
        return WithReceipts(db, kFixed, kNoRow, asset.receipts, [&] { return Account->AddFixedAsset(asset); });
    });
}

Outcome ModifyAsset(platform::db::Connection& db, const Asset& asset)
{
    return Write(db, kFixed, {asset.id, asset.deptId, asset.date}, [&] {
        return WithReceipts(db, kFixed, asset.id, asset.receipts,
                            [&] { return Nothing([&] { Account->ModifyFixedAsset(asset); }); });
    });
}

Outcome DeleteAsset(platform::db::Connection& db, RowId id)
{
    return Write(db, kFixed, {id, kNoRow, QDate()},
                 [&] { return Deleting(db, kFixed, id, [&] { Account->DeleteFixedAsset(id); }); });
}

} // namespace Ledger
