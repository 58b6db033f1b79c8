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

// One axis scale of the charts.
struct TSkala {
    QString Name; // at most SkalaTextMax characters
    double SkalaMax = 0.0;
    qint32 Decimals = 0;
    QString Einheit; // at most SkalaTextMax characters
    double Ticks = 0.0;
    QString Format; // at most SkalaTextMax characters
};
// Longest name, unit and label format a scale keeps; longer texts are cut.
inline constexpr int SkalaTextMax = 10;

inline constexpr int RangeCount = 4;
using TRangeTable = std::array<TMessbereich, RangeCount>;

// Voltage ranges 2, 4, 10, 20 V and current ranges 100, 200, 400, 800 A.
extern TRangeTable RangeV;
extern TRangeTable RangeA;
TRangeTable BuiltInRangeV();
TRangeTable BuiltInRangeA();

extern TActiveRange ActiveRangeV;
extern TActiveRange ActiveRangeA;
extern TActiveRange ActiveRangeVg;
TActiveRange BuiltInActiveRangeVg();

// DC level and coupling of channels 1 (voltage), 2 (current), 3 (gate voltage).
extern quint8 DcLevelV;
extern quint8 DcLevelA;
extern quint8 DcLevelVg;
extern quint8 CouplingV;
extern quint8 CouplingA;
extern quint8 CouplingVg;

// Acquisition settings, named after their keys in section Betriebsart.
extern qint32 Messpunkt_Offset; // µs
extern quint32 Samplerate_Hz;   // Hz
extern quint32 SampleTime_ns;   // ns
extern qint32 Oversampling;     // samples of the moving average
extern quint8 Triggersource;
extern quint8 TriggerMode;
extern quint32 TriggerOffset; // % of the capture length
extern quint8 ADCResolution;  // bits

inline constexpr qint32 DefaultMesspunkt_Offset = 10;
inline constexpr quint32 DefaultSamplerate_Hz = 50000000;
inline constexpr quint32 DefaultSampleTime_ns = 10000000;
inline constexpr qint32 DefaultOversampling = 1;
inline constexpr quint8 DefaultTriggersource = 4;
inline constexpr quint8 DefaultTriggerMode = 0;
inline constexpr quint32 DefaultTriggerOffset = 10;
inline constexpr quint8 DefaultADCResolution = 12;
inline constexpr quint8 DefaultDcLevel = 1;

// Capture geometry of the last set-up capture.
extern qint32 RecordSamples;
extern qint32 PreTriggerSamples;

// Measuring window in ms after the trigger sample.
extern double Messzeit1;
extern double Messzeit2;

// Set when the device's calibration answer has been read completely.
extern bool DeviceCalibrated;

// The driver library was loaded and reported an instrument.
extern bool HS4Found;

// Entry points of the driver library the program calls; null until bound.
struct THS4Entries {
    using Status16 = std::uint16_t (*)();
    Status16 ADC_Abort = nullptr;
};
extern THS4Entries HS4Entries;

// Puts every value of this module back to its built-in state (program start, tests).
void ResetOscilloscopeBinding();

// Stops a running capture; does nothing without an instrument.
void HS4Abort();
