// A treasurer of the choir logs in: the status bar names his association, the
// tree, the search, the reports and the operation log show only it, the
// catalogue's and the dictionaries' commands are off, and another
// association's name leads nowhere. The office's next session sees everything.
#include "ShellFixture.h"

#include "catalogue/uDeptList.h"
#include "data/DeptTreeModel.h"
#include "data/Ledger.h"
#include "data/Scope.h"
#include "data/dbmodule.h"
#include "ledger/uDeptInfo.h"
#include "platform/DataGrid.h"
#include "reports/ReportData.h"
#include "reports/uTreasurerReport.h"
#include "shell/uAuditLog.h"

#include <QMenuBar>

#include <algorithm>

class ScopeSession : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        const int culture = AddType(QStringLiteral("文化类"));
        choir = AddDept(QStringLiteral("合唱团"), culture);
        drama = AddDept(QStringLiteral("话剧社"), culture);
        const int sport = AddType(QStringLiteral("体育类"));
        football = AddDept(QStringLiteral("足球队"), sport);
        const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        AddEntry(choir, subject, 50, QStringLiteral("2024-03-01"));
        AddEntry(drama, subject, 70, QStringLiteral("2024-03-02"));
        AddEntry(football, subject, 90, QStringLiteral("2024-03-03"));
        const int zhang = AddUser(QStringLiteral("ZHANG"), QStringLiteral("pw"), QStringLiteral("1"));
        Sql(QStringLiteral("INSERT INTO T_USER_DEPT (USER_ID, DEPTID) VALUES (%1, %2)").arg(zhang).arg(choir));
    }

    int choir = 0, drama = 0, football = 0;
};

TEST_F(ScopeSession, TheTreasurerSeesOnlyHisAssociationAndTheOfficeEverything)
{
    ShowMainAs(QStringLiteral("zhang"), QStringLiteral("pw"));
    ASSERT_TRUE(frmMain->isVisible());
    EXPECT_EQ(frmMain->lab_user->text(), QStringLiteral("当前用户：ZHANG（社团：合唱团）"));
    EXPECT_TRUE(frmMain->TreeDeptFilter->IndexOfID(choir).isValid());
    EXPECT_FALSE(frmMain->TreeDeptFilter->IndexOfID(drama).isValid());
    EXPECT_FALSE(frmMain->TreeDeptFilter->IndexOfID(football).isValid());
    EXPECT_EQ(frmMain->TreeDeptFilter->rowCount(), 1) << "only the choir's type";

    // He edits his books, but no catalogue, dictionary or backup.
    for (QAction* action : {frmMain->NnewDept, frmMain->NDeleDept, frmMain->NnewDeptType, frmMain->N6,
                            frmMain->NDictionary->menuAction()})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    EXPECT_TRUE(frmMain->NAuditLog->isEnabled());
    EXPECT_TRUE(frmMain->N4->isEnabled());
    // A backup asked for all the same is refused before any file is chosen.
    frmMain->N6Click();
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, Scope::kOfficeOnlyText);
    Desktop().Clear();

    // Another association by its ID, as a typed name would reach it: nothing shows.
    frmDeptInfo->ShowDept(drama);
    EXPECT_NE(frmDeptInfo->Lab_Waste_in->text(), QStringLiteral("70"));
    frmDeptInfo->ShowDept(choir);
    EXPECT_EQ(frmDeptInfo->Lab_Waste_in->text(), QStringLiteral("50"));

    // The association list, open to every user, lists his association only.
    Desktop().OnModal([](platform::Form&) { EXPECT_EQ(frmDeptList->DBGrid1->RowCount(), 1); });
    frmMain->ToolButton5->click();

    // The search across all associations finds the choir's entry only.
    frmMain->PC->setCurrentIndex(1);
    EXPECT_EQ(frmMain->cbo_dept->findText(QStringLiteral("话剧社")), -1);
    frmMain->btn_searchClick();
    EXPECT_EQ(frmDeptInfo->Grid(Book::CashFlow)->RowCount(), 1);
    frmMain->PC->setCurrentIndex(0);

    // The reports over all associations hold his figures only.
    const reports::Totals all = reports::CashTotals(kNoRow, QDate(), QDate());
    EXPECT_EQ(all.income.ToText(), QStringLiteral("50"));
    const std::vector<reports::DeptTotal> perDept = reports::DeptTotals(QDate(), QDate());
    ASSERT_EQ(perDept.size(), 1u);
    EXPECT_EQ(perDept[0].name, QStringLiteral("合唱团"));
    EXPECT_EQ(reports::LargestEntries(QDate(), QDate(), 10).size(), 1u);
    EXPECT_EQ(reports::CashTotals(drama, QDate(), QDate()).income.ToText(), platform::Money().ToText());

    // The office's session afterwards: everything again.
    Desktop().OnModal([](platform::Form&) { LogInWith(QStringLiteral("ADMIN"), QStringLiteral("admin")); });
    frmMain->NSwitchUser->trigger();
    EXPECT_EQ(frmMain->lab_user->text(), QStringLiteral("当前用户：ADMIN"));
    EXPECT_TRUE(frmMain->TreeDeptFilter->IndexOfID(drama).isValid());
    EXPECT_TRUE(frmMain->NnewDept->isEnabled());
    EXPECT_TRUE(frmMain->N6->isEnabled());
    EXPECT_EQ(reports::DeptTotals(QDate(), QDate()).size(), 3u);
}

