#pragma once

#include "data/Audit.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableView>

class AuditRecords;

// "操作日志": the audit trail, newest first, narrowed by a date range, a user,
// an association and a table. Each record shows its table's Chinese name and
// its change in words ("金额：50 → 80"); the CSV export keeps the whole record,
// the table's stored name and the values before and after as stored included.
class TfrmAuditLog : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmAuditLog(QWidget* parent = nullptr);

    // Reads the records the criteria select.
    void btn_queryClick();
    void btn_csvClick();
    void btn_excelClick();
    void btn_closeClick();

    // The criteria as chosen.
    Audit::Filter Criteria() const;

    QCheckBox* cb_date;
    platform::DatePicker* DTP_begin;
    platform::DatePicker* DTP_End;
    QComboBox* cbo_user;
    platform::IdComboBox* cbo_dept;
    QComboBox* cbo_table;
    QPushButton* btn_query;
    QPushButton* btn_csv;
    QPushButton* btn_excel;
    QPushButton* btn_close;
    QTableView* DBGrid1;
    AuditRecords* Records;

protected:
    void FormShow() override;

private:
    QLayout* CreateCriteria();
    void FillUsers();
};

extern TfrmAuditLog* frmAuditLog;
