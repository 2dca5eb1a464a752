/*
 * Drives the subject dictionary and its editor frmWasteTypeEdit, checking the list, the
 * T_WASTE_BOOK_TYPE rows and the message boxes shown. Desktop().OnModal queues handlers that are
 * used up as forms show modally: InDictionary queues the dictionary's action, and ScriptEditor,
 * called inside that action before each button click, queues the editor's handler. Each editor
 * handler first copies the editor's name and kind into seen, so seen reports what the editor
 * showed the last time it opened. Some tests show forms without ShowModal and drive them with
 * QTest key clicks to check focus and tab order.
 */
#include "ProgramFixture.h"

#include "ledger/uDeptInfo.h"
#include "shell/Main.h"
#include "subjects/uDicSubject.h"
#include "subjects/uWasteItemEdit.h"

#include <QTest>

using platform::Icon;

class SubjectDictionary : public ProgramTest {
protected:
    // Shows the dictionary (which lists the subjects) and runs the action in it.
    void InDictionary(const std::function<void()>& action)
    {
        // Capturing by reference works because ShowModal below runs the handler before this
        // function returns.
        Desktop().OnModal([&](platform::Form&) { action(); });
        frmDicSubject->ShowModal();
    }

    // What the editor showed when it opened, and what the user did in it.
    struct EditorSeen {
        QString name;
        bool income = false;
    };
    EditorSeen* ScriptEditor(const std::function<void()>& userAction)
    {
        // userAction is copied into the handler because the handler runs after ScriptEditor has
        // returned.
        Desktop().OnModal([this, userAction](platform::Form&) {
            // Recorded before userAction runs, so it holds the editor's state on opening rather
            // than after the user's changes.
            seen = {frmWasteTypeEdit->Edt_name->text(), frmWasteTypeEdit->rb_in->isChecked()};
            userAction();
        });
        // Each editor opening overwrites the same member, so only the latest snapshot survives.
        return &seen;
    }

    QStringList Listed() const
    {
        QStringList names;
        for (int i = 0; i < frmDicSubject->lb_subject->count(); ++i)
            names << frmDicSubject->lb_subject->item(i)->text();
        return names;
    }

    // The list allows a single selection, so this replaces any earlier one.
    void Select(int row) { frmDicSubject->lb_subject->item(row)->setSelected(true); }
    // The row of a subject, wherever the engine lists it: a server lists a
    // changed row after the others.
    void SelectId(int id)
    {
        const platform::IdListBox* list = frmDicSubject->lb_subject;
        for (int row = 0; row < list->count(); ++row) {
            // IdAt gives the stored ID behind a row, which lets a row be found regardless of its
            // position.
            if (list->IdAt(row) == id) {
                Select(row);
                return;
            }
        }
        // The failure is not fatal: the test goes on with nothing selected.
        ADD_FAILURE() << "no subject " << id;
    }

    QString Stored(int id, const QString& column)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM T_WASTE_BOOK_TYPE WHERE ID=%2").arg(column).arg(id)).toString();
    }

    // Shared by every ScriptEditor handler in a test and read after the dictionary closes.
    EditorSeen seen;
};

