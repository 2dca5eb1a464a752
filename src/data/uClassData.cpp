/*
 * Builds the SQL text for each change to fixed assets, cash-book entries, associations and their
 * types, and subjects, and runs it on the data module's scratch query through RunWrite, with the
 * audit change that fits. Each method first stores its statement in SQLText and then calls Run, so
 * SQLText always holds the statement run last. Additions return the new row's key, which RunWrite
 * reads back as text. Only AddWasteEntries and DeleteDept manage a transaction themselves; the
 * other methods rely on RunWrite's.
 */
#include "data/uClassData.h"

#include "data/Audit.h"
#include "data/SqlText.h"
#include "data/Write.h"
#include "data/dbmodule.h"
#include "platform/db/Query.h"
#include "platform/Conversions.h"

// Both start null and must be set before any method that reaches them is used.
TAccount* Account = nullptr;
TFinanceItem* FinanceItem = nullptr;

namespace {
// Table names handed to the audit trail; they match the tables the statements name.
const QString kDept = QStringLiteral("T_DEPT");
const QString kFixed = QStringLiteral("T_FIXED_ASSETS");
const QString kWaste = QStringLiteral("T_WASTE_BOOK");
const QString kSubject = QStringLiteral("T_WASTE_BOOK_TYPE");

// A key as decimal text, e.g. 42 gives "42".
QString Id(RowId id) { return QString::number(id); }
// The text of platform::DateToStr between # signs, the form the date columns of the assets and the
// cash book are written in.
QString DateLiteral(const QDate& date) { return QLatin1Char('#') + platform::DateToStr(date) + QLatin1Char('#'); }

// RunWrite gives "" for statements that add nothing, and toInt of "" is 0, so only additions
// return a real key.
RowId RunOnScratch(const QString& statement, const Audit::Change& change)
{
    return RunWrite(DM->temQry, statement, change).toInt();
}

} // namespace

RowId TAccount::Run(const Audit::Change& change) { return RunOnScratch(SQLText, change); }

RowId TAccount::AddFixedAsset(const Asset& asset)
{
    // Text fields go through QuotedStr, while keys and the value's text go in unquoted.
    SQLText = QStringLiteral("INSERT INTO T_FIXED_ASSETS([DEPTID],[NAME],[STATUS],[FIRST_PRICE],[MEMO1],[BEGIN_USE_DATE]) VALUES(")
              + Id(asset.deptId) + QLatin1Char(',') + QuotedStr(asset.name) + QLatin1Char(',')
              + QuotedStr(asset.status) + QLatin1Char(',') + asset.value.ToText() + QLatin1Char(',')
              + QuotedStr(asset.memo) + QLatin1Char(',') + DateLiteral(asset.date) + QLatin1Char(')');
    // The audit change names only the table; the new key comes back from RunWrite.
    return Run(Audit::Added(kFixed));
}

void TAccount::ModifyFixedAsset(const Asset& asset)
{
    // Empty remarks of a changed asset are stored as one blank.
    const QString storedMemo = asset.memo.isEmpty() ? QStringLiteral(" ") : asset.memo;
    SQLText = QStringLiteral("UPDATE T_FIXED_ASSETS SET [DEPTID]=") + Id(asset.deptId)
              + QStringLiteral(",[NAME]=") + QuotedStr(asset.name) + QStringLiteral(",[STATUS]=")
              + QuotedStr(asset.status) + QStringLiteral(",[FIRST_PRICE]=") + asset.value.ToText()
              + QStringLiteral(",[MEMO1]=") + QuotedStr(storedMemo)
              + QStringLiteral(",[BEGIN_USE_DATE]=") + DateLiteral(asset.date)
              + QStringLiteral(" WHERE ID=") + Id(asset.id);
    // A change is recorded under the row's key as text.
    Run(Audit::Modified(kFixed, Id(asset.id)));
}

void TAccount::DeleteFixedAsset(RowId id)
{
    SQLText = QStringLiteral("DELETE FROM T_FIXED_ASSETS WHERE ID=") + Id(id);
    // A deletion is recorded under the same condition as its WHERE clause, so the trail covers
    // exactly the rows removed.
    Run(Audit::Deleted(kFixed, QStringLiteral("ID=") + Id(id)));
}

