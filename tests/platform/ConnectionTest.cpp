#include "DatabaseFixture.h"

#include "data/Schema.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

using platform::db::Connection;

namespace {

QVariant Pragma(Connection& connection, const QString& name)
{
    const auto query = connection.GetEngine().Prepare(QStringLiteral("PRAGMA ") + name);
    query->Next();
    return query->Value(0);
}

// The number of cash-flow entries in a file read on its own, without the log
// beside it.
int EntriesInFileAlone(const QString& file, const QString& copy)
{
    QFile::remove(copy);
    QFile::copy(file, copy);
    int entries = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alone"));
        db.setDatabaseName(copy);
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK"), db);
            entries = query.next() ? query.value(0).toInt() : -1;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("alone"));
    return entries;
}

class ConnectionTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        connection.SetConnectionString(QStringLiteral("Data Source=DB.mdb"));
        connection.SetRequiredTables(Schema::TableNames());
        connection.Open();
    }

    Connection connection;
};

// Commits go to the log beside the file and are synced there; closing copies
// them into the file, so the file alone is complete even while another program
// (here the test's own access) still has it open.
TEST_F(ConnectionTest, CommitsAreDurableInTheLogAndTheClosedFileAloneHoldsThem)
{
    EXPECT_EQ(Pragma(connection, QStringLiteral("journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(Pragma(connection, QStringLiteral("synchronous")).toInt(), 3);  // EXTRA, which is FULL for the log

    const QString file = QDir(Dir()).filePath(QStringLiteral("DB.mdb"));
    const QString copy = QDir(Dir()).filePath(QStringLiteral("alone.mdb"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK")).toInt(), 0);  // the other reader
    connection.GetEngine().Prepare(QStringLiteral("INSERT INTO T_WASTE_BOOK (DEPTID, AMOUNT) VALUES (1, 5)"))->Run();
    EXPECT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0);
    EXPECT_EQ(EntriesInFileAlone(file, copy), 0);

    connection.Close();

    EXPECT_EQ(QFileInfo(file + QStringLiteral("-wal")).size(), 0);
    EXPECT_EQ(EntriesInFileAlone(file, copy), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK")).toInt(), 1);
}

} // namespace
