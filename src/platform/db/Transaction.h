#pragma once

namespace platform::db {

class Connection;

// A transaction for the length of a scope: begins one on the connection unless
// one is already open, and rolls the open one back when the scope ends without
// Commit(), whether by an early return or an exception. A failing rollback
// leaves nothing to undo and is not reported again.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits the open transaction; a failure raises the engine's error and
    // leaves the rollback to the destructor.
    void Commit();

private:
    Connection& m_connection;
    bool m_committed = false;
};

} // namespace platform::db
