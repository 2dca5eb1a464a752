/*
 * Implements copying, checking and rotating database files. New files are first written to
 * "<target>.part", created for the owner only, then synced to disk and checked, and finally
 * renamed over the target; on any failure the partial file is deleted and the error is thrown
 * again. A compressed source is decompressed, into the target or into a PrivateCopy, before it is
 * copied or checked. StateOf reads a file's header and metadata directly with POSIX calls rather
 * than through the engine.
 */
#include "platform/db/Backup.h"

#include "platform/Errors.h"
#include "platform/db/Compressed.h"
#include "platform/db/Connection.h"
#include "platform/db/LeftOutIndexes.h"
#include "platform/db/OutputFile.h"
#include "platform/db/SqliteEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::db {

namespace {

// Runs the quick check on the copy and passes `stop` through to it. All findings are joined with
// "; " into one DbError.
void Verify(const QString& path, const std::atomic<bool>* stop)
{
    const QStringList problems = IntegrityProblems(path, CheckDepth::Quick, stop);
    if (!problems.isEmpty())
        throw DbError(QStringLiteral("The copy '%1' does not pass the integrity check: %2")
                          .arg(path, problems.join(QStringLiteral("; "))));
}

// QFile::rename does not overwrite an existing file, so the old target is removed first.
// Afterwards the folder is synced so that the new name survives a power cut.
void MoveInPlace(const QString& from, const QString& to)
{
    if (QFileInfo::exists(to) && !QFile::remove(to))
        throw DbError(QStringLiteral("Could not replace '%1'.").arg(to));
    if (!QFile::rename(from, to))
        throw DbError(QStringLiteral("Could not rename '%1' to '%2'.").arg(from, to));
    SyncToDisk(QFileInfo(to).absolutePath());
}

} // namespace

void CreateOwnerOnlyFile(const QString& path)
{
    // O_EXCL makes the open fail when anything of that name already exists, so an existing file is
    // never taken over. The umask can only remove bits from 0600.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(QStringLiteral("Could not create '%1'.").arg(path));
    ::close(fd);
}

void CopyDatabaseFiles(const QString& source, const QString& target)
{
    // A DbError raised while the indexes are rebuilt is thrown again with the source named in it,
    // since the target alone means little to the caller.
    if (IsCompressed(source)) {
        CreateOwnerOnlyFile(target);
        DecompressFile(source, target);
        try {
            RebuildIndexes(target, RecordOf(source));
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("'%1' cannot be read whole: %2").arg(source, e.message()));
        }
        return;
    }
    // The empty suffix stands for the main file, which must exist. The "-wal" and "-journal" files
    // are copied only when present.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        QFile from(source + suffix);
        if (!suffix.isEmpty() && !from.exists())
            continue;
        CreateOwnerOnlyFile(target + suffix);
        QFile to(target + suffix);
        if (!from.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("Could not read '%1'.").arg(from.fileName()));
        if (!to.open(QIODevice::WriteOnly))
            throw DbError(QStringLiteral("Could not write '%1'.").arg(to.fileName()));
        while (!from.atEnd()) {
            // The file is copied in blocks of 1 << 20 = 1,048,576 bytes, so a large database is
            // never held in memory whole.
            const QByteArray block = from.read(1 << 20);
            if (block.isEmpty() && from.error() != QFileDevice::NoError)
                throw DbError(QStringLiteral("Could not read '%1'.").arg(from.fileName()));
            if (to.write(block) != block.size())
                throw DbError(QStringLiteral("Could not write '%1'.").arg(to.fileName()));
        }
    }
}

PrivateCopy::PrivateCopy(const QString& source, LeftOut indexes)
{
    if (!m_folder.isValid())
        throw DbError(QStringLiteral("No temporary folder for a copy of '%1'.").arg(source));
    m_path = m_folder.filePath(QFileInfo(source).fileName());
    // With AsStored a compressed source is only decompressed and its indexes stay left out. Every
    // other case goes through CopyDatabaseFiles, which rebuilds them.
    if (indexes == LeftOut::AsStored && IsCompressed(source)) {
        CreateOwnerOnlyFile(m_path);
        DecompressFile(source, m_path);
    } else {
        CopyDatabaseFiles(source, m_path);
    }
}

bool MakeOwnerOnlyFolder(const QString& folder)
{
    // mkpath also succeeds when the folder already exists, so the owner-only permissions are set
    // in both cases.
    return QDir().mkpath(folder)
           && QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void SyncToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    // The descriptor is closed even when fsync fails. Either failure becomes the same DbError.
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw DbError(QStringLiteral("Could not write '%1' to disk.").arg(path));
}

void WriteBackup(Connection& connection, const QString& targetPath, const std::atomic<bool>* stop)
{
    WriteCheckedFile(
        targetPath,
        [&connection, stop](const QString& partial) { connection.GetEngine().CopyInto(partial, stop); },
        stop);
}

