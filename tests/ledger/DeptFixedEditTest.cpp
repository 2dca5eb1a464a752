/*
 * Tests the asset editor on its own: clearing it for a new asset, loading a stored one, and how OK
 * checks the typed name and value. The dialog hands back results through FixedAsset() only after
 * an accepted OK, so most tests first accept known values with AcceptEarlier and then check that a
 * refused OK or a cancel leaves them. Modal runs go through Desktop().OnModal, whose handler fills
 * fields and presses a button, and notices are read from Desktop().Boxes(). The last test drives a
 * shown dialog from the keyboard alone.
 */
#include "ProgramFixture.h"

#include "ledger/uDeptFixedEdit.h"
#include "platform/Clock.h"

#include <QTest>

using platform::Icon;

namespace {

// What ConfirmNew types: the name and the value text.
struct Typed {
    QString name;
    QString price;
};
} // namespace

class FixedEdit : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        dept = AddDept(QStringLiteral("书法社"), AddType(QStringLiteral("文化类")));
    }

    // Prepares a new asset, types the name and value, presses OK once.
    int ConfirmNew(const Typed& typed)
    {
        // Clearing first leaves every field but name and value at its new-asset default, and
        // clearing the notices lets callers count only the boxes of this OK.
        frmDeptFixedEdit->ClearFixed();
        Desktop().Clear();
        Desktop().OnModal([&](platform::Form&) {
            frmDeptFixedEdit->Edt_Name->setText(typed.name);
            frmDeptFixedEdit->Edt_Price->setText(typed.price);
            frmDeptFixedEdit->btn_OKClick();
        });
        // The tests expect mrOk when OK accepts and mrCancel when it refuses.
        return frmDeptFixedEdit->ShowModal();
    }

    // Parses text into the Money the editor should hand back; called only with amounts that parse.
    platform::Money Typed(const QString& text) { return platform::Money::FromText(text).value(); }
    // Values OK accepted before, which a refused OK must leave.
    void AcceptEarlier()
    {
        ASSERT_EQ(ConfirmNew({QStringLiteral("before"), QStringLiteral("777")}), platform::mrOk);
        Desktop().Clear();
    }

    int dept = 0;
};

