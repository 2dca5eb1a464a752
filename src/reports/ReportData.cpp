/*
 * Builds SQL statements over the cash-flow book, its subjects, its associations, the closings in
 * T_PERIOD and the audit trail, runs them through ForEachRow and folds the rows into Totals or
 * into per-subject, per-association and per-entry rows. The helpers in the anonymous namespace
 * compose text fragments: a FROM clause (the join in CashFrom or the semi-joins in KindFrom), a
 * condition narrowing to one association or one type, a half-open date range, and the Scope
 * condition on the association column. Carried balances start from the sums the closings keep,
 * then add the entries after each closing date and the full sums of associations not closed before
 * the year. Income and expense are either summed by separate statements or told apart by the
 * subject's IN_OUT text, and Add drops any other kind.
 */
#include "reports/ReportData.h"

#include "data/Scope.h"
#include "data/dbmodule.h"
#include "ui/uPublic.h"
#include "platform/Conversions.h"
#include "platform/db/Query.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace reports {

namespace {

using platform::db::Query;

// The kind texts matched against B.IN_OUT. The SQL filters and Add both compare these exact texts,
// so a subject whose kind differs from them in any character counts as neither income nor expense.
const QString kIncome = QStringLiteral("收入");
const QString kExpense = QStringLiteral("支出");

// The cash-flow entries that count: with their subject (B) and association (C).
QString CashFrom()
{
    // Comma joins keep only entries whose subject and association rows both exist.
    // Scope::Condition comes last, so callers append further " AND ..." fragments after it and
    // then GROUP BY or ORDER BY.
    return QStringLiteral(" FROM T_WASTE_BOOK A,T_WASTE_BOOK_TYPE B,T_DEPT C"
                          " WHERE A.TYPEID=B.ID AND A.DEPTID=C.ID AND B.IN_OUT IN (")
           + QuotedStr(kIncome) + QLatin1Char(',') + QuotedStr(kExpense) + QLatin1Char(')')
           + Scope::Condition(QStringLiteral("A.DEPTID"));
}

// The default association set for KindFrom. Every existing association, which keeps the same
// "association exists" rule that CashFrom's join gives.
const QString kEveryDept = QStringLiteral("SELECT ID FROM T_DEPT");

// The same entries of one kind, with subject and association as semi-joins:
// the engine then walks the index association by association instead of
// joining every row, which halves the time of a sum over a large book. The
// associations walked are those of the statement given, a part of T_DEPT.
QString KindFrom(const QString& kind, const QString& depts = kEveryDept)
{
    // depts is spliced in as subquery text. It must therefore be a SELECT of one ID column, as
    // kEveryDept, ClosedOn and UnclosedBefore are.
    return QStringLiteral(" FROM T_WASTE_BOOK A WHERE A.TYPEID IN (SELECT ID FROM T_WASTE_BOOK_TYPE WHERE IN_OUT=")
           + QuotedStr(kind) + QStringLiteral(") AND A.DEPTID IN (") + depts + QLatin1Char(')')
           + Scope::Condition(QStringLiteral("A.DEPTID"));
}

QString DeptCondition(RowId deptId)
{
    // kNoRow yields no condition, so the sums cover every association in scope. Any other ID goes
    // in as a number, e.g. 42 gives " AND A.DEPTID=42".
    return deptId != kNoRow ? QStringLiteral(" AND A.DEPTID=%1").arg(deptId) : QString();
}

// The associations of a type, through the index of the associations by type.
QString TypeCondition(RowId typeId)
{
    // For example, typeId 3 selects the entries of associations with UPID=3. A type with no
    // associations leaves no entries to sum.
    return QStringLiteral(" AND A.DEPTID IN (SELECT ID FROM T_DEPT WHERE UPID=%1)").arg(typeId);
}

// Dates are kept as texts yyyy-MM-dd: a half-open range of texts selects whole
// days, and the date index serves it.
QString DateCondition(const QString& column, const QDate& from, const QDate& to)
{
    // Either end may be invalid and is then left out, so two invalid dates give an empty condition
    // and the whole book. Example: from the 1st to the 31st of a month gives ">= the 1st" and "<
    // the 1st of the next month", so entries dated the 31st are inside.
    QString condition;
    if (from.isValid())
        condition += QStringLiteral(" AND %1>=#%2#").arg(column, platform::DateToIso(from));
    if (to.isValid())
        condition += QStringLiteral(" AND %1<#%2#").arg(column, platform::DateToIso(to.addDays(1)));
    return condition;
}

void Add(Totals& totals, const QString& kind, const platform::Money& amount)
{
    // Only the two kind texts add anything; a row of any other kind is dropped silently.
    if (kind == kIncome)
        totals.income += amount;
    else if (kind == kExpense)
        totals.expense += amount;
}

// Runs a statement and calls visit for each row. A failed statement has been
// reported by OpenQuery and visits nothing.
template <typename Visit>
void ForEachRow(const QString& statement, Visit visit)
{
    // Every statement runs on the shared connection DM->DB.
    Query query(DM->DB);
    if (!OpenQuery(&query, statement))
        return;
    for (query.First(); !query.Eof(); query.Next())
        visit(query);
}

platform::Money Amount(const Query& query)
{
    // Every summing statement names its sum TOTAL so this one reader serves all of them.
    return platform::Money::FromValue(query.FieldByName(QStringLiteral("TOTAL")).Value());
}
QString Text(const Query& query, const QString& field) { return query.FieldByName(field).AsString(); }

// The figures for the entries that meet the condition (one association's,
// one type's, or nothing more for all).
Totals CashTotalsWhere(const QString& condition, const QDate& from, const QDate& to,
                       const QString& depts = kEveryDept)
{
    Totals totals;
    // One statement per kind rather than a GROUP BY on IN_OUT, so each can use KindFrom's
    // semi-join. Each returns a single SUM row that is added under its kind.
    for (const QString& kind : {kIncome, kExpense}) {
        ForEachRow(QStringLiteral("SELECT SUM(A.AMOUNT) AS TOTAL") + KindFrom(kind, depts) + condition
                       + DateCondition(QStringLiteral("A.DATE"), from, to),
                   [&](const Query& row) { Add(totals, kind, Amount(row)); });
    }
    return totals;
}

// The first day of the year as a delimited literal. "CLOSED_UNTIL <" it selects closings up to and
// including the year's eve.
QString YearStart(int year) { return QStringLiteral("#%1#").arg(platform::DateToIso(QDate(year, 1, 1))); }

// The associations closed on a date, and those without a closing before a
// year, as the sets a sum walks: the engine reads only their entries.
QString ClosedOn(const QDate& closed)
{
    // The associations having a closing exactly on this date; it serves as the depts set of
    // KindFrom or inside an IN condition.
    return QStringLiteral("SELECT ID FROM T_DEPT WHERE ID IN (SELECT DEPTID FROM T_PERIOD WHERE CLOSED_UNTIL=#%1#)")
        .arg(platform::DateToIso(closed));
}
// As an anti-join, which a server counts right: those few associations, not
// half the catalogue, so that it walks their entries instead of the whole book.
QString UnclosedBefore(int year)
{
    // The associations with no closing dated before the first of the year; their carried balance
    // must be summed from all their entries.
    return QStringLiteral("SELECT D.ID FROM T_DEPT D WHERE NOT EXISTS (SELECT 1 FROM T_PERIOD P WHERE P.DEPTID=D.ID"
                          " AND P.CLOSED_UNTIL<")
           + YearStart(year) + QStringLiteral(")");
}

// The balance carried into a year, as the sum of every entry before it, but
// read from the closings where it can be: an association closed before the
// year brings the sums its closing keeps plus those of its entries after the
// closing date, one statement for each closing date; the others are summed in
// full. The same figures, to the cent, with much less of the book read.
Totals CarriedTotalsWhere(const QString& condition, int year)
{
    // The inclusive end of every part of the sum; DateCondition turns it into "< the first of the
    // year".
    const QDate yearBefore(year - 1, 12, 31);
    Totals totals;
    std::vector<QDate> closingDates;
    // One row per closing date with the kept income and expense summed over the associations the
    // condition selects. condition refers to A.DEPTID, which here is the T_PERIOD column, so the
    // fragments from DeptCondition and TypeCondition narrow the closings as they narrow entries.
    // The dates are kept for the entries after each.
    ForEachRow(QStringLiteral("SELECT A.CLOSED_UNTIL,SUM(A.INCOME) AS INCOME,SUM(A.EXPENSE) AS EXPENSE"
                              " FROM T_PERIOD A WHERE A.CLOSED_UNTIL<")
                   + YearStart(year) + QStringLiteral(" AND A.DEPTID IN (SELECT ID FROM T_DEPT)") + condition
                   + Scope::Condition(QStringLiteral("A.DEPTID")) + QStringLiteral(" GROUP BY A.CLOSED_UNTIL"),
               [&](const Query& row) {
                   closingDates.push_back(row.FieldByName(QStringLiteral("CLOSED_UNTIL")).AsDateTime().date());
                   totals.income += platform::Money::FromValue(row.FieldByName(QStringLiteral("INCOME")).Value());
                   totals.expense += platform::Money::FromValue(row.FieldByName(QStringLiteral("EXPENSE")).Value());
               });
    for (const QDate& closed : closingDates) {
        if (closed >= yearBefore)
            continue;  // closed on the year's eve: nothing after it
        // Example: a closing on the last day of June in the year before adds that group's entries
        // from the 1st of July through the year's eve.
        totals.Add(CashTotalsWhere(condition, closed.addDays(1), yearBefore, ClosedOn(closed)));
    }
    // An invalid from leaves the start open, so these associations are summed from their first
    // entry.
    totals.Add(CashTotalsWhere(condition, QDate(), yearBefore, UnclosedBefore(year)));
    return totals;
}

std::array<Totals, 12> MonthTotalsWhere(int year, const QString& condition)
{
    std::array<Totals, 12> months{};
    for (const QString& kind : {kIncome, kExpense}) {
        // SUBSTR(A.DATE,6,2) takes the month digits of the yyyy-MM-dd text, e.g. "…-03-15" gives
        // "03". The date range keeps the statement within one year, so the twelve groups never mix
        // years.
        ForEachRow(QStringLiteral("SELECT SUBSTR(A.DATE,6,2) AS MON,SUM(A.AMOUNT) AS TOTAL") + KindFrom(kind)
                       + condition
                       + DateCondition(QStringLiteral("A.DATE"), QDate(year, 1, 1), QDate(year, 12, 31))
                       + QStringLiteral(" GROUP BY SUBSTR(A.DATE,6,2)"),
                   [&](const Query& row) {
                       const int month = Text(row, QStringLiteral("MON")).toInt();
                       // A month text that is not 01 to 12 gives a value out of range, and its row
                       // is dropped instead of indexing outside the array.
                       if (month >= 1 && month <= 12)
                           Add(months[size_t(month - 1)], kind, Amount(row));
                   });
    }
    return months;
}

std::vector<SubjectTotal> SubjectTotalsWhere(const QString& condition, const QDate& from, const QDate& to)
{
    std::vector<SubjectTotal> subjects;
    // Grouping by ID as well as name keeps two subjects with the same name apart. Trimming happens
    // only after the sum, so it does not merge them.
    ForEachRow(QStringLiteral("SELECT B.ID,B.NAME,B.IN_OUT,SUM(A.AMOUNT) AS TOTAL") + CashFrom() + condition
                   + DateCondition(QStringLiteral("A.DATE"), from, to)
                   + QStringLiteral(" GROUP BY B.ID,B.NAME,B.IN_OUT"),
               [&](const Query& row) {
                   subjects.push_back({platform::Trim(Text(row, QStringLiteral("NAME"))),
                                       Text(row, QStringLiteral("IN_OUT")), Amount(row)});
               });
    // Income before any other kind, then larger amounts first. stable_sort keeps the database's
    // order among equal amounts of one kind.
    std::stable_sort(subjects.begin(), subjects.end(), [](const SubjectTotal& a, const SubjectTotal& b) {
        if (a.kind != b.kind)
            return a.kind == kIncome;
        return a.amount > b.amount;
    });
    return subjects;
}

} // namespace

