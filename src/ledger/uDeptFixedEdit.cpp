/*
 * A modal editor for one fixed asset. Before ShowModal, the caller fills Edt_DeptName and then
 * calls ClearFixed for a new asset or LoadFixed for an existing one. btn_OKClick checks the name
 * and the value, copies the fields and the newly added receipt files into m_asset, and ends the
 * dialog with mrOk. The caller reads the result through FixedAsset and sets the asset's IDs
 * itself. Files dropped anywhere on the window go to the receipt panel, in the same way as its own
 * add button.
 */
#include "ledger/uDeptFixedEdit.h"

#include "data/dbmodule.h"
#include "ui/uPublic.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Conversions.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QMimeData>
#include <QHBoxLayout>
#include <QVBoxLayout>

TfrmDeptFixedEdit* frmDeptFixedEdit = nullptr;

TfrmDeptFixedEdit::TfrmDeptFixedEdit(QWidget* parent)
    : Form(parent), Edt_DeptName(new platform::UpperCaseEdit(this)),
      Edt_Name(new platform::UpperCaseEdit(this)), Edt_Price(new platform::UpperCaseEdit(this)),
      cbo_Status(new QComboBox(this)), dtp_begin_use(new platform::DatePicker(this)),
      Memo1(new QPlainTextEdit(this)), receipts(new TReceiptPanel(this)),
      btn_OK(new QPushButton(QStringLiteral("O K"), this)),
      btn_Cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("社团固定资产信息编辑："));
    // The association's name is shown here but is not part of the asset: the caller sets it before
    // each showing.
    platform::MakeDisplayOnly(Edt_DeptName);
    // ClearFixed selects index 0, so a new asset starts as "新品".
    cbo_Status->addItems({QStringLiteral("新品"), QStringLiteral("良好"), QStringLiteral("堪用"),
                          QStringLiteral("报废")});
    Memo1->setTabChangesFocus(true);
    // The whole editor accepts drops, not only the receipt list; dragEnterEvent decides which
    // drags to take.
    setAcceptDrops(true);
    BuildLayout();

    platform::Application::On(btn_OK, &QPushButton::clicked, this, [this] { btn_OKClick(); });
    platform::Application::On(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
}

void TfrmDeptFixedEdit::BuildLayout()
{
    auto* fields = new QFormLayout;
    fields->addRow(platform::CaptionFor(Edt_DeptName, QStringLiteral("社团名称"), this), Edt_DeptName);
    fields->addRow(platform::CaptionFor(Edt_Name, QStringLiteral("名称"), this), Edt_Name);
    fields->addRow(platform::CaptionFor(Edt_Price, QStringLiteral("价值"), this), Edt_Price);
    fields->addRow(platform::CaptionFor(cbo_Status, QStringLiteral("状态"), this), cbo_Status);
    fields->addRow(platform::CaptionFor(dtp_begin_use, QStringLiteral("启用时间"), this), dtp_begin_use);
    fields->addRow(platform::CaptionFor(Memo1, QStringLiteral("备注"), this), Memo1);
    fields->addRow(platform::CaptionFor(receipts->lst_receipts, QStringLiteral("凭证"), this), receipts);
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    Edt_Name->setMinimumWidth(280);
    Memo1->setFixedHeight(90);

    LayOut(fields, {btn_OK, btn_Cancel});

    // Edt_DeptName is display-only and is left out of the tab chain, which starts at the name.
    setTabOrder(Edt_Name, Edt_Price);
    setTabOrder(Edt_Price, cbo_Status);
    setTabOrder(cbo_Status, dtp_begin_use);
    setTabOrder(dtp_begin_use, Memo1);
    setTabOrder(Memo1, btn_OK);
    setTabOrder(btn_OK, btn_Cancel);
    // The receipts after the buttons: Tab from the remarks still reaches OK.
    setTabOrder(btn_Cancel, receipts->lst_receipts);
    setTabOrder(receipts->lst_receipts, receipts->btn_add);
    setTabOrder(receipts->btn_add, receipts->btn_view);
}

