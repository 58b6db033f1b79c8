// The raw-value window draws a whole shot over time after every pulse while it is shown. Its
// curves are sorted by time, so the chart thins a long record out to what the pixels can show.
// Timed here with a 300000-sample shot: the window's replot, and a new shot handed to it, beside
// the main chart's redraw of the same shot's trajectory.

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include <qcustomplot.h>

#include "devicelink.h"
#include "qninit.h"
#include "qnlib_ini.h"
#include "tschuss.h"
#include "ufooriginal.h"
#include "ufotk470.h"
#include "uhs4dll.h"

namespace {

constexpr int SampleCount = 300000;
constexpr double RecordMs = 10.0;
const QSize WindowSize(1056, 991);

// A pulse with ringing on every channel, so neither chart gets straight lines to merge.
TSchuss MakeShot() {
    TSchuss Shot;
    Shot.Count = SampleCount;
    Shot.LastTime = RecordMs;
    Shot.MPIndex = SampleCount / 2;
    for (int Index = 0; Index < SampleCount; ++Index) {
        const double Time = RecordMs * Index / (SampleCount - 1);
        const double Ring = std::sin(Index * 0.37) * std::exp(-Time);
        Shot.t.append(Time);
        Shot.V.append(300.0 - 280.0 * std::min(1.0, Time) + 15.0 * Ring);
        Shot.I.append(200.0 * std::min(1.0, Time) + 10.0 * Ring);
        Shot.Vg.append(15.0 + Ring);
    }
    return Shot;
}

struct Windows {
    QTemporaryDir Dir;
    THS4Binding HS4;
    QBuffer Port; // no device: the charts are all that is timed
    TDeviceLink Link{Port, HS4};
    std::unique_ptr<TFoTK470> Main;
    std::unique_ptr<TFoOriginal> Original;
    TSchuss Shot = MakeShot();

    Windows() {
        ConfigPath = Dir.filePath(QStringLiteral("Config"));
        QDir().mkpath(ConfigPath);
        IniFileName = ConfigPath + QStringLiteral("/VELMARCK.INI");
        Main = std::make_unique<TFoTK470>(HS4, Link);
        Main->resize(WindowSize);
        // The trajectory is drawn only where the mode's shot display is on.
        Main->Schussanzeige_manuell = true;
        Main->show();
        Original = std::make_unique<TFoOriginal>();
        Original->resize(WindowSize);
        Original->show();
        Main->DrawShot(Shot);
        Original->ShowShot(Shot);
    }
};

Windows& windows() {
    static Windows Instance;
    return Instance;
}

void BM_RawWindowReplot(benchmark::State& State) {
    Windows& W = windows();
    for (auto _ : State)
        W.Original->UrwertChart->replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_RawWindowReplot)->Unit(benchmark::kMillisecond);

// In a series every shot has the length of the one before.
void BM_RawWindowShowShot(benchmark::State& State) {
    Windows& W = windows();
    for (auto _ : State) {
        W.Original->ShowShot(W.Shot);
        W.Original->UrwertChart->replot(QCustomPlot::rpImmediateRefresh);
    }
}
BENCHMARK(BM_RawWindowShowShot)->Unit(benchmark::kMillisecond);

void BM_ReferenceMainChartTrajectory(benchmark::State& State) {
    Windows& W = windows();
    for (auto _ : State)
        W.Main->XYChart->replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_ReferenceMainChartTrajectory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("BM_ReferenceMainChartTrajectory",
                           [](const std::string& name, double time, double ratio) {
                               std::printf("%-30s %8.2f ms for %d samples, %6.2f x the main "
                                           "chart's trajectory redraw\n",
                                           name.c_str(), time, SampleCount, ratio);
                           });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    windows().Original.reset();
    windows().Main.reset();
    ReleaseSettings();
    benchmark::Shutdown();
    return 0;
}
