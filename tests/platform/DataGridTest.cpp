/*
 * Fixture-based tests of Query, a cursor over an SQL result, and DataGrid, a view bound to a
 * query. SetUp gives the connection the schema's table list, then adds one type and three
 * departments under it, 甲, 乙 and 丙; the queries filtered on UPID>0 and ordered by ID expect
 * exactly these three rows in that order. The grid follows the query: opening fills its rows,
 * moving the cursor moves the current row, a click moves the cursor, a title click reorders only
 * the rows shown, and closing empties the grid.
 */
#include "DatabaseFixture.h"

#include "data/Schema.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/DataGrid.h"
#include "platform/db/Query.h"

#include <QHeaderView>
#include <QTest>

using namespace platform::db;
using platform::DataGrid;

class QueryAndGrid : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The string carries keys besides Data Source, and the tests still expect the connection
        // to reach the fixture's DB.mdb.
        connection.SetConnectionString(QStringLiteral("Provider=X;Data Source=DB.mdb;Persist Security Info=False"));
        connection.SetRequiredTables(Schema::TableNames());
        // The departments need a parent type, and its id is passed to each AddDept.
        const int type = AddType(QStringLiteral("类"));
        for (const char* name : {"甲", "乙", "丙"})
            AddDept(QString::fromUtf8(name), type);
    }
    Connection connection;
};

// The cursor stops at both ends: Prior on the first row sets Bof and leaves RecNo at 0, and Next
// past the last row sets Eof while RecNo stays 2, the last index.
TEST_F(QueryAndGrid, StaticCursorStopsAtTheEnds)
{
    Query query(&connection);
    query.SetSQL(QStringLiteral("SELECT NAME FROM T_DEPT WHERE UPID>0 ORDER BY ID"));
    query.Open();
    EXPECT_EQ(query.RecNo(), 0);
    EXPECT_FALSE(query.Eof());
    query.Prior();
    EXPECT_TRUE(query.Bof());
    EXPECT_EQ(query.RecNo(), 0);
    query.Last();
    EXPECT_EQ(query.Fields(0).AsString(), QStringLiteral("丙"));
    query.Next();
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(query.RecNo(), 2);
    query.First();
    int seen = 0;
    for (; !query.Eof(); query.Next())
        ++seen;
    EXPECT_EQ(seen, 3);
    // An unknown field name, reading a field after Close, and opening a statement that returns no
    // rows all throw DbError.
    EXPECT_THROW(query.FieldByName(QStringLiteral("NOPE")), platform::DbError);
    query.Close();
    EXPECT_THROW(query.Fields(0), platform::DbError);
    query.SetSQL(QStringLiteral("DELETE FROM T_DEPT WHERE ID<0"));
    EXPECT_THROW(query.Open(), platform::DbError);
}

TEST_F(QueryAndGrid, GridShowsTheResultFollowsTheCursorAndMovesItOnClick)
{
    Query query(&connection);
    DataGrid grid;
    grid.SetQuery(&query);
    // Field names match regardless of case, since the column "name" shows the NAME field (乙 at row
    // 1 below).
    grid.AddColumn(QStringLiteral("name"), QStringLiteral("社团名称"));
    grid.AddColumn(QStringLiteral("FOUND_DATE"), QStringLiteral("成立时间"));
    // The callback receives the query and a row index; only row 1 is red, so any cell of that row
    // can be checked.
    grid.SetRowColor([](const Query&, int row) { return row == 1 ? QColor(Qt::red) : QColor(Qt::white); });
    EXPECT_EQ(grid.RowCount(), 0);
    query.SetSQL(QStringLiteral("SELECT NAME,FOUND_DATE FROM T_DEPT WHERE UPID>0 ORDER BY ID"));
    query.Open();
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColumnTitle(0), QStringLiteral("社团名称"));
    EXPECT_EQ(grid.CellText(1, 0), QStringLiteral("乙"));
    // The date field shows in the short date form.
    EXPECT_EQ(grid.CellText(1, 1), QStringLiteral("2003-01-01"));
    EXPECT_EQ(grid.CellBackground(1, 1), QColor(Qt::red));
    EXPECT_EQ(grid.currentIndex().row(), 0);
    // Two Next calls from record 0 move the grid's current row to 2 as well.
    query.Next();
    query.Next();
    EXPECT_EQ(grid.currentIndex().row(), 2);

    grid.resize(400, 300);
    grid.show();
    // The click on row 1 moves the query to record 1, so FieldByName then reads that row.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(1, 0)).center());
    EXPECT_EQ(query.RecNo(), 1);
    EXPECT_EQ(query.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("乙"));
    query.Close();
    EXPECT_EQ(grid.RowCount(), 0);
}

