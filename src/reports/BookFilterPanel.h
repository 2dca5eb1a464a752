#pragma once

#include "data/BookStatements.h"
#include "platform/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

// The fields a search of the books is set with: the books searched, the
// association, for the custom query the subject and the remarks, and the
// amount and date ranges. It checks them, reads them into a BookFilter and
// describes them one line each as the user set them.
class TBookFilterPanel : public QWidget {
    Q_OBJECT
public:
    // Pane: the search pane's fields, one a row for the narrow pane; the
    // association is one of the associations, found by any part of its name.
    // Dialog: the custom query's, with subject and remarks and each range's
    // bounds beside its box; the association list shows the types as headings.
    enum class Kind { Pane, Dialog };
    explicit TBookFilterPanel(Kind kind, QWidget* parent = nullptr);

    // Reads the associations (and the subjects) again.
    void Fill();
    // Checks the fields in order; tells the user of the first fault, with the
    // focus on its field, and returns false.
    bool Check();
    // The filter the fields set; as the user set them once Check has passed.
    BookFilter Filter() const;
    // The statement for the book; empty when the books searched or the
    // subject leave the book out.
    QString Statement(Book book) const;
    // "检索范围：全部" and one line for each field that narrows the search
    // ("社团限定：合唱团").
    QStringList ConditionLines() const;

    QComboBox* cbo_range;
    platform::IdComboBox* cbo_dept;
    // Only in the dialog; nullptr in the pane.
    platform::IdComboBox* cbo_subject = nullptr;
    QLineEdit* Edt_memo = nullptr;
    QCheckBox* cb_Money;
    platform::UpperCaseEdit* Edt_low;
    platform::UpperCaseEdit* Edt_Hight;
    QCheckBox* cb_date;
    platform::DatePicker* DTP_begin;
    platform::DatePicker* DTP_End;

private:
    void LayOutPane();
    void LayOutDialog();
    bool CheckAssociation();
    bool CheckAmounts();
    bool CheckMemoLength();
    // The association list's entry the fields narrow the search to; -1 for
    // none (an empty text, "全部社团", or a text naming no single entry).
    int DeptIndex() const;
    RowId SubjectId() const;
    QString Memo() const;

    Kind m_kind;
};
