#include "data/DeptTreeModel.h"

#include "data/dbmodule.h"
#include "platform/db/Query.h"

#include <algorithm>

TDeptTreeModel::TDeptTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TDeptTreeModel::~TDeptTreeModel() = default;

void TDeptTreeModel::SetNodes(std::vector<TDeptTreeNode> nodes, QByteArray names)
{
    beginResetModel();
    // The previous records and their names are released once the new ones are
    // in place: one list and one buffer, whatever the number of nodes.
    nodes.swap(m_nodes);
    names.swap(m_names);
    m_places.assign(m_nodes.size(), Place());
    m_children.clear();
    m_topLevel.clear();
    // Each node's row is the number of siblings placed before it; a parent's
    // children then take consecutive places in m_children.
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const int parent = m_nodes[i].Parent;
        if (parent < 0) {
            m_places[i].Row = int(m_topLevel.size());
            m_topLevel.push_back(int(i));
        } else {
            m_places[i].Row = m_places[size_t(parent)].ChildCount++;
        }
    }
    int next = 0;
    for (Place& place : m_places) {
        place.FirstChild = next;
        next += place.ChildCount;
    }
    m_children.resize(size_t(next));
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const int parent = m_nodes[i].Parent;
        if (parent >= 0)
            m_children[size_t(m_places[size_t(parent)].FirstChild + m_places[i].Row)] = int(i);
    }
    endResetModel();
}

const pTreeRec* TDeptTreeModel::Record(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this ? &m_nodes[index.internalId()].Rec : nullptr;
}

QModelIndex TDeptTreeModel::IndexOfID(RowId id) const
{
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].Rec.ID == id)
            return IndexAt(int(i));
    }
    return QModelIndex();
}

QModelIndex TDeptTreeModel::IndexAt(int position) const
{
    if (position < 0 || position >= NodeCount())
        return QModelIndex();
    return createIndex(m_places[size_t(position)].Row, 0, quintptr(position));
}

int TDeptTreeModel::ChildCountOf(int position) const
{
    return position < 0 ? int(m_topLevel.size()) : m_places[size_t(position)].ChildCount;
}

int TDeptTreeModel::ChildAt(int position, int row) const
{
    return position < 0 ? m_topLevel[size_t(row)] : m_children[size_t(m_places[size_t(position)].FirstChild + row)];
}

QModelIndex TDeptTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return QModelIndex();
    return createIndex(row, 0, quintptr(ChildAt(parent.isValid() ? int(parent.internalId()) : -1, row)));
}

QModelIndex TDeptTreeModel::parent(const QModelIndex& child) const
{
    return child.isValid() ? IndexAt(m_nodes[child.internalId()].Parent) : QModelIndex();
}

int TDeptTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_topLevel.size());
    return parent.column() == 0 ? m_places[parent.internalId()].ChildCount : 0;
}

int TDeptTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TDeptTreeModel::data(const QModelIndex& index, int role) const
{
    const pTreeRec* record = Record(index);
    if (!record)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return QString(record->Name);
    case Qt::DecorationRole:
        return m_icon;
    default:
        return QVariant();
    }
}

TDeptTreeFilter::TDeptTreeFilter(TDeptTreeModel* tree, QObject* parent)
    : QAbstractProxyModel(parent), m_tree(tree)
{
    setSourceModel(tree);
    connect(tree, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(tree, &QAbstractItemModel::modelReset, this, [this] {
        Select();
        endResetModel();
    });
}

void TDeptTreeFilter::SetText(const QString& text)
{
    if (text == m_text)
        return;
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> positions;
    positions.reserve(size_t(before.size()));
    for (const QModelIndex& node : before)
        positions.push_back(int(node.internalId()));
    m_text = text;
    Select();
    QModelIndexList after;
    after.reserve(before.size());
    for (int position : positions)
        after << mapFromSource(m_tree->IndexAt(position));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

bool TDeptTreeFilter::Matches(int position) const
{
    return m_tree->ParentOf(position) >= 0
           && QString(m_tree->Record(m_tree->IndexAt(position))->Name).contains(m_text, Qt::CaseInsensitive);
}

void TDeptTreeFilter::Select()
{
    m_row.clear();
    m_firstKept.clear();
    m_keptCount.clear();
    m_kept.clear();
    m_keptTopLevel = 0;
    if (!Filtering())
        return;
    const int nodes = m_tree->NodeCount();
    // Children lie after their parent: walked backwards, a node is settled
    // before its parent, which it keeps when it is kept.
    std::vector<bool> kept(static_cast<size_t>(nodes));
    for (int i = nodes - 1; i >= 0; --i) {
        const int parent = m_tree->ParentOf(i);
        if (kept[size_t(i)] || Matches(i)) {
            kept[size_t(i)] = true;
            if (parent >= 0)
                kept[size_t(parent)] = true;
        }
    }
    m_row.assign(size_t(nodes), -1);
    m_firstKept.assign(size_t(nodes), 0);
    m_keptCount.assign(size_t(nodes), 0);
    for (int i = 0; i < nodes; ++i) {
        if (!kept[size_t(i)])
            continue;
        const int parent = m_tree->ParentOf(i);
        m_row[size_t(i)] = parent < 0 ? m_keptTopLevel++ : m_keptCount[size_t(parent)]++;
    }
    int next = m_keptTopLevel;
    for (int i = 0; i < nodes; ++i) {
        m_firstKept[size_t(i)] = next;
        next += m_keptCount[size_t(i)];
    }
    m_kept.resize(size_t(next));
    for (int i = 0; i < nodes; ++i) {
        if (!kept[size_t(i)])
            continue;
        const int parent = m_tree->ParentOf(i);
        m_kept[size_t((parent < 0 ? 0 : m_firstKept[size_t(parent)]) + m_row[size_t(i)])] = i;
    }
}

const int* TDeptTreeFilter::KeptChildren(int position, int* count) const
{
    if (position < 0) {
        *count = m_keptTopLevel;
        return m_kept.data();
    }
    *count = m_keptCount[size_t(position)];
    return m_kept.data() + m_firstKept[size_t(position)];
}

QModelIndex TDeptTreeFilter::mapToSource(const QModelIndex& proxyIndex) const
{
    return proxyIndex.isValid() && proxyIndex.model() == this ? m_tree->IndexAt(int(proxyIndex.internalId()))
                                                              : QModelIndex();
}

QModelIndex TDeptTreeFilter::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != m_tree)
        return QModelIndex();
    const quintptr position = sourceIndex.internalId();
    if (!Filtering())
        return createIndex(sourceIndex.row(), 0, position);
    const int row = m_row[position];
    return row < 0 ? QModelIndex() : createIndex(row, 0, position);
}

