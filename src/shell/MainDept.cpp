// The six commands of the association tree's context menu. Each collects its
// input in a dialog, writes through the Catalogue service, tells its refusal
// and rebuilds the tree; a command whose preconditions do not hold does nothing
// and shows nothing.
#include "shell/Main.h"

#include "catalogue/uDeptEdit.h"
#include "catalogue/uEdit.h"
#include "data/BookStatements.h"
#include "data/Catalogue.h"
#include "data/DeptTreeModel.h"
#include "data/dbmodule.h"
#include "ledger/uDeptInfo.h"
#include "platform/Background.h"
#include "platform/Conversions.h"
#include "platform/Desktop.h"
#include "platform/Money.h"
#include "ui/uPublic.h"

namespace {

// A record when it is of an association type, or of an association; else nullptr.
const pTreeRec* AsType(const pTreeRec* rec) { return rec && rec->IsType() ? rec : nullptr; }
const pTreeRec* AsDept(const pTreeRec* rec) { return rec && !rec->IsType() ? rec : nullptr; }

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

// Tells why the catalogue refused to delete an association; the engine's
// refusal gets the deletion's own box, with the engine's reason as detail.
void TellDeletion(const Outcome& outcome)
{
    if (outcome.refusal != Refusal::Failed) {
        TellRefusal(outcome);
        return;
    }
    QString reason;
    try {
        std::rethrow_exception(outcome.error);
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
    }
    platform::Desktop::Current().MessageBox(QStringLiteral("删除社团信息时产生错误！"), QStringLiteral("提示"),
                                            platform::Icon::Warning, platform::Buttons::Ok, reason);
}

} // namespace

void TfrmMain::NnewDeptTypeClick()
{
    frmEdit->SetContent(QString());
    if (frmEdit->ShowModal() != platform::mrOk)
        return;
    TellRefusal(Catalogue::AddType(*DM->DB, frmEdit->Content));
    LoadDeptTree();
}

void TfrmMain::NModiDeptTypeClick()
{
    const pTreeRec* rec = AsType(SelectedTreeRec());
    if (!rec)
        return;
    const RowId id = rec->ID;
    Catalogue::OpenDept(id);
    frmEdit->SetContent(rec->Name);
    if (frmEdit->ShowModal() != platform::mrOk)
        return;
    TellRefusal(Catalogue::ModifyType(*DM->DB, id, frmEdit->Content));
    LoadDeptTree();
}

void TfrmMain::NDeleDeptTypeClick()
{
    const pTreeRec* rec = AsType(SelectedTreeRec());
    if (!rec)
        return;
    // Its associations as the database counts them, whatever the tree shows;
    // the deletion counts them again, inside its transaction.
    const RowId id = rec->ID;
    if (Catalogue::TypeHasDepts(*DM->DB, id)) {
        ShowNotice(QStringLiteral("该类型含有社团信息，不能删除！"));
        return;
    }
    Catalogue::OpenDept(id);
    if (!Confirmed(QStringLiteral("确实要删除该社团类型吗？"), QStringLiteral("社团类型：") + rec->Name))
        return;
    TellRefusal(Catalogue::DeleteType(*DM->DB, id));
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
    Association blank;
    blank.foundDate = QDate(2003, 1, 1);
    frmDeptEdit->SetDept(blank);
    if (frmDeptEdit->ShowModal() != platform::mrOk)
        return;
    TellRefusal(Catalogue::AddDept(*DM->DB, frmDeptEdit->Dept()));
    LoadDeptTree();
}

void TfrmMain::NModiDeptClick()
{
    const pTreeRec* rec = AsDept(SelectedTreeRec());
    if (!rec)
        return;
    const RowId id = rec->ID;
    Catalogue::OpenDept(id);
    frmDeptEdit->ReadDept(id);
    if (frmDeptEdit->ShowModal() != platform::mrOk)
        return;
    Association dept = frmDeptEdit->Dept();
    dept.id = id;
    TellRefusal(Catalogue::ModifyDept(*DM->DB, dept));
    LoadDeptTree();
    frmDeptInfo->ShowDept(id);
}

void TfrmMain::NDeleDeptClick()
{
    const pTreeRec* rec = AsDept(SelectedTreeRec());
    if (!rec)
        return;
    const RowId id = rec->ID;
    Catalogue::OpenDept(id);
    const DeptToDelete dept = DescribeDept(*rec);
    if (!Confirmed(QStringLiteral("确实要删除该社团吗？") + QLatin1Char('\r')
                       + QStringLiteral("该社团所有财务数据也将清除！"),
                   dept.about, dept.hasBooks))
        return;
    Outcome deletion;
    {
        // An association with thousands of entries takes a second to delete.
        const platform::BusyCursor busy;
        deletion = Catalogue::DeleteDept(*DM->DB, id);
    }
    TellDeletion(deletion);
    LoadDeptTree();
}
