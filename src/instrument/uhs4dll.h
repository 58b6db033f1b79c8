#pragma once

// Oscilloscope binding: measuring ranges, active range values, acquisition settings and the
// capture geometry shared by the device link, the shot read-out and the main window.

#include <QString>

#include <array>
#include <cstdint>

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

// Entry points of the driver library the program calls; null until bound.
struct THS4Entries {
    using Status16 = std::uint16_t (*)();
    Status16 ADC_Abort = nullptr;
};

// The oscilloscope binding: the only way to the driver library, and the ranges, acquisition
// settings and capture geometry that the device link, the shot read-out and the main window
// share. The main routine owns one; a test builds a fresh one.
class THS4Binding {
public:
    // Stops a running capture; does nothing without an instrument.
    void HS4Abort();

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
};
