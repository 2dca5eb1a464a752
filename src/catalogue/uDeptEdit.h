#pragma once

#include "data/Records.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QPushButton>

// The association editor: collects one association's data for a new or
// changed association and hands it back as an Association (the window sets
// its ID).
class TfrmDeptEdit : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmDeptEdit(QWidget* parent = nullptr);

    // Shows the association's data; a type of kNoRow selects the first type.
    void SetDept(const Association& dept);
    void ReadDept(RowId id);
    void btn_OKClick();
    void btn_CancelClick();

    // The association OK accepted; until then its type is the one to select.
    Association Dept() const { return m_dept; }

    platform::UpperCaseEdit* Edt_name;
    platform::IdComboBox* cbo_DeptType;
    platform::DatePicker* dtp_found;
    platform::UpperCaseEdit* Edt_Manager;
    platform::UpperCaseEdit* Edt_Manager_Tel;
    QPlainTextEdit* Memo1;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;

protected:
    void FormShow() override;

private:
    QString m_sql;
    Association m_dept;
};

extern TfrmDeptEdit* frmDeptEdit;
