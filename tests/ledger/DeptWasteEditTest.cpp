/*
 * Drives the department cash-entry edit dialog through the shared program fixture. Each test
 * prepares the dialog with ClearWaste or LoadWaste, opens it modally with an action that plays the
 * user's part, then checks three things: the modal result, the entry handed back through Entry(),
 * and the message boxes the scripted desktop recorded. The dialog is one shared form, so earlier
 * showings leave state behind. Several tests rely on this to prove that a refused or cancelled
 * dialog does not overwrite what an earlier OK handed back.
 */
#include "ProgramFixture.h"

#include "ledger/uDeptWasteEdit.h"
#include "platform/Clock.h"

#include <QTest>

using platform::Icon;

// Fixture adding one department and two subjects, keeping their ids so tests can compare them with
// the typeId the dialog hands back.
class WasteEdit : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The income subject is added before the expense one. Tests rely on this order: a new
        // entry selects the first listed subject (index 0), and index 1 is the expense subject.
        dept = AddDept(QStringLiteral("书法社"), AddType(QStringLiteral("文化类")));
        dues = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        paper = AddSubject(QStringLiteral("纸张"), QStringLiteral("支出"));
    }

    // Shows the dialog and runs the action in it; returns the modal result.
    int Show(const std::function<void()>& action)
    {
        // The action is registered before ShowModal so the scripted desktop runs it while the
        // dialog is modal. Capturing by reference works because ShowModal returns before Show
        // does.
        Desktop().OnModal([&](platform::Form&) { action(); });
        return frmDeptWasteEdit->ShowModal();
    }

    // Reads the subject combo item by item, so tests can compare the full list and its order.
    QStringList Subjects() const
    {
        QStringList names;
        for (int i = 0; i < frmDeptWasteEdit->cbo_Waste_type->count(); ++i)
            names << frmDeptWasteEdit->cbo_Waste_type->itemText(i);
        return names;
    }

    // Parses with the same Money text parser the accepted amount is compared against. It calls
    // value() directly, so pass only text expected to parse.
    platform::Money Typed(const QString& text) { return platform::Money::FromText(text).value(); }
    // An entry OK accepted before, which a refused OK must leave.
    void AcceptEarlier()
    {
        // Starts from a cleared dialog so the first subject is selected and only the date and
        // amount need setting.
        frmDeptWasteEdit->ClearWaste();
        ASSERT_EQ(Show([] {
                      frmDeptWasteEdit->dtp_date->setDate(QDate(2001, 2, 3));
                      frmDeptWasteEdit->Edt_AMOUNT->setText(QStringLiteral("777"));
                      frmDeptWasteEdit->btn_OKClick();
                  }),
                  platform::mrOk);
        // Clears the recorded boxes so each case counts only its own messages.
        Desktop().Clear();
    }

    // Ids returned by the fixture's Add calls; zero until SetUp runs.
    int dept = 0;
    int dues = 0;
    int paper = 0;
};

