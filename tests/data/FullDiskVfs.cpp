/*
 * Wraps the default SQLite VFS so that every write to a file opened as a write-ahead log returns
 * SQLITE_FULL. Open places a ShimFile header in front of the system VFS's own file in one buffer
 * and opens that file through the system VFS. Every io method then forwards through System and Of
 * to the system file's methods; only Write checks the log flag. The constructor copies the default
 * VFS, replaces xOpen and the file size, and registers the copy as the default. The destructor
 * unregisters it and makes the system VFS the default again.
 */
#include "FullDiskVfs.h"

#include <cstring>

#include <sqlite3.h>

namespace {

// One global, overwritten by each constructor and read by Open, because the io callbacks get no
// context pointer.
sqlite3_vfs* g_system = nullptr;

// A file of the shim: the system's file follows it in the same allocation.
struct ShimFile {
    // Must stay the first member: SQLite passes a sqlite3_file pointer that is cast back to
    // ShimFile.
    sqlite3_file base;
    sqlite3_file* system;
    // True for files opened with SQLITE_OPEN_WAL; Write fails on these alone.
    bool log;
};

sqlite3_file* System(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->system; }
const sqlite3_io_methods* Of(sqlite3_file* file) { return System(file)->pMethods; }

int Close(sqlite3_file* file) { return Of(file)->xClose(System(file)); }
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    return Of(file)->xRead(System(file), buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    if (reinterpret_cast<ShimFile*>(file)->log)
        return SQLITE_FULL;
    return Of(file)->xWrite(System(file), buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) { return Of(file)->xTruncate(System(file), size); }
int Sync(sqlite3_file* file, int flags) { return Of(file)->xSync(System(file), flags); }
int FileSize(sqlite3_file* file, sqlite3_int64* size) { return Of(file)->xFileSize(System(file), size); }
int Lock(sqlite3_file* file, int level) { return Of(file)->xLock(System(file), level); }
int Unlock(sqlite3_file* file, int level) { return Of(file)->xUnlock(System(file), level); }
int CheckReservedLock(sqlite3_file* file, int* out) { return Of(file)->xCheckReservedLock(System(file), out); }
int FileControl(sqlite3_file* file, int op, void* arg) { return Of(file)->xFileControl(System(file), op, arg); }
int SectorSize(sqlite3_file* file) { return Of(file)->xSectorSize(System(file)); }
int DeviceCharacteristics(sqlite3_file* file) { return Of(file)->xDeviceCharacteristics(System(file)); }
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    return Of(file)->xShmMap(System(file), region, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) { return Of(file)->xShmLock(System(file), offset, n, flags); }
void ShmBarrier(sqlite3_file* file) { Of(file)->xShmBarrier(System(file)); }
int ShmUnmap(sqlite3_file* file, int deleteFlag) { return Of(file)->xShmUnmap(System(file), deleteFlag); }
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    return Of(file)->xFetch(System(file), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) { return Of(file)->xUnfetch(System(file), offset, page); }

// Version 3 tells SQLite that the shared-memory and the Fetch/Unfetch members are all present.
const sqlite3_io_methods kMethods = {
    3,      Close,       Read,  Write,      Truncate, Sync,       FileSize, Lock,
    Unlock, CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics,
    ShmMap, ShmLock,     ShmBarrier, ShmUnmap, Fetch, Unfetch,
};

// The file buffer has szOsFile bytes: the ShimFile, then the system's file starting right after it
// at shim + 1.
int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* shim = reinterpret_cast<ShimFile*>(file);
    // Left null on a failed open so SQLite does not call the shim's Close on a file the system
    // never opened.
    shim->base.pMethods = nullptr;
    shim->system = reinterpret_cast<sqlite3_file*>(shim + 1);
    shim->log = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = g_system->xOpen(g_system, name, shim->system, flags, outFlags);
    if (rc == SQLITE_OK)
        shim->base.pMethods = &kMethods;
    return rc;
}

} // namespace

// m_system is the VFS that is the default at construction time.
FullDiskVfs::FullDiskVfs() : m_vfs(std::make_unique<sqlite3_vfs>()), m_system(sqlite3_vfs_find(nullptr))
{
    g_system = m_system;
    // Everything but opening a file is the system's own.
    std::memcpy(m_vfs.get(), m_system, sizeof(sqlite3_vfs));
    m_vfs->pNext = nullptr;
    // Room for the header plus the system's own file, as Open lays them out.
    m_vfs->szOsFile = int(sizeof(ShimFile)) + m_system->szOsFile;
    m_vfs->zName = "fulldisk";
    m_vfs->xOpen = Open;
    // The second argument 1 makes this VFS the default for connections opened while it lives.
    sqlite3_vfs_register(m_vfs.get(), 1);
}

FullDiskVfs::~FullDiskVfs()
{
    sqlite3_vfs_unregister(m_vfs.get());
    // Registering the system VFS again with 1 makes it the default once more.
    sqlite3_vfs_register(m_system, 1);
}
