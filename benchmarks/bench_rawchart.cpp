// The raw-value window draws a whole shot over time after every pulse while it is shown: three
// curves (voltage, current, gate voltage) of a 300000-sample record against time, each on its own
// axis, with a marker at the measuring point. Its curves are sorted by time, so the chart thins
// a long record out to what the pixels can show.
//
// Reference, the same work done plainly: a chart of the same size (the window's designed
// 1056 x 991) holding the same three channels as plain graphs on the same four axes with the
// same ranges, pens, grids, thinning and marker points, without the window's own axis handling
// (ticks kept inside each axis's range, the second layout pass that places the gate axis).
// Timed: the paint alone, and a new shot handed over and painted (the window's ShowShot beside
// setting the three graphs' data). No goal is set; the ratio shows what the window's own
// handling costs.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <qcustomplot.h>

#include "devicelink.h"
#include "qninit.h"
#include "qnlib_ini.h"
#include "ratio_reporter.h"
#include "tk470_app.h"
#include "tschuss.h"
#include "ufooriginal.h"
#include "ufotk470.h"
#include "uhs4dll.h"

namespace {

constexpr int SampleCount = 300000;
constexpr double RecordMs = 10.0;
const QSize WindowSize(1056, 991);

// A pulse with ringing on every channel, so no chart gets straight lines to merge.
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

// The window's chart, plainly: the same channels, axes and look, nothing of its own.
struct PlainChart {
    QCustomPlot Chart;
    QCPAxis* Gate;
    std::array<QCPGraph*, 3> Channels{};
    std::array<QCPGraph*, 3> Markers{};

    explicit PlainChart(const TFoOriginal& Window) {
        const QCustomPlot* Model = Window.UrwertChart;
        Chart.resize(Model->size());
        Chart.setPlottingHint(QCP::phFastPolylines, true);
        Chart.legend->setVisible(false);
        Gate = Chart.axisRect()->addAxis(QCPAxis::atLeft);
        Chart.yAxis2->setVisible(true);
        const std::array<std::pair<QCPAxis*, const QCPAxis*>, 4> Axes = {
            std::pair{Chart.xAxis, Model->xAxis}, std::pair{Chart.yAxis, Model->yAxis},
            std::pair{Chart.yAxis2, Model->yAxis2}, std::pair{Gate, Window.GateAxis}};
        for (const auto& [Axis, From] : Axes) {
            Axis->setRange(From->range());
            Axis->setLabel(From->label());
            Axis->setTickLabelFont(From->tickLabelFont());
            Axis->setLabelFont(From->labelFont());
            Axis->setTickLabelRotation(From->tickLabelRotation());
            Axis->grid()->setPen(From->grid()->pen());
            Axis->grid()->setVisible(true);
        }
        const std::array<std::pair<QCPAxis*, const QCPGraph*>, 3> Values = {
            std::pair{Chart.yAxis2, Window.ChannelA}, std::pair{Chart.yAxis, Window.ChannelV},
            std::pair{Gate, Window.ChannelVg}};
        for (size_t Index = 0; Index < Values.size(); ++Index) {
            QCPGraph* Channel = new QCPGraph(Chart.xAxis, Values[Index].first);
            Channel->setPen(Values[Index].second->pen());
            Channel->setAntialiased(false);
            Channels[Index] = Channel;
            QCPGraph* Marker = new QCPGraph(Chart.xAxis, Values[Index].first);
            Marker->setLineStyle(QCPGraph::lsNone);
            Marker->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, 2));
            Markers[Index] = Marker;
        }
    }

    void setShot(const TSchuss& Shot) {
        const std::array<const TChartValues*, 3> Values = {&Shot.I, &Shot.V, &Shot.Vg};
        for (size_t Index = 0; Index < Channels.size(); ++Index) {
            Channels[Index]->setData(Shot.t, *Values[Index], true);
            Markers[Index]->data()->clear();
            Markers[Index]->addData(Shot.t[Shot.MPIndex], (*Values[Index])[Shot.MPIndex]);
        }
    }
};

struct Windows {
    QTemporaryDir Dir;
    THS4Binding HS4;
    QBuffer Port; // no device: the charts are all that is timed
    TDeviceLink Link{Port, HS4};
    std::unique_ptr<TFoTK470> Main;
    std::unique_ptr<TFoOriginal> Original;
    std::unique_ptr<PlainChart> Plain;
    TSchuss Shot = MakeShot();

    Windows() {
        ConfigPath = Dir.filePath(QStringLiteral("Config"));
        QDir().mkpath(ConfigPath);
        IniFileName = ConfigPath + QStringLiteral("/VELMARCK.INI");
        // The raw-value window takes its colours and the shown scales from the main window.
        Main = std::make_unique<TFoTK470>(HS4, Link);
        Original = std::make_unique<TFoOriginal>();
        Original->resize(WindowSize);
        Original->show();
        Original->ShowShot(Shot);
        QCoreApplication::processEvents();
        Plain = std::make_unique<PlainChart>(*Original);
        Plain->Chart.show();
        Plain->setShot(Shot);
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<Windows>& windowsHolder() {
    static std::unique_ptr<Windows> Instance;
    return Instance;
}

Windows& windows() {
    if (!windowsHolder())
        windowsHolder() = std::make_unique<Windows>();
    return *windowsHolder();
}

void BM_RawWindowReplot(benchmark::State& State) {
    Windows& W = windows();
    for (auto _ : State)
        W.Original->UrwertChart->replot();
}
BENCHMARK(BM_RawWindowReplot)->Unit(benchmark::kMillisecond);

void BM_ReferencePlainChartReplot(benchmark::State& State) {
    Windows& W = windows();
    for (auto _ : State)
        W.Plain->Chart.replot();
}
BENCHMARK(BM_ReferencePlainChartReplot)->Unit(benchmark::kMillisecond);

// In a series every shot has the length of the one before.
void BM_RawWindowShowShot(benchmark::State& State) {
    Windows& W = windows();
    for (auto _ : State) {
        W.Original->ShowShot(W.Shot);
        W.Original->UrwertChart->replot();
    }
}
BENCHMARK(BM_RawWindowShowShot)->Unit(benchmark::kMillisecond);

void BM_ReferencePlainChartSetShot(benchmark::State& State) {
    Windows& W = windows();
    for (auto _ : State) {
        W.Plain->setShot(W.Shot);
        W.Plain->Chart.replot();
    }
}
BENCHMARK(BM_ReferencePlainChartSetShot)->Unit(benchmark::kMillisecond);

// The time of Name as a multiple of Reference's, in one line after the table.
void printRatio(const TimesReporter& Report, const std::string& Name, const std::string& Reference,
                const char* What) {
    const std::optional<double> Timed = Report.time(Name);
    const std::optional<double> Ref = Report.time(Reference);
    if (!Timed || !Ref || *Ref <= 0)
        return;
    std::printf("%-22s %7.2f ms for %d samples, %5.2f x %s (%.2f ms)\n", Name.c_str(), *Timed,
                SampleCount, *Timed / *Ref, What, *Ref);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TWorkbenchApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimesReporter Report;
    benchmark::RunSpecifiedBenchmarks(&Report);
    printRatio(Report, "BM_RawWindowReplot", "BM_ReferencePlainChartReplot",
               "the plain chart's paint");
    printRatio(Report, "BM_RawWindowShowShot", "BM_ReferencePlainChartSetShot",
               "the plain chart's new data and paint");
    windowsHolder().reset();
    ReleaseSettings();
    benchmark::Shutdown();
    return 0;
}