// A click on a column title sorts the rows already read: numbers by value,
// then the other way, then back to the result's order. The current record
// stays current, and the record buttons move in the order shown.
TEST_F(QueryAndGrid, ColumnTitleClicksSortTheRowsShown)
{
    // As texts, 9, 10 and 8.5 would sort as 10, 8.5, 9; the query casts them to REAL, so an
    // ascending sort gives 8.5 (丙), 9 (甲), 10 (乙), which the first click must show.
    Sql(QStringLiteral("UPDATE T_DEPT SET MEMO1='9' WHERE NAME='甲'"));
    Sql(QStringLiteral("UPDATE T_DEPT SET MEMO1='10' WHERE NAME='乙'"));
    Sql(QStringLiteral("UPDATE T_DEPT SET MEMO1='8.5' WHERE NAME='丙'"));
    Query query(&connection);
    DataGrid grid;
    grid.SetQuery(&query);
    grid.AddColumn(QStringLiteral("NAME"), QStringLiteral("社团名称"));
    // The alignment given here comes back through TextAlignmentRole, as checked below.
    grid.AddColumn(QStringLiteral("N"), QStringLiteral("数"), Qt::AlignRight | Qt::AlignVCenter);
    query.SetSQL(QStringLiteral("SELECT NAME,CAST(MEMO1 AS REAL) AS N FROM T_DEPT WHERE UPID>0 ORDER BY ID"));
    query.Open();
    grid.resize(400, 300);
    grid.show();
    const auto shown = [&] {
        QStringList names;
        for (int row = 0; row < grid.RowCount(); ++row)
            names << grid.CellText(row, 0);
        return names;
    };
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 1), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    // Record 1 is 乙; after the ascending sort it sits at row 2 yet stays the current record.
    query.MoveTo(1);  // 乙
    QHeaderView* titles = grid.horizontalHeader();
    const QPoint numberTitle(titles->sectionViewportPosition(1) + 10, titles->height() / 2);

    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, numberTitle);
    EXPECT_EQ(shown(), (QStringList{"丙", "甲", "乙"}));
    EXPECT_EQ(query.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("乙"));
    EXPECT_EQ(grid.currentIndex().row(), 2);
    // A second click on the same title sorts the other way.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, numberTitle);
    EXPECT_EQ(shown(), (QStringList{"乙", "甲", "丙"}));

    // MoveCurrent steps in the order shown, so Next from 乙 at the top reaches 甲 and Last reaches
    // 丙.
    grid.MoveCurrent(DataGrid::Step::Next);
    EXPECT_EQ(query.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("甲"));
    grid.MoveCurrent(DataGrid::Step::Last);
    EXPECT_EQ(query.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("丙"));
    // CurrentPlace is keyed on the NAME field, so ReturnTo can find the same record after the rows
    // are read again.
    const DataGrid::Place place = grid.CurrentPlace(QStringLiteral("NAME"));

    query.Open();  // read anew: still sorted, on the first row shown
    EXPECT_EQ(shown(), (QStringList{"乙", "甲", "丙"}));
    EXPECT_EQ(query.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("乙"));
    grid.ReturnTo(place);
    EXPECT_EQ(grid.currentIndex().row(), 2);

    // A third click restores the result's own order, and the statement text is unchanged, so the
    // sorting happens in the grid and not in the SQL.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, numberTitle);
    EXPECT_EQ(shown(), (QStringList{"甲", "乙", "丙"}));
    EXPECT_EQ(query.SQL(), QStringLiteral("SELECT NAME,CAST(MEMO1 AS REAL) AS N FROM T_DEPT WHERE UPID>0 ORDER BY ID"));
}
