#pragma once

// A capture of one pulse as the oscilloscope driver delivers it, and an oscilloscope binding
// that reads it: 300000 samples per channel (the record of the built-in settings), flat before
// the trigger, then rising current and falling voltage with a few counts of noise.

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tschuss.h"
#include "uhs4dll.h"

namespace pulserecord {

constexpr qint32 RecordSamples = 300000;
constexpr qint32 PreTriggerSamples = 25000;
constexpr quint32 Samplerate_Hz = 50000000;
constexpr int RiseSamples = 20000;

struct Record {
    std::vector<std::uint16_t> Channel[3];
    Record() {
        std::uint32_t Noise = 12345;
        for (auto& Samples : Channel)
            Samples.resize(RecordSamples);
        for (qint32 i = 0; i < RecordSamples; ++i) {
            Noise = Noise * 1664525u + 1013904223u;
            const int Jitter = static_cast<int>(Noise >> 29) - 4;
            const int Rise =
                i < PreTriggerSamples ? 0 : std::min(i - PreTriggerSamples, RiseSamples);
            Channel[0][i] = static_cast<std::uint16_t>(50000 - Rise + Jitter);
            Channel[1][i] = static_cast<std::uint16_t>(32768 + Rise + Jitter);
            Channel[2][i] = static_cast<std::uint16_t>(i < PreTriggerSamples ? 32768 : 57000);
        }
    }
};

inline const Record& record() {
    static const Record Pulse;
    return Pulse;
}

// The driver's entry points as the binding calls them: always a finished capture.
inline std::uint16_t yes() {
    return 1;
}
inline std::uint16_t copyChannel(std::uint8_t Channel, std::uint16_t* Data) {
    const auto& Samples = record().Channel[Channel - 1];
    std::memcpy(Data, Samples.data(), Samples.size() * sizeof(std::uint16_t));
    return 0;
}

inline TActiveRange range(double Fullrange, double Offset) {
    TActiveRange Range;
    Range.Fullrange = Fullrange;
    Range.Offset = Offset;
    return Range;
}

constexpr double FullrangeV = 20.0;
constexpr double FullrangeA = 400.0;
constexpr double FullrangeVg = 20.0;

// A binding set up as after the start sequence, with the measuring window of a 100 us pulse
// (its last 10 us).
inline void setUp(THS4Binding& HS4, qint32 Oversampling) {
    HS4.HS4Entries.ADC_Running = &yes;
    HS4.HS4Entries.ADC_Ready = &yes;
    HS4.HS4Entries.ADC_GetDataCh = &copyChannel;
    HS4.HS4Found = true;
    HS4.RecordSamples = RecordSamples;
    HS4.PreTriggerSamples = PreTriggerSamples;
    HS4.Samplerate_Hz = Samplerate_Hz;
    HS4.ActiveRangeV = range(FullrangeV, 0.01);
    HS4.ActiveRangeA = range(FullrangeA, 0.5);
    HS4.ActiveRangeVg = range(FullrangeVg, -0.01);
    HS4.Oversampling = Oversampling;
    HS4.Messzeit1 = 0.090;
    HS4.Messzeit2 = 0.100;
}

} // namespace pulserecord
