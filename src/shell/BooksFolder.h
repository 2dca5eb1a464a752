#pragma once

#include <QString>

// Where an installed program keeps its books when it is started in a folder
// without DB.mdb, as from the desktop menu, which starts it in the home folder:
// in the user's own data folder, never in a system folder.

// Whether this program runs from the folder it is installed into (not from a
// build folder).
bool RunsInstalled();

// When the current folder holds no DB.mdb: uses the books in `dataFolder`
// (the user's data folder unless given) if there are any, and otherwise
// proposes to make new, empty books there, with the user ADMIN and the
// password "admin". Either way the data folder becomes the current folder,
// so the books, their lock and their backups lie together. Declined or
// failed (the user is told why), the current folder stays and the start goes
// on as without books.
void UseBooksInDataFolder(const QString& dataFolder = QString());
