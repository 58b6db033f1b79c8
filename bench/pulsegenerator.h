#pragma once

// Turns one fired pulse into the three raw channels the oscilloscope records: collector-emitter
// voltage (1), load current (2) and gate voltage (3), with the trigger at the pulse start.

#include "igbtmodel.h"
#include "tk470device.h"

#include <cstdint>

inline constexpr int ScopeChannelCount = 3;

// The record set-up the driver was given.
struct CaptureGeometry {
    std::uint32_t recordLength = 300000;
    std::uint32_t postSamples = 275000;
    std::uint32_t sampleFrequency = 50000000;
    int resolution = 12;
    double sensitivity[ScopeChannelCount] = {8.0, 8.0, 8.0};

    // The trigger sample's index: everything before the post samples.
    std::uint32_t preTriggerSamples() const {
        return postSamples < recordLength ? recordLength - postSamples : 0;
    }
};

struct PulseConditions {
    DeviceSetpoints setpoints;
    bool hasRiseTime = true;
    int currentRange = 0;
    DeviceCalibration calibration;
    IgbtParameters dut;
    double compliance = 20.0; // V
    bool noise = true;
    std::uint64_t seed = 1;
    bool fired = true; // false: the record of an idle device (a forced trigger)
};

// The device's voltage range that an input sensitivity of channel 1 (V) stands for.
int voltageRangeForSensitivity(double sensitivity);

// The raw code of a physical value: 32768 at the offset, full range at +-32767.5 codes,
// quantised to the resolution and clipped, so a value beyond the range overflows.
std::uint16_t rawSample(double value, const ChannelCalibration& range, int resolution,
                        double noiseSteps = 0.0);

// One converter step in raw codes at a resolution.
int converterStep(int resolution);

// Fills recordLength samples into each of the three buffers.
void generatePulse(const PulseConditions& conditions, const CaptureGeometry& geometry,
                   std::uint16_t* voltage, std::uint16_t* current, std::uint16_t* gate);
