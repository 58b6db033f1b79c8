/*
 * Tests how the pulse generator turns physical values into converter codes and fills a simulated
 * record. `rawSample` maps a value through a channel's full range and offset onto 16-bit codes,
 * rounded to the grid of the chosen resolution. `generatePulse` writes voltage, current and gate
 * samples for one pulse into three buffers sized by a `CaptureGeometry`. The tests convert samples
 * back with `benchtest::rawToValue` and compare them with the IGBT model, allowing one converter
 * step. The helpers `shortRecord`, `Record` and `deterministicPulse` set up a noise-free record
 * that each test then varies.
 */
#include "benchharness.h"
#include "pulsegenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Converter resolutions in bits.
constexpr int Resolution16 = 16;
constexpr int Resolution12 = 12;

// A full range of 20 with no offset maps −20…+20 onto codes 0…65535, with 0 at 32768. For example,
// 10 V gives 32768 + 10/20·32767.5 = 49151.75, which rounds to 49152. At 12 bits, codes are
// multiples of 16, so clipping tops out at 65520.
TEST(RawSample, MapsTheRangeOntoTheConverter) {
    const ChannelCalibration range{20.0, 0.0};
    struct Case {
        double value;
        int resolution;
        int raw;
    };
    const Case cases[] = {
        {0.0, Resolution16, 32768},  {10.0, Resolution16, 49152}, // 32768 + 16383.75
        {-20.0, Resolution16, 0},    {19.999, Resolution16, 65534},
        {20.0, Resolution16, 65535}, {35.0, Resolution16, 65535}, // beyond the range: clipped
        {-35.0, Resolution16, 0},    {10.0, Resolution12, 49152},
        {0.01, Resolution12, 32784}, // 32784.4 to the 16-code grid of 12 bits
        {35.0, Resolution12, 65520}, // highest 12-bit code, still above the overflow limit
    };
    for (const Case& c : cases)
        EXPECT_EQ(rawSample(c.value, range, c.resolution), c.raw)
            << c.value << " V at " << c.resolution << " bits";
}

// The offset is the value that lands on the middle code. Converting back with the same offset
// recovers 42 within one code of the 200-wide span.
TEST(RawSample, OffsetShiftsTheZero) {
    const ChannelCalibration range{100.0, -0.5};
    EXPECT_EQ(rawSample(-0.5, range, Resolution16), 32768);
    EXPECT_NEAR(benchtest::rawToValue(rawSample(42.0, range, Resolution16), 100.0, -0.5), 42.0,
                200.0 / 65535.0);
}

// Up to 1 selects range 0, 2 selects range 1, 4 selects range 2, and anything from 8 up stays on
// range 3.
TEST(VoltageRange, SensitivitySelectsTheDeviceRange) {
    const std::pair<double, int> cases[] = {{0.5, 0}, {1.0, 0}, {2.0, 1},
                                            {4.0, 2}, {8.0, 3}, {20.0, 3}};
    for (const auto& [sensitivity, range] : cases)
        EXPECT_EQ(voltageRangeForSensitivity(sensitivity), range) << sensitivity;
}

// A short record at 50 MHz: 50 us before the trigger, 400 us after it.
CaptureGeometry shortRecord(int resolution, double voltageSensitivity = 8.0) {
    CaptureGeometry g;
    // 22500 − 20000 leaves 2500 samples before the trigger, which is 50 µs at 50 MHz.
    g.recordLength = 22500;
    g.postSamples = 20000;
    g.sampleFrequency = 50000000;
    g.resolution = resolution;
    // Only the voltage channel's sensitivity is set; the default 8 selects voltage range 3.
    g.sensitivity[0] = voltageSensitivity;
    return g;
}

// Must agree with `sampleFrequency` in `shortRecord`, since `Record::at` converts times with it.
constexpr double SamplesPerMicrosecond = 50.0;

// One buffer for each channel `generatePulse` writes, all of recordLength samples. The tests read
// them with the voltage, current and gate calibrations.
struct Record {
    std::vector<std::uint16_t> v, a, g;
    explicit Record(const CaptureGeometry& geometry)
        : v(geometry.recordLength), a(geometry.recordLength), g(geometry.recordLength) {}
    // Converts a time relative to the trigger into an index, rounded to the nearest sample.
    // Negative times reach back before the trigger; −40 µs lands 2000 samples ahead of it. Nothing
    // is bounds-checked, so times must stay within the record.
    std::size_t at(const CaptureGeometry& geometry, double us) const {
        return geometry.preTriggerSamples() +
               static_cast<std::size_t>(std::lround(us * SamplesPerMicrosecond));
    }
};

