#include "platform/db/Query.h"

#include "platform/Conversions.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/PgDialect.h"
#include "platform/db/Server.h"
#include "platform/db/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <memory>
#include <optional>

namespace platform::db {

namespace {
const QVariant& NullValue()
{
    static const QVariant null;
    return null;
}

// One prepared statement, finalized when it goes out of scope, also when the
// constructor refuses it.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        const char* tail = nullptr;
        sqlite3_stmt* prepared = nullptr;
        const int result = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &prepared, &tail);
        m_statement.reset(prepared);
        if (result != SQLITE_OK)
            Fail();
        if (!QByteArray(tail).trimmed().isEmpty())
            throw DbError(QStringLiteral("Unable to execute multiple statements at a time"));
    }

    sqlite3_stmt* Get() const { return m_statement.get(); }
    void Bind(const QVariantList& values) const
    {
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& value = values.at(i);
            int result;
            const int type = value.typeId();
            if (value.isNull()) {
                result = sqlite3_bind_null(Get(), i + 1);
            } else if (type == QMetaType::Double) {
                result = sqlite3_bind_double(Get(), i + 1, value.toDouble());
            } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
                       || type == QMetaType::Bool) {
                result = sqlite3_bind_int64(Get(), i + 1, value.toLongLong());
            } else if (type == QMetaType::QByteArray) {
                const QByteArray bytes = value.toByteArray();
                result = sqlite3_bind_blob(Get(), i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            } else {
                const QByteArray text = value.toString().toUtf8();
                result = sqlite3_bind_text(Get(), i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            if (result != SQLITE_OK)
                Fail();
        }
    }
    [[noreturn]] void Fail() const
    {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        throw DbError(message, FailureOf(sqlite3_errcode(m_db), message));
    }

private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    sqlite3* m_db;
    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
};

// The engine's names of a statement's columns, as the program writes them.
QStringList ColumnNames(sqlite3_stmt* prepared)
{
    QStringList columns;
    for (int i = 0; i < sqlite3_column_count(prepared); ++i)
        columns << QString::fromUtf8(sqlite3_column_name(prepared, i)).remove(QLatin1Char('"'));
    return columns;
}

struct ServerRows {
    QStringList columns;
    Snapshot snapshot;
};

// A server's result is read whole by the library; its rows go straight into
// the snapshot.
ServerRows ReadServerRows(Connection* connection, const QString& statement, const QVariantList& parameters)
{
    const ServerResult result = connection->ExecOnServer(PgDialect::ToServer(statement), parameters);
    const int columnCount = PQnfields(result.get());
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || columnCount == 0)
        throw DbError(QStringLiteral("The statement does not return a result set."));
    ServerRows rows{QStringList(), Snapshot(columnCount)};
    for (int i = 0; i < columnCount; ++i)
        rows.columns << QString::fromUtf8(PQfname(result.get(), i));
    rows.snapshot.AddServerRows(result.get());
    return rows;
}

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
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(m_value.toString()));
    return value;
}

QDateTime Field::AsDateTime() const
{
    if (m_value.isNull())
        return DateTimeZero();
    const QString text = m_value.toString().trimmed();
    QDateTime value = QDateTime::fromString(text, Qt::ISODate);
    if (!value.isValid())
        value = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!value.isValid())
        value = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-M-d")), QTime(0, 0));
    if (!value.isValid())
        throw ConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return value;
}

Query::Query(Connection* connection, QObject* parent) : QObject(parent), m_connection(connection) {}

void Query::SetSQL(const QString& statement)
{
    Close();
    m_sql = statement;
    m_parameters.clear();
}

// The result is read straight from the engine: reading a large result through
// the generic row interface costs several times what the engine itself takes.
void Query::Open()
{
    Close();
    if (m_connection->OnServer()) {
        OpenOnServer();
        return;
    }
    const QString engineSql = SqlDialect::ToEngine(m_sql);
    Statement statement(EngineHandle(m_connection->Database()), engineSql);
    sqlite3_stmt* prepared = statement.Get();
    statement.Bind(m_parameters);
    const int columnCount = sqlite3_column_count(prepared);
    if (columnCount == 0)
        throw DbError(QStringLiteral("The statement does not return a result set."));

    QStringList columns = ColumnNames(prepared);
    Snapshot snapshot(columnCount);
    int step;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW)
        snapshot.AddRow(prepared);
    if (step != SQLITE_DONE)
        statement.Fail();

    TakeResult(std::move(columns), std::move(snapshot));
}

void Query::OpenOnServer()
{
    ServerRows result = ReadServerRows(m_connection, m_sql, m_parameters);
    TakeResult(std::move(result.columns), std::move(result.snapshot));
}

void Query::TakeResult(QStringList columns, Snapshot snapshot)
{
    m_columns = std::move(columns);
    m_snapshot = std::move(snapshot);
    m_rowCount = m_snapshot.Rows();
    m_active = true;
    m_row = 0;
    m_eof = m_rowCount == 0;
    m_bof = true;
    emit ResultChanged();
    emit CurrentRowChanged(RecNo());
}

