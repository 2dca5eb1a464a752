#pragma once

#include <QString>

namespace platform::db {
class Query;
}

// What this desk last read of the books' rows, and of the catalogue or subject
// row a command is changing, so that a change of a row that another desk
// changed or deleted since is refused instead of overwriting it.
// On a server every row carries a version the server changes with each write
// of the row; the file serves one program at a time and keeps no stamps, so
// every check there passes.
namespace RowStamps {

// The text of the refusal, for the books and for rows whose association or
// type another desk has deleted.
inline const QString kChangedElsewhere =
    QStringLiteral("该记录已被其他用户修改或删除，本次操作未执行！数据已重新读取，请核对后再操作。");
inline const QString kOwnerGone =
    QStringLiteral("所属的社团或社团类型已被其他用户删除，本次操作未执行！数据已重新读取，请核对后再操作。");

// Remembers the versions of both books of an association, before they are
// read for the user: a change made after this is refused, even one the user
// then sees.
void RememberBooksOf(int deptId);

// Remembers the versions that came with the rows of a book's result as it is
// read (its column ROW_VERSION, where the engine keeps versions), from the row
// `first` on; from the first row on, the table's earlier stamps are dropped.
// A change over another desk's change to a row the user was shown is refused.
void RememberRows(const QString& table, const platform::db::Query& rows, int first);

// Remembers the version of one row of the catalogue (T_DEPT) or of the
// subjects (T_WASTE_BOOK_TYPE) as a command that changes or deletes it reads
// it: a change another desk makes while the command's dialog is open is then
// refused.
void RememberRow(const QString& table, const QString& id);

// Inside the transaction of a change of one row: locks the row until
// the transaction ends and tells whether it is still as remembered. A row
// never remembered passes; one that is gone does not.
bool Unchanged(const QString& table, const QString& id);

} // namespace RowStamps
