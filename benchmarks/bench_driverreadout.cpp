// The oscilloscope driver's read-out where the program calls it: in the poll, an event of its own
// that follows the main chart's drawing, in a main window of 1920 x 1080 whose chart holds a
// whole record (300000 samples). The driver is a stand-in built the way a vendor's driver is,
// for any x86-64 without AVX: its read-out works out three channels of 300000 samples in plain
// SSE arithmetic (benchmarks/standin/hs4standin.cpp).
//
// Goal: the read-out takes at most 1.25 x the reference, in the event after the chart's replot
// and paint, and in the event right after the replot, before its paint.
// Reference: the same read-out at the same moment, with the vector state cleared right before
// it by the benchmark itself: the driver at full speed, which nothing in the program can beat.
// Both are read out in every iteration, in turns, and their means compared; the reference puts
// the state back as it found it, so that the program's read-outs meet only what the program
// leaves behind.
// Shown beside them, without a goal: the read-out in the same handler as a replot of the chart,
// before the handler has ended and the application has cleared what the drawing left.
// Timed: only the read-out (manual time); the drawing before it is not. Printed beside each
// figure: how often the program's read-out found the upper halves of the vector registers in use.

#include <benchmark/benchmark.h>

#include "benchmark_setup.h"
#include "main_chart_scene.h"
#include "pulse_record.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "hs4entries.h"
#include "tk470_app.h"
#include "vectorstate.h"
#include "vectorstate_probe.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double Goal = 1.25;
constexpr int Channels = 3;

using TGetDataCh = std::uint16_t (*)(std::uint8_t, std::uint16_t*);

struct Driver {
    std::unique_ptr<THS4Library> Library = MakeSharedLibrary();
    TGetDataCh GetDataCh = nullptr;
    std::vector<std::uint16_t> Raw[Channels];
    QString Failure;

    Driver() {
        if (!Library->Load(QString::fromUtf8(TK470_STANDIN_DRIVER))) {
            Failure = Library->ErrorText();
            return;
        }
        using TSetRecordLength = std::uint16_t (*)(std::uint32_t);
        auto SetRecordLength =
            reinterpret_cast<TSetRecordLength>(Library->Symbol("SetRecordLength"));
        GetDataCh = reinterpret_cast<TGetDataCh>(Library->Symbol("ADC_GetDataCh"));
        if (!SetRecordLength || !GetDataCh ||
            SetRecordLength(static_cast<std::uint32_t>(pulserecord::RecordSamples)) != 0) {
            Failure = QStringLiteral("the stand-in driver lacks its entry points");
            GetDataCh = nullptr;
            return;
        }
        for (auto& Samples : Raw)
            Samples.resize(pulserecord::RecordSamples);
    }

    // The three channels, as the binding fetches them; ms.
    double readOut() {
        const auto Start = Clock::now();
        for (std::uint8_t Channel = 1; Channel <= Channels; ++Channel)
            GetDataCh(Channel, Raw[Channel - 1].data());
        return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
    }
};

std::unique_ptr<MainChartScene> Scene;
std::unique_ptr<Driver> StandIn;
TSchuss Shot;

// Runs Job as the next event the application dispatches, the way the poll's tick arrives.
template <class Work> void inNextEvent(Work&& Job) {
    bool Done = false;
    QMetaObject::invokeMethod(
        Scene->Main.get(),
        [&] {
            Job();
            Done = true;
        },
        Qt::QueuedConnection);
    while (!Done)
        QCoreApplication::processEvents();
}

enum class Before {
    Paint,       // the shot handed over again: the chart's replot and its paint have run
    Replot,      // the shot handed over again: the chart's replot has run, its paint is to come
    SameHandler, // a replot in the same handler, no dispatch in between
};

double mean(const std::vector<double>& Values) {
    return Values.empty() ? 0.0
                          : std::accumulate(Values.begin(), Values.end(), 0.0) /
                                static_cast<double>(Values.size());
}

#if defined(__x86_64__)
bool stateReported() {
    static const bool Reported = vectorprobe::stateReportAvailable();
    return Reported;
}
bool upperHalvesInUse() {
    return stateReported() && vectorprobe::upperHalvesInUse();
}
void leaveUpperHalvesInUse() {
    vectorprobe::leaveUpperHalvesInUse();
}
#else
bool stateReported() {
    return false;
}
bool upperHalvesInUse() {
    return false;
}
void leaveUpperHalvesInUse() {}
#endif

// The read-outs of one situation, ms: as the program leaves the state, and cleared first; and
// how many of the program's found the upper halves in use.
struct ReadOuts {
    std::vector<double> Program;
    std::vector<double> Reference;
    int FoundInUse = 0;
};
std::map<Before, ReadOuts> Measured;

