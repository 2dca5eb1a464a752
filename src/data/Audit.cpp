#include "data/Audit.h"

#include "data/uPublic.h"
#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QJsonDocument>
#include <QJsonObject>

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
// deletion itself (on a server, a round trip each).
class RecordWriter {
public:
    explicit RecordWriter(platform::db::Connection& connection) : m_insert(&connection)
    {
        m_time = platform::Clock::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    void Add(const QString& action, const QString& table, const QString& rowId, const QString& deptId,
             const QString& before, const QString& after)
    {
        m_values << m_time << IdValue(s_actorId) << s_actorName << action << table << IdValue(rowId)
                 << IdValue(deptId) << before << after;
        if (m_values.size() >= kRowsPerStatement * kColumns)
            Write();
    }

    // Writes the records added since the last call.
    void Write()
    {
        if (m_values.isEmpty())
            return;
        QStringList rows(m_values.size() / kColumns, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        m_insert.SetSQL(QStringLiteral("INSERT INTO T_AUDIT (AUDIT_TIME, USER_ID, USER_NAME, ACTION, TABLE_NAME,"
                                       " ROW_ID, DEPTID, BEFORE_VALUES, AFTER_VALUES) VALUES ")
                        + rows.join(QStringLiteral(", ")));
        m_insert.SetParameters(std::move(m_values));
        m_values.clear();
        m_insert.ExecSQL();
    }

private:
    static constexpr int kColumns = 9;
    static constexpr int kRowsPerStatement = platform::db::kPlaceholdersPerStatement / kColumns;

    platform::db::Query m_insert;
    QString m_time;
    QVariantList m_values;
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
    if (!m_change.condition.isEmpty())
        m_before = Rows(m_change.condition);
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

// The row this write added. A file has one writer at a time, so within the
// write's transaction it is the one with the highest ID. On a server other
// desks add rows at the same time and may commit a higher ID first; there it is
// the key this connection drew last, read first as a number, so that the row
// is found through its key (a condition calling the function would be checked
// against every row).
QString Trail::AddedRowCondition() const
{
    if (!m_connection.OnServer())
        return QStringLiteral("ID=(SELECT MAX(ID) FROM ") + m_change.table + QLatin1Char(')');
    platform::db::Query key(&m_connection);
    key.SetSQL(QStringLiteral("SELECT lastval()"));
    key.Open();
    return QStringLiteral("ID=") + key.Fields(0).AsString();
}

QString Trail::Record()
{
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
    if (m_change.condition.isEmpty()) {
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
    return QStringLiteral("SELECT A.ID,A.AUDIT_TIME,A.USER_ID,A.USER_NAME,A.ACTION,A.TABLE_NAME,A.ROW_ID,A.DEPTID,"
                          "D.NAME AS DEPTNAME,A.BEFORE_VALUES,A.AFTER_VALUES FROM T_AUDIT A LEFT JOIN T_DEPT D ON D.ID=A.DEPTID")
           + where + QStringLiteral(" ORDER BY A.AUDIT_TIME DESC,A.ID DESC");
}

} // namespace Audit
