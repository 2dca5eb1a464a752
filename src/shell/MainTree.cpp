#include "shell/Main.h"

#include "data/BookStatements.h"
#include "data/DeptTreeModel.h"
#include "data/uPublic.h"
#include "ledger/uDeptInfo.h"

#include <QSet>

namespace {

// What a rebuild of the tree keeps: the nodes the user collapsed and the
// current node, both by ID.
struct TreeViewState {
    QSet<QString> collapsed;
    QString current;
};

TreeViewState StateOf(const QTreeView* view, const TDeptTreeModel* tree)
{
    TreeViewState state;
    for (int i = 0; i < tree->NodeCount(); ++i) {
        const QModelIndex node = tree->IndexAt(i);
        if (tree->rowCount(node) > 0 && !view->isExpanded(node))
            state.collapsed.insert(tree->Record(node)->ID);
    }
    if (const pTreeRec* current = tree->Record(view->currentIndex()))
        state.current = current->ID;
    return state;
}

// Expands every node but those collapsed before, so that new nodes show their
// children as all nodes do at the first showing.
void ExpandAllBut(QTreeView* view, const TDeptTreeModel* tree, const QSet<QString>& collapsed)
{
    for (int i = 0; i < tree->NodeCount(); ++i) {
        const QModelIndex node = tree->IndexAt(i);
        if (tree->rowCount(node) > 0 && !collapsed.contains(tree->Record(node)->ID))
            view->expand(node);
    }
}

} // namespace

// The tree is read again; the nodes keep their expanded state and the current
// node stays current. The finance window keeps its association while it is
// still in the tree, read again, and is reset otherwise.
void TfrmMain::LoadDeptTree()
{
    const TreeViewState before = StateOf(TreeDept, TreeDeptModel);
    const int shown = frmDeptInfo->ShownDeptId();
    try {
        BuildDeptTree(DeptTreeStatement(), TreeDeptModel);
    } catch (...) {
        // A statement that fails leaves the tree empty.
        TreeDeptModel->Clear();
        throw;
    }
    ExpandAllBut(TreeDept, TreeDeptModel, before.collapsed);
    frmDeptInfo->ClearDept();
    const QModelIndex current = TreeDeptModel->IndexOfID(before.current);
    if (current.isValid())
        TreeDept->setCurrentIndex(current);
    if (frmDeptInfo->ShownDeptId() == 0 && shown > 0 && TreeDeptModel->IndexOfID(QString::number(shown)).isValid())
        frmDeptInfo->ShowDept(shown);
}

const pTreeRec* TfrmMain::SelectedTreeRec() const
{
    const QModelIndex node = TreeDept->currentIndex();
    if (TreeDeptModel->NodeCount() == 0 || !TreeDept->selectionModel()->isSelected(node))
        return nullptr;
    return TreeDeptModel->Record(node);
}

void TfrmMain::TreeDeptClick()
{
    const pTreeRec* record = SelectedTreeRec();
    if (!record || record->UpID == QLatin1String("0"))
        return;
    frmDeptInfo->ShowDept(record->ID.toInt());
}
