#include "ProgramFixture.h"

#include "data/uClassData.h"
#include "shell/Program.h"
#include "shell/uLog.h"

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