TEST_F(WasteEdit, NewEntryStartsTodayOnTheFirstSubjectWithEmptyFieldsWhateverWasUsedBefore)
{
    // Fixing the clock makes today a known date for the date-picker check below.
    platform::Clock::Set(QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    // Loads an old expense entry and cancels after editing its amount. The dialog has then held
    // another date, subject, amount and memo before ClearWaste is called.
    const int entry = AddEntry(dept, paper, 30, QStringLiteral("2003-12-02"), QStringLiteral("旧"));
    frmDeptWasteEdit->LoadWaste(QString::number(entry));
    ASSERT_EQ(Show([] { frmDeptWasteEdit->Edt_AMOUNT->setText(QStringLiteral("99")); }), platform::mrCancel);
    // Added after the dialog was last shown. The expected list includes it, so the combo must
    // reflect subjects added since the last showing.
    AddSubject(QStringLiteral("新科目"), QStringLiteral("支出"));

    frmDeptWasteEdit->ClearWaste();
    // Before the dialog is shown, the cleared entry has no subject (kNoRow) and no subject name.
    // The first subject is only selected once the dialog opens.
    EXPECT_EQ(frmDeptWasteEdit->Entry().typeId, kNoRow);
    EXPECT_TRUE(frmDeptWasteEdit->WasteTypeName().isEmpty());
    Show([this] {
        EXPECT_EQ(frmDeptWasteEdit->dtp_date->date(), QDate(2024, 3, 5));
        EXPECT_EQ(Subjects(), QStringList({QStringLiteral("会费"), QStringLiteral("纸张"), QStringLiteral("新科目")}));
        EXPECT_EQ(frmDeptWasteEdit->cbo_Waste_type->currentText(), QStringLiteral("会费"));
        EXPECT_EQ(frmDeptWasteEdit->Edt_Inout->text(), QStringLiteral("收入"));
        EXPECT_TRUE(frmDeptWasteEdit->Edt_AMOUNT->text().isEmpty());
        EXPECT_TRUE(frmDeptWasteEdit->Memo1->toPlainText().isEmpty());
    });
    // An untouched new entry raises no message.
    EXPECT_TRUE(Desktop().Boxes().empty());
}

TEST_F(WasteEdit, ModifyShowsTheStoredEntryWithItsSubjectAndKind)
{
    // A negative amount with a fraction checks that the stored value reaches the amount field as
    // the expected text.
    const int entry = AddEntry(dept, paper, -120.5, QStringLiteral("2003-12-02"), QStringLiteral("宣纸"));
    frmDeptWasteEdit->LoadWaste(QString::number(entry));
    EXPECT_EQ(frmDeptWasteEdit->Entry().typeId, paper);
    EXPECT_EQ(frmDeptWasteEdit->WasteTypeName(), QStringLiteral("纸张"));

    const int result = Show([] {
        EXPECT_EQ(frmDeptWasteEdit->dtp_date->date(), QDate(2003, 12, 2));
        EXPECT_EQ(frmDeptWasteEdit->Edt_AMOUNT->text(), QStringLiteral("-120.5"));
        EXPECT_EQ(frmDeptWasteEdit->Memo1->toPlainText(), QStringLiteral("宣纸"));
        EXPECT_EQ(frmDeptWasteEdit->cbo_Waste_type->currentText(), QStringLiteral("纸张"));
        EXPECT_EQ(frmDeptWasteEdit->Edt_Inout->text(), QStringLiteral("支出"));
        frmDeptWasteEdit->btn_OKClick();
    });
    ASSERT_EQ(result, platform::mrOk);
    // After OK with nothing changed, the handed-back entry equals the loaded values.
    const CashEntry handed = frmDeptWasteEdit->Entry();
    EXPECT_EQ(handed.date, QDate(2003, 12, 2));
    EXPECT_EQ(handed.amount, Typed(QStringLiteral("-120.5")));
    EXPECT_EQ(handed.typeId, paper);
    EXPECT_EQ(handed.memo, QStringLiteral("宣纸"));
}

TEST_F(WasteEdit, ChoosingAnotherSubjectShowsItsKindAtOnceAndIsHandedBack)
{
    frmDeptWasteEdit->ClearWaste();
    const int result = Show([this] {
        ASSERT_EQ(frmDeptWasteEdit->Edt_Inout->text(), QStringLiteral("收入"));
        // setCurrentIndex alone is not a user's pick, so activated is emitted by hand, as a user's
        // choice would emit it, selecting the second (expense) subject.
        frmDeptWasteEdit->cbo_Waste_type->setCurrentIndex(1);
        emit frmDeptWasteEdit->cbo_Waste_type->activated(1);
        EXPECT_EQ(frmDeptWasteEdit->Edt_Inout->text(), QStringLiteral("支出"));
        frmDeptWasteEdit->Edt_AMOUNT->setText(QStringLiteral("8"));
        frmDeptWasteEdit->btn_OKClick();
    });
    ASSERT_EQ(result, platform::mrOk);
    EXPECT_EQ(frmDeptWasteEdit->Entry().typeId, paper);
}

TEST_F(WasteEdit, AmountsAreCheckedAsNumbersAndHandedBackAsTheTypedAmount)
{
    // Each amount is paired with whether OK should accept it. Surrounding blanks and exponent
    // notation pass; a thousands separator, letters, empty text and blank-only text are refused.
    const struct {
        QString amount;
        bool accepted;
    } cases[] = {
        {QStringLiteral("1000"), true},   {QStringLiteral(" 12.5 "), true}, {QStringLiteral("1E3"), true},
        {QStringLiteral("-45.5"), true},  {QStringLiteral("1,000"), false}, {QStringLiteral("ABC"), false},
        {QString(), false},               {QStringLiteral("  "), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        // Each case first has OK accept an amount of 777, so a refused case can be shown to leave
        // that earlier entry in place.
        AcceptEarlier();
        frmDeptWasteEdit->ClearWaste();
        const int result = Show([&] {
            frmDeptWasteEdit->Edt_AMOUNT->setText(c.amount);
            frmDeptWasteEdit->btn_OKClick();
        });
        if (c.accepted) {
            EXPECT_EQ(result, platform::mrOk);
            // Compared with the parser's result for the raw text, not with the text itself, so
            // padded or exponent input is matched by value.
            EXPECT_EQ(frmDeptWasteEdit->Entry().amount, Typed(c.amount));
            EXPECT_EQ(frmDeptWasteEdit->Entry().typeId, dues);
            EXPECT_TRUE(Desktop().Boxes().empty());
        } else {
            // A refused OK sets no result, so once the action ends the scripted ShowModal reports
            // cancel.
            EXPECT_EQ(result, platform::mrCancel) << "the dialog stays open";
            EXPECT_EQ(frmDeptWasteEdit->Entry().amount, Typed(QStringLiteral("777")));
            ASSERT_EQ(Desktop().Boxes().size(), 1u);
            EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("价值不正确！"));
            EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
            EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Warning);
            // Focus returns to the amount field so the user can correct it.
            EXPECT_EQ(frmDeptWasteEdit->focusWidget(), frmDeptWasteEdit->Edt_AMOUNT);
        }
    }
}

