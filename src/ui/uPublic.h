#pragma once

#include "data/SqlText.h"
#include "data/Write.h"

#include <QString>

#include <exception>

class QWidget;
class TDM;

namespace Audit {
struct Change;
}

namespace platform {
class IdNameList;
namespace db {
class Query;
}
} // namespace platform

// The query and transaction functions every window uses, and the boxes that
// tell the user what the data layer refused or failed to do.

// Transactions on the shared connection; there is at most one, never nested.
void DBBeginTrans();   // begins one unless one is open
void DBCommitTrans();  // commits the open one, if any
void DBRollbackTrans(); // rolls back the open one, if any

// Runs a statement that returns rows. On failure shows the SQL error box and
// returns false, leaving the query closed. A statement whose typed text holds a
// NUL character is refused with a notice instead (in ExecQuery too). A server
// that cannot be reached or does not answer ends the whole action instead, in
// ExecQuery too: its ServerOutage goes on to the one box of the top-level
// report, and no later statement of the action waits for the server again.
bool OpenQuery(platform::db::Query* query, const QString& statement);
// Runs a statement that changes data, with its record in the audit trail, in a
// transaction committed at once. On failure rolls back both, shows the SQL
// error box and returns false. The ID of the row an adding statement added goes
// to addedId, when given; it is left empty on failure.
bool ExecQuery(platform::db::Query* query, const QString& statement, const Audit::Change& change,
               QString* addedId = nullptr);
// Loads the ID/NAME rows of a statement into a list, names trimmed, through the
// scratch query (left open past its last row).
void FillIdNameList(const QString& statement, platform::IdNameList& list);

// The notice for refused input: warning icon, caption "提示"; then the focus
// goes to the field concerned, if one is given.
void ShowNotice(const QString& text, QWidget* field = nullptr);
// A question such as the one before a deletion: Yes and No under "提示"; only
// No declines. What the question is about, if given, stands beneath it; with
// noByDefault a stray Enter answers No.
bool Confirmed(const QString& question, const QString& about = QString(), bool noByDefault = false);

// The box of a data module that could not connect, with the engine's or the
// server's reason as its detail; nothing when it is connected.
void ReportConnection(const TDM& module);

// The box of a statement that failed, as OpenQuery and ExecQuery show it: the
// notice of a text with a NUL character, a server's refusal that another desk
// caused, a failure of the file or the machine in plain words, or the SQL
// error box with the statement.
void ShowStatementFailure(const QString& statement, std::exception_ptr error);
// Tells why a service refused a write; nothing for a write that was done. A
// failed statement gets ShowStatementFailure's box.
void TellRefusal(const Outcome& outcome);
