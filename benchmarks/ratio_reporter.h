#pragma once

// Console reporter that, after the usual table, prints every benchmark's time as a multiple of
// one reference benchmark of the same program.

#include <benchmark/benchmark.h>

#include "benchmark_setup.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Describe prints one line for a benchmark: its name, its time in the reporter's unit and the
    // ratio to the reference.
    using Describe = std::function<void(const std::string& Name, double Time, double Ratio)>;

    RatioReporter(std::string Reference, Describe Line)
        : ConsoleReporter(BenchmarkOutputOptions()), reference(std::move(Reference)),
          line(std::move(Line)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        const auto ref = times.find(reference);
        if (ref == times.end() || ref->second <= 0)
            return;
        for (const auto& [name, time] : times) {
            if (name != reference)
                line(name, time, time / ref->second);
        }
    }

private:
    std::string reference;
    Describe line;
    std::map<std::string, double> times;
};
