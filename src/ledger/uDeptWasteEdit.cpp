/*
 * Edits one cash-flow entry of an association and hands it back through Entry() once OK is
 * pressed. Call ClearWaste for a new entry or LoadWaste for a stored one before the form is shown,
 * because FormShow relies on the subject ID and name they leave behind. FormShow fills the subject
 * list, selects the subject and shows its income/expense kind. The scratch query DM->temQry is
 * reused by LoadWaste and cbo_Waste_typeChange. Files dropped on the form go to the receipt panel,
 * and Cancel closes without touching the entry.
 */
#include "ledger/uDeptWasteEdit.h"

#include "data/dbmodule.h"
#include "ui/uPublic.h"
#include "platform/Application.h"
#include "platform/Clock.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QMimeData>
#include <QHBoxLayout>
#include <QVBoxLayout>

TfrmDeptWasteEdit* frmDeptWasteEdit = nullptr;

TfrmDeptWasteEdit::TfrmDeptWasteEdit(QWidget* parent)
    : Form(parent), Edt_DeptName(new platform::UpperCaseEdit(this)),
      dtp_date(new platform::DatePicker(this)), Edt_AMOUNT(new platform::UpperCaseEdit(this)),
      cbo_Waste_type(new platform::IdComboBox(this)), Edt_Inout(new QLineEdit(this)),
      Memo1(new QPlainTextEdit(this)), receipts(new TReceiptPanel(this)),
      btn_OK(new QPushButton(QStringLiteral("O K"), this)),
      btn_Cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("社团财务流水帐信息编辑："));
    // The association name and the income/expense kind are only shown. The kind always comes from
    // the chosen subject's row.
    platform::MakeDisplayOnly(Edt_DeptName);
    platform::MakeDisplayOnly(Edt_Inout);
    // Tab leaves the remarks box instead of typing a tab, so the tab chain below can move on to
    // OK.
    Memo1->setTabChangesFocus(true);
    // Lets dragEnterEvent and dropEvent receive files dragged onto the form.
    setAcceptDrops(true);
    BuildLayout();

    // Only the user's choices: the program's own changes of the list must not
    // run the kind query while the list is being filled from the scratch query.
    platform::Application::On(cbo_Waste_type, &QComboBox::activated, this,
                              [this] { cbo_Waste_typeChange(); });
    platform::Application::On(btn_OK, &QPushButton::clicked, this, [this] { btn_OKClick(); });
    platform::Application::On(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
}

void TfrmDeptWasteEdit::BuildLayout()
{
    auto* fields = new QFormLayout;
    fields->addRow(platform::CaptionFor(Edt_DeptName, QStringLiteral("社团名称"), this), Edt_DeptName);
    fields->addRow(platform::CaptionFor(dtp_date, QStringLiteral("发生时间"), this), dtp_date);
    fields->addRow(platform::CaptionFor(Edt_AMOUNT, QStringLiteral("金额"), this), Edt_AMOUNT);
    fields->addRow(platform::CaptionFor(cbo_Waste_type, QStringLiteral("科目"), this), cbo_Waste_type);
    fields->addRow(platform::CaptionFor(Edt_Inout, QStringLiteral("收入\\支出"), this), Edt_Inout);
    fields->addRow(platform::CaptionFor(Memo1, QStringLiteral("备注"), this), Memo1);
    fields->addRow(platform::CaptionFor(receipts->lst_receipts, QStringLiteral("凭证"), this), receipts);
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    Edt_AMOUNT->setMinimumWidth(280);
    Memo1->setFixedHeight(90);

    LayOut(fields, {btn_OK, btn_Cancel});

    // The chain starts at the date because the two display-only fields take no input.
    setTabOrder(dtp_date, Edt_AMOUNT);
    setTabOrder(Edt_AMOUNT, cbo_Waste_type);
    setTabOrder(cbo_Waste_type, Memo1);
    setTabOrder(Memo1, btn_OK);
    setTabOrder(btn_OK, btn_Cancel);
    // The receipts after the buttons: Tab from the remarks still reaches OK.
    setTabOrder(btn_Cancel, receipts->lst_receipts);
    setTabOrder(receipts->lst_receipts, receipts->btn_add);
    setTabOrder(receipts->btn_add, receipts->btn_view);
}

void TfrmDeptWasteEdit::ClearWaste()
{
    // A new entry starts dated now.
    dtp_date->setDateTime(platform::Clock::Now());
    // The list may still be empty here. FormShow selects item 0 again, because typeId is kNoRow.
    cbo_Waste_type->setCurrentIndex(0);
    Edt_AMOUNT->clear();
    Edt_Inout->clear();
    Memo1->clear();
    // kNoRow is how FormShow tells a new entry from a loaded one.
    m_entry.typeId = kNoRow;
    m_loadedTypeName.clear();
    // kNoRow shows the receipt panel with no stored row, so only newly added files appear.
    receipts->ShowRow(QStringLiteral("T_WASTE_BOOK"), kNoRow);
    dtp_date->setFocus();
}

