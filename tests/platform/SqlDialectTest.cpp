/*
 * Tests SqlDialect::ToEngine. Bracketed names become double-quoted, split at a dot, and #dates#
 * become quoted, zero-padded texts. A time is kept only when it is not midnight, and seconds are
 * added to it. Plain names and quoted texts pass unchanged, and a space goes between translated
 * tokens that would otherwise touch. A seeded random run then checks the promise declared in
 * DialectProperty.h.
 */
#include "DialectProperty.h"

#include "platform/Errors.h"
#include "platform/db/SqlDialect.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using platform::db::SqlDialect;

TEST(SqlDialect, TranslatesNamesAndDatesButNeverQuotedTexts)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"UPDATE T_USER SET [PASSWORD]='x' WHERE ID=1", "UPDATE T_USER SET \"PASSWORD\"='x' WHERE ID=1"},
        {"SELECT SUM([A.AMOUNT]) FROM T_WASTE_BOOK A", "SELECT SUM(\"A\".\"AMOUNT\") FROM T_WASTE_BOOK A"},
        {"VALUES(1,#2003-1-5#,2)", "VALUES(1,'2003-01-05',2)"},
        {"A.DATE BETWEEN #2003-12-01# AND #2003-12-14#", "A.DATE BETWEEN '2003-12-01' AND '2003-12-14'"},
        {"VALUES('#1# [x]','O''Neil [y] #z#')", "VALUES('#1# [x]','O''Neil [y] #z#')"},
        {"SELECT \"[a]\" FROM T ", "SELECT \"[a]\" FROM T "},
        {"SELECT ID,NAME,UPID,0 AS ROOT FROM T_DEPT", "SELECT ID,NAME,UPID,0 AS ROOT FROM T_DEPT"},
        {"WHERE D=#2003/12/14 00:00:00#", "WHERE D='2003-12-14'"},
        {"WHERE D=#2003-12-14 10:05#", "WHERE D='2003-12-14 10:05:00'"},
        // Adjacent tokens stay apart.
        {"VALUES('a'#2003-1-5#)", "VALUES('a' '2003-01-05')"},
        {"VALUES(#2003-1-5#'a')", "VALUES('2003-01-05' 'a')"},
        {"SELECT [x]\"y\"", "SELECT \"x\" \"y\""},
        {"SELECT [x][y]", "SELECT \"x\" \"y\""},
        {"SELECT \"x\"[y]", "SELECT \"x\" \"y\""},
        {"SELECT X#2003-1-5#", "SELECT X '2003-01-05'"},
        {"SELECT 'a'\"b\",X'41'", "SELECT 'a'\"b\",X'41'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqlDialect::ToEngine(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST(SqlDialect, RejectsMalformedStatements)
{
    // These are a month of 13, a word where a date belongs, a missing closing #, an unclosed
    // bracket and an unclosed quote.
    for (const char* bad : {"WHERE D=#2003-13-01#", "WHERE D=#yesterday#", "WHERE D=#2003-1-1",
                            "SET [NAME='x'", "VALUES('open"})
        EXPECT_THROW(SqlDialect::ToEngine(QString::fromUtf8(bad)), platform::DbError) << bad;
}

// The bounded random run of the translator's promise; the fuzz target checks the
// same property under libFuzzer where clang is installed.
TEST(SqlDialect, KeepsQuotedTextsAndTokenBoundariesInRandomStatements)
{
    // The fixed seed makes every run draw the same 20000 statements, so a failure repeats.
    QRandomGenerator random(20240305);
    for (int run = 0; run < 20000; ++run) {
        const QString broken = BrokenTranslationPromise(RandomStatement(random));
        // The run stops at the first statement that breaks the promise and reports what broke.
        ASSERT_TRUE(broken.isEmpty()) << broken.toStdString();
    }
}
