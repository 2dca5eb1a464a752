/*
 * Tests the snapshot that Query reads on Open, and RowReader, which reads the same statement row
 * by row. Values keep the engine's types, and column names come back without their quotes. Both
 * refuse any statement that changes data, as well as a second statement behind the first.
 */
#include "DatabaseFixture.h"

#include "data/Schema.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

using namespace platform::db;

namespace {

class Snapshot : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        connection.SetConnectionString(QStringLiteral("Provider=X;Data Source=DB.mdb"));
        connection.SetRequiredTables(Schema::TableNames());
    }

    void Open(const QString& statement)
    {
        query.SetSQL(statement);
        query.Open();
    }

    Connection connection;
    // Members are built in the order they are declared, so connection exists before query takes
    // its address.
    Query query{&connection};
};

TEST_F(Snapshot, ValuesKeepTheEngineTypesAndNamesLoseTheirQuotes)
{
    // One row of literals: an integer, a real, a text, a NULL and a blob named "A.B".
    Open(QStringLiteral("SELECT 7, 2.5, '社团', NULL, X'0102' AS \"A.B\""));
    EXPECT_EQ(query.Fields(0).Value().typeId(), QMetaType::LongLong);
    EXPECT_EQ(query.Fields(0).AsInteger(), 7);
    EXPECT_EQ(query.Fields(1).Value().typeId(), QMetaType::Double);
    EXPECT_EQ(query.Fields(1).AsFloat(), 2.5);
    EXPECT_EQ(query.Fields(2).Value(), QVariant(QStringLiteral("社团")));
    EXPECT_TRUE(query.Fields(3).IsNull());
    // A NULL still reports the QString type.
    EXPECT_EQ(query.Fields(3).Value().typeId(), QMetaType::QString);
    EXPECT_EQ(query.Fields(4).Value(), QVariant(QByteArray("\x01\x02", 2)));
    EXPECT_EQ(query.FieldName(4), QStringLiteral("A.B"));

    Open(QStringLiteral("SELECT SUM([A.AMOUNT]) FROM T_WASTE_BOOK A"));
    // The bracketed [A.AMOUNT] is sent as "A"."AMOUNT", yet the column name reads SUM(A.AMOUNT).
    // With no rows, the sum is NULL.
    EXPECT_EQ(query.FieldName(0), QStringLiteral("SUM(A.AMOUNT)"));
    EXPECT_TRUE(query.Fields(0).IsNull());
}

// More rows than a column shares texts for: repeated texts, texts that are all
// different, and NULLs between them all read back as they were.
TEST_F(Snapshot, EveryTextReadsBackWhetherSharedOrNot)
{
    // In 70000 rows, column 1 repeats seven texts, column 2 has a different text in each row, and
    // column 3 is NULL in every third row.
    const int rows = 70000;
    Open(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1)"
                        " SELECT i, '科目' || (i % 7), '说明' || i, CASE WHEN i % 3 = 0 THEN NULL ELSE '收入' END"
                        " FROM n")
             .arg(rows));
    ASSERT_EQ(query.RecordCount(), rows);
    for (int row = 0; row < rows; ++row) {
        const int i = row + 1;
        ASSERT_EQ(query.ValueAt(row, 0).toInt(), i);
        ASSERT_EQ(query.ValueAt(row, 1).toString(), QStringLiteral("科目%1").arg(i % 7));
        ASSERT_EQ(query.ValueAt(row, 2).toString(), QStringLiteral("说明%1").arg(i));
        ASSERT_EQ(query.ValueAt(row, 3).isNull(), i % 3 == 0);
        ASSERT_EQ(query.ValueAt(row, 3).toString(), i % 3 == 0 ? QString() : QStringLiteral("收入"));
    }
    // A row past the last one reads as a null value.
    EXPECT_TRUE(query.ValueAt(rows, 0).isNull());
}

// Opening runs one reading statement and nothing else: a statement that
// changes data, or a second statement behind the first, never runs.
TEST_F(Snapshot, OpenRunsOnlyOneReadingStatement)
{
    // AddType puts one row into T_DEPT, so a DELETE that ran would show as a count of 0.
    AddType(QStringLiteral("类"));
    EXPECT_THROW(Open(QStringLiteral("DELETE FROM T_DEPT")), platform::DbError);
    EXPECT_THROW(Open(QStringLiteral("SELECT 1; DELETE FROM T_DEPT")), platform::DbError);
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT")).toInt(), 1);
    EXPECT_THROW(Open(QStringLiteral("SELECT * FROM T_NOWHERE")), platform::DbError);
    // Trailing spaces do not count as a second statement.
    Open(QStringLiteral("SELECT COUNT(*) FROM T_DEPT  "));
    EXPECT_EQ(query.Fields(0).AsInteger(), 1);
}

// A result read row by row gives every value as the snapshot does, and runs
// only reading statements.
TEST_F(Snapshot, RowReaderReadsAsTheSnapshot)
{
    // The two rows mix a value beyond 32 bits, an empty text, a blob, NULLs and a padded text ' 12
    // '.
    const QString statement = QStringLiteral(
        "SELECT * FROM (VALUES (7, 2.5, '社团', NULL, X'41', ' 12 '), (-3000000000, 0.1, '', NULL, NULL, 'x'))");
    Open(statement);
    RowReader rows(&connection, statement);
    for (int row = 0; row < 2; ++row) {
        ASSERT_TRUE(rows.Next());
        // MoveTo puts the snapshot on the same row that the reader has just read.
        query.MoveTo(row);
        for (int column = 0; column < query.FieldCount(); ++column) {
            SCOPED_TRACE(testing::Message() << row << "/" << column);
            EXPECT_EQ(rows.Fields(column).Value(), query.Fields(column).Value());
            EXPECT_EQ(rows.AsString(column), query.Fields(column).AsString());
        }
    }
    EXPECT_FALSE(rows.Next());
    // VALUES names its columns column1, column2 and so on. ColumnOf counts from zero, so column3
    // is 2, and an unknown name throws.
    EXPECT_EQ(rows.ColumnOf(QStringLiteral("column3")), 2);
    EXPECT_THROW(rows.ColumnOf(QStringLiteral("NOWHERE")), platform::DbError);

    // AsInteger on a NULL, a padded text, 3000000000 and 2.7 must convert just as the snapshot's
    // field does.
    const QString integers = QStringLiteral("SELECT 7, NULL, ' 12 ', 3000000000, 2.7");
    Open(integers);
    RowReader integerRow(&connection, integers);
    ASSERT_TRUE(integerRow.Next());
    for (int column = 0; column < query.FieldCount(); ++column)
        EXPECT_EQ(integerRow.AsInteger(column), query.Fields(column).AsInteger()) << column;
    RowReader text(&connection, QStringLiteral("SELECT 'x'"));
    ASSERT_TRUE(text.Next());
    // A text with no number in it throws ConvertError.
    EXPECT_THROW(text.AsInteger(0), platform::ConvertError);

    AddType(QStringLiteral("类"));
    EXPECT_THROW(RowReader(&connection, QStringLiteral("DELETE FROM T_DEPT")), platform::DbError);
    EXPECT_THROW(RowReader(&connection, QStringLiteral("SELECT 1; DELETE FROM T_DEPT")), platform::DbError);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT")).toInt(), 1);
}

} // namespace
