#pragma once

#include <memory>

struct sqlite3_vfs;

// A SQLite VFS for tests that stands in for the system's own while it lives:
// the default for connections opened meanwhile, passing every call on, except
// that every write into a write-ahead log ("-wal") fails as on a full disk. A
// statement changes pages in memory; the log is first written at commit, so
// a commit fails there as it does when the disk is full.
class FullDiskVfs {
public:
    FullDiskVfs();
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

private:
    std::unique_ptr<sqlite3_vfs> m_vfs;
    sqlite3_vfs* m_system;
};
