/*
 * Runs the catalogue's writes, each through Decide with FinanceItem's statement text and a lambda
 * that returns the Refusal. Additions go through Add. Changes and deletions go through
 * CheckedOnRow, which refuses a scoped session first and then a row whose remembered stamp no
 * longer matches. OpenDept and OpenSubject must run before the matching change or deletion, so
 * that RowStamps has a version to compare against.
 */
#include "data/Catalogue.h"

#include "data/Periods.h"
#include "data/Receipts.h"
#include "data/RowStamps.h"
#include "data/Scope.h"
#include "data/uClassData.h"
#include "platform/db/Query.h"

namespace Catalogue {

namespace {
const QString kDept = QStringLiteral("T_DEPT");
const QString kSubject = QStringLiteral("T_WASTE_BOOK_TYPE");

// Only a whole-office user changes the catalogue and the subjects.
Outcome Add(platform::db::Connection& db, const std::function<RowId()>& write)
{
    // The lambda puts the new row's ID into `added` only once it has been allowed.
    return Decide(db, FinanceItem->SQLText, [&](RowId& added) {
        if (Scope::SessionScoped())
            return Refusal::OfficeOnly;
        added = write();
        return Refusal::None;
    });
}

// A write of one row that a command opened: refused for a scoped user, and
// when the row changed since.
Outcome CheckedOnRow(platform::db::Connection& db, const QString& table, RowId id,
                     const std::function<Refusal()>& write)
{
    return Decide(db, FinanceItem->SQLText, [&](RowId&) {
        if (Scope::SessionScoped())
            return Refusal::OfficeOnly;
        // The stamp check depends on OpenDept or OpenSubject having remembered this row when its
        // command opened.
        if (!RowStamps::Unchanged(table, QString::number(id)))
            return Refusal::ChangedElsewhere;
        return write();
    });
}

Outcome OnRow(platform::db::Connection& db, const QString& table, RowId id, const std::function<void()>& write)
{
    return CheckedOnRow(db, table, id, [&] {
        write();
        return Refusal::None;
    });
}
} // namespace

void OpenDept(RowId id) { RowStamps::RememberRow(kDept, QString::number(id)); }
void OpenSubject(RowId id) { RowStamps::RememberRow(kSubject, QString::number(id)); }

bool TypeHasDepts(platform::db::Connection& db, RowId typeId)
{
    platform::db::Query count(&db);
    // The count runs on the same connection as the write, so a DeleteType running inside Decide
    // sees the database's current children.
    count.SetSQL(QStringLiteral("SELECT COUNT(*) AS N FROM T_DEPT WHERE UPID=") + QString::number(typeId));
    count.Open();
    return count.FieldByName(QStringLiteral("N")).AsInteger() > 0;
}

Outcome AddType(platform::db::Connection& db, const QString& name)
{
    return Add(db, [&] { return FinanceItem->AddDeptType(name); });
}

Outcome ModifyType(platform::db::Connection& db, RowId id, const QString& name)
{
    return OnRow(db, kDept, id, [&] { FinanceItem->ModifyDeptType(id, name); });
}

Outcome DeleteType(platform::db::Connection& db, RowId id)
{
    // The row check comes before the child count, so a row that changed elsewhere is reported as
    // changed, even if it has children.
    return CheckedOnRow(db, kDept, id, [&] {
        if (TypeHasDepts(db, id))
            return Refusal::TypeHasDepts;
        FinanceItem->DeleteDeptType(id);
        return Refusal::None;
    });
}

Outcome AddDept(platform::db::Connection& db, const Association& dept)
{
    return Add(db, [&] { return FinanceItem->AddDept(dept); });
}

Outcome ModifyDept(platform::db::Connection& db, const Association& dept)
{
    return OnRow(db, kDept, dept.id, [&] { FinanceItem->ModifyDept(dept); });
}

// An association goes with its books, so not while any of them lies in its
// closed period.
Outcome DeleteDept(platform::db::Connection& db, RowId id)
{
    // Outside the lambda so the closing date found inside it can be copied into the outcome.
    QDate closed;
    Outcome outcome = CheckedOnRow(db, kDept, id, [&] {
        closed = Periods::ClosesBooksOf(db, id);
        if (closed.isValid())
            return Refusal::PeriodClosed;
        // Both books' receipt links for the association's rows go first, selected by DEPTID,
        // before FinanceItem deletes the association. All of this happens in the same decision.
        for (const QString& book : {QStringLiteral("T_WASTE_BOOK"), QStringLiteral("T_FIXED_ASSETS")})
            Receipts::DeleteOfRows(db, book, QStringLiteral("DEPTID=") + QString::number(id));
        FinanceItem->DeleteDept(id);
        return Refusal::None;
    });
    // closedUntil is filled only for a refusal caused by a closed period; any other outcome leaves
    // it as Decide returned it.
    if (outcome.refusal == Refusal::PeriodClosed)
        outcome.closedUntil = closed;
    return outcome;
}

Outcome AddSubject(platform::db::Connection& db, const QString& name, const QString& inOut)
{
    return Add(db, [&] { return FinanceItem->AddSubject(name, inOut); });
}

Outcome ModifySubject(platform::db::Connection& db, RowId id, const QString& name, const QString& inOut)
{
    return OnRow(db, kSubject, id, [&] { FinanceItem->ModifySubject(id, name, inOut); });
}

} // namespace Catalogue