TEST_F(WasteEdit, EqualSubjectNamesSelectTheFirstAndHandBackItsId)
{
    // A second subject with the same name but the expense kind. The loaded entry uses it, yet the
    // selection made by name lands on the first match.
    const int otherDues = AddSubject(QStringLiteral("会费"), QStringLiteral("支出"));
    const int entry = AddEntry(dept, otherDues, 5, QStringLiteral("2003-12-02"));
    frmDeptWasteEdit->LoadWaste(QString::number(entry));

    const int result = Show([] {
        // Index 0 and the income kind show that the first subject of that name was matched.
        EXPECT_EQ(frmDeptWasteEdit->cbo_Waste_type->currentIndex(), 0);
        EXPECT_EQ(frmDeptWasteEdit->Edt_Inout->text(), QStringLiteral("收入"));
        frmDeptWasteEdit->btn_OKClick();
    });
    ASSERT_EQ(result, platform::mrOk);
    // OK hands back the first subject's id, not the id the entry was loaded with.
    EXPECT_EQ(frmDeptWasteEdit->Entry().typeId, dues);
}

TEST_F(WasteEdit, CancelAfterLoadHandsNothingBack)
{
    frmDeptWasteEdit->ClearWaste();
    ASSERT_EQ(Show([] {
                  frmDeptWasteEdit->Edt_AMOUNT->setText(QStringLiteral("7"));
                  frmDeptWasteEdit->Memo1->setPlainText(QStringLiteral("上次"));
                  frmDeptWasteEdit->btn_OKClick();
              }),
              platform::mrOk);
    // Keeps the date that OK just handed back, to compare after the cancelled load.
    const QDate date = frmDeptWasteEdit->Entry().date;
    const int entry = AddEntry(dept, paper, 30, QStringLiteral("2003-12-02"), QStringLiteral("宣纸"));
    // Loading a different entry must not change Entry() until OK. After Cancel, the earlier date,
    // amount and memo remain.
    frmDeptWasteEdit->LoadWaste(QString::number(entry));

    EXPECT_EQ(Show([] { frmDeptWasteEdit->btn_CancelClick(); }), platform::mrCancel);
    EXPECT_EQ(frmDeptWasteEdit->Entry().date, date);
    EXPECT_EQ(frmDeptWasteEdit->Entry().amount, Typed(QStringLiteral("7")));
    EXPECT_EQ(frmDeptWasteEdit->Entry().memo, QStringLiteral("上次"));
}

