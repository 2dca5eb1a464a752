#include "data/Audit.h"

#include "data/AuditChain.h"
#include "data/Scope.h"
#include "data/SqlText.h"
#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace Audit {

namespace {

QString s_actorId;
QString s_actorName;

// The association a row belongs to: an entry's or an asset's DEPTID, or an
// association's own ID (types belong to none).
QString DeptOf(const QString& table, const platform::db::Query& row)
{
    if (table == QLatin1String("T_FIXED_ASSETS") || table == QLatin1String("T_WASTE_BOOK"))
        return row.FieldByName(QStringLiteral("DEPTID")).AsString();
    if (table == QLatin1String("T_DEPT") && row.FieldByName(QStringLiteral("UPID")).AsInteger() > 0)
        return row.FieldByName(QStringLiteral("ID")).AsString();
    return QString();
}

QVariant IdValue(const QString& id) { return id.isEmpty() ? QVariant() : QVariant(id.toLongLong()); }

// Inserts records, many rows to a statement: the deletion of a large
// association records thousands, and a statement each would cost more than the
// deletion itself (on a server, a round trip each). On the file each record
// gets its key and its link in the chain here, after the newest record; a
// server links the records itself when the write commits.
class RecordWriter {
public:
    explicit RecordWriter(platform::db::Connection& connection)
        : m_insert(&connection), m_chained(!connection.GetEngine().KeepsAuditTrail())
    {
        m_time = platform::Clock::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (m_chained)
            ReadNewest(connection);
    }

    void Add(const QString& action, const QString& table, const QString& rowId, const QString& deptId,
             const QString& before, const QString& after)
    {
        QVariantList values{m_time, IdValue(s_actorId), s_actorName, action, table, IdValue(rowId), IdValue(deptId),
                            before, after};
        if (m_chained) {
            values.prepend(++m_lastId);
            QStringList texts;
            for (const QVariant& value : values)
                texts << value.toString();
            m_lastHash = AuditChain::Link(m_lastHash, texts);
            values << m_lastHash;
        }
        m_values << values;
        if (m_values.size() >= kRowsPerStatement * kColumns)
            Write();
    }

    // Writes the records added since the last call.
    void Write()
    {
        if (m_values.isEmpty())
            return;
        const int columns = m_chained ? kColumns : kColumns - 2;
        const QString row = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QStringLiteral(", "))
                            + QLatin1Char(')');
        const QStringList rows(m_values.size() / columns, row);
        m_insert.SetSQL(QStringLiteral("INSERT INTO T_AUDIT (") + (m_chained ? QStringLiteral("ID, ") : QString())
                        + QStringLiteral("AUDIT_TIME, USER_ID, USER_NAME, ACTION, TABLE_NAME,"
                                         " ROW_ID, DEPTID, BEFORE_VALUES, AFTER_VALUES")
                        + (m_chained ? QStringLiteral(", HASH") : QString()) + QStringLiteral(") VALUES ")
                        + rows.join(QStringLiteral(", ")));
        m_insert.SetParameters(std::move(m_values));
        m_values.clear();
        m_insert.ExecSQL();
    }

private:
    static constexpr int kColumns = 11;
    static constexpr int kRowsPerStatement = platform::db::kPlaceholdersPerStatement / kColumns;

    void ReadNewest(platform::db::Connection& connection)
    {
        platform::db::Query newest(&connection);
        newest.SetSQL(QStringLiteral("SELECT ID, HASH FROM T_AUDIT ORDER BY ID DESC LIMIT 1"));
        newest.Open();
        if (newest.Eof())
            return;
        m_lastId = newest.Fields(0).AsString().toLongLong();
        m_lastHash = newest.Fields(1).AsString();
    }

    platform::db::Query m_insert;
    bool m_chained;
    QString m_time;
    QVariantList m_values;
    qint64 m_lastId = 0;
    QString m_lastHash;
};

} // namespace

void SetActor(const QString& userId, const QString& userName)
{
    s_actorId = userId;
    s_actorName = userName;
}

Trail::Trail(platform::db::Connection& connection, Change change)
    : m_connection(connection), m_change(std::move(change))
{
    if (m_connection.GetEngine().KeepsAuditTrail())
        TellServer();
    else if (m_change.action != kAdd && !m_change.condition.isEmpty())
        m_before = Rows(m_change.condition);
}

