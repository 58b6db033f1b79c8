// Redrawing the trajectory of a whole oscilloscope record (300000 samples).
//
// Goal: the chart's shot series draws in at most 0.25 x the time of a plain curve series holding
// the same points with the same pen, on the same axes at the same size (the reference), and a
// shot is painted once.
//
// Measured twice: on a chart of its own (800 x 600), where both pictures are rendered once and
// compared pixel by pixel; and in the main window itself, at its size at creation and at
// 1920 x 1080, with the shot handed over by the window's own DrawShot and the plain curve added
// on the window's chart. There the whole paint of the main chart per shot is timed as well (what
// the window does after each shot), and the number of paints a shot causes is counted; the
// debug trace's own "Replot" figure of the same paint is printed beside it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "devicelink.h"
#include "qninit.h"
#include "qnlib_ini.h"
#include "ratio_reporter.h"
#include "shotcurve.h"
#include "tk470_app.h"
#include "ufotk470.h"
#include "uhs4dll.h"

namespace {

constexpr int SampleCount = 300000;
constexpr int ChartWidth = 800;
constexpr int ChartHeight = 600;
// The window's size at creation, which it keeps without stored bounds.
const QSize DesignSize(640, 480);
const QSize FullScreen(1920, 1080);
constexpr double Goal = 0.25;
constexpr int WarmUpShots = 3;
constexpr int TracedShots = 20;
const QString TracePrefix = QStringLiteral("Replot = ");
const QString TraceSuffix = QStringLiteral(" ms");
// The current and voltage scales the shot fills: 10 V and 200 A.
constexpr qint32 VoltageScale = 3;
constexpr qint32 CurrentScale = 7;

// A shot as the oscilloscope records it: rest before the trigger, a current ramp up to 100 A
// with the voltage following the device's curve, the plateau, the fall, with noise of about one
// converter step (12 bits on 200 A and 10 V).
void MakeShot(TChartValues& V, TChartValues& I) {
    std::mt19937 Random(470);
    std::normal_distribution<double> Noise(0.0, 1.0);
    V.resize(SampleCount);
    I.resize(SampleCount);
    const double StepA = 200.0 / 4096;
    const double StepV = 10.0 / 4096;
    for (int Index = 0; Index < SampleCount; ++Index) {
        const double T = static_cast<double>(Index) / SampleCount;
        double Current = 0.0;
        if (T > 0.1 && T < 0.2)
            Current = 100.0 * (T - 0.1) / 0.1;
        else if (T >= 0.2 && T < 0.8)
            Current = 100.0;
        else if (T >= 0.8 && T < 0.85)
            Current = 100.0 * (0.85 - T) / 0.05;
        const double Voltage = 0.8 + 0.025 * Current + 0.4 * std::sqrt(Current);
        I[Index] = Current + StepA * Noise(Random);
        V[Index] = (Current > 0 ? Voltage : 0.0) + StepV * Noise(Random);
    }
}

// The draw routines are the layer's business; the bench calls them directly.
struct CurveAccess : QCPCurve {
    static void drawCurve(QCPCurve* Curve, QCPPainter* Painter) {
        (Curve->*&CurveAccess::draw)(Painter);
    }
    static QRect clipOf(const QCPCurve* Curve) { return (Curve->*&CurveAccess::clipRect)(); }
};

// Renders one series alone into a picture of the chart's size, clipped to its plot area.
QImage render(QCPCurve* Series, const QSize& Size) {
    QImage Picture(Size, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    QCPPainter Painter(&Picture);
    Painter.setClipRect(CurveAccess::clipOf(Series));
    CurveAccess::drawCurve(Series, &Painter);
    return Picture;
}

// Curves that are drawn only by the bench, never with their chart.
void prepare(QCPCurve* Curve, const QPen& Pen) {
    Curve->setPen(Pen);
    Curve->setAntialiased(false);
    Curve->setVisible(false);
}

struct Scene {
    QCustomPlot Chart;
    QCPCurve* Plain;
    TShotCurve* Shot;
    TChartValues V;
    TChartValues I;

    Scene() {
        Chart.resize(ChartWidth, ChartHeight);
        Chart.xAxis->setRange(-1.1, 11.1);
        Chart.yAxis->setRange(-11, 111);
        MakeShot(V, I);
        const QPen Pen(Qt::red);
        Plain = new QCPCurve(Chart.xAxis, Chart.yAxis);
        Plain->setData(V, I);
        Shot = new TShotCurve(Chart.xAxis, Chart.yAxis);
        Shot->setValues(V, I, SampleCount);
        Shot->setColorRuns({{0, Pen.color()}});
        prepare(Plain, Pen);
        prepare(Shot, Pen);
        // Lays the chart out once, so the axes know their pixels.
        Chart.toPixmap(ChartWidth, ChartHeight);
    }
};

std::unique_ptr<Scene>& sceneHolder() {
    static std::unique_ptr<Scene> Instance;
    return Instance;
}

Scene& scene() {
    if (!sceneHolder())
        sceneHolder() = std::make_unique<Scene>();
    return *sceneHolder();
}

int differingPixels() {
    const QImage Plain = render(scene().Plain, QSize(ChartWidth, ChartHeight));
    const QImage Shot = render(scene().Shot, QSize(ChartWidth, ChartHeight));
    int Count = 0;
    for (int Y = 0; Y < ChartHeight; ++Y)
        for (int X = 0; X < ChartWidth; ++X)
            Count += Plain.pixel(X, Y) != Shot.pixel(X, Y) ? 1 : 0;
    return Count;
}

// The main window at one size, with the shot drawn as after a pulse.
struct WindowScene {
    QTemporaryDir Dir;
    THS4Binding HS4;
    QBuffer Port; // no device: the chart is all that is timed
    TDeviceLink Link{Port, HS4};
    std::unique_ptr<TFoTK470> Main;
    TSchuss Shot;
    QCPCurve* Plain = nullptr;
    int FewestPaints = std::numeric_limits<int>::max();
    int MostPaints = 0;
    double TracedMs = -1.0; // mean of the debug trace's paint times
    int TracedLines = 0;

    explicit WindowScene(const QSize& Size) {
        ConfigPath = Dir.filePath(QStringLiteral("Config"));
        QDir().mkpath(ConfigPath);
        IniFileName = ConfigPath + QStringLiteral("/VELMARCK.INI");
        MakeShot(Shot.V, Shot.I);
        Shot.Count = SampleCount;
        Shot.MPIndex = SampleCount / 2;
        Main = std::make_unique<TFoTK470>(HS4, Link);
        Main->resize(Size);
        // The trajectory is drawn only where the mode's shot display is on.
        Main->Schussanzeige_manuell = true;
        Main->show();
        Main->Series.AxesDirty = false;
        Main->ITracker->setValue(CurrentScale);
        Main->UTracker->setValue(VoltageScale);
        QCoreApplication::processEvents();

        // As after every pulse: the oscilloscope was re-armed, so the axes are to follow the
        // range, and the shot is drawn; the paints come with the next pass of the event loop.
        // After a few shots that bring the chart's buffers into use, the paints of each shot are
        // counted and the trace's paint times averaged.
        for (int Round = 0; Round < WarmUpShots + TracedShots; ++Round) {
            int Paints = 0;
            const auto Counting =
                QObject::connect(Main->XYChart, &QCustomPlot::afterReplot, [&Paints] { ++Paints; });
            DebugModus = Round >= WarmUpShots;
            Main->Series.AxesDirty = true;
            Main->DrawShot(Shot);
            QCoreApplication::processEvents();
            QObject::disconnect(Counting);
            if (Round >= WarmUpShots) {
                FewestPaints = std::min(FewestPaints, Paints);
                MostPaints = std::max(MostPaints, Paints);
            }
        }
        DebugModus = false;
        double Sum = 0.0;
        int Lines = 0;
        for (QString Line : Main->Debugmemo->toPlainText().split(u'\n')) {
            if (!Line.startsWith(TracePrefix) || !Line.endsWith(TraceSuffix))
                continue;
            Line =
                Line.mid(TracePrefix.size(), Line.size() - TracePrefix.size() - TraceSuffix.size());
            Sum += Line.replace(u',', u'.').toDouble();
            ++Lines;
        }
        TracedMs = Lines > 0 ? Sum / Lines : -1.0;
        TracedLines = Lines;

        Plain = new QCPCurve(Main->XYChart->xAxis, Main->XYChart->yAxis);
        Plain->setData(Shot.V, Shot.I);
        prepare(Plain, Main->SerieSchuss->pen());
    }
};

// Windows die before the application does.
std::map<std::pair<int, int>, std::unique_ptr<WindowScene>>& windowScenes() {
    static std::map<std::pair<int, int>, std::unique_ptr<WindowScene>> Scenes;
    return Scenes;
}

WindowScene& windowScene(const QSize& Size) {
    auto& Scene = windowScenes()[{Size.width(), Size.height()}];
    if (!Scene)
        Scene = std::make_unique<WindowScene>(Size);
    return *Scene;
}

std::string sizeName(const QSize& Size) {
    return std::to_string(Size.width()) + "x" + std::to_string(Size.height());
}

void BM_ReferencePlainCurve(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(render(scene().Plain, QSize(ChartWidth, ChartHeight)));
}
BENCHMARK(BM_ReferencePlainCurve)->Unit(benchmark::kMillisecond);

void BM_ShotCurve(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(render(scene().Shot, QSize(ChartWidth, ChartHeight)));
    state.counters["differing_pixels"] = differingPixels();
}
BENCHMARK(BM_ShotCurve)->Unit(benchmark::kMillisecond);

void registerWindowBenchmarks(const QSize& Size) {
    const std::string Name = sizeName(Size);
    benchmark::RegisterBenchmark(("BM_WindowPlainCurve/" + Name).c_str(),
                                 [Size](benchmark::State& State) {
                                     WindowScene& W = windowScene(Size);
                                     const QSize Picture = W.Main->XYChart->size();
                                     for (auto _ : State)
                                         benchmark::DoNotOptimize(render(W.Plain, Picture));
                                 })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_WindowShotCurve/" + Name).c_str(), [Size](benchmark::State&
                                                                                    State) {
        WindowScene& W = windowScene(Size);
        const QSize Picture = W.Main->XYChart->size();
        for (auto _ : State)
            benchmark::DoNotOptimize(render(W.Main->SerieSchuss, Picture));
    })->Unit(benchmark::kMillisecond);
    // What the window does after a shot: the chart drawn into its buffers, as the trace times it.
    benchmark::RegisterBenchmark(("BM_WindowReplot/" + Name).c_str(), [Size](
                                                                          benchmark::State& State) {
        WindowScene& W = windowScene(Size);
        for (auto _ : State)
            W.Main->XYChart->replot();
        State.counters["paints_per_shot"] = W.MostPaints;
    })->Unit(benchmark::kMillisecond);
}

