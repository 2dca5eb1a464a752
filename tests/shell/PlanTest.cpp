// The engine's plan of every statement the program reads with, and of the
// writes that pick rows: each must find its rows through the index meant for
// it, never by reading a whole book it only needs a part of, and every index
// the schema makes must serve some plan. A needed index dropped, or an index
// no statement uses, fails here.
#include "ProgramFixture.h"
#include "StatementWatch.h"

#include "catalogue/uDeptEdit.h"
#include "catalogue/uDeptList.h"
#include "data/Audit.h"
#include "data/BookStatements.h"
#include "data/Catalogue.h"
#include "data/Ledger.h"
#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "data/Users.h"
#include "ui/uPublic.h"
#include "ledger/uDeptFixedEdit.h"
#include "ledger/uDeptInfo.h"
#include "ledger/uDeptWasteEdit.h"
#include "reports/ReportData.h"
#include "shell/Main.h"
#include "shell/uLog.h"
#include "subjects/uDicSubject.h"

#include <QRegularExpression>
#include "platform/Errors.h"
#include "platform/db/Connection.h"

#include <functional>
#include <set>

namespace {

// What the program does, and what the plans of its statements may and must do.
struct Action {
    // Shown by SCOPED_TRACE, so a failure names the action it came from.
    const char* name;
    std::function<void()> run;
    std::set<std::string> indexes;  // every index the plans use, exactly
    bool readsWholeBooks;       // whether a plan may read a book from end to end
};

// The two books whose whole reads are checked; BookNames finds each one's alias in a statement.
const QStringList kBooks = {QStringLiteral("T_WASTE_BOOK"), QStringLiteral("T_FIXED_ASSETS")};

// The engine's plan of a statement, one line per step.
QStringList PlanOf(const QString& statement)
{
    // Steps read before an error are still returned, so a statement that fails to prepare yields a
    // partial or empty plan and the checks go on.
    QStringList steps;
    try {
        // SQLite's EXPLAIN QUERY PLAN gives one row per step, with the step's text in column 3,
        // e.g. "SEARCH T_WASTE_BOOK USING INDEX IX_WASTE_AMOUNT (AMOUNT>? AND AMOUNT<?)".
        const auto explain = DM->DB->GetEngine().Prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
        while (explain->Next())
            steps << explain->Text(3);
    } catch (const platform::DbError& error) {
        // Failing here instead of throwing lets the other statements of the same action still be
        // planned.
        ADD_FAILURE() << statement.toStdString() << ": " << error.what();
    }
    return steps;
}

// The books a statement reads under which alias ("T_WASTE_BOOK A" gives A).
QStringList BookNames(const QString& statement)
{
    // Only the first occurrence of each book is looked at, and a book absent from the statement is
    // still listed, which is harmless because no plan step can scan it.
    QStringList names;
    for (const QString& book : kBooks) {
        const QRegularExpressionMatch aliased =
            QRegularExpression(book + QStringLiteral("\\s+(\\w+)")).match(statement);
        // The bare name is always kept, since a plan names an unaliased book by its table name, as
        // in "SCAN T_WASTE_BOOK".
        names << book;
        // A following WHERE is not an alias: "T_WASTE_BOOK A WHERE" gives T_WASTE_BOOK and A,
        // while "T_WASTE_BOOK WHERE ID=1" gives only T_WASTE_BOOK.
        if (aliased.hasMatch() && aliased.captured(1).compare(QStringLiteral("WHERE"), Qt::CaseInsensitive) != 0)
            names << aliased.captured(1);
    }
    return names;
}

} // namespace

// Each action runs against a database holding one type, one association in it, one income subject,
// one cash-flow entry and one fixed asset.
class Plans : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        type = AddType(QStringLiteral("文化类"));
        dept = AddDept(QStringLiteral("合唱团"), type);
        income = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        // The entry's ID is what the book editors load and what the last ledger action changes and
        // then deletes.
        entry = AddEntry(dept, income, 12.5, QStringLiteral("2004-01-01"), QStringLiteral("一月"));
        asset = AddFixed(dept, QStringLiteral("钢琴"), 1000, QStringLiteral("2003-12-01"));
    }

    // Every statement that reads, or picks rows to change, which the program's
    // connection runs while the action runs.
    static QStringList Sent(const std::function<void()>& action)
    {
        QStringList sent;
        {
            // Only statements that begin, after any spaces, with SELECT, DELETE or UPDATE are
            // kept; statements naming sqlite_master are left out, and INSERTs pick no rows, so
            // they are not kept either.
            const StatementWatch watch([&sent](const QString& statement) {
                if (statement.contains(QRegularExpression(QStringLiteral("^\\s*(SELECT|DELETE|UPDATE)\\b"),
                                                          QRegularExpression::CaseInsensitiveOption))
                    && !statement.contains(QStringLiteral("sqlite_master")))
                    sent << statement;
            });
            // The watch lives only in this block, so statements sent after the action returns are
            // not counted.
            action();
        }
        return sent;
    }

    // The search tab is filled in before, and its association list too.
    static void Search(int range, const QString& low, const QString& high, bool dates, int deptIndex = -1)
    {
        frmMain->cbo_range->setCurrentIndex(range);
        // The default of -1 leaves no association chosen, so the search covers every association.
        frmMain->cbo_dept->setCurrentIndex(deptIndex);
        // The amount bounds count only when a low bound is given; the high bound is written either
        // way.
        frmMain->cb_Money->setChecked(!low.isEmpty());
        frmMain->Edt_low->setText(low);
        frmMain->Edt_Hight->setText(high);
        frmMain->cb_date->setChecked(dates);
        frmMain->btn_searchClick();
    }

    int type = 0, dept = 0, income = 0, entry = 0, asset = 0;
};

