/*
 * Drives Maintenance's Check and Restore, and the command-line tool, against small books built in
 * SetUp with no connection left open. Each damage is applied to a copy beside the database, and
 * every refusal is expected to leave the database's bytes untouched and no DB.mdb.* file behind.
 * Compressed automatic backups come from MakeAutomaticBackup at the clock time fixed in SetUp,
 * which the expected backup and replaced-file names repeat. The tool tests start it as a separate
 * process in the test folder and compare exit codes, output and the source's bytes and
 * modification time.
 */
#include "FileDatabase.h"
#include "ProgramFixture.h"

#include "data/Schema.h"
#include "platform/Clock.h"
#include "platform/DatabaseLock.h"
#include "platform/Errors.h"
#include "platform/db/Backup.h"
#include "platform/db/Compressed.h"
#include "shell/DataSafety.h"
#include "tools/Maintenance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>
#include <tuple>

#include <sys/stat.h>

namespace {

// Every test starts from one type, one association of that type, one subject, one cash-flow entry
// and one fixed asset; the ids are kept for the rows the tests add.
class MaintenanceTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A fixed clock makes every time-derived name known in advance, such as the replaced
        // file's suffix and the automatic backup's name checked below.
        platform::Clock::Set(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        m_type = AddType(QStringLiteral("文化类"));
        m_dept = AddDept(QStringLiteral("书法社"), m_type);
        m_subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        AddEntry(m_dept, m_subject, 120.5, QStringLiteral("2024-03-01"), QStringLiteral("在用"));
        AddFixed(m_dept, QStringLiteral("毛笔"), 30, QStringLiteral("2023-09-01"));
        // No program has the database open while the tool handles its files.
        ReleaseDatabase();
    }

    QString Database() const { return QDir(Dir()).filePath(QStringLiteral("DB.mdb")); }
    QString InDir(const QString& name) const { return QDir(Dir()).filePath(name); }

    // A sound backup that differs from the database by one marked entry.
    QString MakeBackup()
    {
        const QString backup = InDir(QStringLiteral("backup.mdb"));
        // The copy is made from the file on disk and then changed through a connection of its own,
        // so backup and database differ only by the inserted row.
        EXPECT_TRUE(QFile::copy(Database(), backup));
        ExecIn(backup, QStringLiteral("INSERT INTO T_WASTE_BOOK (DEPTID, \"DATE\", TYPEID, AMOUNT, MEMO1)"
                                      " VALUES (%1, '2024-02-01', %2, 9, '来自备份')")
                           .arg(m_dept)
                           .arg(m_subject));
        return backup;
    }

    QStringList Leftovers() const
    {
        // Matches files named after the database with a suffix, such as a replaced file; the
        // refusal tests expect none, and DB.mdb itself does not match.
        return QDir(Dir()).entryList({QStringLiteral("DB.mdb.*")}, QDir::Files);
    }

    int m_type = 0;
    int m_dept = 0;
    int m_subject = 0;
};

TEST_F(MaintenanceTest, CheckOfASoundDatabaseFindsNothing)
{
    const Maintenance::CheckResult result = Maintenance::Check(Database());
    EXPECT_TRUE(result.Clean()) << result.damage.join('\n').toStdString()
                                << result.orphans.join('\n').toStdString();
}

