#pragma once

// Console reporters that keep every benchmark's time for the ratios printed after the usual
// table.

#include <benchmark/benchmark.h>

#include "benchmark_setup.h"

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>

// Keeps each benchmark's adjusted real time by name.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    TimesReporter() : ConsoleReporter(BenchmarkOutputOptions()) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of Name, or nothing when it did not run.
    std::optional<double> time(const std::string& Name) const {
        const auto found = times.find(Name);
        if (found == times.end())
            return std::nullopt;
        return found->second;
    }

protected:
    std::map<std::string, double> times;
};

// Prints every benchmark's time as a multiple of one reference benchmark of the same program.
class RatioReporter : public TimesReporter {
public:
    // Describe prints one line for a benchmark: its name, its time in the reporter's unit and the
    // ratio to the reference.
    using Describe = std::function<void(const std::string& Name, double Time, double Ratio)>;

    RatioReporter(std::string Reference, Describe Line)
        : reference(std::move(Reference)), line(std::move(Line)) {}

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
};
