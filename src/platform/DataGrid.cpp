#include "platform/DataGrid.h"

#include "platform/Application.h"
#include "platform/Background.h"
#include "platform/db/Query.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>
#include <numeric>
#include <vector>

namespace platform {

namespace {
// The rows of a piece of an export or a print: enough for few statements,
// few enough to hold at once.
constexpr int kPieceRows = 5000;
} // namespace

using db::Field;
using db::Query;

// The query's rows as the grid shows them: in the result's order, or sorted by
// one column. Rows of the model are rows as shown; SourceRow and ViewRow turn
// them into rows of the result and back.
class QueryModel : public QAbstractTableModel {
public:
    explicit QueryModel(QObject* parent) : QAbstractTableModel(parent) {}

    void SetQuery(Query* query)
    {
        beginResetModel();
        if (m_query)
            m_query->disconnect(this);
        m_query = query;
        if (m_query) {
            connect(m_query, &Query::ResultChanged, this, &QueryModel::Rebind);
            connect(m_query, &Query::RowsAdded, this, &QueryModel::AddRows);
        }
        m_rows = m_query ? m_query->RecordCount() : 0;
        BindColumns();
        Order();
        endResetModel();
    }

    Query* GetQuery() const { return m_query; }

    // The other model's columns: fields, titles, alignments and pictures.
    void CopyColumns(const QueryModel& other)
    {
        beginResetModel();
        m_fields = other.m_fields;
        m_titles = other.m_titles;
        m_alignments = other.m_alignments;
        m_icons = other.m_icons;
        BindColumns();
        endResetModel();
    }

    void AddColumn(const QString& fieldName, const QString& title, Qt::Alignment alignment, const QIcon& icon = QIcon())
    {
        beginResetModel();
        m_fields << fieldName;
        m_titles << title;
        m_alignments << alignment;
        m_icons << icon;
        BindColumns();
        endResetModel();
    }

    void SetRowColor(DataGrid::RowColor rowColor)
    {
        beginResetModel();
        m_rowColor = std::move(rowColor);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows;
    }

    bool canFetchMore(const QModelIndex& parent) const override
    {
        return !parent.isValid() && m_query && m_query->CanFetchMore();
    }

    // The view asks for more rows as it scrolls; a failure to read them is
    // reported like a failed command's.
    void fetchMore(const QModelIndex& parent) override
    {
        if (canFetchMore(parent))
            Application::Guard([this] { m_query->FetchMore(); });
    }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_fields.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !m_query)
            return QVariant();
        const bool iconColumn = !m_icons.value(index.column()).isNull();
        switch (role) {
        case Qt::DisplayRole:
            return iconColumn ? QString() : Text(index);
        case Qt::DecorationRole:
            return iconColumn && !Text(index).isEmpty() ? QVariant(m_icons.value(index.column())) : QVariant();
        case Qt::TextAlignmentRole:
            return int(m_alignments.value(index.column()));
        case Qt::BackgroundRole:
            return m_rowColor ? QVariant(m_rowColor(*m_query, SourceRow(index.row()))) : QVariant();
        default:
            return QVariant();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return m_titles.value(section);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QVariant();
    }

    // A column below 0 restores the result's own order. A paged result is
    // sorted by the engine, read anew from its first page, and stays on its
    // current row.
    void sort(int column, Qt::SortOrder order) override
    {
        if (m_query && m_query->Paged()) {
            Application::Guard([&] { SortPaged(column, order); });
            return;
        }
        beginResetModel();
        m_sortColumn = column;
        m_sortOrder = order;
        Order();
        endResetModel();
    }

    QString Text(const QModelIndex& index) const
    {
        return Field(m_query->ValueAt(SourceRow(index.row()), m_columnIndexes.value(index.column(), -1))).AsString();
    }

    bool Sorted() const { return !m_order.empty(); }
    int SourceRow(int row) const { return m_order.empty() ? row : m_order[size_t(row)]; }
    int ViewRow(int sourceRow) const { return m_position.empty() ? sourceRow : m_position[size_t(sourceRow)]; }

private:
    // What a cell is sorted by: no value first, then numbers by value, then texts.
    struct SortKey {
        int kind;  // 0 no value, 1 number, 2 text
        double number;
        QString text;
    };