void Totals::Add(const Totals& other)
{
    income += other.income;
    expense += other.expense;
}

Totals CashTotals(RowId deptId, const QDate& from, const QDate& to)
{
    // Each public sum pairs a condition fragment (DeptCondition or TypeCondition) with a shared
    // helper, so the association and type reports run the same statements.
    return CashTotalsWhere(DeptCondition(deptId), from, to);
}

std::array<Totals, 12> MonthTotals(int year, RowId deptId) { return MonthTotalsWhere(year, DeptCondition(deptId)); }

Totals CarriedTotals(int year, RowId deptId) { return CarriedTotalsWhere(DeptCondition(deptId), year); }

Totals TypeCashTotals(RowId typeId, const QDate& from, const QDate& to)
{
    return CashTotalsWhere(TypeCondition(typeId), from, to);
}

std::array<Totals, 12> TypeMonthTotals(int year, RowId typeId) { return MonthTotalsWhere(year, TypeCondition(typeId)); }

Totals TypeCarriedTotals(int year, RowId typeId) { return CarriedTotalsWhere(TypeCondition(typeId), year); }

std::vector<SubjectTotal> SubjectTotals(RowId deptId, const QDate& from, const QDate& to)
{
    return SubjectTotalsWhere(DeptCondition(deptId), from, to);
}