TEST_F(FixedEdit, NewAssetStartsTodayAsNewWithEmptyFieldsWhateverWasTypedBefore)
{
    // Fixing the clock lets the cleared start date be checked as 2024-03-05.
    platform::Clock::Set(QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    AcceptEarlier();
    frmDeptFixedEdit->Edt_Name->setText(QStringLiteral("旧"));
    frmDeptFixedEdit->Edt_Price->setText(QStringLiteral("9"));
    // Index 3 is the last condition; ClearFixed must put it back to the first.
    frmDeptFixedEdit->cbo_Status->setCurrentIndex(3);
    frmDeptFixedEdit->Memo1->setPlainText(QStringLiteral("旧备注"));

    frmDeptFixedEdit->ClearFixed();

    EXPECT_EQ(frmDeptFixedEdit->dtp_begin_use->date(), QDate(2024, 3, 5));
    EXPECT_EQ(frmDeptFixedEdit->cbo_Status->currentText(), QStringLiteral("新品"));
    EXPECT_TRUE(frmDeptFixedEdit->Edt_Name->text().isEmpty());
    EXPECT_TRUE(frmDeptFixedEdit->Edt_Price->text().isEmpty());
    EXPECT_TRUE(frmDeptFixedEdit->Memo1->toPlainText().isEmpty());
    // FixedAsset() still gives the name from the last accepted OK, upper-cased.
    EXPECT_EQ(frmDeptFixedEdit->FixedAsset().name, QStringLiteral("BEFORE")) << "results are written only by OK";
}

TEST_F(FixedEdit, ControlsCarryTheirCaptionsAndConditionsInOrder)
{
    EXPECT_EQ(frmDeptFixedEdit->windowTitle(), QStringLiteral("社团固定资产信息编辑："));
    // The association name is shown but can be neither edited nor focused.
    EXPECT_FALSE(frmDeptFixedEdit->Edt_DeptName->isEnabled());
    EXPECT_TRUE(frmDeptFixedEdit->Edt_DeptName->isReadOnly());
    EXPECT_EQ(frmDeptFixedEdit->Edt_Price->accessibleName(), QStringLiteral("价值"));
    EXPECT_EQ(frmDeptFixedEdit->dtp_begin_use->accessibleName(), QStringLiteral("启用时间"));
    EXPECT_FALSE(frmDeptFixedEdit->cbo_Status->isEditable());
    QStringList items;
    for (int i = 0; i < frmDeptFixedEdit->cbo_Status->count(); ++i)
        items << frmDeptFixedEdit->cbo_Status->itemText(i);
    EXPECT_EQ(items, QStringList({QStringLiteral("新品"), QStringLiteral("良好"), QStringLiteral("堪用"),
                                  QStringLiteral("报废")}));
}

TEST_F(FixedEdit, LoadShowsTheStoredAssetAndOkHandsItBackUnchanged)
{
    const int asset = AddFixed(dept, QStringLiteral("piano"), 1250.5, QStringLiteral("2003-12-01"),
                               QStringLiteral("堪用"));
    // A memo with a line break checks that multi-line remarks survive the load and the OK.
    Sql(QStringLiteral("UPDATE T_FIXED_ASSETS SET MEMO1='琴房\n二楼' WHERE ID=%1").arg(asset));

    frmDeptFixedEdit->LoadFixed(QString::number(asset));
    // The stored name shows upper-cased.
    EXPECT_EQ(frmDeptFixedEdit->Edt_Name->text(), QStringLiteral("PIANO"));
    EXPECT_EQ(frmDeptFixedEdit->Edt_Price->text(), QStringLiteral("1250.5"));
    EXPECT_EQ(frmDeptFixedEdit->cbo_Status->currentText(), QStringLiteral("堪用"));
    EXPECT_EQ(frmDeptFixedEdit->dtp_begin_use->date(), QDate(2003, 12, 1));

    Desktop().OnModal([](platform::Form&) { frmDeptFixedEdit->btn_OKClick(); });
    ASSERT_EQ(frmDeptFixedEdit->ShowModal(), platform::mrOk);
    const Asset handed = frmDeptFixedEdit->FixedAsset();
    EXPECT_EQ(handed.name, QStringLiteral("PIANO"));
    EXPECT_EQ(handed.value, Typed(QStringLiteral("1250.5")));
    EXPECT_EQ(handed.status, QStringLiteral("堪用"));
    EXPECT_EQ(handed.date, QDate(2003, 12, 1));
    EXPECT_EQ(handed.memo, QStringLiteral("琴房\n二楼"));
    EXPECT_TRUE(Desktop().Boxes().empty());
}

TEST_F(FixedEdit, UnknownStoredConditionShowsNoneAndHandsBackEmptyStatus)
{
    const int asset = AddFixed(dept, QStringLiteral("旧桌"), 10, QStringLiteral("2003-01-01"),
                               QStringLiteral("破损"));
    frmDeptFixedEdit->LoadFixed(QString::number(asset));
    // A condition outside the four items leaves no item selected, and OK then hands back an empty
    // status.
    EXPECT_EQ(frmDeptFixedEdit->cbo_Status->currentIndex(), -1);

    Desktop().OnModal([](platform::Form&) { frmDeptFixedEdit->btn_OKClick(); });
    ASSERT_EQ(frmDeptFixedEdit->ShowModal(), platform::mrOk);
    EXPECT_EQ(frmDeptFixedEdit->FixedAsset().status, QString());
}

TEST_F(FixedEdit, ValuesAreCheckedAsNumbersAndHandedBackAsTheTypedAmount)
{
    // Accepted: plain digits, blanks around, an exponent and a sign; refused: a thousands
    // separator, letters, empty text and two decimal points. "1E3" must come back equal to what
    // Money parses from it, 1000.
    const struct {
        QString price;
        bool accepted;
    } cases[] = {
        {QStringLiteral("1000"), true},       {QStringLiteral(" 12.5 "), true},
        {QStringLiteral("1E3"), true},        {QStringLiteral("-80"), true},
        {QStringLiteral("1,000"), false},     {QStringLiteral("ABC"), false},
        {QString(), false},                   {QStringLiteral("12.5.1"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price.toStdString());
        // Each case starts from the accepted "before"/777 so a refusal can be seen to change
        // nothing.
        AcceptEarlier();
        const int result = ConfirmNew({QStringLiteral("钢琴"), c.price});
        if (c.accepted) {
            EXPECT_EQ(result, platform::mrOk);
            EXPECT_EQ(frmDeptFixedEdit->FixedAsset().value, Typed(c.price));
            EXPECT_TRUE(Desktop().Boxes().empty());
        } else {
            EXPECT_EQ(result, platform::mrCancel) << "the dialog stays open";
            // A refused value leaves the earlier 777, shows one warning and moves focus to the
            // value field.
            EXPECT_EQ(frmDeptFixedEdit->FixedAsset().value, Typed(QStringLiteral("777")));
            ASSERT_EQ(Desktop().Boxes().size(), 1u);
            EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("价值不正确！"));
            EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
            EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Warning);
            EXPECT_EQ(frmDeptFixedEdit->focusWidget(), frmDeptFixedEdit->Edt_Price);
        }
    }
}

