#include "platform/Controls.h"
#include "platform/Errors.h"
#include "platform/ScriptedDesktop.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Types the text as the keyboard does: each character to the widget that has
// the focus at that moment.
void TypeIntoFocus(const QString& text)
{
    for (const QChar c : text) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue()
                        : c == QLatin1Char('-') ? Qt::Key_Minus
                        : c == QLatin1Char('/') ? Qt::Key_Slash
                        : c == QLatin1Char('.') ? Qt::Key_Period
                                                : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
}

// A picker between two edits in a shown window, as on a form.
struct PickerOnAForm {
    PickerOnAForm()
    {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* widget : {static_cast<QWidget*>(before), static_cast<QWidget*>(picker),
                                static_cast<QWidget*>(after)})
            layout->addWidget(widget);
        CaptionFor(picker, QStringLiteral("发生时间"), &window);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        picker->setDateTime(QDateTime(QDate(2010, 6, 7), QTime(9, 30)));
    }

    // How the user comes into the picker before typing.
    enum class Entry { Click, Tab, ShiftTab, CtrlA };
    void Enter(Entry entry)
    {
        QLineEdit* text = picker->findChild<QLineEdit*>();
        switch (entry) {
        case Entry::Click:
            before->setFocus();
            QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->width() - 30, text->height() / 2));
            break;
        case Entry::Tab:
            before->setFocus();
            QTest::keyClick(before, Qt::Key_Tab);
            break;
        case Entry::ShiftTab:
            after->setFocus();
            QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        case Entry::CtrlA:
            before->setFocus();
            QTest::keyClick(before, Qt::Key_Tab);
            QTest::keyClick(picker, Qt::Key_Right);
            QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
            break;
        }
    }

    QWidget window;
    QLineEdit* before = new QLineEdit;
    DatePicker* picker = new DatePicker;
    QLineEdit* after = new QLineEdit;
};

} // namespace

TEST(UpperCaseEdit, CapitalisesLatinLettersTypedAndSet)
{
    UpperCaseEdit edit;
    edit.setText(QStringLiteral("o'neil 社团 ä"));
    EXPECT_EQ(edit.text(), QStringLiteral("O'NEIL 社团 ä"));
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("abc1"));
    EXPECT_EQ(edit.text(), QStringLiteral("ABC1"));
}

TEST(PasswordChar, MasksWithAsteriskAndUnmasks)
{
    QLineEdit edit;
    SetPasswordChar(&edit, true);
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &edit), '*');
    SetPasswordChar(&edit, false);
    EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);
}

TEST(IdLists, ReadingTheIdOfNoSelectionRaisesTheListIndexError)
{
    IdComboBox combo;
    EXPECT_THROW(combo.SelectedId(), ListIndexError);
    combo.AddItem(QStringLiteral("甲"), 7);
    combo.AddItem(QStringLiteral("乙"), 9);
    EXPECT_EQ(combo.SelectedId(), 7);
    EXPECT_TRUE(combo.SelectId(9));
    EXPECT_EQ(combo.currentText(), QStringLiteral("乙"));
    EXPECT_FALSE(combo.SelectId(3));
    EXPECT_THROW(combo.SelectedId(), ListIndexError);

    IdListBox list;
    list.AddItem(QStringLiteral("甲"), 4);
    EXPECT_EQ(list.IdAt(0), 4);
    EXPECT_FALSE(list.IsSelected(0));
    EXPECT_THROW(list.IdAt(1), ListIndexError);
}

TEST(DatePicker, ShowsTheDateButKeepsTheTime)
{
    DatePicker picker;
    const QDateTime value(QDate(2003, 12, 14), QTime(15, 30));
    picker.setDateTime(value);
    EXPECT_EQ(picker.dateTime(), value);
    EXPECT_EQ(picker.text(), QStringLiteral("2003-12-14"));
    EXPECT_TRUE(picker.calendarPopup());
}

TEST(DatePicker, TabLeavesThePicker)
{
    QWidget window;
    auto* picker = new DatePicker(&window);
    auto* next = new QLineEdit(&window);
    SetTabOrder({picker, next});
    window.show();
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), next);
}