std::vector<SubjectTotal> TypeSubjectTotals(RowId typeId, const QDate& from, const QDate& to)
{
    return SubjectTotalsWhere(TypeCondition(typeId), from, to);
}

std::vector<DeptTotal> DeptTotals(const QDate& from, const QDate& to)
{
    std::vector<DeptTotal> depts;
    QHash<RowId, size_t> indexOf;
    // Rows come one per association and kind, ordered by name and then ID, so an association's
    // first row fixes its place in the result. Only associations with entries in the period
    // appear.
    ForEachRow(QStringLiteral("SELECT C.ID,C.NAME,B.IN_OUT,SUM(A.AMOUNT) AS TOTAL") + CashFrom()
                   + DateCondition(QStringLiteral("A.DATE"), from, to)
                   + QStringLiteral(" GROUP BY C.ID,C.NAME,B.IN_OUT ORDER BY C.NAME,C.ID"),
               [&](const Query& row) {
                   const RowId id = row.FieldByName(QStringLiteral("ID")).AsInteger();
                   // indexOf maps an association ID to its position, so its second kind row adds
                   // into the same DeptTotal. Two associations with one name stay separate because
                   // the key is the ID.
                   if (!indexOf.contains(id)) {
                       indexOf.insert(id, depts.size());
                       depts.push_back({platform::Trim(Text(row, QStringLiteral("NAME"))), Totals()});
                   }
                   Add(depts[indexOf.value(id)].totals, Text(row, QStringLiteral("IN_OUT")), Amount(row));
               });
    return depts;
}

