#include "tools/Maintenance.h"

#include "data/Migration.h"
#include "data/Schema.h"
#include "platform/Clock.h"
#include "platform/DatabaseLock.h"
#include "platform/Errors.h"
#include "platform/db/Backup.h"
#include "platform/db/Connection.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace Maintenance {

namespace {

// Each kind of orphan: a statement returning the row's ID, a short description
// of the row and the ID it refers to, and how to report one.
struct OrphanKind {
    const char* statement;
    const char* report;  // %1 row ID, %2 description, %3 the missing ID
};

const OrphanKind kOrphanKinds[] = {
    {"SELECT A.ID, A.\"DATE\" || ' ' || A.AMOUNT, A.DEPTID FROM T_WASTE_BOOK A WHERE NOT EXISTS"
     " (SELECT 1 FROM T_DEPT C WHERE C.ID=A.DEPTID AND C.UPID>0) ORDER BY A.ID",
     "cash-flow entry %1 (%2): its association %3 is gone"},
    {"SELECT A.ID, A.NAME, A.DEPTID FROM T_FIXED_ASSETS A WHERE NOT EXISTS"
     " (SELECT 1 FROM T_DEPT C WHERE C.ID=A.DEPTID AND C.UPID>0) ORDER BY A.ID",
     "fixed asset %1 (%2): its association %3 is gone"},
    {"SELECT A.ID, A.\"DATE\" || ' ' || A.AMOUNT, A.TYPEID FROM T_WASTE_BOOK A WHERE NOT EXISTS"
     " (SELECT 1 FROM T_WASTE_BOOK_TYPE B WHERE B.ID=A.TYPEID) ORDER BY A.ID",
     "cash-flow entry %1 (%2): its subject %3 is gone"},
    {"SELECT A.ID, A.NAME, A.UPID FROM T_DEPT A WHERE (A.UPID IS NULL OR A.UPID<>0) AND NOT EXISTS"
     " (SELECT 1 FROM T_DEPT B WHERE B.ID=A.UPID AND B.UPID=0) ORDER BY A.ID",
     "association %1 (%2): its type %3 is gone"},
};

QString ConnectionString(const QString& databasePath)
{
    return QStringLiteral("Data Source=") + QFileInfo(databasePath).absoluteFilePath();
}

QStringList Orphans(platform::db::Connection& connection)
{
    QStringList orphans;
    for (const OrphanKind& kind : kOrphanKinds) {
        // Written for the file's engine, as they stand.
        const auto query = connection.GetEngine().Prepare(QString::fromUtf8(kind.statement));
        while (query->Next())
            orphans << QString::fromUtf8(kind.report).arg(query->Text(0), query->Text(1), query->Text(2));
    }
    return orphans;
}

void Rename(const QString& from, const QString& to)
{
    if (QFileInfo::exists(to))
        throw platform::Error(QStringLiteral("'%1' exists already.").arg(to));
    if (!QFile::rename(from, to))
        throw platform::Error(QStringLiteral("Could not rename '%1' to '%2'.").arg(from, to));
}

// Keeps the database under the replaced name as a second link to it, so that
// its own name never goes missing: the restored file takes that name over in
// one step. What SQLite keeps beside the database is moved along before: a
// journal left by a crash belongs to this file and must never meet the restored
// one.
QString KeepReplaced(const QString& databasePath)
{
    if (!QFileInfo::exists(databasePath))
        return QString();
    const QString replaced =
        databasePath + QStringLiteral(".replaced-")
        + platform::Clock::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFileInfo::exists(replaced))
        throw platform::Error(QStringLiteral("'%1' exists already.").arg(replaced));
    if (::link(QFile::encodeName(databasePath).constData(), QFile::encodeName(replaced).constData()) != 0)
        throw platform::Error(QStringLiteral("Could not keep '%1' as '%2'.").arg(databasePath, replaced));
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(databasePath + suffix))
            Rename(databasePath + suffix, replaced + suffix);
    }
    return replaced;
}

