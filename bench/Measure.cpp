/*
 * Registers benchmarks that reset the process's peak memory before each run and record it
 * afterwards as process_peak_MB, unless the run already set that counter itself. They report in
 * milliseconds and add p25 and p75 statistics computed by the interpolating quantile below.
 */
#include "Measure.h"

#include "Books.h"

#include <algorithm>
#include <vector>

namespace {

// The value below which the given share of the values lie, between the two
// nearest ones.
double Quantile(std::vector<double> values, double share)
{
    // An empty set of repetitions gives 0 rather than indexing an empty vector.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // With 9 values and share 0.25, at = 2.0 and the third-smallest value is returned; with 4
    // values, at = 0.75 and the result lies three quarters of the way from the first to the
    // second.
    const double at = share * double(values.size() - 1);
    const size_t below = size_t(at);
    // Clamps to the last index when share is 1, where below is already the last index.
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
}

} // namespace

benchmark::internal::Benchmark* Measured(const QString& name, std::function<void(benchmark::State&)> run)
{
    return benchmark::RegisterBenchmark(name.toUtf8().constData(),
                                        [run = std::move(run)](benchmark::State& state) {
                                            Memory::ResetPeak();
                                            run(state);
                                            // A run measuring another process sets this counter
                                            // itself, and its value is kept.
                                            if (state.counters.count("process_peak_MB") == 0)
                                                state.counters["process_peak_MB"] = double(Memory::PeakResident()) / 1e6;
                                        })
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("p25", [](const std::vector<double>& v) { return Quantile(v, 0.25); })
        ->ComputeStatistics("p75", [](const std::vector<double>& v) { return Quantile(v, 0.75); });
}
