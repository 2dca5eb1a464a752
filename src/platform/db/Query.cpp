/*
 * Implements reading values, the snapshot cursor with keyset paging, the row-by-row reader and the
 * whole-table query. Query::Open prepares the statement through the connection's engine, after
 * ToEngine translates it, and reads every row of the result into a Snapshot. A paged query wraps
 * the statement with PageStatement. ReadPage later appends pages that go on after the last row
 * read, and it marks the result complete once a page comes back short. Cursor moves go through
 * SetRow. RowReader steps a prepared statement without keeping a snapshot.
 */
#include "platform/db/Query.h"

#include "platform/Conversions.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"

#include <memory>

namespace platform::db {

namespace {
// One shared null QVariant, returned for reads outside the result and for fields of an empty
// result.
const QVariant& NullValue()
{
    static const QVariant null;
    return null;
}

// A linear, case-insensitive search where the first match wins, so of two columns differing only
// in case the earlier one is found.
int IndexOfName(const QStringList& columns, const QString& name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QString Field::AsString() const
{
    // NULL gives the empty text before any conversion. Floating-point values go through
    // FloatToStr, and every other type through QVariant's own text.
    if (m_value.isNull())
        return QString();
    switch (m_value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(m_value.toDouble());
    default:
        return m_value.toString();
    }
}

double Field::AsFloat() const
{
    if (m_value.isNull())
        return 0;
    bool ok = false;
    const double value = m_value.toDouble(&ok);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(m_value.toString()));
    return value;
}

int Field::AsInteger() const
{
    if (m_value.isNull())
        return 0;
    bool ok = false;
    const int value = m_value.toInt(&ok);
    // Text that is not a whole number, such as "12.5", fails toInt and raises a ConvertError.
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(m_value.toString()));
    return value;
}

QDateTime Field::AsDateTime() const
{
    if (m_value.isNull())
        return DateTimeZero();
    const QString text = m_value.toString().trimmed();
    // Three forms are tried in turn: ISO, then date and time separated by a space, then a date
    // alone taken at midnight, whose month and day may have one digit.
    QDateTime value = QDateTime::fromString(text, Qt::ISODate);
    if (!value.isValid())
        value = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!value.isValid())
        value = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-M-d")), QTime(0, 0));
    if (!value.isValid())
        throw ConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return value;
}

// Routed through Field, so a value read from a statement converts exactly as one read from a
// Query.
QString Statement::Text(int column) const { return Field(Value(column)).AsString(); }

int Statement::Integer(int column) const { return Field(Value(column)).AsInteger(); }

void Statement::AppendUtf8(int column, QByteArray& bytes) const { bytes += Text(column).toUtf8(); }

Query::Query(Connection* connection, QObject* parent) : QObject(parent), m_connection(connection) {}

void Query::SetSQL(const QString& statement)
{
    Close();
    m_sql = statement;
    // The sort and paging settings are kept; only the statement and its placeholder values change.
    m_parameters.clear();
}

// The statement is stepped straight into the snapshot.
void Query::Open()
{
    // Closing first means that if Prepare or ReadAll throws, the query stays closed rather than
    // showing the old result.
    Close();
    Engine& engine = m_connection->GetEngine();
    QVariantList values = m_parameters;
    // A paged query reads only the first page: afterRow -1 adds no WHERE, and LIMIT is the page
    // size.
    const QString statement = Paged() ? PageStatement(-1, m_pageRows, values) : m_sql;
    const std::unique_ptr<Statement> prepared = engine.Prepare(engine.ToEngine(statement), values);
    QStringList columns = prepared->Columns();
    // A statement with no columns, such as an UPDATE, is refused before any row is read.
    if (columns.isEmpty())
        throw DbError(QStringLiteral("The statement does not return a result set."));
    Snapshot snapshot(int(columns.size()));
    prepared->ReadAll(snapshot);

    // State changes only after the read succeeded.
    m_columns = std::move(columns);
    m_snapshot = std::move(snapshot);
    m_rowCount = m_snapshot.Rows();
    // With 100 rows a page, 37 rows mark the result complete. Exactly 100 leave it open, so one
    // more page is tried, and it may come back empty.
    m_complete = !Paged() || m_rowCount < m_pageRows;
    m_active = true;
    m_row = 0;
    m_eof = m_rowCount == 0;
    m_bof = true;
    emit ResultChanged();
    emit CurrentRowChanged(RecNo());
}

void Query::SetPaging(const QString& keyField, int pageRows)
{
    Close();
    m_keyField = keyField;
    // At least 1, so LIMIT is never 0 or negative.
    m_pageRows = qMax(1, pageRows);
}

void Query::SetSortField(const QString& field, bool descending)
{
    m_sortField = field;
    m_sortDescending = descending;
}

