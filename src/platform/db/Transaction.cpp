#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"

#include <exception>

namespace platform::db {

Transaction::Transaction(Connection& connection) : m_connection(connection)
{
    if (!m_connection.InTransaction())
        m_connection.BeginTrans();
}

Transaction::~Transaction()
{
    if (m_committed || !m_connection.InTransaction())
        return;
    try {
        m_connection.RollbackTrans();
    } catch (const std::exception&) {
        // The failure that ended the scope is reported by whoever caught it.
    }
}

void Transaction::Commit()
{
    if (m_connection.InTransaction())
        m_connection.CommitTrans();
    m_committed = true;
}

} // namespace platform::db
