#include "shell/Main.h"

#include "data/BookStatements.h"
#include "data/Users.h"
#include "data/dbmodule.h"
#include "data/uPublic.h"
#include "ledger/uDeptInfo.h"
#include "platform/Conversions.h"
#include "platform/Desktop.h"
#include "shell/uLog.h"

namespace {

enum SearchRange { AllBooks = 0, FixedAssetsOnly = 1, CashFlowOnly = 2 };

// The list item the association text stands for: the item the user picked
// from the list while the text still shows its name, otherwise the one item
// with that name. -1 when the text names no item, or several, so that a typed
// name never silently picks one of two associations that share it.
int ChosenAssociation(const platform::IdComboBox& list)
{
    if (list.PickedIndex() >= 0)
        return list.PickedIndex();
    const QString text = platform::Trim(list.currentText());
    int found = -1;
    for (int index = 0; index < list.count(); ++index) {
        if (list.itemText(index) != text)
            continue;
        if (found >= 0)
            return -1;
        found = index;
    }
    return found;
}

} // namespace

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
        FillIdNameList(QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE UPID>0"), *cbo_dept);
        cbo_dept->setCurrentIndex(-1);
        cbo_dept->clearEditText();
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
    const int range = cbo_range->currentIndex();
    QString fixedCondition;
    QString wasteCondition;
    QStringList described{QStringLiteral("当前结果的检索条件："),
                          QStringLiteral("检索范围：") + cbo_range->currentText()};

    if (!platform::Trim(cbo_dept->currentText()).isEmpty()) {
        const int chosen = ChosenAssociation(*cbo_dept);
        if (chosen < 0) {
            ShowNotice(QStringLiteral("请从列表中选择社团！"), cbo_dept);
            return;
        }
        fixedCondition += DeptCondition(cbo_dept->IdAt(chosen));
        wasteCondition += DeptCondition(cbo_dept->IdAt(chosen));
        described << QStringLiteral("社团限定：") + cbo_dept->itemText(chosen);
    }

    if (cb_Money->isChecked()) {
        const QString low = Edt_low->text();
        const QString high = Edt_Hight->text();
        if (!platform::IsNumber(low) || !platform::IsNumber(high)) {
            ShowNotice(QStringLiteral("数量填写不正确！"), Edt_low);
            return;
        }
        fixedCondition += AmountRangeCondition(Book::FixedAssets, low, high);
        wasteCondition += AmountRangeCondition(Book::CashFlow, low, high);
        described << QStringLiteral("金额范围：%1 至 %2").arg(platform::Trim(low), platform::Trim(high));
    }

    if (cb_date->isChecked()) {
        fixedCondition += DateRangeCondition(Book::FixedAssets, DTP_begin->date(), DTP_End->date());
        wasteCondition += DateRangeCondition(Book::CashFlow, DTP_begin->date(), DTP_End->date());
        described << QStringLiteral("日期范围：%1 至 %2")
                         .arg(platform::DateToStr(DTP_begin->date()), platform::DateToStr(DTP_End->date()));
    }

    const bool fixed = range == AllBooks || range == FixedAssetsOnly;
    const bool waste = range == AllBooks || range == CashFlowOnly;
    frmDeptInfo->ShowSearchResults(fixed ? BookSearchStatement(Book::FixedAssets, fixedCondition) : QString(),
                                   waste ? BookSearchStatement(Book::CashFlow, wasteCondition) : QString());
    ShowResultConditions(described);
}
