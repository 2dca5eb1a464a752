/*
 * Records, through a shim VFS registered as SQLite's default, every change a power cut could undo,
 * and replays that record to give the files a disk would hold after a cut. The constructor
 * snapshots the named files, wraps the system VFS and registers the shim. Each file opened through
 * it gets a ShimFile whose methods forward to the system file and append operations to the
 * recorder. Stop restores the system VFS. DurableFiles then replays a prefix of the record against
 * the snapshot, keeping each file's synced contents and letting a file's creation or deletion
 * count only after a folder sync.
 */
#include "PowerLossVfs.h"

#include <QFile>

#include <sqlite3.h>

namespace {

// A file of the shim: the system's file follows it in the same allocation.
struct ShimFile {
    // Must stay the first member: SQLite hands back a pointer to it, and Shim casts that pointer
    // to the whole ShimFile.
    sqlite3_file base;
    // Points just past this struct, into the same block SQLite allocated with szOsFile bytes.
    sqlite3_file* system;
    PowerLossVfs* recorder;
    int path;                // -1: a file without a name, not recorded
    bool folderSyncPending;  // a new journal: the engine syncs the folder at its first sync
};

ShimFile* Shim(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file); }
sqlite3_file* System(sqlite3_file* file) { return Shim(file)->system; }

} // namespace

struct PowerLossVfs::Vfs {
    static PowerLossVfs* Recorder(sqlite3_vfs* vfs) { return static_cast<PowerLossVfs*>(vfs->pAppData); }
    static sqlite3_vfs* SystemOf(sqlite3_vfs* vfs) { return Recorder(vfs)->m_system; }

    // Files opened without a name pass through but leave no trace in the record. For every other
    // file the index is filled in here, so callers put 0 in the operation.
    static void Record(sqlite3_file* file, Operation operation)
    {
        if (Shim(file)->path < 0)
            return;
        operation.file = Shim(file)->path;
        Shim(file)->recorder->Record(std::move(operation));
    }

    static int Close(sqlite3_file* file)
    {
        const int rc = System(file)->pMethods->xClose(System(file));
        file->pMethods = nullptr;
        return rc;
    }
    // Reads, like the other pass-through methods below, change nothing on disk and so are not
    // recorded.
    static int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
    {
        return System(file)->pMethods->xRead(System(file), buffer, amount, offset);
    }
    static int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
    {
        // Only writes the system file accepted are recorded. The bytes are copied into a
        // QByteArray, so the record does not depend on the caller's buffer.
        const int rc = System(file)->pMethods->xWrite(System(file), buffer, amount, offset);
        if (rc == SQLITE_OK)
            Record(file, {Operation::Write, 0, offset, QByteArray(static_cast<const char*>(buffer), amount)});
        return rc;
    }
    static int Truncate(sqlite3_file* file, sqlite3_int64 size)
    {
        // The truncation's new size is kept in offset.
        const int rc = System(file)->pMethods->xTruncate(System(file), size);
        if (rc == SQLITE_OK)
            Record(file, {Operation::Truncate, 0, size, {}});
        return rc;
    }
    static int Sync(sqlite3_file* file, int flags)
    {
        const int rc = System(file)->pMethods->xSync(System(file), flags);
        if (rc != SQLITE_OK)
            return rc;
        // The Sync is recorded before the FolderSync. A cut between them keeps the new journal's
        // synced contents but not its entry in the folder, so the journal is absent.
        Record(file, {Operation::Sync, 0, 0, {}});
        // Only the first successful sync after a creating open of a journal or WAL adds a folder
        // sync; later syncs of the same open file add none.
        if (Shim(file)->folderSyncPending) {
            Shim(file)->folderSyncPending = false;
            Record(file, {Operation::FolderSync, 0, 0, {}});
        }
        return rc;
    }
    static int FileSize(sqlite3_file* file, sqlite3_int64* size)
    {
        return System(file)->pMethods->xFileSize(System(file), size);
    }
    static int Lock(sqlite3_file* file, int level) { return System(file)->pMethods->xLock(System(file), level); }
    static int Unlock(sqlite3_file* file, int level) { return System(file)->pMethods->xUnlock(System(file), level); }
    static int CheckReservedLock(sqlite3_file* file, int* out)
    {
        return System(file)->pMethods->xCheckReservedLock(System(file), out);
    }
    static int FileControl(sqlite3_file* file, int op, void* arg)
    {
        return System(file)->pMethods->xFileControl(System(file), op, arg);
    }
    static int SectorSize(sqlite3_file* file) { return System(file)->pMethods->xSectorSize(System(file)); }
    static int DeviceCharacteristics(sqlite3_file* file)
    {
        return System(file)->pMethods->xDeviceCharacteristics(System(file));
    }
    static int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
    {
        return System(file)->pMethods->xShmMap(System(file), region, size, extend, out);
    }
    static int ShmLock(sqlite3_file* file, int offset, int n, int flags)
    {
        return System(file)->pMethods->xShmLock(System(file), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* file) { System(file)->pMethods->xShmBarrier(System(file)); }
    static int ShmUnmap(sqlite3_file* file, int deleteFlag)
    {
        return System(file)->pMethods->xShmUnmap(System(file), deleteFlag);
    }
    static int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
    {
        return System(file)->pMethods->xFetch(System(file), offset, amount, out);
    }
    static int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
    {
        return System(file)->pMethods->xUnfetch(System(file), offset, page);
    }

    static const sqlite3_io_methods* Methods()
    {
        // Version 3 of the table includes the shared-memory and memory-map methods. The table is
        // static because every open file keeps pointing at it.
        static const sqlite3_io_methods methods = {
            3,           Close,         Read,        Write,    Truncate,   Sync,     FileSize,
            Lock,        Unlock,        CheckReservedLock,     FileControl, SectorSize, DeviceCharacteristics,
            ShmMap,      ShmLock,       ShmBarrier,  ShmUnmap, Fetch,      Unfetch,
        };
        return &methods;
    }

    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        PowerLossVfs* recorder = Recorder(vfs);
        ShimFile* shim = Shim(file);
        // SQLite does not call xClose on a file whose pMethods is null, so a failed system open is
        // never closed through the shim.
        shim->base.pMethods = nullptr;
        shim->system = reinterpret_cast<sqlite3_file*>(shim + 1);
        shim->recorder = recorder;
        shim->path = -1;
        shim->folderSyncPending = false;
        int existed = 0;
        // Existence is checked before the open, because an open with SQLITE_OPEN_CREATE makes the
        // file and would hide whether it was new.
        if (name)
            SystemOf(vfs)->xAccess(SystemOf(vfs), name, SQLITE_ACCESS_EXISTS, &existed);
        const int rc = SystemOf(vfs)->xOpen(SystemOf(vfs), name, shim->system, flags, outFlags);
        if (rc != SQLITE_OK)
            return rc;
        shim->base.pMethods = Methods();
        if (!name)
            return rc;
        shim->path = recorder->FileIndex(QString::fromUtf8(name));
        // The masked flags hold the file's type, which is compared below with the main journal,
        // super-journal and WAL types.
        const int type = flags & 0x0FFFFF00;
        shim->folderSyncPending = (flags & SQLITE_OPEN_CREATE)
                                  && (type == SQLITE_OPEN_MAIN_JOURNAL || type == SQLITE_OPEN_SUPER_JOURNAL
                                      || type == SQLITE_OPEN_WAL);
        // A file that already existed, such as the database itself, gets no Create, so its earlier
        // life from the snapshot or the record goes on.
        if (!existed)
            recorder->Record({Operation::Create, shim->path, 0, {}});
        return rc;
    }

