#include "data/uClassData.h"

#include "data/Audit.h"
#include "data/RowStamps.h"
#include "data/dbmodule.h"
#include "data/uPublic.h"
#include "platform/Desktop.h"
#include "platform/Errors.h"
#include "platform/db/Transaction.h"

TAccount* Account = nullptr;
TFinanceItem* FinanceItem = nullptr;

namespace {
const QString kDept = QStringLiteral("T_DEPT");
const QString kFixed = QStringLiteral("T_FIXED_ASSETS");
const QString kWaste = QStringLiteral("T_WASTE_BOOK");
const QString kSubject = QStringLiteral("T_WASTE_BOOK_TYPE");

QString DateLiteral(const QString& date) { return QLatin1Char('#') + date + QLatin1Char('#'); }

// A change of one row: refused when another desk changed or deleted the row
// since this one read it; the caller reads the data again, as after every write.
void ExecOnRow(const QString& statement, const QString& id, const Audit::Change& change)
{
    platform::db::Transaction transaction(*DM->DB);
    if (!RowStamps::Unchanged(change.table, id)) {
        ShowNotice(RowStamps::kChangedElsewhere);
        return;
    }
    ExecQuery(DM->temQry, statement, change);
}

} // namespace

QString TAccount::Run(const Audit::Change& change)
{
    QString added;
    ExecQuery(DM->temQry, SQLText, change, &added);
    return added;
}

QString TAccount::AddFixedAsset(const QString& deptID, const QString& name, const QString& status,
                                const QString& value, const QString& memo, const QString& date)
{
    SQLText = QStringLiteral("INSERT INTO T_FIXED_ASSETS([DEPTID],[NAME],[STATUS],[FIRST_PRICE],[MEMO1],[BEGIN_USE_DATE]) VALUES(")
              + deptID + QLatin1Char(',') + QuotedStr(name) + QLatin1Char(',') + QuotedStr(status)
              + QLatin1Char(',') + value + QLatin1Char(',') + QuotedStr(memo) + QLatin1Char(',')
              + DateLiteral(date) + QLatin1Char(')');
    return Run(Audit::Added(kFixed));
}

void TAccount::ModifyFixedAsset(const QString& id, const QString& deptID, const QString& name,
                                const QString& status, const QString& value,
                                const QString& memo, const QString& date)
{
    // Empty remarks of a changed asset are stored as one blank.
    const QString storedMemo = memo.isEmpty() ? QStringLiteral(" ") : memo;
    SQLText = QStringLiteral("UPDATE T_FIXED_ASSETS SET [DEPTID]=") + deptID
              + QStringLiteral(",[NAME]=") + QuotedStr(name) + QStringLiteral(",[STATUS]=")
              + QuotedStr(status) + QStringLiteral(",[FIRST_PRICE]=") + value
              + QStringLiteral(",[MEMO1]=") + QuotedStr(storedMemo)
              + QStringLiteral(",[BEGIN_USE_DATE]=") + DateLiteral(date)
              + QStringLiteral(" WHERE ID=") + id;
    ExecOnRow(SQLText, id, Audit::Modified(kFixed, id));
}

void TAccount::DeleteFixedAsset(const QString& id)
{
    SQLText = QStringLiteral("DELETE FROM T_FIXED_ASSETS WHERE ID=") + id;
    ExecOnRow(SQLText, id, Audit::Deleted(kFixed, QStringLiteral("ID=") + id));
}

QString TAccount::AddWasteEntry(const QString& deptID, const QString& date, const QString& typeID,
                                const QString& amount, const QString& memo)
{
    SQLText = QStringLiteral("INSERT INTO T_WASTE_BOOK([DEPTID],[DATE],[TYPEID],[AMOUNT],[MEMO1]) VALUES(")
              + deptID + QLatin1Char(',') + DateLiteral(date) + QLatin1Char(',') + typeID
              + QLatin1Char(',') + amount + QLatin1Char(',') + QuotedStr(memo) + QLatin1Char(')');
    return Run(Audit::Added(kWaste));
}

void TAccount::ModifyWasteEntry(const QString& id, const QString& deptID, const QString& date,
                                const QString& typeID, const QString& amount, const QString& memo)
{
    SQLText = QStringLiteral("UPDATE T_WASTE_BOOK SET [DEPTID]=") + deptID
              + QStringLiteral(",[DATE]=") + DateLiteral(date) + QStringLiteral(",[TYPEID]=")
              + typeID + QStringLiteral(",[AMOUNT]=") + amount + QStringLiteral(",[MEMO1]=")
              + QuotedStr(memo) + QStringLiteral(" WHERE ID=") + id;
    ExecOnRow(SQLText, id, Audit::Modified(kWaste, id));
}

void TAccount::DeleteWasteEntry(const QString& id)
{
    SQLText = QStringLiteral("DELETE FROM T_WASTE_BOOK WHERE ID=") + id;
    ExecOnRow(SQLText, id, Audit::Deleted(kWaste, QStringLiteral("ID=") + id));
}

void TFinanceItem::Run(const Audit::Change& change) { ExecQuery(DM->temQry, SQLText, change); }