TEST_F(MaintenanceTest, CheckListsEveryKindOfOrphan)
{
    const int type = AddType(QStringLiteral("体育类"));
    const int lost = AddDept(QStringLiteral("棋社"), type);
    // Deleting the type after an association was added under it leaves that association pointing
    // at nothing.
    Sql(QStringLiteral("DELETE FROM T_DEPT WHERE ID=%1").arg(type));
    // 999, 998 and 997 are ids with no row; m_type names a type, not an association, so an entry
    // filed under it is expected to count as orphaned as well.
    const int entryOfLostDept = AddEntry(999, m_subject, 5, QStringLiteral("2024-01-02"));
    const int entryOfType = AddEntry(m_type, m_subject, 6, QStringLiteral("2024-01-03"));
    const int assetOfLostDept = AddFixed(998, QStringLiteral("球拍"), 40, QStringLiteral("2022-05-01"));
    const int entryOfLostSubject = AddEntry(m_dept, 997, 7, QStringLiteral("2024-01-04"));

    const Maintenance::CheckResult result = Maintenance::Check(Database());

    EXPECT_TRUE(result.damage.isEmpty());
    // Order and wording are compared exactly: entries by association, then the fixed asset, then
    // entries by subject, then associations by type; amounts print with one decimal, so 5 appears
    // as 5.0.
    const QStringList expected = {
        QStringLiteral("cash-flow entry %1 (2024-01-02 5.0): its association 999 is gone").arg(entryOfLostDept),
        QStringLiteral("cash-flow entry %1 (2024-01-03 6.0): its association %2 is gone")
            .arg(entryOfType)
            .arg(m_type),
        QStringLiteral("fixed asset %1 (球拍): its association 998 is gone").arg(assetOfLostDept),
        QStringLiteral("cash-flow entry %1 (2024-01-04 7.0): its subject 997 is gone").arg(entryOfLostSubject),
        QStringLiteral("association %1 (棋社): its type %2 is gone").arg(lost).arg(type),
    };
    EXPECT_EQ(result.orphans.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_FALSE(result.Clean());
}

TEST_F(MaintenanceTest, CheckAndRestoreRefuseDamagedFiles)
{
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> damages = {
        {"not a database", [](const QString& f) { Write(f, QByteArray(8192, 'x')); }},
        {"cut in half", [](const QString& f) { Truncate(f); }},
        {"broken index", [](const QString& f) { BreakIndex(f); }},
        {"missing table", [](const QString& f) { ExecIn(f, QStringLiteral("DROP TABLE T_WASTE_BOOK_TYPE")); }},
    };
    const QByteArray original = Contents(Database());
    for (const auto& [what, damage] : damages) {
        SCOPED_TRACE(what);
        const QString file = InDir(QStringLiteral("damaged.mdb"));
        // QFile::copy does not overwrite an existing file, so the copy left by the previous case
        // is removed first.
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(Database(), file));
        damage(file);

        // Each damage must be seen by all three: Check, the problems Restore would meet, and
        // Restore itself, which must throw before the database or anything beside it changes.
        EXPECT_FALSE(Maintenance::Check(file).damage.isEmpty());
        EXPECT_FALSE(Maintenance::RestoreProblems(file).isEmpty());
        EXPECT_THROW(Maintenance::Restore(file, Database()), platform::Error);
        EXPECT_EQ(Contents(Database()), original);
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    }
}

// An automatic backup, compressed as the program makes it, is checked and
// restored as the book it holds.
TEST_F(MaintenanceTest, ACompressedBackupRestoresTheBookItHolds)
{
    const QString book = MakeBackup();
    MakeAutomaticBackup(book, InDir(QStringLiteral("backup")));
    const QString backup = InDir(QStringLiteral("backup/DB-20240305-140709-auto.mdb"));
    ASSERT_TRUE(platform::db::IsCompressed(backup));
    // Being smaller than the plain book shows that the backup really holds compressed bytes, not
    // only that IsCompressed says so.
    EXPECT_LT(QFileInfo(backup).size(), QFileInfo(book).size());

    EXPECT_TRUE(Maintenance::Check(backup).Clean());
    EXPECT_TRUE(Maintenance::RestoreProblems(backup).isEmpty());
    Maintenance::Restore(backup, Database());

    EXPECT_FALSE(platform::db::IsCompressed(Database()));
    // Restore must leave a plain file whose rows equal the book the backup was made from, marked
    // entry included.
    EXPECT_EQ(RowsIn(Database()), RowsIn(book));
    EXPECT_EQ(ScalarIn(Database(), QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE MEMO1='来自备份'")).toInt(), 1);
    EXPECT_TRUE(Maintenance::Check(Database()).Clean());
}

// A compressed backup whose bytes were changed or cut is refused with the
// reason, and the books stay as they are.
TEST_F(MaintenanceTest, CheckAndRestoreRefuseADamagedCompressedBackup)
{
    MakeAutomaticBackup(MakeBackup(), InDir(QStringLiteral("backup")));
    const QByteArray compressed = Contents(InDir(QStringLiteral("backup/DB-20240305-140709-auto.mdb")));
    const QByteArray original = Contents(Database());
    const struct {
        const char* what;
        std::function<QByteArray(QByteArray)> damage;
    } damages[] = {
        {"a byte changed", [](QByteArray b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x5a); return b; }},
        {"cut short", [](QByteArray b) { return b.left(b.size() - 10); }},
        {"cut in half", [](QByteArray b) { return b.left(b.size() / 2); }},
        {"something after its end", [](QByteArray b) { return b + QByteArray("left over"); }},
    };
    // The last case appends bytes after the end of the compressed stream, which must be refused
    // too rather than ignored.
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        const QString file = InDir(QStringLiteral("damaged.mdb"));
        // Write opens WriteOnly, which truncates, so each case fully replaces the previous damaged
        // file without removing it first.
        Write(file, d.damage(compressed));

        const QStringList damage = Maintenance::Check(file).damage;
        ASSERT_FALSE(damage.isEmpty());
        EXPECT_TRUE(damage.join(' ').contains(QStringLiteral("is damaged and cannot be read"))) << damage.join(' ').toStdString();
        EXPECT_FALSE(Maintenance::RestoreProblems(file).isEmpty());
        EXPECT_THROW(Maintenance::Restore(file, Database()), platform::Error);
        EXPECT_EQ(Contents(Database()), original);
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    }
}

