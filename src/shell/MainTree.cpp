#include "shell/Main.h"

#include "data/BookStatements.h"
#include "data/DeptTreeModel.h"
#include "ui/uPublic.h"
#include "ledger/uDeptInfo.h"
#include "platform/Conversions.h"

namespace {

// The IDs of the nodes the user collapsed, which a rebuild keeps collapsed.
QSet<RowId> CollapsedNodes(const QTreeView* view, const TDeptTreeModel* tree, const TDeptTreeFilter* shown)
{
    QSet<RowId> collapsed;
    for (int i = 0; i < tree->NodeCount(); ++i) {
        const QModelIndex node = shown->mapFromSource(tree->IndexAt(i));
        if (node.isValid() && shown->rowCount(node) > 0 && !view->isExpanded(node))
            collapsed.insert(tree->Record(tree->IndexAt(i))->ID);
    }
    return collapsed;
}

// Expands every node but those collapsed before, so that new nodes show their
// children as all nodes do at the first showing.
void ExpandAllBut(QTreeView* view, const TDeptTreeModel* tree, const TDeptTreeFilter* shown,
                  const QSet<RowId>& collapsed)
{
    for (int i = 0; i < tree->NodeCount(); ++i) {
        const QModelIndex node = shown->mapFromSource(tree->IndexAt(i));
        if (node.isValid() && shown->rowCount(node) > 0)
            view->setExpanded(node, !collapsed.contains(tree->Record(tree->IndexAt(i))->ID));
    }
}

} // namespace

// The tree is read again; the nodes keep their expanded state and the selected
// node stays current and selected. The finance window keeps its association
// while it is still in the tree, read again, and is reset otherwise.
void TfrmMain::LoadDeptTree()
{
    const QSet<RowId> collapsed =
        TreeDeptFilter->Filtering() ? m_collapsedBeforeFilter : CollapsedNodes(TreeDept, TreeDeptModel, TreeDeptFilter);
    const pTreeRec* selected = SelectedTreeRec();
    const RowId current = selected ? selected->ID : kNoRow;
    const RowId shown = frmDeptInfo->ShownDeptId();
    try {
        BuildDeptTree(DeptTreeStatement(), TreeDeptModel);
    } catch (...) {
        // A statement that fails leaves the tree empty.
        TreeDeptModel->Clear();
        throw;
    }
    ExpandTree(collapsed);
    frmDeptInfo->ClearDept();
    const QModelIndex node = TreeDeptFilter->IndexOfID(current);
    if (node.isValid())
        TreeDept->setCurrentIndex(node);
    if (frmDeptInfo->ShownDeptId() == kNoRow && shown != kNoRow && TreeDeptModel->IndexOfID(shown).isValid())
        frmDeptInfo->ShowDept(shown);
}

void TfrmMain::ExpandTree(const QSet<RowId>& collapsed)
{
    if (TreeDeptFilter->Filtering()) {
        m_collapsedBeforeFilter = collapsed;
        TreeDept->expandAll();
    } else {
        ExpandAllBut(TreeDept, TreeDeptModel, TreeDeptFilter, collapsed);
    }
}

const pTreeRec* TfrmMain::SelectedTreeRec() const
{
    const QModelIndex node = TreeDept->currentIndex();
    if (TreeDeptModel->NodeCount() == 0 || !TreeDept->selectionModel()->isSelected(node))
        return nullptr;
    return TreeDeptFilter->Record(node);
}

RowId TfrmMain::SelectedTreeDept() const
{
    const pTreeRec* record = SelectedTreeRec();
    return record && !record->IsType() ? record->ID : kNoRow;
}

void TfrmMain::TreeDeptClick()
{
    const RowId deptId = SelectedTreeDept();
    if (deptId != kNoRow)
        frmDeptInfo->ShowDept(deptId);
}

void TfrmMain::Edt_findDeptChange()
{
    const QString text = platform::Trim(Edt_findDept->text());
    if (text == TreeDeptFilter->Text())
        return;
    const QSet<RowId> collapsed =
        TreeDeptFilter->Filtering() ? m_collapsedBeforeFilter : CollapsedNodes(TreeDept, TreeDeptModel, TreeDeptFilter);
    TreeDeptFilter->SetText(text);
    ExpandTree(collapsed);
    SelectShownDept();
}

void TfrmMain::SelectShownDept()
{
    if (SelectedTreeRec())
        return;
    const QModelIndex node = TreeDeptFilter->IndexOfID(frmDeptInfo->ShownDeptId());
    if (node.isValid())
        TreeDept->setCurrentIndex(node);
}

void TfrmMain::Edt_findDeptEnter()
{
    const QModelIndex first = TreeDeptFilter->FirstAssociation();
    if (!first.isValid())
        return;
    TreeDept->setCurrentIndex(first);
    TreeDept->scrollTo(first);
    // Already current, the node was selected without a change to follow.
    if (frmDeptInfo->ShownDeptId() != SelectedTreeDept())
        TreeDeptClick();
}

void TfrmMain::Edt_findDeptEscape() { Edt_findDept->clear(); }
