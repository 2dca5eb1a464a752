// Kills at random moments: of a writer of our own, of the program itself
// (offscreen, a script in the user's place) during writes, during the automatic
// backup and during an export, and of the companion tool during a restore.
// After each kill the books must be sound with every committed write, and every
// completed backup or export whole.
#include "Committed.h"

#include "ProgramFixture.h"
#include "data/Schema.h"
#include "platform/DatabaseLock.h"
#include "platform/db/Backup.h"
#include "shell/DataSafety.h"
#include "tools/Maintenance.h"
#include "tools/ScaleData.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <iostream>

#include <csignal>
#include <sys/time.h>

namespace {

QByteArray Hash(const QString& file)
{
    QFile f(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result() : QByteArray();
}

void Sleep(int fromMs, int toMs) { QThread::msleep(QRandomGenerator::global()->bounded(fromMs, toMs)); }

class CrashTest : public DatabaseTest {
protected:
    // Starts a process in the test's folder and waits until it says READY;
    // false if it did not.
    bool StartAndWaitForReady(QProcess& process, const QString& program, const QStringList& arguments)
    {
        m_output.clear();
        process.setWorkingDirectory(Dir());
        process.start(program, arguments);
        while (!m_output.contains("READY\n")) {
            if (!process.waitForReadyRead(20000))
                return false;
            m_output += process.readAllStandardOutput();
        }
        m_output.remove(0, m_output.indexOf("READY\n") + 6);
        return true;
    }

    // Waits until the process has reported a write after READY: it is working.
    void WaitForWork(QProcess& process)
    {
        while (!m_output.contains('\n') && process.waitForReadyRead(20000))
            m_output += process.readAllStandardOutput();
        EXPECT_TRUE(m_output.contains('\n')) << "no write reported: " << process.readAllStandardError().toStdString();
    }

    // Kills the process and returns the complete lines it printed; a line cut by
    // the kill was not reported. Only a process still running when it is killed
    // ends by the kill's own signal: one that had ended by itself, cleanly or by
    // a crash of its own, fails the test, since its round proved nothing.
    QStringList Kill(QProcess& process)
    {
        process.kill();
        EXPECT_TRUE(process.waitForFinished(10000));
        const std::string errors = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "it exited by itself: " << errors;
        EXPECT_EQ(process.exitCode(), SIGKILL) << "it crashed by itself: " << errors;
        m_output += process.readAllStandardOutput();
        QStringList lines = QString::fromUtf8(m_output).split(QLatin1Char('\n'));
        lines.removeLast();
        m_output.clear();
        return lines;
    }

    // The database passes the check, and holds everything reported.
    void ExpectSoundBooks(Committed& committed, const QString& database = DatabaseFilePath())
    {
        const Maintenance::CheckResult check = Maintenance::Check(database);
        EXPECT_TRUE(check.damage.isEmpty()) << check.damage.join('\n').toStdString();
        EXPECT_TRUE(check.orphans.isEmpty()) << check.orphans.join('\n').toStdString();
        const QString name = QStringLiteral("verify-") + QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(database);
            ASSERT_TRUE(db.open());
            const QStringList missing = committed.Missing(db);
            EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Every backup that got its name is whole; returns how many there are.
    int ExpectSoundBackups()
    {
        const QFileInfoList backups =
            QDir(BackupFolder()).entryInfoList({QStringLiteral("DB-*.mdb")}, QDir::Files);
        for (const QFileInfo& backup : backups) {
            const QStringList problems = platform::db::IntegrityProblems(backup.filePath());
            EXPECT_TRUE(problems.isEmpty()) << backup.fileName().toStdString() << ": "
                                            << problems.join('\n').toStdString();
        }
        return int(backups.size());
    }

    // Large books (the benchmark's scale S) in place of the test's database.
    void FillLargeBooks()
    {
        ScaleData::Fill(DatabaseFilePath(), *ScaleData::StandardSize(QStringLiteral("S")));
    }

    QByteArray m_output;
};

// A writer of our own, killed many times; the lock the killed writer leaves
// behind is stale.
TEST_F(CrashTest, KilledWriterLeavesASoundDatabaseWithEveryCommittedWrite)
{
    const int kills = 40;
    AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    Committed committed;
    committed.AddDept(AddDept(QStringLiteral("书法社"), AddType(QStringLiteral("文化类"))));
    ReleaseDatabase();  // only the writer and the checks open the file
    int killedWithLog = 0;

    for (int run = 0; run < kills; ++run) {
        SCOPED_TRACE(run);
        QProcess writer;
        ASSERT_TRUE(StartAndWaitForReady(writer, QStringLiteral(CRASH_WRITER), {QStringLiteral("R%1").arg(run)}))
            << writer.readAllStandardError().toStdString();
        platform::DatabaseLock second(DatabaseFilePath());
        EXPECT_FALSE(second.TryLock());
        EXPECT_TRUE(second.InUse());

        WaitForWork(writer);
        Sleep(20, 300);
        for (const QString& line : Kill(writer))
            EXPECT_EQ(committed.Apply(line), QString());
        // The killed writer's last commits are still in the log beside the
        // file; the next opening takes them over.
        if (QFileInfo(DatabaseFilePath() + QStringLiteral("-wal")).size() > 0)
            ++killedWithLog;

        EXPECT_TRUE(second.TryLock()) << "the killed writer's lock is not recognised as stale";
        second.Unlock();
        ExpectSoundBooks(committed);
        // Closed by the checks, the file alone holds every commit again.
        EXPECT_FALSE(QFileInfo::exists(DatabaseFilePath() + QStringLiteral("-wal")));
        if (HasFatalFailure())
            return;
    }
    std::cout << "writer kills survived: " << kills << ", of them with commits in the log: " << killedWithLog
              << "; committed writes checked: " << committed.Writes()
              << " (association deletions: " << committed.Deletes() << ")\n";
    EXPECT_GT(committed.Writes(), kills);
    EXPECT_GT(killedWithLog, 0);
}

// The program adding entries through its finance window; each start also makes
// an automatic backup, and those must stay whole too.
TEST_F(CrashTest, ProgramKilledDuringWritesKeepsTheBooksAndItsBackups)
{
    const int kills = 10;
    AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    Committed committed;
    committed.AddDept(AddDept(QStringLiteral("书法社"), AddType(QStringLiteral("文化类"))));

    for (int run = 0; run < kills; ++run) {
        SCOPED_TRACE(run);
        QProcess program;
        ASSERT_TRUE(StartAndWaitForReady(program, QStringLiteral(PROGRAM_DRIVER),
                                         {QStringLiteral("write"), QStringLiteral("R%1").arg(run)}))
            << program.readAllStandardError().toStdString() << m_output.toStdString();
        WaitForWork(program);
        Sleep(50, 400);
        for (const QString& line : Kill(program))
            EXPECT_EQ(committed.Apply(line), QString());
        ExpectSoundBooks(committed);
        ExpectSoundBackups();
        if (HasFatalFailure())
            return;
    }
    std::cout << "program kills during writes survived: " << kills << "; committed entries checked: "
              << committed.Writes() << "\n";
    EXPECT_GT(committed.Writes(), kills);
}

// The real program, started on large books and killed once its automatic
// backup is being written (the part file is there), either before the copy is
// complete or after.
TEST_F(CrashTest, ProgramKilledDuringTheAutomaticBackupKeepsTheBooksAndEveryCompletedBackup)
{
    const int kills = 10;
    FillLargeBooks();
    const QByteArray books = Hash(DatabaseFilePath());
    int cutShort = 0;

    for (int run = 0; run < kills; ++run) {
        SCOPED_TRACE(run);
        // A start makes no copy of books unchanged since its newest copy; the
        // file's time says they changed, so that every start makes one.
        ASSERT_EQ(::utimes(QFile::encodeName(DatabaseFilePath()).constData(), nullptr), 0);
        QProcess program;
        program.setWorkingDirectory(Dir());
        program.start(QStringLiteral(VARNHOLT_PROGRAM), QStringList());
        QElapsedTimer waiting;
        waiting.start();
        while (QDir(BackupFolder()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty()
               && waiting.elapsed() < 20000)
            QThread::usleep(200);
        // Every other run is killed at once, so that some copies are always cut
        // short; the others at a random moment (the copy takes 200 ms or more).
        if (run % 2 == 1)
            Sleep(0, 800);
        Kill(program);
        cutShort += !QDir(BackupFolder()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty();

        Committed nothingWritten;
        ExpectSoundBooks(nothingWritten);
        EXPECT_EQ(Hash(DatabaseFilePath()), books);
        ExpectSoundBackups();
        if (HasFatalFailure())
            return;
    }
    std::cout << "program kills during the automatic backup: " << kills << ", of them with the copy cut short: "
              << cutShort << "; completed backups, all whole: " << ExpectSoundBackups() << "\n";
    EXPECT_GT(cutShort, 0);
}

// "varnholt-db restore" of large books, killed at random moments: the database
// is always there, whole, either the old one or the backup, and the backup and
// every replaced file stay whole.
TEST_F(CrashTest, RestoreKilledLeavesEitherTheOldOrTheRestoredBooks)
{
    const int kills = 12;
    FillLargeBooks();
    const QString backup = QDir(Dir()).filePath(QStringLiteral("backup.mdb"));
    ASSERT_TRUE(QFile::copy(DatabaseFilePath(), backup));
    Sql(QStringLiteral("INSERT INTO T_DEPT (NAME, UPID) VALUES ('恢复之前', 0)"));
    const QByteArray backupHash = Hash(backup);
    const QByteArray oldHash = Hash(DatabaseFilePath());
    int restored = 0;

    for (int run = 0; run < kills; ++run) {
        SCOPED_TRACE(run);
        const QString folder = QDir(Dir()).filePath(QStringLiteral("run%1").arg(run));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString database = QDir(folder).filePath(QStringLiteral("DB.mdb"));
        ASSERT_TRUE(QFile::copy(DatabaseFilePath(), database));

        QProcess tool;
        tool.setWorkingDirectory(folder);
        tool.start(QStringLiteral(VARNHOLT_DB), {QStringLiteral("restore"), backup});
        ASSERT_TRUE(tool.waitForStarted());
        Sleep(0, 200);  // a restore of these books takes about 140 ms here
        tool.kill();
        ASSERT_TRUE(tool.waitForFinished(10000));

        const QByteArray now = Hash(database);
        EXPECT_TRUE(now == oldHash || now == backupHash);
        restored += now == backupHash;
        Committed nothingWritten;
        ExpectSoundBooks(nothingWritten, database);
        EXPECT_EQ(Hash(backup), backupHash);
        for (const QString& replaced : QDir(folder).entryList({QStringLiteral("DB.mdb.replaced-*")}, QDir::Files))
            EXPECT_EQ(Hash(QDir(folder).filePath(replaced)), oldHash);
        if (HasFatalFailure())
            return;
    }
    std::cout << "restore kills: " << kills << ", of them after the backup was in place: " << restored
              << "; the books were whole every time\n";
}

// The program exporting a large book to CSV again and again: export.csv is
// either not there yet or complete, never cut short.
TEST_F(CrashTest, ProgramKilledDuringAnExportNeverLeavesAHalfWrittenFile)
{
    const int kills = 10;
    FillLargeBooks();
    const QString target = QDir(Dir()).filePath(QStringLiteral("export.csv"));
    int rows = 0;
    int exports = 0;

    for (int run = 0; run < kills; ++run) {
        SCOPED_TRACE(run);
        QProcess program;
        ASSERT_TRUE(StartAndWaitForReady(program, QStringLiteral(PROGRAM_DRIVER), {QStringLiteral("export")}))
            << program.readAllStandardError().toStdString() << m_output.toStdString();
        Sleep(20, 300);
        for (const QString& line : Kill(program)) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("X "))) << line.toStdString();
            rows = line.mid(2).toInt();
            ++exports;
        }
        if (QFile::exists(target)) {
            const QByteArray csv = [&] {
                QFile f(target);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }();
            EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
            EXPECT_TRUE(csv.endsWith("\r\n"));
            EXPECT_EQ(csv.count("\r\n"), rows + 1) << "a title record and every row";
        }
        Committed nothingWritten;
        ExpectSoundBooks(nothingWritten);
        if (HasFatalFailure())
            return;
    }
    std::cout << "program kills during exports: " << kills << " (" << exports << " exports of " << rows
              << " rows completed); export.csv was never cut short\n";
    EXPECT_GT(exports, 0);
}

} // namespace
