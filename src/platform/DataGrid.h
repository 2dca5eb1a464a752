#pragma once

#include <QColor>
#include <QIcon>
#include <QTableView>

#include "platform/db/TablePieces.h"

#include <functional>

namespace platform {

namespace db {
class Query;
}
class QueryModel;

// A read-only grid over a Query: columns bound by field name with a title each.
// The highlighted row is the query's current row: it follows the query, and a
// click or a key that moves the highlight moves the query. A hook may paint
// each row's background.
//
// A click on a column title sorts the rows shown by that column: ascending,
// descending, then back to the result's own order. A paged query (see
// Query::SetPaging) is sorted by the engine and read anew, staying on its
// current row, and its rows are read as the grid scrolls to them; any other
// result is sorted as already read. The order holds when the result is read
// anew; the first row shown is then the current one. Row numbers of the grid
// are rows as shown.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    using RowColor = std::function<QColor(const db::Query& query, int row)>;

    explicit DataGrid(QWidget* parent = nullptr);

    void SetQuery(db::Query* query);
    db::Query* GetQuery() const;
    // Numbers (amounts, values) are aligned to the right.
    void AddColumn(const QString& fieldName, const QString& title,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    // A narrow column that shows the icon in each row whose field is not
    // empty, and nothing else (a paperclip for the rows with receipts).
    void AddIconColumn(const QString& fieldName, const QString& title, const QIcon& icon);
    void SetRowColor(RowColor rowColor);

    // Moves the current row in the order shown: to the first, the one above,
    // the one below or the last (reading the rest of a paged result). Nothing
    // while the query is closed.
    enum class Step { First, Prior, Next, Last };
    void MoveCurrent(Step step);

    // Where the user is: the key of the current row and of a neighbour (the
    // row below, or above for the last one), so that the place can be found
    // again after the result was read anew.
    struct Place {
        QString keyField;
        QVariant current;
        QVariant neighbour;
        int row = -1;  // where the current row was shown; -1: not known
    };
    Place CurrentPlace(const QString& keyField) const;
    // Makes the row with the place's key current, or its neighbour when that
    // row is gone; leaves the current row as it is when neither is there.
    // A paged result is read on until the row comes.
    void ReturnTo(const Place& place);

    // Every row of a grid's model, for export and printing, in the order
    // shown. Of a paged result not yet read to its end, a reader of its own
    // walks the same statement in the same order a page at a time, each page
    // a piece, and the grid keeps only what it has read; any other model,
    // also one of no grid, is its own one piece. A failure to read raises its
    // DbError.
    static db::TablePieces RowsInPieces(const QAbstractItemModel& model);

    // What the user sees: rows shown, and the text and background of a cell.
    int RowCount() const;
    QString CellText(int row, int column) const;
    QColor CellBackground(int row, int column) const;
    QString ColumnTitle(int column) const;

private:
    void ShowCurrentRow();

    QueryModel* m_model;
};

} // namespace platform
