/*
 * Runs the subject dictionary: lists subjects by name with their IDs, and drives the shared editor
 * frmWasteTypeEdit to add or change one. Each button prepares the editor with SetSubject, then
 * loops in EditSubject until the user confirms or cancels. Two questions can send the input back
 * to the editor: a name already used by another listed subject, and, for an existing subject, a
 * change of kind while entries use it. Only after that is the change written through Catalogue,
 * any refusal told, and the list reloaded. The list is also reloaded each time the form is shown.
 */
#include "subjects/uDicSubject.h"

#include "data/Catalogue.h"
#include "data/dbmodule.h"
#include "ui/uPublic.h"
#include "platform/Application.h"
#include "platform/BadgeIcon.h"
#include "platform/Conversions.h"
#include "subjects/uWasteItemEdit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TfrmDicSubject* frmDicSubject = nullptr;

TfrmDicSubject::TfrmDicSubject(QWidget* parent)
    : Form(parent), lb_subject(new platform::IdListBox(this)),
      btn_new(new QPushButton(QStringLiteral("新增"), this)),
      btn_modi(new QPushButton(QStringLiteral("修改"), this)),
      btn_close(new QPushButton(QStringLiteral("离开"), this)),
      m_sql(QStringLiteral("SELECT ID,NAME FROM T_WASTE_BOOK_TYPE"))
{
    setWindowTitle(QStringLiteral("科目字典"));
    QFont bold = lb_subject->font();
    bold.setBold(true);
    lb_subject->setFont(bold);
    // Sorting is off, so rows stay in the order the list was filled.
    lb_subject->setSortingEnabled(false);
    lb_subject->setAccessibleName(windowTitle());
    btn_new->setIcon(platform::BadgeIcon(QColor(0x2e, 0x8b, 0x57), platform::Glyph::Plus));
    btn_modi->setIcon(platform::BadgeIcon(QColor(0x1e, 0x6f, 0xb8), platform::Glyph::Pencil));
    btn_close->setIcon(platform::BadgeIcon(QColor(0xb0, 0x3a, 0x2e), platform::Glyph::Exit));
    for (QPushButton* button : {btn_new, btn_modi, btn_close})
        button->setAutoDefault(false);
    BuildLayout();

    platform::Application::On(btn_new, &QPushButton::clicked, this, [this] { btn_newClick(); });
    platform::Application::On(btn_modi, &QPushButton::clicked, this, [this] { btn_modiClick(); });
    platform::Application::On(btn_close, &QPushButton::clicked, this, [this] { btn_closeClick(); });
}

void TfrmDicSubject::BuildLayout()
{
    lb_subject->setFixedSize(220, 280);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btn_new);
    buttons->addWidget(btn_modi);
    buttons->addStretch();
    buttons->addWidget(btn_close);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lb_subject);
    layout->addLayout(buttons);
    // The window takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(lb_subject, btn_new);
    setTabOrder(btn_new, btn_modi);
    setTabOrder(btn_modi, btn_close);
}

void TfrmDicSubject::FormShow()
{
    ListSubjects();
    lb_subject->setFocus();
}

void TfrmDicSubject::ListSubjects() { FillIdNameList(m_sql, *lb_subject); }

QString TfrmDicSubject::StoredKind(const QString& id)
{
    // The ID goes into the statement as text; both callers pass a number converted with
    // QString::number. The shared DM->temQry is reused, and the first field of its result is read.
    OpenQuery(DM->temQry, QStringLiteral("SELECT IN_OUT FROM T_WASTE_BOOK_TYPE WHERE ID=") + id);
    return DM->temQry->Fields(0).AsString();
}

bool TfrmDicSubject::EditSubject(const QString& id, const QString& storedKind)
{
    // Each pass shows the editor. Cancel ends the loop with false.
    while (frmWasteTypeEdit->ShowModal() == platform::mrOk) {
        const QString name = frmWasteTypeEdit->SubjectName;
        const QString kind = frmWasteTypeEdit->SubjectInOut;
        // The name question comes first; the kind question is asked only once the name is
        // accepted.
        if (ConfirmedName(name, id) && ConfirmedKind(id, storedKind, kind))
            return true;
        // A No to either question puts the typed name and kind back into the editor before the
        // next pass.
        frmWasteTypeEdit->SetSubject(name, kind);
    }
    return false;
}

// Names are compared as listed: trimmed, without regard to case.
bool TfrmDicSubject::ConfirmedName(const QString& name, const QString& id) const
{
    // The trimmed typed name is compared with each listed name. The first other subject with that
    // name triggers the question, and that answer alone decides. A row is skipped as the subject's
    // own when its ID, as text, equals id. For a new subject id is empty, so every match counts:
    // typing " 会费收入 " while 会费收入 is listed asks the question.
    for (int row = 0; row < lb_subject->count(); ++row) {
        const bool sameName = lb_subject->item(row)->text().compare(platform::Trim(name), Qt::CaseInsensitive) == 0;
        if (sameName && QString::number(lb_subject->IdAt(row)) != id)
            return Confirmed(QStringLiteral("已有名为“%1”的科目，确实要再使用这个名称吗？").arg(platform::Trim(name)));
    }
    return true;
}

bool TfrmDicSubject::ConfirmedKind(const QString& id, const QString& storedKind, const QString& kind)
{
    // A new subject, with an empty ID, or an unchanged kind needs no question.
    if (id.isEmpty() || kind == storedKind)
        return true;
    OpenQuery(DM->temQry, QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE TYPEID=") + id);
    const int entries = DM->temQry->Fields(0).AsInteger();
    // Without entries the change passes silently. With 3 entries and a change from 收入 to 支出, the
    // question names 3, "收入" and "支出".
    return entries == 0
           || Confirmed(QStringLiteral("有%1笔流水帐目使用该科目，修改后这些帐目将由“%2”改为“%3”。确实要修改吗？")
                            .arg(entries)
                            .arg(storedKind, kind));
}

void TfrmDicSubject::btn_newClick()
{
    // A new subject starts as an expense. EditSubject gets an empty ID and kind, so only the name
    // question can be asked.
    frmWasteTypeEdit->SetSubject(QString(), QStringLiteral("支出"));
    if (!EditSubject(QString(), QString()))
        return;
    // Whatever AddSubject refuses is told, and the list is reloaded either way.
    TellRefusal(Catalogue::AddSubject(*DM->DB, frmWasteTypeEdit->SubjectName, frmWasteTypeEdit->SubjectInOut));
    ListSubjects();
}

void TfrmDicSubject::btn_modiClick()
{
    const QList<QListWidgetItem*> selected = lb_subject->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first selected row is used.
    const int row = lb_subject->row(selected.first());
    const RowId id = lb_subject->IdAt(row);
    Catalogue::OpenSubject(id);
    // The editor opens on the subject's stored kind, so that a new name alone
    // never turns an income subject into an expense one.
    const QString storedKind = StoredKind(QString::number(id));
    frmWasteTypeEdit->SetSubject(lb_subject->item(row)->text(), storedKind);
    if (!EditSubject(QString::number(id), storedKind))
        return;
    // The ID comes from the list row, not from the editor.
    TellRefusal(Catalogue::ModifySubject(*DM->DB, id, frmWasteTypeEdit->SubjectName, frmWasteTypeEdit->SubjectInOut));
    ListSubjects();
}

void TfrmDicSubject::btn_closeClick() { SetModalResult(platform::mrCancel); }
