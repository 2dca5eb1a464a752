#include "platform/Application.h"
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
    platform::DatabaseLock lock(DatabaseFilePath());
    if (!LockDatabase(lock))
        return 1;
    CreateInstances();
    if (!UpgradeAtStart()) {
        DestroyInstances();
        return 1;
    }
    // The backup of this start is made while the user logs in and works.
    TAutomaticBackup backup;
    backup.Start();
    // Fill the screen also where no window manager maximises the window.
    frmMain->setGeometry(QApplication::primaryScreen()->availableGeometry());
    frmMain->showMaximized();
    const int result = app.exec();
    backup.Stop();
    DestroyInstances();
    return result;
}
