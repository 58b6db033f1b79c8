#include "pulsegenerator.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double RawZero = 32768.0;
constexpr double RawSpan = 65535.0;
constexpr int RawBits = 16;
constexpr int MinResolution = 8;
constexpr int MaxResolution = RawBits;
constexpr int RawCodes = 1 << RawBits;

// Nominal input sensitivities of channel 1 for the device's voltage ranges 0..3.
constexpr double VoltageRangeSensitivity[DeviceRangeCount] = {1.0, 2.0, 4.0, 8.0};
constexpr double SensitivityTolerance = 1e-9;

// Rise of the load current in a device without adjustable rise time.
constexpr double BuiltInRiseUs = 20.0;
// The load current falls this fast at the end of the pulse.
constexpr double FallUs = 2.0;
// Input capacitance the gate driver charges, and the settling time before the load pulse.
constexpr double GateCapacitanceF = 33e-9;
constexpr double GateSettleUs = 2.0;
constexpr double MicrosecondsPerSecond = 1e6;
constexpr double AmperesPerMilliampere = 1e-3;
constexpr double SetpointCurrentPerAmpere = 10.0;
constexpr double SetpointGatePerVolt = 100.0;
// Noise before quantisation, in converter steps: with rounding it moves a sample 1 to 2 steps.
constexpr double NoiseAmplitudeSteps = 1.5;

// Small, fast generator; the bench needs repeatability, not statistical quality.
struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [-1, 1).
    double symmetric() {
        constexpr double Scale = 1.0 / 9007199254740992.0; // 2^-53
        return (static_cast<double>(next() >> 11) * Scale) * 2.0 - 1.0;
    }
};

// Rounds to the nearest whole number, halves to even, without a library call: adding 1.5 x 2^52
// leaves no fraction bits. Valid far beyond the converter's codes.
inline double roundToEven(double x) {
    constexpr double Shift = 6755399441055744.0;
    return (x + Shift) - Shift; // IEEE arithmetic: the compiler may not fold this away
}

// Physical value to converter code in one multiply-add, clipped to the converter's codes.
struct ChannelConverter {
    double scale;   // codes per unit, in converter steps
    double zero;    // code of value 0, in converter steps
    double highest; // highest code, in converter steps
    int step;

    ChannelConverter(const ChannelCalibration& range, int resolution)
        : step(converterStep(resolution)) {
        scale = RawSpan / (2.0 * range.fullrange) / step;
        zero = (RawZero - range.offset * RawSpan / (2.0 * range.fullrange)) / step;
        highest = static_cast<double>(RawCodes / step - 1);
    }

    std::uint16_t operator()(double value, double noiseSteps) const {
        const double code = roundToEven(value * scale + zero + noiseSteps);
        return static_cast<std::uint16_t>(std::clamp(code, 0.0, highest) * step);
    }
};

} // namespace

int voltageRangeForSensitivity(double sensitivity) {
    for (int i = 0; i < DeviceRangeCount; ++i)
        if (sensitivity <= VoltageRangeSensitivity[i] * (1.0 + SensitivityTolerance))
            return i;
    return DeviceRangeCount - 1;
}

int converterStep(int resolution) {
    return 1 << (RawBits - std::clamp(resolution, MinResolution, MaxResolution));
}

std::uint16_t rawSample(double value, const ChannelCalibration& range, int resolution,
                        double noiseSteps) {
    return ChannelConverter(range, resolution)(value, noiseSteps);
}

void generatePulse(const PulseConditions& c, const CaptureGeometry& g, std::uint16_t* voltage,
                   std::uint16_t* current, std::uint16_t* gate) {
    const ChannelCalibration vRange =
        c.calibration.voltageRange(voltageRangeForSensitivity(g.sensitivity[0]));
    const ChannelCalibration aRange =
        c.calibration.currentRange(std::clamp(c.currentRange, 0, DeviceRangeCount - 1));
    const ChannelCalibration gRange = c.calibration.gateRange();
    const ChannelConverter toVoltage(vRange, g.resolution);
    const ChannelConverter toCurrent(aRange, g.resolution);
    const ChannelConverter toGate(gRange, g.resolution);
    const double usPerSample =
        MicrosecondsPerSecond / std::max<std::uint32_t>(1, g.sampleFrequency);
    const double pre = g.preTriggerSamples();

    const double setCurrent = c.fired ? c.setpoints.current / SetpointCurrentPerAmpere : 0.0;
    const double setGate = c.fired ? c.setpoints.gateVoltage / SetpointGatePerVolt : 0.0;
    const double pulseUs = c.setpoints.pulseLength;
    const double riseUs = c.hasRiseTime ? c.setpoints.riseTime : BuiltInRiseUs;
    const double currentAtEnd =
        riseUs > 0.0 ? setCurrent * std::min(1.0, pulseUs / riseUs) : setCurrent;
    const double gateSlope = c.setpoints.gateCurrent * AmperesPerMilliampere / GateCapacitanceF /
                             MicrosecondsPerSecond; // V/us
    const double gateRampUs = gateSlope > 0.0 ? setGate / gateSlope : 0.0;
    const double gateOnUs = -(gateRampUs + GateSettleUs);
    const double gateOffUs = pulseUs + FallUs;
    // The gate is settled for the whole load pulse, so the current it can carry is fixed.
    const double carried = igbtCurrentAt(c.dut, setGate, c.compliance);

    SplitMix64 random{c.seed};
    const auto noise = [&] { return c.noise ? NoiseAmplitudeSteps * random.symmetric() : 0.0; };

    double lastDemand = -1.0;
    double lastIc = 0.0;
    double lastVce = 0.0;
    for (std::uint32_t k = 0; k < g.recordLength; ++k) {
        const double t = (static_cast<double>(k) - pre) * usPerSample;

        double demand = 0.0;
        if (t >= 0.0 && t < pulseUs)
            demand = riseUs > 0.0 ? setCurrent * std::min(1.0, t / riseUs) : setCurrent;
        else if (t >= pulseUs && t < pulseUs + FallUs)
            demand = currentAtEnd * (1.0 - (t - pulseUs) / FallUs);

        if (demand != lastDemand) {
            lastDemand = demand;
            if (demand <= 0.0) {
                lastIc = lastVce = 0.0;
            } else if (demand <= carried) {
                lastIc = demand;
                lastVce = igbtVce(c.dut, demand, setGate);
            } else {
                lastIc = carried;
                lastVce = c.compliance;
            }
        }

        double vg = 0.0;
        if (t >= gateOnUs && t < gateOffUs)
            vg = std::min(setGate, gateSlope * (t - gateOnUs));
        else if (t >= gateOffUs)
            vg = std::max(0.0, setGate - gateSlope * (t - gateOffUs));

        voltage[k] = toVoltage(lastVce, noise());
        current[k] = toCurrent(lastIc, noise());
        gate[k] = toGate(vg, noise());
    }
}