namespace {
// Adds the income and expense in the period of each association with entries
// that meet the condition.
void AddTotalsByDept(QHash<RowId, Totals>& totals, const QString& condition, const QDate& from, const QDate& to)
{
    // condition follows CashFrom, so it is one more " AND ..." fragment or empty.
    ForEachRow(QStringLiteral("SELECT C.ID,B.IN_OUT,SUM(A.AMOUNT) AS TOTAL") + CashFrom() + condition
                   + DateCondition(QStringLiteral("A.DATE"), from, to) + QStringLiteral(" GROUP BY C.ID,B.IN_OUT"),
               [&](const Query& row) {
                   // operator[] inserts an empty Totals the first time an ID is seen; the call
                   // adds to whatever the map already holds for that ID.
                   Add(totals[row.FieldByName(QStringLiteral("ID")).AsInteger()], Text(row, QStringLiteral("IN_OUT")),
                       Amount(row));
               });
}

// Each association's balance carried into a year, read as CarriedTotalsWhere
// reads it: from its closing and the entries after, or from all its entries.
QHash<RowId, Totals> CarriedByDept(int year)
{
    const QDate yearBefore(year - 1, 12, 31);
    QHash<RowId, Totals> totals;
    std::vector<QDate> closingDates;
    // Unlike CarriedTotalsWhere, this reads one row per closing so that each association's kept
    // sums go to its own entry in the map.
    ForEachRow(QStringLiteral("SELECT A.DEPTID,A.CLOSED_UNTIL,A.INCOME,A.EXPENSE FROM T_PERIOD A WHERE A.CLOSED_UNTIL<")
                   + YearStart(year) + Scope::Condition(QStringLiteral("A.DEPTID")),
               [&](const Query& row) {
                   Totals& dept = totals[row.FieldByName(QStringLiteral("DEPTID")).AsInteger()];
                   dept.income += platform::Money::FromValue(row.FieldByName(QStringLiteral("INCOME")).Value());
                   dept.expense += platform::Money::FromValue(row.FieldByName(QStringLiteral("EXPENSE")).Value());
                   const QDate closed = row.FieldByName(QStringLiteral("CLOSED_UNTIL")).AsDateTime().date();
                   // A linear search removes duplicate dates, so the entries after each date are
                   // summed once for all associations closed on it.
                   if (std::find(closingDates.begin(), closingDates.end(), closed) == closingDates.end())
                       closingDates.push_back(closed);
               });
    for (const QDate& closed : closingDates) {
        // A closing on the year's eve leaves nothing to add. Earlier closings add the entries
        // after them up to the eve.
        if (closed < yearBefore)
            AddTotalsByDept(totals, QStringLiteral(" AND A.DEPTID IN (") + ClosedOn(closed) + QLatin1Char(')'),
                            closed.addDays(1), yearBefore);
    }
    // Associations without a closing before the year add their entries from the first, so every
    // association is summed by one route only.
    AddTotalsByDept(totals, QStringLiteral(" AND A.DEPTID IN (") + UnclosedBefore(year) + QLatin1Char(')'), QDate(),
                    yearBefore);
    return totals;
}
} // namespace

