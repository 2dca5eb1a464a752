#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace platform::db {
class Connection;
}

// The audit trail: every write of the program leaves one record per row it
// changed in T_AUDIT, written in the write's own transaction, so that neither
// exists without the other. A record holds the time, who wrote, the action,
// the table and row ID, and the row's values before and after, as text.
// Password texts never reach it: the PASSWORD column of T_user is left out.
namespace Audit {

inline const QString kAdd = QStringLiteral("新增");
inline const QString kModify = QStringLiteral("修改");
inline const QString kDelete = QStringLiteral("删除");
inline const QString kChangePassword = QStringLiteral("修改密码");
inline const QString kResetPassword = QStringLiteral("重设密码");
// A password still kept as typed, stored as a hash at its owner's login.
inline const QString kHashPassword = QStringLiteral("密码改存散列");
inline const QString kUpgrade = QStringLiteral("升级数据库");

// Whose writes are recorded from now on: the logged-in user, or the
// operating-system account of the command-line tool (with an empty ID).
void SetActor(const QString& userId, const QString& userName);

// What one write changes: the rows of a table that a condition selects
// ("ID=5", "DEPTID=5"), or, for an addition, the rows it adds: the one row
// without a condition, or those the condition selects after the write.
struct Change {
    QString action;
    QString table;
    QString condition;
};
inline Change Added(const QString& table) { return {kAdd, table, QString()}; }
inline Change Modified(const QString& table, const QString& id, const QString& action = kModify)
{
    return {action, table, QStringLiteral("ID=") + id};
}
inline Change Deleted(const QString& table, const QString& condition) { return {kDelete, table, condition}; }
// The rows a write adds, which the condition selects once they are written.
inline Change AddedRows(const QString& table, const QString& condition) { return {kAdd, table, condition}; }

// The record of one write, inside the write's transaction: made before the
// write, it reads the rows the write will change; Record(), after the write,
// reads them again (a new row as the one this connection added) and inserts one
// record per row; it returns the ID of the row a write added, "" for other
// writes. On a server the server's triggers write the records instead (see
// ServerSchema); the trail only tells them the action. Fails with a DbError,
// which must fail the write too.
class Trail {
public:
    Trail(platform::db::Connection& connection, Change change);
    QString Record();

private:
    struct Row {
        QString id;
        QString deptId;  // the association the row belongs to, or ""
        QString values;
    };
    std::vector<Row> Rows(const QString& condition) const;
    QString AddedRowCondition() const;
    void TellServer();
    QString AddedKey() const;

    platform::db::Connection& m_connection;
    Change m_change;
    std::vector<Row> m_before;
};

// Records an event that changes no row of a table, such as an upgrade of the
// file, with a text before and after.
void RecordEvent(platform::db::Connection& connection, const QString& action, const QString& before,
                 const QString& after);

// Which records to list; empty or invalid parts select everything.
struct Filter {
    QDate from;
    QDate to;
    QString userName;  // without regard to case
    int deptId = 0;
    QString table;
};
// The statement listing the records the filter selects, newest first, with
// the columns AUDIT_TIME, USER_ID, USER_NAME, ACTION, TABLE_NAME, ROW_ID,
// DEPTID, DEPTNAME (the association's present name), BEFORE_VALUES and
// AFTER_VALUES.
QString ListStatement(const Filter& filter);

// What a record says, in words: the table's Chinese name ("流水帐", "用户"), or
// the stored name for a table the program does not know.
QString TableCaption(const QString& table);
// The name of a column as the windows show it ("金额", "日期").
QString FieldCaption(const QString& table, const QString& field);
// The name of an association (for DEPTID and UPID) or a subject (for TYPEID)
// by its ID, or "" when it is gone.
using NameLookup = std::function<QString(const QString& field, const QString& id)>;
// The change a record holds, one "字段：旧值 → 新值" per changed field for a
// modification, "字段：值" for every field of a row added or deleted, joined by
// "；". IDs of associations and subjects are given by name where names is
// given; a password change says only that the password changed. Records that
// are no row's values (an upgrade) show their texts as they are.
QString DescribeChange(const QString& action, const QString& table, const QString& before, const QString& after,
                       const NameLookup& names = NameLookup());

} // namespace Audit