RowId TAccount::AddWasteEntry(const CashEntry& entry)
{
    SQLText = QStringLiteral("INSERT INTO T_WASTE_BOOK([DEPTID],[DATE],[TYPEID],[AMOUNT],[MEMO1]) VALUES(")
              + Id(entry.deptId) + QLatin1Char(',') + DateLiteral(entry.date) + QLatin1Char(',')
              + Id(entry.typeId) + QLatin1Char(',') + entry.amount.ToText() + QLatin1Char(',')
              + QuotedStr(entry.memo) + QLatin1Char(')');
    return Run(Audit::Added(kWaste));
}

void TAccount::AddWasteEntries(const QList<CashEntry>& entries)
{
    constexpr int kColumns = 5;
    // With, say, 100 placeholders allowed per statement, each INSERT carries 20 rows, so 45
    // entries take statements of 20, 20 and 5 rows.
    constexpr int kRowsPerStatement = platform::db::kPlaceholdersPerStatement / kColumns;
    platform::db::Query& insert = *DM->temQry;
    // One transaction covers the key read, every batch and the trail.
    OwnTransaction transaction(*DM->DB);
    // The rows added are those after the last key: the transaction holds the
    // right to write.
    insert.Close();
    insert.SetSQL(QStringLiteral("SELECT MAX(ID) FROM T_WASTE_BOOK"));
    insert.Open();
    const QString last = QString::number(insert.Fields(0).AsInteger());
    insert.Close();
    // E.g. a highest key of 120 gives the condition "ID>120".
    Audit::Trail trail(*DM->DB, Audit::AddedRows(kWaste, QStringLiteral("ID>") + last));
    for (qsizetype first = 0; first < entries.size(); first += kRowsPerStatement) {
        // Every batch is full except the last, which takes whatever remains.
        const qsizetype rows = qMin<qsizetype>(kRowsPerStatement, entries.size() - first);
        QVariantList values;
        values.reserve(rows * kColumns);
        for (qsizetype i = first; i < first + rows; ++i) {
            const CashEntry& entry = entries.at(i);
            // Parameters bypass RunWrite's check on the statement text, so the only text field is
            // checked here.
            RefuseNul(entry.memo);
            // As the literals of AddWasteEntry are stored: the amount as its
            // text, which the engine reads as a number of the column's type.
            values << QVariant(qint64(entry.deptId)) << platform::DateToIso(entry.date)
                   << QVariant(qint64(entry.typeId)) << entry.amount.ToText() << entry.memo;
        }
        // A failure names the statement of one row: thousands of placeholders tell nothing more.
        SQLText = QStringLiteral("INSERT INTO T_WASTE_BOOK([DEPTID],[DATE],[TYPEID],[AMOUNT],[MEMO1]) VALUES (?,?,?,?,?)");
        // One group of placeholders sits in SQLText, and rows - 1 more are added, e.g. 3 rows give
        // 3 groups and 15 values.
        insert.SetSQL(SQLText + QStringLiteral(",(?,?,?,?,?)").repeated(rows - 1));
        insert.SetParameters(std::move(values));
        insert.ExecSQL();
    }
    // Recorded once for all batches. With no entries, no INSERT runs, but the record and the
    // commit still happen.
    trail.Record();
    transaction.Commit();
}

void TAccount::ModifyWasteEntry(const CashEntry& entry)
{
    SQLText = QStringLiteral("UPDATE T_WASTE_BOOK SET [DEPTID]=") + Id(entry.deptId)
              + QStringLiteral(",[DATE]=") + DateLiteral(entry.date) + QStringLiteral(",[TYPEID]=")
              + Id(entry.typeId) + QStringLiteral(",[AMOUNT]=") + entry.amount.ToText()
              + QStringLiteral(",[MEMO1]=") + QuotedStr(entry.memo) + QStringLiteral(" WHERE ID=") + Id(entry.id);
    Run(Audit::Modified(kWaste, Id(entry.id)));
}

void TAccount::DeleteWasteEntry(RowId id)
{
    SQLText = QStringLiteral("DELETE FROM T_WASTE_BOOK WHERE ID=") + Id(id);
    Run(Audit::Deleted(kWaste, QStringLiteral("ID=") + Id(id)));
}

RowId TFinanceItem::Run(const Audit::Change& change) { return RunOnScratch(SQLText, change); }

