// Reading one shot of 300000 samples per channel (the record of the built-in settings) must cost
// little more than touching the data at all. Timed here: ReadShot without and with a moving
// average of 10, beside the minimal pass over the same record (fetch the three raw channels,
// write four double arrays, no averaging, no measuring window).
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include "tschuss.h"
#include "uhs4dll.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr qint32 RecordSamples = 300000;
constexpr qint32 PreTriggerSamples = 25000;
constexpr quint32 Samplerate_Hz = 50000000;

// A pulse as the driver delivers it: flat before the trigger, then rising current and falling
// voltage with a little deterministic noise.
struct Record {
    std::vector<std::uint16_t> Channel[3];
    Record() {
        std::uint32_t Noise = 12345;
        for (auto& Samples : Channel)
            Samples.resize(RecordSamples);
        for (qint32 i = 0; i < RecordSamples; ++i) {
            Noise = Noise * 1664525u + 1013904223u;
            const int Jitter = static_cast<int>(Noise >> 29) - 4;
            const int Rise = i < PreTriggerSamples ? 0 : std::min(i - PreTriggerSamples, 20000);
            Channel[0][i] = static_cast<std::uint16_t>(50000 - Rise + Jitter);
            Channel[1][i] = static_cast<std::uint16_t>(32768 + Rise + Jitter);
            Channel[2][i] = static_cast<std::uint16_t>(i < PreTriggerSamples ? 32768 : 57000);
        }
    }
};

const Record& record() {
    static const Record Pulse;
    return Pulse;
}

std::uint16_t yes() {
    return 1;
}
std::uint16_t copyChannel(std::uint8_t Channel, std::uint16_t* Data) {
    const auto& Samples = record().Channel[Channel - 1];
    std::memcpy(Data, Samples.data(), Samples.size() * sizeof(std::uint16_t));
    return 0;
}

TActiveRange range(double Fullrange, double Offset) {
    TActiveRange Range;
    Range.Fullrange = Fullrange;
    Range.Offset = Offset;
    return Range;
}

void BM_MinimalPass(benchmark::State& state) {
    std::vector<std::uint16_t> Raw[3];
    for (auto& Samples : Raw)
        Samples.resize(RawBufferSamples);
    TChartValues V(RecordSamples), I(RecordSamples), Vg(RecordSamples), t(RecordSamples);
    const double kV = 20.0 * 2 / 65535, kA = 400.0 * 2 / 65535, kVg = 20.0 * 2 / 65535;
    const double dt = 1000.0 / Samplerate_Hz;
    // The record length comes from the driver at run time, as in the program.
    qint32 Samples = RecordSamples;
    benchmark::DoNotOptimize(Samples);
    for (auto _ : state) {
        for (std::uint8_t Channel = 1; Channel <= 3; ++Channel)
            copyChannel(Channel, Raw[Channel - 1].data());
        double* pV = V.data();
        double* pI = I.data();
        double* pVg = Vg.data();
        double* pt = t.data();
        for (qint32 i = 0; i < Samples; ++i) {
            pV[i] = (Raw[0][i] - 32768) * kV + 0.01;
            pI[i] = (Raw[1][i] - 32768) * kA + 0.5;
            pVg[i] = (Raw[2][i] - 32768) * kVg - 0.01;
            pt[i] = (i - PreTriggerSamples) * dt;
        }
        benchmark::DoNotOptimize(pV);
        benchmark::ClobberMemory();
    }
    state.counters["samples"] = RecordSamples;
}
BENCHMARK(BM_MinimalPass)->Unit(benchmark::kMillisecond);

void BM_ReadShot(benchmark::State& state) {
    THS4Binding HS4(nullptr);
    HS4.HS4Entries.ADC_Running = &yes;
    HS4.HS4Entries.ADC_Ready = &yes;
    HS4.HS4Entries.ADC_GetDataCh = &copyChannel;
    HS4.HS4Found = true;
    HS4.RecordSamples = RecordSamples;
    HS4.PreTriggerSamples = PreTriggerSamples;
    HS4.Samplerate_Hz = Samplerate_Hz;
    HS4.ActiveRangeV = range(20.0, 0.01);
    HS4.ActiveRangeA = range(400.0, 0.5);
    HS4.ActiveRangeVg = range(20.0, -0.01);
    HS4.Oversampling = static_cast<qint32>(state.range(0));
    // Pulse length 100 us: the last 10 us of it.
    HS4.Messzeit1 = 0.090;
    HS4.Messzeit2 = 0.100;
    TSchuss Schuss;
    for (auto _ : state) {
        if (!HS4.ReadShot(Schuss)) {
            state.SkipWithError("no shot");
            return;
        }
        benchmark::DoNotOptimize(Schuss.Ic);
    }
    state.counters["samples"] = RecordSamples;
}
BENCHMARK(BM_ReadShot)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(
        "BM_MinimalPass", [](const std::string& name, double time, double ratio) {
            std::printf("%-32s %8.3f ms for %d samples x 3, %5.2f x the minimal pass\n",
                        name.c_str(), time, RecordSamples, ratio);
        });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
