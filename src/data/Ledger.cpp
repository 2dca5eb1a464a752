#include "data/Ledger.h"

#include "data/Periods.h"
#include "data/Receipts.h"
#include "data/RowStamps.h"
#include "data/uClassData.h"

namespace Ledger {

namespace {
const QString kFixed = QStringLiteral("T_FIXED_ASSETS");
const QString kWaste = QStringLiteral("T_WASTE_BOOK");

// What a write of the books must not touch: the stored row (for a change or a
// deletion) and the row as written (for an addition or a change), each in its
// association's closed period.
struct Reach {
    RowId storedId = kNoRow;
    RowId deptId = kNoRow;
    QDate date;
};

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

// A write of the books: refused when the stored row changed since this desk
// read it, or when it reaches into a closed period.
Outcome Write(platform::db::Connection& db, const QString& table, const Reach& reach,
              const std::function<RowId()>& write)
{
    QDate closed;
    Outcome outcome = Decide(db, Account->SQLText, [&](RowId& added) {
        Periods::ClaimWrite(db);
        if (reach.storedId != kNoRow && !RowStamps::Unchanged(table, QString::number(reach.storedId)))
            return Refusal::ChangedElsewhere;
        closed = ClosedReach(db, table, reach);
        if (closed.isValid())
            return Refusal::PeriodClosed;
        added = write();
        return Refusal::None;
    });
    if (outcome.refusal == Refusal::PeriodClosed)
        outcome.closedUntil = closed;
    return outcome;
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
} // namespace

Outcome AddEntry(platform::db::Connection& db, const CashEntry& entry)
{
    return Write(db, kWaste, {kNoRow, entry.deptId, entry.date}, [&] {
        return WithReceipts(db, kWaste, kNoRow, entry.receipts, [&] { return Account->AddWasteEntry(entry); });
    });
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
