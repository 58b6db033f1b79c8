#pragma once

// The oscilloscope driver library as the program sees it: its exported C entry points, looked up
// by name, and the loader that opens the library file.

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>

// Calibration date as the driver fills it: two bytes, then a 16-bit word.
struct THS4CalDate {
    std::uint8_t Byte1 = 0;
    std::uint8_t Byte2 = 0;
    std::uint16_t Word = 0;
};

// Bytes of each list buffer handed to the driver at start; the program reads nothing from them.
inline constexpr int HS4ListBufferBytes = 160;
using THS4ListBuffer = std::array<double, HS4ListBufferBytes / sizeof(double)>;

// Entry points the program only looks up; it never calls them.
using THS4Unused = void (*)();

// Every exported name in lookup order: name, type, and whether the program calls it (a called
// entry point the library lacks makes the instrument unusable).
#define HS4_ENTRY_POINTS(X)                                                                        \
    X(InitInstrument, std::uint16_t (*)(std::uint16_t), true)                                      \
    X(ExitInstrument, THS4Unused, false)                                                           \
    X(GetCalibrationDate, std::uint16_t (*)(THS4CalDate*), true)                                   \
    X(GetSerialNumber, std::uint16_t (*)(std::uint32_t*), true)                                    \
    X(GetAvailableSensitivities, std::uint16_t (*)(double*), true)                                 \
    X(GetAvailableResolutions, std::uint16_t (*)(double*), true)                                   \
    X(GetNrChannels, THS4Unused, false)                                                            \
    X(GetMaxSampleFrequencyF, THS4Unused, false)                                                   \
    X(GetMaxRecordLength, THS4Unused, false)                                                       \
    X(GetDCLevelStatus, THS4Unused, false)                                                         \
    X(ADC_Start, std::uint16_t (*)(), true)                                                        \
    X(ADC_Running, std::uint16_t (*)(), true)                                                      \
    X(ADC_Abort, std::uint16_t (*)(), true)                                                        \
    X(ADC_ForceTrig, THS4Unused, false)                                                            \
    X(ADC_Triggered, THS4Unused, false)                                                            \
    X(ADC_Ready, std::uint16_t (*)(), true)                                                        \
    X(ADC_GetDataCh, std::uint16_t (*)(std::uint8_t, std::uint16_t*), true)                        \
    X(ADC_GetDataVoltCh, THS4Unused, false)                                                        \
    X(GetDigitalInputValues, THS4Unused, false)                                                    \
    X(GetOneDigitalValue, THS4Unused, false)                                                       \
    X(SetDataReadyCallback, THS4Unused, false)                                                     \
    X(SetDataReadyEvent, THS4Unused, false)                                                        \
    X(SetTransferMode, THS4Unused, false)                                                          \
    X(GetTransferMode, THS4Unused, false)                                                          \
    X(SetResolution, std::uint16_t (*)(std::uint8_t), true)                                        \
    X(GetResolution, std::uint16_t (*)(std::uint8_t*), true)                                       \
    X(SetInstrumentConfig, std::uint16_t (*)(std::uint16_t), true)                                 \
    X(GetInstrumentConfig, THS4Unused, false)                                                      \
    X(GetMeasureMode, THS4Unused, false)                                                           \
    X(SetMeasureMode, std::uint16_t (*)(std::uint8_t), true)                                       \
    X(GetRecordLength, std::uint32_t (*)(), true)                                                  \
    X(SetRecordLength, std::uint16_t (*)(std::uint32_t), true)                                     \
    X(GetPostSamples, THS4Unused, false)                                                           \
    X(SetPostSamples, std::uint16_t (*)(std::uint32_t), true)                                      \
    X(GetSampleFrequencyF, THS4Unused, false)                                                      \
    X(SetSampleFrequencyF, THS4Unused, false)                                                      \
    X(GetExternalClock, THS4Unused, false)                                                         \
    X(SetExternalClock, THS4Unused, false)                                                         \
    X(GetSensitivity, THS4Unused, false)                                                           \
    X(SetSensitivity, std::uint16_t (*)(std::uint8_t, double*), true)                              \
    X(GetAutoRanging, THS4Unused, false)                                                           \
    X(SetAutoRanging, std::uint16_t (*)(std::uint8_t, std::uint8_t), true)                         \
    X(GetCoupling, THS4Unused, false)                                                              \
    X(SetCoupling, std::uint16_t (*)(std::uint8_t, std::uint8_t), true)                            \
    X(GetDcLevel, THS4Unused, false)                                                               \
    X(SetDcLevel, std::uint16_t (*)(std::uint8_t, double), true)                                   \
    X(GetTriggerSource, THS4Unused, false)                                                         \
    X(SetTriggerSource, std::uint16_t (*)(std::uint8_t), true)                                     \
    X(GetTriggerMode, THS4Unused, false)                                                           \
    X(SetTriggerMode, std::uint16_t (*)(std::uint8_t), true)                                       \
    X(GetTriggerModeCh, THS4Unused, false)                                                         \
    X(SetTriggerModeCh, THS4Unused, false)                                                         \
    X(GetTriggerLevel, THS4Unused, false)                                                          \
    X(SetTriggerLevel, THS4Unused, false)                                                          \
    X(GetTriggerHys, THS4Unused, false)                                                            \
    X(SetTriggerHys, THS4Unused, false)                                                            \
    X(GetMaxSampleFrequency, std::uint32_t (*)(), true)                                            \
    X(StartMeasurement, THS4Unused, false)                                                         \
    X(GetMeasurement, THS4Unused, false)                                                           \
    X(GetMeasurementRaw, THS4Unused, false)                                                        \
    X(GetOneMeasurement, THS4Unused, false)                                                        \
    X(GetOneMeasurementRaw, THS4Unused, false)                                                     \
    X(GetOneMeasurementRawCh, THS4Unused, false)                                                   \
    X(ADC_GetData, THS4Unused, false)                                                              \
    X(ADC_GetDataVolt, THS4Unused, false)                                                          \
    X(GetSampleFrequency, std::uint32_t (*)(), true)                                               \
    X(SetSampleFrequency, std::uint16_t (*)(std::uint32_t*), true)                                 \
    X(GetTriggerTimeOut, THS4Unused, false)                                                        \
    X(SetTriggerTimeOut, THS4Unused, false)

