// The main chart's replot, which runs after every shot, with the finest ticks its axes can be
// given: in the main window at its size at creation and at 1920 x 1080, with a whole record's
// trajectory drawn and the operator's scaling applied as the axis dialog's OK applies it.
//
// Reference: the same window with the same shot and the same axis ranges (0 to 1000 V, 0 to
// 400 A) with the usual ticks (every 100 V and 40 A: 11 each). Each iteration applies the
// reference scaling and the measured one in turn and times a few replots of each after a first
// untimed one, so a change of the machine's load meets both.
// Measured, each on both axes: a stored scaling of 0.01 V and 0.1 A, which the chart coarsens
// (20 V and 5 A); the smallest increments the axis dialog accepts (10.22 V and 4.1 A, which give
// close to the most ticks an axis carries); and the stored scaling with its increments handed to
// the ticker as they stand, as before the bound (100,001 and 4,001 ticks).
//
// Goal: whatever increments the fields or the settings file hold, a replot takes at most twice
// the reference's.

#include <benchmark/benchmark.h>

#include "benchmark_setup.h"
#include "main_chart_scene.h"
#include "pulse_record.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "chartaxes.h"
#include "qnlib_ini.h"

namespace {

using Clock = std::chrono::steady_clock;

// The window's size at creation, which it keeps without stored bounds.
const QSize DesignSize(640, 480);
constexpr double Goal = 2.0;
const QString Section = QStringLiteral("Charteinstellungen");
constexpr int VoltageDecimals = 2;
constexpr int CurrentDecimals = 1;
// Timed replots of each scaling per iteration.
constexpr int Replots = 4;

// The operator's scaling as the settings file holds it; both minimums are 0.
struct Scaling {
    const char* Name;
    double Umax;
    double UTicks;
    double Imax;
    double ITicks;
    bool Unbounded; // the ticker takes the stored increments as they stand
};

const Scaling Usual{"UsualTicks", 1000, 100, 400, 40, false};
const Scaling Variants[] = {
    {"StoredFineCoarsened", 1000, 0.01, 400, 0.1, false},
    {"SmallestAccepted", 1000, 10.22, 400, 4.1, false},
    {"StoredFineUnbounded", 1000, 0.01, 400, 0.1, true},
};

// The main window with a shot drawn.
struct Window {
    MainChartScene Scene;
    THS4Binding HS4{nullptr};
    TSchuss Shot;

    explicit Window(const QSize& Size) : Scene(Size) {
        pulserecord::setUp(HS4, 1);
        HS4.ReadShot(Shot);
        Scene.Main->Series.AxesDirty = false;
        Scene.drawShot(Shot);
    }

    QCustomPlot* chart() const { return Scene.Main->XYChart; }

    // What the axis dialog's OK leaves: the values stored, the axes updated from them and
    // painted; then the first replot with them, which fills the label cache.
    void apply(const Scaling& Scale) {
        WriteSettingFloat(Section, QStringLiteral("User_Umin"), VoltageDecimals, 0.0);
        WriteSettingFloat(Section, QStringLiteral("User_Umax"), VoltageDecimals, Scale.Umax);
        WriteSettingFloat(Section, QStringLiteral("User_UTicks"), VoltageDecimals, Scale.UTicks);
        WriteSettingFloat(Section, QStringLiteral("User_Imin"), CurrentDecimals, 0.0);
        WriteSettingFloat(Section, QStringLiteral("User_Imax"), CurrentDecimals, Scale.Imax);
        WriteSettingFloat(Section, QStringLiteral("User_ITicks"), CurrentDecimals, Scale.ITicks);
        Scene.Main->UserScaling = true;
        Scene.Main->UpdateAxes();
        if (Scale.Unbounded) {
            FormatTicker(chart()->xAxis).setTickStep(Scale.UTicks);
            FormatTicker(chart()->yAxis).setTickStep(Scale.ITicks);
        }
        MainChartScene::settle();
        chart()->replot();
    }