RowId TFinanceItem::AddDeptType(const QString& name)
{
    // A type is a T_DEPT row whose UPID is 0; AddDept puts the type's ID in an association's UPID.
    SQLText = QStringLiteral("INSERT INTO T_DEPT(NAME,UPID) VALUES (") + QuotedStr(name)
              + QStringLiteral(",0)");
    return Run(Audit::Added(kDept));
}

void TFinanceItem::ModifyDeptType(RowId id, const QString& name)
{
    SQLText = QStringLiteral("UPDATE T_DEPT SET NAME=") + QuotedStr(name)
              + QStringLiteral(" WHERE ID=") + Id(id);
    Run(Audit::Modified(kDept, Id(id)));
}

// Removes only this T_DEPT row; rows whose UPID names it are not touched here.
void TFinanceItem::DeleteDeptType(RowId id)
{
    SQLText = QStringLiteral("DELETE FROM T_DEPT WHERE ID=") + Id(id);
    Run(Audit::Deleted(kDept, QStringLiteral("ID=") + Id(id)));
}

RowId TFinanceItem::AddDept(const Association& dept)
{
    // Unlike the assets and the cash book, the founding date is stored as quoted text.
    SQLText = QStringLiteral("INSERT INTO T_DEPT(NAME,UPID,MANAGER,MANAGER_TEL,BASIC_THING,FOUND_DATE) VALUES (")
              + QuotedStr(dept.name) + QLatin1Char(',') + Id(dept.typeId) + QLatin1Char(',')
              + QuotedStr(dept.manager) + QLatin1Char(',') + QuotedStr(dept.managerTel) + QLatin1Char(',')
              + QuotedStr(dept.basicThing) + QLatin1Char(',') + QuotedStr(platform::DateToStr(dept.foundDate))
              + QLatin1Char(')');
    return Run(Audit::Added(kDept));
}

void TFinanceItem::ModifyDept(const Association& dept)
{
    SQLText = QStringLiteral("UPDATE T_DEPT SET NAME=") + QuotedStr(dept.name) + QStringLiteral(",UPID=")
              + Id(dept.typeId) + QStringLiteral(",MANAGER=") + QuotedStr(dept.manager)
              + QStringLiteral(",MANAGER_TEL=") + QuotedStr(dept.managerTel)
              + QStringLiteral(",BASIC_THING=") + QuotedStr(dept.basicThing)
              + QStringLiteral(",FOUND_DATE=") + QuotedStr(platform::DateToStr(dept.foundDate))
              + QStringLiteral(" WHERE ID=") + Id(dept.id);
    Run(Audit::Modified(kDept, Id(dept.id)));
}

void TFinanceItem::DeleteDept(RowId id)
{
    // All three or none: in the caller's transaction, or in one of its own.
    OwnTransaction transaction(*DM->DB);
    SQLText = QStringLiteral("DELETE FROM T_WASTE_BOOK WHERE DEPTID=") + Id(id);
    Run(Audit::Deleted(kWaste, QStringLiteral("DEPTID=") + Id(id)));
    SQLText = QStringLiteral("DELETE FROM T_FIXED_ASSETS WHERE DEPTID=") + Id(id);
    Run(Audit::Deleted(kFixed, QStringLiteral("DEPTID=") + Id(id)));
    SQLText = QStringLiteral("DELETE FROM T_DEPT WHERE ID=") + Id(id);
    Run(Audit::Deleted(kDept, QStringLiteral("ID=") + Id(id)));
    transaction.Commit();
}

RowId TFinanceItem::AddSubject(const QString& name, const QString& inOut)
{
    // IN_OUT is stored as the quoted text it is given.
    SQLText = QStringLiteral("INSERT INTO T_WASTE_BOOK_TYPE([NAME],IN_OUT) VALUES(") + QuotedStr(name)
              + QLatin1Char(',') + QuotedStr(inOut) + QLatin1Char(')');
    return Run(Audit::Added(kSubject));
}

void TFinanceItem::ModifySubject(RowId id, const QString& name, const QString& inOut)
{
    // Only the name and IN_OUT change; the key stays the same.
    SQLText = QStringLiteral("UPDATE T_WASTE_BOOK_TYPE SET [NAME]=") + QuotedStr(name)
              + QStringLiteral(",IN_OUT=") + QuotedStr(inOut) + QStringLiteral(" WHERE ID=") + Id(id);
    Run(Audit::Modified(kSubject, Id(id)));
}
