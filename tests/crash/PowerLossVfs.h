#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <vector>

struct sqlite3_vfs;

// A SQLite VFS for tests that stands in for the system's own (it passes every
// call on to it) and records what a power cut could take away: every write,
// truncation and sync of each file, and the creation and deletion of files with
// the syncs of their folder. DurableFiles gives the files as the disk would hold
// them after a power cut at a point of the record: only what was synced by then.
//
// The model of the disk: a file's contents survive as of its last sync; a file
// created or deleted stays so only once its folder was synced after it (the
// engine syncs the folder at the first sync of a new journal, and when it
// deletes a file with syncDir set).
class PowerLossVfs {
public:
    struct Operation {
        enum Kind { Create, Write, Truncate, Sync, Delete, FolderSync } kind;
        int file;  // index into the paths; unused for FolderSync
        qint64 offset = 0;  // Write: where; Truncate: the new size
        QByteArray data;
    };

    // Becomes the default VFS; the files are recorded from their contents now.
    explicit PowerLossVfs(const std::vector<QString>& existingFiles);
    ~PowerLossVfs();
    // Ends the recording: the system's VFS is the default again.
    void Stop();
    PowerLossVfs(const PowerLossVfs&) = delete;
    PowerLossVfs& operator=(const PowerLossVfs&) = delete;

    // The number of operations recorded so far: a point where a cut can fall.
    qsizetype Position() const { return qsizetype(m_operations.size()); }
    const std::vector<Operation>& Operations() const { return m_operations; }

    // Every file as it would be found after a power cut once `cut` operations
    // were done: path -> contents. Files absent after the cut are not listed.
    std::map<QString, QByteArray> DurableFiles(qsizetype cut) const;

private:
    struct Vfs;
    int FileIndex(const QString& path);
    void Record(Operation operation) { m_operations.push_back(std::move(operation)); }

    std::unique_ptr<sqlite3_vfs> m_vfs;
    sqlite3_vfs* m_system;
    bool m_recording = true;
    std::vector<QString> m_paths;
    std::map<int, QByteArray> m_initial;
    std::vector<Operation> m_operations;
};
