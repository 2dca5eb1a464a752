/*
 * Creates a new database file through Schema::CreateDatabase and checks it directly with Qt's
 * SQLite driver. It checks the count of T_ tables, the schema version in user_version, and one
 * user stored with an argon2id hash and right "1". A second creation on the same file must throw
 * platform::Error and leave that user alone.
 */
#include "data/Schema.h"
#include "platform/Errors.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
int Count(const QString& file, const QString& statement)
{
    // -1 marks a failed statement or a missing row.
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery query(db);
        if (query.exec(statement) && query.next())
            count = query.value(0).toInt();
    }
    // The inner block destroys the database and query objects first, because Qt's removeDatabase
    // expects no live handles on the connection.
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return count;
}
} // namespace

TEST(Schema, CreatesTheTablesWithOneUserAndRefusesToOverwrite)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DB.mdb"));
    // The table count below uses ESCAPE to make the underscore literal, since in LIKE it would
    // match any character.
    Schema::CreateDatabase(file, QStringLiteral("ADMIN"), QStringLiteral("admin"), QStringLiteral("1"));
    // The five tables of the books and users, the audit trail, the users'
    // associations, the closed periods and the receipts with their bytes.
    EXPECT_EQ(Count(file, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name LIKE 'T\\_%' ESCAPE '\\'")), 10);
    EXPECT_EQ(Count(file, QStringLiteral("PRAGMA user_version")), Schema::kVersion);
    EXPECT_EQ(Count(file, QStringLiteral("SELECT COUNT(*) FROM T_user WHERE PASSWORD LIKE '$argon2id$%'")), 1);
    // RIGHT is quoted because it is an SQL keyword.
    EXPECT_EQ(Count(file, QStringLiteral("SELECT COUNT(*) FROM T_user WHERE NAME='ADMIN' AND \"RIGHT\"='1'")), 1);
    EXPECT_THROW(Schema::CreateDatabase(file, QStringLiteral("X"), QStringLiteral("x"), QStringLiteral("1")), platform::Error);
    EXPECT_EQ(Count(file, QStringLiteral("SELECT COUNT(*) FROM T_user")), 1);
}