QModelIndex TDeptTreeFilter::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return QModelIndex();
    if (!Filtering())
        return createIndex(row, 0, quintptr(m_tree->ChildAt(parent.isValid() ? int(parent.internalId()) : -1, row)));
    int count = 0;
    const int* children = KeptChildren(parent.isValid() ? int(parent.internalId()) : -1, &count);
    return createIndex(row, 0, quintptr(children[row]));
}

QModelIndex TDeptTreeFilter::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    const int parent = m_tree->ParentOf(int(child.internalId()));
    if (parent < 0)
        return QModelIndex();
    return createIndex(Filtering() ? m_row[size_t(parent)] : m_tree->RowOf(parent), 0, quintptr(parent));
}

int TDeptTreeFilter::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    if (!Filtering())
        return m_tree->ChildCountOf(parent.isValid() ? int(parent.internalId()) : -1);
    int count = 0;
    KeptChildren(parent.isValid() ? int(parent.internalId()) : -1, &count);
    return count;
}

int TDeptTreeFilter::columnCount(const QModelIndex&) const { return 1; }

bool TDeptTreeFilter::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

const pTreeRec* TDeptTreeFilter::Record(const QModelIndex& index) const
{
    return index.model() == this ? m_tree->Record(mapToSource(index)) : nullptr;
}

QModelIndex TDeptTreeFilter::IndexOfID(RowId id) const { return mapFromSource(m_tree->IndexOfID(id)); }

QModelIndex TDeptTreeFilter::FirstAssociation() const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QModelIndex type = index(row, 0);
        if (rowCount(type) > 0)
            return index(0, 0, type);
    }
    return QModelIndex();
}

namespace {

// The parent a row's UPID names: a whole number, also as a text with blanks
// around it; nothing for NULL or any other text. A number read as one makes
// no text at all.
std::optional<RowId> ParentId(const QVariant& upId)
{
    if (upId.typeId() == QMetaType::LongLong) {
        const qlonglong id = upId.toLongLong();
        return id == RowId(id) ? std::optional<RowId>(RowId(id)) : std::nullopt;
    }
    if (upId.isNull())
        return std::nullopt;
    bool isNumber = false;
    const RowId id = upId.toString().trimmed().toInt(&isNumber);
    return isNumber ? std::optional<RowId>(id) : std::nullopt;
}

// A row as the statement gives it, its name a stretch of the buffer that
// holds every name of the build.
struct Row {
    RowId ID = kNoRow;
    std::optional<RowId> UpID;
    bool Root = false;
    qsizetype NameStart = 0;
    qsizetype NameSize = 0;
};

// The rows that name a parent, by the parent's ID and, under one ID, in the
// statement's order: the children of every record with a given ID lie side by
// side. Where the parents' IDs lie close together, as a catalogue's numbers
// do, they are counted into place in one pass and found by their number;
// otherwise they are sorted and found by a binary search.
class ChildIndex {
public:
    explicit ChildIndex(const std::vector<Row>& rows)
    {
        std::vector<std::pair<RowId, int>> children;
        children.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].UpID)
                children.push_back({*rows[i].UpID, int(i)});
        }
        if (children.empty())
            return;
        const auto [low, high] = std::minmax_element(children.begin(), children.end());
        const qint64 span = qint64(high->first) - low->first + 1;
        if (span <= qint64(4 * children.size() + 64))
            CountIntoPlace(children, low->first, size_t(span));
        else
            SortIntoPlace(children);
    }

    // The positions in RecordAt of the rows whose parent has this ID, as [first, last).
    std::pair<size_t, size_t> Of(RowId id) const
    {
        if (m_sortedIds.empty()) {
            const qint64 slot = qint64(id) - m_lowest;
            if (slot < 0 || slot + 1 >= qint64(m_starts.size()))
                return {0, 0};
            return {m_starts[size_t(slot)], m_starts[size_t(slot) + 1]};
        }
        const auto range = std::equal_range(m_sortedIds.begin(), m_sortedIds.end(), id);
        return {size_t(range.first - m_sortedIds.begin()), size_t(range.second - m_sortedIds.begin())};
    }
    int RecordAt(size_t position) const { return m_rows[position]; }

