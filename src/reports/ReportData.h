#pragma once

#include "data/RowId.h"
#include "platform/Money.h"

#include <QDate>
#include <QString>

#include <array>
#include <vector>

// The figures of the reports, summed by the database. Entries count as income
// or expense by their subject's kind, exactly "收入" or "支出", and only when
// both their subject and their association exist, as in the finance window.
// An association ID of kNoRow means all associations. Periods include both end
// days; an invalid date leaves that end open.
namespace reports {

// Sums and balances are exact decimal sums of the amounts as typed.
struct Totals {
    platform::Money income;
    platform::Money expense;
    platform::Money Balance() const { return income - expense; }
    // Adds another period's or association's figures.
    void Add(const Totals& other);
};

// Income and expense of the cash-flow entries in a period.
Totals CashTotals(RowId deptId, const QDate& from, const QDate& to);

// Income and expense of each month of a year (index 0 is January).
std::array<Totals, 12> MonthTotals(int year, RowId deptId);

// Income and expense of every entry before a year: the balance carried into
// it. The same figures as CashTotals up to the year's eve, read mostly from
// the sums the closings keep (see Periods).
Totals CarriedTotals(int year, RowId deptId);

// The same figures over every association of one type: the associations
// whose UPID is the type's ID.
Totals TypeCashTotals(RowId typeId, const QDate& from, const QDate& to);
std::array<Totals, 12> TypeMonthTotals(int year, RowId typeId);
Totals TypeCarriedTotals(int year, RowId typeId);

struct SubjectTotal {
    QString name;
    QString kind;  // "收入" or "支出"
    platform::Money amount;
};
// One row per subject with entries in the period, income subjects first, each
// kind by amount from the largest.
std::vector<SubjectTotal> SubjectTotals(RowId deptId, const QDate& from, const QDate& to);
// The same over every association of one type.
std::vector<SubjectTotal> TypeSubjectTotals(RowId typeId, const QDate& from, const QDate& to);

struct DeptTotal {
    QString name;
    Totals totals;
};
// One row per association with entries in the period, by name.
std::vector<DeptTotal> DeptTotals(const QDate& from, const QDate& to);

// One association's year: the balance carried from the years before (as the
// month report's "上年结转"), the year's income and expense, and the balance
// carried into the next year.
struct CarryForward {
    QString typeName;
    QString deptName;
    platform::Money opening;
    Totals year;
    platform::Money Closing() const { return opening + year.Balance(); }
};
// Every association, by type name and name, with its figures for the year.
std::vector<CarryForward> YearCarryForward(int year);

struct Entry {
    QDate date;
    QString deptName;
    QString subject;
    QString kind;
    platform::Money amount;
    QString memo;
};
// The entries of the period with the largest amounts, largest first.
std::vector<Entry> LargestEntries(const QDate& from, const QDate& to, int count);

// What an association's treasurers (the users who keep it, see Scope) entered
// in a period, by the audit trail's records of the additions: the entries
// that are still in the book, their income and expense, and when the last of
// them was entered (an invalid date for none).
struct TreasurerWork {
    RowId deptId = kNoRow;
    QString name;
    int entries = 0;
    Totals totals;
    QDate lastEntered;
};
// One row per association, by name; the period is of the days the entries
// were entered, both ends included.
std::vector<TreasurerWork> TreasurersWork(const QDate& from, const QDate& to);

// The total value of an association's fixed assets.
platform::Money FixedTotal(RowId deptId);

// The first and last date found in an association's two books (invalid dates
// when both are empty).
std::pair<QDate, QDate> BookPeriod(RowId deptId);

} // namespace reports