void TfrmDeptWasteEdit::LoadWaste(const QString& id)
{
    // The fields are read at once because cbo_Waste_typeChange reuses the same query object.
    platform::db::Query* query = DM->temQry;
    OpenQuery(query, QStringLiteral("SELECT A.DATE,A.AMOUNT,A.TYPEID,B.NAME AS TYPENAME,B.IN_OUT,"
                                    "A.MEMO1 FROM T_WASTE_BOOK A,T_WASTE_BOOK_TYPE B "
                                    "WHERE A.TYPEID=B.ID AND A.ID=")
                         + id);
    dtp_date->setDateTime(query->FieldByName(QStringLiteral("DATE")).AsDateTime());
    // The loaded subject's ID marks the entry as loaded. Its name is what FormShow uses to select
    // it. The in/out field is filled by FormShow, not from IN_OUT here.
    m_entry.typeId = query->FieldByName(QStringLiteral("TYPEID")).AsInteger();
    m_loadedTypeName = query->FieldByName(QStringLiteral("TYPENAME")).AsString();
    Edt_AMOUNT->setText(query->FieldByName(QStringLiteral("AMOUNT")).AsString());
    Memo1->setPlainText(query->FieldByName(QStringLiteral("MEMO1")).AsString());
    // The receipts stored for this entry's row of T_WASTE_BOOK.
    receipts->ShowRow(QStringLiteral("T_WASTE_BOOK"), id.toInt());
    dtp_date->setFocus();
}

void TfrmDeptWasteEdit::FormShow()
{
    // The list is rebuilt each time the form is shown, from every row of T_WASTE_BOOK_TYPE.
    FillIdNameList(QStringLiteral("SELECT ID,NAME FROM T_WASTE_BOOK_TYPE "), *cbo_Waste_type);
    // A loaded entry's subject is found by its name; a stored name with blanks
    // around it matches no (trimmed) item and leaves the subject to be chosen.
    cbo_Waste_type->setCurrentIndex(m_entry.typeId == kNoRow ? 0 : cbo_Waste_type->findText(m_loadedTypeName));
    // Called directly because the activated signal fires only on the user's choices.
    cbo_Waste_typeChange();
}

void TfrmDeptWasteEdit::cbo_Waste_typeChange()
{
    // The index is -1 when no subject is selected, for example after an unmatched loaded name.
    if (cbo_Waste_type->currentIndex() < 0) {
        Edt_Inout->clear();
        return;
    }
    platform::db::Query* query = DM->temQry;
    // The kind of the subject whose ID the current item carries.
    OpenQuery(query, QStringLiteral("SELECT IN_OUT FROM T_WASTE_BOOK_TYPE WHERE ID=")
                         + QString::number(cbo_Waste_type->SelectedId()));
    // Column 0 is IN_OUT, the only column selected.
    Edt_Inout->setText(query->Fields(0).AsString());
}

void TfrmDeptWasteEdit::btn_OKClick()
{
    // An empty optional means the text did not read as an amount. The user is sent back to the
    // amount field.
    const std::optional<platform::Money> amount = platform::Money::FromText(Edt_AMOUNT->text());
    if (!amount) {
        ShowNotice(QStringLiteral("价值不正确！"), Edt_AMOUNT);
        return;
    }
    // A subject is needed before the entry can be accepted.
    if (cbo_Waste_type->currentIndex() < 0) {
        ShowNotice(QStringLiteral("请选择科目！"), cbo_Waste_type);
        return;
    }
    // Only the date part of the picker is kept. m_entry is written only here, and only after both
    // checks pass.
    m_entry.date = dtp_date->date();
    m_entry.amount = *amount;
    m_entry.typeId = cbo_Waste_type->SelectedId();
    m_entry.memo = Memo1->toPlainText();
    // The receipts the panel returns from Added(), not those already stored for the row.
    m_entry.receipts = receipts->Added();
    SetModalResult(platform::mrOk);
}

void TfrmDeptWasteEdit::dragEnterEvent(QDragEnterEvent* event)
{
    // The drag is accepted only when it carries files the receipt panel picks out. Otherwise the
    // drop is refused.
    if (!TReceiptPanel::DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmDeptWasteEdit::dropEvent(QDropEvent* event)
{
    const QStringList files = TReceiptPanel::DroppedFiles(event->mimeData());
    // The same file list the drag was accepted for is passed to the receipt panel.
    event->acceptProposedAction();
    platform::Application::Guard([&] { receipts->AddFiles(files); });
}

// Cancel leaves m_entry as it was.
void TfrmDeptWasteEdit::btn_CancelClick() { SetModalResult(platform::mrCancel); }

