// The six commands of the association tree's context menu. Each collects its
// input in a dialog, writes through FinanceItem and rebuilds the tree; a command
// whose preconditions do not hold does nothing and shows nothing.
#include "shell/Main.h"

#include "catalogue/uDeptEdit.h"
#include "catalogue/uEdit.h"
#include "data/BookStatements.h"
#include "data/DeptTreeModel.h"
#include "data/RowStamps.h"
#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "data/uPublic.h"
#include "ledger/uDeptInfo.h"
#include "platform/Background.h"
#include "platform/Conversions.h"
#include "platform/Desktop.h"
#include "platform/Money.h"

namespace {

const QString kDeptTable = QStringLiteral("T_DEPT");

// A record when it is of an association type, or of an association; else nullptr.
const pTreeRec* AsType(const pTreeRec* rec) { return rec && rec->IsType() ? rec : nullptr; }
const pTreeRec* AsDept(const pTreeRec* rec) { return rec && !rec->IsType() ? rec : nullptr; }

QString FoundDateText() { return platform::DateToStr(frmDeptEdit->DeptFoundDate.date()); }

// What the question before an association's deletion names: the association
// and what its books hold.
struct DeptToDelete {
    QString about;
    bool hasBooks;
};

DeptToDelete DescribeDept(const pTreeRec& rec)
{
    platform::db::Query* size = DM->temQry;
    OpenQuery(size, DeptBooksSizeStatement(rec.ID));
    const int entries = size->FieldByName(QStringLiteral("ENTRIES")).AsInteger();
    const int assets = size->FieldByName(QStringLiteral("ASSETS")).AsInteger();
    auto total = [size](const QString& field) { return platform::Money::FromValue(size->FieldByName(field).Value()); };
    const QString about = QStringLiteral("社团名称：%1\r流水帐目：%2 条　固定资产：%3 项\r收入总计：%4　支出总计：%5")
                              .arg(rec.Name)
                              .arg(entries)
                              .arg(assets)
                              .arg(total(QStringLiteral("INCOME")).ToText(), total(QStringLiteral("EXPENSE")).ToText());
    return {about, entries + assets > 0};
}

} // namespace

void TfrmMain::NnewDeptTypeClick()
{
    frmEdit->SetContent(QString());
    if (frmEdit->ShowModal() != platform::mrOk)
        return;
    FinanceItem->AddDeptType(frmEdit->Content);
    LoadDeptTree();
}

void TfrmMain::NModiDeptTypeClick()
{
    const pTreeRec* rec = AsType(SelectedTreeRec());
    if (!rec)
        return;
    const QString id = QString::number(rec->ID);
    RowStamps::RememberRow(kDeptTable, id);
    frmEdit->SetContent(rec->Name);
    if (frmEdit->ShowModal() != platform::mrOk)
        return;
    FinanceItem->ModifyDeptType(id, frmEdit->Content);
    LoadDeptTree();
}

void TfrmMain::NDeleDeptTypeClick()
{
    const pTreeRec* rec = AsType(SelectedTreeRec());
    if (!rec)
        return;
    // Its associations in the whole tree, whatever the filter shows.
    if (TreeDeptModel->rowCount(TreeDeptFilter->mapToSource(TreeDept->currentIndex())) > 0) {
        ShowNotice(QStringLiteral("该类型含有社团信息，不能删除！"));
        return;
    }
    const QString id = QString::number(rec->ID);
    RowStamps::RememberRow(kDeptTable, id);
    if (!Confirmed(QStringLiteral("确实要删除该社团类型吗？"), QStringLiteral("社团类型：") + rec->Name))
        return;
    FinanceItem->DeleteDeptType(id);
    LoadDeptTree();
}

void TfrmMain::NnewDeptClick()
{
    platform::db::Query* types = DM->temQry;
    OpenQuery(types, QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE UPID=0"));
    types->First();
    if (types->Eof()) {
        ShowNotice(QStringLiteral("没有社团类型信息，不能编辑！"));
        return;
    }
    frmDeptEdit->SetDept(QString(), QString(), QString(), QString(), QString(),
                         QStringLiteral("2003-01-01"));
    if (frmDeptEdit->ShowModal() != platform::mrOk)
        return;
    FinanceItem->AddDept(frmDeptEdit->DeptName, frmDeptEdit->DeptTypeID, frmDeptEdit->DeptManager,
                         frmDeptEdit->DeptManagerTel, frmDeptEdit->DeptBasicThing, FoundDateText());
    LoadDeptTree();
}

void TfrmMain::NModiDeptClick()
{
    const pTreeRec* rec = AsDept(SelectedTreeRec());
    if (!rec)
        return;
    const QString id = QString::number(rec->ID);
    RowStamps::RememberRow(kDeptTable, id);
    frmDeptEdit->ReadDept(id);
    if (frmDeptEdit->ShowModal() != platform::mrOk)
        return;
    FinanceItem->ModifyDept(id, frmDeptEdit->DeptName, frmDeptEdit->DeptTypeID,
                            frmDeptEdit->DeptManager, frmDeptEdit->DeptManagerTel,
                            frmDeptEdit->DeptBasicThing, FoundDateText());
    LoadDeptTree();
    frmDeptInfo->ShowDept(id.toInt());
}

void TfrmMain::NDeleDeptClick()
{
    const pTreeRec* rec = AsDept(SelectedTreeRec());
    if (!rec)
        return;
    const QString id = QString::number(rec->ID);
    RowStamps::RememberRow(kDeptTable, id);
    const DeptToDelete dept = DescribeDept(*rec);
    if (!Confirmed(QStringLiteral("确实要删除该社团吗？") + QLatin1Char('\r')
                       + QStringLiteral("该社团所有财务数据也将清除！"),
                   dept.about, dept.hasBooks))
        return;
    {
        // An association with thousands of entries takes a second to delete.
        const platform::BusyCursor busy;
        FinanceItem->DeleteDept(id);
    }
    LoadDeptTree();
}