// The entry table: one pointer per exported name, null until bound.
struct THS4Entries {
#define HS4_ENTRY_FIELD(Name, Type, Called) std::type_identity_t<Type> Name = nullptr;
    HS4_ENTRY_POINTS(HS4_ENTRY_FIELD)
#undef HS4_ENTRY_FIELD
};

inline constexpr int HS4EntryCount = 0
#define HS4_ENTRY_COUNT(Name, Type, Called) +1
    HS4_ENTRY_POINTS(HS4_ENTRY_COUNT)
#undef HS4_ENTRY_COUNT
    ;

// The names in lookup order, and whether the program calls each.
struct THS4EntryName {
    const char* Name;
    bool Called;
};
inline constexpr std::array<THS4EntryName, HS4EntryCount> HS4EntryNames = {{
#define HS4_ENTRY_NAME(Name, Type, Called) {#Name, Called},
    HS4_ENTRY_POINTS(HS4_ENTRY_NAME)
#undef HS4_ENTRY_NAME
}};

// A loaded driver library. The program's own loads a shared library file; tests hand in a
// driver of their own.
class THS4Library {
public:
    virtual ~THS4Library() = default;
    // Loads the library; False with ErrorText telling the loader's reason.
    virtual bool Load(const QString& FileName) = 0;
    // Address of an exported name, null when the library lacks it.
    virtual void* Symbol(const char* Name) = 0;
    virtual QString ErrorText() const = 0;
};

// Loads a shared library file with the system's loader. A name without a folder is looked for
// in the program's start folder (AppPath) first, then by the system's search. The library stays
// loaded for the process's life.
std::unique_ptr<THS4Library> MakeSharedLibrary();

// The name the loader is given: for a name without a folder the start folder's file when it
// exists there, else the bare name for the system's search; a name with a folder as it is.
QString LibraryPath(const QString& FileName, const QString& StartFolder);
