#pragma once

#include <QString>

namespace Audit {
struct Change;
}

// The record writers: every INSERT, UPDATE and DELETE of the program but the
// password change. Values arrive as texts; texts are spliced quoted, IDs and
// typed numbers bare, dates of the books between "#" signs. Each statement runs
// through ExecQuery on the scratch query, in a transaction of its own together
// with its record in the audit trail.

// Writes the two books of an association: fixed assets and cash-flow entries.
// The two additions return the new row's ID, "" when nothing was added.
class TAccount {
public:
    QString AddFixedAsset(const QString& deptID, const QString& name, const QString& status,
                       const QString& value, const QString& memo, const QString& date);
    void ModifyFixedAsset(const QString& id, const QString& deptID, const QString& name,
                          const QString& status, const QString& value, const QString& memo,
                          const QString& date);
    void DeleteFixedAsset(const QString& id);
    QString AddWasteEntry(const QString& deptID, const QString& date, const QString& typeID,
                       const QString& amount, const QString& memo);
    void ModifyWasteEntry(const QString& id, const QString& deptID, const QString& date,
                          const QString& typeID, const QString& amount, const QString& memo);
    void DeleteWasteEntry(const QString& id);

    QString SQLText;

private:
    // Runs SQLText; returns the ID of the row it added, if it added one.
    QString Run(const Audit::Change& change);
};

// Writes the catalogue: association types, associations and subjects.
class TFinanceItem {
public:
    void AddDeptType(const QString& name);
    void ModifyDeptType(const QString& id, const QString& name);
    void DeleteDeptType(const QString& id);
    void AddDept(const QString& name, const QString& typeID, const QString& manager,
                 const QString& managerTel, const QString& basicThing, const QString& foundDate);
    void ModifyDept(const QString& id, const QString& name, const QString& typeID,
                    const QString& manager, const QString& managerTel,
                    const QString& basicThing, const QString& foundDate);
    // Deletes the association with its cash-flow entries and fixed assets, all or
    // nothing, in one transaction.
    void DeleteDept(const QString& id);
    void AddSubject(const QString& name, const QString& inOut);
    void ModifySubject(const QString& id, const QString& name, const QString& inOut);

    QString SQLText;

private:
    void Run(const Audit::Change& change);
    void Execute(const QString& statement, const Audit::Change& change);
    enum class Deletion { Done, ChangedElsewhere, Failed };
    // The three deletions of DeleteDept, each with its records, in one
    // transaction, unless another desk changed or deleted the association since
    // this one read it; on a failure the engine's reason, and nothing deleted.
    Deletion DeleteDeptRows(const QString& id, QString& failure);
};

extern TAccount* Account;
extern TFinanceItem* FinanceItem;