// On a server the audited tables' triggers write the records, with the name
// the desk logged in as and the server's clock. What the program tells them
// here, for this transaction only, is the action's own word (a password change
// is an UPDATE too) and, for the owner's connection (the administrator's tool),
// whom it acts for and when; the triggers ignore the latter two from a desk.
// It travels with the write itself.
void Trail::TellServer()
{
    m_connection.GetEngine().RunWithNext(
        QStringLiteral("SELECT set_config('varnholt.action', $1, true),"
                       " set_config('varnholt.actor', $2, true),"
                       " set_config('varnholt.audit_time', $3, true)"),
        {m_change.action, s_actorId + QChar(0x1f) + s_actorName,
         platform::Clock::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
}

std::vector<Trail::Row> Trail::Rows(const QString& condition) const
{
    platform::db::Query query(&m_connection);
    query.SetSQL(QStringLiteral("SELECT * FROM ") + m_change.table + QStringLiteral(" WHERE ") + condition);
    query.Open();
    std::vector<Row> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        QJsonObject values;
        for (int column = 0; column < query.FieldCount(); ++column) {
            const QString name = query.FieldName(column);
            if (name.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) != 0)
                values.insert(name, query.Fields(column).AsString());
        }
        rows.push_back({query.FieldByName(QStringLiteral("ID")).AsString(), DeptOf(m_change.table, query),
                        QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact))});
    }
    return rows;
}

// The row this write added: the key this connection drew last for the table,
// read first as a number, so that the row is found through its key (a
// condition calling a function would be checked against every row).
QString Trail::AddedRowCondition() const { return QStringLiteral("ID=") + AddedKey(); }

QString Trail::AddedKey() const
{
    return QString::number(m_connection.GetEngine().LastInsertedKey(m_change.table));
}

QString Trail::Record()
{
    if (m_connection.GetEngine().KeepsAuditTrail())
        return m_change.condition.isEmpty() ? AddedKey() : QString();
    const QString condition = m_change.condition.isEmpty() ? AddedRowCondition() : m_change.condition;
    const std::vector<Row> after = Rows(condition);
    RecordWriter records(m_connection);
    for (const Row& old : m_before) {
        const auto now = std::find_if(after.begin(), after.end(), [&](const Row& row) { return row.id == old.id; });
        const bool kept = now != after.end();
        records.Add(m_change.action, m_change.table, old.id, kept ? now->deptId : old.deptId, old.values,
               kept ? now->values : QString());
    }
    QString added;
    if (m_change.action == kAdd) {
        for (const Row& row : after) {
            records.Add(m_change.action, m_change.table, row.id, row.deptId, QString(), row.values);
            added = row.id;
        }
    }
    records.Write();
    return added;
}

void RecordEvent(platform::db::Connection& connection, const QString& action, const QString& before,
                 const QString& after)
{
    RecordWriter records(connection);
    records.Add(action, QString(), QString(), QString(), before, after);
    records.Write();
}

QString ListStatement(const Filter& filter)
{
    QString where;
    const auto add = [&where](const QString& condition) {
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + condition;
    };
    if (filter.from.isValid())
        add(QStringLiteral("A.AUDIT_TIME>=") + QuotedStr(platform::DateToIso(filter.from)));
    if (filter.to.isValid())
        add(QStringLiteral("A.AUDIT_TIME<") + QuotedStr(platform::DateToIso(filter.to.addDays(1))));
    if (!filter.userName.isEmpty())
        add(QStringLiteral("UPPER(A.USER_NAME)=UPPER(") + QuotedStr(filter.userName) + QLatin1Char(')'));
    if (filter.deptId > 0)
        add(QStringLiteral("A.DEPTID=") + QString::number(filter.deptId));
    if (!filter.table.isEmpty())
        add(QStringLiteral("A.TABLE_NAME=") + QuotedStr(filter.table));
    if (Scope::SessionScoped())
        add(QStringLiteral("A.DEPTID IS NOT NULL") + Scope::Condition(QStringLiteral("A.DEPTID")));
    return QStringLiteral("SELECT A.ID,A.AUDIT_TIME,A.USER_ID,A.USER_NAME,A.ACTION,A.TABLE_NAME,A.ROW_ID,A.DEPTID,"
                          "D.NAME AS DEPTNAME,A.BEFORE_VALUES,A.AFTER_VALUES FROM T_AUDIT A LEFT JOIN T_DEPT D ON D.ID=A.DEPTID")
           + where + QStringLiteral(" ORDER BY A.AUDIT_TIME DESC,A.ID DESC");
}

