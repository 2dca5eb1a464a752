// Books moved between a file and a server, both ways. These run on the test
// server only.
#include "DatabaseFixture.h"
#include "TestServer.h"

#include "data/BookCopy.h"
#include "data/Schema.h"
#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "platform/Errors.h"
#include "platform/db/Backup.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QFile>

namespace {

// Every row of the books' tables as text, in key order.
QStringList Rows(const QString& place)
{
    platform::db::Connection db;
    // A place is read as a server URI or else as a file, the latter through a "Data Source="
    // connection string.
    if (BookCopy::IsServer(place))
        db.SetServer(place);
    else
        db.SetConnectionString(QStringLiteral("Data Source=") + place);
    QStringList rows;
    // Each row is prefixed with its table name and its fields are joined by '|', so comparing two
    // lists compares every value of every table in key order.
    for (const char* table : {"T_DEPT", "T_WASTE_BOOK_TYPE", "T_FIXED_ASSETS", "T_WASTE_BOOK", "T_user"}) {
        platform::db::Query query(&db);
        query.SetSQL(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(QLatin1String(table)));
        query.Open();
        for (; !query.Eof(); query.Next()) {
            QStringList values{QLatin1String(table)};
            for (int column = 0; column < query.FieldCount(); ++column)
                values << query.Fields(column).AsString();
            rows << values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

int NextKey(const QString& place, const QString& insert)
{
    platform::db::Connection db;
    if (BookCopy::IsServer(place))
        db.SetServer(place);
    else
        db.SetConnectionString(QStringLiteral("Data Source=") + place);
    platform::db::Query query(&db);
    // The insert must be a single INSERT without its own RETURNING; the returned ID is the key the
    // target hands out next.
    query.SetSQL(insert + QStringLiteral(" RETURNING ID"));
    query.Open();
    return query.Fields(0).AsInteger();
}

} // namespace

class ServerCopy : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        const int type = AddType(QStringLiteral("文化类"));
        const int choir = AddDept(QStringLiteral("合唱团"), type);
        const int gone = AddDept(QStringLiteral("已删"), type);
        const int fees = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        // A quote and, below, a two-line memo put awkward text into the values the copies must
        // keep unchanged.
        AddFixed(choir, QStringLiteral("钢琴 O''Neil"), 5000.5, QStringLiteral("2005-09-01"));
        Account->AddWasteEntry(EntryOf(choir, QStringLiteral("2006-1-5"), fees, QStringLiteral("0.1"),
                                       QStringLiteral("多行\n备注")));
        Account->AddWasteEntry(EntryOf(choir, QStringLiteral("2006-1-6"), fees, QStringLiteral("0.2")));
        AddEntry(gone, fees, 7, QStringLiteral("2006-02-01"));
        // After this no row holds highestDept, so a next key of highestDept + 1 on both copies
        // shows the key counter travelled, not only the rows.
        FinanceItem->DeleteDept(gone);  // the highest keys are gone, never to come back
        highestDept = gone;
    }

    int highestDept = 0;
};

TEST_F(ServerCopy, BooksGoToAFileAndBackWithTheirKeysAndNoKeyIsUsedTwice)
{
    const QString file = Dir() + QStringLiteral("/copy.mdb");
    BookCopy::Copy(ServerUri(), file);
    EXPECT_TRUE(platform::db::IntegrityProblems(file).isEmpty());
    EXPECT_EQ(Rows(file), Rows(ServerUri()));
    // Seven rows: T_DEPT 2 (the type and the choir), one subject, one asset, the choir's two
    // entries and one user, so the deleted association took its entry with it.
    EXPECT_EQ(Rows(file).size(), 7);

    const QString server = TestServer::Instance().NewBooksUri();
    BookCopy::Copy(file, server);
    EXPECT_EQ(Rows(server), Rows(ServerUri()));
    const QString newType = QStringLiteral("INSERT INTO T_DEPT (NAME, UPID) VALUES ('新', 0)");
    EXPECT_EQ(NextKey(file, newType), highestDept + 1);
    EXPECT_EQ(NextKey(server, newType), highestDept + 1);
}

TEST_F(ServerCopy, ATargetWithDataOrAnExistingFileIsRefusedAndLeftAsItWas)
{
    const QString file = Dir() + QStringLiteral("/copy.mdb");
    // The file now exists and the server has books, so both copies below are refused and compared
    // against the rows taken before them.
    BookCopy::Copy(ServerUri(), file);
    const QStringList before = Rows(ServerUri());
    EXPECT_THROW(BookCopy::Copy(file, ServerUri()), platform::Error);
    EXPECT_EQ(Rows(ServerUri()), before);
    EXPECT_THROW(BookCopy::Copy(ServerUri(), file), platform::Error);
    EXPECT_EQ(Rows(file), before);
}

TEST_F(ServerCopy, AFileWithOrphansIsRefusedWholeAndNamesTheCheck)
{
    const QString file = Dir() + QStringLiteral("/orphans.mdb");
    Schema::CreateDatabase(file, QStringLiteral("ADMIN"), QStringLiteral("admin"), QStringLiteral("1"));
    {
        platform::db::Connection db;
        db.SetConnectionString(QStringLiteral("Data Source=") + file);
        platform::db::Query query(&db);
        // Association 99 and subject 98 do not exist, so this entry is an orphan; the inner block
        // ends the file's connection before Copy reads it.
        query.SetSQL(QStringLiteral("INSERT INTO T_WASTE_BOOK (DEPTID, TYPEID, AMOUNT) VALUES (99, 98, 1)"));
        query.ExecSQL();
    }
    const QString server = TestServer::Instance().NewBooksUri();
    try {
        BookCopy::Copy(file, server);
        ADD_FAILURE() << "copied";
    } catch (const platform::Error& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("varnholt-db check"))) << error.what();
    }
    // Not even the tables were left behind.
    platform::db::Connection db;
    db.SetServer(server);
    // With the schema's tables required, Open throws if any is missing, showing the refused copy
    // created none.
    db.SetRequiredTables(Schema::TableNames());
    EXPECT_THROW(db.Open(), platform::DbError);
}

TEST_F(ServerCopy, TheBackupOfBooksOnAServerIsAFileOfTheProgramsOwn)
{
    const QString file = Dir() + QStringLiteral("/backup.mdb");
    // Stale content already sits at the target; WriteFile must replace it and leave no ".part"
    // file beside it.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older backup");
    old.close();
    BookCopy::WriteFile(*DM->DB, file);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));
    EXPECT_TRUE(platform::db::IntegrityProblems(file).isEmpty());
    EXPECT_EQ(Rows(file), Rows(ServerUri()));
    // Writing the backup must not leave the server connection in a transaction.
    EXPECT_FALSE(DM->DB->InTransaction());
}

// A backup asked to stop (the program ends while it is written) ends before it
// copies anything, not after copying everything, and leaves nothing behind.
TEST_F(ServerCopy, ABackupAskedToStopEndsBeforeItCopiesAndLeavesNothing)
{
    const QString file = Dir() + QStringLiteral("/backup.mdb");
    // Stop is already set before the call, so WriteFile must end before copying; neither the file
    // nor its ".part" may exist afterwards.
    const std::atomic<bool> stop{true};
    try {
        BookCopy::WriteFile(*DM->DB, file, &stop);
        ADD_FAILURE() << "written";
    } catch (const platform::Error& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("stopped on request"))) << error.what();
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));
    EXPECT_FALSE(DM->DB->InTransaction());
}
