// A stand-in for a vendor's oscilloscope driver, as far as a read-out goes: the record of each
// channel is worked out sample by sample in double arithmetic (pulse shape, noise, calibration
// into counts), the kind of plain SSE code a driver built for any x86-64 runs. The build gives
// it baseline x86-64 code without AVX, whatever the program itself is built with.

#include <cstdint>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::uint32_t MaxRecordLength = 1u << 20;
constexpr std::uint32_t PreTriggerShare = 12; // 1/12 of the record before the trigger
constexpr double SampleTimeUs = 0.02;         // 50 MHz
constexpr double RiseTimeUs = 400.0;
constexpr double ZeroCounts = 32768.0;
constexpr double MaxCounts = 65535.0;

struct Channel {
    double Amplitude; // counts at the end of the rise
    double Gain;      // calibration of the input stage
    double Offset;    // counts
};
constexpr Channel Channels[3] = {
    {-18000.0, 1.0021, 17200.0}, // collector-emitter voltage falls
    {21000.0, 0.9987, -12.0},    // load current rises
    {24000.0, 1.0004, 6.0},      // gate voltage steps up
};

std::uint32_t RecordLength = 300000;

} // namespace

STANDIN_EXPORT std::uint32_t GetRecordLength() {
    return RecordLength;
}

STANDIN_EXPORT std::uint16_t SetRecordLength(std::uint32_t Length) {
    if (Length == 0 || Length > MaxRecordLength)
        return 3;
    RecordLength = Length;
    return 0;
}

STANDIN_EXPORT std::uint16_t ADC_GetDataCh(std::uint8_t Number, std::uint16_t* Data) {
    if (Number < 1 || Number > 3 || Data == nullptr)
        return 3;
    const Channel& C = Channels[Number - 1];
    const std::uint32_t Trigger = RecordLength / PreTriggerShare;
    std::uint32_t Noise = 0x2545F491u * Number;
    for (std::uint32_t Index = 0; Index < RecordLength; ++Index) {
        Noise = Noise * 1664525u + 1013904223u;
        const double Jitter = (static_cast<double>(Noise >> 8) / 16777216.0 - 0.5) * 6.0;
        double Shape = 0.0;
        if (Index >= Trigger) {
            const double x = (Index - Trigger) * SampleTimeUs / RiseTimeUs;
            Shape = x * (2.0 + x) / (1.0 + x * (2.0 + x)); // rises smoothly towards 1
        }
        double Counts = ZeroCounts + C.Offset + C.Gain * (C.Amplitude * Shape + Jitter);
        Counts = Counts < 0.0 ? 0.0 : (Counts > MaxCounts ? MaxCounts : Counts);
        Data[Index] = static_cast<std::uint16_t>(Counts + 0.5);
    }
    return 0;
}
