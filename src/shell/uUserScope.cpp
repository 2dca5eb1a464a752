/*
 * Sets which associations a user manages: either the whole office, which is expressed as an empty
 * list, or a set of associations ticked in a tree. SetUser rebuilds the tree from the database
 * with the user's associations ticked, then picks the radio button by whether that list is empty.
 * The search field and the tree are enabled only while "指定社团" is chosen. Searching only hides
 * rows, so ticks on hidden rows survive and Ticked still reports them. OK collects the ticked IDs
 * into Depts and refuses a chosen scope with nothing ticked.
 */
#include "shell/uUserScope.h"

#include "data/BookStatements.h"
#include "data/dbmodule.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/db/Query.h"
#include "ui/uPublic.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Association items carry their row ID under this role and type items carry none. The code tells
// the two kinds of item apart by this.
constexpr int kIdRole = Qt::UserRole;
}

TfrmUserScope::TfrmUserScope(QWidget* parent)
    : Form(parent), rb_office(new QRadioButton(QStringLiteral("全部社团"), this)),
      rb_chosen(new QRadioButton(QStringLiteral("指定社团"), this)), Edt_find(new QLineEdit(this)),
      tv_depts(new QTreeWidget(this)), btn_OK(new QPushButton(QStringLiteral("确  定"), this)),
      btn_Cancel(new QPushButton(QStringLiteral("取  消"), this))
{
    setWindowTitle(QStringLiteral("社团范围"));
    Edt_find->setPlaceholderText(QStringLiteral("查找社团"));
    Edt_find->setClearButtonEnabled(true);
    tv_depts->setHeaderHidden(true);
    tv_depts->setMinimumSize(280, 320);
    tv_depts->setAccessibleName(QStringLiteral("社团"));

    auto* choice = new QHBoxLayout;
    choice->addWidget(rb_office);
    choice->addWidget(rb_chosen);
    choice->addStretch();
    auto* content = new QVBoxLayout;
    content->addLayout(choice);
    content->addWidget(Edt_find);
    content->addWidget(tv_depts);
    LayOut(content, {btn_OK, btn_Cancel});
    platform::SetTabOrder({rb_office, rb_chosen, Edt_find, tv_depts, btn_OK, btn_Cancel});

    // toggled fires on both checking and unchecking, so choosing rb_office, which unchecks
    // rb_chosen, disables both controls.
    const auto enableTree = [this] {
        Edt_find->setEnabled(rb_chosen->isChecked());
        tv_depts->setEnabled(rb_chosen->isChecked());
    };
    connect(rb_chosen, &QRadioButton::toggled, this, enableTree);
    connect(Edt_find, &QLineEdit::textChanged, this, [this](const QString& text) { Edt_findChange(text); });
    platform::Application::On(btn_OK, &QPushButton::clicked, this, [this] { btn_OKClick(); });
    platform::Application::On(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
}

void TfrmUserScope::SetUser(const QString& name, const std::vector<RowId>& depts)
{
    setWindowTitle(QStringLiteral("社团范围 - %1").arg(name));
    Edt_find->clear();
    FillTree(depts);
    (depts.empty() ? rb_office : rb_chosen)->setChecked(true);
    // setChecked emits no toggled signal when the button already has that state, so the enabled
    // state is set here directly rather than left to the connection.
    Edt_find->setEnabled(!depts.empty());
    tv_depts->setEnabled(!depts.empty());
    (depts.empty() ? rb_office : rb_chosen)->setFocus();
}

// Types at the top, their associations under them with a tick box each.
void TfrmUserScope::FillTree(const std::vector<RowId>& depts)
{
    tv_depts->clear();
    platform::db::Query rows(DM->DB);
    // If the query cannot be opened, the tree stays empty.
    if (!OpenQuery(&rows, DeptTreeStatement() + QStringLiteral(" ORDER BY UPID,ID")))
        return;
    QHash<RowId, QTreeWidgetItem*> types;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const RowId id = rows.FieldByName(QStringLiteral("ID")).AsInteger();
        const RowId up = rows.FieldByName(QStringLiteral("UPID")).AsInteger();
        const QString name = rows.FieldByName(QStringLiteral("NAME")).AsString();
        // Rows with UPID kNoRow are types. They get no ID and no tick box, and are kept by ID only
        // as parents.
        if (up == kNoRow) {
            types.insert(id, new QTreeWidgetItem(tv_depts, {name}));
            continue;
        }
        // A parent is found only if its type row was read before this one. Otherwise the
        // association goes to the top level, still with its ID and tick box.
        QTreeWidgetItem* type = types.value(up);
        auto* item = type ? new QTreeWidgetItem(type, {name}) : new QTreeWidgetItem(tv_depts, {name});
        item->setData(0, kIdRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The search runs over depts once per row. An ID in depts with no row in the query ticks
        // nothing, and so it is missing from the result after OK.
        const bool ticked = std::find(depts.begin(), depts.end(), id) != depts.end();
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
    tv_depts->expandAll();
}

void TfrmUserScope::Edt_findChange(const QString& text)
{
    // The text is trimmed, so blanks alone show everything. Matching is a case-insensitive
    // substring test: "团" shows 合唱团 and hides 足球协会.
    const QString wanted = text.trimmed();
    const auto matches = [&](const QTreeWidgetItem* item) {
        return wanted.isEmpty() || item->text(0).contains(wanted, Qt::CaseInsensitive);
    };
    for (int t = 0; t < tv_depts->topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = tv_depts->topLevelItem(t);
        if (top->data(0, kIdRole).isValid()) {  // an association whose type is gone
            top->setHidden(!matches(top));
            continue;
        }
        // A type stays visible when the search is empty or any of its children matches. The type's
        // own name is not tested, so searching for a type name hides it unless one of its
        // children's names also contains the text.
        bool anyShown = false;
        for (int d = 0; d < top->childCount(); ++d) {
            top->child(d)->setHidden(!matches(top->child(d)));
            anyShown = anyShown || matches(top->child(d));
        }
        top->setHidden(!wanted.isEmpty() && !anyShown);
    }
}

QTreeWidgetItem* TfrmUserScope::DeptItem(RowId id) const
{
    // Walks every item, hidden ones included, and returns the first one whose ID matches. Types
    // never match, since they carry no ID.
    for (QTreeWidgetItemIterator it(tv_depts); *it; ++it) {
        if ((*it)->data(0, kIdRole).isValid() && (*it)->data(0, kIdRole).toLongLong() == id)
            return *it;
    }
    return nullptr;
}

std::vector<RowId> TfrmUserScope::Ticked() const
{
    std::vector<RowId> ticked;
    // Items hidden by the search are counted too. IDs come in tree order.
    for (QTreeWidgetItemIterator it(tv_depts); *it; ++it) {
        if ((*it)->data(0, kIdRole).isValid() && (*it)->checkState(0) == Qt::Checked)
            ticked.push_back((*it)->data(0, kIdRole).toLongLong());
    }
    return ticked;
}

void TfrmUserScope::btn_OKClick()
{
    // With "全部社团" chosen, the result is empty whatever is ticked.
    Depts = rb_chosen->isChecked() ? Ticked() : std::vector<RowId>();
    if (rb_chosen->isChecked() && Depts.empty()) {
        ShowNotice(QStringLiteral("请至少勾选一个社团；如要管理全部社团，请选择“全部社团”。"), tv_depts);
        return;
    }
    SetModalResult(platform::mrOk);
}

void TfrmUserScope::btn_CancelClick() { SetModalResult(platform::mrCancel); }
