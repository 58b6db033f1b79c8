// Reading one shot of 300000 samples per channel (the record of the built-in settings) where the
// program reads it: in the oscilloscope poll of a main window of 1920 x 1080 that has just drawn
// the shot before and whose chart still holds that shot's arrays.
//
// Goal: ReadShot with a moving average of 1 and of 10 samples takes at most 1.5 x the reference.
// Reference: the minimal pass under the same conditions: fetch the three raw channels and write
// four double arrays (no averaging, no measuring window) into the set of arrays the chart does
// not hold, right after the chart has drawn the pass before. Like the read-out it first clears
// the vector state the drawing left behind; the same pass without that clearing is timed as
// well: the program's application clears that state after every event it dispatches, the
// chart's drawing included, so the pass should run as fast without clearing it itself.
// Timed: only the read (manual time); the chart's drawing between two reads is not.

#include <benchmark/benchmark.h>

#include "main_chart_scene.h"
#include "pulse_record.h"
#include "ratio_reporter.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "tk470_app.h"
#include "vectorstate.h"

namespace {

using namespace pulserecord;
using Clock = std::chrono::steady_clock;

std::unique_ptr<MainChartScene> Scene;

double secondsSince(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

// The least a read-out does: the driver's three copies and one converted value per sample and
// array. The record length comes from the driver at run time, as in the program.
template <bool ClearState>
void minimalPass(std::vector<std::uint16_t> (&Raw)[3], TSchuss& Into, qint32 Samples) {
    for (std::uint8_t Channel = 1; Channel <= 3; ++Channel)
        copyChannel(Channel, Raw[Channel - 1].data());
    if constexpr (ClearState)
        ClearUpperVectorState();
    const double kV = FullrangeV * 2 / 65535, kA = FullrangeA * 2 / 65535,
                 kVg = FullrangeVg * 2 / 65535;
    const double dt = 1000.0 / Samplerate_Hz;
    double* pV = Into.V.data();
    double* pI = Into.I.data();
    double* pVg = Into.Vg.data();
    double* pt = Into.t.data();
    const std::uint16_t* RawV = Raw[0].data();
    const std::uint16_t* RawA = Raw[1].data();
    const std::uint16_t* RawVg = Raw[2].data();
    for (qint32 i = 0; i < Samples; ++i) {
        pV[i] = (RawV[i] - 32768) * kV + 0.01;
        pI[i] = (RawA[i] - 32768) * kA + 0.5;
        pVg[i] = (RawVg[i] - 32768) * kVg - 0.01;
        pt[i] = (i - PreTriggerSamples) * dt;
    }
    Into.Count = Samples;
}

// Two sets of arrays taking turns: the chart holds the one filled last.
template <bool ClearState> void minimalPassAfterTheChart(benchmark::State& state) {
    std::vector<std::uint16_t> Raw[3];
    for (auto& Samples : Raw)
        Samples.resize(RawBufferSamples);
    TSchuss Sets[2];
    for (TSchuss& Set : Sets)
        for (TChartValues* Array : {&Set.V, &Set.I, &Set.Vg, &Set.t})
            Array->resize(RecordSamples);
    qint32 Samples = RecordSamples;
    benchmark::DoNotOptimize(Samples);
    minimalPass<ClearState>(Raw, Sets[1], Samples);
    int Turn = 0;
    for (auto _ : state) {
        Scene->drawShot(Sets[1 - Turn]);
        const auto Start = Clock::now();
        minimalPass<ClearState>(Raw, Sets[Turn], Samples);
        state.SetIterationTime(secondsSince(Start));
        benchmark::DoNotOptimize(Sets[Turn].V.constData());
        benchmark::ClobberMemory();
        Turn = 1 - Turn;
    }
    state.counters["samples"] = RecordSamples;
}

void BM_MinimalPass(benchmark::State& state) {
    minimalPassAfterTheChart<true>(state);
}
BENCHMARK(BM_MinimalPass)->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMillisecond);

void BM_MinimalPassStateUncleared(benchmark::State& state) {
    minimalPassAfterTheChart<false>(state);
}
BENCHMARK(BM_MinimalPassStateUncleared)
    ->UseManualTime()
    ->MinTime(0.2)
    ->Unit(benchmark::kMillisecond);

// As in the poll: the chart shows the shot before while the next one is read into the window's
// one shot object.
void BM_ReadShot(benchmark::State& state) {
    THS4Binding HS4(nullptr);
    setUp(HS4, static_cast<qint32>(state.range(0)));
    TSchuss Schuss;
    if (!HS4.ReadShot(Schuss)) {
        state.SkipWithError("no shot");
        return;
    }
    for (auto _ : state) {
        Scene->drawShot(Schuss);
        const auto Start = Clock::now();
        const bool Read = HS4.ReadShot(Schuss);
        state.SetIterationTime(secondsSince(Start));
        if (!Read) {
            state.SkipWithError("no shot");
            return;
        }
        benchmark::DoNotOptimize(Schuss.Ic);
    }
    state.counters["samples"] = RecordSamples;
}
BENCHMARK(BM_ReadShot)
    ->Arg(1)
    ->Arg(10)
    ->UseManualTime()
    ->MinTime(0.2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TWorkbenchApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    Scene = std::make_unique<MainChartScene>(FullScreenSize);
    RatioReporter reporter(
        "BM_MinimalPass/min_time:0.200/manual_time",
        [](const std::string& name, double time, double ratio) {
            std::printf("%-54s %7.3f ms for %d samples x 3 after the chart's replot at "
                        "1920 x 1080, %5.2f x the minimal pass (goal for ReadShot: 1.5)\n",
                        name.c_str(), time, RecordSamples, ratio);
        });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    Scene.reset();
    benchmark::Shutdown();
    return 0;
}
