#pragma once

#include <QString>

#include <vector>

// The books of one scale for the start-up benchmarks: a working copy of its
// DB.mdb in a directory of its own.
struct StartupBooks {
    QString scale;
    QString dir;
};

// Registers the start of the program as a whole process, on each of the
// books: from the launch to the login window, and from the login to the main
// window waiting for input; beside each, a process that only opens the file,
// and the statements the login runs. Each run's peak memory is the whole
// process's.
void RegisterStartup(const std::vector<StartupBooks>& books);

// Prints, for each of the books, the size of an automatic backup made as the
// program makes it, and of the ten that are kept, against the book's own size,
// with the time to make one (and of it, to leave its indexes out) and to
// restore it.
void PrintBackupSizes(const std::vector<StartupBooks>& books);

// When the arguments ask for it (--open-only=FILE), opens the file as the
// program does, reads its table list and returns true: the plain open that the
// start-up benchmarks measure as a process of its own.
bool RunOpenOnly(int argc, char** argv);
