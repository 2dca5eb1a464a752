#include "data/DeptTreeModel.h"

#include "data/dbmodule.h"
#include "platform/db/Query.h"

#include <unordered_map>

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

// The records of one build, in the statement's order, with the indexes of each
// parent ID's children, so that every node finds its children without scanning
// the whole list. A record placed in the tree is moved out and marked placed.
struct TreeRecList {
    std::vector<pTreeRec> records;
    std::vector<bool> placed;
    std::unordered_map<RowId, std::vector<size_t>> childrenOf;
};

// The parent a row's UPID names: a number, blanks around it allowed; nothing
// for NULL or any other text.
std::optional<RowId> ParentId(const QString& upId)
{
    bool isNumber = false;
    const RowId id = upId.trimmed().toInt(&isNumber);
    return isNumber ? std::optional<RowId>(id) : std::nullopt;
}

// Places a record under a parent node and then, depth first, every record below
// it that is not placed yet: its children in the statement's order, each
// followed by its own. A record is reached along one chain of parents only.
void PlaceSubtree(TreeRecList& list, size_t first, int parentNode, std::vector<TDeptTreeNode>& nodes)
{
    struct Pending {
        const std::vector<size_t>* children;
        size_t next;
        int node;
    };
    std::vector<Pending> pending;
    const auto place = [&](size_t index, int parent) {
        list.placed[index] = true;
        nodes.push_back({std::move(list.records[index]), parent});
        const auto children = list.childrenOf.find(nodes.back().Rec.ID);
        if (children != list.childrenOf.end())
            pending.push_back({&children->second, 0, int(nodes.size()) - 1});
    };
    place(first, parentNode);
    while (!pending.empty()) {
        Pending& top = pending.back();
        if (top.next == top.children->size()) {
            pending.pop_back();
            continue;
        }
        const size_t child = (*top.children)[top.next++];
        const int parent = top.node;
        if (!list.placed[child])
            place(child, parent);
    }
}

} // namespace

void BuildDeptTree(const QString& statement, TDeptTreeModel* tree)
{
    // The rows are read straight into the records: the tree keeps them itself.
    platform::db::RowReader rows(DM->DB, statement);
    const int id = rows.ColumnOf(QStringLiteral("ID"));
    const int name = rows.ColumnOf(QStringLiteral("NAME"));
    const int upId = rows.ColumnOf(QStringLiteral("UPID"));
    const int root = rows.ColumnOf(QStringLiteral("Root"));
    TreeRecList list;
    while (rows.Next()) {
        pTreeRec& record = list.records.emplace_back();
        record.ID = rows.AsInteger(id);
        record.Name = rows.AsString(name);
        record.UpID = ParentId(rows.AsString(upId));
        record.Root = rows.AsInteger(root) == 1 || record.IsType();
        if (record.UpID)
            list.childrenOf[*record.UpID].push_back(list.records.size() - 1);
    }
    list.placed.resize(list.records.size());

    std::vector<TDeptTreeNode> nodes;
    nodes.reserve(list.records.size());
    for (size_t i = 0; i < list.records.size(); ++i) {
        if (!list.placed[i] && list.records[i].Root)
            PlaceSubtree(list, i, -1, nodes);
    }
    tree->SetNodes(std::move(nodes));
}
