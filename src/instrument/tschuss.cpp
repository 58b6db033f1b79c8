#include "tschuss.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "vectorstate.h"

namespace {

constexpr std::int64_t RawZero = 32768;
constexpr std::int64_t RawTop = 65535; // highest raw count, also the full-scale span
constexpr double RawSpan = RawTop;
constexpr double FullScaleFactor = 2.0;
constexpr double MillisecondsPerSecond = 1000.0;

// Gives Values Count entries without touching an array a chart still shares: a shared array
// trades places with the spare, which is filled when nobody holds it any more.
double* freshArray(TChartValues& Values, TChartValues& Spare, qint32 Count) {
    if (!Values.isDetached()) {
        Values.swap(Spare);
        if (!Values.isDetached())
            Values = TChartValues();
    }
    Values.resize(Count);
    return Values.data();
}

// Two neighbouring output samples: converted and stored by one instruction each on any x86-64
// processor, where one sample at a time would take two.
using SamplePair = double __attribute__((vector_size(2 * sizeof(double))));

void store(double* To, const SamplePair& Pair) {
    std::memcpy(To, &Pair, sizeof Pair);
}

// Whether every shifted sum over the window fits a signed 32-bit integer.
bool sumsFit32Bits(const TActiveRange& Range, qint32 Window) {
    const std::int64_t Lowest = Range.ZeroCounts - RawZero;
    const std::int64_t Highest = Lowest + RawTop;
    return Window * std::max(std::abs(Lowest), std::abs(Highest)) <=
           std::numeric_limits<qint32>::max();
}

// Converts one channel's window sum of raw counts into its physical value. The running sum
// starts from the zero shift of the whole window instead of adding it to every sum: both are
// integers that a double holds exactly, so the value is the same.
struct Conversion {
    std::int64_t ZeroShift; // (ZeroCounts - 32768) for every sample of the window
    double Factor;          // full-range scale divided by the window length
    double Offset;

    Conversion(const TActiveRange& Range, qint32 Window)
        : ZeroShift((Range.ZeroCounts - RawZero) * Window),
          Factor(Range.Fullrange * FullScaleFactor / RawSpan / Window), Offset(Range.Offset) {}

    template <typename Sum> double operator()(Sum ShiftedSum) const {
        return static_cast<double>(ShiftedSum) * Factor + Offset;
    }
    template <typename Sum> SamplePair operator()(Sum First, Sum Second) const {
        return SamplePair{static_cast<double>(First), static_cast<double>(Second)} * Factor +
               Offset;
    }
};

// One pass over the record for all three channels and the time axis, two output samples at a
// time. Averaged, a running sum of raw counts per channel, exact in integers, takes the newest
// sample and drops the oldest; without averaging each sample converts alone.
template <bool Averaging, typename Sum> struct OnePass {
    const TRawRecord& Raw;
    qint32 Window;
    qint32 Count;
    Conversion ToV, ToA, ToVg;
    double FirstTime;
    double dt;

    void operator()(double* V, double* I, double* Vg, double* t) const {
        const std::uint16_t* RawV = Raw.V;
        const std::uint16_t* RawA = Raw.A;
        const std::uint16_t* RawVg = Raw.Vg;
        const qint32 Newest = Window - 1;
        Sum SumV = static_cast<Sum>(ToV.ZeroShift);
        Sum SumA = static_cast<Sum>(ToA.ZeroShift);
        Sum SumVg = static_cast<Sum>(ToVg.ZeroShift);
        for (qint32 i = 0; Averaging && i < Newest; ++i) {
            SumV += RawV[i];
            SumA += RawA[i];
            SumVg += RawVg[i];
        }
        struct Sums {
            Sum V, A, Vg;
        };
        // The shifted window sums of output j.
        auto SumsOf = [&](qint32 j) {
            const std::uint16_t NewV = RawV[j + Newest];
            const std::uint16_t NewA = RawA[j + Newest];
            const std::uint16_t NewVg = RawVg[j + Newest];
            if constexpr (Averaging) {
                SumV += NewV;
                SumA += NewA;
                SumVg += NewVg;
                const Sums Now{SumV, SumA, SumVg};
                SumV -= RawV[j];
                SumA -= RawA[j];
                SumVg -= RawVg[j];
                return Now;
            } else {
                return Sums{SumV + NewV, SumA + NewA, SumVg + NewVg};
            }
        };
        // Sample numbers counted in doubles stay exact integers.
        SamplePair SampleNumbers{FirstTime, FirstTime + 1.0};
        qint32 j = 0;
        for (; j + 1 < Count; j += 2) {
            const Sums First = SumsOf(j);
            const Sums Second = SumsOf(j + 1);
            store(V + j, ToV(First.V, Second.V));
            store(I + j, ToA(First.A, Second.A));
            store(Vg + j, ToVg(First.Vg, Second.Vg));
            store(t + j, SampleNumbers * dt);
            SampleNumbers += 2.0;
        }
        if (j < Count) {
            const Sums Last = SumsOf(j);
            V[j] = ToV(Last.V);
            I[j] = ToA(Last.A);
            Vg[j] = ToVg(Last.Vg);
            t[j] = SampleNumbers[0] * dt;
        }
    }
};

// Whether one of Count raw samples lies above the converter's limit: eight samples are compared
// at once, as any x86-64 processor can.
bool anyAboveLimit(const std::uint16_t* Raw, qint32 Count) {
    using Samples = std::uint16_t __attribute__((vector_size(8 * sizeof(std::uint16_t))));
    constexpr qint32 Lanes = sizeof(Samples) / sizeof(std::uint16_t);
    const Samples Limit = Samples{} + static_cast<std::uint16_t>(OverflowLimit);
    Samples Above{};
    qint32 i = 0;
    for (; i + Lanes <= Count; i += Lanes) {
        Samples Next;
        std::memcpy(&Next, Raw + i, sizeof Next);
        Above |= reinterpret_cast<Samples>(Next > Limit);
    }
    bool Found = false;
    for (qint32 Lane = 0; Lane < Lanes; ++Lane)
        Found = Found || Above[Lane] != 0;
    for (; i < Count; ++i)
        Found = Found || Raw[i] > OverflowLimit;
    return Found;
}

} // namespace