void WriteCheckedFile(const QString& targetPath, const std::function<void(const QString& partial)>& write,
                      const std::atomic<bool>* stop)
{
    const QString target = QFileInfo(targetPath).absoluteFilePath();
    RefuseDatabaseTarget(target);
    // A stale partial file from an earlier failed run is removed first, because
    // CreateOwnerOnlyFile refuses an existing name.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    try {
        CreateOwnerOnlyFile(partial);
        write(partial);
        // The engine does not sync what it writes; a backup must survive a power cut.
        SyncToDisk(partial);
        Verify(partial, stop);
        MoveInPlace(partial, target);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
}

void WriteCompressedCopy(const QString& plain, const QString& targetPath, const std::atomic<bool>* stop)
{
    const QString target = QFileInfo(targetPath).absoluteFilePath();
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    try {
        // The record of the left-out indexes is taken from `plain` before compression, because
        // CompressFile writes it in front of the data. `plain` is removed whether the compression
        // succeeds or fails.
        const QByteArray record = LeaveOutIndexes(plain, stop);
        CreateOwnerOnlyFile(partial);
        CompressFile(plain, partial, stop, record);
        SyncToDisk(partial);
        VerifyCompressed(partial);
        MoveInPlace(partial, target);
    } catch (...) {
        QFile::remove(partial);
        QFile::remove(plain);
        throw;
    }
    QFile::remove(plain);
}

QStringList IntegrityProblems(const QString& filePath, CheckDepth depth, const std::atomic<bool>* stop)
{
    if (!QFileInfo(filePath).isFile())
        return {QStringLiteral("'%1' is not a file.").arg(filePath)};
    if (IsCompressed(filePath)) {
        try {
            // A compressed file is checked through a decompressed copy as stored. The index record
            // is compared only when that check finds nothing, so the findings describe one problem
            // at a time.
            const PrivateCopy plain(filePath, LeftOut::AsStored);
            const QStringList problems = IntegrityProblems(plain.Path(), depth, stop);
            return problems.isEmpty() ? RecordProblems(plain.Path(), RecordOf(filePath)) : problems;
        } catch (const DbError& e) {
            return {e.message()};
        }
    }
    sqlite3* db = nullptr;
    try {
        db = OpenDatabaseFile(filePath, "rw");
    } catch (const DbError& e) {
        return {e.message()};
    }
    QStringList problems;
    try {
        // Read as the program's own connection reads: on a large book the
        // check runs several times faster through the memory map.
        ExecOn(db, SqliteEngine::ReadingSettings());
    } catch (const DbError&) {
        // The check itself says what is wrong with the file.
    }
    {
        // The braces end the stopper before CloseDatabaseFile closes the database it is attached
        // to.
        const StopOnRequest stopper(db, stop);
        problems = CheckFindings(db, depth == CheckDepth::Full);
    }
    CloseDatabaseFile(db);
    return problems;
}

QStringList QuickCheckProblems(Connection& connection)
{
    return connection.GetEngine().QuickCheck();
}

QString FileState::ToText() const
{
    // For example, counter 7, size 8192 and modification time 1000 ns give "7 8192 1000".
    return QStringLiteral("%1 %2 %3").arg(changeCounter).arg(size).arg(modifiedNs);
}

FileState FileState::FromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    FileState state;
    // Exactly three space-separated fields, all of them numbers, are required. "7 8192" has two
    // fields and gives the default state, whose size of -1 marks it unreadable.
    if (parts.size() != 3)
        return state;
    bool ok[3] = {};
    state.changeCounter = parts[0].toUInt(&ok[0]);
    state.size = parts[1].toLongLong(&ok[1]);
    state.modifiedNs = parts[2].toLongLong(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2])
        return FileState();
    return state;
}

FileState StateOf(const QString& file)
{
    FileState state;
    struct stat info {};
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return state;
    unsigned char counter[4] = {};
    // An fstat failure or a file shorter than 28 bytes leaves the default state with size -1.
    if (::fstat(fd, &info) == 0 && ::pread(fd, counter, sizeof counter, 24) == sizeof counter) {
        // The four header bytes are read big-endian: the bytes 00 00 01 02 give 258.
        state.changeCounter = quint32(counter[0]) << 24 | quint32(counter[1]) << 16 | quint32(counter[2]) << 8 | counter[3];
        state.size = info.st_size;
        state.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    ::close(fd);
    return state;
}

void KeepNewest(const QString& justMade, const QString& pattern, int keep)
{
    const QFileInfo made(justMade);
    const QDir dir = made.dir();
    // QDir::Time sorts the newest file first, and justMade is taken out of the list. With keep =
    // 3, the entries at indexes 0 and 1 stay and every entry from index 2 on is deleted, leaving
    // justMade plus two others.
    QFileInfoList others = dir.entryInfoList({pattern}, QDir::Files, QDir::Time);
    others.removeIf([&made](const QFileInfo& file) { return file.fileName() == made.fileName(); });
    for (qsizetype i = keep - 1; i < others.size(); ++i) {
        if (!QFile::remove(others[i].filePath()))
            throw Error(QStringLiteral("Could not delete the old backup '%1'.").arg(others[i].filePath()));
    }
}

} // namespace platform::db
