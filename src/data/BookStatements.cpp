/*
 * Builds the SQL text that reads the catalogue and the two books. BookRows is the one SELECT
 * behind both BookStatement and the searches: it takes condition fragments that each start with
 * "AND", and appends Scope's condition last so every row read stays within the session's scope.
 * BookFilterConditions turns a BookFilter into such fragments in a fixed order, and
 * FoundTotalsStatement wraps any BookRows statement to count and sum its rows.
 */
#include "data/BookStatements.h"

#include "data/Receipts.h"
#include "data/Scope.h"
#include "data/dbmodule.h"
#include "platform/db/Connection.h"
#include "data/SqlText.h"
#include "platform/Conversions.h"

namespace {

// IDs are spliced as bare decimal numbers, with no quoting.
QString Id(RowId id) { return QString::number(id); }

// A fixed asset's value is its first price, while a cash-flow entry's value is its amount.
QString AmountColumn(Book book)
{
    return book == Book::FixedAssets ? QStringLiteral("A.FIRST_PRICE") : QStringLiteral("A.AMOUNT");
}

// A fixed asset is dated by when it was put into use, while a cash-flow entry is dated by its
// entry date.
QString DateColumn(Book book)
{
    return book == Book::FixedAssets ? QStringLiteral("A.BEGIN_USE_DATE") : QStringLiteral("A.DATE");
}

} // namespace

QString DeptTreeStatement()
{
    // With no scope condition the WHERE is left out entirely, so a whole-office user reads every
    // type and association.
    const QString scope = Scope::TreeCondition(QStringLiteral("T_DEPT"));
    return QStringLiteral("SELECT ID,NAME,UPID,0 AS ROOT FROM T_DEPT") + (scope.isEmpty() ? QString() : QStringLiteral(" WHERE ") + scope);
}

QString DeptHeaderStatement(RowId deptId)
{
    // The self-join takes the type's name from the row that UPID points to, so a row whose UPID
    // names no row is not returned.
    return QStringLiteral("SELECT A.ID,A.NAME,A.MANAGER,A.MANAGER_TEL,A.BASIC_THING,"
                          "A.FOUND_DATE,A.MEMO1,B.NAME AS TYPENAME FROM T_DEPT A,T_DEPT B "
                          "WHERE A.UPID=B.ID AND A.ID=")
           + Id(deptId) + Scope::Condition(QStringLiteral("A.ID"));
}

namespace {

// The rows of a book; `extra` adds columns of the book's row A.
QString BookRows(Book book, const QString& conditions, const QString& extra = QString())
{
    // The WHERE text ends in a space so that a condition starting with "AND" can follow it
    // directly. `extra` sits right after the paperclip column, so it must start with a comma.
    if (book == Book::FixedAssets)
        return QStringLiteral("SELECT A.ID,A.NAME,A.BEGIN_USE_DATE,A.STATUS,A.FIRST_PRICE,"
                              "A.NOW_PRICE,A.MEMO1,B.NAME AS DEPTNAME,")
               + Receipts::PaperclipColumn(QStringLiteral("T_FIXED_ASSETS")) + extra
               + QStringLiteral(" FROM T_FIXED_ASSETS A,"
                              "T_DEPT B WHERE A.DEPTID=B.ID ")
               + conditions + Scope::Condition(QStringLiteral("A.DEPTID"));
    return QStringLiteral("SELECT A.ID,A.DATE,A.AMOUNT,B.NAME AS TYPENAME,B.IN_OUT,A.MEMO1,"
                          "C.NAME AS DEPTNAME,")
           + Receipts::PaperclipColumn(QStringLiteral("T_WASTE_BOOK")) + extra
           + QStringLiteral(" FROM T_WASTE_BOOK A,T_WASTE_BOOK_TYPE B,"
                          "T_DEPT C WHERE A.DEPTID=C.ID AND A.TYPEID=B.ID ")
           + conditions + Scope::Condition(QStringLiteral("A.DEPTID"));
}

// The server's version of a row is its system column xmin, named in brackets
// so that it keeps its lower case on the way to the server.
QString RowVersionColumn()
{
    // An empty row-version name from the dialect means the engine keeps no versions, and then no
    // ROW_VERSION column is added at all.
    return DM->DB->Dialect().RowVersion().isEmpty() ? QString() : QStringLiteral(",A.[xmin] AS ROW_VERSION");
}

} // namespace

QString BookSearchStatement(Book book, const QString& conditions) { return BookRows(book, conditions); }

QString BookStatement(Book book, RowId deptId)
{
    // The row-version column is added here only, not to searches, because only the rows of an open
    // book are checked for changes.
    return BookRows(book, QStringLiteral("AND A.DEPTID=") + Id(deptId), RowVersionColumn());
}

QString FoundTotalsStatement(Book book, const QString& statement)
{
    // A CASE with no ELSE gives NULL for rows of the other kind, and SUM skips NULLs. A search
    // that finds only expense entries therefore has a NULL INCOME, not 0.
    const QString sums = book == Book::FixedAssets
                             ? QStringLiteral("SUM(F.FIRST_PRICE) AS TOTAL")
                             : QStringLiteral("SUM(CASE WHEN F.IN_OUT=%1 THEN F.AMOUNT END) AS INCOME,"
                                              "SUM(CASE WHEN F.IN_OUT=%2 THEN F.AMOUNT END) AS EXPENSE")
                                   .arg(QuotedStr(QStringLiteral("收入")), QuotedStr(QStringLiteral("支出")));
    // The statement runs as the derived table F, so its select list must include IN_OUT, AMOUNT
    // and FIRST_PRICE, as BookRows' does. The subquery's own scope condition then also limits
    // FOUND.
    return QStringLiteral("SELECT COUNT(*) AS FOUND,") + sums + QStringLiteral(" FROM (") + statement
           + QStringLiteral(") F");
}

