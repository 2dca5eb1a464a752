#pragma once

#include "data/Records.h"

#include <QString>

namespace Audit {
struct Change;
}

// The record writers: every INSERT, UPDATE and DELETE of the books and the
// catalogue. They build each statement from typed values: texts spliced
// quoted, IDs as their numbers, amounts as Money's text, dates of the books
// between "#" signs. Each statement runs through RunWrite on the scratch query
// with its record in the audit trail, inside the transaction the caller (a
// service of Ledger or Catalogue) has open, or else in one of its own; a
// failure raises the engine's error.

// Writes the two books of an association: fixed assets and cash-flow entries.
// The two additions return the new row's ID.
class TAccount {
public:
    RowId AddFixedAsset(const Asset& asset);
    void ModifyFixedAsset(const Asset& asset);
    void DeleteFixedAsset(RowId id);
    RowId AddWasteEntry(const CashEntry& entry);
    // New entries without receipts, many to a statement with their values
    // bound, and their records; SQLText holds the statement of one row.
    void AddWasteEntries(const QList<CashEntry>& entries);
    void ModifyWasteEntry(const CashEntry& entry);
    void DeleteWasteEntry(RowId id);

    QString SQLText;

private:
    // Runs SQLText; returns the ID of the row it added, if it added one.
    RowId Run(const Audit::Change& change);
};

// Writes the catalogue: association types, associations and subjects.
class TFinanceItem {
public:
    RowId AddDeptType(const QString& name);
    void ModifyDeptType(RowId id, const QString& name);
    void DeleteDeptType(RowId id);
    RowId AddDept(const Association& dept);
    void ModifyDept(const Association& dept);
    // Deletes the association with its cash-flow entries and fixed assets, in
    // three statements, each with its records, all or none.
    void DeleteDept(RowId id);
    RowId AddSubject(const QString& name, const QString& inOut);
    void ModifySubject(RowId id, const QString& name, const QString& inOut);

    QString SQLText;

private:
    RowId Run(const Audit::Change& change);
};

extern TAccount* Account;
extern TFinanceItem* FinanceItem;
