#pragma once

#include "data/RowId.h"
#include "platform/Errors.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace Audit {
struct Change;
}

namespace platform::db {
class Connection;
class Query;
} // namespace platform::db

// Running the statements that change data, and what a write of the books' or
// the catalogue's services comes to.

// A paste can bring a NUL character into a field; the engine would take it for
// the end of the statement. Such a statement is refused before the engine sees it.
class NulInText : public platform::Error {
public:
    NulInText();
};
// Raises NulInText when the statement holds a NUL character.
void RefuseNul(const QString& statement);

// A write's own transaction when the connection has none open: begun here and
// committed by Commit(). Inside a caller's transaction Commit() only sends
// what the write's statements hold back (see Engine::RunWithNext), so that a
// failure is raised with the write that made it, and the caller alone commits
// or rolls back what it began.
class OwnTransaction {
public:
    explicit OwnTransaction(platform::db::Connection& connection);
    void Commit();

private:
    platform::db::Connection& m_connection;
    std::optional<platform::db::Transaction> m_own;
};

// Runs a statement that changes data together with its record in the audit
// trail: inside the transaction open on the query's connection, or, when none
// is, in one of its own, committed here. Returns the ID of the row an adding
// statement added ("" for other statements). Raises NulInText or the engine's
// error; with a transaction of its own, nothing of a failed write stays.
QString RunWrite(platform::db::Query* query, const QString& statement, const Audit::Change& change);

// Why a service refused a write.
enum class Refusal {
    None,
    ReadOnly,          // the user logged in may only read the books
    ChangedElsewhere,  // another desk changed or deleted the row since this desk read it
    TypeHasDepts,      // a type that still holds associations cannot be deleted
    OutOfScope,        // the row belongs to an association the user logged in does not keep
    OfficeOnly,        // only a whole-office user changes the catalogue and the subjects
    PeriodClosed,      // the row lies, or would lie, in its association's closed period
    Failed,            // the engine refused a statement; nothing is written
};

// What a service's write came to: done, with the row an addition added; or
// refused, with nothing written.
struct Outcome {
    Refusal refusal = Refusal::None;
    RowId added = kNoRow;
    // For PeriodClosed: the date up to which the association's books are closed.
    QDate closedUntil;
    // For Failed: the statement the engine refused, and its error.
    QString statement;
    std::exception_ptr error;

    bool Done() const { return refusal == Refusal::None; }
};

// Runs one write of a service: refused at once for a user who may only read;
// otherwise one transaction on the connection holds the write's checks and its
// statements, and is committed only when write() refuses nothing. An error of
// the engine (a check's or a statement's) comes back as Failed with the
// statement lastStatement holds by then; a lost server ends the action as
// everywhere (platform::ServerOutage goes on).
Outcome Decide(platform::db::Connection& db, const QString& lastStatement,
               const std::function<Refusal(RowId& added)>& write);