void printRatio(const TimesReporter& R, const std::string& Shot, const std::string& Plain,
                const std::string& Where) {
    const std::optional<double> S = R.time(Shot);
    const std::optional<double> P = R.time(Plain);
    if (!S || !P || *P <= 0)
        return;
    const double Ratio = *S / *P;
    std::printf("%-34s %7.2f ms for %d samples, %5.2f x the plain curve series (goal at most "
                "%.2f: %s)\n",
                Where.c_str(), *S, SampleCount, Ratio, Goal, Ratio <= Goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TWorkbenchApplication Application(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const QSize& Size : {DesignSize, FullScreen})
        registerWindowBenchmarks(Size);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "BM_ShotCurve", "BM_ReferencePlainCurve", "own chart 800x600");
    std::printf("pixels that differ between the two pictures: %d of %d\n", differingPixels(),
                ChartWidth * ChartHeight);
    for (const QSize& Size : {DesignSize, FullScreen}) {
        const std::string Name = sizeName(Size);
        printRatio(reporter, "BM_WindowShotCurve/" + Name, "BM_WindowPlainCurve/" + Name,
                   "main window " + Name);
        const std::optional<double> Replot = reporter.time("BM_WindowReplot/" + Name);
        if (!Replot)
            continue;
        WindowScene& W = windowScene(Size);
        std::printf("  each of %d shots drawn after re-arming was painted %d to %d time(s); the "
                    "paint takes %.2f ms here, the debug trace gave %.2f ms (mean of %d lines)\n",
                    TracedShots, W.FewestPaints, W.MostPaints, *Replot, W.TracedMs, W.TracedLines);
    }
    windowScenes().clear();
    sceneHolder().reset();
    ReleaseSettings();
    benchmark::Shutdown();
    return 0;
}