private:
    // A counting sort: stable, so each ID's rows stay in the statement's order.
    void CountIntoPlace(const std::vector<std::pair<RowId, int>>& children, RowId lowest, size_t span)
    {
        m_lowest = lowest;
        m_starts.assign(span + 1, 0);
        for (const auto& child : children)
            ++m_starts[size_t(child.first - lowest) + 1];
        for (size_t slot = 1; slot <= span; ++slot)
            m_starts[slot] += m_starts[slot - 1];
        std::vector<size_t> next(m_starts.begin(), m_starts.end() - 1);
        m_rows.resize(children.size());
        for (const auto& child : children)
            m_rows[next[size_t(child.first - lowest)]++] = child.second;
    }

    void SortIntoPlace(std::vector<std::pair<RowId, int>>& children)
    {
        std::sort(children.begin(), children.end());
        m_sortedIds.reserve(children.size());
        m_rows.reserve(children.size());
        for (const auto& child : children) {
            m_sortedIds.push_back(child.first);
            m_rows.push_back(child.second);
        }
    }

    std::vector<int> m_rows;           // row positions, grouped by parent ID
    RowId m_lowest = 0;                // counted: the lowest parent ID,
    std::vector<size_t> m_starts;      // and where each ID's rows begin
    std::vector<RowId> m_sortedIds;    // sorted: each row's parent ID
};

// Places a row under a parent node and then, depth first, every row below it
// that is not placed yet: its children in the statement's order, each
// followed by its own. A row is reached along one chain of parents only.
// Each placed row becomes a node's record; a node's parent is its position
// among the nodes.
void PlaceSubtree(const std::vector<Row>& rows, const QByteArray& names, std::vector<bool>& placed,
                  const ChildIndex& children, int first, std::vector<TDeptTreeNode>& nodes)
{
    struct Pending {
        size_t next;
        size_t end;
        int node;
    };
    std::vector<Pending> pending;
    const auto place = [&](int index, int parent) {
        placed[size_t(index)] = true;
        const Row& row = rows[size_t(index)];
        TDeptTreeNode& node = nodes.emplace_back();
        node.Rec.ID = row.ID;
        node.Rec.Name = TreeName(names.constData() + row.NameStart, row.NameSize);
        node.Rec.UpID = row.UpID;
        node.Rec.Root = row.Root;
        node.Parent = parent;
        const auto [from, to] = children.Of(row.ID);
        if (from != to)
            pending.push_back({from, to, int(nodes.size()) - 1});
    };
    place(first, -1);
    while (!pending.empty()) {
        Pending& top = pending.back();
        if (top.next == top.end) {
            pending.pop_back();
            continue;
        }
        const int child = children.RecordAt(top.next++);
        const int parent = top.node;
        if (!placed[size_t(child)])
            place(child, parent);
    }
}

} // namespace

void BuildDeptTree(const QString& statement, TDeptTreeModel* tree)
{
    platform::db::RowReader reader(DM->DB, statement);
    const int id = reader.ColumnOf(QStringLiteral("ID"));
    const int name = reader.ColumnOf(QStringLiteral("NAME"));
    const int upId = reader.ColumnOf(QStringLiteral("UPID"));
    const int root = reader.ColumnOf(QStringLiteral("Root"));
    // A rebuild reads about as many rows and names as the tree has: room for
    // them at once.
    std::vector<Row> rows;
    rows.reserve(size_t(tree->NodeCount()) + 16);
    QByteArray names;
    names.reserve(tree->NamesSize() + 1024);
    while (reader.Next()) {
        Row& row = rows.emplace_back();
        row.ID = reader.AsInteger(id);
        row.NameStart = names.size();
        reader.AppendUtf8(name, names);
        row.NameSize = names.size() - row.NameStart;
        row.UpID = ParentId(reader.Value(upId));
        row.Root = reader.AsInteger(root) == 1 || row.UpID == kNoRow;
    }

    const ChildIndex children(rows);
    std::vector<bool> placed(rows.size());
    std::vector<TDeptTreeNode> nodes;
    nodes.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!placed[i] && rows[i].Root)
            PlaceSubtree(rows, names, placed, children, int(i), nodes);
    }
    tree->SetNodes(std::move(nodes), std::move(names));
}