std::vector<CarryForward> YearCarryForward(int year)
{
    // Both maps are built once for all associations. The loop below then only looks them up.
    const QHash<RowId, Totals> before = CarriedByDept(year);
    QHash<RowId, Totals> during;
    AddTotalsByDept(during, QString(), QDate(year, 1, 1), QDate(year, 12, 31));
    std::vector<CarryForward> rows;
    // The inner join to the type row lists only associations whose UPID names an existing row.
    // value(id) gives an empty Totals for an association with no closing and no entries.
    ForEachRow(QStringLiteral("SELECT A.ID,A.NAME,B.NAME AS TYPENAME FROM T_DEPT A,T_DEPT B WHERE A.UPID=B.ID"
                              " ORDER BY A.ID"),
               [&](const Query& row) {
                   const RowId id = row.FieldByName(QStringLiteral("ID")).AsInteger();
                   rows.push_back({platform::Trim(Text(row, QStringLiteral("TYPENAME"))),
                                   platform::Trim(Text(row, QStringLiteral("NAME"))), before.value(id).Balance(),
                                   during.value(id)});
               });
    // By the names' characters, whatever the engine's collation.
    std::stable_sort(rows.begin(), rows.end(), [](const CarryForward& a, const CarryForward& b) {
        // ORDER BY A.ID above together with stable_sort orders equal type and association names by
        // ID.
        return std::tie(a.typeName, a.deptName) < std::tie(b.typeName, b.deptName);
    });
    return rows;
}

std::vector<Entry> LargestEntries(const QDate& from, const QDate& to, int count)
{
    std::vector<Entry> entries;
    // Ties on amount are broken by date and then ID, so the same count of rows is chosen on each
    // run. The amount is named TOTAL so Amount reads it.
    ForEachRow(QStringLiteral("SELECT A.DATE,A.AMOUNT AS TOTAL,A.MEMO1,B.NAME AS TYPENAME,B.IN_OUT,"
                              "C.NAME AS DEPTNAME")
                   + CashFrom() + DateCondition(QStringLiteral("A.DATE"), from, to)
                   + QStringLiteral(" ORDER BY A.AMOUNT DESC,A.DATE,A.ID LIMIT %1").arg(count),
               [&](const Query& row) {
                   entries.push_back({row.FieldByName(QStringLiteral("DATE")).AsDateTime().date(),
                                      Text(row, QStringLiteral("DEPTNAME")),
                                      Text(row, QStringLiteral("TYPENAME")),
                                      Text(row, QStringLiteral("IN_OUT")), Amount(row),
                                      Text(row, QStringLiteral("MEMO1"))});
               });
    return entries;
}

