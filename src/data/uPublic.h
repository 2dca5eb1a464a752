#pragma once

#include <QString>

#include <vector>

class QWidget;
class TDeptTreeModel;

namespace Audit {
struct Change;
}

namespace platform {
class IdNameList;
namespace db {
class Query;
}
} // namespace platform

// The query and transaction functions every window uses, and the tree builder.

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

// A text spliced into a statement: between single quotes, every quote inside
// doubled, so that any typed text is stored as typed and cannot change what the
// statement does.
QString QuotedStr(const QString& text);

// The record attached to each node of the association tree.
class pTreeRec {
public:
    pTreeRec() { ++s_live; }
    ~pTreeRec() { --s_live; }
    // A record is moved between lists while the tree is built, never copied.
    pTreeRec(pTreeRec&& other) noexcept
        : ID(std::move(other.ID)), Name(std::move(other.Name)), UpID(std::move(other.UpID)), Root(other.Root)
    {
        ++s_live;
    }
    pTreeRec& operator=(pTreeRec&&) = default;
    pTreeRec(const pTreeRec&) = delete;
    pTreeRec& operator=(const pTreeRec&) = delete;

    // How many records exist: a tree that is rebuilt must leave none behind.
    static int Live() { return s_live; }

    QString ID;
    QString Name;
    QString UpID;
    bool Root = false;

private:
    static inline int s_live = 0;
};

// Builds the tree from a statement returning ID, NAME, UPID and ROOT: the
// top-level records (ROOT 1 or UPID 0) in the statement's order, each followed
// by its children, recursively, in the statement's order. Rows whose chain of
// parents never reaches a top-level record are left out and their records
// released. The nodes replace the tree's previous ones.
void BuildDeptTree(const QString& statement, TDeptTreeModel* tree);
