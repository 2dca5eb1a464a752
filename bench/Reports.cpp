// The reports on a large book: the monthly report of the last years, whose
// carried balance comes from the closings of the years before, and the
// statistics by subject. As in an office that closes each finished year, every
// association's books are closed up to the end of the year before those shown,
// except the largest association's, which another action deletes and whose
// balance is then summed in full.
// Each iteration shows the other of two years, so the chart is redrawn with
// new figures every time, as when a user changes the criteria.
#include "Reports.h"

#include "Actions.h"
#include "Floor.h"
#include "Measure.h"

#include "data/dbmodule.h"
#include "platform/ScriptedDesktop.h"
#include "platform/db/Query.h"
#include "reports/uMonthReport.h"
#include "reports/uSubjectReport.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using benchmark::State;

constexpr int kYear = 2024;  // the last year of the generated books
const QDate kClosedUntil(kYear - 2, 12, 31);

// The year an iteration shows: the last two years in turn.
int YearOf(long iteration) { return kYear - int(iteration % 2); }

// The report's statements, as the reports write them; dept is "" or " AND A.DEPTID=n".
QString Counted(const QString& dept)
{
    return QStringLiteral(" FROM T_WASTE_BOOK A,T_WASTE_BOOK_TYPE B,T_DEPT C WHERE A.TYPEID=B.ID AND A.DEPTID=C.ID"
                          " AND B.IN_OUT IN ('收入','支出')")
           + dept;
}

QString OfKind(const QString& kind, const QString& dept, const QString& depts = QStringLiteral("SELECT ID FROM T_DEPT"))
{
    return QStringLiteral(" FROM T_WASTE_BOOK A WHERE A.TYPEID IN (SELECT ID FROM T_WASTE_BOOK_TYPE WHERE IN_OUT='%1')"
                          " AND A.DEPTID IN (%2)")
               .arg(kind, depts)
           + dept;
}

// The carried balance: the closings' sums, the entries after the closing date
// of the associations closed then, and every entry of the others.
QString ClosedSums(const QString& dept, int year)
{
    return QStringLiteral("SELECT A.CLOSED_UNTIL,SUM(A.INCOME) AS INCOME,SUM(A.EXPENSE) AS EXPENSE FROM T_PERIOD A"
                          " WHERE A.CLOSED_UNTIL<#%1-01-01# AND A.DEPTID IN (SELECT ID FROM T_DEPT)")
               .arg(year)
           + dept + QStringLiteral(" GROUP BY A.CLOSED_UNTIL");
}

QString AfterClosing(const QString& kind, const QString& dept, int year)
{
    const QString closed = QStringLiteral("SELECT ID FROM T_DEPT WHERE ID IN (SELECT DEPTID FROM T_PERIOD WHERE CLOSED_UNTIL=#%1#)")
                               .arg(kClosedUntil.toString(Qt::ISODate));
    return QStringLiteral("SELECT SUM(A.AMOUNT) AS TOTAL") + OfKind(kind, dept, closed)
           + QStringLiteral(" AND A.DATE>=#%1# AND A.DATE<#%2-01-01#")
                 .arg(kClosedUntil.addDays(1).toString(Qt::ISODate))
                 .arg(year);
}

QString Unclosed(const QString& kind, const QString& dept, int year)
{
    const QString unclosed =
        QStringLiteral("SELECT D.ID FROM T_DEPT D WHERE NOT EXISTS (SELECT 1 FROM T_PERIOD P WHERE P.DEPTID=D.ID"
                       " AND P.CLOSED_UNTIL<#%1-01-01#)")
            .arg(year);
    return QStringLiteral("SELECT SUM(A.AMOUNT) AS TOTAL") + OfKind(kind, dept, unclosed)
           + QStringLiteral(" AND A.DATE<#%1-01-01#").arg(year);
}

QString Months(const QString& kind, const QString& dept, int year)
{
    return QStringLiteral("SELECT SUBSTR(A.DATE,6,2) AS MON,SUM(A.AMOUNT) AS TOTAL") + OfKind(kind, dept)
           + QStringLiteral(" AND A.DATE>=#%1-01-01# AND A.DATE<#%2-01-01# GROUP BY SUBSTR(A.DATE,6,2)")
                 .arg(year)
                 .arg(year + 1);
}

QString Subjects(const QString& dept, int year)
{
    return QStringLiteral("SELECT B.ID,B.NAME,B.IN_OUT,SUM(A.AMOUNT) AS TOTAL") + Counted(dept)
           + QStringLiteral(" AND A.DATE>=#%1-01-01# AND A.DATE<#%2-01-01# GROUP BY B.ID,B.NAME,B.IN_OUT")
                 .arg(year)
                 .arg(year + 1);
}

std::unique_ptr<Floor> g_floor;

QString DeptCondition(int dept) { return dept > 0 ? QStringLiteral(" AND A.DEPTID=%1").arg(dept) : QString(); }

