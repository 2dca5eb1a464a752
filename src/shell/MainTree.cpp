#include "shell/Main.h"

#include "data/BookStatements.h"
#include "data/DeptTreeModel.h"
#include "data/uPublic.h"
#include "ledger/uDeptInfo.h"

#include <QSet>

namespace {

// The IDs of the nodes the user collapsed, which a rebuild keeps collapsed.
QSet<QString> CollapsedNodes(const QTreeView* view, const TDeptTreeModel* tree)
{
    QSet<QString> collapsed;
    for (int i = 0; i < tree->NodeCount(); ++i) {
        const QModelIndex node = tree->IndexAt(i);
        if (tree->rowCount(node) > 0 && !view->isExpanded(node))
            collapsed.insert(tree->Record(node)->ID);
    }
    return collapsed;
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

// The tree is read again; the nodes keep their expanded state and the selected
// node stays current and selected. The finance window keeps its association
// while it is still in the tree, read again, and is reset otherwise.
void TfrmMain::LoadDeptTree()
{
    const QSet<QString> collapsed = CollapsedNodes(TreeDept, TreeDeptModel);
    const pTreeRec* selected = SelectedTreeRec();
    const QString current = selected ? selected->ID : QString();
    const int shown = frmDeptInfo->ShownDeptId();
    try {
        BuildDeptTree(DeptTreeStatement(), TreeDeptModel);
    } catch (...) {
        // A statement that fails leaves the tree empty.
        TreeDeptModel->Clear();
        throw;
    }
    ExpandAllBut(TreeDept, TreeDeptModel, collapsed);
    frmDeptInfo->ClearDept();
    const QModelIndex node = TreeDeptModel->IndexOfID(current);
    if (node.isValid())
        TreeDept->setCurrentIndex(node);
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