// Each page is the statement wrapped, so that the sort and the place to go on
// from name the result's own columns. A place is the last row's sort value and
// key, compared as a pair; where NULLs come after the values, a NULL sort
// value follows every value, and where they come before, it precedes them.
QString Query::PageStatement(int afterRow, int rows, QVariantList& values) const
{
    const auto column = [](const QString& field) { return QStringLiteral("PAGE_ROWS.") + field; };
    const QString key = column(m_keyField);
    const QString direction = m_sortDescending ? QStringLiteral(" DESC") : QString();
    const QString after = m_sortDescending ? QStringLiteral("<") : QStringLiteral(">");
    QString order = key + direction;
    QString where;
    if (m_sortField.isEmpty()) {
        if (afterRow >= 0) {
            where = key + after + QLatin1Char('?');
            values << ValueAt(afterRow, FieldIndex(m_keyField));
        }
    } else {
        const QString sort = column(m_sortField);
        order = sort + direction + QLatin1Char(',') + order;
        // Descending order reverses where the engine puts NULLs. For an engine with NULLs last, an
        // ascending sort puts them last, and a descending one first.
        const bool nullsFirst = m_connection->Dialect().NullsFirst() != m_sortDescending;
        if (afterRow >= 0) {
            const QVariant last = ValueAt(afterRow, FieldIndex(m_sortField));
            // After a NULL sort value, only NULL rows with a greater key follow. Where NULLs come
            // first, every non-NULL row follows as well.
            if (last.isNull()) {
                where = QStringLiteral("(%1 IS NULL AND %2%3?)").arg(sort, key, after);
                if (nullsFirst)
                    where += QStringLiteral(" OR %1 IS NOT NULL").arg(sort);
            } else {
                where = QStringLiteral("(%1,%2)%3(?,?)").arg(sort, key, after);
                values << last;
                // Example: NAME ascending with NULLs last, after ("Smith", 42), gives
                // "(PAGE_ROWS.NAME,PAGE_ROWS.ID)>(?,?) OR PAGE_ROWS.NAME IS NULL" with the values
                // "Smith" and 42.
                if (!nullsFirst)
                    where += QStringLiteral(" OR %1 IS NULL").arg(sort);
            }
            // The key comes last in both cases, matching its placeholder after the sort value's.
            // Both follow the statement's own parameters, since the WHERE follows the wrapped
            // statement.
            values << ValueAt(afterRow, FieldIndex(m_keyField));
        }
    }
    // Joined, not through arg(): the statement may hold "%1" in a quoted text.
    return QStringLiteral("SELECT * FROM (") + m_sql + QStringLiteral(") PAGE_ROWS")
           + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + QStringLiteral(" ORDER BY ")
           + order + QStringLiteral(" LIMIT ") + QString::number(rows);
}

void Query::ReadPage(int rows)
{
    Engine& engine = m_connection->GetEngine();
    QVariantList values = m_parameters;
    // The page goes on after the last row already read and is appended to the same snapshot.
    const QString statement = PageStatement(m_rowCount - 1, rows, values);
    engine.Prepare(engine.ToEngine(statement), values)->ReadAll(m_snapshot);
    const int first = m_rowCount;
    m_rowCount = m_snapshot.Rows();
    // A page shorter than asked for means the result has run out.
    m_complete = m_rowCount - first < rows;
    if (m_rowCount > first)
        emit RowsAdded(first, m_rowCount - first);
}

void Query::ReplaceWithNextPage()
{
    if (!CanFetchMore())
        return;
    Engine& engine = m_connection->GetEngine();
    QVariantList values = m_parameters;
    // The place is taken from the current page's last row before the snapshot is replaced, which
    // would lose that row.
    const QString statement = PageStatement(m_rowCount - 1, m_pageRows, values);
    Snapshot page(int(m_columns.size()));
    engine.Prepare(engine.ToEngine(statement), values)->ReadAll(page);
    // The old rows are dropped only once the new page has been read.
    m_snapshot = std::move(page);
    m_rowCount = m_snapshot.Rows();
    m_complete = m_rowCount < m_pageRows;
    m_row = 0;
    m_eof = m_rowCount == 0;
    m_bof = true;
    emit ResultChanged();
}

void Query::FetchMore(int rows)
{
    // At least a full page, even when fewer rows are asked for.
    if (CanFetchMore())
        ReadPage(qMax(rows, m_pageRows));
}

// In growing pages, so that a large result takes few statements.
void Query::FetchAll()
{
    // Example: with 100 rows a page, the reads are 100, 400, 1600 and so on, up to 1,048,576 rows
    // a statement.
    for (int rows = m_pageRows; CanFetchMore(); rows = qMin(rows * 4, 1 << 20))
        ReadPage(rows);
}

