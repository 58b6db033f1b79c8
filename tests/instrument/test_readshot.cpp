// Reading a finished capture into a shot: moving average, calibration with a device's own
// offsets and full ranges, time axis, overflow flags and the measuring window, on a driver stub.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <tuple>

#include "hs4stub.h"
#include "tschuss.h"

namespace {

class ReadShotTest : public hs4stub::Fixture {
protected:
    void SetUp() override {
        hs4stub::Fixture::SetUp();
        initialised();
        // Calibration values as a device answers them, far from the built-in ones.
        HS4->ActiveRangeV = range(19.873, 0.043, -3);
        HS4->ActiveRangeA = range(401.3, 1.7, 5);
        HS4->ActiveRangeVg = range(20.04, -0.018, 2);
        HS4->Samplerate_Hz = 1000; // one sample per millisecond: exact times
        HS4->PreTriggerSamples = 2;
    }

    static TActiveRange range(double Fullrange, double Offset, qint32 ZeroCounts) {
        TActiveRange Range;
        Range.Fullrange = Fullrange;
        Range.Offset = Offset;
        Range.ZeroCounts = ZeroCounts;
        return Range;
    }

    // A record the driver will deliver; RecordSamples follows it.
    void record(std::vector<std::uint16_t> V, std::vector<std::uint16_t> A,
                std::vector<std::uint16_t> Vg) {
        HS4->RecordSamples = static_cast<qint32>(V.size());
        driver.Data[0] = std::move(V);
        driver.Data[1] = std::move(A);
        driver.Data[2] = std::move(Vg);
    }

    void randomRecord(int Samples, unsigned Seed) {
        std::mt19937 Random(Seed);
        std::uniform_int_distribution<int> Raw(1000, 64000);
        std::vector<std::uint16_t> Channels[3];
        for (auto& Channel : Channels)
            for (int i = 0; i < Samples; ++i)
                Channel.push_back(static_cast<std::uint16_t>(Raw(Random)));
        record(Channels[0], Channels[1], Channels[2]);
    }

    // The value of output j, summed afresh over its window.
    static double expected(const std::vector<std::uint16_t>& Raw, const TActiveRange& Range,
                           int Window, int j) {
        double Sum = 0;
        for (int i = j; i < j + Window; ++i)
            Sum += Raw[i];
        return (Sum / Window - 32768 + Range.ZeroCounts) * Range.Fullrange * 2 / 65535 +
               Range.Offset;
    }

    static void expectNear(double Actual, double Expected, const char* What, int j) {
        EXPECT_NEAR(Actual, Expected, 1e-9 * std::max(1.0, std::fabs(Expected))) << What << j;
    }