bool EvaluateShot(const TRawRecord& Raw, const TShotSetup& Setup, TSchuss& Schuss) {
    const qint32 Window = Setup.Oversampling;
    const qint32 Samples = Raw.RecordSamples;
    if (Window < 1 || Setup.Samplerate_Hz == 0)
        return false;

    Schuss.OverV = false;
    Schuss.OverA = false;
    Schuss.MPIndex = 0;

    // A record shorter than the averaging window has no output sample at all.
    const qint32 Count = Samples >= Window ? Samples - Window + 1 : 0;
    Schuss.Count = Count;
    double* t = freshArray(Schuss.t, Schuss.Sparet, Count);
    double* I = freshArray(Schuss.I, Schuss.SpareI, Count);
    double* V = freshArray(Schuss.V, Schuss.SpareV, Count);
    double* Vg = freshArray(Schuss.Vg, Schuss.SpareVg, Count);
    if (Count == 0) {
        Schuss.Ic = Schuss.Vce = Schuss.Vge = 0.0;
        Schuss.LastTime = 0.0;
        return false;
    }

    // Output j averages raw samples j .. j + Window - 1 and carries the newest one's time.
    // Samples before the averaging window is first full are not looked at for overflow; the
    // gate channel is not watched, its range always covers the gate drive.
    const double dt = MillisecondsPerSecond / Setup.Samplerate_Hz;
    const double FirstTime = static_cast<double>(Window - 1 - Raw.PreTriggerSamples);
    const Conversion ToV(Setup.RangeV, Window);
    const Conversion ToA(Setup.RangeA, Window);
    const Conversion ToVg(Setup.RangeVg, Window);
    ClearUpperVectorState();
    const bool Fits32Bits = sumsFit32Bits(Setup.RangeV, Window) &&
                            sumsFit32Bits(Setup.RangeA, Window) &&
                            sumsFit32Bits(Setup.RangeVg, Window);
    if (Window == 1 && Fits32Bits)
        OnePass<false, qint32>{Raw, Window, Count, ToV, ToA, ToVg, FirstTime, dt}(V, I, Vg, t);
    else if (Fits32Bits)
        OnePass<true, qint32>{Raw, Window, Count, ToV, ToA, ToVg, FirstTime, dt}(V, I, Vg, t);
    else
        OnePass<true, std::int64_t>{Raw, Window, Count, ToV, ToA, ToVg, FirstTime, dt}(V, I, Vg, t);
    Schuss.OverV = anyAboveLimit(Raw.V + (Window - 1), Count);
    Schuss.OverA = anyAboveLimit(Raw.A + (Window - 1), Count);
    Schuss.Ic = I[0];
    Schuss.Vce = V[0];
    Schuss.Vge = Vg[0];
    Schuss.LastTime = t[Count - 1];

    // Times rise with the index, so the samples strictly inside the window are one run.
    const double* Times = t;
    const double* Begin = std::partition_point(
        Times, Times + Count, [&](double Time) { return !(Setup.Messzeit1 < Time); });
    const double* End = std::partition_point(Begin, Times + Count,
                                             [&](double Time) { return Time < Setup.Messzeit2; });
    const qint64 InWindow = End - Begin;
    if (InWindow <= 0)
        return false;
    const qint32 First = static_cast<qint32>(Begin - Times);
    long double SumI = 0.0L;
    long double SumV = 0.0L;
    long double SumVg = 0.0L;
    for (qint32 j = First; j < First + InWindow; ++j) {
        SumI += I[j];
        SumV += V[j];
        SumVg += Vg[j];
    }
    // The mean index of a run is the middle of its ends; halves go to the even index, as the
    // default rounding mode does.
    const long double IndexSum =
        (static_cast<long double>(First) + (First + InWindow - 1)) * InWindow / 2.0L;
    Schuss.MPIndex = static_cast<qint32>(std::nearbyint(IndexSum / InWindow));
    Schuss.Ic = static_cast<double>(SumI / InWindow);
    Schuss.Vce = static_cast<double>(SumV / InWindow);
    Schuss.Vge = static_cast<double>(SumVg / InWindow);
    return true;
}
