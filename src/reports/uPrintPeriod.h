#pragma once

#include "platform/Controls.h"
#include "platform/Form.h"

#include <QPointer>
#include <QPushButton>

// Asks which period of an association's books to print: the current year
// unless the user chooses another. Closed with OK, its dates are the period.
class TfrmPrintPeriod : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmPrintPeriod(QWidget* parent = nullptr);

    // Offers the current year, from its first day to its last.
    void SetCurrentYear();
    void btn_okClick();
    void btn_cancelClick();

    platform::DatePicker* DTP_begin;
    platform::DatePicker* DTP_End;
    QPushButton* btn_ok;
    QPushButton* btn_cancel;
};

extern QPointer<TfrmPrintPeriod> frmPrintPeriod;
