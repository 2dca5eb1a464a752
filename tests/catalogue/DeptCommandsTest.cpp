/*
 * Drives the main window's association-catalogue commands the way a user does. Tests pick tree
 * nodes, script the desktop's answers and modal forms, then check the boxes shown, the rows of
 * T_DEPT and the tree. Each test builds types and associations through the fixture and calls
 * ShowTree so the view reflects them. Catalogue, read before and after a command, proves whether
 * anything was written. Desktop().Answer and OnModal are set before the command that shows the box
 * or form, and Desktop().Clear resets the recorded boxes between cases of one test.
 */
#include "CatalogueFixture.h"
#include "StatementWatch.h"

#include "ledger/uDeptInfo.h"
#include "platform/Conversions.h"

#include <QApplication>
#include <QTest>

#include <vector>

using platform::Icon;
using Command = void (TfrmMain::*)();

class DeptCommands : public CatalogueTest {
protected:
    // Counts the rows one association holds in both books, fixed assets and the waste book. A
    // deleted association must end with zero here, and a kept one with all its rows.
    int BookCount(int dept)
    {
        return Scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM T_FIXED_ASSETS WHERE DEPTID=%1)"
                                     " + (SELECT COUNT(*) FROM T_WASTE_BOOK WHERE DEPTID=%1)")
                          .arg(dept))
            .toInt();
    }
};

// Each command runs in three situations: on an empty tree, with no current node, and on a node of
// the other kind. None of them may show a box or form or change the catalogue.
TEST_F(DeptCommands, CommandsOnTheWrongNodeOrWithoutSelectionDoNothing)
{
    const struct {
        const char* name;
        Command command;
    } selectionCommands[] = {
        {"rename type", &TfrmMain::NModiDeptTypeClick},
        {"delete type", &TfrmMain::NDeleDeptTypeClick},
        {"change association", &TfrmMain::NModiDeptClick},
        {"delete association", &TfrmMain::NDeleDeptClick},
    };
    // The expected catalogue comes from the caller. For the empty tree it is Catalogue() read
    // after the command ran, so in that case only the box and form checks can fail.
    const auto expectNothing = [&](const QString& situation, const QString& before) {
        EXPECT_TRUE(Desktop().Boxes().empty()) << situation.toStdString();
        EXPECT_TRUE(Desktop().ShownForms().empty()) << situation.toStdString();
        EXPECT_EQ(Catalogue(), before) << situation.toStdString();
    };

    for (const auto& c : selectionCommands) {
        (frmMain->*c.command)();
        expectNothing(QStringLiteral("empty tree, ") + QLatin1String(c.name), Catalogue());
    }

    const int type = AddType(QStringLiteral("文化类"));
    AddDept(QStringLiteral("合唱团"), type);
    ShowTree();
    const QString before = Catalogue();
    for (const auto& c : selectionCommands) {
        // An invalid index removes whatever node the previous case left current.
        frmMain->TreeDept->setCurrentIndex(QModelIndex());
        (frmMain->*c.command)();
        expectNothing(QStringLiteral("no selection, ") + QLatin1String(c.name), before);
    }
    // Type commands are tried on an association node and association commands on a type node.
    const struct {
        const char* node;
        Command command;
    } wrongKind[] = {
        {"合唱团", &TfrmMain::NModiDeptTypeClick},
        {"合唱团", &TfrmMain::NDeleDeptTypeClick},
        {"文化类", &TfrmMain::NModiDeptClick},
        {"文化类", &TfrmMain::NDeleDeptClick},
    };
    for (const auto& c : wrongKind) {
        Select(QString::fromUtf8(c.node));
        (frmMain->*c.command)();
        expectNothing(QStringLiteral("wrong node ") + QString::fromUtf8(c.node), before);
    }
}

TEST_F(DeptCommands, TypeWithAssociationsIsNotDeleted)
{
    const int type = AddType(QStringLiteral("文化类"));
    AddDept(QStringLiteral("合唱团"), type);
    ShowTree();
    const QString before = Catalogue();
    Select(QStringLiteral("文化类"));
    frmMain->NDeleDeptTypeClick();
    // Exactly one box: the refusal, a warning with only OK, and no question before it.
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("该类型含有社团信息，不能删除！"));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Warning);
    EXPECT_EQ(Desktop().Boxes()[0].buttons, platform::Buttons::Ok);
    EXPECT_EQ(Catalogue(), before);
}