TEST_F(Plans, EveryStatementFindsItsRowsThroughItsIndex)
{
    // Filled before any action is watched, so index 0 of the list is the association made in SetUp
    // and this statement's plan is not checked.
    FillIdNameList(QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE UPID>0"), *frmMain->cbo_dept);
    // The period covers 2004, which holds the entry dated 2004-01-01.
    const QDate from(2004, 1, 1), to(2004, 12, 31);
    const QString entryId = QString::number(entry);
    // The actions run in this order on one database: the entry is changed and deleted before the
    // association goes, and the type's deletion is tried while the association still holds it.
    const std::vector<Action> actions = {
        {"login", [] { frmLog->tab_user->Open(); }, {}, false},
        {"catalogue tree", [] { frmMain->LoadDeptTree(); }, {}, false},
        {"association types", [] { FillIdNameList(QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE UPID=0"),
                                                  *frmDeptEdit->cbo_DeptType); },
         {"IX_DEPT_UPID"}, false},
        {"association editor", [this] { frmDeptEdit->ReadDept(dept); }, {}, false},
        {"association list", [] { frmDeptList->ShowModal(); }, {}, false},
        {"association shown", [this] { frmDeptInfo->ShowDept(dept); },
         {"IX_ATTACHMENT_ROW", "IX_FIXED_DEPT", "IX_WASTE_DEPT_SUM", "IX_AUDIT_DEPT", "IX_PERIOD_DEPT"}, false},
        {"entries one user entered",
         [this] {
             OpenQuery(DM->temQry, BookStatement(Book::CashFlow, dept) + EnteredByCondition(dept, QStringLiteral("ADMIN")));
         },
         {"IX_ATTACHMENT_ROW", "IX_WASTE_DEPT_SUM", "IX_AUDIT_DEPT"}, false},
        {"treasurers' work", [&] { reports::TreasurersWork(from, to); }, {"IX_AUDIT_DEPT"}, false},
        {"book editors", [&] { frmDeptFixedEdit->LoadFixed(QString::number(asset)); frmDeptWasteEdit->LoadWaste(entryId); },
         {"IX_ATTACHMENT_ROW"}, false},
        {"subject dictionary", [] { frmDicSubject->ShowModal(); }, {}, false},
        // The count and sums of everything found read the cash-flow book's covering index.
        {"search, everything", [] { Search(0, {}, {}, false); }, {"IX_ATTACHMENT_ROW", "IX_WASTE_DEPT_SUM"}, true},
        {"search, one association", [] { Search(0, {}, {}, false, 0); },
         {"IX_ATTACHMENT_ROW", "IX_FIXED_DEPT", "IX_WASTE_DEPT_SUM"}, false},
        {"search, amounts", [] { Search(0, QStringLiteral("10"), QStringLiteral("20"), false); },
         {"IX_ATTACHMENT_ROW", "IX_FIXED_PRICE", "IX_WASTE_AMOUNT"}, false},
        {"search, dates", [] { Search(0, {}, {}, true); },
         {"IX_ATTACHMENT_ROW", "IX_FIXED_DATE", "IX_WASTE_DATE_SUM"}, false},
        {"custom query, subject",
         [this] { OpenQuery(DM->temQry, BookSearchStatement(Book::CashFlow, SubjectCondition(income))); },
         {"IX_ATTACHMENT_ROW", "IX_WASTE_TYPE"}, false},
        {"custom query, remarks",
         [] { OpenQuery(DM->temQry, BookSearchStatement(Book::CashFlow, MemoContainsCondition(QStringLiteral("月")))); },
         {"IX_ATTACHMENT_ROW"}, true},
        {"reports of one association",
         [&] {
             reports::CashTotals(dept, from, to);
             reports::MonthTotals(2004, dept);
             reports::SubjectTotals(dept, from, to);
             reports::FixedTotal(dept);
             reports::BookPeriod(dept);
         },
         {"IX_FIXED_DEPT", "IX_WASTE_DEPT_SUM"}, false},
        {"reports of one type",
         [&] {
             reports::TypeCashTotals(type, from, to);
             reports::TypeMonthTotals(2004, type);
             reports::TypeSubjectTotals(type, from, to);
         },
         {"IX_DEPT_UPID", "IX_WASTE_DEPT_SUM"}, false},
        {"reports of all associations",
         [&] {
             reports::CashTotals(0, from, to);
             reports::MonthTotals(2004, 0);
             reports::SubjectTotals(0, from, to);
             reports::DeptTotals(from, to);
             reports::LargestEntries(from, to, 10);
         },
         {"IX_WASTE_DATE_SUM", "IX_WASTE_DEPT_SUM"}, false},
        {"entry changed and deleted",
         [&] {
             Ledger::ModifyEntry(*DM->DB, EntryOf(dept, QStringLiteral("2004-01-02"), income, QStringLiteral("1"),
                                                  QString(), entry));
             Ledger::DeleteEntry(*DM->DB, entry);
         },
         {"IX_ATTACHMENT_ROW", "IX_PERIOD_DEPT"}, false},
        {"what an association's deletion takes", [this] { OpenQuery(DM->temQry, DeptBooksSizeStatement(dept)); },
         {"IX_FIXED_DEPT", "IX_WASTE_DEPT_SUM"}, false},
        {"type kept while it holds associations", [this] { Catalogue::DeleteType(*DM->DB, type); }, {"IX_DEPT_UPID"}, false},
        {"association deleted with its books", [this] { Catalogue::DeleteDept(*DM->DB, dept); },
         {"IX_ATTACHMENT_ROW", "IX_FIXED_DEPT", "IX_WASTE_DEPT_SUM", "IX_PERIOD_DEPT"}, false},
        {"users", [] { Users::List(*DM->DB); }, {}, false},
        {"operation log of a period",
         [&] { OpenQuery(DM->temQry, Audit::ListStatement({from, to, QString(), 0, QString()})); },
         {"IX_AUDIT_TIME"}, false},
    };

    std::set<std::string> used;
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        const QStringList sent = Sent(action.run);
        // Without this, an action that sent nothing would pass the check of an empty index set, as
        // "login" expects.
        EXPECT_FALSE(sent.isEmpty());
        std::set<std::string> indexes;
        for (const QString& statement : sent) {
            const QStringList plan = PlanOf(statement);
            const QString shown = plan.join(QStringLiteral(" / "));
            for (const QString& step : plan) {
                // SQLite also writes "USING INTEGER PRIMARY KEY" and "USING PRIMARY KEY", which do
                // not match, so lookups by ID add no index.
                const QRegularExpressionMatch index =
                    QRegularExpression(QStringLiteral("USING (?:COVERING )?INDEX (\\w+)")).match(step);
                if (index.hasMatch())
                    indexes.insert(index.captured(1).toStdString());
                for (const QString& book : BookNames(statement)) {
                    // The trailing space keeps "SCAN T_WASTE_BOOKS" from matching, while "SCAN
                    // T_WASTE_BOOK USING COVERING INDEX IX_WASTE_DEPT_SUM" does match: reading a
                    // whole index still reads every row of the book.
                    const bool wholeBook = step == QStringLiteral("SCAN ") + book
                                           || step.startsWith(QStringLiteral("SCAN ") + book + QLatin1Char(' '));
                    EXPECT_TRUE(action.readsWholeBooks || !wholeBook)
                        << statement.toStdString() << "\n  reads a whole book: " << shown.toStdString();
                }
            }
        }
        // Exact equality: a plan using an index the action does not list fails as much as one
        // missing a listed index.
        EXPECT_EQ(indexes, action.indexes);
        used.insert(indexes.begin(), indexes.end());
    }
    // A message box shown during any action means the program met an error that the plans alone
    // would not reveal.
    EXPECT_TRUE(Desktop().Boxes().empty());

    std::set<std::string> made;
    // Indexes that SQLite makes for UNIQUE and PRIMARY KEY constraints have no SQL text, so only
    // the indexes the schema creates are compared.
    const auto schema = DM->DB->GetEngine().Prepare(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"));
    while (schema->Next())
        made.insert(schema->Text(0).toStdString());
    EXPECT_EQ(made, used) << "an index that no plan uses, or a plan that uses an index the schema does not make";
}
