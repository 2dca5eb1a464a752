#include "ProgramFixture.h"

#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "shell/Program.h"
#include "shell/uLog.h"

#include <QApplication>
#include <QKeyEvent>

void ProgramTest::SetUp()
{
    DatabaseTest::SetUp();
    CurUserID.clear();
    CurUserRight.clear();
    CurUserName.clear();
    CreateInstances();
    // A server is connected by the login; the tests that do not log in use
    // the connection as the server's administrator.
    if (OnServer())
        DM->DB->Open();
    FinanceItem = new TFinanceItem;
    Account = new TAccount;
}

void ProgramTest::TearDown()
{
    DestroyInstances();
    DatabaseTest::TearDown();
}

void ProgramTest::TypeText(QWidget* field, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}