namespace {

const std::pair<PickerOnAForm::Entry, const char*> kEntries[] = {
    {PickerOnAForm::Entry::Click, "click"},
    {PickerOnAForm::Entry::Tab, "Tab"},
    {PickerOnAForm::Entry::ShiftTab, "Shift+Tab"},
    {PickerOnAForm::Entry::CtrlA, "Ctrl+A"},
};

// A scripted desktop for the notices of one test.
struct ScriptedNotices {
    ScriptedNotices() : previous(Desktop::Install(std::unique_ptr<Desktop>(desktop))) {}
    ~ScriptedNotices() { Desktop::Install(std::move(previous)); }
    ScriptedDesktop* desktop = new ScriptedDesktop;
    std::unique_ptr<Desktop> previous;
};

} // namespace

// Whatever part is selected when typing begins, a whole date typed is the date
// taken, its time of day kept. Qt moves on by itself once a part is complete;
// the separator typed after it must neither skip the next part nor leave the
// picker for the next field.
TEST(DatePicker, TakesAWholeTypedDateHoweverItWasEntered)
{
    const std::pair<const char*, QDate> dates[] = {
        {"2005-06-07", QDate(2005, 6, 7)}, {"2005-6-7", QDate(2005, 6, 7)},
        {"2005/6/7", QDate(2005, 6, 7)},   {"2005.6.7", QDate(2005, 6, 7)},
        {"20050607", QDate(2005, 6, 7)},   {"2025-09-01", QDate(2025, 9, 1)},
        {"1999-12-31", QDate(1999, 12, 31)}, {"2024-1-15", QDate(2024, 1, 15)},
        {"2024-02-29", QDate(2024, 2, 29)},
    };
    const ScriptedNotices notices;
    for (const auto& [entry, entryName] : kEntries) {
        for (const auto& [typed, expected] : dates) {
            SCOPED_TRACE(std::string(typed) + ", entered by " + entryName);
            PickerOnAForm form;
            form.Enter(entry);
            ASSERT_EQ(QApplication::focusWidget(), form.picker);
            TypeIntoFocus(QString::fromLatin1(typed));
            EXPECT_EQ(QApplication::focusWidget(), form.picker);
            QTest::keyClick(form.picker, Qt::Key_Tab);
            EXPECT_EQ(form.picker->dateTime(), QDateTime(expected, QTime(9, 30)));
            EXPECT_EQ(form.after->text(), QString());
            EXPECT_EQ(QApplication::focusWidget(), form.after);
        }
    }
    EXPECT_TRUE(notices.desktop->Boxes().empty());
}

// A whole date that does not exist is refused, never moved to another day:
// the notice names the field, the date stays as it was, the focus stays.
TEST(DatePicker, RefusesATypedDateThatDoesNotExist)
{
    const char* refused[] = {"2026-02-31", "2025-13-01", "2025-02-29", "2025-00-10", "20260231",
                             "2026-2-0", "2025-13-1", "2005-06-078", "0050-01-01"};
    const ScriptedNotices notices;
    for (const auto& [entry, entryName] : kEntries) {
        for (const char* typed : refused) {
            SCOPED_TRACE(std::string(typed) + ", entered by " + entryName);
            notices.desktop->Clear();
            PickerOnAForm form;
            form.Enter(entry);
            TypeIntoFocus(QString::fromLatin1(typed));
            if (notices.desktop->Boxes().empty())  // a day that more digits could still complete
                QTest::keyClick(form.picker, Qt::Key_Tab);
            ASSERT_EQ(notices.desktop->Boxes().size(), 1u);
            const ScriptedDesktop::Box& notice = notices.desktop->Boxes()[0];
            EXPECT_EQ(notice.text, QStringLiteral("“发生时间”中输入的“%1”不是一个存在的日期，没有采用。\r请重新输入。")
                                       .arg(QString::fromLatin1(typed)));
            EXPECT_EQ(notice.caption, QStringLiteral("提示"));
            EXPECT_EQ(notice.icon, Icon::Warning);
            EXPECT_EQ(form.picker->dateTime(), QDateTime(QDate(2010, 6, 7), QTime(9, 30)));
            EXPECT_EQ(QApplication::focusWidget(), form.picker);
        }
    }
}

