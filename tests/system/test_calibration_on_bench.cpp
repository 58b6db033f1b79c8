// The device's calibration and current range on the virtual bench, through the program's own
// road: the link reads the calibration answer into the range tables, the parameter answer before
// each pulse reports the current range, arming makes that range active, and the captured pulse
// is evaluated with it.

#include "bench_window_fixture.h"

#include "igbtmodel.h"

namespace {

using benchwindow::SeriesMs;
using benchwindow::waitFor;

class CalibrationOnBench : public benchwindow::BenchWindowTest {};

// The bench's calibration of voltage range 3, current range 3 and the gate channel: full range
// and offset as its answer carries them (0.1 mV, 0.1 A).
constexpr double BenchFullrangeV3 = 20.0054;
constexpr double BenchOffsetV3 = 0.05;
constexpr double BenchFullrangeA3 = 801.9;
constexpr double BenchOffsetA3 = 2.0;
constexpr double BenchFullrangeVg = 20.0043;
// One step of the 12-bit converter, per unit of full range (the raw samples span 2 full ranges).
constexpr double Step12Bit = 16 * 2.0 / 65535.0;

} // namespace

TEST_F(CalibrationOnBench, CaptureAt400AmperesUsesTheReportedRangeAndTheCalibration) {
    start({QStringLiteral("--deterministic")},
          {QStringLiteral("LastStrom=400"), QStringLiteral("Gatespannung=15")});
    // The calibration answer as the link read it.
    ASSERT_TRUE(hs4->DeviceCalibrated);
    EXPECT_DOUBLE_EQ(hs4->RangeA[3].Fullrange, BenchFullrangeA3);
    EXPECT_DOUBLE_EQ(hs4->RangeA[3].Offset, BenchOffsetA3);
    EXPECT_DOUBLE_EQ(hs4->RangeV[3].Fullrange, BenchFullrangeV3);
    EXPECT_DOUBLE_EQ(hs4->RangeV[3].Offset, BenchOffsetV3);
    // The first capture was armed before the device reported any range: 400 A would overflow
    // the 400 A range it holds.
    EXPECT_EQ(link->RangeAIndex, 2);

    window->StartStopSeries();
    ASSERT_TRUE(waitFor([this] { return points() == 1; }, SeriesMs))
        << messages.join(" | ").toStdString();

    // The device switched to the 800 A range for 400 A and said so; that range measured.
    const QStringList Pulses = bench->logEntries(QStringLiteral("PULSE"));
    ASSERT_EQ(Pulses.size(), 1);
    EXPECT_TRUE(Pulses[0].contains(QStringLiteral("I=4000 ")) &&
                Pulses[0].contains(QStringLiteral(" range=3 ")))
        << Pulses[0].toStdString();
    EXPECT_EQ(link->RangeAIndex, 3);
    EXPECT_DOUBLE_EQ(hs4->ActiveRangeA.Fullrange, BenchFullrangeA3);
    EXPECT_DOUBLE_EQ(hs4->ActiveRangeA.Offset, BenchOffsetA3);
    EXPECT_DOUBLE_EQ(hs4->ActiveRangeV.Fullrange, BenchFullrangeV3);

    // The evaluated shot is the model's point, to one converter step: a range or an offset
    // ignored is off by several.
    const TSchuss& Shot = window->Series.Schuss();
    EXPECT_FALSE(Shot.OverA);
    EXPECT_FALSE(Shot.OverV);
    EXPECT_EQ(hs4->RecordSamples, 300000);
    EXPECT_EQ(hs4->PreTriggerSamples, 25000);
    EXPECT_EQ(Shot.Count, 300000);
    EXPECT_NEAR(Shot.Ic, 400.0, Step12Bit * BenchFullrangeA3);
    EXPECT_NEAR(Shot.Vce, igbtVce(model, 400.0, 15.0), Step12Bit * BenchFullrangeV3);
    EXPECT_NEAR(Shot.Vge, 15.0, Step12Bit * BenchFullrangeVg);
    // The last 10 us of the 500 us pulse, 50 samples per us after the trigger sample.
    EXPECT_NEAR(Shot.MPIndex, 25000 + 24750, 2);
    EXPECT_DOUBLE_EQ(point(0).x(), Shot.Vce);
    EXPECT_DOUBLE_EQ(point(0).y(), Shot.Ic);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}