TEST_F(SubjectDictionary, ListsTrimmedNamesInStoredOrderWithTheirIds)
{
    const int a = AddSubject(QStringLiteral("  会费 "), QStringLiteral("收入"));
    const int b = AddSubject(QStringLiteral("纸张"), QStringLiteral("支出"));
    InDictionary([&] {
        // "  会费 " is listed as "会费": names are trimmed for display, and rows keep their insertion
        // order.
        EXPECT_EQ(Listed(), QStringList({QStringLiteral("会费"), QStringLiteral("纸张")}));
        EXPECT_EQ(frmDicSubject->lb_subject->IdAt(0), a);
        EXPECT_EQ(frmDicSubject->lb_subject->IdAt(1), b);
    });
    EXPECT_EQ(frmDicSubject->windowTitle(), QStringLiteral("科目字典"));
    // Sorting is off, so the list keeps the order in which rows were read.
    EXPECT_FALSE(frmDicSubject->lb_subject->isSortingEnabled());
    EXPECT_EQ(frmDicSubject->lb_subject->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(SubjectDictionary, NewSubjectOpensEmptyAsExpenseAndIsStoredAndListedAtOnce)
{
    AddSubject(QStringLiteral("纸张"), QStringLiteral("支出"));
    // Loads an earlier income subject into the editor so that a new subject is shown to clear it.
    frmWasteTypeEdit->SetSubject(QStringLiteral("上次"), QStringLiteral("收入"));
    InDictionary([this] {
        ScriptEditor([] {
            // Typed in lower case, the name is stored and listed as "CLUB DUES".
            QTest::keyClicks(frmWasteTypeEdit->Edt_name, QStringLiteral("club dues"));
            frmWasteTypeEdit->rb_in->setChecked(true);
            frmWasteTypeEdit->btn_OKClick();
        });
        frmDicSubject->btn_newClick();
        // The new row appears while the dictionary is still open, because the list is read again
        // after a save.
        EXPECT_EQ(Listed(), QStringList({QStringLiteral("纸张"), QStringLiteral("CLUB DUES")}));
    });
    // The editor opened empty and on expense despite the subject loaded at 405.
    EXPECT_EQ(seen.name, QString());
    EXPECT_FALSE(seen.income);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IN_OUT FROM T_WASTE_BOOK_TYPE WHERE NAME='CLUB DUES'")).toString(),
              QStringLiteral("收入"));
}

// The editor opens on the subject's stored kind, so that a new name alone never
// turns an income subject into an expense one (which would change every sum it
// counts in).
TEST_F(SubjectDictionary, ModifyOpensOnTheStoredKindAndKeepsItUnlessChanged)
{
    for (const QString& kind : {QStringLiteral("收入"), QStringLiteral("支出")}) {
        SCOPED_TRACE(kind.toStdString());
        const int id = AddSubject(QStringLiteral("旧名"), kind);
        InDictionary([this] {
            // Each iteration adds a subject, so the last row is always the one just added.
            Select(Listed().size() - 1);
            ScriptEditor([] {
                frmWasteTypeEdit->Edt_name->setText(QStringLiteral("新名"));
                frmWasteTypeEdit->btn_OKClick();
            });
            frmDicSubject->btn_modiClick();
            EXPECT_EQ(Listed().last(), QStringLiteral("新名"));
            // Rereading the list clears the selection, which shows that a save refreshed it.
            EXPECT_TRUE(frmDicSubject->lb_subject->selectedItems().isEmpty()) << "the list was read again";
        });
        EXPECT_EQ(seen.name, QStringLiteral("旧名"));
        EXPECT_EQ(seen.income, kind == QStringLiteral("收入"));
        EXPECT_EQ(Stored(id, QStringLiteral("NAME")), QStringLiteral("新名"));
        // Only the name was changed, so the stored kind stays what it was.
        EXPECT_EQ(Stored(id, QStringLiteral("IN_OUT")), kind);
    }
}

TEST_F(SubjectDictionary, ModifyStoresTheKindChosenAndTheNameAsTheEditorHoldsIt)
{
    const int id = AddSubject(QStringLiteral(" paper "), QStringLiteral("支出"));
    InDictionary([this] {
        Select(0);
        ScriptEditor([] {
            frmWasteTypeEdit->rb_in->setChecked(true);
            frmWasteTypeEdit->btn_OKClick();
        });
        frmDicSubject->btn_modiClick();
    });
    // The editor opened on " paper " trimmed and capitalised, and saving writes that form back
    // even though only the kind changed.
    EXPECT_EQ(seen.name, QStringLiteral("PAPER"));
    EXPECT_EQ(Stored(id, QStringLiteral("NAME")), QStringLiteral("PAPER"));
    EXPECT_EQ(Stored(id, QStringLiteral("IN_OUT")), QStringLiteral("收入"));
}

TEST_F(SubjectDictionary, CancelInTheEditorWritesNothingAndLeavesTheListAsItWas)
{
    AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    InDictionary([this] {
        Select(0);
        ScriptEditor([] {
            frmWasteTypeEdit->Edt_name->setText(QStringLiteral("改"));
            frmWasteTypeEdit->btn_CancelClick();
        });
        frmDicSubject->btn_modiClick();
        ScriptEditor([] {
            frmWasteTypeEdit->Edt_name->setText(QStringLiteral("新"));
            frmWasteTypeEdit->btn_CancelClick();
        });
        frmDicSubject->btn_newClick();
        // The selection survives, so a cancel neither writes nor reloads the list.
        EXPECT_TRUE(frmDicSubject->lb_subject->item(0)->isSelected()) << "the list was not read again";
    });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK_TYPE")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM T_WASTE_BOOK_TYPE")).toString(), QStringLiteral("会费"));
    EXPECT_TRUE(Desktop().Boxes().empty());
}

