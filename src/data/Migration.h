#pragma once

#include "platform/Errors.h"

namespace platform::db {
class Connection;
}

// Upgrades database files made by earlier versions of the program in place.
// The version of a file is kept in its PRAGMA user_version (0 for files made
// before versions were recorded).
namespace Migration {

// A file made by a newer version of the program, which this one must not touch.
class NewerFileError : public platform::Error {
public:
    explicit NewerFileError(int fileVersion);
    int FileVersion() const { return m_fileVersion; }

private:
    int m_fileVersion;
};

int FileVersion(platform::db::Connection& db);
// Whether the file is of an earlier version; raises NewerFileError for a newer one.
bool NeedsUpgrade(platform::db::Connection& db);

// Brings a file of an earlier version to the current one, in one transaction:
// the changes of each version after the file's, every index of the current
// schema that the file lacks, the new version number and a record in the
// audit trail. A file of the current version is left alone; a newer one is
// refused with NewerFileError. Any failure rolls everything back and raises a
// DbError. Make a backup first: the program's own start does.
void Upgrade(platform::db::Connection& db);

} // namespace Migration
