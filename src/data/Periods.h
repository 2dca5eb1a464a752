#pragma once

#include "data/RowId.h"
#include "data/Write.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <exception>
#include <vector>

namespace platform::db {
class Connection;
}

// Closed periods: once an association's books have been checked, they are
// closed up to a date, kept per association in T_PERIOD. No entry or asset
// dated on or before that date may be added, changed, deleted or moved into
// the closed period. The services refuse such a write (Refusal::PeriodClosed,
// naming the date); the schema's triggers refuse it too, on the file and on a
// server, for statements from outside the program.
namespace Periods {

inline const QString kClosedText = QStringLiteral("该日期所在期间已结账，不能修改！");
// The SQLSTATE of a server's refusal of a write into a closed period.
inline const QString kClosedState = QStringLiteral("23V02");

// The file's table and triggers (SQLite).
QStringList FileStatements();
// The server's table and the rules that keep it, in the transaction the caller
// opened.
void CreateOnServer(platform::db::Connection& server);
// The table's grants to the group roles and its audit trigger, once the audit
// functions exist (ServerSchema::Protect).
void ProtectOnServer(platform::db::Connection& server);

// Each closing keeps its association's income and expense up to the closing
// date, counted as the reports count them (INCOME, EXPENSE), so that a balance
// carried into a later year adds only the entries after it. The engine keeps
// them right: it works them out when a closing is made or moved, and again
// when a subject is added, deleted or changes its kind or key; reopening drops
// them with the closing. The file's columns and triggers, with the sums
// worked out for the closings already made:
QStringList FileSumStatements();
// The same on a server, in the transaction the caller opened.
void AddSumsOnServer(platform::db::Connection& server);

// Takes the right to write before the checks read anything: on the file, a
// transaction that reads first and writes later fails at once, instead of
// waiting, when another connection wrote in between. Changes nothing.
void ClaimWrite(platform::db::Connection& db);

// Whether a write failed on the schema's own refusal of a write into a closed
// period (its triggers', on the file and on a server).
bool IsClosedRefusal(const std::exception_ptr& error);

// The date up to which the association's books are closed; invalid when none.
QDate ClosedUntil(platform::db::Connection& db, RowId deptId);
// The statement ClosedUntil reads it with.
QString ClosedUntilStatement(RowId deptId);
// The closing date when a row of the association dated so lies in its closed
// period; invalid otherwise.
QDate Closes(platform::db::Connection& db, RowId deptId, const QDate& date);
// The closing date when the stored row of the table (T_WASTE_BOOK or
// T_FIXED_ASSETS) lies in its association's closed period; invalid otherwise.
QDate ClosesRow(platform::db::Connection& db, const QString& table, RowId id);
// The closing date when any entry or asset of the association lies in its
// closed period; invalid otherwise.
QDate ClosesBooksOf(platform::db::Connection& db, RowId deptId);

// The refusal's text, naming the closing date.
QString RefusalText(const QDate& closedUntil);

// One association's closing, as the list shows it.
struct Closing {
    QString typeName;
    QString deptName;
    QDate until;
};
// The associations whose books are closed, by type and name.
std::vector<Closing> List(platform::db::Connection& db);
// The latest closing date among the associations of the type (kNoRow: all);
// invalid when none of them is closed.
QDate LatestClosing(platform::db::Connection& db, RowId typeId);

// Closes the books of every association of the type (kNoRow: of all) up to
// the date; a later closing date an association has already stays. Audited,
// one record per association whose closing changes.
Outcome Close(platform::db::Connection& db, const QDate& until, RowId typeId);
// Reopens the books of every association of the type (kNoRow: of all).
// Audited, one record per association reopened.
Outcome Reopen(platform::db::Connection& db, RowId typeId);

} // namespace Periods