// The database counts the associations, not the tree: one added after the tree
// was read (as by another desk) keeps the type, without a question.
TEST_F(DeptCommands, ATypeTheTreeShowsEmptyIsKeptWhileTheBooksHoldAnAssociationOfIt)
{
    const int type = AddType(QStringLiteral("文化类"));
    ShowTree();
    Select(QStringLiteral("文化类"));
    // The association is added after ShowTree and Select, so the tree still shows the type without
    // children; only the database count can trigger the refusal.
    AddDept(QStringLiteral("合唱团"), type);
    frmMain->NDeleDeptTypeClick();
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("该类型含有社团信息，不能删除！"));
    // The type's row is still there after the refusal.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE ID=%1").arg(type)).toInt(), 1);
}

TEST_F(DeptCommands, TypeWithoutAssociationsIsDeletedOnlyAfterYes)
{
    const int culture = AddType(QStringLiteral("文化类"));
    const int sports = AddType(QStringLiteral("体育类"));
    AddDept(QStringLiteral("合唱团"), culture);
    ShowTree();
    Select(QStringLiteral("体育类"));

    // No is answered first. The question appears, names the type beneath it, and leaves the row in
    // place.
    Desktop().Answer(platform::mrNo);
    frmMain->NDeleDeptTypeClick();
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("确实要删除该社团类型吗？"));
    EXPECT_EQ(Desktop().Boxes()[0].informative, QStringLiteral("社团类型：体育类"));
    // With nothing beneath the type, No is not made the default button.
    EXPECT_NE(Desktop().Boxes()[0].defaultButton, platform::mrNo);
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Question);
    EXPECT_EQ(Desktop().Boxes()[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE ID=%1").arg(sports)).toInt(), 1);

    // The second run records a second box, the same question; Yes deletes the row. The reloaded
    // tree drops the empty type and keeps the other type with its association.
    Desktop().Answer(platform::mrYes);
    frmMain->NDeleDeptTypeClick();
    EXPECT_EQ(Desktop().Boxes().size(), 2u);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE ID=%1").arg(sports)).toInt(), 0);
    EXPECT_FALSE(Node(QStringLiteral("体育类")).isValid());
    EXPECT_TRUE(Node(QStringLiteral("合唱团")).isValid());
}

TEST_F(DeptCommands, TypeNamesAreStoredAsTypedQuotesIncluded)
{
    QString preset = QStringLiteral("unset");
    // For a new type the prompt opens with an empty field. The Content set here is what the
    // command stores, apostrophe included.
    Desktop().OnModal([&](platform::Form& form) {
        auto& prompt = static_cast<TfrmEdit&>(form);
        preset = prompt.Edt_content->text();
        prompt.Content = QStringLiteral("O'Neil 协会");
        prompt.SetModalResult(platform::mrOk);
    });
    frmMain->NnewDeptTypeClick();
    EXPECT_TRUE(preset.isEmpty());
    EXPECT_TRUE(Desktop().Boxes().empty());
    // The lookup doubles the apostrophe as SQL text needs, and finds the type by UPID=0.
    const int type = Scalar(QStringLiteral("SELECT ID FROM T_DEPT WHERE NAME='O''Neil 协会' AND UPID=0")).toInt();
    ASSERT_GT(type, 0);

    Select(QStringLiteral("O'Neil 协会"));
    // Renaming presets the prompt with the type's current name, then stores a name holding two
    // apostrophes.
    Desktop().OnModal([&](platform::Form& form) {
        auto& prompt = static_cast<TfrmEdit&>(form);
        preset = prompt.Edt_content->text();
        prompt.Content = QStringLiteral("O'Brien's");
        prompt.SetModalResult(platform::mrOk);
    });
    frmMain->NModiDeptTypeClick();
    EXPECT_EQ(preset, QStringLiteral("O'Neil 协会"));
    EXPECT_EQ(Stored(QStringLiteral("NAME"), type), QStringLiteral("O'Brien's"));
    EXPECT_TRUE(Node(QStringLiteral("O'Brien's")).isValid());
    EXPECT_TRUE(Desktop().Boxes().empty());
}

TEST_F(DeptCommands, NewAssociationWithoutTypesIsRefused)
{
    // With no type in the catalogue, the command refuses with a warning before any form opens.
    frmMain->NnewDeptClick();
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("没有社团类型信息，不能编辑！"));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Warning);
    EXPECT_TRUE(Desktop().ShownForms().empty());
    EXPECT_TRUE(Catalogue().isEmpty());
}