// Current is in 0.1 A and gate voltage in 0.01 V: 4000 gives 400 A and 1500 gives 15 V in the
// tests below. Noise is switched off so every sample is reproducible.
PulseConditions deterministicPulse(int current, int gateVoltage, int range) {
    PulseConditions c;
    c.setpoints = {current, 200, 100, 100, gateVoltage};
    c.currentRange = range;
    c.noise = false;
    return c;
}

class DeterministicPulseTest : public ::testing::TestWithParam<int> {};

// Runs once for each resolution, with a tolerance of one converter step of that resolution.
TEST_P(DeterministicPulseTest, ConvertedBackGivesTheModelWithinOneStep) {
    const int resolution = GetParam();
    const CaptureGeometry geometry = shortRecord(resolution);
    const PulseConditions c = deterministicPulse(4000, 1500, 3);
    Record r(geometry);
    generatePulse(c, geometry, r.v.data(), r.a.data(), r.g.data());

    const ChannelCalibration vRange = c.calibration.voltageRange(3);
    const ChannelCalibration aRange = c.calibration.currentRange(3);
    const ChannelCalibration gRange = c.calibration.gateRange();
    // A converter step in codes, as a fraction of the full range. Multiplying by fullrange gives
    // one step in V or A.
    const double step = converterStep(resolution) * 2.0 / 65535.0;
    // The model voltage at 400 A and 15 V, 1.948 V by the worked table.
    const double expectedVce = igbtVce(c.dut, 400.0, 15.0);
    // The flat top: after the 100 us rise, before the end of the 200 us pulse.
    for (const double us : {110.0, 150.0, 199.0}) {
        const std::size_t k = r.at(geometry, us);
        EXPECT_NEAR(benchtest::rawToValue(r.v[k], vRange.fullrange, vRange.offset), expectedVce,
                    step * vRange.fullrange)
            << us;
        EXPECT_NEAR(benchtest::rawToValue(r.a[k], aRange.fullrange, aRange.offset), 400.0,
                    step * aRange.fullrange)
            << us;
        EXPECT_NEAR(benchtest::rawToValue(r.g[k], gRange.fullrange, gRange.offset), 15.0,
                    step * gRange.fullrange)
            << us;
    }
    // Halfway up the rise the current is half the setpoint; before the trigger and well after
    // the pulse there is none.
    EXPECT_NEAR(benchtest::rawToValue(r.a[r.at(geometry, 50.0)], aRange.fullrange, aRange.offset),
                200.0, step * aRange.fullrange);
    // 40 µs before the trigger, and 100 µs after the 200 µs pulse has ended.
    for (const double us : {-40.0, 300.0})
        EXPECT_NEAR(benchtest::rawToValue(r.a[r.at(geometry, us)], aRange.fullrange, aRange.offset),
                    0.0, step * aRange.fullrange)
            << us;
}

INSTANTIATE_TEST_SUITE_P(Resolutions, DeterministicPulseTest,
                         ::testing::Values(Resolution12, Resolution16));

// The 180 set in riseTime must be ignored. The 200 A top must already be reached, within 0.1 A, by
// 50 µs.
TEST(Pulse, WithoutRiseTimeTheCurrentRisesQuickly) {
    const CaptureGeometry geometry = shortRecord(Resolution16);
    PulseConditions c = deterministicPulse(2000, 1500, 2);
    c.setpoints.riseTime = 180; // ignored by a device without rise time
    c.hasRiseTime = false;
    Record r(geometry);
    generatePulse(c, geometry, r.v.data(), r.a.data(), r.g.data());
    const ChannelCalibration aRange = c.calibration.currentRange(2);
    EXPECT_NEAR(benchtest::rawToValue(r.a[r.at(geometry, 50.0)], aRange.fullrange, aRange.offset),
                200.0, 0.1);
}

