// The oscilloscope driver's read-out where the program calls it: in the poll, an event of its own
// that follows the main chart's drawing, in a main window of 1920 x 1080 whose chart holds a
// whole record (300000 samples). The driver is a stand-in built the way a vendor's driver is,
// for any x86-64 without AVX: its read-out works out three channels of 300000 samples in plain
// SSE arithmetic (benchmarks/standin/hs4standin.cpp).
//
// Goal: the read-out takes at most 1.25 x the reference, after a paint of the chart and after
// the replot of a new shot.
// Reference: the same read-out at the same moment, with the vector state cleared right before
// it by the benchmark itself: the driver at full speed, which nothing in the program can beat.
// Shown beside it, without a goal: the read-out in the same handler as a replot of the chart,
// before the application's dispatch has had a chance to clear what the drawing left; that is the
// state in which every later caller used to find the registers.
// Timed: only the read-out (manual time); the drawing before it is not.

#include <benchmark/benchmark.h>

#include "main_chart_scene.h"
#include "pulse_record.h"
#include "ratio_reporter.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hs4entries.h"
#include "tk470_app.h"
#include "vectorstate.h"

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
    Paint,       // the chart repainted from its buffers
    Replot,      // the shot handed over again: the chart's replot and the paint it asks for
    SameHandler, // a replot in the same handler, no dispatch in between
};

void readOutAfter(benchmark::State& State, Before What, bool Cleared) {
    if (!StandIn->Failure.isEmpty()) {
        static std::string Message;
        Message = StandIn->Failure.toStdString();
        State.SkipWithError(Message.c_str());
        return;
    }
    QCustomPlot* Chart = Scene->Main->XYChart;
    for (auto _ : State) {
        double Ms = 0.0;
        switch (What) {
        case Before::Paint:
            Chart->update();
            MainChartScene::settle();
            break;
        case Before::Replot:
            Scene->drawShot(Shot);
            break;
        case Before::SameHandler:
            break;
        }
        inNextEvent([&] {
            if (What == Before::SameHandler)
                Chart->replot(QCustomPlot::rpQueuedRefresh);
            if (Cleared)
                ClearUpperVectorState();
            Ms = StandIn->readOut();
        });
        State.SetIterationTime(Ms / 1000.0);
    }
    MainChartScene::settle();
    State.counters["samples"] = pulserecord::RecordSamples;
}

void BM_ReadOutAfterPaint(benchmark::State& State) {
    readOutAfter(State, Before::Paint, false);
}
void BM_ReferenceAfterPaint(benchmark::State& State) {
    readOutAfter(State, Before::Paint, true);
}
void BM_ReadOutAfterReplot(benchmark::State& State) {
    readOutAfter(State, Before::Replot, false);
}
void BM_ReferenceAfterReplot(benchmark::State& State) {
    readOutAfter(State, Before::Replot, true);
}
void BM_ReadOutInTheReplotsHandler(benchmark::State& State) {
    readOutAfter(State, Before::SameHandler, false);
}
void BM_ReferenceInTheReplotsHandler(benchmark::State& State) {
    readOutAfter(State, Before::SameHandler, true);
}
constexpr double MinTime = 0.3;
BENCHMARK(BM_ReadOutAfterPaint)->UseManualTime()->MinTime(MinTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceAfterPaint)->UseManualTime()->MinTime(MinTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOutAfterReplot)->UseManualTime()->MinTime(MinTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceAfterReplot)
    ->UseManualTime()
    ->MinTime(MinTime)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOutInTheReplotsHandler)
    ->UseManualTime()
    ->MinTime(MinTime)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceInTheReplotsHandler)
    ->UseManualTime()
    ->MinTime(MinTime)
    ->Unit(benchmark::kMillisecond);

std::string timedName(const char* Name) {
    return std::string(Name) + "/min_time:0.300/manual_time";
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
    TimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\nThe stand-in driver's read-out of 3 x %d samples in the main window at "
                "1920 x 1080, as a multiple of the same read-out with the state cleared first:\n",
                pulserecord::RecordSamples);
    struct Pair {
        const char* Measured;
        const char* Reference;
        const char* Where;
        bool HasGoal;
    };
    const Pair Pairs[] = {
        {"BM_ReadOutAfterPaint", "BM_ReferenceAfterPaint", "in the event after a paint", true},
        {"BM_ReadOutAfterReplot", "BM_ReferenceAfterReplot",
         "in the event after a new shot's replot and paint", true},
        {"BM_ReadOutInTheReplotsHandler", "BM_ReferenceInTheReplotsHandler",
         "in the replot's own handler (no dispatch between)", false},
    };
    for (const Pair& P : Pairs) {
        const auto Measured = Reporter.time(timedName(P.Measured));
        const auto Reference = Reporter.time(timedName(P.Reference));
        if (!Measured || !Reference || *Reference <= 0)
            continue;
        const double Ratio = *Measured / *Reference;
        std::printf("  %-50s %7.3f ms against %7.3f ms: %5.2f x", P.Where, *Measured, *Reference,
                    Ratio);
        if (P.HasGoal)
            std::printf(" (goal %.2f: %s)\n", Goal, Ratio <= Goal ? "met" : "MISSED");
        else
            std::printf(" (no goal: what the drawing leaves behind)\n");
    }
    StandIn.reset();
    Scene.reset();
    benchmark::Shutdown();
    return 0;
}