void Query::ExecSQL()
{
    Close();
    if (m_connection->OnServer()) {
        m_connection->ExecOnServer(PgDialect::ToServer(m_sql), m_parameters);
        return;
    }
    const QString engineSql = SqlDialect::ToEngine(m_sql);
    if (m_parameters.isEmpty()) {
        QSqlQuery query(m_connection->Database());
        if (!query.exec(engineSql))
            throw EngineError(query.lastError());
        return;
    }
    // Bound through the engine's own calls, as Open binds: Qt's driver looks up
    // the name of every placeholder among all of the statement's, which makes a
    // statement that writes many rows cost the square of its values.
    const Statement statement(EngineHandle(m_connection->Database()), engineSql);
    statement.Bind(m_parameters);
    const int step = sqlite3_step(statement.Get());
    if (step != SQLITE_DONE && step != SQLITE_ROW)
        statement.Fail();
}

void Query::Close()
{
    if (!m_active)
        return;
    m_active = false;
    m_columns.clear();
    m_snapshot = Snapshot();
    m_rowCount = 0;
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
    SetRow(qMax(0, m_rowCount - 1), true, m_rowCount == 0);
}

void Query::Next()
{
    RequireActive();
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
    return Field(m_rowCount > 0 ? ValueAt(m_row, column) : NullValue());
}

QVariant Query::ValueAt(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_columns.size())
        return NullValue();
    return m_snapshot.Value(row, column);
}

// On the file the statement is stepped row by row; a server hands over its
// whole result at once, which is kept as a snapshot.
struct RowReader::Engine {
    Engine(sqlite3* db, const QString& sql) : statement(std::in_place, db, sql) {}
    explicit Engine(Snapshot result) : rows(std::move(result)) {}
    bool OnServer() const { return !statement; }

    std::optional<Statement> statement;
    Snapshot rows;
    int row = -1;
};

RowReader::RowReader(Connection* connection, const QString& statement)
{
    if (connection->OnServer()) {
        ServerRows result = ReadServerRows(connection, statement, {});
        m_engine = std::make_unique<Engine>(std::move(result.snapshot));
        m_columns = std::move(result.columns);
        return;
    }
    m_engine = std::make_unique<Engine>(EngineHandle(connection->Database()), SqlDialect::ToEngine(statement));
    m_columns = ColumnNames(m_engine->statement->Get());
    if (m_columns.isEmpty())
        throw DbError(QStringLiteral("The statement does not return a result set."));
}

RowReader::~RowReader() = default;

bool RowReader::Next()
{
    if (m_engine->OnServer())
        return ++m_engine->row < m_engine->rows.Rows();
    const int step = sqlite3_step(m_engine->statement->Get());
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        m_engine->statement->Fail();
    return step == SQLITE_ROW;
}

int RowReader::ColumnOf(const QString& name) const
{
    const int column = IndexOfName(m_columns, name);
    if (column < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name));
    return column;
}

Field RowReader::Fields(int column) const
{
    if (m_engine->OnServer()) {
        // Outside the rows and columns, NULL, as the file's engine answers.
        const int row = m_engine->row;
        const bool inside = row >= 0 && row < m_engine->rows.Rows() && column >= 0 && column < m_columns.size();
        return Field(inside ? m_engine->rows.Value(row, column) : QVariant(QMetaType::fromType<QString>()));
    }
    sqlite3_stmt* row = m_engine->statement->Get();
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER:
        return Field(QVariant(qlonglong(sqlite3_column_int64(row, column))));
    case SQLITE_FLOAT:
        return Field(QVariant(sqlite3_column_double(row, column)));
    case SQLITE_NULL:
        return Field(QVariant(QMetaType::fromType<QString>()));
    case SQLITE_BLOB:
        return Field(QByteArray(static_cast<const char*>(sqlite3_column_blob(row, column)),
                                sqlite3_column_bytes(row, column)));
    default:
        return Field(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                                       sqlite3_column_bytes(row, column)));
    }
}

QString RowReader::AsString(int column) const
{
    if (m_engine->OnServer())
        return Fields(column).AsString();
    sqlite3_stmt* row = m_engine->statement->Get();
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER: {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(row, column)).ptr;
        return QString::fromLatin1(digits, end - digits);
    }
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                                 sqlite3_column_bytes(row, column));
    default:
        return Fields(column).AsString();
    }
}

int RowReader::AsInteger(int column) const
{
    if (m_engine->OnServer())
        return Fields(column).AsInteger();
    sqlite3_stmt* row = m_engine->statement->Get();
    if (sqlite3_column_type(row, column) == SQLITE_INTEGER) {
        const sqlite3_int64 value = sqlite3_column_int64(row, column);
        if (value == int(value))
            return int(value);
    }
    return Fields(column).AsInteger();
}

Table::Table(Connection* connection, const QString& tableName, QObject* parent)
    : Query(connection, parent), m_tableName(tableName)
{
    SetSQL(QStringLiteral("SELECT * FROM ") + tableName);
}

} // namespace platform::db
