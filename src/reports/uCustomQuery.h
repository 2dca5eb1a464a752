#pragma once

#include "data/BookStatements.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "reports/DeptPicker.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>

// "自定条件查询": the search across all associations, widened by subject and
// remarks text. Closed with OK, its two statements are the search to show in
// the finance window's grids, in search mode.
class TfrmCustomQuery : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmCustomQuery(QWidget* parent = nullptr);

    void btn_searchClick();

    // The two statements for the criteria; the fixed-asset one is empty when the
    // criteria cannot match a fixed asset (range "流水帐", or a subject chosen).
    QString FixedStatement() const;
    QString WasteStatement() const;
    // The criteria that narrow the search, one line each as the window
    // shows them ("社团限定：合唱团"); the range always.
    QStringList ConditionLines() const;

    QComboBox* cbo_range;
    TDeptPicker* cbo_dept;
    platform::IdComboBox* cbo_subject;
    QLineEdit* Edt_memo;
    QCheckBox* cb_Money;
    platform::UpperCaseEdit* Edt_low;
    platform::UpperCaseEdit* Edt_Hight;
    QCheckBox* cb_date;
    platform::DatePicker* DTP_begin;
    platform::DatePicker* DTP_End;
    QPushButton* btn_search;
    QPushButton* btn_cancel;

protected:
    void FormShow() override;

private:
    QString Conditions(Book book) const;
};

extern QPointer<TfrmCustomQuery> frmCustomQuery;