QString NewerText(int version)
{
    return QStringLiteral("the file is of format version %1, made by a newer version of the program;"
                          " this one reads versions up to %2.")
        .arg(version)
        .arg(Schema::kVersion);
}

void OpenChecked(platform::db::Connection& connection, const QString& file)
{
    connection.SetConnectionString(ConnectionString(file));
    connection.SetRequiredTables(Schema::TableNames());
    connection.Open();
}

// Why a copy of a file that this process made for itself cannot be put in place
// of the database: the check opens it, and takes commits still in its log over.
QStringList ProblemsOfOwnCopy(const QString& copy)
{
    QStringList problems = platform::db::IntegrityProblems(copy);
    if (!problems.isEmpty())
        return problems;
    try {
        platform::db::Connection connection;
        OpenChecked(connection, copy);
        const int version = Migration::FileVersion(connection);
        if (version > Schema::kVersion)
            problems << NewerText(version);
    } catch (const platform::Error& e) {
        problems << e.message();
    }
    return problems;
}

void RemoveWithLog(const QString& file)
{
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(file + suffix);
}

} // namespace

CheckResult Check(const QString& databasePath)
{
    CheckResult result;
    if (!QFileInfo(databasePath).isFile()) {
        result.damage << QStringLiteral("'%1' is not a file.").arg(databasePath);
        return result;
    }
    try {
        const platform::db::PrivateCopy copy(databasePath);
        result.damage = platform::db::IntegrityProblems(copy.Path());
        if (!result.damage.isEmpty())
            return result;
        platform::db::Connection connection;
        OpenChecked(connection, copy.Path());
        const int version = Migration::FileVersion(connection);
        if (version > Schema::kVersion)
            result.newer = NewerText(version);
        else
            result.orphans = Orphans(connection);
    } catch (const platform::Error& e) {
        result.damage << e.message();
    }
    return result;
}

QStringList RestoreProblems(const QString& backupPath)
{
    if (!QFileInfo(backupPath).isFile())
        return {QStringLiteral("'%1' is not a file.").arg(backupPath)};
    try {
        const platform::db::PrivateCopy copy(backupPath);
        return ProblemsOfOwnCopy(copy.Path());
    } catch (const platform::Error& e) {
        return {e.message()};
    }
}

QString Restore(const QString& backupPath, const QString& databasePath)
{
    // A database reached through a symbolic link is replaced where it lies.
    const QFileInfo databaseFile(databasePath);
    const QString database = databaseFile.exists() ? databaseFile.canonicalFilePath()
                                                   : databaseFile.absoluteFilePath();
    if (!QFileInfo(backupPath).isFile())
        throw platform::Error(QStringLiteral("'%1' is not a file.").arg(backupPath));

    // The backup is only read: what is checked and put in place is a copy of
    // it, with the commits of a log beside it taken over into the copy.
    const QString staged = database + QStringLiteral(".restoring");
    RemoveWithLog(staged);
    try {
        platform::db::CopyDatabaseFiles(backupPath, staged);
        const QStringList problems = ProblemsOfOwnCopy(staged);
        if (!problems.isEmpty())
            throw platform::Error(QStringLiteral("'%1' is not a sound Varnholt database and is not restored: %2")
                                      .arg(backupPath, problems.join(QStringLiteral("; "))));
        for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
            if (QFileInfo::exists(staged + suffix))
                throw platform::Error(QStringLiteral("The log beside '%1' could not be taken over.").arg(backupPath));
        }
        platform::DatabaseLock lock(database);
        if (!lock.TryLock())
            throw platform::Error(lock.InUse()
                                      ? QStringLiteral("'%1' is in use by a running program; end it first.").arg(database)
                                      : QStringLiteral("Could not lock '%1'.").arg(database));
        platform::db::SyncToDisk(staged);
        const QString replaced = KeepReplaced(database);
        if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(database).constData()) != 0)
            throw platform::Error(QStringLiteral("Could not rename '%1' to '%2'.").arg(staged, database));
        platform::db::SyncToDisk(QFileInfo(database).absolutePath());
        return replaced;
    } catch (...) {
        RemoveWithLog(staged);
        throw;
    }
}

} // namespace Maintenance