    static int Delete(sqlite3_vfs* vfs, const char* name, int syncDir)
    {
        // The deletion is recorded only once the system VFS has done it.
        const int rc = SystemOf(vfs)->xDelete(SystemOf(vfs), name, syncDir);
        if (rc != SQLITE_OK)
            return rc;
        PowerLossVfs* recorder = Recorder(vfs);
        const int path = recorder->FileIndex(QString::fromUtf8(name));
        recorder->Record({Operation::Delete, path, 0, {}});
        // With syncDir set the folder is synced after the delete, so the record marks the deletion
        // as lasting from here on.
        if (syncDir)
            recorder->Record({Operation::FolderSync, path, 0, {}});
        return rc;
    }

    static int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out)
    {
        return SystemOf(vfs)->xAccess(SystemOf(vfs), name, flags, out);
    }
    static int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
    {
        return SystemOf(vfs)->xFullPathname(SystemOf(vfs), name, size, out);
    }
    static void* DlOpen(sqlite3_vfs* vfs, const char* name) { return SystemOf(vfs)->xDlOpen(SystemOf(vfs), name); }
    static void DlError(sqlite3_vfs* vfs, int size, char* out) { SystemOf(vfs)->xDlError(SystemOf(vfs), size, out); }
    static void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
    {
        return SystemOf(vfs)->xDlSym(SystemOf(vfs), handle, symbol);
    }
    static void DlClose(sqlite3_vfs* vfs, void* handle) { SystemOf(vfs)->xDlClose(SystemOf(vfs), handle); }
    static int Randomness(sqlite3_vfs* vfs, int size, char* out)
    {
        return SystemOf(vfs)->xRandomness(SystemOf(vfs), size, out);
    }
    static int Sleep(sqlite3_vfs* vfs, int microseconds) { return SystemOf(vfs)->xSleep(SystemOf(vfs), microseconds); }
    static int CurrentTime(sqlite3_vfs* vfs, double* out) { return SystemOf(vfs)->xCurrentTime(SystemOf(vfs), out); }
    static int GetLastError(sqlite3_vfs* vfs, int size, char* out)
    {
        return SystemOf(vfs)->xGetLastError(SystemOf(vfs), size, out);
    }
    static int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
    {
        return SystemOf(vfs)->xCurrentTimeInt64(SystemOf(vfs), out);
    }
};