// A report that showed a message box did not do what it measures.
void FailOnBoxes(State& state)
{
    auto& desktop = static_cast<platform::ScriptedDesktop&>(platform::Desktop::Current());
    if (!desktop.Boxes().empty()) {
        state.SkipWithError(desktop.Boxes().front().text.toUtf8().constData());
        desktop.Clear();
    }
}

void MonthReportOurs(State& state, int dept)
{
    frmMonthReport->cbo_dept->Fill();
    frmMonthReport->cbo_dept->SelectId(dept);
    long iteration = 0;
    for (auto _ : state) {
        frmMonthReport->spn_year->setValue(YearOf(iteration++));
        frmMonthReport->btn_queryClick();
    }
    FailOnBoxes(state);
    state.counters["rows"] = frmMonthReport->TableModel(0)->rowCount();
}

void MonthReportFloor(State& state, int dept)
{
    std::vector<std::string> statements[2];
    for (long iteration : {0, 1}) {
        const int year = YearOf(iteration);
        const QString condition = DeptCondition(dept);
        statements[iteration].push_back(EngineSql(ClosedSums(condition, year)));
        for (const QString& kind : {QStringLiteral("收入"), QStringLiteral("支出")}) {
            // Closed on the eve of the year shown, nothing comes after the closing.
            if (kClosedUntil.year() < year - 1)
                statements[iteration].push_back(EngineSql(AfterClosing(kind, condition, year)));
            statements[iteration].push_back(EngineSql(Unclosed(kind, condition, year)));
            statements[iteration].push_back(EngineSql(Months(kind, condition, year)));
        }
    }
    long iteration = 0;
    for (auto _ : state) {
        for (const std::string& statement : statements[iteration++ % 2])
            g_floor->Run(statement);
    }
    state.counters["rows"] = 14;  // the carried balance, twelve months, the totals
}

void SubjectReportOurs(State& state, int dept)
{
    frmSubjectReport->cbo_dept->Fill();
    frmSubjectReport->cbo_dept->SelectId(dept);
    auto show = [](int year) {
        frmSubjectReport->DTP_begin->setDate(QDate(year, 1, 1));
        frmSubjectReport->DTP_End->setDate(QDate(year, 12, 31));
        frmSubjectReport->btn_queryClick();
    };
    long iteration = 0;
    for (auto _ : state)
        show(YearOf(iteration++));
    show(kYear);  // the rows counted are the last year's, as on the floor
    FailOnBoxes(state);
    state.counters["rows"] = frmSubjectReport->TableModel(0)->rowCount();
}

void SubjectReportFloor(State& state, int dept)
{
    const std::string subjects[2] = {EngineSql(Subjects(DeptCondition(dept), YearOf(0))),
                                     EngineSql(Subjects(DeptCondition(dept), YearOf(1)))};
    long iteration = 0;
    for (auto _ : state)
        g_floor->Run(subjects[iteration++ % 2]);
    state.counters["rows"] = double(g_floor->Run(subjects[0]) + 3);  // and the two subtotals and the balance
}

void Pair(const QString& action, std::function<void(State&)> ours, std::function<void(State&)> floor)
{
    for (const auto& [side, run] : {std::pair{QStringLiteral("/ours"), ours}, std::pair{QStringLiteral("/floor"), floor}})
        Measured(action + side, run)->UseRealTime()->MinWarmUpTime(0.2);
}

} // namespace

// Closes the books of every association but the largest up to the end of the
// year before the two shown; books on a server closed already stay as they are.
void CloseFinishedYears(const QString& largest)
{
    platform::db::Query close(DM->DB);
    close.SetSQL(QStringLiteral("INSERT INTO T_PERIOD (DEPTID, CLOSED_UNTIL) SELECT ID, #%1# FROM T_DEPT"
                                " WHERE UPID>0 AND ID<>%2 AND ID NOT IN (SELECT DEPTID FROM T_PERIOD)")
                     .arg(kClosedUntil.toString(Qt::ISODate), largest));
    close.ExecSQL();
}

void RegisterReports(const Setup& setup)
{
    CloseFinishedYears(setup.largestDept);
    g_floor = std::make_unique<Floor>(setup.workDir + QStringLiteral("/DB.mdb"));
    const int largest = setup.largestDept.toInt();
    Pair(QStringLiteral("month report %1-%2, all").arg(kYear - 1).arg(kYear), [](State& s) { MonthReportOurs(s, 0); },
         [](State& s) { MonthReportFloor(s, 0); });
    Pair(QStringLiteral("month report %1-%2, largest").arg(kYear - 1).arg(kYear), [largest](State& s) { MonthReportOurs(s, largest); },
         [largest](State& s) { MonthReportFloor(s, largest); });
    Pair(QStringLiteral("subject report %1-%2, all").arg(kYear - 1).arg(kYear), [](State& s) { SubjectReportOurs(s, 0); },
         [](State& s) { SubjectReportFloor(s, 0); });
    Pair(QStringLiteral("subject report %1-%2, largest").arg(kYear - 1).arg(kYear), [largest](State& s) { SubjectReportOurs(s, largest); },
         [largest](State& s) { SubjectReportFloor(s, largest); });
}
