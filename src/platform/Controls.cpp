/*
 * Implements the program's own widgets on top of Qt: capitals-only and asterisk-masked edits,
 * combo and list boxes whose items carry integer IDs, a keyboard-friendly date picker, a label
 * that names its figure, and helpers for captions, access keys and tab order. The ID boxes keep
 * each ID as item data and throw ListIndexError for an index out of range. IdComboBox uses
 * m_listRow, m_stepping and m_picked to tell a real pick from a match of typed text.
 */
#include "platform/Controls.h"

#include "platform/Conversions.h"
#include "platform/Errors.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleOptionComboBox>

namespace platform {

UpperCaseEdit::UpperCaseEdit(QWidget* parent) : QLineEdit(parent)
{
    // textEdited fires only for the user's edits; the cursor is put back because
    // QLineEdit::setText moves it to the end.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = ToUpperLatin(text);
        if (upper != text) {
            const int cursor = cursorPosition();
            QLineEdit::setText(upper);
            setCursorPosition(cursor);
        }
    });
}

void UpperCaseEdit::setText(const QString& text) { QLineEdit::setText(ToUpperLatin(text)); }

QString UpperCaseEdit::ToUpperLatin(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        // Only a to z change, each by the fixed distance from 'a' to 'A'; accented or Cyrillic
        // letters keep their case.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return result;
}

namespace {
// Qt draws password characters from the style; this one draws "*".
class AsteriskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

void SetPasswordChar(QLineEdit* edit, bool masked)
{
    // A style is made only once per edit and is owned by it; turning masking off keeps the style,
    // which changes only the password character.
    if (masked && !dynamic_cast<AsteriskStyle*>(edit->style())) {
        auto* style = new AsteriskStyle;
        style->setParent(edit);
        edit->setStyle(style);
    }
    edit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

IdComboBox::IdComboBox(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this](int index) {
        // A pick needs the row the list highlighted as it closed, or the Up and Down keys. Enter
        // on typed text has neither, so it clears the pick. The remembered row serves this one
        // activation only.
        m_picked = index == m_listRow || m_stepping ? index : -1;
        m_listRow = -1;
    });
}

void IdComboBox::ClearItems() { clear(); }

void IdComboBox::AddItem(const QString& name, int id) { addItem(name, id); }

int IdComboBox::IdAt(int index) const
{
    // An empty selection has index -1, so SelectedId throws here when nothing is selected.
    if (index < 0 || index >= count())
        throw ListIndexError(index);
    return itemData(index).toInt();
}

int IdComboBox::SelectedId() const { return IdAt(currentIndex()); }

bool IdComboBox::SelectId(int id)
{
    const int index = findData(id);
    setCurrentIndex(index);
    return index >= 0;
}

int IdComboBox::PickedIndex() const
{
    const int index = currentIndex();
    // The pick also lapses once the edit text no longer matches the item, e.g. after the user
    // types over it.
    return index >= 0 && index == m_picked && itemText(index) == currentText() ? index : -1;
}

void IdComboBox::CompleteAnyPart()
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    auto* completer = new QCompleter(model(), lineEdit());
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    setCompleter(completer);
    // The box selects the row chosen in the completion's list first.
    connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this] { m_picked = currentIndex(); });
}

// The list reports the row chosen in it only by closing and then selecting
// that row; any other selection (completion, Enter on typed text) follows no
// closing of the list.
void IdComboBox::hidePopup()
{
    m_listRow = view()->currentIndex().row();
    QComboBox::hidePopup();
}

void IdComboBox::keyPressEvent(QKeyEvent* event)
{
    // Each key forgets the list row. A typed character clears the pick. Up and Down mark their
    // activation as a pick until the base handler returns.
    m_listRow = -1;
    m_stepping = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (!m_stepping && !event->text().isEmpty())
        m_picked = -1;
    QComboBox::keyPressEvent(event);
    m_stepping = false;
}

void IdComboBox::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed input, as from a Chinese input method, is typing too and clears both.
    m_listRow = -1;
    m_picked = -1;
    QComboBox::inputMethodEvent(event);
}

IdListBox::IdListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void IdListBox::ClearItems() { clear(); }

void IdListBox::AddItem(const QString& name, int id)
{
    auto* item = new QListWidgetItem(name, this);
    item->setData(Qt::UserRole, id);
}