void TFinanceItem::AddDeptType(const QString& name)
{
    SQLText = QStringLiteral("INSERT INTO T_DEPT(NAME,UPID) VALUES (") + QuotedStr(name)
              + QStringLiteral(",0)");
    Run(Audit::Added(kDept));
}

void TFinanceItem::ModifyDeptType(const QString& id, const QString& name)
{
    SQLText = QStringLiteral("UPDATE T_DEPT SET NAME=") + QuotedStr(name)
              + QStringLiteral(" WHERE ID=") + id;
    ExecOnRow(SQLText, id, Audit::Modified(kDept, id));
}

void TFinanceItem::DeleteDeptType(const QString& id)
{
    SQLText = QStringLiteral("DELETE FROM T_DEPT WHERE ID=") + id;
    ExecOnRow(SQLText, id, Audit::Deleted(kDept, QStringLiteral("ID=") + id));
}

void TFinanceItem::AddDept(const QString& name, const QString& typeID, const QString& manager,
                           const QString& managerTel, const QString& basicThing,
                           const QString& foundDate)
{
    SQLText = QStringLiteral("INSERT INTO T_DEPT(NAME,UPID,MANAGER,MANAGER_TEL,BASIC_THING,FOUND_DATE) VALUES (")
              + QuotedStr(name) + QLatin1Char(',') + typeID + QLatin1Char(',') + QuotedStr(manager)
              + QLatin1Char(',') + QuotedStr(managerTel) + QLatin1Char(',') + QuotedStr(basicThing)
              + QLatin1Char(',') + QuotedStr(foundDate) + QLatin1Char(')');
    Run(Audit::Added(kDept));
}

void TFinanceItem::ModifyDept(const QString& id, const QString& name, const QString& typeID,
                              const QString& manager, const QString& managerTel,
                              const QString& basicThing, const QString& foundDate)
{
    SQLText = QStringLiteral("UPDATE T_DEPT SET NAME=") + QuotedStr(name) + QStringLiteral(",UPID=")
              + typeID + QStringLiteral(",MANAGER=") + QuotedStr(manager)
              + QStringLiteral(",MANAGER_TEL=") + QuotedStr(managerTel)
              + QStringLiteral(",BASIC_THING=") + QuotedStr(basicThing)
              + QStringLiteral(",FOUND_DATE=") + QuotedStr(foundDate) + QStringLiteral(" WHERE ID=") + id;
    ExecOnRow(SQLText, id, Audit::Modified(kDept, id));
}

void TFinanceItem::Execute(const QString& statement, const Audit::Change& change)
{
    SQLText = statement;
    Audit::Trail trail(*DM->DB, change);
    DM->temQry->Close();
    DM->temQry->SetSQL(SQLText);
    DM->temQry->ExecSQL();
    trail.Record();
}

void TFinanceItem::DeleteDept(const QString& id)
{
    QString failure;
    const Deletion deletion = DeleteDeptRows(id, failure);
    if (deletion == Deletion::ChangedElsewhere)
        ShowNotice(RowStamps::kChangedElsewhere);
    else if (deletion == Deletion::Failed)
        platform::Desktop::Current().MessageBox(QStringLiteral("删除社团信息时产生错误！"),
                                                QStringLiteral("提示"), platform::Icon::Warning,
                                                platform::Buttons::Ok, failure);
}

TFinanceItem::Deletion TFinanceItem::DeleteDeptRows(const QString& id, QString& failure)
{
    // Beginning the transaction is outside the error handling: if it cannot
    // begin, nothing is deleted and the error goes to the caller.
    platform::db::Transaction transaction(*DM->DB);
    try {
        if (!RowStamps::Unchanged(kDept, id))
            return Deletion::ChangedElsewhere;
        Execute(QStringLiteral("DELETE FROM T_WASTE_BOOK WHERE DEPTID=") + id,
                Audit::Deleted(kWaste, QStringLiteral("DEPTID=") + id));
        Execute(QStringLiteral("DELETE FROM T_FIXED_ASSETS WHERE DEPTID=") + id,
                Audit::Deleted(kFixed, QStringLiteral("DEPTID=") + id));
        Execute(QStringLiteral("DELETE FROM T_DEPT WHERE ID=") + id, Audit::Deleted(kDept, QStringLiteral("ID=") + id));
        transaction.Commit();
        return Deletion::Done;
    } catch (const platform::ServerOutage&) {
        throw;  // the action ends, told once by the top-level report
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        return Deletion::Failed;  // the transaction rolls back as it ends
    }
}

void TFinanceItem::AddSubject(const QString& name, const QString& inOut)
{
    SQLText = QStringLiteral("INSERT INTO T_WASTE_BOOK_TYPE([NAME],IN_OUT) VALUES(") + QuotedStr(name)
              + QLatin1Char(',') + QuotedStr(inOut) + QLatin1Char(')');
    Run(Audit::Added(kSubject));
}

void TFinanceItem::ModifySubject(const QString& id, const QString& name, const QString& inOut)
{
    SQLText = QStringLiteral("UPDATE T_WASTE_BOOK_TYPE SET [NAME]=") + QuotedStr(name)
              + QStringLiteral(",IN_OUT=") + QuotedStr(inOut) + QStringLiteral(" WHERE ID=") + id;
    ExecOnRow(SQLText, id, Audit::Modified(kSubject, id));
}
