#include "ProgramFixture.h"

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