TEST_F(SubjectDictionary, ModifyWithNothingSelectedDoesNothing)
{
    InDictionary([] { frmDicSubject->btn_modiClick(); });
    AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    InDictionary([] { frmDicSubject->btn_modiClick(); });
    // The form count stays at two: the editor was never shown for either click.
    EXPECT_EQ(Desktop().ShownForms().size(), 2u) << "the editor never opened";
    EXPECT_TRUE(Desktop().Boxes().empty());
}

TEST_F(SubjectDictionary, EditorRefusesOnlyTheEmptyName)
{
    frmWasteTypeEdit->SetSubject(QString(), QStringLiteral("支出"));
    frmWasteTypeEdit->SubjectName = QStringLiteral("before");
    Desktop().OnModal([](platform::Form&) { frmWasteTypeEdit->btn_OKClick(); });
    // The handler returns without closing the editor, so ShowModal ends with mrCancel and not
    // mrOk.
    EXPECT_EQ(frmWasteTypeEdit->ShowModal(), platform::mrCancel) << "the editor stays open";
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("不能输入空值！"));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Warning);
    // A refused OK leaves SubjectName as it was.
    EXPECT_EQ(frmWasteTypeEdit->SubjectName, QStringLiteral("before"));

    frmWasteTypeEdit->SetSubject(QStringLiteral("  "), QStringLiteral("收入"));
    Desktop().OnModal([](platform::Form&) { frmWasteTypeEdit->btn_OKClick(); });
    EXPECT_EQ(frmWasteTypeEdit->ShowModal(), platform::mrOk);
    // A whitespace-only name passes, and SubjectName keeps it untrimmed; only a truly empty name
    // is refused.
    EXPECT_EQ(frmWasteTypeEdit->SubjectName, QStringLiteral("  "));
    EXPECT_EQ(frmWasteTypeEdit->SubjectInOut, QStringLiteral("收入"));
}

TEST_F(SubjectDictionary, EditorSelectsIncomeOnlyForExactlyTheIncomeKind)
{
    const struct {
        QString kind;
        bool income;
    } cases[] = {{QStringLiteral("收入"), true}, {QStringLiteral("支出"), false},
                 {QStringLiteral(" 收入"), false}, {QString(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        frmWasteTypeEdit->SetSubject(QStringLiteral("x"), c.kind);
        EXPECT_EQ(frmWasteTypeEdit->rb_in->isChecked(), c.income);
        // Exactly one of the two kind radio buttons is checked in every case.
        EXPECT_NE(frmWasteTypeEdit->rb_in->isChecked(), frmWasteTypeEdit->rb_out->isChecked());
    }
    EXPECT_EQ(frmWasteTypeEdit->windowTitle(), QStringLiteral("财务科目编辑："));
    EXPECT_EQ(frmWasteTypeEdit->Edt_name->accessibleName(), QStringLiteral("科目名称"));
}

// Worked from the keyboard on a shown window: arrow to a subject, Tab to "修改",
// Enter opens the editor on it; "离开" closes the dictionary.
TEST_F(SubjectDictionary, DictionaryCanBeWorkedFromTheKeyboard)
{
    AddSubject(QStringLiteral("纸张"), QStringLiteral("支出"));
    AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    frmDicSubject->show();
    // Waits for activation so that focus and key events reach real widgets.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmDicSubject));
    ASSERT_EQ(QApplication::focusWidget(), frmDicSubject->lb_subject);
    // Down moves the selection from row 0 to row 1, "会费".
    QTest::keyClick(frmDicSubject->lb_subject, Qt::Key_Down);
    ASSERT_TRUE(frmDicSubject->lb_subject->item(1)->isSelected());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Two Tabs from the list reach "修改", so one focusable control sits between them.
    ASSERT_EQ(QApplication::focusWidget(), frmDicSubject->btn_modi);

    // Queued before Enter, because Enter on "修改" opens the editor modally.
    ScriptEditor([] { frmWasteTypeEdit->btn_CancelClick(); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(seen.name, QStringLiteral("会费"));
    EXPECT_TRUE(seen.income);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), frmDicSubject->btn_close);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter on "离开" hides the dictionary.
    EXPECT_FALSE(frmDicSubject->isVisible());
}

// Filled in from the keyboard: add to the name, Tab to the kinds, arrow to the other one,
// Tab to OK, Enter.
TEST_F(SubjectDictionary, EditorCanBeFilledFromTheKeyboard)
{
    frmWasteTypeEdit->SetSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    frmWasteTypeEdit->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmWasteTypeEdit));
    ASSERT_EQ(QApplication::focusWidget(), frmWasteTypeEdit->Edt_name);
    // End moves the cursor after the loaded name, so "x" is appended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), frmWasteTypeEdit->rb_in);
    // Right moves the check within the radio group from income to expense.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(frmWasteTypeEdit->rb_out->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), frmWasteTypeEdit->btn_OK);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    EXPECT_EQ(frmWasteTypeEdit->ModalResult(), platform::mrOk);
    // The appended "x" is stored as "X": the name is capitalised on OK.
    EXPECT_EQ(frmWasteTypeEdit->SubjectName, QStringLiteral("会费X"));
    EXPECT_EQ(frmWasteTypeEdit->SubjectInOut, QStringLiteral("支出"));
}

