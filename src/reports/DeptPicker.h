#pragma once

#include "data/RowId.h"
#include "platform/Controls.h"

// The association picker of the reports: "全部社团" (kNoRow) first, then each
// association type with its associations under it, in the order of the
// association tree. Typing lists the entries whose name contains the text.
// Where a report can run over a type, a type's entry ("文化类（全部社团）")
// stands for all of its associations; otherwise it is only a heading.
class TDeptPicker : public platform::IdComboBox {
    Q_OBJECT
public:
    enum class Types { Choosable, Headings };
    explicit TDeptPicker(Types types, QWidget* parent = nullptr);

    // Reads the types and associations again; the entry chosen stays chosen
    // while it still exists, "全部社团" is chosen otherwise.
    void Fill();
    // Whether the entry chosen is a type's (its ID is then the type's).
    bool TypeChosen() const;
    // Makes the text stand for the entry it names: the one chosen, or else
    // the one entry with that name; an empty text chooses "全部社团". A text
    // that names no entry, or several, is refused with a notice and the
    // focus on the picker.
    bool Resolve();

private:
    void AddType(const QString& name, RowId id);
    void AddAssociation(const QString& name, RowId id, int level);

    Types m_types;
};