// An entry whose stored subject name has blanks around it matches no listed
// (trimmed) name: no subject is selected, and OK asks for one instead of
// failing on the missing selection.
TEST_F(WasteEdit, OkWithoutASubjectAsksForOneAndKeepsTheDialogOpen)
{
    // The subject name has surrounding blanks, which the list shows trimmed, so loading an entry
    // with it matches no item.
    const int padded = AddSubject(QStringLiteral(" 奖金 "), QStringLiteral("收入"));
    const int entry = AddEntry(dept, padded, 50, QStringLiteral("2003-12-02"));
    // Showing and cancelling a cleared dialog leaves the income kind in the kind field. The empty
    // field checked later therefore proves the field is cleared when no subject matches.
    frmDeptWasteEdit->ClearWaste();
    ASSERT_EQ(Show([] { frmDeptWasteEdit->btn_CancelClick(); }), platform::mrCancel);
    ASSERT_EQ(frmDeptWasteEdit->Edt_Inout->text(), QStringLiteral("收入"));
    // Gives Entry() a known accepted date, so the refused OK below can be shown not to overwrite
    // it.
    AcceptEarlier();
    frmDeptWasteEdit->LoadWaste(QString::number(entry));

    const int result = Show([&] {
        EXPECT_EQ(frmDeptWasteEdit->cbo_Waste_type->currentIndex(), -1);
        EXPECT_TRUE(frmDeptWasteEdit->Edt_Inout->text().isEmpty()) << "no kind shown for no subject";
        frmDeptWasteEdit->btn_OKClick();
    });
    EXPECT_EQ(result, platform::mrCancel);
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("请选择科目！"));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Warning);
    // Focus goes to the subject list so the user can pick one.
    EXPECT_EQ(frmDeptWasteEdit->focusWidget(), frmDeptWasteEdit->cbo_Waste_type);
    EXPECT_EQ(frmDeptWasteEdit->Entry().date, QDate(2001, 2, 3));
    // Entry() still carries the id loaded with the entry, even though no subject was shown.
    EXPECT_EQ(frmDeptWasteEdit->Entry().typeId, padded) << "still the loaded subject";

    Desktop().Clear();
    const int chosen = Show([this] {
        // Index 2 holds the padded subject because it was added third. Its listed name is trimmed,
        // and choosing it hands back its id.
        frmDeptWasteEdit->cbo_Waste_type->setCurrentIndex(2);
        emit frmDeptWasteEdit->cbo_Waste_type->activated(2);
        EXPECT_EQ(Subjects().at(2), QStringLiteral("奖金"));
        EXPECT_EQ(frmDeptWasteEdit->Edt_Inout->text(), QStringLiteral("收入"));
        frmDeptWasteEdit->btn_OKClick();
    });
    EXPECT_EQ(chosen, platform::mrOk);
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(frmDeptWasteEdit->Entry().typeId, padded);
}

TEST_F(WasteEdit, ControlsCarryTheirCaptions)
{
    EXPECT_EQ(frmDeptWasteEdit->windowTitle(), QStringLiteral("社团财务流水帐信息编辑："));
    EXPECT_EQ(frmDeptWasteEdit->Edt_Inout->accessibleName(), QStringLiteral("收入\\支出"));
    // The kind field is disabled and read-only, so only the subject list changes it. The subject
    // list takes no typed text.
    EXPECT_FALSE(frmDeptWasteEdit->Edt_Inout->isEnabled());
    EXPECT_TRUE(frmDeptWasteEdit->Edt_Inout->isReadOnly());
    EXPECT_FALSE(frmDeptWasteEdit->Edt_DeptName->isEnabled());
    EXPECT_FALSE(frmDeptWasteEdit->cbo_Waste_type->isEditable());
    EXPECT_EQ(frmDeptWasteEdit->dtp_date->accessibleName(), QStringLiteral("发生时间"));
}

// Filled in entirely from the keyboard on a shown dialog; arrow keys on the
// subject list show the new subject's kind.
TEST_F(WasteEdit, WholeDialogCanBeFilledFromTheKeyboard)
{
    // Fixing the clock gives the date picker a known starting date.
    platform::Clock::Set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    auto* form = frmDeptWasteEdit;
    form->ClearWaste();
    // A real, non-modal show is needed here because keyboard focus and the Tab order only work on
    // an active window.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // Focus starts on the date picker, the first control in the tab order.
    ASSERT_EQ(QApplication::focusWidget(), form->dtp_date);
    EXPECT_TRUE(form->dtp_date->calendarPopup());

    // Each full section moves on to the next; Tab then leaves the picker.
    QTest::keyClicks(form->dtp_date, QStringLiteral("20231120"));
    QTest::keyClick(form->dtp_date, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->Edt_AMOUNT);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("-3.5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->cbo_Waste_type);
    ASSERT_EQ(form->Edt_Inout->text(), QStringLiteral("收入"));
    // Down on the closed subject list moves to the second (expense) subject, and the kind field
    // follows at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(form->Edt_Inout->text(), QStringLiteral("支出"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->Memo1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->btn_OK);
    // Return on the focused OK button presses it. The dialog was shown non-modally, so its result
    // is read from ModalResult().
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    EXPECT_EQ(form->ModalResult(), platform::mrOk);
    const CashEntry handed = form->Entry();
    EXPECT_EQ(handed.date, QDate(2023, 11, 20));
    EXPECT_EQ(handed.amount, Typed(QStringLiteral("-3.5")));
    EXPECT_EQ(handed.typeId, paper);
    EXPECT_EQ(handed.memo, QStringLiteral("x"));
}
