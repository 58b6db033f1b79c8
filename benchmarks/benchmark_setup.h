#pragma once

// Linked into every benchmark program. Before main runs it gives the program a temporary folder of
// its own, removed again at its end: the working folder is a folder two levels below it (so that
// the program's folders beside and above its start folder stay inside too) and TMPDIR a folder in
// it. Nothing a benchmark writes lands in the caller's working folder.

#include <benchmark/benchmark.h>

#include <string>

// The console output the benchmarks' reporters use: counters as a table, colour only when asked
// (--benchmark_color, BENCHMARK_COLOR) or, by default, when standard output is a terminal.
benchmark::ConsoleReporter::OutputOptions BenchmarkOutputOptions();

// The benchmark program's own temporary folder.
const std::string& BenchmarkFolder();