TEST_F(DeptCommands, NewAssociationStartsEmptyAndStoresWhatWasEntered)
{
    const int culture = AddType(QStringLiteral("文化类"));
    const int sports = AddType(QStringLiteral("体育类"));
    const int choir = AddDept(QStringLiteral("合唱团"), sports, QStringLiteral("1999-09-09"));
    ShowTree();
    // An earlier use of the editor leaves nothing behind.
    Select(QStringLiteral("合唱团"));
    frmMain->NModiDeptClick();

    // The new editor must start blank, whatever the earlier change editor held: both types listed,
    // the first one chosen, and a founding date of 2003-01-01.
    OnModalOk<TfrmDeptEdit>([&](TfrmDeptEdit& edit) {
        EXPECT_TRUE(edit.Edt_name->text().isEmpty());
        EXPECT_TRUE(edit.Edt_Manager->text().isEmpty());
        EXPECT_TRUE(edit.Edt_Manager_Tel->text().isEmpty());
        EXPECT_TRUE(edit.Memo1->toPlainText().isEmpty());
        EXPECT_EQ(edit.cbo_DeptType->count(), 2);
        EXPECT_EQ(edit.cbo_DeptType->currentIndex(), 0);
        EXPECT_EQ(edit.cbo_DeptType->SelectedId(), culture);
        EXPECT_EQ(edit.dtp_found->date(), QDate(2003, 1, 1));

        // keyClicks types key by key, so the name field upper-cases as it goes. The manager fields
        // are stored upper-cased too, while the memo keeps its case.
        QTest::keyClicks(edit.Edt_name, QStringLiteral("o'neil chess"));
        QTest::keyClicks(edit.Edt_Manager, QStringLiteral("wang li"));
        QTest::keyClicks(edit.Edt_Manager_Tel, QStringLiteral("ext 12a"));
        edit.Memo1->setPlainText(QStringLiteral("每周 meeting"));
        edit.cbo_DeptType->SelectId(sports);
        edit.dtp_found->setDate(QDate(2003, 12, 14));
        EXPECT_EQ(edit.Edt_name->text(), QStringLiteral("O'NEIL CHESS"));
    });
    frmMain->NnewDeptClick();

    EXPECT_TRUE(Desktop().Boxes().empty());
    // MAX(ID) is the row just added, checked to differ from the choir's.
    const int chess = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_DEPT")).toInt();
    ASSERT_NE(chess, choir);
    EXPECT_EQ(Stored(QStringLiteral("NAME"), chess), QStringLiteral("O'NEIL CHESS"));
    EXPECT_EQ(Stored(QStringLiteral("UPID"), chess), QString::number(sports));
    EXPECT_EQ(Stored(QStringLiteral("MANAGER"), chess), QStringLiteral("WANG LI"));
    EXPECT_EQ(Stored(QStringLiteral("MANAGER_TEL"), chess), QStringLiteral("EXT 12A"));
    EXPECT_EQ(Stored(QStringLiteral("BASIC_THING"), chess), QStringLiteral("每周 meeting"));
    EXPECT_EQ(Stored(QStringLiteral("FOUND_DATE"), chess), QStringLiteral("2003-12-14"));
    EXPECT_TRUE(Node(QStringLiteral("O'NEIL CHESS")).isValid());
}

