// Every reading statement of the books, run as written against a real
// database: the dialect must accept each one unchanged and return what its
// window expects.
#include "DatabaseFixture.h"

#include "data/BookStatements.h"
#include "data/DeptTreeModel.h"
#include "data/dbmodule.h"
#include "ui/uPublic.h"

namespace {

// One statement under test with what it must read as, how many rows it returns and an optional
// value from its first row.
struct Expectation {
    QString statement;
    // Left empty where only running the statement is checked; that test never compares the text.
    QString text;  // the statement as it must read
    int rows;
    // An empty name makes ExpectRows read the first column instead.
    QString field;     // a field of the first row to check ("" for none)
    // An empty value skips the value check altogether.
    QString firstValue;
};

} // namespace

// Every test starts from the same rows: two types, one association under each, one income and one
// expense subject, three assets and four cash-flow entries.
class Statements : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        type = AddType(QStringLiteral("文化类"));
        // The leading Latin letter sorts this type before 文化类 by name, although it is added
        // second, so ordering by name and the order the rows were added can be told apart.
        otherType = AddType(QStringLiteral("A体育类"));
        // The founding date is given so the editor's read can check it.
        dept = AddDept(QStringLiteral("合唱团"), type, QStringLiteral("2003-12-14"));
        otherDept = AddDept(QStringLiteral("足球队"), otherType);
        income = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        expense = AddSubject(QStringLiteral("活动"), QStringLiteral("支出"));
        // The association's assets come to 1000 + 250.5 = 1250.5; with 80 under the other
        // association there are three assets.
        asset = AddFixed(dept, QStringLiteral("钢琴"), 1000, QStringLiteral("2003-12-01"));
        AddFixed(dept, QStringLiteral("音响"), 250.5, QStringLiteral("2003-12-15"));
        AddFixed(otherDept, QStringLiteral("球门"), 80, QStringLiteral("2003-12-14"));
        // Only this entry carries a remark, so the search for 会 finds one row, of amount 300.
        entry = AddEntry(dept, income, 300, QStringLiteral("2003-12-01"), QStringLiteral("会费"));
        // The association's expenses are 120.5 + 10 = 130.5; with the income of 50 under the other
        // association there are four entries.
        AddEntry(dept, expense, 120.5, QStringLiteral("2003-12-14"));
        AddEntry(dept, expense, 10, QStringLiteral("2003-12-15"));
        AddEntry(otherDept, income, 50, QStringLiteral("2003-11-30"));
    }

    // Runs the statement and checks its row count and first value.
    void ExpectRows(const Expectation& c)
    {
        // In gtest a failed ASSERT only leaves this helper, so the next case still runs.
        ASSERT_TRUE(OpenQuery(DM->temQry, c.statement));
        EXPECT_EQ(DM->temQry->RecordCount(), c.rows);
        if (!c.firstValue.isEmpty()) {
            // Fields are compared as text, so 1250.5 must read exactly "1250.5".
            const auto field = c.field.isEmpty() ? DM->temQry->Fields(0) : DM->temQry->FieldByName(c.field);
            EXPECT_EQ(field.AsString(), c.firstValue);
        }
    }

    // IDs of the fixture's rows, zero until SetUp fills them.
    int type = 0, otherType = 0, dept = 0, otherDept = 0, income = 0, expense = 0, asset = 0, entry = 0;
};

