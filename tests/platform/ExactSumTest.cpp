/*
 * Checks the exact accumulator in two ways. First it adds doubles or integers to an ExactSum
 * directly and reads the result back through FloatToStr or IntegerValue. Then it runs SQL, where
 * SUM on a platform::db::Connection must give the exact total, while the fixture's own Scalar
 * shows the engine's binary residue. The ExactSumFunction fixture runs DatabaseTest::SetUp before
 * it points its connection at the database file and creates the table T_N.
 */
#include "DatabaseFixture.h"

#include "data/Schema.h"
#include "platform/Conversions.h"
#include "platform/ExactSum.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <cmath>
#include <limits>

using platform::ExactSum;
using platform::FloatToStr;

namespace {

// The whole list is added times times over, so {0.1} with times 1000 makes a thousand additions.
// The result is compared as text, so a residue such as 99.9999999999986 shows up as a mismatch.
QString SumOf(std::initializer_list<double> values, int times = 1)
{
    ExactSum sum;
    for (int i = 0; i < times; ++i)
        for (const double value : values)
            sum.Add(value);
    return FloatToStr(sum.Value());
}

} // namespace

// Each case is one a plain binary sum gets wrong in the 15 digits shown.
TEST(ExactSum, AddsTheDecimalsAsTyped)
{
    struct Case {
        std::initializer_list<double> values;
        int times;
        const char* expected;
    };
    // In {1e20, 0.01, -1e20} a binary sum loses the 0.01, because 1e20 + 0.01 rounds back to 1e20;
    // the exact sum keeps it.
    const Case cases[] = {
        {{0.1, 0.2}, 1, "0.3"},
        {{0.1}, 1000, "100"},
        {{5398.34}, 1000, "5398340"},
        {{98765432.17}, 10000, "987654321700"},
        {{1000000000.01, -1000000000}, 1, "0.01"},
        {{-0.3, 0.1, 0.2}, 1, "0"},
        {{0.000015, 0.000025}, 1, "4E-5"},
        {{123456789012.345, 0.005}, 1, "123456789012.35"},
        {{1e20, 1e20}, 1, "2E20"},
        {{1e20, 0.01, -1e20}, 1, "0.01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SumOf(c.values, c.times), QString::fromLatin1(c.expected)) << c.expected;
    // An empty sum reads as 0.0.
    EXPECT_EQ(ExactSum().Value(), 0.0);
}

TEST(ExactSum, IntegersStayIntegersAndTheRestFallsBackToACompensatedSum)
{
    ExactSum integers;
    integers.AddInteger(std::numeric_limits<qint64>::max());
    integers.AddInteger(1);
    // qint64 max plus 1 no longer fits in 64 bits, so IntegerValue gives nothing. Adding -2 gives
    // max + 1 - 2 = max - 1, which shows that the total was kept past 64 bits and not wrapped.
    EXPECT_FALSE(integers.IntegerValue());  // beyond 64 bits, still exact as a number
    integers.AddInteger(-2);
    EXPECT_EQ(integers.IntegerValue(), std::numeric_limits<qint64>::max() - 1);

    // Values too small or not finite still add, through the fallback sum.
    ExactSum tiny;  // 1E-300 has no place in the exact units
    tiny.Add(1e-300);
    tiny.Add(1e-300);
    EXPECT_EQ(tiny.Value(), 2e-300);
    ExactSum infinite;
    infinite.Add(1);
    infinite.Add(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isinf(infinite.Value()));
}

// SUM on the program's connection is the exact sum, and otherwise behaves as
// the engine's own: NULL over no value, an integer over integers only.
class ExactSumFunction : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        connection.SetConnectionString(QStringLiteral("Data Source=DB.mdb"));
        connection.SetRequiredTables(Schema::TableNames());
        // V has no declared type, so the rows below can store integers, reals and the text '0.25'
        // side by side.
        Sql(QStringLiteral("CREATE TABLE T_N (G INTEGER, V)"));
    }

    // Runs the statement through a Query on the program's connection, not the fixture's Scalar,
    // and returns the first column of the first row.
    QVariant Sum(const QString& statement)
    {
        platform::db::Query query(&connection);
        query.SetSQL(statement);
        query.Open();
        return query.Fields(0).Value();
    }

    platform::db::Connection connection;
};

TEST_F(ExactSumFunction, ReplacesTheEnginesSumOnTheConnection)
{
    EXPECT_TRUE(Sum(QStringLiteral("SELECT SUM(V) FROM T_N")).isNull());
    // The NULL is skipped, and 2 + 3 over integers only stays a LongLong 5.
    Sql(QStringLiteral("INSERT INTO T_N VALUES (1, NULL), (1, 2), (1, 3)"));
    const QVariant integers = Sum(QStringLiteral("SELECT SUM(V) FROM T_N"));
    EXPECT_EQ(integers.typeId(), QMetaType::LongLong);
    EXPECT_EQ(integers.toLongLong(), 5);

    // A recursive counter from 1 to 1000 inserts a thousand rows of 0.1 into group 2.
    Sql(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<1000)"
                       " INSERT INTO T_N SELECT 2, 0.1 FROM N"));
    // Group 3 mixes the stored text '0.25' with 0.05, and the exact sum takes the text as its
    // number, giving 0.3.
    Sql(QStringLiteral("INSERT INTO T_N VALUES (3, '0.25'), (3, 0.05)"));
    // The engine's own sum, on the fixture's connection, leaves residue.
    EXPECT_EQ(FloatToStr(Scalar(QStringLiteral("SELECT SUM(V) FROM T_N WHERE G=2")).toDouble()),
              QStringLiteral("99.9999999999986"));
    EXPECT_EQ(Sum(QStringLiteral("SELECT SUM(V) FROM T_N WHERE G=2")).toDouble(), 100.0);
    EXPECT_EQ(Sum(QStringLiteral("SELECT SUM(V) FROM T_N WHERE G=3")).toDouble(), 0.3);

    platform::db::Query groups(&connection);
    groups.SetSQL(QStringLiteral("SELECT G, SUM(V) AS S FROM T_N GROUP BY G ORDER BY G"));
    groups.Open();
    QStringList sums;
    for (; !groups.Eof(); groups.Next())
        sums << groups.FieldByName(QStringLiteral("S")).AsString();
    // Groups come back in order of G. The integer total 5 and the exact 100 show without decimals.
    EXPECT_EQ(sums, (QStringList{"5", "100", "0.3"}));
}
