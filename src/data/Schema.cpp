#include "data/Schema.h"

#include "data/Periods.h"
#include "data/Receipts.h"
#include "data/Users.h"
#include "platform/Errors.h"
#include "platform/db/Backup.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <QFileInfo>

namespace Schema {

namespace {

// Keys are numbered by the database and never reused (AUTOINCREMENT). Dates are
// stored as ISO texts, so BETWEEN compares them correctly.
const char* const kTables[] = {
    "CREATE TABLE T_DEPT (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, UPID INTEGER,"
    " MANAGER TEXT, MANAGER_TEL TEXT, BASIC_THING TEXT, FOUND_DATE DATE, MEMO1 TEXT)",
    "CREATE TABLE T_FIXED_ASSETS (ID INTEGER PRIMARY KEY AUTOINCREMENT, DEPTID INTEGER,"
    " NAME TEXT, BEGIN_USE_DATE DATE, STATUS TEXT, FIRST_PRICE REAL, NOW_PRICE REAL, MEMO1 TEXT)",
    "CREATE TABLE T_WASTE_BOOK (ID INTEGER PRIMARY KEY AUTOINCREMENT, DEPTID INTEGER,"
    " \"DATE\" DATE, TYPEID INTEGER, AMOUNT REAL, MEMO1 TEXT)",
    "CREATE TABLE T_WASTE_BOOK_TYPE (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, IN_OUT TEXT)",
    "CREATE TABLE T_user (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, PASSWORD TEXT,"
    " \"RIGHT\" TEXT)",
};

// Who changed what: one row per row written. The time is local, "yyyy-MM-dd
// HH:mm:ss"; the user is the logged-in one (or, for the command-line tool, the
// operating-system account, without an ID); DEPTID is the association the row
// belongs to, for filtering.
const char kAuditTable[] =
    "CREATE TABLE T_AUDIT (ID INTEGER PRIMARY KEY AUTOINCREMENT, AUDIT_TIME TEXT, USER_ID INTEGER,"
    " USER_NAME TEXT, ACTION TEXT, TABLE_NAME TEXT, ROW_ID INTEGER, DEPTID INTEGER,"
    " BEFORE_VALUES TEXT, AFTER_VALUES TEXT)";

// Every index of the current schema. New files get them at creation, existing
// files at their upgrade, so both always have exactly what this list says.
const char* const kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS IX_DEPT_UPID ON T_DEPT (UPID)",
    "CREATE INDEX IF NOT EXISTS IX_FIXED_DEPT ON T_FIXED_ASSETS (DEPTID)",
    "CREATE INDEX IF NOT EXISTS IX_FIXED_DATE ON T_FIXED_ASSETS (BEGIN_USE_DATE)",
    "CREATE INDEX IF NOT EXISTS IX_FIXED_PRICE ON T_FIXED_ASSETS (FIRST_PRICE)",
    "CREATE INDEX IF NOT EXISTS IX_WASTE_AMOUNT ON T_WASTE_BOOK (AMOUNT)",
    "CREATE INDEX IF NOT EXISTS IX_WASTE_TYPE ON T_WASTE_BOOK (TYPEID)",
    // The reports sum amounts by period, for all associations or one; these
    // hold every column such a sum reads, so it never visits the rows.
    "CREATE INDEX IF NOT EXISTS IX_WASTE_DATE_SUM ON T_WASTE_BOOK (\"DATE\", DEPTID, TYPEID, AMOUNT)",
    "CREATE INDEX IF NOT EXISTS IX_WASTE_DEPT_SUM ON T_WASTE_BOOK (DEPTID, \"DATE\", TYPEID, AMOUNT)",
    // The operation log lists the newest records first, within a period.
    "CREATE INDEX IF NOT EXISTS IX_AUDIT_TIME ON T_AUDIT (AUDIT_TIME)",
    // Who entered an association's entries: the finance window's "录入人" and
    // the report of the treasurers' work read only this index.
    "CREATE INDEX IF NOT EXISTS IX_AUDIT_DEPT ON T_AUDIT (DEPTID, TABLE_NAME, ACTION, USER_NAME, ROW_ID)",
    // A row's receipts, and the paperclip of the books' grids.
    "CREATE INDEX IF NOT EXISTS IX_ATTACHMENT_ROW ON T_ATTACHMENT (TABLE_NAME, ROW_ID)",
    // One closing date per association, found by it.
    "CREATE UNIQUE INDEX IF NOT EXISTS IX_PERIOD_DEPT ON T_PERIOD (DEPTID)",
};

// The statements are written for the file's engine, as they stand.
void Exec(platform::db::Engine& engine, const QString& statement, const QVariantList& values = {})
{
    engine.Prepare(statement, values)->Run();
}

} // namespace

