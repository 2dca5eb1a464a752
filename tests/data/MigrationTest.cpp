#include "data/AuditChain.h"
#include "data/Migration.h"

#include "data/Schema.h"
#include "platform/db/Connection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A database as the version before the audit trail made it: the five tables,
// the indexes it had (not the reports' two covering ones), no version number,
// a user whose password is kept as typed, and some books.
const char* const kPreviousVersion[] = {
    "CREATE TABLE T_DEPT (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, UPID INTEGER,"
    " MANAGER TEXT, MANAGER_TEL TEXT, BASIC_THING TEXT, FOUND_DATE DATE, MEMO1 TEXT)",
    "CREATE TABLE T_FIXED_ASSETS (ID INTEGER PRIMARY KEY AUTOINCREMENT, DEPTID INTEGER,"
    " NAME TEXT, BEGIN_USE_DATE DATE, STATUS TEXT, FIRST_PRICE REAL, NOW_PRICE REAL, MEMO1 TEXT)",
    "CREATE TABLE T_WASTE_BOOK (ID INTEGER PRIMARY KEY AUTOINCREMENT, DEPTID INTEGER,"
    " \"DATE\" DATE, TYPEID INTEGER, AMOUNT REAL, MEMO1 TEXT)",
    "CREATE TABLE T_WASTE_BOOK_TYPE (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, IN_OUT TEXT)",
    "CREATE TABLE T_user (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, PASSWORD TEXT, \"RIGHT\" TEXT)",
    "CREATE INDEX IX_DEPT_UPID ON T_DEPT (UPID)",
    "CREATE INDEX IX_WASTE_DEPT ON T_WASTE_BOOK (DEPTID, TYPEID)",
    "INSERT INTO T_user (NAME, PASSWORD, \"RIGHT\") VALUES ('ADMIN', 'admin', '1')",
    "INSERT INTO T_DEPT (NAME, UPID) VALUES ('文化类', 0)",
    "INSERT INTO T_DEPT (NAME, UPID) VALUES ('合唱团', 1)",
    "INSERT INTO T_WASTE_BOOK_TYPE (NAME, IN_OUT) VALUES ('会费', '收入')",
    "INSERT INTO T_WASTE_BOOK (DEPTID, \"DATE\", TYPEID, AMOUNT, MEMO1) VALUES (2, '2006-09-05', 1, 1200, '会费')",
};

class MigrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_file = m_dir.filePath(QStringLiteral("DB.mdb"));
        for (const char* statement : kPreviousVersion)
            Exec(QString::fromUtf8(statement));
        m_db.SetConnectionString(QStringLiteral("Data Source=") + m_file);
        m_db.SetRequiredTables(Schema::TableNames());
    }
    void TearDown() override { m_db.Close(); }

    // Runs a statement on a connection of its own, as another program would.
    QVariant Exec(const QString& statement)
    {
        QVariant value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
            db.setDatabaseName(m_file);
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(statement)) << statement.toStdString() << ": " << query.lastError().text().toStdString();
            if (query.next())
                value = query.value(0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("direct"));
        return value;
    }
    QStringList Indexes()
    {
        return Exec(QStringLiteral("SELECT GROUP_CONCAT(name, ' ') FROM (SELECT name FROM sqlite_master"
                                   " WHERE type='index' AND name LIKE 'IX%' ORDER BY name)"))
            .toString()
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    // The names of the indexes the current schema lists.
    static QStringList SchemaIndexes()
    {
        QStringList names;
        for (const QString& statement : Schema::IndexStatements())
            names << statement.section(QStringLiteral(" ON "), 0, 0).section(QLatin1Char(' '), -1);
        names.sort();
        return names;
    }

    QTemporaryDir m_dir;
    QString m_file;
    platform::db::Connection m_db;
};

} // namespace