    TSchuss Schuss;
};

TEST_F(ReadShotTest, AveragedCalibratedWaveformsOverTime) {
    struct Case {
        qint32 Oversampling;
        qint32 Window; // what the shot is averaged over
    };
    // 0 and below count as no averaging, and the setting keeps the corrected value.
    for (const Case& Row : {Case{1, 1}, Case{4, 4}, Case{10, 10}, Case{0, 1}, Case{-2, 1}}) {
        randomRecord(2000, 7 + Row.Oversampling);
        HS4->Oversampling = Row.Oversampling;
        HS4->Messzeit1 = 100.5;
        HS4->Messzeit2 = 1500.5;
        ASSERT_TRUE(HS4->ReadShot(Schuss)) << Row.Oversampling;
        EXPECT_EQ(HS4->Oversampling, Row.Window);
        const int W = Row.Window;
        const int Count = 2000 - W + 1;
        ASSERT_EQ(Schuss.Count, Count);
        for (const TChartValues* Array : {&Schuss.V, &Schuss.I, &Schuss.Vg, &Schuss.t})
            ASSERT_EQ(Array->size(), Count);
        double SumI = 0, SumV = 0, SumVg = 0, SumIndex = 0;
        int InWindow = 0;
        for (int j = 0; j < Count; ++j) {
            const double V = expected(driver.Data[0], HS4->ActiveRangeV, W, j);
            const double I = expected(driver.Data[1], HS4->ActiveRangeA, W, j);
            const double Vg = expected(driver.Data[2], HS4->ActiveRangeVg, W, j);
            expectNear(Schuss.V[j], V, "V ", j);
            expectNear(Schuss.I[j], I, "I ", j);
            expectNear(Schuss.Vg[j], Vg, "Vg ", j);
            // The time of the newest raw sample of the window; the trigger sample is 0.
            ASSERT_DOUBLE_EQ(Schuss.t[j], j + W - 1 - 2.0) << j;
            if (Schuss.t[j] > 100.5 && Schuss.t[j] < 1500.5) {
                ++InWindow;
                SumI += I;
                SumV += V;
                SumVg += Vg;
                SumIndex += j;
            }
        }
        EXPECT_DOUBLE_EQ(Schuss.t[0], (W - 1) - 2.0);
        EXPECT_DOUBLE_EQ(Schuss.LastTime, 1999 - 2.0);
        expectNear(Schuss.Ic, SumI / InWindow, "Ic", W);
        expectNear(Schuss.Vce, SumV / InWindow, "Vce", W);
        expectNear(Schuss.Vge, SumVg / InWindow, "Vge", W);
        // Halves go to the even index.
        EXPECT_EQ(Schuss.MPIndex, std::nearbyint(SumIndex / InWindow));
        EXPECT_EQ(driver.callsOf("ADC_GetDataCh"),
                  QStringList({"ADC_GetDataCh 1", "ADC_GetDataCh 2", "ADC_GetDataCh 3"}));
        driver.Calls.clear();
    }
}

TEST_F(ReadShotTest, RawZeroAndFullScaleGiveTheCalibratedEnds) {
    HS4->ActiveRangeA = range(400.0, 0.0, 0);
    record({32768, 65535, 0}, {32768, 65535, 0}, {32768, 32768, 32768});
    HS4->Messzeit1 = -10;
    HS4->Messzeit2 = 10;
    ASSERT_TRUE(HS4->ReadShot(Schuss));
    EXPECT_DOUBLE_EQ(Schuss.I[0], 0.0);
    EXPECT_NEAR(Schuss.I[1], 0.99998 * 400.0, 0.01);
    EXPECT_NEAR(Schuss.I[2], -1.0000153 * 400.0, 0.001);
    // The gate channel's zero correction of 2 counts and its offset.
    EXPECT_DOUBLE_EQ(Schuss.Vg[0], 2 * 20.04 * 2 / 65535 - 0.018);
}

TEST_F(ReadShotTest, OverflowAboveTheLimitOnVoltageAndCurrentOnlyOnceTheWindowIsFull) {
    struct Case {
        int Channel; // 0 V, 1 A, 2 Vg
        std::uint16_t Raw;
        int Index;
        qint32 Oversampling;
        bool OverV;
        bool OverA;
    };
    for (const Case& Row : {
             Case{1, 65504, 5, 1, false, false},
             Case{1, 65505, 5, 1, false, true},
             Case{0, 65504, 5, 1, false, false},
             Case{0, 65505, 5, 1, true, false},
             Case{2, 65535, 5, 1, false, false},
             // Samples are looked at eight at a time: the last of a group and one after it.
             Case{1, 65505, 7, 1, false, true},
             Case{0, 65505, 8, 1, true, false},
             Case{0, 65505, 9, 2, true, false},
             // Before the averaging window is first full (indices 0 .. 2 for 4) nothing is tested.
             Case{1, 65535, 2, 4, false, false},
             Case{0, 65535, 0, 4, false, false},
             Case{1, 65535, 3, 4, false, true},
             Case{0, 65535, 9, 4, true, false},
         }) {
        std::vector<std::uint16_t> Channels[3];
        for (auto& Channel : Channels)
            Channel.assign(10, 40000);
        Channels[Row.Channel][Row.Index] = Row.Raw;
        record(Channels[0], Channels[1], Channels[2]);
        HS4->Oversampling = Row.Oversampling;
        HS4->Messzeit1 = -100;
        HS4->Messzeit2 = 100;
        ASSERT_TRUE(HS4->ReadShot(Schuss));
        EXPECT_EQ(Schuss.OverV, Row.OverV) << Row.Channel << " " << Row.Raw << " " << Row.Index;
        EXPECT_EQ(Schuss.OverA, Row.OverA) << Row.Channel << " " << Row.Raw << " " << Row.Index;
    }
}

TEST_F(ReadShotTest, MeasuringWindowExcludesItsBoundsAndRoundsItsIndexToEven) {
    randomRecord(10, 3);
    HS4->Oversampling = 1;
    struct Case {
        double From;
        double To;
        qint32 MPIndex;
        std::vector<int> Members;
    };
    // Output j lies at t = j - 2 ms.
    for (const Case& Row :
         {Case{2.0, 4.0, 5, {5}}, Case{1.999, 4.001, 5, {4, 5, 6}}, Case{0.5, 2.5, 4, {3, 4}},
          Case{1.5, 3.5, 4, {4, 5}}, Case{-2.5, -1.5, 0, {0}}}) {
        HS4->Messzeit1 = Row.From;
        HS4->Messzeit2 = Row.To;
        ASSERT_TRUE(HS4->ReadShot(Schuss)) << Row.From;
        EXPECT_EQ(Schuss.MPIndex, Row.MPIndex) << Row.From;
        double Sum = 0;
        for (int j : Row.Members)
            Sum += Schuss.I[j];
        expectNear(Schuss.Ic, Sum / Row.Members.size(), "Ic from ", int(Row.From));
    }
}

TEST_F(ReadShotTest, WindowBeyondTheRecordKeepsTheWaveformAndTheFirstSample) {
    randomRecord(20, 5);
    HS4->Oversampling = 2;
    HS4->Messzeit1 = 100;
    HS4->Messzeit2 = 100.01;
    Schuss.MPIndex = 77;
    EXPECT_FALSE(HS4->ReadShot(Schuss));
    EXPECT_EQ(Schuss.Count, 19);
    EXPECT_EQ(Schuss.V.size(), 19);
    EXPECT_EQ(Schuss.MPIndex, 0);
    EXPECT_DOUBLE_EQ(Schuss.Ic, Schuss.I[0]);
    EXPECT_DOUBLE_EQ(Schuss.Vce, Schuss.V[0]);
    EXPECT_DOUBLE_EQ(Schuss.Vge, Schuss.Vg[0]);
    EXPECT_DOUBLE_EQ(Schuss.LastTime, 17.0);
    expectNear(Schuss.I[0], expected(driver.Data[1], HS4->ActiveRangeA, 2, 0), "I", 0);
}

TEST_F(ReadShotTest, RecordShorterThanTheWindowGivesAnEmptyShot) {
    randomRecord(20, 5);
    HS4->Oversampling = 1;
    HS4->Messzeit1 = -10;
    HS4->Messzeit2 = 10;
    ASSERT_TRUE(HS4->ReadShot(Schuss));
    randomRecord(3, 6);
    HS4->Oversampling = 4;
    EXPECT_FALSE(HS4->ReadShot(Schuss));
    EXPECT_EQ(Schuss.Count, 0);
    EXPECT_TRUE(Schuss.V.isEmpty() && Schuss.I.isEmpty() && Schuss.Vg.isEmpty() &&
                Schuss.t.isEmpty());
    EXPECT_EQ(Schuss.MPIndex, 0);
    EXPECT_DOUBLE_EQ(Schuss.Ic, 0.0);
}

// Window sums of full-scale (or zero) samples near and beyond what 32 bits hold: with the zero
// corrections of the fixture, 65528 current samples of 65535 are the most that fit, and 65530
// voltage samples of 0.
TEST_F(ReadShotTest, LongAveragingWindowsOfFullScaleSamplesStayExact) {
    struct Case {
        qint32 Window;
        std::uint16_t Raw;
    };
    for (const Case& Row : {Case{65528, 65535}, Case{65529, 65535}, Case{65530, 0}, Case{65531, 0},
                            Case{65537, 65535}, Case{70000, 65535}, Case{70000, 0}}) {
        const std::vector<std::uint16_t> Same(Row.Window + 4, Row.Raw);
        record(Same, Same, Same);
        HS4->Oversampling = Row.Window;
        HS4->Messzeit1 = -1e9;
        HS4->Messzeit2 = 1e9;
        ASSERT_TRUE(HS4->ReadShot(Schuss)) << Row.Window;
        ASSERT_EQ(Schuss.Count, 5);
        for (const auto& [Values, Range, Name] :
             {std::tuple{&Schuss.V, &HS4->ActiveRangeV, "V "},
              std::tuple{&Schuss.I, &HS4->ActiveRangeA, "I "},
              std::tuple{&Schuss.Vg, &HS4->ActiveRangeVg, "Vg "}}) {
            const double Expected =
                (Row.Raw - 32768.0 + Range->ZeroCounts) * Range->Fullrange * 2 / 65535 +
                Range->Offset;
            for (int j = 0; j < 5; ++j)
                expectNear((*Values)[j], Expected, Name, Row.Window);
        }
    }
}

TEST_F(ReadShotTest, ArraysAChartStillHoldsKeepTheFirstShot) {
    HS4->Messzeit1 = -10;
    HS4->Messzeit2 = 100;
    HS4->Oversampling = 1;
    randomRecord(30, 1);
    ASSERT_TRUE(HS4->ReadShot(Schuss));
    // A chart took the arrays over without copying them.
    const TChartValues HeldV = Schuss.V, HeldI = Schuss.I, HeldVg = Schuss.Vg, HeldT = Schuss.t;
    const std::vector<double> FirstV(HeldV.begin(), HeldV.end());
    const std::vector<double> FirstI(HeldI.begin(), HeldI.end());
    const std::vector<double> FirstVg(HeldVg.begin(), HeldVg.end());
    const std::vector<double> FirstT(HeldT.begin(), HeldT.end());

    randomRecord(40, 2);
    HS4->PreTriggerSamples = 5;
    ASSERT_TRUE(HS4->ReadShot(Schuss));
    EXPECT_EQ(std::vector<double>(HeldV.begin(), HeldV.end()), FirstV);
    EXPECT_EQ(std::vector<double>(HeldI.begin(), HeldI.end()), FirstI);
    EXPECT_EQ(std::vector<double>(HeldVg.begin(), HeldVg.end()), FirstVg);
    EXPECT_EQ(std::vector<double>(HeldT.begin(), HeldT.end()), FirstT);
    EXPECT_EQ(Schuss.V.size(), 40);
    expectNear(Schuss.V[39], expected(driver.Data[0], HS4->ActiveRangeV, 1, 39), "V", 39);
    EXPECT_DOUBLE_EQ(Schuss.t[0], -5.0);
}

// Shot after shot, charts keep the sets of the last Holders shots. Whatever they hold never
// changes, and every shot has the values of a shot read into a fresh object. With one holder
// (the main chart) a shot refills the set of the shot before the last, with none its own: a
// series of shots of one length allocates no arrays once it runs.
TEST_F(ReadShotTest, ASeriesOfShotsTakesTurnsWithTwoSetsOfArrays) {
    struct Case {
        int Holders;                      // how many of the latest shots' sets are held
        std::vector<qint32> Oversampling; // per shot: a change of length as well
        int Refills;                      // shots back whose storage is filled again, 0: any
    };
    using Set = std::array<TChartValues, 4>;
    auto setOf = [](const TSchuss& Shot) { return Set{Shot.V, Shot.I, Shot.Vg, Shot.t}; };
    auto contents = [](const Set& Arrays) {
        std::vector<std::vector<double>> Copy;
        for (const TChartValues& Array : Arrays)
            Copy.emplace_back(Array.begin(), Array.end());
        return Copy;
    };
    auto storage = [](const TSchuss& Shot) {
        return std::vector<const double*>{Shot.V.constData(), Shot.I.constData(),
                                          Shot.Vg.constData(), Shot.t.constData()};
    };
    HS4->Messzeit1 = -10;
    HS4->Messzeit2 = 100;
    for (const Case& Row :
         {Case{0, {1, 1, 1, 1}, 1}, Case{1, {1, 1, 1, 1, 1}, 2}, Case{2, {1, 1, 1, 1, 1}, 0},
          Case{1, {1, 4, 1, 4, 1}, 0}, Case{0, {1, 4, 1}, 0}, Case{2, {4, 1, 4, 1}, 0}}) {
        TSchuss Shot;
        std::vector<Set> Held; // the charts' sets, oldest first
        std::vector<std::vector<const double*>> Storage;
        for (size_t Index = 0; Index < Row.Oversampling.size(); ++Index) {
            const std::string Trace =
                "holders " + std::to_string(Row.Holders) + " shot " + std::to_string(Index);
            std::vector<std::vector<std::vector<double>>> HeldBefore;
            for (const Set& Arrays : Held)
                HeldBefore.push_back(contents(Arrays));

            randomRecord(40, 100 + static_cast<unsigned>(Index));
            HS4->Oversampling = Row.Oversampling[Index];
            ASSERT_TRUE(HS4->ReadShot(Shot)) << Trace;

            for (size_t Kept = 0; Kept < Held.size(); ++Kept)
                EXPECT_EQ(contents(Held[Kept]), HeldBefore[Kept]) << Trace << " held " << Kept;
            TSchuss Fresh;
            ASSERT_TRUE(HS4->ReadShot(Fresh));
            EXPECT_EQ(contents(setOf(Shot)), contents(setOf(Fresh))) << Trace;
            EXPECT_EQ(Shot.Count, Fresh.Count) << Trace;
            Storage.push_back(storage(Shot));
            if (Row.Refills > 0 && static_cast<int>(Index) >= Row.Refills) {
                EXPECT_EQ(Storage[Index], Storage[Index - Row.Refills]) << Trace;
            }

            Held.push_back(setOf(Shot));
            if (static_cast<int>(Held.size()) > Row.Holders)
                Held.erase(Held.begin());
        }
    }
}

TEST_F(ReadShotTest, NothingToReadLeavesTheShotAlone) {
    randomRecord(10, 4);
    HS4->Messzeit1 = -10;
    HS4->Messzeit2 = 10;
    ASSERT_TRUE(HS4->ReadShot(Schuss));
    const double Ic = Schuss.Ic;
    struct Case {
        std::uint16_t Running;
        std::uint16_t Ready;
        bool ReadyAsked;
    };
    for (const Case& Row : {Case{0, 1, false}, Case{1, 0, true}}) {
        driver.Running = Row.Running;
        driver.Ready = Row.Ready;
        driver.Calls.clear();
        randomRecord(12, 9);
        EXPECT_FALSE(HS4->ReadShot(Schuss));
        EXPECT_TRUE(driver.callsOf("ADC_GetDataCh").isEmpty());
        EXPECT_EQ(driver.callsOf("ADC_Ready").size(), Row.ReadyAsked ? 1 : 0);
        EXPECT_EQ(Schuss.Count, 10);
        EXPECT_DOUBLE_EQ(Schuss.Ic, Ic);
    }
    EXPECT_TRUE(errors.isEmpty());

    // Without an oscilloscope the operator is told, and the driver is not asked.
    HS4->HS4Found = false;
    driver.Calls.clear();
    EXPECT_FALSE(HS4->ReadShot(Schuss));
    EXPECT_EQ(errors, QStringList{"Handyscope nicht gefunden"});
    EXPECT_TRUE(stickyErrors.isEmpty());
    EXPECT_TRUE(driver.Calls.isEmpty());
    EXPECT_EQ(Schuss.Count, 10);
}

} // namespace

