#pragma once

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

// Controls the program needs that Qt lacks as such.
namespace platform {

// An edit that turns Latin letters into capitals, as typed and for text the
// program puts there.
class UpperCaseEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit UpperCaseEdit(QWidget* parent = nullptr);
    void setText(const QString& text);
    static QString ToUpperLatin(const QString& text);
};

// Shows every character of the edit as "*" (on) or plainly (off).
void SetPasswordChar(QLineEdit* edit, bool masked);

// Something a list of names with attached integer IDs can be loaded into.
class IdNameList {
public:
    virtual ~IdNameList() = default;
    virtual void ClearItems() = 0;
    virtual void AddItem(const QString& name, int id) = 0;
};

// A combo box whose items carry an integer ID. Editable or a drop-down list.
class IdComboBox : public QComboBox, public IdNameList {
    Q_OBJECT
public:
    explicit IdComboBox(QWidget* parent = nullptr);
    void ClearItems() override;
    void AddItem(const QString& name, int id) override;
    int IdAt(int index) const;
    // The ID of the selected item; raises ListIndexError when none is selected.
    int SelectedId() const;
    // Selects the item carrying the ID; returns false (and selects nothing) if none does.
    bool SelectId(int id);
    // The item the user picked from the drop-down list, from the completion's
    // list (CompleteAnyPart) or with the Up and Down keys, while the text still
    // shows it; -1 otherwise. An item that Enter selected for typed text is
    // never picked: when two items share a name, Enter takes the first
    // whatever the user meant.
    int PickedIndex() const;
    // Makes the box editable, without adding typed text to the list, with a
    // completion that lists the items whose text contains the typed text
    // anywhere, in any letter case; an item chosen from that list is picked.
    void CompleteAnyPart();

protected:
    void hidePopup() override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    int m_listRow = -1;  // the row highlighted when the list closed
    bool m_stepping = false;
    int m_picked = -1;
};

// A list box whose items carry an integer ID; one item can be selected.
class IdListBox : public QListWidget, public IdNameList {
    Q_OBJECT
public:
    explicit IdListBox(QWidget* parent = nullptr);
    void ClearItems() override;
    void AddItem(const QString& name, int id) override;
    int IdAt(int index) const;
    bool IsSelected(int index) const;
};

// A date picker that shows only the date, in the short date format, with a
// drop-down calendar (also opened with F4 or Alt+Down), but keeps the date-time
// it was given. Tab leaves the picker like any other field; the arrow keys move
// between year, month and day. A whole date can be typed, "2025-09-01" or
// "2025-9-1": a "-" moves on to the next part within the picker. Entered by Tab
// or by a click, the picker has its year selected, ready for a typed date.
class DatePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void OpenCalendar();
    void TypeSeparator();

    bool m_enteredByClick = false;
};

// A field the user reads but cannot change: disabled, but in the normal text
// colour so that it stays easy to read.
void MakeDisplayOnly(QLineEdit* edit);

// Sets the keyboard focus order of the widgets, first to last.
void SetTabOrder(std::initializer_list<QWidget*> widgets);

// A label that shows a figure beside a caption label ("收入总计：" 100.5). Its
// accessible name is caption and figure together ("收入总计：100.5"), kept
// current with every figure shown: a screen reader names the figure with its
// caption, never alone, and a name reaches it where a value does not.
class FigureLabel : public QLabel {
    Q_OBJECT
public:
    FigureLabel(const QString& caption, const QString& figure, QWidget* parent = nullptr);
    void setText(const QString& figure);

private:
    QString m_caption;
};

// A caption with an access key, as Chinese menus show one: after the caption,
// in brackets, underlined ("财务管理(&F)" shows "财务管理(F)"). The caption
// stays whole and unchanged.
QString WithAccessKey(const QString& caption, char key);
// The caption of such a text, without its access key.
QString WithoutAccessKey(const QString& text);

// A caption label for a field: the label becomes the field's buddy, so the field
// carries the caption as its accessible name.
QLabel* CaptionFor(QWidget* field, const QString& caption, QWidget* parent = nullptr);

} // namespace platform