TEST_F(MigrationTest, AFileOfThePreviousVersionGetsTheAuditTrailAndEveryIndexOnce)
{
    EXPECT_EQ(Migration::FileVersion(m_db), 0);
    EXPECT_TRUE(Migration::NeedsUpgrade(m_db));
    Migration::Upgrade(m_db);
    EXPECT_EQ(Migration::FileVersion(m_db), Schema::kVersion);
    EXPECT_FALSE(Migration::NeedsUpgrade(m_db));
    EXPECT_EQ(Indexes(), SchemaIndexes());
    // The closed periods' table, and the triggers that keep both books closed.
    EXPECT_EQ(Exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='trigger' AND name LIKE '%CLOSED%'")).toInt(), 6);
    EXPECT_EQ(Exec(QStringLiteral("SELECT COUNT(*) FROM T_PERIOD")).toInt(), 0);
    EXPECT_EQ(Exec(QStringLiteral("SELECT ACTION || ': ' || BEFORE_VALUES || ' -> ' || AFTER_VALUES FROM T_AUDIT")).toString(),
              QStringLiteral("升级数据库: 版本 0 -> 版本 %1").arg(Schema::kVersion));
    // Every user keeps the whole office, as before scopes were kept.
    EXPECT_EQ(Exec(QStringLiteral("SELECT COUNT(*) FROM T_USER_DEPT")).toInt(), 0);
    // The books and the user are as they were; the password waits for its owner's login.
    EXPECT_EQ(Exec(QStringLiteral("SELECT SUM(AMOUNT) FROM T_WASTE_BOOK")).toDouble(), 1200.0);
    EXPECT_EQ(Exec(QStringLiteral("SELECT PASSWORD FROM T_user")).toString(), QStringLiteral("admin"));

    Migration::Upgrade(m_db);  // nothing left to do
    EXPECT_EQ(Exec(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT")).toInt(), 1);
}

// Records written before the trail was chained are linked by the upgrade, in
// the order of their keys, and the chain goes on from them.
TEST_F(MigrationTest, AnUpgradeChainsTheRecordsOfAnEarlierTrail)
{
    for (const QString& statement : Schema::AuditTableStatements())
        Exec(statement);
    Exec(QStringLiteral("PRAGMA user_version=1"));
    Exec(QStringLiteral("INSERT INTO T_AUDIT (AUDIT_TIME, USER_NAME, ACTION, TABLE_NAME, ROW_ID) VALUES "
                        "('2024-01-02 10:00:00', 'ADMIN', '新增', 'T_DEPT', 1), "
                        "('2024-01-03 10:00:00', 'ADMIN', '修改', 'T_DEPT', 1)"));
    Migration::Upgrade(m_db);
    const AuditChain::Verdict verdict = AuditChain::Verify(m_db);
    EXPECT_TRUE(verdict.sound) << verdict.problem.toStdString();
    EXPECT_EQ(verdict.records, 3);
    EXPECT_EQ(verdict.head, AuditChain::Head(m_db));
    EXPECT_EQ(Exec(QStringLiteral("SELECT ACTION || ': ' || BEFORE_VALUES || ' -> ' || AFTER_VALUES FROM T_AUDIT "
                                  "ORDER BY ID DESC LIMIT 1")).toString(),
              QStringLiteral("升级数据库: 版本 1 -> 版本 %1").arg(Schema::kVersion));
}

// A file of version 4 with a closing: the upgrade works out the sums the
// closing keeps, and from then on the engine keeps them with every closing.
TEST_F(MigrationTest, TheClosingsOfAnEarlierFileGetTheirSums)
{
    for (const QStringList& statements : {Schema::AuditTableStatements(), Schema::AuditChainStatements(),
                                          Schema::UserDeptStatements(), Schema::PeriodStatements(),
                                          Schema::ReceiptStatements()})
        for (const QString& statement : statements)
            Exec(statement);
    Exec(QStringLiteral("PRAGMA user_version=4"));
    Exec(QStringLiteral("INSERT INTO T_WASTE_BOOK_TYPE (NAME, IN_OUT) VALUES ('活动费', '支出')"));
    Exec(QStringLiteral("INSERT INTO T_WASTE_BOOK (DEPTID, \"DATE\", TYPEID, AMOUNT) VALUES (2, '2006-12-31', 2, 0.3),"
                        " (2, '2007-01-01', 2, 50)"));
    Exec(QStringLiteral("INSERT INTO T_PERIOD (DEPTID, CLOSED_UNTIL) VALUES (2, '2006-12-31')"));

    Migration::Upgrade(m_db);
    EXPECT_EQ(Exec(QStringLiteral("SELECT INCOME || '/' || EXPENSE FROM T_PERIOD")).toString(), QStringLiteral("1200/0.3"));
    EXPECT_EQ(Exec(QStringLiteral("SELECT ACTION || ': ' || BEFORE_VALUES || ' -> ' || AFTER_VALUES FROM T_AUDIT")).toString(),
              QStringLiteral("升级数据库: 版本 4 -> 版本 %1").arg(Schema::kVersion));
    Exec(QStringLiteral("UPDATE T_PERIOD SET CLOSED_UNTIL='2007-01-01'"));
    EXPECT_EQ(Exec(QStringLiteral("SELECT INCOME || '/' || EXPENSE FROM T_PERIOD")).toString(), QStringLiteral("1200/50.3"));
}

TEST_F(MigrationTest, ANewFileIsOfTheCurrentVersionWithTheSameIndexes)
{
    const QString fresh = m_dir.filePath(QStringLiteral("new.mdb"));
    Schema::CreateDatabase(fresh, QStringLiteral("ADMIN"), QStringLiteral("admin"), QStringLiteral("1"));
    platform::db::Connection db;
    db.SetConnectionString(QStringLiteral("Data Source=") + fresh);
    EXPECT_EQ(Migration::FileVersion(db), Schema::kVersion);
    Migration::Upgrade(db);
    m_file = fresh;
    EXPECT_EQ(Indexes(), SchemaIndexes());
    EXPECT_EQ(Exec(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT")).toInt(), 0);
}

TEST_F(MigrationTest, AFailedUpgradeLeavesTheFileAsItWas)
{
    // A table of another program holds the name of the audit trail's index, the
    // last thing the upgrade creates: it fails after everything else is done.
    Exec(QStringLiteral("CREATE TABLE IX_AUDIT_TIME (X)"));
    const QStringList before = Indexes();
    EXPECT_THROW(Migration::Upgrade(m_db), platform::DbError);
    EXPECT_FALSE(m_db.InTransaction());
    EXPECT_EQ(Migration::FileVersion(m_db), 0);
    EXPECT_EQ(Indexes(), before);
    EXPECT_EQ(Exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='T_AUDIT'")).toInt(), 0);
}

TEST_F(MigrationTest, AFileOfANewerVersionIsRefusedUntouched)
{
    Exec(QStringLiteral("PRAGMA user_version=%1").arg(Schema::kVersion + 1));
    EXPECT_THROW(Migration::NeedsUpgrade(m_db), Migration::NewerFileError);
    try {
        Migration::Upgrade(m_db);
        FAIL() << "a newer file was upgraded";
    } catch (const Migration::NewerFileError& e) {
        EXPECT_EQ(e.FileVersion(), Schema::kVersion + 1);
    }
    EXPECT_EQ(Indexes(), (QStringList{QStringLiteral("IX_DEPT_UPID"), QStringLiteral("IX_WASTE_DEPT")}));
}