// sqlite3_vfs_find(nullptr) gives the default VFS at this moment. The shim forwards to it, and
// Stop makes it the default again.
PowerLossVfs::PowerLossVfs(const std::vector<QString>& existingFiles)
    : m_vfs(std::make_unique<sqlite3_vfs>()), m_system(sqlite3_vfs_find(nullptr))
{
    for (const QString& path : existingFiles) {
        QFile file(path);
        // A path that cannot be read is left out of the snapshot, so DurableFiles treats it as
        // absent until the record creates it.
        if (file.open(QIODevice::ReadOnly))
            m_initial[FileIndex(path)] = file.readAll();
    }
    *m_vfs = sqlite3_vfs{};
    // Version 2 covers xCurrentTimeInt64. The version 3 system-call hooks stay null from the
    // zeroed struct.
    m_vfs->iVersion = 2;
    m_vfs->szOsFile = int(sizeof(ShimFile)) + m_system->szOsFile;
    m_vfs->mxPathname = m_system->mxPathname;
    m_vfs->zName = "powerloss";
    // The static callbacks reach this recorder through pAppData.
    m_vfs->pAppData = this;
    m_vfs->xOpen = Vfs::Open;
    m_vfs->xDelete = Vfs::Delete;
    m_vfs->xAccess = Vfs::Access;
    m_vfs->xFullPathname = Vfs::FullPathname;
    m_vfs->xDlOpen = Vfs::DlOpen;
    m_vfs->xDlError = Vfs::DlError;
    m_vfs->xDlSym = Vfs::DlSym;
    m_vfs->xDlClose = Vfs::DlClose;
    m_vfs->xRandomness = Vfs::Randomness;
    m_vfs->xSleep = Vfs::Sleep;
    m_vfs->xCurrentTime = Vfs::CurrentTime;
    m_vfs->xGetLastError = Vfs::GetLastError;
    m_vfs->xCurrentTimeInt64 = Vfs::CurrentTimeInt64;
    // The second argument makes the shim the default VFS, so only connections opened from now on
    // go through it.
    sqlite3_vfs_register(m_vfs.get(), 1);
}

PowerLossVfs::~PowerLossVfs() { Stop(); }

void PowerLossVfs::Stop()
{
    // The destructor calls Stop too, so the flag makes a second call do nothing.
    if (!m_recording)
        return;
    m_recording = false;
    // The shim's struct and the record stay in place, so DurableFiles still works after Stop.
    sqlite3_vfs_unregister(m_vfs.get());
    sqlite3_vfs_register(m_system, 1);
}

// Looks for an exact string match in m_paths and returns its position; a new path is appended. An
// index never changes once given.
int PowerLossVfs::FileIndex(const QString& path)
{
    for (size_t i = 0; i < m_paths.size(); ++i)
        if (m_paths[i] == path)
            return int(i);
    m_paths.push_back(path);
    return int(m_paths.size() - 1);
}

std::map<QString, QByteArray> PowerLossVfs::DurableFiles(qsizetype cut) const
{
    // One life of a file, from its creation to its deletion.
    struct Life {
        QByteArray contents;
        QByteArray synced;
    };
    // current holds each file's life as of the operation being replayed, and listed holds the
    // lives the folder had at its last sync. Both share Life objects, so writes and syncs reach a
    // listed life at once, while a Create or Delete reaches listed only at the next FolderSync.
    std::vector<std::shared_ptr<Life>> current(m_paths.size());
    for (const auto& [file, contents] : m_initial)
        current[file] = std::make_shared<Life>(Life{contents, contents});
    std::vector<std::shared_ptr<Life>> listed = current;  // what the folder holds for good

    // A cut past the end of the record works like a cut at its end, and a cut of 0 gives the
    // snapshot.
    for (qsizetype i = 0; i < cut && i < Position(); ++i) {
        const Operation& op = m_operations[i];
        std::shared_ptr<Life>& life = current[op.file];
        switch (op.kind) {
        // The new life replaces the old one in current only. Until a folder sync, listed still
        // shows the file as it was before, or absent.
        case Operation::Create: life = std::make_shared<Life>(); break;
        case Operation::Delete: life.reset(); break;
        // One folder sync lists every file's current life, not just that of op.file.
        case Operation::FolderSync: listed = current; break;
        case Operation::Sync:
            if (life)
                life->synced = life->contents;
            break;
        case Operation::Truncate:
            if (life)
                life->contents.resize(op.offset);
            break;
        case Operation::Write:
            if (!life)
                break;
            // Example: a write of 3 bytes at offset 4 on 2 bytes of contents grows them to 7
            // bytes, with bytes 2 and 3 zero, then puts the data at bytes 4 to 6.
            if (life->contents.size() < op.offset + op.data.size())
                life->contents.resize(op.offset + op.data.size(), '\0');
            life->contents.replace(op.offset, op.data.size(), op.data);
            break;
        }
    }
    std::map<QString, QByteArray> files;
    for (size_t file = 0; file < m_paths.size(); ++file)
        if (listed[file])
            files[m_paths[file]] = listed[file]->synced;
    return files;
}
