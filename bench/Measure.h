#pragma once

#include <QString>

#include <benchmark/benchmark.h>

#include <functional>

// Registers a benchmark as every one here is measured: in milliseconds, with the first and third quartile of its repetitions beside
// Google Benchmark's own mean, median and spread, and with the peak memory of
// the whole process while it ran (counter "process_peak_MB"), unless the run
// counts another process's. The caller says which time counts (real or its
// own).
benchmark::internal::Benchmark* Measured(const QString& name, std::function<void(benchmark::State&)> run);
