/*
 * Reads and changes database files for tests through SQLite connections of their own, each opened
 * under a fresh name and removed once its work is done. The overload that takes a changes flag
 * first asks whether the file is compressed; if it is, the work runs on a plain private copy, and
 * only a change is compressed back over the original. Failures are recorded as test failures, so a
 * caller still gets an empty value or list and the test goes on.
 */
#include "FileDatabase.h"

#include "platform/db/Backup.h"
#include "platform/db/Compressed.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <gtest/gtest.h>

#include <functional>

namespace {
// Declared ahead because WithDecompressed, defined before it, opens its plain copy through this
// two-argument overload.
void WithDatabase(const QString& file, const std::function<void(QSqlDatabase&)>& use);

// A compressed copy (an automatic backup) is read as the database it holds; a
// change goes back into it.
void WithDecompressed(const QString& file, const std::function<void(QSqlDatabase&)>& use, bool changes)
{
    const platform::db::PrivateCopy plain(file);
    WithDatabase(plain.Path(), use);
    if (!changes)
        return;
    // The old compressed file is removed and made again with CreateOwnerOnlyFile before
    // CompressFile fills it from the changed plain copy, which is still in scope here.
    QFile::remove(file);
    platform::db::CreateOwnerOnlyFile(file);
    platform::db::CompressFile(plain.Path(), file);
}

void WithDatabase(const QString& file, const std::function<void(QSqlDatabase&)>& use, bool changes)
{
    if (platform::db::IsCompressed(file))
        return WithDecompressed(file, use, changes);
    WithDatabase(file, use);
}

void WithDatabase(const QString& file, const std::function<void(QSqlDatabase&)>& use)
{
    const QString name = QStringLiteral("file-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open())
            use(db);
        else
            ADD_FAILURE() << "cannot open " << file.toStdString();
        db.close();
    }
    // Runs only after the block has destroyed db, since Qt expects no QSqlDatabase object to refer
    // to a connection being removed.
    QSqlDatabase::removeDatabase(name);
}
} // namespace

QVariant ScalarIn(const QString& file, const QString& statement)
{
    QVariant value;
    WithDatabase(file, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        // Takes the first column of the first row; a result with no row or a failed statement
        // leaves value invalid and fails the test.
        if (query.exec(statement) && query.next())
            value = query.value(0);
        else
            ADD_FAILURE() << statement.toStdString() << ": " << query.lastError().text().toStdString();
    }, false);
    return value;
}

void ExecIn(const QString& file, const QString& statement)
{
    WithDatabase(file, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(statement))
            << statement.toStdString() << ": " << query.lastError().text().toStdString();
    }, true);
}

QStringList RowsIn(const QString& file)
{
    QStringList rows;
    WithDatabase(file, [&](QSqlDatabase& db) {
        QStringList tables = db.tables();
        tables.sort();
        for (const QString& table : tables) {
            // Within a table rows follow rowid, so a row (3, 'X') of a table T becomes 'T|3|X'.
            QSqlQuery query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table), db);
            while (query.next()) {
                QStringList values{table};
                for (int i = 0; i < query.record().count(); ++i)
                    values << query.value(i).toString();
                rows << values.join(QLatin1Char('|'));
            }
        }
    }, false);
    return rows;
}

QStringList SchemaIn(const QString& file)
{
    QStringList objects;
    WithDatabase(file, [&](QSqlDatabase& db) {
        QSqlQuery query(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"), db);
        while (query.next())
            objects << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                                   query.value(3).toString()}
                           .join(QLatin1Char('|'));
    }, false);
    objects.sort();
    return objects;
}

void BreakIndex(const QString& file)
{
    WithDatabase(file, [](QSqlDatabase& db) {
        QSqlQuery query(db);
        // ASSERT_TRUE here ends only this lambda; the rewrite goes through the changes path, so a
        // compressed file receives it as well.
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA writable_schema=ON")));
        ASSERT_TRUE(query.exec(QStringLiteral(
            "UPDATE sqlite_master SET sql='CREATE INDEX IX_WASTE_AMOUNT ON T_WASTE_BOOK (MEMO1)'"
            " WHERE name='IX_WASTE_AMOUNT'")))
            << query.lastError().text().toStdString();
    }, true);
}

void Truncate(const QString& file)
{
    QFile f(file);
    ASSERT_TRUE(f.resize(f.size() / 2));
}

QByteArray Contents(const QString& file)
{
    QFile f(file);
    // A missing or unreadable file yields an empty array rather than a failure.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& file, const QByteArray& contents)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
}