QString FixedAssetsTotalStatement(RowId deptId)
{
    return QStringLiteral("SELECT SUM(A.FIRST_PRICE) FROM T_FIXED_ASSETS A WHERE A.DEPTID=") + Id(deptId)
           + Scope::Condition(QStringLiteral("A.DEPTID"));
}

QString CashFlowTotalStatement(RowId deptId, const QString& inOut)
{
    return QStringLiteral("SELECT SUM([A.AMOUNT]) FROM T_WASTE_BOOK A,T_WASTE_BOOK_TYPE B "
                          "WHERE A.TYPEID=B.ID AND A.DEPTID=")
           + Id(deptId) + QStringLiteral(" AND B.IN_OUT=") + QuotedStr(inOut)
           + Scope::Condition(QStringLiteral("A.DEPTID"));
}

QString EntryAuthorsStatement(RowId deptId)
{
    // The same user adding several entries appears once, because of DISTINCT.
    return QStringLiteral("SELECT DISTINCT USER_NAME FROM T_AUDIT WHERE DEPTID=") + Id(deptId)
           + QStringLiteral(" AND TABLE_NAME='T_WASTE_BOOK' AND ACTION='新增' ORDER BY USER_NAME");
}

QString EnteredByCondition(RowId deptId, const QString& userName)
{
    // The user name goes through QuotedStr, while the association ID is spliced bare both here and
    // in the outer rows.
    return QStringLiteral(" AND A.ID IN (SELECT ROW_ID FROM T_AUDIT WHERE DEPTID=") + Id(deptId)
           + QStringLiteral(" AND TABLE_NAME='T_WASTE_BOOK' AND ACTION='新增' AND USER_NAME=") + QuotedStr(userName)
           + QLatin1Char(')');
}

QString DeptBooksSizeStatement(RowId deptId)
{
    // Scalar subqueries return everything in a single row. The two counts carry no scope
    // condition, but the totals do, through CashFlowTotalStatement.
    return QStringLiteral("SELECT (SELECT COUNT(*) FROM T_WASTE_BOOK WHERE DEPTID=") + Id(deptId)
           + QStringLiteral(") AS ENTRIES,(SELECT COUNT(*) FROM T_FIXED_ASSETS WHERE DEPTID=") + Id(deptId)
           + QStringLiteral(") AS ASSETS,(") + CashFlowTotalStatement(deptId, QStringLiteral("收入"))
           + QStringLiteral(") AS INCOME,(") + CashFlowTotalStatement(deptId, QStringLiteral("支出"))
           + QStringLiteral(") AS EXPENSE");
}

QString SubjectsStatement() { return QStringLiteral("SELECT ID,NAME FROM T_WASTE_BOOK_TYPE "); }

QString DeptCondition(RowId deptId) { return QStringLiteral(" AND A.DEPTID=") + Id(deptId); }

QString SubjectCondition(RowId subjectId) { return QStringLiteral(" AND A.TYPEID=") + Id(subjectId); }

QString MemoContainsCondition(const QString& text)
{
    // In C++ source this is a single backslash in SQL, the same escape character that
    // ContainsPattern inserts.
    return QStringLiteral(" AND A.MEMO1 LIKE ") + QuotedStr(ContainsPattern(text))
           + QStringLiteral(" ESCAPE '\\'");
}

QString AmountRangeCondition(Book book, const QString& low, const QString& high)
{
    // Both bounds go in unquoted, exactly as typed, so they must already be numbers.
    return QStringLiteral(" AND (%1 BETWEEN %2 AND %3) ").arg(AmountColumn(book), low, high);
}

QString DateRangeCondition(Book book, const QDate& begin, const QDate& end)
{
    return QStringLiteral(" AND (%1 BETWEEN #%2# AND #%3#) ")
        .arg(DateColumn(book), platform::DateToIso(begin), platform::DateToIso(end));
}

QString BookFilterConditions(Book book, const BookFilter& filter)
{
    QString conditions;
    // A subject applies only to cash flow. For fixed assets it is ignored here and refused by
    // BookSearchStatement.
    if (book == Book::CashFlow && filter.subjectId != kNoRow)
        conditions += SubjectCondition(filter.subjectId);
    if (filter.deptId != kNoRow)
        conditions += DeptCondition(filter.deptId);
    // A memo of only blanks adds no condition. Otherwise the untrimmed text is matched, blanks
    // included.
    if (!platform::Trim(filter.memo).isEmpty())
        conditions += MemoContainsCondition(filter.memo);
    if (filter.amountRange)
        conditions += AmountRangeCondition(book, filter.low, filter.high);
    if (filter.dateRange)
        conditions += DateRangeCondition(book, filter.begin, filter.end);
    return conditions;
}

QString BookSearchStatement(Book book, const BookFilter& filter)
{
    // Returning empty here spares the caller from running a search that could find no fixed asset
    // at all.
    if (book == Book::FixedAssets && filter.subjectId != kNoRow)
        return QString();
    return BookSearchStatement(book, BookFilterConditions(book, filter));
}

QString ContainsPattern(const QString& text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // For example, "5%_a" becomes "%5\%\_a%", so the % and _ it contains match only themselves.
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}