namespace {

struct Caption {
    const char* table;  // nullptr: any table
    const char* field;
    const char* caption;
};

const Caption kTableCaptions[] = {
    {"T_DEPT", nullptr, "社团"},          {"T_FIXED_ASSETS", nullptr, "固定资产"}, {"T_WASTE_BOOK", nullptr, "流水帐"},
    {"T_WASTE_BOOK_TYPE", nullptr, "科目"}, {"T_user", nullptr, "用户"},
    {"T_PERIOD", nullptr, "结账"},       {"T_ATTACHMENT", nullptr, "凭证"},
};

// Column names in the order a change lists them; a table's own caption comes
// before the one every table shares.
const Caption kFieldCaptions[] = {
    {"T_DEPT", "NAME", "名称"},
    {"T_DEPT", "UPID", "类别"},
    {"T_DEPT", "FOUND_DATE", "成立时间"},
    {"T_DEPT", "MANAGER", "负责人"},
    {"T_DEPT", "MANAGER_TEL", "联系方式"},
    {"T_DEPT", "BASIC_THING", "社团简介"},
    {"T_FIXED_ASSETS", "NAME", "名称"},
    {"T_WASTE_BOOK_TYPE", "NAME", "科目名称"},
    {"T_user", "NAME", "用户名"},
    {"T_ATTACHMENT", "NAME", "文件名"},
    {"T_ATTACHMENT", "TABLE_NAME", "帐簿"},
    {"T_ATTACHMENT", "ROW_ID", "帐目编号"},
    {"T_ATTACHMENT", "MIME_TYPE", "文件类型"},
    {"T_ATTACHMENT", "BYTE_SIZE", "字节数"},
    {"T_ATTACHMENT", "SHA256", "SHA-256"},
    {nullptr, "DEPTID", "社团"},
    {nullptr, "DATE", "日期"},
    {nullptr, "TYPEID", "科目"},
    {nullptr, "AMOUNT", "金额"},
    {nullptr, "BEGIN_USE_DATE", "开始使用时间"},
    {nullptr, "FIRST_PRICE", "价值"},
    {nullptr, "NOW_PRICE", "现值"},
    {nullptr, "STATUS", "状态"},
    {nullptr, "IN_OUT", "收入/支出"},
    {nullptr, "CLOSED_UNTIL", "结账日期"},
    {nullptr, "RIGHT", "权限"},
    {nullptr, "MEMO1", "说明"},
};

bool Matches(const Caption& caption, const QString& table, const QString& field)
{
    return (!caption.table || table == QLatin1String(caption.table)) && field == QLatin1String(caption.field);
}

// The fields of a row in the order of the captions above, then any other in
// the stored order; the key is the record's own column.
QStringList FieldOrder(const QString& table, const QJsonObject& before, const QJsonObject& after)
{
    QStringList all = before.keys();
    for (const QString& field : after.keys()) {
        if (!all.contains(field))
            all << field;
    }
    all.removeAll(QStringLiteral("ID"));
    QStringList ordered;
    for (const Caption& caption : kFieldCaptions) {
        for (const QString& field : all) {
            if (Matches(caption, table, field) && !ordered.contains(field))
                ordered << field;
        }
    }
    for (const QString& field : all) {
        if (!ordered.contains(field))
            ordered << field;
    }
    return ordered;
}

QString ValueText(const QString& field, const QString& value, const NameLookup& names)
{
    if (value.isEmpty())
        return QStringLiteral("（空）");
    if (field == QLatin1String("RIGHT"))
        return value == QLatin1String("1") ? QStringLiteral("可修改") : value == QLatin1String("2") ? QStringLiteral("只读") : value;
    if (field == QLatin1String("UPID") && value == QLatin1String("0"))
        return QStringLiteral("（社团类型）");
    if (names && (field == QLatin1String("DEPTID") || field == QLatin1String("UPID") || field == QLatin1String("TYPEID"))) {
        const QString name = names(field, value);
        return name.isEmpty() ? QStringLiteral("编号%1（已删除）").arg(value) : name;
    }
    // Dates are stored with a time of day that is always midnight.
    if (value.endsWith(QLatin1String("T00:00:00")))
        return value.left(value.size() - 9);
    return value;
}

bool Parse(const QString& text, QJsonObject& values)
{
    if (text.isEmpty())
        return true;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    values = document.object();
    return document.isObject();
}

} // namespace

QString TableCaption(const QString& table)
{
    for (const Caption& caption : kTableCaptions) {
        if (table == QLatin1String(caption.table))
            return QString::fromUtf8(caption.caption);
    }
    return table;
}

QString FieldCaption(const QString& table, const QString& field)
{
    for (const Caption& caption : kFieldCaptions) {
        if (Matches(caption, table, field))
            return QString::fromUtf8(caption.caption);
    }
    return field;
}

QString DescribeChange(const QString& action, const QString& table, const QString& before, const QString& after,
                       const NameLookup& names)
{
    QJsonObject old;
    QJsonObject now;
    if (!Parse(before, old) || !Parse(after, now) || (before.isEmpty() && after.isEmpty())) {
        if (before.isEmpty() || after.isEmpty())
            return before + after;
        return before + QStringLiteral(" → ") + after;
    }
    if (action == kChangePassword || action == kResetPassword || action == kHashPassword)
        return QStringLiteral("登录密码已更改");

    QStringList parts;
    const bool modified = !before.isEmpty() && !after.isEmpty();
    for (const QString& field : FieldOrder(table, old, now)) {
        const QString caption = FieldCaption(table, field) + QStringLiteral("：");
        const QString was = old.value(field).toString();
        const QString is = now.value(field).toString();
        if (!modified)
            parts << caption + ValueText(field, before.isEmpty() ? is : was, names);
        else if (was != is)
            parts << caption + ValueText(field, was, names) + QStringLiteral(" → ") + ValueText(field, is, names);
    }
    if (modified && parts.isEmpty())
        return QStringLiteral("（无改动）");
    return parts.join(QStringLiteral("；"));
}

} // namespace Audit