// The founding date typed whole is stored as typed, after Ctrl+A too; a day
// that does not exist is refused in the field.
TEST_F(DeptCommands, TypedFoundingDateIsStoredAsTypedOrRefused)
{
    AddType(QStringLiteral("文化类"));
    // There are two cases. In the first, a dotted date is stored in ISO form. In the second, a day
    // that does not exist has empty stored text, which means: cancel the form and expect the
    // refusal box.
    for (const auto& [typed, stored] : {std::pair{"2005.6.7", "2005-06-07"}, std::pair{"2026-02-31", ""}}) {
        SCOPED_TRACE(typed);
        Desktop().Clear();
        const QString before = Catalogue();
        Desktop().OnModal([typed = typed, stored = stored](platform::Form& form) {
            auto& edit = static_cast<TfrmDeptEdit&>(form);
            // The form is shown and activated so that Ctrl+A and the typed characters reach the
            // date field as real key events.
            edit.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
            edit.Edt_name->setText(QStringLiteral("棋社"));
            edit.dtp_found->setFocus();
            QTest::keyClick(edit.dtp_found, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit.dtp_found, QString::fromLatin1(typed));
            // Focus stays in the date field after typing, for the accepted date and the refused
            // one alike.
            EXPECT_EQ(QApplication::focusWidget(), edit.dtp_found);
            // Only the valid date is confirmed; after the refusal the form is cancelled, so
            // nothing may be written.
            if (*stored)
                edit.btn_OK->click();
            else
                edit.btn_Cancel->click();
        });
        frmMain->NnewDeptClick();
        if (*stored) {
            EXPECT_TRUE(Desktop().Boxes().empty());
            EXPECT_EQ(Scalar(QStringLiteral("SELECT FOUND_DATE FROM T_DEPT WHERE NAME='棋社'")).toString(),
                      QLatin1String(stored));
            continue;
        }
        // The single box is the field's refusal, quoting the text exactly as typed.
        ASSERT_EQ(Desktop().Boxes().size(), 1u);
        EXPECT_EQ(Desktop().Boxes()[0].text,
                  QStringLiteral("“成立时间”中输入的“2026-02-31”不是一个存在的日期，没有采用。\r请重新输入。"));
        EXPECT_EQ(Catalogue(), before);
    }
}

TEST_F(DeptCommands, EmptyNameIsRefusedWhileOtherFieldsMayStayEmpty)
{
    const int type = AddType(QStringLiteral("文化类"));
    Desktop().OnModal([&](platform::Form& form) {
        auto& edit = static_cast<TfrmDeptEdit&>(form);
        // OK with an empty name leaves the form open (mrNone) after one warning.
        edit.btn_OKClick();
        EXPECT_EQ(edit.ModalResult(), platform::mrNone);
        ASSERT_EQ(Desktop().Boxes().size(), 1u);
        EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("不能输入空值！"));
        EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Warning);
        // A single space counts as a name: it is stored as typed, and no second box follows, so
        // the total stays at one.
        edit.Edt_name->setText(QStringLiteral(" "));
        edit.btn_OKClick();
    });
    frmMain->NnewDeptClick();
    EXPECT_EQ(Desktop().Boxes().size(), 1u);
    const int dept = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_DEPT")).toInt();
    EXPECT_NE(dept, type);
    EXPECT_EQ(Stored(QStringLiteral("NAME"), dept), QStringLiteral(" "));
    EXPECT_TRUE(Stored(QStringLiteral("MANAGER"), dept).isEmpty());
}

