#pragma once

#include "data/RowId.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Several desks writing the same books on a server at once, as in an office:
// each desk is a process of its own (the program keeps one session, one data
// module and one desk's row versions per process), with its own connection,
// writing through the program's own services. The desks benchmark runs them,
// and a test runs a few of them briefly and checks that no write is lost.
namespace Desks {

// The rows the desks contend for: a few associations, and in each a few
// entries whose amounts every desk raises.
struct Contest {
    std::vector<RowId> depts;
    std::vector<RowId> entries;  // entriesPerDept of each association, in the order of depts
    int entriesPerDept = 0;
    RowId subject = kNoRow;
};

// The remark of every entry the desks write, so that they are found again.
inline const QString kRemark = QStringLiteral("多台同时记账");

// Adds the contested entries (amount 0) to the first `depts` associations of
// the books, through the data module's connection.
Contest Prepare(int depts, int entriesPerDept);

// How long each desk writes: for so many seconds, or so many writes, whichever
// ends first (0: no limit of that kind).
struct Budget {
    int seconds = 0;
    int writes = 0;
};

// What one desk did.
struct Tally {
    int added = 0;
    int changed = 0;
    int refused = 0;  // changes refused because another desk changed the row since this desk read it
    int failed = 0;   // any other refusal or failure
    std::vector<double> writeMs;
};

// Starts `count` desks, each the program given with its arguments, which must
// call RunAsDeskIfAsked at its start, on the books of `server`; waits for all
// of them and returns what each did. Raises platform::Error when a desk fails.
std::vector<Tally> Run(const QString& program, const QStringList& arguments, const QString& server, int count,
                       const Contest& contest, const Budget& budget);

// In a process started by Run: connects the program's data module to the
// server as an editor, writes as a desk within the budget and prints its tally
// for Run; returns whether it was started as a desk.
bool RunAsDeskIfAsked();

// The writes the desks were told were done that the books do not show: the
// raises the contested amounts lack and the entries missing. A write the books
// show that no desk was told of counts too. 0 when every write is there.
int LostUpdates(const Contest& contest, const std::vector<Tally>& tallies);

// The time, in milliseconds, within which the given share (0 to 100) of all the
// desks' writes ended.
double Percentile(const std::vector<Tally>& tallies, double percent);

// Deletes what the desks wrote, the contested entries too.
void Remove(const Contest& contest);

} // namespace Desks
