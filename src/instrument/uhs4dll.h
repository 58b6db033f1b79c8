#pragma once

// Oscilloscope binding: the only code that talks to the oscilloscope's driver library. It opens
// the instrument, arms one triggered three-channel capture per pulse, reports the capture state
// and reads a finished capture into a shot. It also holds the measuring ranges, active range
// values, acquisition settings and capture geometry that the device link, the series and the
// main window share.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "hs4entries.h"

class TSchuss;

// One measuring range of one oscilloscope channel.
struct TMessbereich {
    double Sens = 0.0;      // input range of the channel in V, passed to the driver
    qint32 ZeroCounts = 0;  // zero correction in raw counts
    qint32 ScaleIndex = 0;  // axis scale shown by default for this range
    double Offset = 0.0;    // calibration offset added after scaling (V or A)
    double Fullrange = 0.0; // physical value of full scale (V or A)
};

// The values of the range a channel measures with right now.
struct TActiveRange {
    double Sens = 0.0;
    double Offset = 0.0;
    qint32 ZeroCounts = 0;
    double Fullrange = 0.0;

    void takeFrom(const TMessbereich& Range);
};

inline constexpr int RangeCount = 4;
using TRangeTable = std::array<TMessbereich, RangeCount>;

// Voltage ranges 2, 4, 10, 20 V and current ranges 100, 200, 400, 800 A.
TRangeTable BuiltInRangeV();
TRangeTable BuiltInRangeA();
TActiveRange BuiltInActiveRangeVg();

inline constexpr qint32 DefaultMesspunkt_Offset = 10;
inline constexpr quint32 DefaultSamplerate_Hz = 50000000;
inline constexpr quint32 DefaultSampleTime_ns = 10000000;
inline constexpr qint32 DefaultOversampling = 1;
inline constexpr quint8 DefaultTriggersource = 4;
inline constexpr quint8 DefaultTriggerMode = 0;
inline constexpr quint32 DefaultTriggerOffset = 10;
inline constexpr quint8 DefaultADCResolution = 12;
inline constexpr quint8 DefaultDcLevel = 1;
inline constexpr quint8 DefaultCoupling = 1;

// Channels of every driver call.
inline constexpr std::uint8_t ChannelV = 1;  // collector-emitter voltage
inline constexpr std::uint8_t ChannelA = 2;  // load current
inline constexpr std::uint8_t ChannelVg = 3; // gate voltage

// Samples per channel the raw buffers hold; no record is read beyond them.
inline constexpr qint32 RawBufferSamples = 524288;
// Longest capture after the trigger, in samples.
inline constexpr qint32 MaxCaptureSamples = 250000;

// Oscilloscope states for the poll.
inline constexpr qint32 HS4StateAbsent = 0;
inline constexpr qint32 HS4StateIdle = 1;
inline constexpr qint32 HS4StateRunning = 2;
inline constexpr qint32 HS4StateReady = 3;

// The record of one capture: the capture length after the trigger, PreTriggerSamples before it
// and as many again after it.
struct TCaptureGeometry {
    qint32 CaptureSamples = 0;    // N
    qint32 PreTriggerSamples = 0; // index of the trigger sample
    quint32 RecordLength = 0;     // asked of the driver
    quint32 PostSamples = 0;      // samples from the trigger on
};
// The geometry for a sample rate the driver uses; the pre-trigger part is held so that the
// record fits the raw buffers.
TCaptureGeometry CaptureGeometry(quint32 Samplerate_Hz, quint32 SampleTime_ns,
                                 quint32 TriggerOffset);

// What a started capture is read with: the ranges, the averaging and the rate it was set up with,
// so that a change made while it runs takes effect from the next capture.
struct TCaptureSettings {
    TActiveRange RangeV;
    TActiveRange RangeA;
    qint32 Oversampling = DefaultOversampling;
    quint32 Samplerate_Hz = 0;
};

