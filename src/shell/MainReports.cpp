#include "shell/Main.h"

#include "catalogue/uDeptList.h"
#include "ledger/uDeptInfo.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "reports/BookPrint.h"
#include "reports/Output.h"
#include "reports/uCustomQuery.h"
#include "reports/uMonthAnalysis.h"
#include "reports/uCarryForward.h"
#include "reports/uMonthReport.h"
#include "reports/uSubjectReport.h"
#include "reports/uTreasurerReport.h"

using platform::Application;

namespace {

QAction* AddEntry(QMenu* menu, const QString& caption, char accessKey, std::function<void()> command,
                  const QKeySequence& shortcut = QKeySequence())
{
    QAction* action = menu->addAction(platform::WithAccessKey(caption, accessKey));
    action->setShortcut(shortcut);
    Application::On(action, &QAction::triggered, menu, std::move(command));
    return action;
}

} // namespace

// The menu "查询统计" with the reports, and export and printing of every grid.
// Reports only read, so the menu is there for every user and the edit rights
// never switch it. Runs once all windows exist.
void TfrmMain::SetupReports()
{
    AddEntry(NTestPaper, QStringLiteral("自定条件查询"), 'C', [this] { NCustomQueryClick(); }, QKeySequence::Find);
    AddEntry(NTestPaper, QStringLiteral("本月财务分析"), 'A', [] { frmMonthAnalysis->ShowModal(); });
    AddEntry(NTestPaper, QStringLiteral("分类统计"), 'S', [] { frmSubjectReport->ShowModal(); });
    NTestPaper->addSeparator();
    AddEntry(NTestPaper, QStringLiteral("月报表"), 'M', [] { frmMonthReport->ShowModal(); });
    AddEntry(NTestPaper, QStringLiteral("社团报账情况"), 'T', [] { frmTreasurerReport->ShowModal(); });
    AddEntry(NTestPaper, QStringLiteral("年度结转"), 'Y', [] { frmCarryForward->ShowModal(); });
    NTestPaper->addSeparator();
    AddEntry(
        NTestPaper, QString::fromUtf8(reports::kExportCsvCaption), 'E',
        [] {
            reports::ExportToCsv(*frmDeptInfo->ActiveGrid()->model(), FinanceWindowFileName() + QLatin1Char('_')
                                                                          + frmDeptInfo->ActiveBookTitle()
                                                                          + QStringLiteral(".csv"));
        },
        QKeySequence(Qt::CTRL | Qt::Key_E));
    AddEntry(NTestPaper, QString::fromUtf8(reports::kExportExcelCaption), 'X', [] {
        reports::ExportToExcel(*frmDeptInfo->ActiveGrid()->model(),
                               FinanceWindowFileName() + QLatin1Char('_') + frmDeptInfo->ActiveBookTitle());
    });
    AddEntry(NTestPaper, QStringLiteral("打印帐簿..."), 'P', PrintFinanceWindow, QKeySequence::Print);
    AddEntry(NTestPaper, QStringLiteral("帐簿导出为PDF..."), 'D', SaveFinanceWindowAsPdf);

    for (const Book book : {Book::FixedAssets, Book::CashFlow})
        reports::AddCsvExport(frmDeptInfo->ContextMenu(book), frmDeptInfo->Grid(book),
                              book == Book::FixedAssets ? QStringLiteral("固定资产.csv") : QStringLiteral("流水帐.csv"));
    reports::AddCsvExport(frmDeptList->DBGrid1, QStringLiteral("社团列表.csv"));
}

// Shows the custom query and, when it closes with OK, its results in search
// mode, entered as the search tab enters it, with its conditions on that tab;
// the page shown is the cash-flow book unless the query reads only fixed assets.
void TfrmMain::NCustomQueryClick()
{
    if (frmCustomQuery->ShowModal() != platform::mrOk)
        return;
    PC->setCurrentIndex(1);
    const QString wasteStatement = frmCustomQuery->WasteStatement();
    frmDeptInfo->ShowSearchResults(frmCustomQuery->FixedStatement(), wasteStatement);
    frmDeptInfo->SetActiveBook(wasteStatement.isEmpty() ? Book::FixedAssets : Book::CashFlow);
    ShowResultConditions(QStringList{QStringLiteral("当前结果的自定条件查询：")} + frmCustomQuery->ConditionLines());
}