    static SortKey KeyOf(const QVariant& value)
    {
        if (value.isNull())
            return {0, 0, QString()};
        switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Double:
            return {1, value.toDouble(), QString()};
        default:
            return {2, 0, value.toString()};
        }
    }

    static bool Less(const SortKey& a, const SortKey& b)
    {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.kind == 1 ? a.number < b.number : a.text.compare(b.text) < 0;
    }

    void SortPaged(int column, Qt::SortOrder order)
    {
        m_query->SetSortField(column >= 0 ? m_fields.value(column) : QString(), order == Qt::DescendingOrder);
        if (!m_query->Active())
            return;
        const BusyCursor busy;
        const int key = m_query->FieldIndex(m_query->KeyField());
        const QVariant current = m_query->ValueAt(m_query->RecNo(), key);
        m_query->Open();
        const int row = m_query->Locate(key, current);
        if (row >= 0)
            m_query->MoveTo(row);
    }

    void AddRows(int first, int count)
    {
        if (first != m_rows)
            return;
        beginInsertRows(QModelIndex(), first, first + count - 1);
        m_rows += count;
        endInsertRows();
    }

    void Rebind()
    {
        beginResetModel();
        m_rows = m_query ? m_query->RecordCount() : 0;
        BindColumns();
        Order();
        endResetModel();
    }

    void BindColumns()
    {
        m_columnIndexes.clear();
        for (const QString& field : m_fields)
            m_columnIndexes << (m_query && m_query->Active() ? m_query->FieldIndex(field) : -1);
    }

    // The keys are read once, so that a sort of a large result compares plain
    // values; equal keys keep the result's order.
    void Order()
    {
        m_order.clear();
        m_position.clear();
        const int column = m_columnIndexes.value(m_sortColumn, -1);
        if (column < 0 || !m_query || m_query->Paged() || m_query->RecordCount() < 2)
            return;
        const BusyCursor busy;
        const int rows = m_query->RecordCount();
        std::vector<SortKey> keys;
        keys.reserve(size_t(rows));
        for (int row = 0; row < rows; ++row)
            keys.push_back(KeyOf(m_query->ValueAt(row, column)));
        m_order.resize(size_t(rows));
        std::iota(m_order.begin(), m_order.end(), 0);
        const bool ascending = m_sortOrder == Qt::AscendingOrder;
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            return ascending ? Less(keys[size_t(a)], keys[size_t(b)]) : Less(keys[size_t(b)], keys[size_t(a)]);
        });
        m_position.resize(size_t(rows));
        for (int row = 0; row < rows; ++row)
            m_position[size_t(m_order[size_t(row)])] = row;
    }

    Query* m_query = nullptr;
    int m_rows = 0;  // the rows of the result the view has been told of
    QStringList m_fields;
    QStringList m_titles;
    QList<Qt::Alignment> m_alignments;
    QList<QIcon> m_icons;  // for a column that shows a picture, not its text
    QList<int> m_columnIndexes;
    DataGrid::RowColor m_rowColor;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<int> m_order;  // row shown -> row of the result; empty: the result's order
    std::vector<int> m_position;  // row of the result -> row shown
};

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new QueryModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultSectionSize(120);
    horizontalHeader()->setSortIndicatorClearable(true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::ShowCurrentRow);
    // However the highlighted row was reached (click, arrow keys, Page Up/Down,
    // Home/End, Ctrl+Home/End), it is the query's current row, the one every
    // command acts on.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
        if (Query* query = GetQuery(); query && query->Active() && index.isValid())
            query->MoveTo(m_model->SourceRow(index.row()));
    });
}

void DataGrid::SetQuery(Query* query)
{
    if (Query* old = m_model->GetQuery())
        old->disconnect(this);
    m_model->SetQuery(query);
    if (!query)
        return;
    connect(query, &Query::CurrentRowChanged, this, &DataGrid::ShowCurrentRow);
    // A result read anew starts on the first row shown.
    connect(query, &Query::ResultChanged, this, [this, query] {
        if (query->RecNo() >= 0 && m_model->Sorted())
            query->MoveTo(m_model->SourceRow(0));
    });
}

void DataGrid::ShowCurrentRow()
{
    const Query* query = GetQuery();
    if (!query || !query->Active() || query->RecNo() < 0 || m_model->columnCount() == 0)
        return;
    const QModelIndex current = m_model->index(m_model->ViewRow(query->RecNo()), qMax(0, currentIndex().column()));
    // A row the user highlighted is where he put it; one the query moved to
    // is brought into sight.
    if (current == currentIndex())
        return;
    setCurrentIndex(current);
    scrollTo(current);
}

