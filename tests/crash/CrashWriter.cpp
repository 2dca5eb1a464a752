// Writes to DB.mdb in the current directory through the program's record
// writers, as fast as it can, until it is killed (see Workload for the lines it
// prints). It holds the database lock as the program does and prints "READY"
// once it has it. A write that reports a failure prints "FAILED <message>" and
// ends the writer.
// Argument: a run label that makes the names of this run unique.
#include "Workload.h"

#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "platform/DatabaseLock.h"
#include "platform/ScriptedDesktop.h"
#include "shell/DataSafety.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
void Say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    auto owned = std::make_unique<platform::ScriptedDesktop>();
    platform::ScriptedDesktop& desktop = *owned;
    platform::Desktop::Install(std::move(owned));

    platform::DatabaseLock lock(DatabaseFilePath());
    if (!lock.TryLock()) {
        Say(QStringLiteral("FAILED the database is locked"));
        return 3;
    }
    DM = new TDM;
    if (!DM->DB->Connected()) {
        Say(QStringLiteral("FAILED no connection"));
        return 3;
    }
    FinanceItem = new TFinanceItem;
    Account = new TAccount;
    Workload workload(app.arguments().value(1), Say, QRandomGenerator::securelySeeded().generate());
    Say(QStringLiteral("READY"));
    while (desktop.Boxes().empty())
        workload.WriteOne();
    Say(QStringLiteral("FAILED ") + desktop.Boxes().front().text);
    return 4;
}