// Each statement the windows send, beside the text it must be: a change to a
// window's statement changes this table's left column and fails the test.
TEST_F(Statements, EachReadingStatementHasItsExactTextAndReturnsItsRows)
{
    // The association ID as text, appended the same way the statements append it.
    const QString d = QString::number(dept);
    // RECEIPTS takes MIN('1') over a row's attachments, so it reads '1' when at least one
    // attachment exists and is null when none does.
    const QString fixedColumns = QStringLiteral(
        "SELECT A.ID,A.NAME,A.BEGIN_USE_DATE,A.STATUS,A.FIRST_PRICE,A.NOW_PRICE,A.MEMO1,B.NAME AS DEPTNAME,"
        "(SELECT MIN('1') FROM T_ATTACHMENT R WHERE R.TABLE_NAME='T_FIXED_ASSETS' AND R.ROW_ID=A.ID) AS RECEIPTS");
    const QString fixedFrom = QStringLiteral(" FROM T_FIXED_ASSETS A,T_DEPT B WHERE A.DEPTID=B.ID ");
    const QString fixedBase = fixedColumns + fixedFrom;
    const QString wasteColumns = QStringLiteral(
        "SELECT A.ID,A.DATE,A.AMOUNT,B.NAME AS TYPENAME,B.IN_OUT,A.MEMO1,C.NAME AS DEPTNAME,"
        "(SELECT MIN('1') FROM T_ATTACHMENT R WHERE R.TABLE_NAME='T_WASTE_BOOK' AND R.ROW_ID=A.ID) AS RECEIPTS");
    const QString wasteFrom = QStringLiteral(" FROM T_WASTE_BOOK A,T_WASTE_BOOK_TYPE B,T_DEPT C WHERE A.DEPTID=C.ID AND A.TYPEID=B.ID ");
    const QString wasteBase = wasteColumns + wasteFrom;
    // On a server each row of an association's book carries its version.
    const QString version = OnServer() ? QStringLiteral(",A.[xmin] AS ROW_VERSION") : QString();
    // These bounds hold the first and the fourteenth assets and entries; the pair is also passed
    // reversed to show that backwards bounds match nothing.
    const QDate first(2003, 12, 1);
    const QDate fourteenth(2003, 12, 14);
    // Worked counts: T_DEPT holds 2 types and 2 associations, so the tree reads 4 rows. The
    // association's books hold 2 assets and 3 entries, and the unfiltered searches find 3 and 4.
    // The range 250.5 to 1000 keeps both of its assets, while 100 to 300 keeps the entries of 300
    // and 120.5. Reversed bounds return 0, since BETWEEN with a low above the high matches
    // nothing. The escaped remark pattern matches no entry.
    const std::vector<Expectation> cases = {
        {DeptTreeStatement(), QStringLiteral("SELECT ID,NAME,UPID,0 AS ROOT FROM T_DEPT"), 4, QStringLiteral("Root"), QStringLiteral("0")},
        {DeptHeaderStatement(dept),
         QStringLiteral("SELECT A.ID,A.NAME,A.MANAGER,A.MANAGER_TEL,A.BASIC_THING,A.FOUND_DATE,A.MEMO1,B.NAME AS TYPENAME "
                        "FROM T_DEPT A,T_DEPT B WHERE A.UPID=B.ID AND A.ID=") + d,
         1, QStringLiteral("TYPENAME"), QStringLiteral("文化类")},
        {BookStatement(Book::FixedAssets, dept), fixedColumns + version + fixedFrom + QStringLiteral("AND A.DEPTID=") + d, 2,
         QStringLiteral("DEPTNAME"), QStringLiteral("合唱团")},
        {BookStatement(Book::CashFlow, dept), wasteColumns + version + wasteFrom + QStringLiteral("AND A.DEPTID=") + d, 3,
         QStringLiteral("DEPTNAME"), QStringLiteral("合唱团")},
        {FixedAssetsTotalStatement(dept), QStringLiteral("SELECT SUM(A.FIRST_PRICE) FROM T_FIXED_ASSETS A WHERE A.DEPTID=") + d,
         1, QString(), QStringLiteral("1250.5")},
        {CashFlowTotalStatement(dept, QStringLiteral("收入")),
         QStringLiteral("SELECT SUM([A.AMOUNT]) FROM T_WASTE_BOOK A,T_WASTE_BOOK_TYPE B WHERE A.TYPEID=B.ID AND A.DEPTID=")
             + d + QStringLiteral(" AND B.IN_OUT='收入'"),
         1, QString(), QStringLiteral("300")},
        {CashFlowTotalStatement(dept, QStringLiteral("支出")),
         QStringLiteral("SELECT SUM([A.AMOUNT]) FROM T_WASTE_BOOK A,T_WASTE_BOOK_TYPE B WHERE A.TYPEID=B.ID AND A.DEPTID=")
             + d + QStringLiteral(" AND B.IN_OUT='支出'"),
         1, QString(), QStringLiteral("130.5")},
        {SubjectsStatement(), QStringLiteral("SELECT ID,NAME FROM T_WASTE_BOOK_TYPE "), 2, QStringLiteral("NAME"), QStringLiteral("会费")},
        // the search and the custom query
        {BookSearchStatement(Book::FixedAssets, QString()), fixedBase, 3, QString(), QString()},
        {BookSearchStatement(Book::CashFlow, QString()), wasteBase, 4, QString(), QString()},
        {FoundTotalsStatement(Book::FixedAssets, fixedBase),
         QStringLiteral("SELECT COUNT(*) AS FOUND,SUM(F.FIRST_PRICE) AS TOTAL FROM (") + fixedBase + QStringLiteral(") F"),
         1, QStringLiteral("FOUND"), QStringLiteral("3")},
        {FoundTotalsStatement(Book::CashFlow, wasteBase),
         QStringLiteral("SELECT COUNT(*) AS FOUND,SUM(CASE WHEN F.IN_OUT='收入' THEN F.AMOUNT END) AS INCOME,"
                        "SUM(CASE WHEN F.IN_OUT='支出' THEN F.AMOUNT END) AS EXPENSE FROM (")
             + wasteBase + QStringLiteral(") F"),
         1, QStringLiteral("FOUND"), QStringLiteral("4")},
        {BookSearchStatement(Book::FixedAssets, DeptCondition(dept) + AmountRangeCondition(Book::FixedAssets, QStringLiteral("250.5"), QStringLiteral("1000"))),
         fixedBase + QStringLiteral(" AND A.DEPTID=") + d + QStringLiteral(" AND (A.FIRST_PRICE BETWEEN 250.5 AND 1000) "), 2, QString(), QString()},
        {BookSearchStatement(Book::CashFlow, AmountRangeCondition(Book::CashFlow, QStringLiteral("100"), QStringLiteral("300"))),
         wasteBase + QStringLiteral(" AND (A.AMOUNT BETWEEN 100 AND 300) "), 2, QString(), QString()},
        {BookSearchStatement(Book::FixedAssets, DateRangeCondition(Book::FixedAssets, first, fourteenth)),
         fixedBase + QStringLiteral(" AND (A.BEGIN_USE_DATE BETWEEN #2003-12-01# AND #2003-12-14#) "), 2, QString(), QString()},
        {BookSearchStatement(Book::CashFlow, DateRangeCondition(Book::CashFlow, first, fourteenth)),
         wasteBase + QStringLiteral(" AND (A.DATE BETWEEN #2003-12-01# AND #2003-12-14#) "), 2, QString(), QString()},
        {BookSearchStatement(Book::CashFlow, DateRangeCondition(Book::CashFlow, fourteenth, first)),
         wasteBase + QStringLiteral(" AND (A.DATE BETWEEN #2003-12-14# AND #2003-12-01#) "), 0, QString(), QString()},
        {BookSearchStatement(Book::CashFlow, AmountRangeCondition(Book::CashFlow, QStringLiteral("300"), QStringLiteral("100"))),
         wasteBase + QStringLiteral(" AND (A.AMOUNT BETWEEN 300 AND 100) "), 0, QString(), QString()},
        {BookSearchStatement(Book::CashFlow, SubjectCondition(expense) + MemoContainsCondition(QStringLiteral("1%'_"))),
         wasteBase + QStringLiteral(" AND A.TYPEID=") + QString::number(expense)
             + QStringLiteral(" AND A.MEMO1 LIKE '%1\\%''\\_%' ESCAPE '\\'"),
         0, QString(), QString()},
        {BookSearchStatement(Book::CashFlow, MemoContainsCondition(QStringLiteral("会"))),
         wasteBase + QStringLiteral(" AND A.MEMO1 LIKE '%会%' ESCAPE '\\'"), 1, QStringLiteral("AMOUNT"), QStringLiteral("300")},
    };
    // SCOPED_TRACE labels each failure with the statement it came from.
    for (const Expectation& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        // Text first, so a changed statement fails here even when it still returns the expected
        // rows.
        EXPECT_EQ(c.statement, c.text);
        ExpectRows(c);
    }
    // None of these statements may have left a box on the desktop.
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// The other windows' reading statements, written where they are sent: the
// dialect must accept each one unchanged.
TEST_F(Statements, TheOtherWindowsReadingStatementsRunUnchanged)
{
    // Statements that the windows write inline, run as they are sent; only their rows and first
    // values are checked.
    const QString d = QString::number(dept);
    // Worked counts: UPID=0 gives the 2 types, 文化类 first as added, while ORDER BY B.NAME puts A体育类
    // first. UPID>0 gives the 2 associations. The "typename" lookup relies on FieldByName matching
    // the TYPENAME alias without regard to case.
    const std::vector<Expectation> cases = {
        // association commands, editor and list
        {QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE UPID=0"), {}, 2, QStringLiteral("NAME"), QStringLiteral("文化类")},
        {QStringLiteral("SELECT NAME,UPID,MANAGER,MANAGER_TEL,BASIC_THING,FOUND_DATE FROM T_DEPT WHERE ID=") + d, {}, 1,
         QStringLiteral("FOUND_DATE"), QStringLiteral("2003-12-14")},
        {QStringLiteral("SELECT A.ID,A.NAME,A.MANAGER,A.MANAGER_TEL,A.BASIC_THING,A.FOUND_DATE,A.MEMO1,B.NAME AS TYPENAME "
                        "FROM T_DEPT A,T_DEPT B WHERE A.UPID=B.ID ORDER BY B.NAME "),
         {}, 2, QStringLiteral("typename"), QStringLiteral("A体育类")},
        // fixed-asset and cash-flow editors
        {QStringLiteral("SELECT A.ID,A.NAME,A.BEGIN_USE_DATE,A.STATUS,A.FIRST_PRICE,A.NOW_PRICE,A.MEMO1 FROM T_FIXED_ASSETS A WHERE A.ID=")
             + QString::number(asset),
         {}, 1, QStringLiteral("FIRST_PRICE"), QStringLiteral("1000")},
        {QStringLiteral("SELECT A.DATE,A.AMOUNT,A.TYPEID,B.NAME AS TYPENAME,B.IN_OUT,A.MEMO1 FROM T_WASTE_BOOK A,"
                        "T_WASTE_BOOK_TYPE B WHERE A.TYPEID=B.ID AND A.ID=") + QString::number(entry),
         {}, 1, QStringLiteral("IN_OUT"), QStringLiteral("收入")},
        {QStringLiteral("SELECT IN_OUT FROM T_WASTE_BOOK_TYPE WHERE ID=") + QString::number(expense), {}, 1, QString(), QStringLiteral("支出")},
        // search tab and subject dictionary
        {QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE UPID>0"), {}, 2, QString(), QString()},
        {QStringLiteral("SELECT ID,NAME FROM T_WASTE_BOOK_TYPE"), {}, 2, QString(), QString()},
    };
    for (const Expectation& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        ExpectRows(c);
    }
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// The text is wrapped in % and a backslash is put before %, _ and a backslash itself, so a\d
// becomes a\\d; the quote is left for MemoContainsCondition to double.
TEST(ContainsPattern, EscapesTheWildcardsAndTheEscapeCharacter)
{
    EXPECT_EQ(ContainsPattern(QStringLiteral("a%b_c\\d")), QStringLiteral("%a\\%b\\_c\\\\d%"));
    EXPECT_EQ(ContainsPattern(QStringLiteral("说明")), QStringLiteral("%说明%"));
}

// SUM over no rows is NULL in SQL, not zero.
TEST_F(Statements, SumsOverNoRowsAreNull)
{
    const int empty = AddDept(QStringLiteral("空社团"), type);
    ASSERT_TRUE(OpenQuery(DM->temQry, QStringLiteral("SELECT SUM(A.FIRST_PRICE) FROM T_FIXED_ASSETS A WHERE A.DEPTID=")
                                          + QString::number(empty)));
    // The null total reads as an empty string.
    EXPECT_EQ(DM->temQry->Fields(0).AsString(), QString());
    ASSERT_TRUE(OpenQuery(DM->temQry, QStringLiteral("SELECT SUM([A.AMOUNT]) FROM T_WASTE_BOOK A,T_WASTE_BOOK_TYPE B "
                                                     "WHERE A.TYPEID=B.ID AND A.DEPTID=")
                                          + QString::number(empty) + QStringLiteral(" AND B.IN_OUT='收入'")));
    // The same null read with AsFloat gives 0.0, so a total shown as a number reads zero for an
    // empty association.
    EXPECT_EQ(DM->temQry->Fields(0).AsFloat(), 0.0);
}

// The tree is read straight into its records, on either engine: types in the
// order the engine returns them (here as added), each with its associations.
TEST_F(Statements, TheTreeIsBuiltFromItsStatement)
{
    // Types become top-level rows and each association sits under the type its UPID names.
    TDeptTreeModel tree;
    BuildDeptTree(DeptTreeStatement(), &tree);

    QStringList shown;
    // The two levels are flattened into one list, with children indented by two spaces, so order
    // and nesting are compared at once.
    for (int row = 0; row < tree.rowCount(); ++row) {
        const QModelIndex typeIndex = tree.index(row, 0);
        shown << typeIndex.data().toString();
        for (int child = 0; child < tree.rowCount(typeIndex); ++child)
            shown << QStringLiteral("  ") + tree.index(child, 0, typeIndex).data().toString();
    }
    // The order is as added, not by name: A体育类 comes second.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("文化类"), QStringLiteral("  合唱团"), QStringLiteral("A体育类"),
                                  QStringLiteral("  足球队")}));
}

// A search filter reads as the conditions the search and the custom query
// send, field by field in a fixed order; a subject narrows it to the cash flow.
TEST(BookFilter, EachFieldAddsItsConditionExactly)
{
    // Each filter sets a single field, so each case shows exactly one condition.
    BookFilter dept;
    dept.deptId = 7;
    BookFilter subject;
    subject.subjectId = 3;
    BookFilter memo;
    memo.memo = QStringLiteral("1%'_");
    BookFilter blankMemo;
    // A remark of spaces adds no condition.
    blankMemo.memo = QStringLiteral("  ");
    BookFilter amount;
    amount.amountRange = true;
    amount.low = QStringLiteral("50");
    // The leading space is kept as typed, which is why the expected text below has two spaces
    // before 2000.
    amount.high = QStringLiteral(" 2000");
    BookFilter dates;
    dates.dateRange = true;
    dates.begin = QDate(2003, 12, 1);
    dates.end = QDate(2003, 12, 31);
    // The range flags are off here, so the values are ignored, even the non-number "x".
    BookFilter uncheckedRanges = amount;
    uncheckedRanges.amountRange = false;
    uncheckedRanges.low = QStringLiteral("x");
    uncheckedRanges.begin = dates.begin;
    // Every field set: the conditions come out in the order subject, association, remark, amount,
    // date. The amount condition ends in a space and the date condition begins with one, hence the
    // double space between them.
    BookFilter all = dates;
    all.deptId = 7;
    all.subjectId = 3;
    all.memo = QStringLiteral("会");
    all.amountRange = true;
    all.low = QStringLiteral("50");
    all.high = QStringLiteral("2000");
    // Without a subject the fixed-asset search has a statement again.
    BookFilter noSubject = all;
    noSubject.subjectId = 0;

    const struct {
        const char* name;
        BookFilter filter;
        // "-" marks a filter with a subject: the fixed assets have no subject column, so no
        // fixed-asset search is built.
        QString fixed;  // the fixed assets' conditions; "-" when no statement
        QString waste;
    } cases[] = {
        {"none", BookFilter(), QString(), QString()},
        {"association", dept, QStringLiteral(" AND A.DEPTID=7"), QStringLiteral(" AND A.DEPTID=7")},
        {"subject", subject, QStringLiteral("-"), QStringLiteral(" AND A.TYPEID=3")},
        {"remarks", memo, QStringLiteral(" AND A.MEMO1 LIKE '%1\\%''\\_%' ESCAPE '\\'"),
         QStringLiteral(" AND A.MEMO1 LIKE '%1\\%''\\_%' ESCAPE '\\'")},
        {"blank remarks", blankMemo, QString(), QString()},
        {"amount", amount, QStringLiteral(" AND (A.FIRST_PRICE BETWEEN 50 AND  2000) "),
         QStringLiteral(" AND (A.AMOUNT BETWEEN 50 AND  2000) ")},
        {"dates", dates, QStringLiteral(" AND (A.BEGIN_USE_DATE BETWEEN #2003-12-01# AND #2003-12-31#) "),
         QStringLiteral(" AND (A.DATE BETWEEN #2003-12-01# AND #2003-12-31#) ")},
        {"unchecked ranges", uncheckedRanges, QString(), QString()},
        {"all", all, QStringLiteral("-"),
         QStringLiteral(" AND A.TYPEID=3 AND A.DEPTID=7 AND A.MEMO1 LIKE '%会%' ESCAPE '\\' AND (A.AMOUNT BETWEEN 50 AND "
                        "2000)  AND (A.DATE BETWEEN #2003-12-01# AND #2003-12-31#) ")},
        {"all but subject", noSubject,
         QStringLiteral(" AND A.DEPTID=7 AND A.MEMO1 LIKE '%会%' ESCAPE '\\' AND (A.FIRST_PRICE BETWEEN 50 AND 2000) "
                        " AND (A.BEGIN_USE_DATE BETWEEN #2003-12-01# AND #2003-12-31#) "),
         QStringLiteral(" AND A.DEPTID=7 AND A.MEMO1 LIKE '%会%' ESCAPE '\\' AND (A.AMOUNT BETWEEN 50 AND 2000) "
                        " AND (A.DATE BETWEEN #2003-12-01# AND #2003-12-31#) ")},
    };
    // For each book the conditions must read exactly as expected, and searching with the filter
    // must equal searching with that text. When a subject is set, the fixed-asset search is an
    // empty string.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BookFilterConditions(Book::CashFlow, c.filter), c.waste);
        EXPECT_EQ(BookSearchStatement(Book::CashFlow, c.filter), BookSearchStatement(Book::CashFlow, c.waste));
        if (c.fixed == QStringLiteral("-")) {
            EXPECT_EQ(BookSearchStatement(Book::FixedAssets, c.filter), QString());
        } else {
            EXPECT_EQ(BookFilterConditions(Book::FixedAssets, c.filter), c.fixed);
            EXPECT_EQ(BookSearchStatement(Book::FixedAssets, c.filter), BookSearchStatement(Book::FixedAssets, c.fixed));
        }
    }
}
