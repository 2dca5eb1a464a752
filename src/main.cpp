#include "platform/Application.h"
#include "data/dbmodule.h"
#include "platform/DatabaseLock.h"
#include "shell/DataSafety.h"
#include "shell/Main.h"
#include "shell/Program.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    platform::Application::SetTitle(QStringLiteral("Varnholt"));
    platform::Application::SetLanguage(QLocale(QLocale::Chinese, QLocale::China));
    if (!ChooseDatabase(app.arguments()))
        return 1;
    // Only the file needs the lock: a server serves several programs at once.
    platform::DatabaseLock lock(DatabaseFilePath());
    if (TDM::Server().isEmpty() && !LockDatabase(lock))
        return 1;
    CreateInstances();
    if (!UpgradeAtStart(BackupAtStart())) {
        DestroyInstances();
        return 1;
    }
    // Fill the screen also where no window manager maximises the window.
    frmMain->setGeometry(QApplication::primaryScreen()->availableGeometry());
    frmMain->showMaximized();
    const int result = app.exec();
    DestroyInstances();
    return result;
}
