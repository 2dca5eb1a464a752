#pragma once

#include "data/Records.h"
#include "ledger/ReceiptPanel.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <QPlainTextEdit>
#include <QPushButton>

// The fixed-asset editor: checks the input and hands it back as an Asset (its
// name, condition, value, remarks and date; the window sets its IDs).
class TfrmDeptFixedEdit : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmDeptFixedEdit(QWidget* parent = nullptr);

    void ClearFixed();
    void LoadFixed(const QString& id);
    void btn_OKClick();
    void btn_CancelClick();

    // The asset OK accepted: written only by OK.
    Asset FixedAsset() const { return m_asset; }

    platform::UpperCaseEdit* Edt_DeptName;
    platform::UpperCaseEdit* Edt_Name;
    platform::UpperCaseEdit* Edt_Price;
    QComboBox* cbo_Status;
    platform::DatePicker* dtp_begin_use;
    QPlainTextEdit* Memo1;
    TReceiptPanel* receipts;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;

protected:
    // A file dropped on the editor is added as a receipt.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildLayout();

    Asset m_asset;
};

extern TfrmDeptFixedEdit* frmDeptFixedEdit;
