#include "shell/Program.h"

#include "catalogue/uDeptEdit.h"
#include "catalogue/uDeptList.h"
#include "catalogue/uEdit.h"
#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "ledger/uDeptFixedEdit.h"
#include "ledger/uDeptInfo.h"
#include "ledger/uDeptWasteEdit.h"
#include "ledger/uImportWaste.h"
#include "platform/Application.h"
#include "platform/DatabaseLock.h"
#include "reports/uCustomQuery.h"
#include "reports/uMonthAnalysis.h"
#include "reports/uCarryForward.h"
#include "reports/uMonthReport.h"
#include "reports/uPrintPeriod.h"
#include "reports/uSubjectReport.h"
#include "reports/uTreasurerReport.h"
#include "shell/BooksFolder.h"
#include "shell/DataSafety.h"
#include "shell/Main.h"
#include "shell/uAbout.h"
#include "shell/uAuditLog.h"
#include "shell/uDicUser.h"
#include "shell/uHelp.h"
#include "shell/uLog.h"
#include "shell/uSetPassword.h"
#include "shell/uUserEdit.h"
#include "subjects/uDicSubject.h"
#include "subjects/uWasteItemEdit.h"
#include "ui/uPublic.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QScreen>

namespace {
// Keeps the finance window's frame open: closing it (Ctrl+F4, the frame's own
// shortcut) would leave the main window without it and nothing to bring it back.
class KeepOpen : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        return true;
    }
};
} // namespace

void CreateInstances()
{
    frmMain = new TfrmMain;
    DM = new TDM;
    ReportConnection(*DM);
    frmAboutBox = new TfrmAboutBox(frmMain);
    frmLog = new TfrmLog(frmMain);
    frmDeptInfo = new TfrmDeptInfo;
    QMdiSubWindow* child = frmMain->ClientArea->addSubWindow(
        frmDeptInfo, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    child->setWindowTitle(frmDeptInfo->windowTitle());
    child->showMaximized();
    child->installEventFilter(new KeepOpen(child));
    frmMain->FollowFinanceWindow();
    frmEdit = new TfrmEdit(frmMain);
    frmDeptEdit = new TfrmDeptEdit(frmMain);
    frmDeptList = new TfrmDeptList(frmMain);
    frmWasteTypeEdit = new TfrmWasteTypeEdit(frmMain);
    frmDicSubject = new TfrmDicSubject(frmMain);
    frmDeptFixedEdit = new TfrmDeptFixedEdit(frmMain);
    frmDeptWasteEdit = new TfrmDeptWasteEdit(frmMain);
    frmImportWaste = new TfrmImportWaste(frmMain);
    frmCustomQuery = new TfrmCustomQuery(frmMain);
    frmMonthAnalysis = new TfrmMonthAnalysis(frmMain);
    frmSubjectReport = new TfrmSubjectReport(frmMain);
    frmMonthReport = new TfrmMonthReport(frmMain);
    frmTreasurerReport = new TfrmTreasurerReport(frmMain);
    frmCarryForward = new TfrmCarryForward(frmMain);
    frmPrintPeriod = new TfrmPrintPeriod(frmMain);
    frmSetPassword = new TfrmSetPassword(frmMain);
    frmUserEdit = new TfrmUserEdit(frmMain);
    frmDicUser = new TfrmDicUser(frmMain);
    frmAuditLog = new TfrmAuditLog(frmMain);
    frmHelp = new TfrmHelp(frmMain);
    frmMain->SetupReports();
}

void DestroyInstances()
{
    delete Account;
    Account = nullptr;
    delete FinanceItem;
    FinanceItem = nullptr;
    delete frmMain;  // owns the windows and the finance window
    frmMain = nullptr;
    frmAboutBox = nullptr;
    frmLog = nullptr;
    frmDeptInfo = nullptr;
    frmEdit = nullptr;
    frmDeptEdit = nullptr;
    frmDeptList = nullptr;
    frmWasteTypeEdit = nullptr;
    frmDicSubject = nullptr;
    frmDeptFixedEdit = nullptr;
    frmDeptWasteEdit = nullptr;
    frmImportWaste = nullptr;
    frmSetPassword = nullptr;
    frmUserEdit = nullptr;
    frmDicUser = nullptr;
    frmAuditLog = nullptr;
    frmHelp = nullptr;
    delete DM;
    DM = nullptr;
}

int RunProgram()
{
    platform::Application::SetTitle(QStringLiteral("Varnholt"));
    platform::Application::SetLanguage(QLocale(QLocale::Chinese, QLocale::China));
    if (!ChooseDatabase(QApplication::arguments()))
        return 1;
    if (TDM::Server().isEmpty() && RunsInstalled())
        UseBooksInDataFolder();
    // Only the file needs the lock: a server serves several programs at once.
    platform::DatabaseLock lock(DatabaseFilePath());
    if (TDM::Server().isEmpty() && !LockDatabase(lock))
        return 1;
    CreateInstances();
    // The login window comes at once: the quick check of the file runs in the
    // background, before the backup, and writes wait for it. An older file is
    // checked, backed up and upgraded first, while the user waits: a damaged
    // one is neither upgraded nor copied over the sound backups, and goes on
    // read-only.
    if (!UpgradeAtStart()) {
        DestroyInstances();
        return 1;
    }
    // The backup of this start is made while the user logs in and works;
    // books on a server are reached with the login of the person logged in,
    // so their check and backup start after the login.
    TAutomaticBackup backup;
    QObject::connect(&backup, &TAutomaticBackup::FoundDamage, frmMain, &TfrmMain::ContinueReadOnly);
    const bool sound = !DM->DB->ReadOnly();
    const bool backingUp = sound && backup.Start();
    // Fill the screen also where no window manager maximises the window.
    frmMain->setGeometry(QApplication::primaryScreen()->availableGeometry());
    frmMain->showMaximized();
    if (sound && !backingUp && !platform::Application::Terminated())
        backup.Start();
    const int result = QApplication::exec();
    backup.Stop();
    DestroyInstances();
    return result;
}