QStringList AuditTableStatements() { return {QString::fromUtf8(kAuditTable)}; }

QStringList AuditChainStatements() { return {QStringLiteral("ALTER TABLE T_AUDIT ADD COLUMN HASH TEXT")}; }

QStringList UserDeptStatements()
{
    return {QStringLiteral("CREATE TABLE T_USER_DEPT (ID INTEGER PRIMARY KEY AUTOINCREMENT, USER_ID INTEGER NOT NULL,"
                           " DEPTID INTEGER NOT NULL, UNIQUE (USER_ID, DEPTID))")};
}

QStringList PeriodStatements() { return Periods::FileStatements(); }
QStringList ReceiptStatements() { return Receipts::FileStatements(); }
QStringList ClosingSumStatements() { return Periods::FileSumStatements(); }

QStringList IndexStatements()
{
    QStringList texts;
    for (const char* statement : kIndexes)
        texts << QString::fromUtf8(statement);
    return texts;
}

QStringList RetiredIndexStatements()
{
    return {QStringLiteral("DROP INDEX IF EXISTS IX_WASTE_DEPT"), QStringLiteral("DROP INDEX IF EXISTS IX_WASTE_DATE")};
}

QStringList TableNames()
{
    return {QStringLiteral("T_DEPT"), QStringLiteral("T_FIXED_ASSETS"),
            QStringLiteral("T_WASTE_BOOK"), QStringLiteral("T_WASTE_BOOK_TYPE"),
            QStringLiteral("T_user")};
}

namespace {

struct FirstUser {
    QString name;
    QString password;
    QString right;
};

void Create(const QString& filePath, const FirstUser* user)
{
    if (QFileInfo::exists(filePath))
        throw platform::Error(QStringLiteral("%1 exists already; it is left as it is.").arg(filePath));
    // The file holds the users' password hashes: only its owner may read it.
    platform::db::CreateOwnerOnlyFile(filePath);
    // A new file is written ahead to a log from the start, as every
    // connection sets it.
    platform::db::Connection db;
    db.SetConnectionString(QStringLiteral("Data Source=") + filePath);
    try {
        platform::db::Transaction transaction(db);
        platform::db::Engine& engine = db.GetEngine();
        for (const char* statement : kTables)
            Exec(engine, QString::fromUtf8(statement));
        for (const QString& statement : AuditTableStatements() + AuditChainStatements() + UserDeptStatements()
                                              + PeriodStatements() + ReceiptStatements() + ClosingSumStatements()
                                              + IndexStatements())
            Exec(engine, statement);
        engine.SetSchemaVersion(kVersion);
        if (user)
            Exec(engine, QStringLiteral("INSERT INTO T_user (NAME, PASSWORD, \"RIGHT\") VALUES (?, ?, ?)"),
                 {user->name, Users::StoredPassword(user->password), user->right});
        transaction.Commit();
        db.Close();
    } catch (...) {
        db.Close();
        QFile::remove(filePath);
        throw;
    }
}

} // namespace

void CreateDatabase(const QString& filePath, const QString& userName,
                    const QString& password, const QString& right)
{
    Users::RequireNewUser(userName, password, right);
    const FirstUser user{Users::NormalName(userName), password, right};
    Create(filePath, &user);
}

void CreateEmptyDatabase(const QString& filePath) { Create(filePath, nullptr); }

} // namespace Schema