int IdListBox::IdAt(int index) const
{
    if (index < 0 || index >= count())
        throw ListIndexError(index);
    return item(index)->data(Qt::UserRole).toInt();
}

bool IdListBox::IsSelected(int index) const
{
    if (index < 0 || index >= count())
        throw ListIndexError(index);
    return item(index)->isSelected();
}

DatePicker::DatePicker(QWidget* parent) : QDateTimeEdit(parent)
{
    setDisplayFormat(QLatin1String(kShortDateFormat));
    setCalendarPopup(true);
    setMinimumDate(QDate(100, 1, 1));
    setDateTime(QDateTime::currentDateTime());
    // The filter on the inner edit lets eventFilter see the mouse release that ends a focusing
    // click.
    lineEdit()->installEventFilter(this);
}

void MakeDisplayOnly(QLineEdit* edit)
{
    edit->setEnabled(false);
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    // Disabled text takes the active text colour, so the field reads like an editable one.
    palette.setColor(QPalette::Disabled, QPalette::Text, palette.color(QPalette::Active, QPalette::Text));
    edit->setPalette(palette);
}

void SetTabOrder(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    const bool opensCalendar = event->key() == Qt::Key_F4
                               || (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier);
    if (opensCalendar)
        OpenCalendar();
    else if (event->text() == QLatin1String("-"))
        TypeSeparator();
    else
        QDateTimeEdit::keyPressEvent(event);
    // Every key is accepted, so none passes on to the parent window, even after OpenCalendar or a
    // separator that did nothing.
    event->accept();
}

void DatePicker::OpenCalendar()
{
    // Qt opens the calendar only from a press on the drop-down arrow.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    // The press goes to the centre of the arrow's rectangle as the style lays it out for an
    // editable combo box.
    const QPointF at = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    mousePressEvent(&press);
}

// A "-" moves on to the next part. Qt moves on by itself once a part is
// complete ("2025", "09"), and then has the next part selected: a "-" typed
// right after that stands for the move already made and must not skip a part.
void DatePicker::TypeSeparator()
{
    const int index = currentSectionIndex();
    // E.g. after typing 2025 Qt selects the month, whose selected text equals the month's text, so
    // the "-" does nothing. A "-" typed in an unfinished year moves on. The last part never moves
    // on.
    const bool movedOnAlready = index > 0 && lineEdit()->hasSelectedText()
                                && lineEdit()->selectedText() == sectionText(currentSection());
    if (!movedOnAlready && index + 1 < sectionCount())
        QDateTimeEdit::focusNextPrevChild(true);
}

void DatePicker::focusInEvent(QFocusEvent* event)
{
    // Only a mouse focus arms the year selection, for the next release on the edit.
    m_enteredByClick = event->reason() == Qt::MouseFocusReason;
    QDateTimeEdit::focusInEvent(event);
}

// The click that brings the focus in leaves the cursor where it fell; the year
// is selected instead, as when tabbing in, so that a typed date fills the field.
bool DatePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && m_enteredByClick) {
        m_enteredByClick = false;
        setCurrentSectionIndex(0);
        setSelectedSection(sectionAt(0));
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

// The base QWidget handler, skipping QDateTimeEdit's, so Tab moves the focus to the next widget
// instead of the next date part.
bool DatePicker::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

FigureLabel::FigureLabel(const QString& caption, const QString& figure, QWidget* parent)
    : QLabel(parent), m_caption(caption)
{
    setText(figure);
}

void FigureLabel::setText(const QString& figure)
{
    QLabel::setText(figure);
    setAccessibleName(m_caption + figure);
}

QString WithAccessKey(const QString& caption, char key)
{
    return caption + QStringLiteral("(&") + QLatin1Char(key) + QLatin1Char(')');
}

QString WithoutAccessKey(const QString& text)
{
    // Removes only a bracketed "&" with one character at the very end; a text without one comes
    // back unchanged.
    static const QRegularExpression accessKey(QStringLiteral("\\(&.\\)$"));
    return QString(text).remove(accessKey);
}

QLabel* CaptionFor(QWidget* field, const QString& caption, QWidget* parent)
{
    // Without a parent given, the label goes on the field's parent, so the field should already
    // have one.
    auto* label = new QLabel(caption, parent ? parent : field->parentWidget());
    label->setBuddy(field);
    field->setAccessibleName(caption);
    return label;
}

} // namespace platform