namespace {
// Fills in the editor and clicks OK; meant to run inside a ScriptEditor handler while the editor
// is shown modally.
void TypeInEditor(const QString& name, bool income)
{
    frmWasteTypeEdit->Edt_name->setText(name);
    (income ? frmWasteTypeEdit->rb_in : frmWasteTypeEdit->rb_out)->setChecked(true);
    frmWasteTypeEdit->btn_OKClick();
}
} // namespace

// A name another subject has is asked about, whether new or given in a
// rename; No goes back to the editor with what was typed.
TEST_F(SubjectDictionary, AnotherSubjectsNameIsAskedAbout)
{
    const int dues = AddSubject(QStringLiteral("CLUB DUES"), QStringLiteral("收入"));
    const int paper = AddSubject(QStringLiteral("纸张"), QStringLiteral("支出"));
    InDictionary([&] {
        // "club dues " matches the stored "CLUB DUES" once trimmed and capitalised, so a question
        // is asked.
        ScriptEditor([] { TypeInEditor(QStringLiteral("club dues "), true); });
        Desktop().Answer(platform::mrNo);
        // Answering No reopens the editor, and this empty handler takes that second opening.
        ScriptEditor([] {});  // back in the editor, with what was typed; then cancelled
        frmDicSubject->btn_newClick();
        ASSERT_EQ(Desktop().Boxes().size(), 1u);
        EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("已有名为“CLUB DUES”的科目，确实要再使用这个名称吗？"));
        EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Question);
        EXPECT_EQ(Desktop().Boxes()[0].buttons, platform::Buttons::YesNo);
        // The reopened editor holds the typed name in capitals, trailing space included.
        EXPECT_EQ(seen.name, QStringLiteral("CLUB DUES "));
        EXPECT_TRUE(seen.income);
        EXPECT_EQ(Listed().size(), 2);

        ScriptEditor([] { TypeInEditor(QStringLiteral("纸张"), false); });
        // No answer is queued; as noted, the question is answered Yes and a second "纸张" is stored.
        frmDicSubject->btn_newClick();  // answered Yes
        EXPECT_EQ(Listed(), QStringList({"CLUB DUES", "纸张", "纸张"}));

        Desktop().Clear();
        Select(0);
        // A rename to the subject's own name, even in another case, asks nothing.
        ScriptEditor([] { TypeInEditor(QStringLiteral("club dues"), true); });  // its own name: no question
        frmDicSubject->btn_modiClick();
        // The previous save reread the list and cleared the selection, so the row is selected
        // again.
        Select(0);
        Desktop().Answer(platform::mrNo);
        ScriptEditor([] { TypeInEditor(QStringLiteral("纸张"), true); });
        ScriptEditor([] {});
        frmDicSubject->btn_modiClick();
        // One box only, because Clear at 610 removed the earlier ones.
        EXPECT_EQ(Desktop().Boxes().size(), 1u);
    });
    EXPECT_EQ(Stored(dues, QStringLiteral("NAME")), QStringLiteral("CLUB DUES"));
    EXPECT_EQ(Stored(paper, QStringLiteral("NAME")), QStringLiteral("纸张"));
}