TEST_F(DeptCommands, ChangingAnAssociationShowsItsStoredValuesAndThenTheChange)
{
    const int culture = AddType(QStringLiteral("文化类"));
    const int sports = AddType(QStringLiteral("体育类"));
    // Inserted directly so that every column, including a two-line memo and a founding date, has a
    // stored value for the editor to show.
    const int choir = Insert(QStringLiteral(
        "INSERT INTO T_DEPT (NAME, UPID, MANAGER, MANAGER_TEL, BASIC_THING, FOUND_DATE)"
        " VALUES ('合唱团', %1, '张三', '13800001111', '第一行\n第二行', '2001-05-04')").arg(sports));
    ShowTree();
    Select(QStringLiteral("合唱团"));

    OnModalOk<TfrmDeptEdit>([&](TfrmDeptEdit& edit) {
        EXPECT_EQ(edit.Edt_name->text(), QStringLiteral("合唱团"));
        EXPECT_EQ(edit.cbo_DeptType->SelectedId(), sports);
        EXPECT_EQ(edit.Edt_Manager->text(), QStringLiteral("张三"));
        EXPECT_EQ(edit.Edt_Manager_Tel->text(), QStringLiteral("13800001111"));
        EXPECT_EQ(edit.Memo1->toPlainText(), QStringLiteral("第一行\n第二行"));
        EXPECT_EQ(edit.dtp_found->date(), QDate(2001, 5, 4));
        edit.Edt_name->setText(QStringLiteral("O'Neil 合唱团"));
        edit.cbo_DeptType->SelectId(culture);
        edit.dtp_found->setDate(QDate(2003, 12, 14));
    });
    frmMain->NModiDeptClick();

    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(Stored(QStringLiteral("NAME"), choir), QStringLiteral("O'NEIL 合唱团"));
    EXPECT_EQ(Stored(QStringLiteral("UPID"), choir), QString::number(culture));
    EXPECT_EQ(Stored(QStringLiteral("FOUND_DATE"), choir), QStringLiteral("2003-12-14"));
    EXPECT_EQ(Stored(QStringLiteral("BASIC_THING"), choir), QStringLiteral("第一行\n第二行"));
    // The finance window follows the change: it still shows the choir, now under its upper-cased
    // new name.
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), choir);
    EXPECT_EQ(frmDeptInfo->Edt_name->text(), QStringLiteral("O'NEIL 合唱团"));
    ASSERT_TRUE(Node(QStringLiteral("O'NEIL 合唱团")).isValid());
    // The node now sits under the newly chosen type.
    EXPECT_EQ(Node(QStringLiteral("O'NEIL 合唱团")).parent(), Node(QStringLiteral("文化类")));

    // Opened again, the editor shows the change as stored.
    Select(QStringLiteral("O'NEIL 合唱团"));
    // This second editor only checks what it shows; it changes nothing.
    Desktop().OnModal([&](platform::Form& form) {
        auto& edit = static_cast<TfrmDeptEdit&>(form);
        EXPECT_EQ(edit.Edt_name->text(), QStringLiteral("O'NEIL 合唱团"));
        EXPECT_EQ(edit.dtp_found->date(), QDate(2003, 12, 14));
        EXPECT_EQ(edit.cbo_DeptType->SelectedId(), culture);
    });
    frmMain->NModiDeptClick();
}

TEST_F(DeptCommands, AssociationWhoseTypeIsGoneCannotBeConfirmedWithoutAType)
{
    const int culture = AddType(QStringLiteral("文化类"));
    const int sports = AddType(QStringLiteral("体育类"));
    const int choir = AddDept(QStringLiteral("合唱团"), sports);
    ShowTree();
    // The type is deleted directly, after the tree was read, so the association points at a type
    // that no longer exists.
    Sql(QStringLiteral("DELETE FROM T_DEPT WHERE ID=%1").arg(sports));
    const QString before = Catalogue();
    Select(QStringLiteral("合唱团"));
    // Selecting it shows it, which reports the missing type as a click does.
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("取出社团信息时发生错误！"));
    Desktop().Clear();

    Desktop().OnModal([&](platform::Form& form) {
        auto& edit = static_cast<TfrmDeptEdit&>(form);
        // Only the remaining type is listed, and none is chosen.
        EXPECT_EQ(edit.cbo_DeptType->count(), 1);
        EXPECT_EQ(edit.cbo_DeptType->currentIndex(), -1);
        edit.btn_OKClick();
        EXPECT_EQ(edit.ModalResult(), platform::mrNone);
        ASSERT_EQ(Desktop().Boxes().size(), 1u);
        EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("请选择社团类别！"));
        EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Warning);
        // Dept() still carries the missing type's ID, while OK stays refused until a listed type
        // is picked.
        EXPECT_EQ(edit.Dept().typeId, sports);
        edit.btn_CancelClick();
    });
    frmMain->NModiDeptClick();
    EXPECT_EQ(Catalogue(), before);

    // Picking an existing type lets the association be kept after all.
    Desktop().OnModal([&](platform::Form& form) {
        auto& edit = static_cast<TfrmDeptEdit&>(form);
        // Picking the remaining type and confirming moves the association under it.
        edit.cbo_DeptType->SelectId(culture);
        edit.btn_OKClick();
    });
    frmMain->NModiDeptClick();
    EXPECT_EQ(Stored(QStringLiteral("UPID"), choir), QString::number(culture));
}

