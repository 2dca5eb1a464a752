#pragma once

#include "data/RowId.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <QPushButton>

// Asks which associations to close or reopen, all or those of one type, and,
// for a closing, the date up to which their books are closed.
class TfrmClosePeriod : public platform::Form {
    Q_OBJECT
public:
    enum class Purpose { Close, Reopen };
    TfrmClosePeriod(Purpose purpose, QWidget* parent = nullptr);

    // The types of the catalogue, after "全部社团"; the last day of the
    // previous month as the closing date.
    void Fill();
    // The type chosen, kNoRow for all associations.
    RowId Scope() const;
    // The associations chosen in words: "全部社团" or "社团类型“X”".
    QString ScopeText() const;
    QDate Until() const { return dtp_until->date(); }

    platform::IdComboBox* cb_scope;
    platform::DatePicker* dtp_until;
    QPushButton* btn_ok;
    QPushButton* btn_cancel;
};
