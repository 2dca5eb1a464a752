#include "shell/Main.h"

#include "data/Users.h"
#include "data/dbmodule.h"
#include "ledger/uDeptInfo.h"
#include "reports/BookFilterPanel.h"
#include "shell/uLog.h"

// Back on the tree, the finance window shows the association selected there,
// or nothing: never the results of a search beside a selected association.
void TfrmMain::PCChange()
{
    ShowResultConditions({});
    if (PC->currentIndex() == 0) {
        frmDeptInfo->LeaveSearchMode(SelectedTreeDept());
        if (Users::MayEdit(CurUserRight) && !DM->DB->ReadOnly())
            SetEditRights(true);
    } else {
        frmDeptInfo->EnterSearchMode();
        SetEditRights(false);
        searchFilter->Fill();
    }
}

void TfrmMain::ShowResultConditions(const QStringList& lines)
{
    lab_conditions->setText(lines.join(QLatin1Char('\n')));
    lab_conditions->setVisible(!lines.isEmpty());
}

void TfrmMain::btn_searchClick()
{
    frmDeptInfo->CloseBooks();
    ShowResultConditions({});
    if (!searchFilter->Check())
        return;
    frmDeptInfo->ShowSearchResults(searchFilter->Statement(Book::FixedAssets), searchFilter->Statement(Book::CashFlow));
    ShowResultConditions(QStringList{QStringLiteral("当前结果的检索条件：")} + searchFilter->ConditionLines());
}
