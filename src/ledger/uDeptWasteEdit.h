#pragma once

#include "data/Records.h"
#include "ledger/ReceiptPanel.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <QPlainTextEdit>
#include <QPushButton>

// The cash-flow entry editor: checks the amount and hands the entry back as a
// CashEntry (its date, subject, amount and remarks; the window sets its IDs).
class TfrmDeptWasteEdit : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmDeptWasteEdit(QWidget* parent = nullptr);

    void ClearWaste();
    void LoadWaste(const QString& id);
    void cbo_Waste_typeChange();
    void btn_OKClick();
    void btn_CancelClick();

    // The entry OK accepted: written only by OK. Its subject is the loaded
    // entry's until then (none after ClearWaste).
    CashEntry Entry() const { return m_entry; }
    // The name of the loaded entry's subject; empty after ClearWaste.
    QString WasteTypeName() const { return m_loadedTypeName; }

    platform::UpperCaseEdit* Edt_DeptName;
    platform::DatePicker* dtp_date;
    platform::UpperCaseEdit* Edt_AMOUNT;
    platform::IdComboBox* cbo_Waste_type;
    QLineEdit* Edt_Inout;
    QPlainTextEdit* Memo1;
    TReceiptPanel* receipts;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;

protected:
    // A file dropped on the editor is added as a receipt.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void FormShow() override;

private:
    void BuildLayout();

    CashEntry m_entry;
    // The loaded entry's subject's name, by which FormShow selects it.
    QString m_loadedTypeName;
};

extern TfrmDeptWasteEdit* frmDeptWasteEdit;
