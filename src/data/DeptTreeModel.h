#pragma once

#include "data/RowId.h"

#include <QAbstractItemModel>
#include <QAbstractProxyModel>
#include <QIcon>
#include <QString>

#include <optional>
#include <vector>

// A record's name: a stretch of the one buffer in which its tree keeps every
// name as the engine gives it, in UTF-8, so that a tree reads and frees its
// names at once and decodes only the names that are shown or searched. It
// reads as a QString; it lives as long as its record.
class TreeName {
public:
    TreeName() = default;
    TreeName(const char* utf8, qsizetype size) : m_utf8(utf8), m_size(size) {}

    operator QString() const { return QString::fromUtf8(m_utf8, m_size); }
    bool operator==(const QString& other) const { return QString(*this) == other; }

private:
    const char* m_utf8 = nullptr;
    qsizetype m_size = 0;
};

// The record attached to each node of the association tree.
class pTreeRec {
public:
    pTreeRec() { ++s_live; }
    ~pTreeRec() { --s_live; }
    // A record is moved between lists while the tree is built, never copied.
    pTreeRec(pTreeRec&& other) noexcept : ID(other.ID), Name(other.Name), UpID(other.UpID), Root(other.Root)
    {
        ++s_live;
    }
    pTreeRec& operator=(pTreeRec&&) = default;
    pTreeRec(const pTreeRec&) = delete;
    pTreeRec& operator=(const pTreeRec&) = delete;

    // How many records exist: a tree that is rebuilt must leave none behind.
    static int Live() { return s_live; }

    RowId ID = kNoRow;
    TreeName Name;
    // The parent's ID: kNoRow for an association type. Nothing when the row
    // names no ID as its parent (NULL or a text), which puts it under no record.
    std::optional<RowId> UpID;
    bool Root = false;

    bool IsType() const { return UpID == kNoRow; }

private:
    static inline int s_live = 0;
};

// One node of the association tree as the build places it: its record and the
// position of its parent node in the same list (-1 for a top-level node).
struct TDeptTreeNode {
    pTreeRec Rec;
    int Parent = -1;
};

// The association tree for a tree view: the list of nodes one build produced,
// in the order it placed them (each parent before its children, siblings in the
// order they were placed). The model owns the records; replacing the nodes
// releases the previous ones. Every node shows its record's name and the one
// picture the model is given.
class TDeptTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TDeptTreeModel(QObject* parent = nullptr);
    ~TDeptTreeModel() override;

    // Replaces the whole tree: views hear of it as one reset. The records'
    // names lie in the given text.
    void SetNodes(std::vector<TDeptTreeNode> nodes, QByteArray names);
    void Clear() { SetNodes({}, QByteArray()); }

    void SetIcon(const QIcon& icon) { m_icon = icon; }

    int NodeCount() const { return int(m_nodes.size()); }
    // The size of the buffer that holds the names.
    qsizetype NamesSize() const { return m_names.size(); }
    // The record of a node, nullptr for an invalid index.
    const pTreeRec* Record(const QModelIndex& index) const;
    // The first node in the model's order whose record has this ID; invalid
    // when there is none.
    QModelIndex IndexOfID(RowId id) const;
    // The index of the node at a position of the model's list.
    QModelIndex IndexAt(int position) const;
    // The position of a node's parent, -1 for a top-level node.
    int ParentOf(int position) const { return m_nodes[size_t(position)].Parent; }
    // A node's row under its parent, its number of children and the position
    // of one of them; -1 stands for the invisible root above the types.
    int RowOf(int position) const { return m_places[size_t(position)].Row; }
    int ChildCountOf(int position) const;
    int ChildAt(int position, int row) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // Where a node stands: its row under its parent, and its children, which
    // lie in m_children from FirstChild on.
    struct Place {
        int Row = 0;
        int FirstChild = 0;
        int ChildCount = 0;
    };

    std::vector<TDeptTreeNode> m_nodes;
    QByteArray m_names;           // every record's name, one after the other
    std::vector<Place> m_places;  // one for each node
    std::vector<int> m_children;  // node positions, grouped by parent
    std::vector<int> m_topLevel;  // node positions of the top-level nodes
    QIcon m_icon;
};

// The association tree as a view shows it: the whole tree, or, while a text is
// set, only the associations whose name contains it (letters in any case),
// each under its type. A type's own name is not matched, and a type none of
// whose associations matches is left out. A node of this model carries its
// node's position in the tree, so that showing the whole tree costs no
// mapping; the tree only ever changes whole, by a reset, which this model
// passes on. A new text moves the nodes kept, as a change of layout.
class TDeptTreeFilter : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit TDeptTreeFilter(TDeptTreeModel* tree, QObject* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const { return m_text; }
    bool Filtering() const { return !m_text.isEmpty(); }

    // The record of a node of this model, nullptr for an invalid index.
    const pTreeRec* Record(const QModelIndex& index) const;
    // The node of the first record with this ID, invalid when the record is
    // not in the tree or the text leaves it out.
    QModelIndex IndexOfID(RowId id) const;
    // The first association shown, invalid when there is none.
    QModelIndex FirstAssociation() const;

    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

private:
    // Works out the nodes the text keeps.
    void Select();
    bool Matches(int position) const;
    // The kept children of a node, or the kept top-level nodes for -1.
    const int* KeptChildren(int position, int* count) const;

    TDeptTreeModel* m_tree;
    QString m_text;
    // While a text is set, for each position in the tree: the node's row among
    // its kept siblings (-1 when left out), and where its kept children begin
    // in m_kept and how many there are. The top-level nodes kept come first.
    std::vector<int> m_row;
    std::vector<int> m_firstKept;
    std::vector<int> m_keptCount;
    std::vector<int> m_kept;
    int m_keptTopLevel = 0;
};

// Builds the tree from a statement returning ID, NAME, UPID and ROOT: the
// top-level records (ROOT 1 or UPID 0, blanks around it allowed) in the
// statement's order, each followed by its children (the records whose UPID is
// its ID), recursively, in the statement's order. Rows whose chain of parents
// never reaches a top-level record are left out and their records released.
// The nodes replace the tree's previous ones.
void BuildDeptTree(const QString& statement, TDeptTreeModel* tree);
