#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>

namespace platform::db {

class Connection;

// How thoroughly a file is checked: the engine's quick check (every page,
// record and table structure) or its full integrity check, which also matches
// every index entry against its row and takes several times longer.
enum class CheckDepth { Quick, Full };

// Writes a consistent copy of the connected database to targetPath: SQLite's
// VACUUM INTO, which copies one snapshot of the file, never a half-written
// state. The copy is readable by its owner only; it is synced to disk and
// passes the quick check before it appears under its name; a file there is
// replaced, unless it is a database (see RefuseDatabaseTarget). Fails with an
// Error and leaves nothing behind, also when a stop is requested through
// `stop` (from another thread) while it runs.
void WriteBackup(Connection& connection, const QString& targetPath, const std::atomic<bool>* stop = nullptr);

// The same for a copy made another way: `write` fills the file at the path it
// is given (an empty file readable by its owner only, beside the target), which
// is then synced, checked and renamed into place as above.
void WriteCheckedFile(const QString& targetPath, const std::function<void(const QString& partial)>& write,
                      const std::atomic<bool>* stop = nullptr);

// Compresses the copy `plain`, written and checked as above, into a new file
// at targetPath (see Compressed), without the indexes that can be made again
// exactly: `plain` leaves them out, and the compressed file carries their
// record in front of the data (see LeftOutIndexes). The compressed file is
// synced to disk and read back against its checksum before it appears under
// its name; `plain` is removed. Fails with an Error and leaves neither file
// behind, also when a stop is requested through `stop`.
void WriteCompressedCopy(const QString& plain, const QString& targetPath, const std::atomic<bool>* stop = nullptr);

// The check's findings for a database file, empty when it is sound. A
// compressed copy is checked as the database it holds, as it is (without the
// indexes it left out), and so is the record of those indexes against it (see
// RecordProblems); one that cannot be read back gives one finding saying why.
// A file
// that cannot be opened as a database gives one finding saying why. The file
// is opened read-write (never created) so that a crashed writer's journal or
// log is taken over first, as the program itself would. A stop requested
// through `stop` ends the check with one finding saying so.
QStringList IntegrityProblems(const QString& filePath, CheckDepth depth = CheckDepth::Full,
                              const std::atomic<bool>* stop = nullptr);

// The engine's quick check (the structure of every page and record, without
// comparing indexes with their tables) of the connected database: its
// findings, empty when it is sound. A check the engine cannot finish is a
// finding too.
QStringList QuickCheckProblems(Connection& connection);

// Flushes a file, or a folder's list of names after a rename, to disk. Fails
// with a DbError.
void SyncToDisk(const QString& path);

// Creates an empty file that only its owner may read and write; fails with a
// DbError when it cannot, also when something of that name is there. The
// engine keeps a file's permissions, and gives them to its log, so a database
// made in it is never readable by others.
void CreateOwnerOnlyFile(const QString& path);

// Copies a database file, with the log or journal a writer left beside it
// ("-wal", "-journal"), to `target` and the same names beside it, each readable
// by its owner only; a compressed copy is decompressed, and the indexes it left
// out are made again (see RebuildIndexes), so that the target is the database
// that was copied. The source is only read. Fails with a DbError, also when
// the record of the left-out indexes is missing or damaged.
void CopyDatabaseFiles(const QString& source, const QString& target);

// What a private copy of a compressed copy holds: the database that was
// copied, its left-out indexes made again, or the database as it was stored.
enum class LeftOut { Rebuilt, AsStored };

// A copy of a database file in a temporary folder of its own, gone with the
// object: what a tool opens where the file itself must stay exactly as it is,
// whatever it holds (the engine writes into a file it opens: it takes a log's
// commits over, rolls a journal back, or gives an empty file its first page).
// Fails with a DbError.
class PrivateCopy {
public:
    explicit PrivateCopy(const QString& source, LeftOut indexes = LeftOut::Rebuilt);
    const QString& Path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
};

// Creates the folder if needed and makes it accessible to its owner only;
// false when it cannot.
bool MakeOwnerOnlyFolder(const QString& folder);

// What tells one state of a database file from another without opening it:
// the change counter the engine keeps in the file's header (bytes 24 to 27),
// the file's size and its modification time. Commits still in a log beside the
// file do not show in it.
struct FileState {
    quint32 changeCounter = 0;
    qint64 size = -1;  // -1: the file could not be read
    qint64 modifiedNs = 0;

    bool operator==(const FileState& other) const
    {
        return changeCounter == other.changeCounter && size == other.size && modifiedNs == other.modifiedNs;
    }
    bool operator!=(const FileState& other) const { return !(*this == other); }
    // As one line of text, and back (a line that is none gives an unreadable state).
    QString ToText() const;
    static FileState FromText(const QString& text);
};
FileState StateOf(const QString& file);

// Rotation of backups: of the files beside justMade whose names match a pattern
// such as "DB-*-auto.mdb", keeps justMade and the keep - 1 others written most
// recently (by modification time: a name carries the clock's time, which may
// have been wrong) and deletes the rest. Fails with an Error when a file cannot
// be deleted.
void KeepNewest(const QString& justMade, const QString& pattern, int keep);

} // namespace platform::db