// Each iteration reads out twice, as the program leaves the state and cleared first, in turns
// of order, so that the machine's other load weighs on both alike. The reference puts the state
// back as it found it, so that the program's read-outs meet what the program leaves behind and
// not what the benchmark cleared. The manual time is the program's read-out.
void readOutAfter(benchmark::State& State, Before What) {
    if (!StandIn->Failure.isEmpty()) {
        static std::string Message;
        Message = StandIn->Failure.toStdString();
        State.SkipWithError(Message.c_str());
        return;
    }
    QCustomPlot* Chart = Scene->Main->XYChart;
    ReadOuts& Times = Measured[What];
    bool ClearedFirst = false;
    for (auto _ : State) {
        for (const bool Cleared : {ClearedFirst, !ClearedFirst}) {
            switch (What) {
            case Before::Paint:
                Scene->drawShot(Shot);
                break;
            case Before::Replot:
                // The chart's replot is queued first, so the read-out's event comes right after
                // the replot's, as a poll tick that arrives meanwhile does.
                Scene->Main->DrawShot(Shot);
                break;
            case Before::SameHandler:
                break;
            }
            double Ms = 0.0;
            bool InUse = false;
            inNextEvent([&] {
                if (What == Before::SameHandler)
                    Chart->replot(QCustomPlot::rpQueuedRefresh);
                InUse = upperHalvesInUse();
                if (Cleared)
                    ClearUpperVectorState();
                Ms = StandIn->readOut();
                if (Cleared && InUse)
                    leaveUpperHalvesInUse();
            });
            (Cleared ? Times.Reference : Times.Program).push_back(Ms);
            if (!Cleared && InUse)
                ++Times.FoundInUse;
        }
        ClearedFirst = !ClearedFirst;
        State.SetIterationTime(Times.Program.back() / 1000.0);
    }
    MainChartScene::settle();
    State.counters["samples"] = pulserecord::RecordSamples;
    State.counters["reference_ms"] = mean(Times.Reference);
}

void BM_ReadOutAfterPaint(benchmark::State& State) {
    readOutAfter(State, Before::Paint);
}
void BM_ReadOutAfterReplot(benchmark::State& State) {
    readOutAfter(State, Before::Replot);
}
void BM_ReadOutInTheReplotsHandler(benchmark::State& State) {
    readOutAfter(State, Before::SameHandler);
}
constexpr double MinTime = 0.5;
BENCHMARK(BM_ReadOutAfterPaint)->UseManualTime()->MinTime(MinTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOutAfterReplot)->UseManualTime()->MinTime(MinTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOutInTheReplotsHandler)
    ->UseManualTime()
    ->MinTime(MinTime)
    ->Unit(benchmark::kMillisecond);

void printRatios() {
    std::printf("\nThe stand-in driver's read-out of 3 x %d samples in the main window at "
                "1920 x 1080, mean of each, as a multiple of the same read-out with the state "
                "cleared first:\n",
                pulserecord::RecordSamples);
    struct Situation {
        Before What;
        const char* Where;
        bool HasGoal;
    };
    const Situation Situations[] = {
        {Before::Paint, "in the event after the chart's replot and paint", true},
        {Before::Replot, "in the event right after the chart's replot", true},
        {Before::SameHandler, "in the replot's own handler (no dispatch between)", false},
    };
    for (const Situation& S : Situations) {
        const auto Found = Measured.find(S.What);
        if (Found == Measured.end() || Found->second.Reference.empty())
            continue;
        const double Program = mean(Found->second.Program);
        const double Reference = mean(Found->second.Reference);
        if (Reference <= 0)
            continue;
        const double Ratio = Program / Reference;
        std::printf("  %-50s %7.3f ms against %7.3f ms: %5.2f x", S.Where, Program, Reference,
                    Ratio);
        if (stateReported())
            std::printf(", state found in use %3d of %3zu times", Found->second.FoundInUse,
                        Found->second.Program.size());
        if (S.HasGoal)
            std::printf(" (goal %.2f: %s)\n", Goal, Ratio <= Goal ? "met" : "MISSED");
        else
            std::printf(" (no goal: what the drawing leaves behind)\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TWorkbenchApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    Scene = std::make_unique<MainChartScene>(FullScreenSize);
    StandIn = std::make_unique<Driver>();
    THS4Binding HS4(nullptr);
    pulserecord::setUp(HS4, 1);
    HS4.ReadShot(Shot);
    Scene->drawShot(Shot);
    benchmark::ConsoleReporter Reporter(BenchmarkOutputOptions());
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    printRatios();
    StandIn.reset();
    Scene.reset();
    benchmark::Shutdown();
    return 0;
}
