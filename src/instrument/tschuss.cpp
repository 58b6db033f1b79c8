#include "tschuss.h"

#include <algorithm>
#include <cmath>

#include "vectorstate.h"

namespace {

constexpr std::int64_t RawZero = 32768;
constexpr double RawSpan = 65535.0;
constexpr double FullScaleFactor = 2.0;
constexpr double MillisecondsPerSecond = 1000.0;
// Up to this many samples of 16 bits sum up within 32 bits.
constexpr qint32 WindowFor32BitSums = 65537;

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

// Converts one channel's window sum of raw counts into its physical value.
struct Conversion {
    double ZeroShift; // (ZeroCounts - 32768) for every sample of the window, exact
    double Factor;    // full-range scale divided by the window length
    double Offset;

    Conversion(const TActiveRange& Range, qint32 Window)
        : ZeroShift(static_cast<double>((Range.ZeroCounts - RawZero) * Window)),
          Factor(Range.Fullrange * FullScaleFactor / RawSpan / Window), Offset(Range.Offset) {}

    template <typename Sum> double operator()(Sum RawSum) const {
        return (static_cast<double>(RawSum) + ZeroShift) * Factor + Offset;
    }
};

// One pass over the record for all three channels and the time axis, which also finds the
// highest raw voltage and current from the first full window on. Averaged, a running sum of raw
// counts per channel, exact in integers, takes the newest sample and drops the oldest; without
// averaging each sample converts alone.
template <bool Averaging, typename Sum> struct OnePass {
    const TRawRecord& Raw;
    qint32 Window;
    qint32 Count;
    Conversion ToV, ToA, ToVg;
    double FirstTime;
    double dt;

    void operator()(double* V, double* I, double* Vg, double* t, std::uint16_t& HighestV,
                    std::uint16_t& HighestA) const {
        const std::uint16_t* RawV = Raw.V;
        const std::uint16_t* RawA = Raw.A;
        const std::uint16_t* RawVg = Raw.Vg;
        const qint32 Newest = Window - 1;
        Sum SumV = 0;
        Sum SumA = 0;
        Sum SumVg = 0;
        for (qint32 i = 0; Averaging && i < Newest; ++i) {
            SumV += RawV[i];
            SumA += RawA[i];
            SumVg += RawVg[i];
        }
        std::uint16_t TopV = 0;
        std::uint16_t TopA = 0;
        // Sample numbers counted in a double stay exact integers.
        double SampleNumber = FirstTime;
        for (qint32 j = 0; j < Count; ++j) {
            const std::uint16_t NewV = RawV[j + Newest];
            const std::uint16_t NewA = RawA[j + Newest];
            const std::uint16_t NewVg = RawVg[j + Newest];
            TopV = std::max(TopV, NewV);
            TopA = std::max(TopA, NewA);
            if constexpr (Averaging) {
                SumV += NewV;
                SumA += NewA;
                SumVg += NewVg;
                V[j] = ToV(SumV);
                I[j] = ToA(SumA);
                Vg[j] = ToVg(SumVg);
                SumV -= RawV[j];
                SumA -= RawA[j];
                SumVg -= RawVg[j];
            } else {
                V[j] = ToV(Sum{NewV});
                I[j] = ToA(Sum{NewA});
                Vg[j] = ToVg(Sum{NewVg});
            }
            t[j] = SampleNumber * dt;
            SampleNumber += 1.0;
        }
        HighestV = TopV;
        HighestA = TopA;
    }
};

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
    std::uint16_t HighestV = 0;
    std::uint16_t HighestA = 0;
    const Conversion ToV(Setup.RangeV, Window);
    const Conversion ToA(Setup.RangeA, Window);
    const Conversion ToVg(Setup.RangeVg, Window);
    ClearUpperVectorState();
    if (Window == 1)
        OnePass<false, std::uint32_t>{Raw, Window, Count, ToV, ToA, ToVg, FirstTime, dt}(
            V, I, Vg, t, HighestV, HighestA);
    else if (Window <= WindowFor32BitSums)
        OnePass<true, std::uint32_t>{Raw, Window, Count, ToV, ToA, ToVg, FirstTime, dt}(
            V, I, Vg, t, HighestV, HighestA);
    else
        OnePass<true, std::int64_t>{Raw, Window, Count, ToV, ToA, ToVg, FirstTime, dt}(
            V, I, Vg, t, HighestV, HighestA);
    Schuss.OverV = HighestV > OverflowLimit;
    Schuss.OverA = HighestA > OverflowLimit;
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
