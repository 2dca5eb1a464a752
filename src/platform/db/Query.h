#pragma once

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "platform/db/Engine.h"
#include "platform/db/Snapshot.h"

namespace platform::db {

class Connection;

// One value of a result row, readable in the forms the program needs. A NULL
// reads as the empty text, 0, or the date-time value zero.
class Field {
public:
    explicit Field(QVariant value = QVariant()) : m_value(std::move(value)) {}
    bool IsNull() const { return m_value.isNull(); }
    QString AsString() const;
    double AsFloat() const;
    int AsInteger() const;
    QDateTime AsDateTime() const;
    const QVariant& Value() const { return m_value; }

private:
    QVariant m_value;
};

// How many placeholders a statement that writes many rows at once carries:
// within both engines' limits, and few statements for a large copy.
constexpr int kPlaceholdersPerStatement = 30000;

// A statement and, once opened, a snapshot of its result with a static cursor.
// Opening leaves the cursor on the first row, or past the end when there is no
// row. Fields are found by name without regard to case. Engine errors, and reads
// of a closed result, raise a DbError.
class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(Connection* connection, QObject* parent = nullptr);

    Connection* GetConnection() const { return m_connection; }
    QString SQL() const { return m_sql; }
    // Replaces the statement, and drops the values of its placeholders; closes
    // an open result first.
    void SetSQL(const QString& statement);
    // Values for the statement's "?" placeholders, in order: a null value, a
    // whole number, a floating-point number, or a text.
    void SetParameters(QVariantList values) { m_parameters = std::move(values); }
    const QVariantList& Parameters() const { return m_parameters; }

    void Open();
    void ExecSQL();

    // Paging: Open reads only the first page of the result, and later pages
    // are read on request, each by a statement of its own that goes on after
    // the last row read. The rows come in the order of the sort field, if one
    // is set, and then of the key field, which must be unique in the result;
    // NULLs of the sort field come where the engine puts them. The sort stays
    // set when the statement is replaced. Next and Last read on as they need;
    // RecordCount and RecNo count the rows read so far.
    void SetPaging(const QString& keyField, int pageRows);
    bool Paged() const { return !m_keyField.isEmpty(); }
    QString KeyField() const { return m_keyField; }
    // An empty field orders by the key alone.
    void SetSortField(const QString& field, bool descending);
    QString SortField() const { return m_sortField; }
    bool SortDescending() const { return m_sortDescending; }
    int PageRows() const { return m_pageRows; }
    // Whether rows of the result are still to be read.
    bool CanFetchMore() const { return m_active && !m_complete; }
    // Reads the next page, or as many rows as asked for when that is more.
    void FetchMore(int rows = 0);
    void FetchAll();
    // Replaces the rows read with the next page of the result, for a reader
    // that walks a large result once without holding it; the cursor goes to
    // the first row of the page.
    void ReplaceWithNextPage();
    // The row whose column holds the value, reading further pages until it
    // comes or, for a limit of 0 or more, until more rows than the limit are
    // read; -1 when it does not come.
    int Locate(int column, const QVariant& value, int limit = -1);
    // The statement of the page after the row, or of the first page for a row
    // below 0, in the program's dialect, with the values of its placeholders.
    QString PageStatement(int afterRow, int rows, QVariantList& values) const;
    void Close();
    bool Active() const { return m_active; }

    void First();
    void Prior();
    void Next();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const { return m_active ? m_rowCount : 0; }
    // Index of the current row, -1 when there is none.
    int RecNo() const { return m_active && m_rowCount > 0 ? m_row : -1; }
    void MoveTo(int row);

    int FieldCount() const { return int(m_columns.size()); }
    QString FieldName(int column) const { return m_columns.value(column); }
    // Column index of a field name, without regard to case; -1 if there is none.
    int FieldIndex(const QString& name) const;
    Field FieldByName(const QString& name) const;
    Field Fields(int column) const;
    // The value at any row of the snapshot (for grids).
    QVariant ValueAt(int row, int column) const;

signals:
    // The result was opened or closed: everything shown from it is stale.
    void ResultChanged();
    // The current row moved.
    void CurrentRowChanged(int row);
    // Rows were added at the end of an open paged result.
    void RowsAdded(int first, int count);

protected:
    void RequireActive() const;

private:
    void SetRow(int row, bool eof, bool bof);
    // Reads up to `rows` more rows of a paged result into the snapshot.
    void ReadPage(int rows);

    Connection* m_connection;
    QString m_sql;
    QVariantList m_parameters;
    bool m_active = false;
    QStringList m_columns;
    Snapshot m_snapshot;
    int m_rowCount = 0;
    QString m_keyField;
    QString m_sortField;
    bool m_sortDescending = false;
    int m_pageRows = 0;
    bool m_complete = true;
    int m_row = 0;
    bool m_eof = true;
    bool m_bof = true;
};

// A result read once, row by row, straight from the engine, keeping nothing:
// for reading a large result into the program's own structures, where a
// snapshot would only be copied again. A server hands over its result whole,
// so there the rows are kept until the reader goes. Values read as they would
// from a Query. Engine errors raise a DbError.
class RowReader {
public:
    RowReader(Connection* connection, const QString& statement);
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // Moves to the next row, the first one at the first call; false past the last.
    bool Next();
    // The index of a column, found by name without regard to case; a DbError
    // when there is none.
    int ColumnOf(const QString& name) const;
    // A value of the current row.
    Field Fields(int column) const;
    // The same as Fields(column).AsString() and .AsInteger(), without the
    // detour through a variant for the engine's integers and texts.
    QString AsString(int column) const;
    int AsInteger(int column) const;
    // The same as Fields(column).Value(), without the Field.
    QVariant Value(int column) const;
    // AsString(column) in UTF-8, added at the end of the given bytes.
    void AppendUtf8(int column, QByteArray& bytes) const;

private:
    std::unique_ptr<Statement> m_statement;
    QStringList m_columns;
};

// A whole table opened as a snapshot.
class Table : public Query {
    Q_OBJECT
public:
    Table(Connection* connection, const QString& tableName, QObject* parent = nullptr);
    QString TableName() const { return m_tableName; }

private:
    QString m_tableName;
};

} // namespace platform::db
