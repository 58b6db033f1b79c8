// The nearest-point search of the cursor read-out over a whole record (300000 samples), once per
// mouse move: the chart's search beside the rule done literally (a root per sample).

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "nearestpoint.h"

namespace {

constexpr int SampleCount = 300000;
constexpr int Moves = 16;

struct Record {
    std::vector<double> V;
    std::vector<double> I;
    std::vector<std::pair<int, int>> Mouse;
    // An 800 x 600 chart from -1.1 to 11.1 V and -11 to 111 A.
    TAxisPixels ToX{-1.1, 60.0, 720.0 / 12.2};
    TAxisPixels ToY{-11.0, 560.0, -530.0 / 122.0};

    Record() {
        std::mt19937 Random(470);
        std::normal_distribution<double> Noise(0.0, 0.05);
        for (int Index = 0; Index < SampleCount; ++Index) {
            const double T = static_cast<double>(Index) / SampleCount;
            const double Current = T < 0.1 || T > 0.85 ? 0.0 : std::min(100.0, 1000.0 * (T - 0.1));
            I.push_back(Current + Noise(Random) * 2);
            V.push_back(Current > 0 ? 0.8 + 0.025 * Current : 0.0 + Noise(Random));
        }
        std::uniform_int_distribution<int> X(60, 780);
        std::uniform_int_distribution<int> Y(30, 560);
        for (int Move = 0; Move < Moves; ++Move)
            Mouse.emplace_back(X(Random), Y(Random));
    }
};

const Record& record() {
    static const Record Instance;
    return Instance;
}

TNearestPoint literal(const Record& R, int MouseX, int MouseY) {
    TNearestPoint Found;
    long Best = NearestPointStartDistance;
    for (int Index = 0; Index < SampleCount; ++Index) {
        const long Px = std::lrint(R.ToX(R.V[Index]));
        const long Py = std::lrint(R.ToY(R.I[Index]));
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

void BM_ReferenceRootPerSample(benchmark::State& state) {
    const Record& R = record();
    size_t Move = 0;
    for (auto _ : state) {
        const auto [X, Y] = R.Mouse[Move++ % Moves];
        benchmark::DoNotOptimize(literal(R, X, Y));
    }
}
BENCHMARK(BM_ReferenceRootPerSample)->Unit(benchmark::kMillisecond);

void BM_NearestPoint(benchmark::State& state) {
    const Record& R = record();
    size_t Move = 0;
    for (auto _ : state) {
        const auto [X, Y] = R.Mouse[Move++ % Moves];
        benchmark::DoNotOptimize(
            FindNearestPoint(R.V.data(), R.I.data(), SampleCount, R.ToX, R.ToY, X, Y));
    }
    int Same = 0;
    for (const auto& [X, Y] : R.Mouse) {
        const TNearestPoint A = literal(R, X, Y);
        const TNearestPoint B =
            FindNearestPoint(R.V.data(), R.I.data(), SampleCount, R.ToX, R.ToY, X, Y);
        Same += A.Index == B.Index && A.Distance == B.Distance ? 1 : 0;
    }
    state.counters["same_result_of_16"] = Same;
}
BENCHMARK(BM_NearestPoint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("BM_ReferenceRootPerSample",
                           [](const std::string& name, double time, double ratio) {
                               std::printf("%-30s %8.3f ms per mouse move over %d samples (goal "
                                           "2 ms), %5.2f x the root per sample\n",
                                           name.c_str(), time, SampleCount, ratio);
                           });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