// Changing a subject's kind moves its entries to the other side of the books:
// the question says how many, and No writes nothing.
TEST_F(SubjectDictionary, KindChangeOfAUsedSubjectWarnsWithItsEntries)
{
    const int type = AddType(QStringLiteral("文化类"));
    const int dept = AddDept(QStringLiteral("合唱团"), type);
    const int grant = AddSubject(QStringLiteral("拨款"), QStringLiteral("支出"));
    const int unused = AddSubject(QStringLiteral("杂项"), QStringLiteral("支出"));
    for (int i = 0; i < 3; ++i)
        AddEntry(dept, grant, 10, QStringLiteral("2004-01-01"));
    InDictionary([&] {
        SelectId(grant);
        Desktop().Answer(platform::mrNo);
        ScriptEditor([] { TypeInEditor(QStringLiteral("拨款"), true); });
        ScriptEditor([] {});
        frmDicSubject->btn_modiClick();
        ASSERT_EQ(Desktop().Boxes().size(), 1u);
        EXPECT_EQ(Desktop().Boxes()[0].text,
                  QStringLiteral("有3笔流水帐目使用该科目，修改后这些帐目将由“支出”改为“收入”。确实要修改吗？"));
        // After No, the editor reopens with income still chosen.
        EXPECT_TRUE(seen.income) << "back in the editor with the kind chosen";
        // Nothing is written until the question is answered Yes.
        EXPECT_EQ(Stored(grant, QStringLiteral("IN_OUT")), QStringLiteral("支出"));

        SelectId(grant);
        ScriptEditor([] { TypeInEditor(QStringLiteral("拨款"), true); });
        frmDicSubject->btn_modiClick();  // answered Yes
        EXPECT_EQ(Stored(grant, QStringLiteral("IN_OUT")), QStringLiteral("收入"));

        Desktop().Clear();
        SelectId(unused);
        ScriptEditor([] { TypeInEditor(QStringLiteral("杂项"), true); });
        frmDicSubject->btn_modiClick();
        // A subject no entry uses changes kind without a question.
        EXPECT_TRUE(Desktop().Boxes().empty()) << "no entry uses it";
        EXPECT_EQ(Stored(unused, QStringLiteral("IN_OUT")), QStringLiteral("收入"));
    });
}

// Once the dictionary closes, the books shown read the subjects anew.
TEST_F(SubjectDictionary, BooksShowTheNewNamesAndKindsWhenTheDictionaryCloses)
{
    const int type = AddType(QStringLiteral("文化类"));
    const int dept = AddDept(QStringLiteral("合唱团"), type);
    const int grant = AddSubject(QStringLiteral("拨款"), QStringLiteral("支出"));
    AddEntry(dept, grant, 10, QStringLiteral("2004-01-01"));
    frmDeptInfo->ShowDept(dept);
    // The entry counts as spending while the subject is an expense one.
    ASSERT_EQ(frmDeptInfo->Lab_Waste_out->text(), QStringLiteral("10"));
    Desktop().OnModal([this](platform::Form&) {
        Select(0);
        ScriptEditor([] { TypeInEditor(QStringLiteral("学校拨款"), true); });
        frmDicSubject->btn_modiClick();
    });
    // Opens the dictionary through the menu; the handler queued above renames the subject and
    // switches its kind before the dictionary closes.
    frmMain->NDic_subjectClick();
    // Columns 4 and 5 of the entry row show the subject's new name and kind.
    EXPECT_EQ(frmDeptInfo->DBG->CellText(0, 4), QStringLiteral("学校拨款"));
    EXPECT_EQ(frmDeptInfo->DBG->CellText(0, 5), QStringLiteral("收入"));
    EXPECT_EQ(frmDeptInfo->Lab_Waste_in->text(), QStringLiteral("10"));
    // The 10 moves from the spending total to the income total.
    EXPECT_EQ(frmDeptInfo->Lab_Waste_out->text(), QStringLiteral("0"));
}
