// Redrawing the trajectory of a whole oscilloscope record (300000 samples): the chart's shot
// series beside a plain curve series holding the same points with the same pen. Both pictures
// are rendered once and compared pixel by pixel.

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <QApplication>
#include <QImage>

#include <qcustomplot.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include "shotcurve.h"

namespace {

constexpr int SampleCount = 300000;
constexpr int ChartWidth = 800;
constexpr int ChartHeight = 600;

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
class PlainCurve : public QCPCurve {
public:
    using QCPCurve::QCPCurve;
    void drawOn(QCPPainter* Painter) { draw(Painter); }
    QRect clip() const { return clipRect(); }
};

class ShotCurve : public TShotCurve {
public:
    using TShotCurve::TShotCurve;
    void drawOn(QCPPainter* Painter) { draw(Painter); }
    QRect clip() const { return clipRect(); }
};

struct Scene {
    QCustomPlot Chart;
    PlainCurve* Plain;
    ShotCurve* Shot;
    TChartValues V;
    TChartValues I;

    Scene() {
        Chart.resize(ChartWidth, ChartHeight);
        Chart.xAxis->setRange(-1.1, 11.1);
        Chart.yAxis->setRange(-11, 111);
        MakeShot(V, I);
        const QPen Pen(Qt::red);
        Plain = new PlainCurve(Chart.xAxis, Chart.yAxis);
        Plain->setData(V, I);
        Shot = new ShotCurve(Chart.xAxis, Chart.yAxis);
        Shot->setValues(V, I, SampleCount);
        Shot->setColorRuns({{0, Pen.color()}});
        for (QCPCurve* Curve : {static_cast<QCPCurve*>(Plain), static_cast<QCPCurve*>(Shot)}) {
            Curve->setPen(Pen);
            Curve->setAntialiased(false);
            Curve->setVisible(false);
        }
        // Lays the chart out once, so the axes know their pixels.
        Chart.toPixmap(ChartWidth, ChartHeight);
    }

    template <class Curve> QImage render(Curve* Series) {
        QImage Picture(ChartWidth, ChartHeight, QImage::Format_RGB32);
        Picture.fill(Qt::white);
        QCPPainter Painter(&Picture);
        Painter.setClipRect(Series->clip());
        Series->drawOn(&Painter);
        return Picture;
    }
};

Scene& scene() {
    static Scene Instance;
    return Instance;
}

int differingPixels() {
    const QImage Plain = scene().render(scene().Plain);
    const QImage Shot = scene().render(scene().Shot);
    int Count = 0;
    for (int Y = 0; Y < ChartHeight; ++Y)
        for (int X = 0; X < ChartWidth; ++X)
            Count += Plain.pixel(X, Y) != Shot.pixel(X, Y) ? 1 : 0;
    return Count;
}

void BM_ReferencePlainCurve(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(scene().render(scene().Plain));
}
BENCHMARK(BM_ReferencePlainCurve)->Unit(benchmark::kMillisecond);

void BM_ShotCurve(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(scene().render(scene().Shot));
    state.counters["differing_pixels"] = differingPixels();
}
BENCHMARK(BM_ShotCurve)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("BM_ReferencePlainCurve",
                           [](const std::string& name, double time, double ratio) {
                               std::printf("%-30s %8.2f ms for %d samples, %5.2f x the plain curve "
                                           "series\n",
                                           name.c_str(), time, SampleCount, ratio);
                           });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    std::printf("pixels that differ between the two pictures: %d of %d\n", differingPixels(),
                ChartWidth * ChartHeight);
    benchmark::Shutdown();
    return 0;
}
