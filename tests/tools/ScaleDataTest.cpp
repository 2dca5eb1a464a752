/*
 * Checks the generator of large books. Filling two fresh databases with the same Size gives
 * identical rows. The counts of types, associations, subjects, assets and entries match the Size,
 * and every reference resolves. The standard sizes and the catalogue-only size hold their numbers.
 * Fresh creates a database with a first user and fills it, and Dump reads the four generated
 * tables in ID order as pipe-joined text, so that two files can be compared row by row.
 */
#include "FileDatabase.h"
#include "ProgramFixture.h"

#include "data/Schema.h"
#include "tools/ScaleData.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

// The five counts add up to 3 + 12 + 40 + 500 + 9 = 564, which is the number of rows the first
// test expects from Dump.
const ScaleData::Size kSmall{3, 12, 40, 500, 9};

QString Fresh(const QString& dir, const QString& name)
{
    const QString file = QDir(dir).filePath(name);
    Schema::CreateDatabase(file, QStringLiteral("ADMIN"), QStringLiteral("admin"), QStringLiteral("1"));
    ScaleData::Fill(file, kSmall);
    return file;
}

// Every row of the four tables the generator writes, as text.
QStringList Dump(const QString& file)
{
    // A unique connection name keeps each Dump's connection apart from any other named connection.
    const QString name = QUuid::createUuid().toString();
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.open();
        for (const char* table : {"T_DEPT", "T_WASTE_BOOK_TYPE", "T_FIXED_ASSETS", "T_WASTE_BOOK"}) {
            // ORDER BY ID makes the order of rows independent of how they are stored, so two dumps
            // can be compared as lists.
            QSqlQuery query(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(QLatin1String(table)), db);
            while (query.next()) {
                QStringList cells;
                for (int i = 0; i < query.record().count(); ++i)
                    cells << query.value(i).toString();
                rows << cells.join(QLatin1Char('|'));
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

int Count(const QString& file, const QString& statement) { return ScalarIn(file, statement).toInt(); }

class ScaleDataTest : public DatabaseTest {};

TEST_F(ScaleDataTest, TheSameSizeGivesTheSameBooks)
{
    const QStringList first = Dump(Fresh(Dir(), QStringLiteral("a.mdb")));
    // Types and associations are both T_DEPT rows, subjects are T_WASTE_BOOK_TYPE rows, and each
    // count adds its own number of rows to the dump.
    EXPECT_EQ(first.size(), kSmall.types + kSmall.associations + kSmall.subjects + kSmall.assets + kSmall.entries);
    EXPECT_EQ(first, Dump(Fresh(Dir(), QStringLiteral("b.mdb"))));
}

TEST_F(ScaleDataTest, BooksHaveTheirSizeAndEveryReferenceHolds)
{
    const QString file = Fresh(Dir(), QStringLiteral("books.mdb"));
    // Types are the T_DEPT rows with UPID=0, and associations are the rows whose parent is a type.
    EXPECT_EQ(Count(file, QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE UPID=0")), kSmall.types);
    EXPECT_EQ(Count(file, QStringLiteral("SELECT COUNT(*) FROM T_DEPT A, T_DEPT B WHERE A.UPID=B.ID AND B.UPID=0")),
              kSmall.associations);
    EXPECT_EQ(Count(file, QStringLiteral("SELECT COUNT(*) FROM T_FIXED_ASSETS A, T_DEPT B WHERE A.DEPTID=B.ID AND B.UPID>0")),
              kSmall.assets);
    EXPECT_EQ(Count(file, QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK A, T_DEPT B, T_WASTE_BOOK_TYPE C"
                                         " WHERE A.DEPTID=B.ID AND B.UPID>0 AND A.TYPEID=C.ID")),
              kSmall.entries);
    // Both the income subject kind and the expense subject kind must occur.
    EXPECT_EQ(Count(file, QStringLiteral("SELECT COUNT(DISTINCT IN_OUT) FROM T_WASTE_BOOK_TYPE"
                                         " WHERE IN_OUT IN ('收入','支出')")),
              2);
    // Amounts in yuan with cents, dates within the twenty years, names in Chinese.
    EXPECT_EQ(Count(file, QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE ABS(AMOUNT*100 - ROUND(AMOUNT*100)) > 1e-6"
                                         " OR AMOUNT <= 0 OR \"DATE\" NOT BETWEEN '2005-01-01' AND '2024-12-31'")),
              0);
    // SQLite counts characters in LENGTH of text and bytes in LENGTH of a blob, so equal lengths
    // would mean an ASCII-only name; none may occur.
    EXPECT_EQ(Count(file, QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE LENGTH(CAST(NAME AS BLOB)) = LENGTH(NAME)")), 0);
    EXPECT_EQ(Count(file, QStringLiteral("SELECT COUNT(*) FROM T_FIXED_ASSETS"
                                         " WHERE STATUS NOT IN ('新品','良好','堪用','报废')")),
              0);
}

TEST(ScaleDataSizes, StandardSizesAndTheCatalogue)
{
    // A lower-case l is accepted for L.
    const auto large = ScaleData::StandardSize(QStringLiteral("l"));
    ASSERT_TRUE(large);
    EXPECT_EQ(large->types, 40);
    EXPECT_EQ(large->associations, 2000);
    EXPECT_EQ(large->assets, 100000);
    EXPECT_EQ(large->entries, 1000000);
    EXPECT_EQ(large->subjects, 60);
    EXPECT_EQ(ScaleData::StandardSize(QStringLiteral("S"))->entries, 20000);
    EXPECT_EQ(ScaleData::StandardSize(QStringLiteral("M"))->associations, 500);
    const auto extraLarge = ScaleData::StandardSize(QStringLiteral("xl"));
    ASSERT_TRUE(extraLarge);
    EXPECT_EQ(extraLarge->associations, 2000);
    EXPECT_EQ(extraLarge->assets, 500000);
    EXPECT_EQ(extraLarge->entries, 5100000);
    // A name that is not a standard size gives an empty optional.
    EXPECT_FALSE(ScaleData::StandardSize(QStringLiteral("XXL")));
    // The catalogue's 10000 rows are split between types and associations, and it has no entries.
    const ScaleData::Size catalogue = ScaleData::CatalogueOnly(10000);
    EXPECT_EQ(catalogue.types + catalogue.associations, 10000);
    EXPECT_EQ(catalogue.entries, 0);
}

} // namespace