TEST_F(FixedEdit, BlankNameIsRefusedFirstAndNameWithBlanksAroundIsKept)
{
    // Empty, spaces-only and tab-and-space names all count as blank.
    for (const QString& name : {QString(), QStringLiteral("   "), QStringLiteral("\t ")}) {
        SCOPED_TRACE(name.toStdString());
        AcceptEarlier();
        // The invalid value "1,000" would raise its own notice, so a single box shows the name is
        // checked first and the value not at all.
        EXPECT_EQ(ConfirmNew({name, QStringLiteral("1,000")}), platform::mrCancel);
        ASSERT_EQ(Desktop().Boxes().size(), 1u) << "the value is not checked while the name is blank";
        EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("信息填写不完整！"));
        EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Warning);
        EXPECT_EQ(frmDeptFixedEdit->focusWidget(), frmDeptFixedEdit->Edt_Name);
        EXPECT_EQ(frmDeptFixedEdit->FixedAsset().name, QStringLiteral("BEFORE"));
    }

    EXPECT_EQ(ConfirmNew({QStringLiteral("  钢琴 "), QStringLiteral("5")}), platform::mrOk);
    // Blanks around a non-blank name are kept as typed, and the status is the new-asset default.
    EXPECT_EQ(frmDeptFixedEdit->FixedAsset().name, QStringLiteral("  钢琴 "));
    EXPECT_EQ(frmDeptFixedEdit->FixedAsset().status, QStringLiteral("新品"));
}

TEST_F(FixedEdit, CancelAfterLoadHandsNothingBack)
{
    ASSERT_EQ(ConfirmNew({QStringLiteral("钢琴"), QStringLiteral("100")}), platform::mrOk);
    const int asset = AddFixed(dept, QStringLiteral("音响"), 250, QStringLiteral("2003-12-15"));
    // Loading fills the fields with another asset but sets no results, so cancel must leave the
    // 钢琴/100 from the earlier OK.
    frmDeptFixedEdit->LoadFixed(QString::number(asset));

    Desktop().OnModal([](platform::Form&) { frmDeptFixedEdit->btn_CancelClick(); });
    EXPECT_EQ(frmDeptFixedEdit->ShowModal(), platform::mrCancel);
    EXPECT_EQ(frmDeptFixedEdit->FixedAsset().name, QStringLiteral("钢琴"));
    EXPECT_EQ(frmDeptFixedEdit->FixedAsset().value, Typed(QStringLiteral("100")));
}

// Filled in entirely from the keyboard on a shown dialog: Tab walks the fields
// in order, Tab leaves the remarks, and Enter presses the focused OK button.
TEST_F(FixedEdit, WholeDialogCanBeFilledFromTheKeyboard)
{
    platform::Clock::Set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    auto* form = frmDeptFixedEdit;
    form->ClearFixed();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // A freshly shown dialog puts focus on the name field first.
    ASSERT_EQ(QApplication::focusWidget(), form->Edt_Name);

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("desk"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12.5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->cbo_Status);
    // Down moves the condition from the first item to the second, which is handed back below.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->dtp_begin_use);
    EXPECT_TRUE(form->dtp_begin_use->calendarPopup());
    // Each full section of the date moves on to the next; Tab then leaves the picker.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("20231120"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->Memo1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->btn_OK);
    // Return presses the focused OK, which closes the dialog with mrOk.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    EXPECT_EQ(form->ModalResult(), platform::mrOk);
    EXPECT_FALSE(form->isVisible());
    const Asset handed = form->FixedAsset();
    // The typed "desk" is handed back upper-cased.
    EXPECT_EQ(handed.name, QStringLiteral("DESK"));
    EXPECT_EQ(handed.value, Typed(QStringLiteral("12.5")));
    EXPECT_EQ(handed.status, QStringLiteral("良好"));
    EXPECT_EQ(handed.date, QDate(2023, 11, 20));
    EXPECT_EQ(handed.memo, QStringLiteral("ab"));
}