std::vector<TreasurerWork> TreasurersWork(const QDate& from, const QDate& to)
{
    QString period;
    // The entry day range as texts: from is included and to.addDays(1) is excluded, so the whole
    // last day counts, as DateCondition does for entries.
    if (from.isValid())
        period += QStringLiteral(" AND A.AUDIT_TIME>=") + QuotedStr(platform::DateToIso(from));
    if (to.isValid())
        period += QStringLiteral(" AND A.AUDIT_TIME<") + QuotedStr(platform::DateToIso(to.addDays(1)));
    const QString statement =
        QStringLiteral("SELECT C.ID,C.NAME,COUNT(W.ID) AS ENTRIES,"
                       "SUM(CASE WHEN B.IN_OUT=%1 THEN W.AMOUNT END) AS INCOME,"
                       "SUM(CASE WHEN B.IN_OUT=%2 THEN W.AMOUNT END) AS EXPENSE,"
                       "MAX(CASE WHEN W.ID IS NOT NULL THEN A.AUDIT_TIME END) AS LASTTIME"
                       " FROM T_DEPT C LEFT JOIN T_AUDIT A ON A.DEPTID=C.ID AND A.TABLE_NAME='T_WASTE_BOOK'"
                       " AND A.ACTION='新增'%3"
                       " AND A.USER_ID IN (SELECT S.USER_ID FROM T_USER_DEPT S WHERE S.DEPTID=C.ID)"
                       " LEFT JOIN T_WASTE_BOOK W ON W.ID=A.ROW_ID AND W.DEPTID=C.ID"
                       " LEFT JOIN T_WASTE_BOOK_TYPE B ON B.ID=W.TYPEID"
                       " WHERE C.UPID>0")
            .arg(QuotedStr(kIncome), QuotedStr(kExpense), period)
        + Scope::Condition(QStringLiteral("C.ID")) + QStringLiteral(" GROUP BY C.ID,C.NAME ORDER BY C.NAME,C.ID");
    std::vector<TreasurerWork> rows;
    ForEachRow(statement, [&](const Query& row) {
        TreasurerWork work;
        work.deptId = row.FieldByName(QStringLiteral("ID")).AsInteger();
        work.name = platform::Trim(Text(row, QStringLiteral("NAME")));
        work.entries = row.FieldByName(QStringLiteral("ENTRIES")).AsInteger();
        work.totals.income = platform::Money::FromValue(row.FieldByName(QStringLiteral("INCOME")).Value());
        work.totals.expense = platform::Money::FromValue(row.FieldByName(QStringLiteral("EXPENSE")).Value());
        // The first ten characters are taken as an ISO date. A NULL LASTTIME gives an empty text
        // and so the invalid date that means none.
        work.lastEntered = QDate::fromString(Text(row, QStringLiteral("LASTTIME")).left(10), Qt::ISODate);
        rows.push_back(work);
    });
    return rows;
}

platform::Money FixedTotal(RowId deptId)
{
    platform::Money total;
    // One SUM row. total keeps its initial value when the statement fails.
    ForEachRow(QStringLiteral("SELECT SUM(A.FIRST_PRICE) AS TOTAL FROM T_FIXED_ASSETS A WHERE A.DEPTID=%1")
                       .arg(deptId)
                   + Scope::Condition(QStringLiteral("A.DEPTID")),
               [&](const Query& row) { total = Amount(row); });
    return total;
}

std::pair<QDate, QDate> BookPeriod(RowId deptId)
{
    QDate first;
    QDate last;
    // The fields of each row widen the range. A NULL field, from an association with no rows in
    // that book, is skipped, so one empty book does not reset the other's dates.
    auto widen = [&](const Query& row) {
        for (const QString& field : {QStringLiteral("FIRSTDATE"), QStringLiteral("LASTDATE")}) {
            if (row.FieldByName(field).IsNull())
                continue;
            const QDate date = row.FieldByName(field).AsDateTime().date();
            if (!first.isValid() || date < first)
                first = date;
            if (!last.isValid() || date > last)
                last = date;
        }
    };
    // Fixed assets count by their first-use date and cash-flow entries by their date. first and
    // last span the earliest and the latest found in both.
    ForEachRow(QStringLiteral("SELECT MIN(A.BEGIN_USE_DATE) AS FIRSTDATE,MAX(A.BEGIN_USE_DATE) AS LASTDATE"
                              " FROM T_FIXED_ASSETS A WHERE A.DEPTID=%1")
                       .arg(deptId)
                   + Scope::Condition(QStringLiteral("A.DEPTID")),
               widen);
    ForEachRow(QStringLiteral("SELECT MIN(A.DATE) AS FIRSTDATE,MAX(A.DATE) AS LASTDATE"
                              " FROM T_WASTE_BOOK A WHERE A.DEPTID=%1")
                       .arg(deptId)
                   + Scope::Condition(QStringLiteral("A.DEPTID")),
               widen);
    return {first, last};
}

} // namespace reports
