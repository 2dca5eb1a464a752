/*
 * Runs data-changing statements together with their audit record, either inside the caller's
 * transaction or in one of their own, and wraps a service's write so that it commits only when
 * nothing is refused. RefuseNul screens each statement before the engine sees it. OwnTransaction
 * decides at construction whether it owns a transaction. Decide checks the session's right before
 * it opens one.
 */
#include "data/Write.h"

#include "data/Audit.h"
#include "data/Users.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

NulInText::NulInText()
    : platform::Error(QStringLiteral("输入的文字中含有不可见的空字符（NUL，多半来自粘贴），无法保存或查询。"
                                     "请删除该字符后重新输入。"))
{
}

void RefuseNul(const QString& statement)
{
    if (statement.contains(QChar(0)))
        throw NulInText();
}

OwnTransaction::OwnTransaction(platform::db::Connection& connection) : m_connection(connection)
{
    // A transaction is begun only when none is open; otherwise the caller's transaction carries
    // this write.
    if (!connection.InTransaction())
        m_own.emplace(connection);
}

void OwnTransaction::Commit()
{
    // With no transaction of its own, SendHeld pushes out the held statements, so an engine error
    // is raised here rather than at the caller's commit.
    if (m_own)
        m_own->Commit();
    else
        m_connection.GetEngine().SendHeld();
}

// The statement travels with its audit settings and, in a transaction of its
// own, with its BEGIN and COMMIT (see Engine::RunWithNext); a new row's key is
// read back in the same round trip.
QString RunWrite(platform::db::Query* query, const QString& statement, const Audit::Change& change)
{
    RefuseNul(statement);
    query->Close();
    query->SetSQL(statement);
    platform::db::Connection& connection = *query->GetConnection();
    platform::db::Engine& engine = connection.GetEngine();
    OwnTransaction transaction(connection);
    // The trail is made before the statement runs and records after it, so both lie in the same
    // transaction.
    Audit::Trail trail(connection, change);
    engine.RunWithNext(engine.ToEngine(statement));
    const QString added = trail.Record();
    transaction.Commit();
    return added;
}

Outcome Decide(platform::db::Connection& db, const QString& lastStatement,
               const std::function<Refusal(RowId& added)>& write)
{
    Outcome outcome;
    // A read-only session is refused before any transaction is opened.
    if (!Users::SessionMayEdit()) {
        outcome.refusal = Refusal::ReadOnly;
        return outcome;
    }
    try {
        platform::db::Transaction transaction(db);
        outcome.refusal = write(outcome.added);
        // On a refusal the transaction is left uncommitted, and any key write() set is dropped.
        if (outcome.Done())
            transaction.Commit();
        else
            outcome.added = kNoRow;
    } catch (const platform::ServerOutage&) {
        // Rethrown unchanged, so a lost server ends the action.
        throw;
    } catch (const std::exception&) {
        outcome.refusal = Refusal::Failed;
        outcome.added = kNoRow;
        // lastStatement is a reference, so this copies the statement it holds at the moment of
        // failure, such as the SQLText set by the last write run.
        outcome.statement = lastStatement;
        outcome.error = std::current_exception();
    }
    return outcome;
}