Query* DataGrid::GetQuery() const { return m_model->GetQuery(); }

void DataGrid::AddColumn(const QString& fieldName, const QString& title, Qt::Alignment alignment)
{
    m_model->AddColumn(fieldName, title, alignment);
}

void DataGrid::AddIconColumn(const QString& fieldName, const QString& title, const QIcon& icon)
{
    m_model->AddColumn(fieldName, title, Qt::AlignCenter, icon);
    setColumnWidth(m_model->columnCount() - 1, 32);
}

void DataGrid::SetRowColor(RowColor rowColor) { m_model->SetRowColor(std::move(rowColor)); }

void DataGrid::MoveCurrent(Step step)
{
    Query* query = GetQuery();
    if (!query || !query->Active())
        return;
    if (step == Step::Last)
        query->FetchAll();
    else if (step == Step::Next && m_model->ViewRow(qMax(0, query->RecNo())) + 1 >= RowCount())
        query->FetchMore();
    const int last = RowCount() - 1;
    if (last < 0)
        return;
    const int shown = m_model->ViewRow(qMax(0, query->RecNo()));
    const int target = step == Step::First  ? 0
                       : step == Step::Prior ? qMax(0, shown - 1)
                       : step == Step::Next  ? qMin(last, shown + 1)
                                             : last;
    query->MoveTo(m_model->SourceRow(target));
}

DataGrid::Place DataGrid::CurrentPlace(const QString& keyField) const
{
    Place place{keyField, QVariant(), QVariant()};
    const Query* query = GetQuery();
    const int column = query && query->Active() ? query->FieldIndex(keyField) : -1;
    if (column < 0 || query->RecNo() < 0)
        return place;
    place.current = query->ValueAt(query->RecNo(), column);
    const int shown = m_model->ViewRow(query->RecNo());
    place.row = shown;
    const int neighbour = shown + 1 < RowCount() ? shown + 1 : shown - 1;
    if (neighbour >= 0)
        place.neighbour = query->ValueAt(m_model->SourceRow(neighbour), column);
    return place;
}

// A paged result is read no further than the place's row while the row or its
// neighbour may be found there: a row changed in place, or deleted with its
// neighbour moving up, is found without reading the rest of the result.
void DataGrid::ReturnTo(const Place& place)
{
    Query* query = GetQuery();
    const int column = query && query->Active() ? query->FieldIndex(place.keyField) : -1;
    if (column < 0)
        return;
    const int near = place.row >= 0 ? place.row + 1 : -1;
    for (const int limit : {near, -1}) {
        for (const QVariant& key : {place.current, place.neighbour}) {
            const int row = query->Locate(column, key, limit);
            if (row >= 0) {
                query->MoveTo(row);
                return;
            }
        }
        if (limit < 0)
            return;
    }
}

db::TablePieces DataGrid::RowsInPieces(const QAbstractItemModel& model)
{
    const auto* rows = dynamic_cast<const QueryModel*>(&model);
    const Query* query = rows ? rows->GetQuery() : nullptr;
    if (!query || !query->CanFetchMore())
        return db::WholeModel(model);
    return [rows, query](const db::PieceTaker& take) {
        const BusyCursor busy;
        Query reader(query->GetConnection());
        reader.SetPaging(query->KeyField(), kPieceRows);
        reader.SetSortField(query->SortField(), query->SortDescending());
        reader.SetSQL(query->SQL());
        reader.SetParameters(query->Parameters());
        QueryModel piece(nullptr);
        piece.CopyColumns(*rows);
        reader.Open();
        piece.SetQuery(&reader);
        take(piece);
        while (reader.CanFetchMore()) {
            reader.ReplaceWithNextPage();
            take(piece);
        }
    };
}

int DataGrid::RowCount() const { return m_model->rowCount(); }

QString DataGrid::CellText(int row, int column) const
{
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

QColor DataGrid::CellBackground(int row, int column) const
{
    return m_model->data(m_model->index(row, column), Qt::BackgroundRole).value<QColor>();
}

QString DataGrid::ColumnTitle(int column) const
{
    return m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

} // namespace platform
