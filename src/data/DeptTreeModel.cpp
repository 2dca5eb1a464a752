#include "data/DeptTreeModel.h"

#include "data/dbmodule.h"
#include "platform/db/Query.h"

#include <algorithm>

TDeptTreeModel::TDeptTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TDeptTreeModel::~TDeptTreeModel() = default;

void TDeptTreeModel::SetNodes(std::vector<TDeptTreeNode> nodes)
{
    beginResetModel();
    // The previous records are released once the new ones are in place.
    nodes.swap(m_nodes);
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

QModelIndex TDeptTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return QModelIndex();
    const int position = parent.isValid()
                             ? m_children[size_t(m_places[parent.internalId()].FirstChild + row)]
                             : m_topLevel[size_t(row)];
    return createIndex(row, 0, quintptr(position));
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
        return record->Name;
    case Qt::DecorationRole:
        return m_icon;
    default:
        return QVariant();
    }
}

TDeptTreeFilter::TDeptTreeFilter(TDeptTreeModel* tree, QObject* parent)
    : QSortFilterProxyModel(parent), m_tree(tree)
{
    setSourceModel(tree);
    // A type stays while one of its associations is kept.
    setRecursiveFilteringEnabled(true);
}

void TDeptTreeFilter::SetText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidateFilter();
}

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

bool TDeptTreeFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!Filtering())
        return true;
    if (!sourceParent.isValid())
        return false;  // a type, kept only for its associations
    const pTreeRec* record = m_tree->Record(m_tree->index(sourceRow, 0, sourceParent));
    return record && record->Name.contains(m_text, Qt::CaseInsensitive);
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

// The records that name a parent, by the parent's ID and, under one ID, in the
// statement's order: the children of every record with a given ID lie side by
// side, found by a binary search instead of a hash of lists.
class ChildIndex {
public:
    explicit ChildIndex(const std::vector<pTreeRec>& records)
    {
        m_children.reserve(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].UpID)
                m_children.push_back({*records[i].UpID, int(i)});
        }
        std::sort(m_children.begin(), m_children.end());
    }

    // The positions of the records whose parent has this ID, as [first, last).
    std::pair<size_t, size_t> Of(RowId id) const
    {
        const auto first = std::lower_bound(m_children.begin(), m_children.end(), Entry{id, 0});
        auto last = first;
        while (last != m_children.end() && last->first == id)
            ++last;
        return {size_t(first - m_children.begin()), size_t(last - m_children.begin())};
    }
    int RecordAt(size_t position) const { return m_children[position].second; }

private:
    using Entry = std::pair<RowId, int>;
    std::vector<Entry> m_children;
};

// Places a record under a parent node and then, depth first, every record below
// it that is not placed yet: its children in the statement's order, each
// followed by its own. A record is reached along one chain of parents only.
// Records are moved into the nodes; a node's parent is its position there.
void PlaceSubtree(std::vector<pTreeRec>& records, std::vector<bool>& placed, const ChildIndex& children,
                  int first, std::vector<TDeptTreeNode>& nodes)
{
    struct Pending {
        size_t next;
        size_t end;
        int node;
    };
    std::vector<Pending> pending;
    const auto place = [&](int index, int parent) {
        placed[size_t(index)] = true;
        nodes.push_back({std::move(records[size_t(index)]), parent});
        const auto [from, to] = children.Of(nodes.back().Rec.ID);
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
    platform::db::RowReader rows(DM->DB, statement);
    const int id = rows.ColumnOf(QStringLiteral("ID"));
    const int name = rows.ColumnOf(QStringLiteral("NAME"));
    const int upId = rows.ColumnOf(QStringLiteral("UPID"));
    const int root = rows.ColumnOf(QStringLiteral("Root"));
    // A rebuild reads about as many rows as the tree has: room for them at once.
    std::vector<pTreeRec> records;
    records.reserve(size_t(tree->NodeCount()) + 16);
    while (rows.Next()) {
        pTreeRec& record = records.emplace_back();
        record.ID = rows.AsInteger(id);
        record.Name = rows.AsString(name);
        record.UpID = ParentId(rows.Fields(upId).Value());
        record.Root = rows.AsInteger(root) == 1 || record.IsType();
    }

    const ChildIndex children(records);
    std::vector<bool> placed(records.size());
    std::vector<TDeptTreeNode> nodes;
    nodes.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        if (!placed[i] && records[i].Root)
            PlaceSubtree(records, placed, children, int(i), nodes);
    }
    tree->SetNodes(std::move(nodes));
}
