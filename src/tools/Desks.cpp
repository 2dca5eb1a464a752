/*
 * Runs several processes that write the same cash-flow rows at once, and counts what each one did.
 * Prepare adds the contested entries through this process's data module. Run starts each desk as a
 * child process and passes it a desk number, the server and a one-line plan through environment
 * variables. RunAsDeskIfAsked runs at the child's start: it reads those variables back, builds its
 * own data module, writes through Write and prints one tally line, which Run parses from the
 * child's standard output. LostUpdates then compares the summed tallies with what the books hold,
 * Percentile summarises the write times, and Remove deletes the desks' rows by their remark.
 */
#include "tools/Desks.h"

#include "data/Audit.h"
#include "data/Ledger.h"
#include "data/RowStamps.h"
#include "data/Users.h"
#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "platform/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>

namespace Desks {

namespace {

// A child is treated as a desk only when this variable is non-empty, so the parent never sets it
// for itself.
const char kDeskVariable[] = "VARNHOLT_DESK";
const char kServerVariable[] = "VARNHOLT_DESK_SERVER";
const char kPlanVariable[] = "VARNHOLT_DESK_PLAN";
// Every entry a desk adds carries this same date.
const QDate kDate(2030, 1, 1);

// Joins the ids with commas, e.g. {3,7} gives "3,7". This is the form of both the plan's id lists
// and the SQL IN lists below.
QString Ids(const std::vector<RowId>& ids)
{
    QStringList texts;
    for (const RowId id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

// The inverse of Ids. Empty parts are skipped, so "" gives no ids; a part that is not a number
// reads as 0.
std::vector<RowId> IdsFrom(const QString& text)
{
    std::vector<RowId> ids;
    for (const QString& id : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.push_back(id.toInt());
    return ids;
}

// Collects the first column of every row the statement returns, read as integers, in the order
// they come.
std::vector<RowId> FirstColumn(const QString& statement)
{
    std::vector<RowId> ids;
    platform::db::RowReader reader(DM->DB, statement);
    while (reader.Next())
        ids.push_back(reader.AsInteger(0));
    return ids;
}

// The plan a desk is started with: the contest and the budget, one line.
QString PlanText(const Contest& contest, const Budget& budget)
{
    // ReadPlan reads the fields by position, so this order must match it. With depts {3,7},
    // entries {10,11,12,13}, 2 per association, subject 5, 60 seconds and no write limit, the plan
    // is "3,7;10,11,12,13;2;5;60;0".
    return QStringList{Ids(contest.depts), Ids(contest.entries), QString::number(contest.entriesPerDept),
                       QString::number(contest.subject), QString::number(budget.seconds),
                       QString::number(budget.writes)}
        .join(QLatin1Char(';'));
}

void ReadPlan(const QString& text, Contest& contest, Budget& budget)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    // Exactly six fields are accepted; anything else stops the desk before it connects.
    if (parts.size() != 6)
        throw platform::Error(QStringLiteral("A desk's plan is not readable: %1").arg(text));
    contest.depts = IdsFrom(parts[0]);
    contest.entries = IdsFrom(parts[1]);
    contest.entriesPerDept = parts[2].toInt();
    contest.subject = parts[3].toInt();
    budget.seconds = parts[4].toInt();
    budget.writes = parts[5].toInt();
}

// A tally as the last line a desk prints: "tally added changed refused failed ms,ms,...".
QByteArray TallyLine(const Tally& tally)
{
    QStringList times;
    for (const double ms : tally.writeMs)
        times << QString::number(ms, 'f', 3);
    // The "tally " prefix is what TallyFrom searches for, and the trailing newline ends the line
    // on the pipe.
    return QStringLiteral("tally %1 %2 %3 %4 %5\n")
        .arg(tally.added)
        .arg(tally.changed)
        .arg(tally.refused)
        .arg(tally.failed)
        .arg(times.join(QLatin1Char(',')))
        .toUtf8();
}

std::optional<Tally> TallyFrom(const QByteArray& output)
{
    // The last occurrence is taken, so anything the desk printed before its tally is skipped.
    const qsizetype start = output.lastIndexOf("tally ");
    if (start < 0)
        return std::nullopt;
    // Trimming drops the newline, so a desk with no writes ("tally 0 0 0 0 \n") splits into five
    // parts.
    const QStringList parts = QString::fromUtf8(output.mid(start)).trimmed().split(QLatin1Char(' '));
    if (parts.size() < 5)
        return std::nullopt;
    Tally tally;
    tally.added = parts[1].toInt();
    tally.changed = parts[2].toInt();
    tally.refused = parts[3].toInt();
    tally.failed = parts[4].toInt();
    // value(5) gives an empty text when there is no sixth part, which leaves writeMs empty.
    for (const QString& ms : parts.value(5).split(QLatin1Char(','), Qt::SkipEmptyParts))
        tally.writeMs.push_back(ms.toDouble());
    return tally;
}

// An entry as the finance window hands it to the service for a change.
CashEntry StoredEntry(RowId id)
{
    // Reads the row the way the finance window loads it. An id that is not found returns a default
    // entry without its id set.
    platform::db::RowReader reader(
        DM->DB, QStringLiteral("SELECT DEPTID,[DATE],TYPEID,AMOUNT,MEMO1 FROM T_WASTE_BOOK WHERE ID=%1").arg(id));
    CashEntry entry;
    if (!reader.Next())
        return entry;
    entry.id = id;
    entry.deptId = reader.AsInteger(0);
    // Only the first ten characters, the ISO date, are parsed, e.g. "2030-01-01 00:00:00" gives
    // 2030-01-01.
    entry.date = QDate::fromString(reader.AsString(1).left(10), Qt::ISODate);
    entry.typeId = reader.AsInteger(2);
    entry.amount = platform::Money::FromValue(reader.Fields(3).Value());
    entry.memo = reader.AsString(4);
    return entry;
}

CashEntry NewEntry(RowId dept, RowId subject)
{
    CashEntry entry;
    entry.deptId = dept;
    entry.date = kDate;
    entry.typeId = subject;
    entry.amount = platform::Money::FromInteger(1);
    // The remark is how LostUpdates and Remove find the desks' rows again.
    entry.memo = kRemark;
    return entry;
}

// One desk's writes: each time an association of the contest, and in it a new
// entry, or a raise of one of its contested entries by 1 as a treasurer makes
// it: the books read (with their versions), the row changed, the change handed
// to the service. Only the service's call is timed.
Tally Write(const Contest& contest, int desk, const Budget& budget)
{
    Tally tally;
    // Seeding with the desk number gives each desk its own, repeatable sequence of picks.
    std::mt19937 random(quint32(desk) * 7919u + 1u);
    QElapsedTimer running;
    running.start();
    QElapsedTimer write;
    // Both limits must still allow another write. A limit of 0 or less places no bound of that
    // kind, so a budget of {0, 0} never ends.
    const auto more = [&] {
        return (budget.seconds <= 0 || running.elapsed() < budget.seconds * 1000)
               && (budget.writes <= 0 || int(tally.writeMs.size()) < budget.writes);
    };
    while (more()) {
        const size_t dept = random() % contest.depts.size();
        Outcome outcome;
        // About half the writes add an entry and half raise a contested one.
        if (random() % 2 == 0) {
            const CashEntry entry = NewEntry(contest.depts[dept], contest.subject);
            write.start();
            outcome = Ledger::AddEntry(*DM->DB, entry);
            tally.added += outcome.Done() ? 1 : 0;
        } else {
            // The entries are stored per association in depts order, so with 3 per association,
            // association 1 and pick 2 give entries[1*3+2] = entries[5].
            const RowId id = contest.entries[dept * size_t(contest.entriesPerDept) + random() % contest.entriesPerDept];
            RowStamps::RememberBooksOf(contest.depts[dept]);
            CashEntry entry = StoredEntry(id);
            entry.amount += platform::Money::FromInteger(1);
            // The timer starts only here, so reading the books and the row is not counted in the
            // write time.
            write.start();
            outcome = Ledger::ModifyEntry(*DM->DB, entry);
            tally.changed += outcome.Done() ? 1 : 0;
            tally.refused += outcome.refusal == Refusal::ChangedElsewhere ? 1 : 0;
        }
        // Every attempt is timed and counted against the write budget, whether it was done or not.
        tally.writeMs.push_back(double(write.nsecsElapsed()) / 1e6);
        // A refusal because another desk changed the row counts as refused, never as failed.
        tally.failed += !outcome.Done() && outcome.refusal != Refusal::ChangedElsewhere ? 1 : 0;
    }
    return tally;
}

} // namespace

Contest Prepare(int depts, int entriesPerDept)
{
    Contest contest;
    contest.entriesPerDept = entriesPerDept;
    // Only rows with UPID>0 are associations; the lowest ids are taken first.
    contest.depts = FirstColumn(QStringLiteral("SELECT ID FROM T_DEPT WHERE UPID>0 ORDER BY ID LIMIT %1").arg(depts));
    const std::vector<RowId> subjects = FirstColumn(QStringLiteral("SELECT MIN(ID) FROM T_WASTE_BOOK_TYPE"));
    // Fewer associations than asked for, or no subject at all, stops the run before anything is
    // written.
    if (int(contest.depts.size()) < depts || subjects.empty())
        throw platform::Error(QStringLiteral("The books hold too few associations or no subject for the desks."));
    contest.subject = subjects.front();
    for (const RowId dept : contest.depts) {
        for (int i = 0; i < entriesPerDept; ++i) {
            CashEntry entry = NewEntry(dept, contest.subject);
            // Contested entries start at 0, so their summed amount later equals the number of
            // raises the books kept.
            entry.amount = platform::Money();
            const Outcome outcome = Ledger::AddEntry(*DM->DB, entry);
            if (!outcome.Done())
                throw platform::Error(QStringLiteral("A contested entry could not be added."));
            // The entries are appended per association in depts order, the layout Write indexes
            // into.
            contest.entries.push_back(outcome.added);
        }
    }
    return contest;
}

std::vector<Tally> Run(const QString& program, const QStringList& arguments, const QString& server, int count,
                       const Contest& contest, const Budget& budget)
{
    std::vector<std::unique_ptr<QProcess>> desks;
    // All desks are started before any is waited on, so they write at the same time.
    for (int desk = 0; desk < count; ++desk) {
        auto process = std::make_unique<QProcess>();
        // Each desk inherits the parent's environment, plus its own three variables.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Desks are numbered from 1.
        environment.insert(QString::fromLatin1(kDeskVariable), QString::number(desk + 1));
        environment.insert(QString::fromLatin1(kServerVariable), server);
        environment.insert(QString::fromLatin1(kPlanVariable), PlanText(contest, budget));
        process->setProcessEnvironment(environment);
        process->start(program, arguments);
        desks.push_back(std::move(process));
    }
    std::vector<Tally> tallies;
    QString problems;
    // A desk still writing long after its budget hangs: it is stopped, and fails.
    constexpr int kGraceSeconds = 300;
    for (const auto& desk : desks) {
        // With a 60-second budget, the wait is (60+300)*1000 = 360000 ms. A budget limited only by
        // writes still gets the 300-second grace period.
        if (!desk->waitForFinished((budget.seconds + kGraceSeconds) * 1000))
            desk->kill();
        // Waits without a limit, so that a killed desk has ended before its output and exit status
        // are read.
        desk->waitForFinished(-1);
        const std::optional<Tally> tally = TallyFrom(desk->readAllStandardOutput());
        // A desk counts only if it printed a readable tally and exited normally with code 0.
        // Otherwise its last 2000 characters of error output are kept for the message.
        if (tally && desk->exitStatus() == QProcess::NormalExit && desk->exitCode() == 0)
            tallies.push_back(*tally);
        else
            problems += QString::fromLocal8Bit(desk->readAllStandardError()).right(2000);
    }
    // Any failed desk makes the whole run throw. On success, tallies follow the desks' start
    // order.
    if (!problems.isEmpty() || int(tallies.size()) != count)
        throw platform::Error(QStringLiteral("A desk failed: %1").arg(problems));
    return tallies;
}

bool RunAsDeskIfAsked()
{
    const QString desk = qEnvironmentVariable(kDeskVariable);
    if (desk.isEmpty())
        return false;
    Contest contest;
    Budget budget;
    // A plan that cannot be read throws here, before any connection is made.
    ReadPlan(qEnvironmentVariable(kPlanVariable), contest, budget);
    // The server must be set before the data module is created, since the module is built for that
    // server.
    TDM::SetServer(qEnvironmentVariable(kServerVariable));
    DM = new TDM;
    Account = new TAccount;
    FinanceItem = new TFinanceItem;
    Users::SetSessionRight(Users::kEditRight);
    // The desk number labels this desk's writes in the audit, e.g. "DESK3".
    Audit::SetActor(QString(), QStringLiteral("DESK") + desk);
    const Tally tally = Write(contest, desk.toInt(), budget);
    std::fputs(TallyLine(tally).constData(), stdout);
    // Flushed so that the tally reaches the pipe before the process ends.
    std::fflush(stdout);
    // The objects are deleted in the reverse order of their creation.
    delete FinanceItem;
    delete Account;
    delete DM;
    DM = nullptr;
    return true;
}

int LostUpdates(const Contest& contest, const std::vector<Tally>& tallies)
{
    int changed = 0;
    int added = 0;
    for (const Tally& tally : tallies) {
        changed += tally.changed;
        added += tally.added;
    }
    platform::Money raised;
    platform::db::RowReader amounts(
        DM->DB, QStringLiteral("SELECT AMOUNT FROM T_WASTE_BOOK WHERE ID IN (%1)").arg(Ids(contest.entries)));
    while (amounts.Next())
        raised += platform::Money::FromValue(amounts.Fields(0).Value());
    platform::db::RowReader written(
        DM->DB, QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE MEMO1='%1' AND DEPTID IN (%2)")
                    .arg(kRemark, Ids(contest.depts)));
    written.Next();
    // The contested entries carry the remark too, so they are subtracted to leave only the entries
    // the desks added.
    const int found = written.AsInteger(0) - int(contest.entries.size());
    // Rounded to the nearest whole raise. For example, 40 changes told against a sum of 38, plus
    // 25 added against 25 found, gives 2.
    return std::abs(changed - int(raised.ToDouble() + 0.5)) + std::abs(added - found);
}

double Percentile(const std::vector<Tally>& tallies, double percent)
{
    std::vector<double> all;
    for (const Tally& tally : tallies)
        all.insert(all.end(), tally.writeMs.begin(), tally.writeMs.end());
    if (all.empty())
        return 0;
    // The rank is floor(percent/100*n), clamped to the last element: with 200 times, 99 gives 198
    // and 100 gives 199.
    const size_t rank = std::min(all.size() - 1, size_t(percent / 100 * double(all.size())));
    // Only the element at rank is put in its sorted place, which is enough for this result.
    std::nth_element(all.begin(), all.begin() + std::ptrdiff_t(rank), all.end());
    return all[rank];
}

void Remove(const Contest& contest)
{
    // The delete runs in its own transaction and is committed as a whole.
    platform::db::Transaction transaction(*DM->DB);
    platform::db::Query remove(DM->DB);
    // This also removes the contested entries, since NewEntry gave them the same remark.
    remove.SetSQL(QStringLiteral("DELETE FROM T_WASTE_BOOK WHERE MEMO1='%1' AND DEPTID IN (%2)")
                      .arg(kRemark, Ids(contest.depts)));
    remove.ExecSQL();
    transaction.Commit();
}

} // namespace Desks