int Query::Locate(int column, const QVariant& value, int limit)
{
    if (!m_active || column < 0 || column >= m_columns.size() || value.isNull())
        return -1;
    int row = 0;
    for (int rows = m_pageRows;; rows = qMin(rows * 4, 1 << 16)) {
        // The row index carries over between pages, so each pass scans only the newly read rows.
        for (; row < m_rowCount; ++row) {
            if (ValueAt(row, column) == value)
                return row;
        }
        if (!CanFetchMore() || (limit >= 0 && m_rowCount > limit))
            return -1;
        // With a limit, the read goes just past it. Example: limit 500, 100 read, page 100: 401
        // rows are read, making 501, so the next check stops.
        ReadPage(limit >= 0 ? qMax(m_pageRows, limit + 1 - m_rowCount) : rows);
    }
}

void Query::ExecSQL()
{
    Close();
    Engine& engine = m_connection->GetEngine();
    // Not paged and nothing kept; the query stays closed.
    engine.Prepare(engine.ToEngine(m_sql), m_parameters)->Run();
}

void Query::Close()
{
    // Closing a closed query emits nothing.
    if (!m_active)
        return;
    m_active = false;
    m_columns.clear();
    m_snapshot = Snapshot();
    m_rowCount = 0;
    m_complete = true;
    m_row = 0;
    m_eof = m_bof = true;
    emit ResultChanged();
}

void Query::RequireActive() const
{
    if (!m_active)
        throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Query::SetRow(int row, bool eof, bool bof)
{
    // The Eof and Bof flags are always set, but the signal fires only when the row index changes.
    const bool moved = row != m_row;
    m_row = row;
    m_eof = eof;
    m_bof = bof;
    if (moved)
        emit CurrentRowChanged(m_row);
}

void Query::First()
{
    RequireActive();
    SetRow(0, m_rowCount == 0, true);
}

void Query::Last()
{
    RequireActive();
    // Every page is read first, so Last reaches the result's true last row.
    FetchAll();
    SetRow(qMax(0, m_rowCount - 1), true, m_rowCount == 0);
}

void Query::Next()
{
    RequireActive();
    // At the last row read, the next page is fetched before deciding whether the end was reached.
    if (m_row + 1 >= m_rowCount)
        FetchMore();
    if (m_row + 1 < m_rowCount)
        SetRow(m_row + 1, false, false);
    else
        m_eof = true;
}

void Query::Prior()
{
    RequireActive();
    if (m_row > 0)
        SetRow(m_row - 1, false, false);
    else
        m_bof = true;
}

void Query::MoveTo(int row)
{
    RequireActive();
    // A row outside the rows read is ignored without error.
    if (row < 0 || row >= m_rowCount)
        return;
    SetRow(row, false, false);
}

int Query::FieldIndex(const QString& name) const { return IndexOfName(m_columns, name); }

Field Query::FieldByName(const QString& name) const
{
    RequireActive();
    const int column = FieldIndex(name);
    if (column < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name));
    return Fields(column);
}

Field Query::Fields(int column) const
{
    RequireActive();
    if (column < 0 || column >= m_columns.size())
        throw DbError(QStringLiteral("Field index out of range: %1").arg(column));
    // An empty result reads as a NULL field rather than an error.
    return Field(m_rowCount > 0 ? ValueAt(m_row, column) : NullValue());
}

QVariant Query::ValueAt(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_columns.size())
        return NullValue();
    return m_snapshot.Value(row, column);
}

RowReader::RowReader(Connection* connection, const QString& statement)
{
    Engine& engine = connection->GetEngine();
    // Prepared without placeholder values; stepping begins at the first Next call.
    m_statement = engine.Prepare(engine.ToEngine(statement));
    m_columns = m_statement->Columns();
    if (m_columns.isEmpty())
        throw DbError(QStringLiteral("The statement does not return a result set."));
}

RowReader::~RowReader() = default;

bool RowReader::Next() { return m_statement->Next(); }

int RowReader::ColumnOf(const QString& name) const
{
    const int column = IndexOfName(m_columns, name);
    if (column < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name));
    return column;
}

Field RowReader::Fields(int column) const { return Field(m_statement->Value(column)); }

QString RowReader::AsString(int column) const { return m_statement->Text(column); }

int RowReader::AsInteger(int column) const { return m_statement->Integer(column); }

QVariant RowReader::Value(int column) const { return m_statement->Value(column); }

void RowReader::AppendUtf8(int column, QByteArray& bytes) const { m_statement->AppendUtf8(column, bytes); }

Table::Table(Connection* connection, const QString& tableName, QObject* parent)
    : Query(connection, parent), m_tableName(tableName)
{
    // The table name is joined into the statement as it is given.
    SetSQL(QStringLiteral("SELECT * FROM ") + tableName);
}

} // namespace platform::db