// After a refusal the user types the date again, and it is taken.
TEST(DatePicker, TakesTheDateTypedAfterARefusal)
{
    const ScriptedNotices notices;
    PickerOnAForm form;
    form.Enter(PickerOnAForm::Entry::ShiftTab);
    TypeIntoFocus(QStringLiteral("2026-02-31"));
    ASSERT_EQ(notices.desktop->Boxes().size(), 1u);
    TypeIntoFocus(QStringLiteral("2026-02-28"));
    QTest::keyClick(form.picker, Qt::Key_Tab);
    EXPECT_EQ(form.picker->date(), QDate(2026, 2, 28));
    EXPECT_EQ(notices.desktop->Boxes().size(), 1u);
}

// Typing one part at a time and the arrow keys work as before.
TEST(DatePicker, APartTypedOrSteppedChangesThatPartOnly)
{
    const ScriptedNotices notices;
    PickerOnAForm form;
    form.Enter(PickerOnAForm::Entry::ShiftTab);
    TypeIntoFocus(QStringLiteral("3"));
    QTest::keyClick(form.picker, Qt::Key_Tab);
    EXPECT_EQ(form.picker->date(), QDate(2010, 6, 3));

    form.Enter(PickerOnAForm::Entry::ShiftTab);
    QTest::keyClick(form.picker, Qt::Key_Up);
    QTest::keyClick(form.picker, Qt::Key_Tab);
    EXPECT_EQ(form.picker->date(), QDate(2010, 6, 4));

    // The year complete moves on to the month.
    form.Enter(PickerOnAForm::Entry::Tab);
    TypeIntoFocus(QStringLiteral("2012"));
    QTest::keyClick(form.picker, Qt::Key_Up);
    QTest::keyClick(form.picker, Qt::Key_Tab);
    EXPECT_EQ(form.picker->date(), QDate(2012, 7, 4));
    EXPECT_TRUE(notices.desktop->Boxes().empty());
}

// Once the picker has the focus, a click puts the cursor where it falls, so
// that the day alone can be changed.
TEST(DatePicker, ASecondClickEditsThePartClickedOn)
{
    PickerOnAForm form;
    QLineEdit* text = form.picker->findChild<QLineEdit*>();
    const QPoint onTheDay(text->width() - 30, text->height() / 2);
    QTest::mouseClick(text, Qt::LeftButton, {}, onTheDay);
    ASSERT_EQ(form.picker->currentSection(), QDateTimeEdit::YearSection);
    QTest::mouseClick(text, Qt::LeftButton, {}, onTheDay);
    EXPECT_EQ(form.picker->currentSection(), QDateTimeEdit::DaySection);
}

TEST(DatePicker, F4OpensTheCalendar)
{
    DatePicker picker;
    picker.show();
    QTest::keyClick(&picker, Qt::Key_F4);
    auto* calendar = picker.calendarWidget();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
}

// Picking an item means choosing it in the list or with the arrow keys; an
// item that completion selected for typed text is never a pick.
TEST(IdComboBox, KnowsAPickedItemFromACompletedName)
{
    QWidget window;
    auto* combo = new IdComboBox(&window);
    auto* elsewhere = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(combo);
    layout->addWidget(elsewhere);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& [name, id] : {std::pair{"甲社", 1}, std::pair{"登山社", 2}, std::pair{"登山社", 3}})
        combo->AddItem(QString::fromUtf8(name), id);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto restart = [&] {
        combo->setCurrentIndex(-1);
        combo->clearEditText();
        combo->setFocus();
    };

    restart();
    TypeIntoFocus(QStringLiteral("登山社"));
    elsewhere->setFocus();  // completion selects the first 登山社 on leaving
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->PickedIndex(), -1);

    restart();
    TypeIntoFocus(QStringLiteral("登山"));
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(combo->PickedIndex(), -1);

    restart();
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    const QPoint second = list->visualRect(list->model()->index(2, 0)).center();
    QTest::mouseMove(list->viewport(), second);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(combo->PickedIndex(), 2);
    elsewhere->setFocus();
    EXPECT_EQ(combo->PickedIndex(), 2);

    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(combo->PickedIndex(), -1);

    restart();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->PickedIndex(), 1);
}

TEST(CaptionFor, GivesTheFieldItsCaptionAsAccessibleName)
{
    QWidget parent;
    auto* edit = new QLineEdit(&parent);
    QLabel* label = CaptionFor(edit, QStringLiteral("用户名"));
    EXPECT_EQ(label->buddy(), edit);
    EXPECT_EQ(edit->accessibleName(), QStringLiteral("用户名"));
}
