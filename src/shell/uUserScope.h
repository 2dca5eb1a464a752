#pragma once

#include "data/RowId.h"
#include "platform/Form.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <vector>

// The associations a user keeps, chosen in the user dictionary: the whole
// office, or associations ticked in the tree of types and associations, which
// the field "查找社团" narrows to the names containing its text (ticks that
// it hides stay).
class TfrmUserScope : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmUserScope(QWidget* parent = nullptr);

    // The user's name and his associations (none: the whole office).
    void SetUser(const QString& name, const std::vector<RowId>& depts);

    void btn_OKClick();
    void btn_CancelClick();
    void Edt_findChange(const QString& text);
    // The association's item in the tree; nullptr when there is none.
    QTreeWidgetItem* DeptItem(RowId id) const;

    // Valid after OK: the associations ticked, none for the whole office.
    std::vector<RowId> Depts;

    QRadioButton* rb_office;
    QRadioButton* rb_chosen;
    QLineEdit* Edt_find;
    QTreeWidget* tv_depts;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;

private:
    void FillTree(const std::vector<RowId>& depts);
    std::vector<RowId> Ticked() const;
};