// The cases exceed the 800 A range, hit the compliance voltage on the 2 V range, fit 1.948 V under
// 2 V, and put 400 A on the 100 A range.
TEST(Pulse, ValuesBeyondTheRangeClip) {
    struct Case {
        const char* name;
        int current;
        int gateVoltage;
        int currentRange;
        double voltageSensitivity;
        bool voltageClips;
        bool currentClips;
    };
    const Case cases[] = {
        {"current above 800 A range", 9000, 1500, 3, 8.0, false, true},
        {"compliance voltage on the 2 V range", 4000, 800, 3, 1.0, true, false},
        {"400 A at 15 V fits the 2 V range", 4000, 1500, 3, 1.0, false, false},
        {"400 A on the 100 A range", 4000, 1500, 0, 8.0, false, true},
    };
    // Requiring both the top code and a value above this limit shows that a clipping channel goes
    // all the way up and a fitting one stays below the overflow region.
    constexpr std::uint16_t OverflowLimit = 65504;
    for (const Case& c : cases) {
        const CaptureGeometry geometry = shortRecord(Resolution16, c.voltageSensitivity);
        const PulseConditions conditions =
            deterministicPulse(c.current, c.gateVoltage, c.currentRange);
        Record r(geometry);
        generatePulse(conditions, geometry, r.v.data(), r.a.data(), r.g.data());
        const std::size_t top = r.at(geometry, 150.0);
        EXPECT_EQ(r.v[top] == 65535, c.voltageClips) << c.name << ": " << r.v[top];
        EXPECT_EQ(r.a[top] == 65535, c.currentClips) << c.name << ": " << r.a[top];
        EXPECT_EQ(r.v[top] > OverflowLimit, c.voltageClips) << c.name;
        EXPECT_EQ(r.a[top] > OverflowLimit, c.currentClips) << c.name;
    }
}

// With an 8 V gate the 400 A cannot flow. The voltage reads the compliance, and the current is
// whatever the model carries at that voltage.
TEST(Pulse, AtTheComplianceTheCurrentIsWhatTheTransistorCarries) {
    const CaptureGeometry geometry = shortRecord(Resolution16);
    const PulseConditions c = deterministicPulse(4000, 800, 3);
    Record r(geometry);
    generatePulse(c, geometry, r.v.data(), r.a.data(), r.g.data());
    const ChannelCalibration vRange = c.calibration.voltageRange(3);
    const ChannelCalibration aRange = c.calibration.currentRange(3);
    const std::size_t k = r.at(geometry, 150.0);
    // One 16-bit code as a fraction of the full range.
    const double step = 2.0 / 65535.0;
    EXPECT_NEAR(benchtest::rawToValue(r.v[k], vRange.fullrange, vRange.offset), c.compliance,
                step * vRange.fullrange);
    EXPECT_NEAR(benchtest::rawToValue(r.a[k], aRange.fullrange, aRange.offset),
                igbtCurrentAt(c.dut, 8.0, c.compliance), step * aRange.fullrange);
}

// Four records are generated: one without noise, two with seed 42 and one with seed 43.
TEST(Pulse, NoiseStaysWithinTwoStepsAndRepeatsWithItsSeed) {
    const CaptureGeometry geometry = shortRecord(Resolution12);
    PulseConditions quiet = deterministicPulse(4000, 1500, 3);
    PulseConditions noisy = quiet;
    noisy.noise = true;
    noisy.seed = 42;
    Record clean(geometry), first(geometry), again(geometry), other(geometry);
    generatePulse(quiet, geometry, clean.v.data(), clean.a.data(), clean.g.data());
    generatePulse(noisy, geometry, first.v.data(), first.a.data(), first.g.data());
    generatePulse(noisy, geometry, again.v.data(), again.a.data(), again.g.data());
    noisy.seed = 43;
    generatePulse(noisy, geometry, other.v.data(), other.a.data(), other.g.data());

    // Noise is measured in converter steps of the 12-bit grid, 16 codes each.
    const int step = converterStep(Resolution12);
    int largest = 0;
    std::size_t moved = 0;
    for (std::size_t k = 0; k < geometry.recordLength; ++k) {
        const int difference = std::abs(first.v[k] - clean.v[k]);
        largest = std::max(largest, difference);
        moved += difference != 0;
    }
    // Noise reaches exactly two steps and no more, and moves more than half the samples. The same
    // seed repeats the record bit for bit, and another seed changes it.
    EXPECT_EQ(largest, 2 * step);
    EXPECT_GT(moved, geometry.recordLength / 2);
    EXPECT_EQ(first.v, again.v);
    EXPECT_EQ(first.a, again.a);
    EXPECT_NE(first.v, other.v);
}

// When the pulse is not fired, the top of the pulse must read the code of a true zero, which with
// an offset is not the middle code.
TEST(Pulse, ForcedTriggerRecordsAnIdleDevice) {
    const CaptureGeometry geometry = shortRecord(Resolution16);
    PulseConditions c = deterministicPulse(4000, 1500, 3);
    c.fired = false;
    Record r(geometry);
    generatePulse(c, geometry, r.v.data(), r.a.data(), r.g.data());
    const std::size_t top = r.at(geometry, 150.0);
    EXPECT_EQ(r.a[top], rawSample(0.0, c.calibration.currentRange(3), Resolution16));
    EXPECT_EQ(r.v[top], rawSample(0.0, c.calibration.voltageRange(3), Resolution16));
}

} // namespace
