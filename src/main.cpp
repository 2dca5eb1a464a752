/*
 * Creates the Qt application object, then returns whatever RunProgram returns.
 */
#include "shell/Program.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return RunProgram();
}