TEST_F(DeptCommands, CancelOrNoWritesNothingAndKeepsTheView)
{
    const int culture = AddType(QStringLiteral("文化类"));
    AddType(QStringLiteral("体育类"));
    const int choir = AddDept(QStringLiteral("合唱团"), culture);
    ShowTree();
    const QString before = Catalogue();
    // Each command is tried on a node it accepts. The two deletions ask Yes/No; the others open a
    // form.
    const struct {
        const char* name;
        const char* node;
        Command command;
        bool asksYesNo;
    } cases[] = {
        {"new type", "文化类", &TfrmMain::NnewDeptTypeClick, false},
        {"rename type", "文化类", &TfrmMain::NModiDeptTypeClick, false},
        {"delete type", "体育类", &TfrmMain::NDeleDeptTypeClick, true},
        {"new association", "合唱团", &TfrmMain::NnewDeptClick, false},
        {"change association", "合唱团", &TfrmMain::NModiDeptClick, false},
        {"delete association", "合唱团", &TfrmMain::NDeleDeptClick, true},
    };
    for (const auto& c : cases) {
        // Each case starts with the choir shown in the finance window and no recorded boxes.
        frmDeptInfo->ShowDept(choir);
        Desktop().Clear();
        Select(QString::fromUtf8(c.node));
        if (c.asksYesNo) {
            Desktop().Answer(platform::mrNo);
        } else {
            // The user edits, then cancels.
            Desktop().OnModal([](platform::Form& form) {
                // The type commands open the one-line prompt; the association commands open the
                // association editor.
                if (auto* prompt = qobject_cast<TfrmEdit*>(&form)) {
                    prompt->Edt_content->setText(QStringLiteral("changed"));
                    prompt->SetModalResult(platform::mrCancel);
                } else {
                    auto& edit = static_cast<TfrmDeptEdit&>(form);
                    edit.Edt_name->setText(QStringLiteral("CHANGED"));
                    edit.btn_CancelClick();
                }
            });
        }
        (frmMain->*c.command)();
        // No write, a box only for the Yes/No question, the selection kept on the same node, and
        // the finance window still showing the choir.
        EXPECT_EQ(Catalogue(), before) << c.name;
        EXPECT_EQ(Desktop().Boxes().size(), c.asksYesNo ? 1u : 0u) << c.name;
        EXPECT_EQ(frmMain->TreeDept->currentIndex(), Node(QString::fromUtf8(c.node))) << c.name;
        EXPECT_EQ(frmDeptInfo->ShownDeptId(), choir) << c.name;
    }
}

TEST_F(DeptCommands, DeletingAnAssociationRemovesItsBooksAndEmptiesTheFinanceWindow)
{
    const int type = AddType(QStringLiteral("文化类"));
    const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    // The doubled quote stores a single apostrophe, which is the name Select looks up below.
    const int choir = AddDept(QStringLiteral("O''Neil 合唱团"), type);
    const int chess = AddDept(QStringLiteral("棋社"), type);
    for (int dept : {choir, chess}) {
        AddFixed(dept, QStringLiteral("钢琴"), 1200, QStringLiteral("2003-03-01"));
        AddEntry(dept, subject, 50, QStringLiteral("2003-04-01"));
    }
    ShowTree();
    Select(QStringLiteral("O'Neil 合唱团"));
    // The click shows the association in the finance window, its name upper-cased.
    frmMain->TreeDeptClick();
    ASSERT_EQ(frmDeptInfo->Edt_name->text(), QStringLiteral("O'NEIL 合唱团"));

    // The cursor while the books are deleted, seen where the engine shows its
    // statements: on the file.
    if (OnServer()) {
        // On a server no statements are watched, so only the outcome below is checked.
        frmMain->NDeleDeptClick();
    } else {
        std::vector<Qt::CursorShape> cursors;
        {
            // Each DELETE records the override cursor at that moment, or the arrow when none is
            // set.
            const StatementWatch watch([&cursors](const QString& statement) {
                if (statement.startsWith(QStringLiteral("DELETE")))
                    cursors.push_back(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                                     : Qt::ArrowCursor);
            });
            frmMain->NDeleDeptClick();
        }
        // The receipts of both books, the books and the association.
        EXPECT_EQ(cursors, std::vector<Qt::CursorShape>(5, Qt::WaitCursor));
    }
    // The wait cursor is gone once the deletion returns.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text,
              QStringLiteral("确实要删除该社团吗？\r该社团所有财务数据也将清除！"));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, Icon::Question);
    EXPECT_EQ(Desktop().Boxes()[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE ID=%1").arg(choir)).toInt(), 0);
    EXPECT_EQ(BookCount(choir), 0);
    // The other association keeps its asset and its entry.
    EXPECT_EQ(BookCount(chess), 2);
    EXPECT_FALSE(Node(QStringLiteral("O'Neil 合唱团")).isValid());
    // The finance window showed the deleted association, so it is emptied.
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), kNoRow);
    EXPECT_TRUE(frmDeptInfo->Edt_name->text().isEmpty());
}