    // Seconds per replot over Count replots.
    double replots(int Count) const {
        const auto Start = Clock::now();
        for (int Replot = 0; Replot < Count; ++Replot)
            chart()->replot();
        return std::chrono::duration<double>(Clock::now() - Start).count() / Count;
    }
};

std::string sizeName(const QSize& Size) {
    return std::to_string(Size.width()) + "x" + std::to_string(Size.height());
}

// Windows die before the application does.
std::map<std::string, std::unique_ptr<Window>>& windows() {
    static std::map<std::string, std::unique_ptr<Window>> Windows;
    return Windows;
}

Window& window(const QSize& Size) {
    auto& Found = windows()[sizeName(Size)];
    if (!Found)
        Found = std::make_unique<Window>(Size);
    return *Found;
}

struct Result {
    double Milliseconds = 0.0;
    double ReferenceMilliseconds = 0.0;
};
std::map<std::string, Result>& results() {
    static std::map<std::string, Result> Results;
    return Results;
}

std::string name(const Scaling& Scale, const QSize& Size) {
    return std::string("BM_Replot_") + Scale.Name + "/" + sizeName(Size);
}

void registerReplot(const Scaling& Scale, const QSize& Size) {
    const std::string Name = name(Scale, Size);
    // Seconds per replot without the bound: one of each shows it.
    const int Count = Scale.Unbounded ? 1 : Replots;
    auto* Registered = benchmark::RegisterBenchmark(
        Name.c_str(), [&Scale, Size, Name, Count](benchmark::State& State) {
            Window& W = window(Size);
            double Seconds = 0.0;
            double ReferenceSeconds = 0.0;
            int Ticks[2] = {};
            for (auto _ : State) {
                W.apply(Usual);
                ReferenceSeconds += W.replots(Count);
                W.apply(Scale);
                const double Time = W.replots(Count);
                Seconds += Time;
                State.SetIterationTime(Time);
                Ticks[0] = W.chart()->xAxis->tickVector().size();
                Ticks[1] = W.chart()->yAxis->tickVector().size();
            }
            const double Iterations = static_cast<double>(State.iterations());
            results()[Name] = {Seconds / Iterations * 1e3, ReferenceSeconds / Iterations * 1e3};
            State.counters["ticks_V"] = Ticks[0];
            State.counters["ticks_A"] = Ticks[1];
            State.counters["reference_ms"] = ReferenceSeconds / Iterations * 1e3;
            State.counters["ratio"] = Seconds / ReferenceSeconds;
        });
    Registered->UseManualTime()->Unit(benchmark::kMillisecond);
    if (Scale.Unbounded)
        Registered->Iterations(2);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QSize Sizes[] = {DesignSize, FullScreenSize};
    for (const QSize& Size : Sizes)
        for (const Scaling& Scale : Variants)
            registerReplot(Scale, Size);
    benchmark::ConsoleReporter Reporter(BenchmarkOutputOptions());
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\nAt most %d ticks per axis. Goal: a replot within %.1f x the one with the usual "
                "ticks, whatever the increments (the unbounded one shows the time before the "
                "bound).\n",
                MaxAxisTicks, Goal);
    for (const QSize& Size : Sizes) {
        for (const Scaling& Scale : Variants) {
            const auto Found = results().find(name(Scale, Size));
            if (Found == results().end() || Found->second.ReferenceMilliseconds <= 0)
                continue;
            const Result& R = Found->second;
            const double Ratio = R.Milliseconds / R.ReferenceMilliseconds;
            std::printf("%-9s %-20s %9.2f ms against %5.2f ms, %7.2f x the reference%s\n",
                        sizeName(Size).c_str(), Scale.Name, R.Milliseconds, R.ReferenceMilliseconds,
                        Ratio,
                        Scale.Unbounded ? "" : (Ratio <= Goal ? " (goal met)" : " (goal MISSED)"));
        }
    }
    windows().clear();
    ReleaseSettings();
    benchmark::Shutdown();
    return 0;
}
