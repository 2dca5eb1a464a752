#include "subjects/uDicSubject.h"

#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "data/uPublic.h"
#include "platform/Application.h"
#include "platform/BadgeIcon.h"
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
    OpenQuery(DM->temQry, QStringLiteral("SELECT IN_OUT FROM T_WASTE_BOOK_TYPE WHERE ID=") + id);
    return DM->temQry->Fields(0).AsString();
}

void TfrmDicSubject::btn_newClick()
{
    frmWasteTypeEdit->SetSubject(QString(), QStringLiteral("支出"));
    if (frmWasteTypeEdit->ShowModal() != platform::mrOk)
        return;
    FinanceItem->AddSubject(frmWasteTypeEdit->SubjectName, frmWasteTypeEdit->SubjectInOut);
    ListSubjects();
}

void TfrmDicSubject::btn_modiClick()
{
    const QList<QListWidgetItem*> selected = lb_subject->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = lb_subject->row(selected.first());
    const QString id = QString::number(lb_subject->IdAt(row));
    // The editor opens on the subject's stored kind, so that a new name alone
    // never turns an income subject into an expense one.
    frmWasteTypeEdit->SetSubject(lb_subject->item(row)->text(), StoredKind(id));
    if (frmWasteTypeEdit->ShowModal() != platform::mrOk)
        return;
    FinanceItem->ModifySubject(id, frmWasteTypeEdit->SubjectName, frmWasteTypeEdit->SubjectInOut);
    ListSubjects();
}

void TfrmDicSubject::btn_closeClick() { SetModalResult(platform::mrCancel); }