// The question names the association and what its books hold; with books,
// No is the default, so that a stray Enter keeps them.
TEST_F(DeptCommands, AssociationDeletionQuestionNamesWhatGoes)
{
    const int type = AddType(QStringLiteral("文化类"));
    const int income = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    const int expense = AddSubject(QStringLiteral("活动费"), QStringLiteral("支出"));
    const int choir = AddDept(QStringLiteral("合唱团"), type);
    // Three income entries of 100.25 make 300.75; one expense of 20.5 and one fixed asset follow.
    // The question therefore lists 4 entries and 1 asset, and BookCount gives 5.
    for (int i = 0; i < 3; ++i)
        AddEntry(choir, income, 100.25, QStringLiteral("2003-04-01"));
    AddEntry(choir, expense, 20.5, QStringLiteral("2003-04-02"));
    AddFixed(choir, QStringLiteral("钢琴"), 1200, QStringLiteral("2003-03-01"));
    // Another association's asset must not be counted in the choir's figures.
    AddFixed(AddDept(QStringLiteral("棋社"), type), QStringLiteral("棋盘"), 30, QStringLiteral("2003-03-01"));
    AddDept(QStringLiteral("新社"), type);
    ShowTree();

    // 新社 has no books, so Yes stays the default; the choir's books make No the default.
    const struct {
        const char* name;
        const char* about;
        int defaultButton;
    } cases[] = {
        {"合唱团", "社团名称：合唱团\r流水帐目：4 条　固定资产：1 项\r收入总计：300.75　支出总计：20.5", platform::mrNo},
        {"新社", "社团名称：新社\r流水帐目：0 条　固定资产：0 项\r收入总计：0　支出总计：0", platform::mrYes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop().Clear();
        Select(QString::fromUtf8(c.name));
        // No each time, so both associations and their books survive to the end.
        Desktop().Answer(platform::mrNo);
        frmMain->NDeleDeptClick();
        ASSERT_EQ(Desktop().Boxes().size(), 1u);
        const platform::ScriptedDesktop::Box& question = Desktop().Boxes()[0];
        EXPECT_EQ(question.text, QStringLiteral("确实要删除该社团吗？\r该社团所有财务数据也将清除！"));
        EXPECT_EQ(question.informative, QString::fromUtf8(c.about));
        EXPECT_EQ(question.defaultButton, c.defaultButton);
        EXPECT_TRUE(Node(QString::fromUtf8(c.name)).isValid());
    }
    EXPECT_EQ(BookCount(choir), 5);
}

TEST_F(DeptCommands, FailedDeletionKeepsTheAssociationWithItsBooks)
{
    const int type = AddType(QStringLiteral("文化类"));
    const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    const int choir = AddDept(QStringLiteral("合唱团"), type);
    AddFixed(choir, QStringLiteral("钢琴"), 1200, QStringLiteral("2003-03-01"));
    AddEntry(choir, subject, 50, QStringLiteral("2003-04-01"));
    ShowTree();
    Select(QStringLiteral("合唱团"));
    // The association row itself cannot be deleted, after its books were.
    RefuseWrites(QStringLiteral("DELETE"), QStringLiteral("T_DEPT"), QStringLiteral("kept"));

    frmMain->NDeleDeptClick();
    // The first box is the question; the second is the failure notice carrying the engine's text.
    ASSERT_EQ(Desktop().Boxes().size(), 2u);
    EXPECT_EQ(Desktop().Boxes()[1].text, QStringLiteral("删除社团信息时产生错误！"));
    EXPECT_EQ(Desktop().Boxes()[1].caption, QStringLiteral("提示"));
    EXPECT_TRUE(Desktop().Boxes()[1].detail.contains(QStringLiteral("kept")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE ID=%1").arg(choir)).toInt(), 1);
    // Both book rows remain, so the deletes run before the failure did not stay.
    EXPECT_EQ(BookCount(choir), 2);
    EXPECT_TRUE(Node(QStringLiteral("合唱团")).isValid());
}