void TfrmDeptFixedEdit::ClearFixed()
{
    // A new asset's start-of-use date defaults to the current time.
    dtp_begin_use->setDateTime(platform::Clock::Now());
    cbo_Status->setCurrentIndex(0);
    Edt_Price->clear();
    Edt_Name->clear();
    Memo1->clear();
    // kNoRow clears both the stored receipts and any files added while the editor was last open.
    receipts->ShowRow(QStringLiteral("T_FIXED_ASSETS"), kNoRow);
    Edt_Name->setFocus();
}

void TfrmDeptFixedEdit::LoadFixed(const QString& id)
{
    platform::db::Query* query = DM->temQry;
    OpenQuery(query, QStringLiteral("SELECT A.ID,A.NAME,A.BEGIN_USE_DATE,A.STATUS,A.FIRST_PRICE,"
                                    "A.NOW_PRICE,A.MEMO1 FROM T_FIXED_ASSETS A WHERE A.ID=")
                         + id);
    // The fields come from the first row of the result, the asset with the given ID.
    dtp_begin_use->setDateTime(query->FieldByName(QStringLiteral("BEGIN_USE_DATE")).AsDateTime());
    Edt_Name->setText(query->FieldByName(QStringLiteral("NAME")).AsString());
    // A stored condition that is none of the items leaves no item selected.
    cbo_Status->setCurrentIndex(
        cbo_Status->findText(query->FieldByName(QStringLiteral("STATUS")).AsString()));
    Edt_Price->setText(query->FieldByName(QStringLiteral("FIRST_PRICE")).AsString());
    Memo1->setPlainText(query->FieldByName(QStringLiteral("MEMO1")).AsString());
    // The receipts are looked up by the numeric form of the same ID.
    receipts->ShowRow(QStringLiteral("T_FIXED_ASSETS"), id.toInt());
    Edt_Name->setFocus();
}

void TfrmDeptFixedEdit::btn_OKClick()
{
    // A name that is blank after trimming is refused. The notice returns the focus to the name
    // field, and the dialog stays open.
    if (platform::Trim(Edt_Name->text()).isEmpty()) {
        ShowNotice(QStringLiteral("信息填写不完整！"), Edt_Name);
        return;
    }
    // An empty optional means the text is not a valid amount; the value field then gets the focus.
    const std::optional<platform::Money> value = platform::Money::FromText(Edt_Price->text());
    if (!value) {
        ShowNotice(QStringLiteral("价值不正确！"), Edt_Price);
        return;
    }
    m_asset.date = dtp_begin_use->date();
    m_asset.value = *value;
    // With no item selected, as LoadFixed leaves it for an unknown stored condition, the status is
    // a null text.
    m_asset.status = cbo_Status->currentIndex() < 0 ? QString() : cbo_Status->currentText();
    m_asset.name = Edt_Name->text();
    m_asset.memo = Memo1->toPlainText();
    // Only the newly added files go with the asset; the stored receipts are not part of it.
    m_asset.receipts = receipts->Added();
    // m_asset is written only on this path, so Cancel leaves FixedAsset as the last accepted
    // asset.
    SetModalResult(platform::mrOk);
}

void TfrmDeptFixedEdit::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is accepted only if it brings at least one local file. Otherwise the drop is not
    // offered.
    if (!TReceiptPanel::DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmDeptFixedEdit::dropEvent(QDropEvent* event)
{
    const QStringList files = TReceiptPanel::DroppedFiles(event->mimeData());
    event->acceptProposedAction();
    // The adding runs inside Application::Guard, the same wrapper FinishFoundTotals uses to
    // rethrow a job's failure.
    platform::Application::Guard([&] { receipts->AddFiles(files); });
}

void TfrmDeptFixedEdit::btn_CancelClick() { SetModalResult(platform::mrCancel); }

