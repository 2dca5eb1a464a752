/*
 * Edits one T_DEPT row's data in a grid of captioned fields above OK and Cancel buttons. SetDept
 * or ReadDept fills the fields, but each keeps only the type's ID in m_dept, because the type list
 * is filled later, in FormShow, which then selects that ID or the first type. So one of them has
 * to run before the form is shown if the stored type is to be selected. On OK, a non-empty name
 * and a selected type are required; only then is every field copied into m_dept and the form
 * closed with mrOk. Cancel closes it with m_dept left as it was.
 */
#include "catalogue/uDeptEdit.h"

#include "data/dbmodule.h"
#include "ui/uPublic.h"
#include "platform/Application.h"
#include "platform/Desktop.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TfrmDeptEdit* frmDeptEdit = nullptr;

namespace {

// The field captions of the editor sit on a sky-blue ground, as tall as a
// one-line field.
QLabel* Caption(QWidget* field, const QString& text, int height)
{
    // The height comes in from the constructor as the taller of the name edit's and the type
    // list's size hints. That keeps each caption level with the one-line field beside it.
    QLabel* label = platform::CaptionFor(field, text);
    label->setFixedHeight(height);
    label->setStyleSheet(QStringLiteral("QLabel { background-color: #A6CAF0; color: black;"
                                        " padding: 2px 6px; }"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void MakeBold(QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

} // namespace

TfrmDeptEdit::TfrmDeptEdit(QWidget* parent)
    : Form(parent), Edt_name(new platform::UpperCaseEdit(this)),
      cbo_DeptType(new platform::IdComboBox(this)), dtp_found(new platform::DatePicker(this)),
      Edt_Manager(new platform::UpperCaseEdit(this)), Edt_Manager_Tel(new platform::UpperCaseEdit(this)),
      Memo1(new QPlainTextEdit(this)), btn_OK(new QPushButton(QStringLiteral("O K"), this)),
      btn_Cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("社团信息编辑："));
    for (QWidget* edit : {static_cast<QWidget*>(Edt_name), static_cast<QWidget*>(Edt_Manager),
                          static_cast<QWidget*>(Edt_Manager_Tel)})
        MakeBold(edit);
    cbo_DeptType->setEditable(false);
    cbo_DeptType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbo_DeptType->setMinimumContentsLength(12);
    Memo1->setTabChangesFocus(true);
    // Five text lines, plus 12 px for the frame and margins.
    Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 5 + 12);
    for (QPushButton* button : {btn_OK, btn_Cancel}) {
        // With neither button set as a default, Enter in a field presses neither OK nor Cancel.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumWidth(80);
    }

    // Every caption gets this height, including the one beside the five-line description. In the
    // grid, that caption is top-aligned instead of being stretched.
    const int captionHeight = qMax(Edt_name->sizeHint().height(), cbo_DeptType->sizeHint().height());
    const auto caption = [captionHeight](QWidget* field, const QString& text) {
        return Caption(field, text, captionHeight);
    };
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(8);
    fields->addWidget(caption(Edt_name, QStringLiteral("社团名称")), 0, 0);
    // The name and the description span columns 1 to 3. Columns 1 and 3 take all of the extra
    // width, so the caption columns stay at their natural width.
    fields->addWidget(Edt_name, 0, 1, 1, 3);
    fields->addWidget(caption(cbo_DeptType, QStringLiteral("类别")), 1, 0);
    fields->addWidget(cbo_DeptType, 1, 1);
    fields->addWidget(caption(dtp_found, QStringLiteral("成立时间")), 1, 2);
    fields->addWidget(dtp_found, 1, 3);
    fields->addWidget(caption(Edt_Manager, QStringLiteral("负责人")), 2, 0);
    fields->addWidget(Edt_Manager, 2, 1);
    fields->addWidget(caption(Edt_Manager_Tel, QStringLiteral("联系方式")), 2, 2);
    fields->addWidget(Edt_Manager_Tel, 2, 3);
    fields->addWidget(caption(Memo1, QStringLiteral("社团简介")), 3, 0, Qt::AlignTop);
    fields->addWidget(Memo1, 3, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    QVBoxLayout* layout = LayOut(fields, {btn_OK, btn_Cancel});
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(14);

    // The tab order follows the grid row by row, left to right, and ends on the two buttons.
    setTabOrder(Edt_name, cbo_DeptType);
    setTabOrder(cbo_DeptType, dtp_found);
    setTabOrder(dtp_found, Edt_Manager);
    setTabOrder(Edt_Manager, Edt_Manager_Tel);
    setTabOrder(Edt_Manager_Tel, Memo1);
    setTabOrder(Memo1, btn_OK);
    setTabOrder(btn_OK, btn_Cancel);

    platform::Application::On(btn_OK, &QPushButton::clicked, this, [this] { btn_OKClick(); });
    platform::Application::On(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
}

void TfrmDeptEdit::SetDept(const Association& dept)
{
    Edt_name->setText(dept.name);
    // Only the ID is stored here. The type list is filled in FormShow, so selecting the type now
    // would search an empty list.
    m_dept.typeId = dept.typeId;
    Edt_Manager->setText(dept.manager);
    Edt_Manager_Tel->setText(dept.managerTel);
    Memo1->setPlainText(dept.basicThing);
    // The date is given a time of midnight, and btn_OKClick reads back only the date.
    dtp_found->setDateTime(QDateTime(dept.foundDate, QTime(0, 0)));
}

void TfrmDeptEdit::ReadDept(RowId id)
{
    // The ID goes in as a number, so the statement needs no quoting.
    m_sql = QStringLiteral("SELECT NAME,UPID,MANAGER,MANAGER_TEL,BASIC_THING,FOUND_DATE FROM T_DEPT WHERE ID=")
            + QString::number(id);
    // The query is the shared DM->temQry. The Close at the end leaves it free for other users.
    platform::db::Query* query = DM->temQry;
    OpenQuery(query, m_sql);
    Edt_name->setText(query->FieldByName(QStringLiteral("NAME")).AsString());
    // The row's UPID is its type: another T_DEPT row, which FormShow lists among the rows whose
    // UPID is 0.
    m_dept.typeId = query->FieldByName(QStringLiteral("UPID")).AsInteger();
    Edt_Manager->setText(query->FieldByName(QStringLiteral("MANAGER")).AsString());
    Edt_Manager_Tel->setText(query->FieldByName(QStringLiteral("MANAGER_TEL")).AsString());
    Memo1->setPlainText(query->FieldByName(QStringLiteral("BASIC_THING")).AsString());
    dtp_found->setDateTime(query->FieldByName(QStringLiteral("FOUND_DATE")).AsDateTime());
    query->Close();
}

void TfrmDeptEdit::FormShow()
{
    // The list is refilled on every showing, so types added meanwhile appear.
    FillIdNameList(QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE UPID=0"), *cbo_DeptType);
    // With kNoRow the first type is chosen. If the list is empty, the index stays -1, and OK then
    // refuses to accept.
    if (m_dept.typeId != kNoRow)
        cbo_DeptType->SelectId(m_dept.typeId);
    else
        cbo_DeptType->setCurrentIndex(0);
}

void TfrmDeptEdit::btn_OKClick()
{
    // Only a wholly empty name is refused, and the notice points at the name field.
    if (Edt_name->text().isEmpty()) {
        ShowNotice(QStringLiteral("不能输入空值！"), Edt_name);
        return;
    }
    // Only a stored type missing from the list leaves nothing selected; the
    // association must not be written without a type.
    if (cbo_DeptType->currentIndex() < 0) {
        ShowNotice(QStringLiteral("请选择社团类别！"), cbo_DeptType);
        return;
    }
    // The fields are copied only after both checks pass, so a refused OK leaves Dept() unchanged.
    m_dept.name = Edt_name->text();
    m_dept.typeId = cbo_DeptType->SelectedId();
    m_dept.manager = Edt_Manager->text();
    m_dept.managerTel = Edt_Manager_Tel->text();
    m_dept.basicThing = Memo1->toPlainText();
    m_dept.foundDate = dtp_found->date();
    SetModalResult(platform::mrOk);
}

// m_dept keeps whatever SetDept, ReadDept or an earlier OK put there.
void TfrmDeptEdit::btn_CancelClick() { SetModalResult(platform::mrCancel); }
