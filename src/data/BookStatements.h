#pragma once

#include "data/RowId.h"

#include <QDate>
#include <QString>

// The reading statements of the catalogue and of the two books, written once:
// the finance window, the search and the custom query send them, and the tests
// and benchmarks run them, exactly as these functions return them. IDs are
// spliced bare, texts through QuotedStr, dates as "#yyyy-MM-dd#".

enum class Book { FixedAssets, CashFlow };

// Every association type and association: ID, NAME, UPID and ROOT (always 0).
QString DeptTreeStatement();

// One association with its type's name as TYPENAME.
QString DeptHeaderStatement(RowId deptId);

// The rows of one association's book, with the association's name as DEPTNAME;
// cash-flow rows also carry their subject's name (TYPENAME) and kind (IN_OUT).
// Where the engine keeps row versions, each row also carries its version
// (ROW_VERSION), so that a change over another desk's can be refused.
QString BookStatement(Book book, RowId deptId);

// The rows of a book across all associations, narrowed by the conditions, each
// of which begins with " AND" (the search and the custom query).
QString BookSearchStatement(Book book, const QString& conditions);

// How many rows a statement of the book reads (FOUND) and their sums: the
// value of fixed assets (TOTAL), or the income and expense of cash-flow
// entries (INCOME, EXPENSE); NULL where there is nothing to sum.
QString FoundTotalsStatement(Book book, const QString& statement);

// The total value of an association's fixed assets; NULL when it has none.
QString FixedAssetsTotalStatement(RowId deptId);
// The sum of an association's cash-flow amounts whose subject is of the kind
// inOut ("收入" or "支出"); NULL when there are none.
QString CashFlowTotalStatement(RowId deptId, const QString& inOut);

// What an association's books hold, as a deletion would take it: the number of
// its cash-flow entries (ENTRIES) and fixed assets (ASSETS), and its income and
// expense totals (INCOME, EXPENSE; NULL when there are none).
QString DeptBooksSizeStatement(RowId deptId);

// The users who entered cash-flow entries of an association, by the audit
// trail's records of the additions: USER_NAME, by name.
QString EntryAuthorsStatement(RowId deptId);
// The cash-flow entries of an association that a user entered (a condition
// for BookStatement's rows).
QString EnteredByCondition(RowId deptId, const QString& userName);

// The subjects, ID and NAME.
QString SubjectsStatement();

// Conditions for BookSearchStatement.
QString DeptCondition(RowId deptId);
QString SubjectCondition(RowId subjectId);
// Remarks containing the text as typed: LIKE's wildcards in it match only
// themselves.
QString MemoContainsCondition(const QString& text);
// The value (fixed assets) or amount (cash flow) between two typed numbers,
// spliced as typed; the caller has checked them.
QString AmountRangeCondition(Book book, const QString& low, const QString& high);
// The date put into use (fixed assets) or the entry's date between two dates,
// both days included: the one place a search's dates become text.
QString DateRangeCondition(Book book, const QDate& begin, const QDate& end);

// What a search narrows the books by; a default filter finds every row. An ID
// of kNoRow is none: any association, any subject.
struct BookFilter {
    RowId deptId = kNoRow;
    // A subject narrows the search to the cash-flow book.
    RowId subjectId = kNoRow;
    // Remarks containing this text as typed; blank for any remarks.
    QString memo;
    // The value or amount between two typed numbers, spliced as typed: the
    // caller has checked them.
    bool amountRange = false;
    QString low;
    QString high;
    // Both days included.
    bool dateRange = false;
    QDate begin;
    QDate end;
};

// The conditions of the filter for the book, in the order subject (cash flow
// only), association, remarks, amount, date.
QString BookFilterConditions(Book book, const BookFilter& filter);
// The rows of the book the filter finds; empty when it can find none of that
// book's rows (fixed assets while a subject is chosen).
QString BookSearchStatement(Book book, const BookFilter& filter);

// The LIKE pattern for "contains the text": the text between two "%", with "\",
// "%" and "_" escaped by "\".
QString ContainsPattern(const QString& text);
