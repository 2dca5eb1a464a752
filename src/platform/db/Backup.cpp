#include "platform/db/Backup.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace platform::db {

namespace {

QString SqlText(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''"))
           + QLatin1Char('\'');
}

void Verify(const QString& path, const std::atomic<bool>* stop)
{
    const QStringList problems = IntegrityProblems(path, CheckDepth::Quick, stop);
    if (!problems.isEmpty())
        throw DbError(QStringLiteral("The copy '%1' does not pass the integrity check: %2")
                          .arg(path, problems.join(QStringLiteral("; "))));
}

// While it lives, the engine asks `stop` now and then during a statement on
// the connection, and ends the statement ("interrupted") once it is set.
class StopOnRequest {
public:
    StopOnRequest(const QSqlDatabase& db, const std::atomic<bool>* stop)
        : m_engine(stop ? EngineHandle(db) : nullptr)
    {
        if (m_engine)
            sqlite3_progress_handler(m_engine, 1000, &Requested, const_cast<std::atomic<bool>*>(stop));
    }
    ~StopOnRequest()
    {
        if (m_engine)
            sqlite3_progress_handler(m_engine, 0, nullptr, nullptr);
    }
    StopOnRequest(const StopOnRequest&) = delete;
    StopOnRequest& operator=(const StopOnRequest&) = delete;

private:
    static int Requested(void* stop) { return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0; }

    sqlite3* m_engine;
};

// The findings of the engine's check of an open database, empty when it is
// sound; a check the engine cannot finish is a finding too.
QStringList CheckFindings(const QSqlDatabase& db, CheckDepth depth)
{
    QSqlQuery check(db);
    if (!check.exec(depth == CheckDepth::Full ? QStringLiteral("PRAGMA integrity_check")
                                              : QStringLiteral("PRAGMA quick_check")))
        return {EngineMessage(check.lastError())};
    QStringList problems;
    while (check.next())
        problems << check.value(0).toString();
    return problems == QStringList{QStringLiteral("ok")} ? QStringList() : problems;
}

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
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(QStringLiteral("Could not create '%1'.").arg(path));
    ::close(fd);
}

void CopyDatabaseFiles(const QString& source, const QString& target)
{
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
            const QByteArray block = from.read(1 << 20);
            if (block.isEmpty() && from.error() != QFileDevice::NoError)
                throw DbError(QStringLiteral("Could not read '%1'.").arg(from.fileName()));
            if (to.write(block) != block.size())
                throw DbError(QStringLiteral("Could not write '%1'.").arg(to.fileName()));
        }
    }
}

PrivateCopy::PrivateCopy(const QString& source)
{
    if (!m_folder.isValid())
        throw DbError(QStringLiteral("No temporary folder for a copy of '%1'.").arg(source));
    m_path = m_folder.filePath(QFileInfo(source).fileName());
    CopyDatabaseFiles(source, m_path);
}

bool MakeOwnerOnlyFolder(const QString& folder)
{
    return QDir().mkpath(folder)
           && QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void SyncToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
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
        [&connection, stop](const QString& partial) {
            const QSqlDatabase db = connection.Database();
            const StopOnRequest stopper(db, stop);
            QSqlQuery vacuum(db);
            if (!vacuum.exec(QStringLiteral("VACUUM INTO ") + SqlText(partial)))
                throw EngineError(vacuum.lastError());
        },
        stop);
}

void WriteCheckedFile(const QString& targetPath, const std::function<void(const QString& partial)>& write,
                      const std::atomic<bool>* stop)
{
    const QString target = QFileInfo(targetPath).absoluteFilePath();
    RefuseDatabaseTarget(target);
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

QStringList IntegrityProblems(const QString& filePath, CheckDepth depth, const std::atomic<bool>* stop)
{
    if (!QFileInfo(filePath).isFile())
        return {QStringLiteral("'%1' is not a file.").arg(filePath)};
    const QString name = QStringLiteral("integrity-") + QUuid::createUuid().toString();
    QStringList problems;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath())
                               .toString(QUrl::FullyEncoded)
                           + QStringLiteral("?mode=rw"));
        if (db.open()) {
            QSqlQuery pragma(db);
            // Read as the program's own connection reads: on a large book the
            // check runs several times faster through the memory map.
            for (const QString& setting : Connection::ReadingSettings())
                pragma.exec(setting);
            const StopOnRequest stopper(db, stop);
            problems = CheckFindings(db, depth);
        } else {
            problems << EngineMessage(db.lastError());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problems;
}

QStringList QuickCheckProblems(Connection& connection)
{
    return CheckFindings(connection.Database(), CheckDepth::Quick);
}

void KeepNewest(const QString& justMade, const QString& pattern, int keep)
{
    const QFileInfo made(justMade);
    const QDir dir = made.dir();
    QFileInfoList others = dir.entryInfoList({pattern}, QDir::Files, QDir::Time);
    others.removeIf([&made](const QFileInfo& file) { return file.fileName() == made.fileName(); });
    for (qsizetype i = keep - 1; i < others.size(); ++i) {
        if (!QFile::remove(others[i].filePath()))
            throw Error(QStringLiteral("Could not delete the old backup '%1'.").arg(others[i].filePath()));
    }
}

} // namespace platform::db
