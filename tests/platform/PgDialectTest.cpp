/*
 * Tests PgDialect::ToServer, which rewrites the program's dialect for the server. Unquoted names
 * are upper-cased and double-quoted, and bracketed names are double-quoted with their case kept. A
 * qualified name is split at its dot into two quoted parts, and #date# becomes a zero-padded
 * quoted text. Keywords, numbers, quoted texts and names already in double quotes stay as written,
 * and malformed input throws DbError.
 */
#include "platform/Errors.h"
#include "platform/db/PgDialect.h"

#include <gtest/gtest.h>

using platform::db::PgDialect;

TEST(PgDialect, QuotesEveryNameInUpperCaseButNeverWordsTextsOrNumbers)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"UPDATE T_USER SET [PASSWORD]='x' WHERE ID=1",
         "UPDATE \"T_USER\" SET \"PASSWORD\"='x' WHERE \"ID\"=1"},
        {"SELECT * FROM T_user", "SELECT * FROM \"T_USER\""},
        {"SELECT SUM([A.AMOUNT]) FROM T_WASTE_BOOK A,T_WASTE_BOOK_TYPE B WHERE A.TYPEID=B.ID AND B.IN_OUT='收入'",
         "SELECT SUM(\"A\".\"AMOUNT\") FROM \"T_WASTE_BOOK\" \"A\",\"T_WASTE_BOOK_TYPE\" \"B\" WHERE "
         "\"A\".\"TYPEID\"=\"B\".\"ID\" AND \"B\".\"IN_OUT\"='收入'"},
        {"INSERT INTO T_WASTE_BOOK([DEPTID],[DATE],[TYPEID],[AMOUNT],[MEMO1]) VALUES(3,#2003-1-5#,2,12.50,'select from')",
         "INSERT INTO \"T_WASTE_BOOK\"(\"DEPTID\",\"DATE\",\"TYPEID\",\"AMOUNT\",\"MEMO1\") "
         "VALUES(3,'2003-01-05',2,12.50,'select from')"},
        {"SELECT ID,NAME,UPID,0 AS ROOT FROM T_DEPT", "SELECT \"ID\",\"NAME\",\"UPID\",0 AS \"ROOT\" FROM \"T_DEPT\""},
        {"WHERE A.AMOUNT BETWEEN 1E3 AND -2.5e-1", "WHERE \"A\".\"AMOUNT\" BETWEEN 1E3 AND -2.5e-1"},
        {"AND A.MEMO1 LIKE '%O''Neil\\%%' ESCAPE '\\'", "AND \"A\".\"MEMO1\" LIKE '%O''Neil\\%%' ESCAPE '\\'"},
        {"SELECT SUBSTR(A.DATE,6,2) AS MON FROM T_WASTE_BOOK A ORDER BY A.AMOUNT DESC LIMIT 10",
         "SELECT SUBSTR(\"A\".\"DATE\",6,2) AS \"MON\" FROM \"T_WASTE_BOOK\" \"A\" ORDER BY \"A\".\"AMOUNT\" DESC LIMIT 10"},
        {"SELECT \"Keep\" FROM [Mixed]", "SELECT \"Keep\" FROM \"Mixed\""},
        {"SELECT 社团 FROM T", "SELECT \"社团\" FROM \"T\""},
    };
    // The translation is compared as std::string so that a failure prints both statements.
    for (const auto& c : cases)
        EXPECT_EQ(PgDialect::ToServer(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST(PgDialect, RejectsWhatTheFileRejects)
{
    // These are a month of 13, an unclosed bracket and an unclosed quote.
    for (const char* bad : {"WHERE D=#2003-13-01#", "SET [NAME='x'", "VALUES('open"})
        EXPECT_THROW(PgDialect::ToServer(QString::fromUtf8(bad)), platform::DbError) << bad;
}