// The automatic copy leaves out the indexes that are made again exactly, and
// says which: restored, it is the book that was copied, object for object and
// row for row.
TEST_F(MaintenanceTest, ABackupWithoutItsIndexesRestoresTheBookWhole)
{
    const QString book = MakeBackup();
    const QString nonUnique = QStringLiteral(
        "SELECT COUNT(*) FROM sqlite_master m WHERE type='index' AND sql IS NOT NULL"
        " AND NOT EXISTS (SELECT 1 FROM pragma_index_list(m.tbl_name) l WHERE l.name=m.name AND l.\"unique\")");
    // With more than five such indexes, the comparison after the restore shows that several were
    // left out and made again, not just one.
    ASSERT_GT(ScalarIn(book, nonUnique).toInt(), 5);
    MakeAutomaticBackup(book, InDir(QStringLiteral("backup")));
    const QString backup = InDir(QStringLiteral("backup/DB-20240305-140709-auto.mdb"));

    {
        // The copy opened AsStored is expected to hold none of those indexes.
        const platform::db::PrivateCopy stored(backup, platform::db::LeftOut::AsStored);
        EXPECT_EQ(ScalarIn(stored.Path(), nonUnique).toInt(), 0);
        // What cannot be made again from the rows stays: unique indexes, triggers.
        EXPECT_EQ(ScalarIn(stored.Path(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='IX_PERIOD_DEPT'")).toInt(), 1);
        EXPECT_EQ(ScalarIn(stored.Path(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='trigger'")),
                  ScalarIn(book, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='trigger'")));
    }
    // RecordOf gives the record as JSON text, so the quotes around DATE appear escaped with a
    // backslash in what is searched for.
    const QString record = QString::fromUtf8(platform::db::RecordOf(backup));
    EXPECT_TRUE(record.contains(QStringLiteral("CREATE INDEX IX_WASTE_DATE_SUM ON T_WASTE_BOOK (\\\"DATE\\\", DEPTID, TYPEID, AMOUNT)")))
        << record.toStdString();
    EXPECT_TRUE(platform::db::IntegrityProblems(backup).isEmpty());
    EXPECT_TRUE(Maintenance::Check(backup).Clean());

    Maintenance::Restore(backup, Database());

    // SchemaIn leaves out root pages, so the rebuilt indexes compare equal even where they now lie
    // on other pages.
    EXPECT_EQ(SchemaIn(Database()).join('\n').toStdString(), SchemaIn(book).join('\n').toStdString());
    EXPECT_EQ(RowsIn(Database()).join('\n').toStdString(), RowsIn(book).join('\n').toStdString());
    // application_id and user_version live in the file header, not in sqlite_master or any table,
    // so neither comparison above would see them.
    for (const char* header : {"PRAGMA application_id", "PRAGMA user_version"})
        EXPECT_EQ(ScalarIn(Database(), QString::fromUtf8(header)).toLongLong(),
                  ScalarIn(book, QString::fromUtf8(header)).toLongLong())
            << header;
    EXPECT_TRUE(platform::db::IntegrityProblems(Database()).isEmpty());
}

// A copy whose record of its left-out indexes is missing, damaged or does not
// fit its tables cannot become the books: check, restore and the search for a
// sound backup say so, and the books stay as they are.
TEST_F(MaintenanceTest, ABackupWhoseRecordOfLeftOutIndexesIsMissingOrDamagedIsRefused)
{
    MakeAutomaticBackup(MakeBackup(), InDir(QStringLiteral("backup")));
    const QString backup = InDir(QStringLiteral("backup/DB-20240305-140709-auto.mdb"));
    const QByteArray made = Contents(backup);
    const int recordSize = int(platform::db::RecordOf(backup).size());
    ASSERT_GT(recordSize, 0);
    // For example, a 300-byte record puts the compressed data at byte 308.
    const int frame = 8 + recordSize;  // magic, length, record
    const QByteArray original = Contents(Database());
    // A record of another's making, with a sound checksum.
    const auto withRecord = [&](const QString& statement) {
        const QByteArray text = QStringLiteral("{\"application_id\": 0, \"indexes\": [\"%1\"]}").arg(statement).toUtf8();
        // A SHA-256 of the text placed before it makes the checksum match, so any refusal must
        // come from the statement inside.
        const QByteArray record = QCryptographicHash::hash(text, QCryptographicHash::Sha256) + text;
        QByteArray bytes = made.left(4);
        const quint32 size = quint32(record.size());
        // The length is written least significant byte first: 300 becomes 0x2c, 0x01, 0x00, 0x00.
        for (int i = 0; i < 4; ++i)
            bytes += char(size >> (8 * i) & 0xff);
        return bytes + record + made.mid(frame);
    };
    // frame - 20 falls inside the last 20 bytes of the record, so in its text rather than its
    // checksum; the length 0x00ffffff, over sixteen million bytes, points past the end of the
    // file.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* says;
    } damages[] = {
        {"record missing", made.mid(frame), "record of them is missing"},
        {"a byte of the record changed", QByteArray(made).replace(frame - 20, 1, "#"), "record of the indexes left out of the copy is damaged"},
        {"the data cut off after the record", made.left(frame), "holds no data"},
        {"record longer than the file", QByteArray(made).replace(4, 4, QByteArray("\xff\xff\xff\x00", 4)), "is damaged"},
        {"a statement that drops a table", withRecord(QStringLiteral("DROP TABLE T_WASTE_BOOK")), "which makes no index"},
        {"an index on a column that is not there", withRecord(QStringLiteral("CREATE INDEX IX_GONE ON T_WASTE_BOOK (NO_SUCH)")), "cannot be made again"},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        const QString file = InDir(QStringLiteral("damaged.mdb"));
        Write(file, d.bytes);

        const QStringList found = platform::db::IntegrityProblems(file);
        EXPECT_TRUE(found.join(' ').contains(QString::fromUtf8(d.says))) << found.join(' ').toStdString();
        const QStringList damage = Maintenance::Check(file).damage;
        EXPECT_TRUE(damage.join(' ').contains(QString::fromUtf8(d.says))) << damage.join(' ').toStdString();
        EXPECT_FALSE(Maintenance::RestoreProblems(file).isEmpty());
        // A try block rather than EXPECT_THROW, so the message can be checked for the same reason
        // the integrity check reported.
        try {
            Maintenance::Restore(file, Database());
            ADD_FAILURE() << "restored";
        } catch (const platform::Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(d.says))) << e.message().toStdString();
        }
        EXPECT_EQ(Contents(Database()), original);
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    }
}

// Compressed copies made before the indexes were left out hold them all.
TEST_F(MaintenanceTest, AnEarlierCompressedBackupWithItsIndexesStillRestores)
{
    const QString book = MakeBackup();
    const QString backup = InDir(QStringLiteral("earlier-auto.mdb"));
    platform::db::CreateOwnerOnlyFile(backup);
    platform::db::CompressFile(book, backup);

    EXPECT_TRUE(platform::db::IntegrityProblems(backup).isEmpty());
    EXPECT_TRUE(Maintenance::Check(backup).Clean());
    Maintenance::Restore(backup, Database());

    EXPECT_EQ(SchemaIn(Database()).join('\n').toStdString(), SchemaIn(book).join('\n').toStdString());
    EXPECT_EQ(RowsIn(Database()).join('\n').toStdString(), RowsIn(book).join('\n').toStdString());
}

TEST_F(MaintenanceTest, RestorePutsTheBackupInPlaceAndKeepsTheReplacedDatabaseWithItsJournals)
{
    const QString backup = MakeBackup();
    const QByteArray original = Contents(Database());
    const QStringList journals = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    // Journal files stand beside the database; the test expects each renamed along with the
    // replaced file and none left beside the restored one, where SQLite could take it as its own.
    for (const QString& journal : journals)
        Write(Database() + journal, "journal of the replaced file: " + journal.toUtf8());

    const QString replaced = Maintenance::Restore(backup, Database());

    // The suffix is the fixed clock's time, so a second restore in the same second would need the
    // same name.
    EXPECT_EQ(replaced, Database() + QStringLiteral(".replaced-20240305-140709"));
    EXPECT_EQ(Contents(replaced), original);
    for (const QString& journal : journals) {
        EXPECT_EQ(Contents(replaced + journal), "journal of the replaced file: " + journal.toUtf8());
        EXPECT_FALSE(QFile::exists(Database() + journal));
    }
    EXPECT_EQ(ScalarIn(Database(), QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE MEMO1='来自备份'")).toInt(), 1);
    EXPECT_TRUE(Maintenance::Check(Database()).Clean());
    EXPECT_TRUE(QFile::exists(backup));
}

// A file whose last commits are still in its log beside it (a program ended
// without closing it) is restored with them.
TEST_F(MaintenanceTest, RestoreTakesTheCommitsStillInTheBackupsLog)
{
    const QString backup = MakeBackup();
    const QString copy = InDir(QStringLiteral("copy.mdb"));
    {
        // The writer stays open while its files are copied, so the copy's -wal still holds the
        // update that has not yet reached the main file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(backup);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("UPDATE T_WASTE_BOOK SET MEMO1='只在日志里' WHERE MEMO1='来自备份'")));
        // The files as the writer leaves them while it is still open.
        for (const QString& part : {QString(), QStringLiteral("-wal")})
            ASSERT_TRUE(QFile::copy(backup + part, copy + part));
        ASSERT_GT(QFileInfo(copy + QStringLiteral("-wal")).size(), 0);
    }
    // Called after the block so the writer's QSqlDatabase handle no longer exists.
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));

    Maintenance::Restore(copy, Database());

    // The log's commit is expected in the restored file itself, with no -wal left beside it.
    EXPECT_FALSE(QFile::exists(Database() + QStringLiteral("-wal")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE MEMO1='只在日志里'")).toInt(), 1);
}

TEST_F(MaintenanceTest, RestoreNeverOverwritesAnEarlierReplacedFile)
{
    const QString backup = MakeBackup();
    const QString first = Maintenance::Restore(backup, Database());
    const QByteArray kept = Contents(first);

    // With the clock fixed, the second restore would name its replaced file the same as the first;
    // it must throw instead of overwriting.
    EXPECT_THROW(Maintenance::Restore(backup, Database()), platform::Error);

    EXPECT_EQ(Contents(first), kept);
    EXPECT_TRUE(Maintenance::Check(Database()).Clean());
}

TEST_F(MaintenanceTest, RestoreWithoutADatabasePutsTheBackupInPlace)
{
    const QString backup = MakeBackup();
    const QString target = InDir(QStringLiteral("new/DB.mdb"));
    ASSERT_TRUE(QDir().mkpath(InDir(QStringLiteral("new"))));

    // An empty result means no earlier database was replaced.
    EXPECT_EQ(Maintenance::Restore(backup, target), QString());
    EXPECT_EQ(Contents(target), Contents(backup));
}

TEST_F(MaintenanceTest, RestoreIsRefusedWhileARunningProgramHoldsTheDatabase)
{
    const QString backup = MakeBackup();
    const QByteArray original = Contents(Database());
    // A lock held by this process stands for a running program holding the database.
    platform::DatabaseLock program(Database());
    ASSERT_TRUE(program.TryLock());

    try {
        Maintenance::Restore(backup, Database());
        FAIL() << "restored a database in use";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("in use"))) << e.message().toStdString();
    }
    EXPECT_EQ(Contents(Database()), original);

    // Once the lock is released the same restore succeeds, so the refusal came from the lock
    // alone.
    program.Unlock();
    EXPECT_NO_THROW(Maintenance::Restore(backup, Database()));
}

TEST_F(MaintenanceTest, RestoreTakesOverAnEmptyLockFileLeftByAPowerCut)
{
    const QString backup = MakeBackup();
    // The lock file exists but is empty and held by no one; restore is expected to go on.
    Write(platform::DatabaseLock::LockFilePath(Database()), QByteArray());

    EXPECT_NO_THROW(Maintenance::Restore(backup, Database()));

    EXPECT_EQ(ScalarIn(Database(), QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE MEMO1='来自备份'")).toInt(), 1);
}

} // namespace

namespace {

// Exit code and merged output of one run of the tool.
struct ToolRun {
    int exitCode;
    QString out;
};

// The companion tool itself, in the test's folder.
ToolRun Tool(const QString& folder, const QStringList& arguments)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    // Merged channels put error output into out as well, so messages from either stream can be
    // checked.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(VARNHOLT_DB), arguments);
    // Waits up to 60 seconds; a run that takes longer fails the test, and its exit code and output
    // are read as they stand.
    EXPECT_TRUE(tool.waitForFinished(60000));
    return {tool.exitCode(), QString::fromUtf8(tool.readAll())};
}

// A file as the disk holds it: its bytes and when it was last written.
struct Snapshot {
    QByteArray contents;
    qint64 modified;
    // Equal only if the bytes and the modification time, to the nanosecond, both match, so even
    // rewriting the same bytes counts as a change.
    bool operator==(const Snapshot& other) const
    {
        return contents == other.contents && modified == other.modified;
    }
};

Snapshot SnapshotOf(const QString& file)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0) << file.toStdString();
    // Seconds and nanoseconds of st_mtim combine into one count of nanoseconds: 5 s and 250 ns
    // give 5000000250.
    return {Contents(file), qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

} // namespace

// What check, copy --from and restore read stays as it was, byte for byte and in
// its time of last change, whatever it holds, and nothing appears beside it:
// the engine opens a copy. A log beside a sound source is taken over into what
// is restored, not into the source.
TEST_F(MaintenanceTest, CheckCopyAndRestoreNeverChangeWhatTheyRead)
{
    const QString database = Database();
    const auto soundWithLog = [this, database](const QString& file) {
        // A copy of the books whose last commit is still in its log, as a
        // writer that ended without copying its log into the file leaves it.
        const QString writer = InDir(QStringLiteral("writer.mdb"));
        ASSERT_TRUE(QFile::copy(database, writer));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            db.setDatabaseName(writer);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            // With automatic checkpoints off, the insert below stays in -wal and does not reach
            // the main file while the connection is open.
            ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
            ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO T_WASTE_BOOK (DEPTID, \"DATE\", TYPEID, AMOUNT, MEMO1)"
                                                  " VALUES (%1, '2024-02-01', %2, 9, '只在日志中')")
                                       .arg(m_dept)
                                       .arg(m_subject)));
            // Both files are copied while the writer is still open, since closing the last
            // connection checkpoints the log into the file.
            ASSERT_TRUE(QFile::copy(writer, file));
            ASSERT_TRUE(QFile::copy(writer + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
            // finish releases the statement so close can end the connection.
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    };
    // The third member says whether the source is sound: only then must check, copy and restore
    // all succeed.
    const std::vector<std::tuple<const char*, std::function<void(const QString&)>, bool>> sources = {
        {"empty file", [](const QString& f) { Write(f, QByteArray()); }, false},
        {"another program's database", [](const QString& f) { ExecIn(f, QStringLiteral("CREATE TABLE NOTES (X TEXT)")); }, false},
        {"not a database", [](const QString& f) { Write(f, QByteArray(8192, 'x')); }, false},
        {"sound, with commits still in its log", soundWithLog, true},
    };
    const QStringList beside = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    for (const auto& [what, make, sound] : sources) {
        SCOPED_TRACE(what);
        // Each source gets a folder of its own, so the files listed beside it are its own and can
        // be compared after the runs.
        const QString folder = InDir(QString::fromUtf8(what));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString source = QDir(folder).filePath(QStringLiteral("source.mdb"));
        make(source);
        const QStringList filesBefore = QDir(folder).entryList(QDir::Files);
        const Snapshot before = SnapshotOf(source);
        const QByteArray dbBefore = Contents(database);

        // All three commands run in the fixture's folder; restore names only the source, and the
        // test expects it to replace DB.mdb there.
        const ToolRun check = Tool(Dir(), {QStringLiteral("check"), QStringLiteral("--file"), source});
        const ToolRun copy = Tool(Dir(), {QStringLiteral("copy"), QStringLiteral("--from"), source,
                                          QStringLiteral("--to"), InDir(QStringLiteral("copied.mdb"))});
        const ToolRun restore = Tool(Dir(), {QStringLiteral("restore"), source});

        EXPECT_TRUE(SnapshotOf(source) == before);
        // filesBefore includes the source's -wal when it has one, so a log consumed or removed
        // beside the source would show in this list.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), filesBefore);
        EXPECT_EQ(check.exitCode, sound ? 0 : 1) << check.out.toStdString();
        EXPECT_EQ(copy.exitCode, sound ? 0 : 1) << copy.out.toStdString();
        EXPECT_EQ(restore.exitCode, sound ? 0 : 1) << restore.out.toStdString();
        // No journal or log may be left beside the database, sound source or not.
        for (const QString& suffix : beside)
            EXPECT_FALSE(QFile::exists(database + suffix)) << suffix.toStdString();
        if (sound) {
            for (const QString& copied : {database, InDir(QStringLiteral("copied.mdb"))})
                EXPECT_EQ(ScalarIn(copied, QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE MEMO1='只在日志中'")).toInt(), 1);
        } else {
            EXPECT_EQ(Contents(database), dbBefore);
            EXPECT_FALSE(QFile::exists(InDir(QStringLiteral("copied.mdb"))));
        }
    }
}

// A file of a newer format version is no damage, but this program must not
// take it: check says so, restore refuses it.
TEST_F(MaintenanceTest, AFileOfANewerVersionIsReportedByCheckAndRefusedByRestore)
{
    const QString newer = MakeBackup();
    // user_version one above Schema::kVersion marks the file as newer than this program knows.
    ExecIn(newer, QStringLiteral("PRAGMA user_version=%1").arg(Schema::kVersion + 1));
    const QByteArray original = Contents(Database());

    const Maintenance::CheckResult check = Maintenance::Check(newer);
    EXPECT_TRUE(check.damage.isEmpty());
    EXPECT_TRUE(check.newer.contains(QStringLiteral("version %1").arg(Schema::kVersion + 1))) << check.newer.toStdString();
    // Clean is expected false from newer alone, since damage is empty.
    EXPECT_FALSE(check.Clean());
    const ToolRun tool = Tool(Dir(), {QStringLiteral("check"), QStringLiteral("--file"), newer});
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_TRUE(tool.out.contains(QStringLiteral("newer version"))) << tool.out.toStdString();
    EXPECT_FALSE(tool.out.contains(QStringLiteral("is sound"))) << tool.out.toStdString();

    EXPECT_THROW(Maintenance::Restore(newer, Database()), platform::Error);
    EXPECT_EQ(Contents(Database()), original);
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
}

// Every database the tool writes holds password hashes: only its owner may read it.
TEST_F(MaintenanceTest, EveryDatabaseTheToolWritesIsReadableByItsOwnerOnly)
{
    const QString backup = MakeBackup();
    const QString password = QStringLiteral("Gx7-kq2P-vz");
    ASSERT_EQ(Tool(Dir(), {QStringLiteral("init"), QStringLiteral("--file"), QStringLiteral("new.mdb"),
                           QStringLiteral("--password"), password}).exitCode, 0);
    ASSERT_EQ(Tool(Dir(), {QStringLiteral("demo"), QStringLiteral("--file"), QStringLiteral("demo.mdb"),
                           QStringLiteral("--password"), password}).exitCode, 0);
    ASSERT_EQ(Tool(Dir(), {QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("DB.mdb"),
                           QStringLiteral("--to"), QStringLiteral("copied.mdb")}).exitCode, 0);
    ASSERT_EQ(Tool(Dir(), {QStringLiteral("restore"), backup}).exitCode, 0);
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    for (const QString& file : {QStringLiteral("new.mdb"), QStringLiteral("demo.mdb"), QStringLiteral("copied.mdb"),
                                QStringLiteral("DB.mdb")}) {
        // ReadUser and WriteUser describe the user running the test, who owns the files, so they
        // are masked out and only owner, group and other bits are compared.
        const QFile::Permissions permissions = QFile::permissions(InDir(file))
                                               & ~(QFile::ReadUser | QFile::WriteUser);
        EXPECT_EQ(permissions, ownerOnly) << file.toStdString();
    }
}