// A capture is read with the ranges, the averaging and the rate it was started with, whatever
// the operator changes before its record is read (another voltage range, the setup); the next
// capture takes the changes.
TEST_F(ReadShotTest, ACaptureIsReadWithTheSettingsItWasStartedWith) {
    HS4->Oversampling = 2;
    ASSERT_TRUE(HS4->HS4Start());
    const TActiveRange StartedV = HS4->ActiveRangeV;
    const TActiveRange StartedA = HS4->ActiveRangeA;
    randomRecord(200, 11);
    HS4->PreTriggerSamples = 2;
    HS4->Messzeit1 = 0.5;
    HS4->Messzeit2 = 3.5;
    HS4->ActiveRangeV = range(1.99, 0.01, 1);
    HS4->ActiveRangeA = range(99.7, 0.3, -1);
    HS4->Oversampling = 5;
    HS4->Samplerate_Hz = 2000;
    ASSERT_TRUE(HS4->ReadShot(Schuss));
    ASSERT_EQ(Schuss.Count, 199);
    EXPECT_DOUBLE_EQ(Schuss.t[1] - Schuss.t[0], 1.0);
    expectNear(Schuss.V[7], expected(driver.Data[0], StartedV, 2, 7), "V", 7);
    expectNear(Schuss.I[7], expected(driver.Data[1], StartedA, 2, 7), "I", 7);

    const TActiveRange ChangedV = HS4->ActiveRangeV;
    ASSERT_TRUE(HS4->HS4Start());
    randomRecord(200, 12);
    HS4->PreTriggerSamples = 2;
    ASSERT_TRUE(HS4->ReadShot(Schuss));
    ASSERT_EQ(Schuss.Count, 196);
    EXPECT_DOUBLE_EQ(Schuss.t[1] - Schuss.t[0], 0.5);
    expectNear(Schuss.V[7], expected(driver.Data[0], ChangedV, 5, 7), "V", 7);
}
