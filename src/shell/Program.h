#pragma once

// Creates the program's single instances once, in their fixed order: the main
// window, the data module (which connects), then the other windows. The finance
// window is created inside the main window.
void CreateInstances();
// Destroys them again (the program's end, and between tests).
void DestroyInstances();

// The program from start to end, inside the application object: the lock on
// the database (a second program is told and ends), the single instances, the
// check of the database, the automatic backup and the upgrade of an older file,
// the main window with its login, the event loop. Returns the exit code.
int RunProgram();