// The treasurer enters an entry; the office, which enters one of its own in
// the choir's book, sees his in "社团报账情况" and in the book filtered by
// "录入人".
TEST_F(ScopeSession, TheOfficeChecksWhatTheTreasurerEntered)
{
    ShowMainAs(QStringLiteral("zhang"), QStringLiteral("pw"));
    const int subject = Scalar(QStringLiteral("SELECT ID FROM T_WASTE_BOOK_TYPE")).toInt();
    ASSERT_TRUE(Ledger::AddEntry(*DM->DB, EntryOf(choir, QStringLiteral("2024-04-01"), subject, QStringLiteral("5"))).Done());
    Desktop().OnModal([](platform::Form&) { LogInWith(QStringLiteral("ADMIN"), QStringLiteral("admin")); });
    frmMain->NSwitchUser->trigger();
    ASSERT_TRUE(Ledger::AddEntry(*DM->DB, EntryOf(choir, QStringLiteral("2024-04-02"), subject, QStringLiteral("8"))).Done());

    const std::vector<reports::TreasurerWork> work = reports::TreasurersWork(QDate(), QDate());
    ASSERT_EQ(work.size(), 3u);
    const auto choirWork = std::find_if(work.begin(), work.end(), [&](const auto& w) { return w.deptId == choir; });
    ASSERT_NE(choirWork, work.end());
    EXPECT_EQ(choirWork->entries, 1) << "the office's own entry is not the treasurer's";
    EXPECT_EQ(choirWork->totals.income.ToText(), QStringLiteral("5"));
    EXPECT_TRUE(choirWork->lastEntered.isValid());
    for (const auto& w : work) {
        if (w.deptId != choir) {
            EXPECT_EQ(w.entries, 0) << w.name.toStdString();
        }
    }
    Desktop().OnModal([](platform::Form&) {
        frmTreasurerReport->DTP_begin->setDate(QDate(2000, 1, 1));
        frmTreasurerReport->DTP_End->setDate(QDate(2999, 12, 31));
        frmTreasurerReport->btn_queryClick();
    });
    frmTreasurerReport->ShowModal();
    QStandardItemModel* table = frmTreasurerReport->TableModel(0);
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows << table->item(row, 0)->text() + QLatin1Char(' ') + table->item(row, 1)->text();
    EXPECT_TRUE(rows.contains(QStringLiteral("合唱团 1"))) << rows.join('|').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("话剧社 0"))) << rows.join('|').toStdString();

    frmDeptInfo->ShowDept(choir);
    QStringList authors;
    for (int i = 0; i < frmDeptInfo->cbo_enteredBy->count(); ++i)
        authors << frmDeptInfo->cbo_enteredBy->itemText(i);
    EXPECT_EQ(authors, QStringList({QStringLiteral("全部"), QStringLiteral("ADMIN"), QStringLiteral("ZHANG")}));
    EXPECT_EQ(frmDeptInfo->Grid(Book::CashFlow)->RowCount(), 3);
    frmDeptInfo->cbo_enteredBy->setCurrentIndex(2);
    emit frmDeptInfo->cbo_enteredBy->activated(2);
    EXPECT_EQ(frmDeptInfo->Grid(Book::CashFlow)->RowCount(), 1);
    // Another association starts with every entry again.
    frmDeptInfo->ShowDept(drama);
    EXPECT_EQ(frmDeptInfo->cbo_enteredBy->currentIndex(), 0);
    EXPECT_EQ(frmDeptInfo->Grid(Book::CashFlow)->RowCount(), 1);
}