// The oscilloscope binding: the only way to the driver library, and the ranges, acquisition
// settings and capture geometry that the device link, the shot read-out and the main window
// share. The main routine owns one; a test builds a fresh one.
class THS4Binding {
public:
    // Library is how the driver is reached; by default a shared library file.
    explicit THS4Binding(std::unique_ptr<THS4Library> Library = MakeSharedLibrary());
    ~THS4Binding();
    THS4Binding(const THS4Binding&) = delete;
    THS4Binding& operator=(const THS4Binding&) = delete;

    // Loads the library named in the settings, opens the instrument and sets its fixed
    // configuration; tells the operator what failed. True when the instrument is ready.
    bool HS4Init();
    // Looks up every entry point of the loaded library.
    void HS4BindEntryPoints();
    // Stops a running capture, configures trigger, channels, time base and record from the
    // active ranges and acquisition settings, and starts one triggered capture. True when it
    // runs.
    bool HS4Start();
    // Stops a running capture; does nothing without an instrument.
    void HS4Abort();
    // HS4StateAbsent, HS4StateIdle, HS4StateRunning or HS4StateReady.
    qint32 HS4Status();
    // Reads the finished capture into Schuss. True when a record was read and the measuring
    // window held at least one sample; Schuss is left alone when there was nothing to read. A
    // capture this binding started is read with the settings it was started with; the gate
    // channel's values and the measuring window are those in force now.
    bool ReadShot(TSchuss& Schuss);

    // Where the binding speaks: the message window and the daily log unless a test listens.
    std::function<void(const QString& Text, bool Sticky)> ShowError;
    std::function<void(const QString& Text)> ShowInfo;
    std::function<void(const QString& Text)> Log;

    TRangeTable RangeV = BuiltInRangeV();
    TRangeTable RangeA = BuiltInRangeA();
    TActiveRange ActiveRangeV;
    TActiveRange ActiveRangeA;
    TActiveRange ActiveRangeVg = BuiltInActiveRangeVg();

    // DC level and coupling of channels 1 (voltage), 2 (current), 3 (gate voltage).
    quint8 DcLevelV = DefaultDcLevel;
    quint8 DcLevelA = DefaultDcLevel;
    quint8 DcLevelVg = DefaultDcLevel;
    quint8 CouplingV = DefaultCoupling;
    quint8 CouplingA = DefaultCoupling;
    quint8 CouplingVg = DefaultCoupling;

    // Acquisition settings, named after their keys in section Betriebsart.
    qint32 Messpunkt_Offset = DefaultMesspunkt_Offset; // µs
    quint32 Samplerate_Hz = DefaultSamplerate_Hz;      // Hz
    quint32 SampleTime_ns = DefaultSampleTime_ns;      // ns
    qint32 Oversampling = DefaultOversampling;         // samples of the moving average
    quint8 Triggersource = DefaultTriggersource;
    quint8 TriggerMode = DefaultTriggerMode;
    quint32 TriggerOffset = DefaultTriggerOffset; // % of the capture length
    quint8 ADCResolution = DefaultADCResolution;  // bits

    // Capture geometry of the last set-up capture.
    qint32 RecordSamples = 0;
    qint32 PreTriggerSamples = 0;

    // Measuring window in ms after the trigger sample.
    double Messzeit1 = 0.0;
    double Messzeit2 = 0.0;

    // Set when the device's calibration answer has been read completely.
    bool DeviceCalibrated = false;

    // The driver library was loaded and reported an instrument.
    bool HS4Found = false;

    THS4Entries HS4Entries;
    std::uint32_t HS4SerialNumber = 0;
    THS4CalDate HS4CalDate;

private:
    bool initInstrument();
    bool startCapture();
    bool readRecord(TSchuss& Schuss);

    std::unique_ptr<THS4Library> HS4Handle;
    // The settings of the capture started last; none before a capture was started.
    std::optional<TCaptureSettings> Started;
    THS4ListBuffer Resolutions{};
    THS4ListBuffer Sensitivities{};
    // Raw samples of channels 1, 2, 3, allocated once for the binding's life.
    std::vector<std::uint16_t> RawV;
    std::vector<std::uint16_t> RawA;
    std::vector<std::uint16_t> RawVg;
};
