/*
 * Registers one benchmark that runs exactly once. The contest is prepared outside the timing, and
 * only Desks::Run over this program's own path is timed. The tallies of all desks are then summed
 * into counters before the contest is removed.
 */
#include "Desks.h"

#include "Measure.h"

#include "tools/Desks.h"
#include "data/dbmodule.h"

#include <QCoreApplication>

namespace {

constexpr int kDesks = 10;
constexpr int kSeconds = 30;
// Three associations with four contested entries each: every desk meets the
// others' changes often.
constexpr int kDepts = 3;
constexpr int kEntriesPerDept = 4;

} // namespace

void RegisterDesks()
{
    Measured(QStringLiteral("10 desks at once, 30 s"), [](benchmark::State& state) {
        for (auto _ : state) {
            state.PauseTiming();
            const Desks::Contest contest = Desks::Prepare(kDepts, kEntriesPerDept);
            state.ResumeTiming();
            const std::vector<Desks::Tally> tallies =
                Desks::Run(QCoreApplication::applicationFilePath(), {}, TDM::Server(), kDesks, contest, {kSeconds, 0});
            state.PauseTiming();
            int writes = 0;
            int refused = 0;
            int failed = 0;
            // A desk's count of writes is the number of write timings it recorded.
            for (const Desks::Tally& tally : tallies) {
                writes += int(tally.writeMs.size());
                refused += tally.refused;
                failed += tally.failed;
            }
            // This divides by the fixed window, not the measured time: 600 writes in 30 s gives
            // 20.
            state.counters["writes_per_s"] = double(writes) / kSeconds;
            state.counters["write_p50_ms"] = Desks::Percentile(tallies, 50);
            state.counters["write_p95_ms"] = Desks::Percentile(tallies, 95);
            state.counters["lost_updates"] = Desks::LostUpdates(contest, tallies);
            state.counters["refused"] = refused;
            state.counters["failed"] = failed;
            Desks::Remove(contest);
            state.ResumeTiming();
        }
    })
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(1);
}
