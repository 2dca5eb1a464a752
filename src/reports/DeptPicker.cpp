/*
 * Fills an IdComboBox with "全部社团", then each type of the association tree with its associations
 * under it. Each association's depth is stored in kLevelRole, which IndentedByLevel reads to
 * indent both the drop-down list and the completer popup. Type entries carry kTypeRole and a bold
 * font, and with Types::Headings they are also disabled. Resolve turns typed text into an entry;
 * OnlyEntryNamed finds it and skips disabled entries.
 */
#include "reports/DeptPicker.h"

#include "data/BookStatements.h"
#include "data/DeptTreeModel.h"
#include "ui/uPublic.h"
#include "platform/Conversions.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <functional>

namespace {

// Type entries never set kLevelRole, so toInt gives them level 0 and they stand at the left edge.
const int kTypeRole = Qt::UserRole + 1;
const int kLevelRole = Qt::UserRole + 2;
const int kIndent = 18;

// Draws each entry indented by its level, so that associations stand under
// their type's entry.
class IndentedByLevel : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented = option;
        // An entry at level 2, for example, starts 2 × 18 = 36 pixels further right.
        indented.rect.setLeft(option.rect.left() + kIndent * index.data(kLevelRole).toInt());
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The hint is widened by the same amount, so the indented text is not clipped.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(kIndent * index.data(kLevelRole).toInt(), 0);
    }
};

// The one entry that can be chosen with this text; -1 when none or several
// have it.
int OnlyEntryNamed(const QComboBox& picker, const QString& text)
{
    int found = -1;
    for (int index = 0; index < picker.count(); ++index) {
        // Disabled headings never match, so in Headings mode a type's name typed by hand is
        // refused.
        const bool enabled = picker.model()->flags(picker.model()->index(index, 0)) & Qt::ItemIsEnabled;
        if (picker.itemText(index) != text || !enabled)
            continue;
        // A second match ends the search at once with -1.
        if (found >= 0)
            return -1;
        found = index;
    }
    return found;
}

} // namespace

TDeptPicker::TDeptPicker(Types types, QWidget* parent) : IdComboBox(parent), m_types(types)
{
    CompleteAnyPart();
    setMinimumContentsLength(16);
    setMaxVisibleItems(20);
    setItemDelegate(new IndentedByLevel(this));
    // The completer's popup is a separate view and needs its own delegate to be indented too.
    completer()->popup()->setItemDelegate(new IndentedByLevel(this));
}

void TDeptPicker::Fill()
{
    // The ID is taken before ClearItems empties the list; with nothing chosen, kNoRow is used,
    // which selects "全部社团".
    const RowId chosen = currentIndex() >= 0 ? SelectedId() : kNoRow;
    TDeptTreeModel tree;
    BuildDeptTree(DeptTreeStatement(), &tree);
    ClearItems();
    AddItem(QStringLiteral("全部社团"), kNoRow);
    for (int row = 0; row < tree.rowCount(); ++row) {
        const QModelIndex type = tree.index(row, 0);
        AddType(platform::Trim(tree.Record(type)->Name), tree.Record(type)->ID);
        // Associations under associations, which only irregular rows make,
        // stand further in.
        std::function<void(const QModelIndex&, int)> addUnder = [&](const QModelIndex& parent, int level) {
            for (int child = 0; child < tree.rowCount(parent); ++child) {
                const QModelIndex node = tree.index(child, 0, parent);
                AddAssociation(platform::Trim(tree.Record(node)->Name), tree.Record(node)->ID, level);
                addUnder(node, level + 1);
            }
        };
        // Associations directly under a type are at level 1, and each deeper level adds one.
        addUnder(type, 1);
    }
    // When the remembered ID no longer exists, the first entry, "全部社团", is chosen.
    if (!SelectId(chosen))
        setCurrentIndex(0);
    // The list is as wide as its longest name stands in, beyond the box's width.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + view()->verticalScrollBar()->sizeHint().width());
}

void TDeptPicker::AddType(const QString& name, RowId id)
{
    const bool choosable = m_types == Types::Choosable;
    // With Choosable, the suffix becomes part of the entry's text, so OnlyEntryNamed matches only
    // the full text with the suffix.
    AddItem(choosable ? name + QStringLiteral("（全部社团）") : name, id);
    const int index = count() - 1;
    setItemData(index, true, kTypeRole);
    QFont bold = font();
    bold.setBold(true);
    setItemData(index, bold, Qt::FontRole);
    if (!choosable)
        qobject_cast<QStandardItemModel*>(model())->item(index)->setFlags(Qt::NoItemFlags);
}

void TDeptPicker::AddAssociation(const QString& name, RowId id, int level)
{
    AddItem(name, id);
    setItemData(count() - 1, level, kLevelRole);
}

bool TDeptPicker::TypeChosen() const { return currentIndex() >= 0 && itemData(currentIndex(), kTypeRole).toBool(); }

bool TDeptPicker::Resolve()
{
    const QString text = platform::Trim(currentText());
    int found = -1;
    // An empty text chooses index 0, "全部社团".
    if (text.isEmpty())
        found = 0;
    else if (currentIndex() >= 0 && itemText(currentIndex()) == text)
        found = currentIndex();
    else
        found = OnlyEntryNamed(*this, text);
    if (found < 0) {
        ShowNotice(QStringLiteral("请从列表中选择社团！"), this);
        return false;
    }
    setCurrentIndex(found);
    // The edit text is replaced by the entry's own text, which drops the spaces that Trim ignored.
    setEditText(itemText(found));
    return true;
}
