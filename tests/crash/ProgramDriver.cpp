// The program itself, offscreen, with a script in the user's place. It starts
// as the program does (lock, check, automatic backup, main window, login as
// ADMIN), prints "READY" and then, until it is killed, repeats one command:
//   write   a new cash-flow entry in the first association through the finance
//           window and its editor; then prints "E <dept> <memo>"
//   export  "导出到CSV..." of the main menu for the finance window's cash-flow
//           book of the association with the most entries, to export.csv in the
//           current directory; then prints "X <rows>"
// A command that shows any box prints "FAILED <text>" and ends the program.
// Arguments: write|export, and a run label that makes the memos unique.
#include "data/BookStatements.h"
#include "data/dbmodule.h"
#include "ui/uPublic.h"
#include "ledger/uDeptInfo.h"
#include "ledger/uDeptWasteEdit.h"
#include "platform/Controls.h"
#include "platform/ScriptedDesktop.h"
#include "platform/DataGrid.h"
#include "platform/db/Query.h"
#include "reports/Output.h"
#include "shell/Main.h"
#include "shell/Program.h"
#include "shell/uLog.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTimer>

#include <cstdio>

namespace {

void Say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

int FirstId(const QString& statement)
{
    OpenQuery(DM->temQry, statement);
    return DM->temQry->Fields(0).AsInteger();
}

// Ends the program when the last command showed a box.
bool Failed(const platform::ScriptedDesktop& desktop)
{
    if (desktop.Boxes().empty())
        return false;
    Say(QStringLiteral("FAILED ") + desktop.Boxes().front().text);
    QCoreApplication::exit(4);
    return true;
}

void AddEntries(platform::ScriptedDesktop& desktop, const QString& run)
{
    const int dept = FirstId(QStringLiteral("SELECT MIN(ID) FROM T_DEPT WHERE UPID>0"));
    frmDeptInfo->ShowDept(dept);
    Say(QStringLiteral("READY"));
    for (int n = 1;; ++n) {
        const QString memo = QStringLiteral("%1-E-%2").arg(run).arg(n);
        desktop.OnModal([memo](platform::Form&) {
            frmDeptWasteEdit->Edt_AMOUNT->setText(QStringLiteral("1"));
            frmDeptWasteEdit->cbo_Waste_type->setCurrentIndex(0);
            emit frmDeptWasteEdit->cbo_Waste_type->activated(0);
            frmDeptWasteEdit->Memo1->setPlainText(memo);
            frmDeptWasteEdit->btn_OKClick();
        });
        frmDeptInfo->nNewWasteClick();
        if (Failed(desktop))
            return;
        Say(QStringLiteral("E %1 %2").arg(dept).arg(memo));
    }
}

void ExportAgainAndAgain(platform::ScriptedDesktop& desktop)
{
    const int dept = FirstId(QStringLiteral("SELECT DEPTID FROM T_WASTE_BOOK GROUP BY DEPTID ORDER BY COUNT(*) DESC"));
    const int entries = FirstId(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE DEPTID=%1").arg(dept));
    frmDeptInfo->ShowDept(dept);
    frmDeptInfo->SetActiveBook(Book::CashFlow);
    QAction* exportCsv = nullptr;
    for (QAction* action : frmMain->NTestPaper->actions())
        if (platform::WithoutAccessKey(action->text()) == QString::fromUtf8(reports::kExportCsvCaption))
            exportCsv = action;
    if (!exportCsv) {
        Say(QStringLiteral("FAILED no menu entry ") + QString::fromUtf8(reports::kExportCsvCaption));
        QCoreApplication::exit(4);
        return;
    }
    const QString target = QDir::current().absoluteFilePath(QStringLiteral("export.csv"));
    Say(QStringLiteral("READY"));
    for (;;) {
        desktop.AnswerSaveFileName(target);
        exportCsv->trigger();
        if (Failed(desktop))
            return;
        // The grid holds only the rows it has shown; the export wrote every one.
        Say(QStringLiteral("X %1").arg(entries));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    auto owned = std::make_unique<platform::ScriptedDesktop>();
    platform::ScriptedDesktop& desktop = *owned;
    platform::Desktop::Install(std::move(owned));
    desktop.OnModal([](platform::Form&) {
        frmLog->Edt_username->setText(QStringLiteral("ADMIN"));
        frmLog->Edt_password->setText(QStringLiteral("admin"));
        frmLog->btn_okClick();
    });
    const QString command = app.arguments().value(1);
    const QString run = app.arguments().value(2);
    QTimer::singleShot(0, &app, [&desktop, command, run] {
        if (Failed(desktop))
            return;
        if (command == QLatin1String("write"))
            AddEntries(desktop, run);
        else
            ExportAgainAndAgain(desktop);
    });
    return RunProgram();
}
