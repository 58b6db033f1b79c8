// The nearest-point search of the cursor read-out, once per mouse move, over the trajectory of a
// whole record (300000 samples, read from a capture as the program reads it), where the program
// runs it: in a main window of 1920 x 1080 whose chart has just been replotted with the shot and
// whose cursor layer has just followed the mouse to its previous position.
//
// Goal: at most 1 ms per mouse move.
// Reference: the rule done literally (a rounded root per sample) over the same arrays through the
// same axes, under the same conditions.
// Timed: only the search (manual time); the replot and the cursor's redraw before it are not.

#include <benchmark/benchmark.h>

#include "main_chart_scene.h"
#include "pulse_record.h"
#include "ratio_reporter.h"

#include <QApplication>
#include <QCheckBox>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "nearestpoint.h"
#include "shotcurve.h"
#include "tk470_app.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Moves = 16;

struct Cursor {
    MainChartScene Scene{FullScreenSize};
    THS4Binding HS4{nullptr};
    TSchuss Shot;
    std::vector<QPoint> Mouse;

    Cursor() {
        pulserecord::setUp(HS4, 1);
        HS4.ReadShot(Shot);
        Scene.Main->usecursor->setChecked(true);
        Scene.drawShot(Shot);
        const QRect Plot = Scene.Main->XYChart->axisRect()->rect();
        std::mt19937 Random(470);
        std::uniform_int_distribution<int> X(Plot.left(), Plot.right());
        std::uniform_int_distribution<int> Y(Plot.top(), Plot.bottom());
        for (int Move = 0; Move < Moves; ++Move)
            Mouse.emplace_back(X(Random), Y(Random));
    }

    const TShotCurve* curve() const { return Scene.Main->SerieSchuss; }

    // What runs between two searches: the chart's replot after a shot, and the cursor's redraw
    // at the mouse's previous position.
    void before(int Move) {
        Scene.drawShot(Shot);
        Scene.Main->xychartMouseMove(Mouse[(Move + Moves - 1) % Moves]);
    }
};

std::unique_ptr<Cursor> Window;

TNearestPoint literal(const TShotCurve* Curve, int MouseX, int MouseY) {
    const TAxisPixels ToX = AxisPixels(Curve->keyAxis());
    const TAxisPixels ToY = AxisPixels(Curve->valueAxis());
    const double* V = Curve->XValues().constData();
    const double* I = Curve->YValues().constData();
    TNearestPoint Found;
    long Best = NearestPointStartDistance;
    for (int Index = 0; Index < Curve->Count(); ++Index) {
        const long Px = std::lrint(ToX(V[Index]));
        const long Py = std::lrint(ToY(I[Index]));
        const double Dx = static_cast<double>(Px - MouseX);
        const double Dy = static_cast<double>(Py - MouseY);
        const long Distance = std::lrint(std::sqrt(Dx * Dx + Dy * Dy));
        if (Distance < Best) {
            Best = Distance;
            Found = {Index, static_cast<qint32>(Distance), static_cast<qint32>(Px),
                     static_cast<qint32>(Py)};
        }
    }
    return Found;
}

TNearestPoint search(const Cursor& W, const QPoint& Mouse) {
    TNearestPoint Found;
    W.Scene.Main->NearestPoint(W.curve(), Mouse.x(), Mouse.y(), Found.Distance, Found.X, Found.Y,
                               Found.Index);
    return Found;
}

void BM_ReferenceRootPerSample(benchmark::State& state) {
    int Move = 0;
    for (auto _ : state) {
        Window->before(Move);
        const QPoint Mouse = Window->Mouse[Move++ % Moves];
        const auto Start = Clock::now();
        benchmark::DoNotOptimize(literal(Window->curve(), Mouse.x(), Mouse.y()));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - Start).count());
    }
}
BENCHMARK(BM_ReferenceRootPerSample)->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMillisecond);

// As in the window: the search over the arrays the chart holds, through the chart's axes.
void BM_NearestPoint(benchmark::State& state) {
    int Move = 0;
    for (auto _ : state) {
        Window->before(Move);
        const QPoint Mouse = Window->Mouse[Move++ % Moves];
        const auto Start = Clock::now();
        benchmark::DoNotOptimize(search(*Window, Mouse));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - Start).count());
    }
    int Same = 0;
    for (const QPoint& Mouse : Window->Mouse) {
        const TNearestPoint A = literal(Window->curve(), Mouse.x(), Mouse.y());
        const TNearestPoint B = search(*Window, Mouse);
        Same += A.Index == B.Index && A.Distance == B.Distance ? 1 : 0;
    }
    state.counters["same_result_of_16"] = Same;
    state.counters["samples"] = Window->curve()->Count();
}
BENCHMARK(BM_NearestPoint)->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TWorkbenchApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    Window = std::make_unique<Cursor>();
    RatioReporter reporter(
        "BM_ReferenceRootPerSample/min_time:0.200/manual_time",
        [](const std::string& name, double time, double ratio) {
            std::printf("%-40s %7.3f ms per mouse move over %d samples after the chart's replot "
                        "at 1920 x 1080 (goal 1 ms), %5.2f x the root per sample\n",
                        name.c_str(), time, pulserecord::RecordSamples, ratio);
        });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    Window.reset();
    benchmark::Shutdown();
    return 0;
}
