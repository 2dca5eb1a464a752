#pragma once

#include <QString>

// What this desk last read of the books' rows, so that a change of a row that
// another desk changed or deleted since is refused instead of overwriting it.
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

// Forgets every stamp, for a new connection.
void Forget();

// Inside the transaction of a change of one row of a book: locks the row until
// the transaction ends and tells whether it is still as remembered. A row
// never remembered passes; one that is gone does not.
bool Unchanged(const QString& table, const QString& id);

} // namespace RowStamps
