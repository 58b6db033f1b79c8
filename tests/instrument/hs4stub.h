/*
 * Provides a fake oscilloscope driver for tests of THS4Binding. Library hands the binding the
 * addresses of the inline functions below. Each of them appends a text of its call to the Driver
 * that Active points at and answers from that driver's fields. Fixture points Active at its own
 * driver first, gives the binding a settings file naming stub.so, and gathers the binding's
 * errors, infos and log lines into lists; TearDown clears Active and restores IniFileName.
 */
#pragma once

// A driver library of the tests' own: it answers like an oscilloscope with the values a test sets,
// records every call in order, and lacks the entry points a test removes. One stub is active at
// a time; the binding reaches it only through its exported names.

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hs4entries.h"
#include "qninit.h"
#include "qnlib_ini.h"
#include "testutil.h"
#include "uhs4dll.h"

namespace hs4stub {

struct Driver {
    // Returned by Load, so a test can make loading fail.
    bool Loadable = true;
    std::uint16_t InitStatus = 0;
    // Names Symbol answers with null for, as a library without those exports would.
    std::set<std::string> Missing;
    std::uint32_t MaxSamplerate = 50000000;
    std::uint32_t UsedSamplerate = 0; // 0: the rate set
    std::uint32_t RecordAnswer = 0;   // 0: the record length set
    std::uint8_t UsedResolution = 0;  // 0: the resolution set
    std::uint16_t StartStatus = 0;
    std::uint16_t Running = 1;
    std::uint16_t Ready = 1;
    std::vector<std::uint16_t> Data[3]; // channels 1..3, copied whole by ADC_GetDataCh
    // What GetCalibrationDate and GetSerialNumber hand back.
    THS4CalDate CalDate{17, 3, 2021};
    std::uint32_t Serial = 470001;

    // Every call in order, e.g. "SetRecordLength 1000".
    QStringList Calls;
    // The last values set through the Set functions, which the Get functions echo unless a Used or
    // Answer field overrides them.
    std::uint32_t Samplerate = 0;
    std::uint32_t RecordLength = 0;
    std::uint8_t Resolution = 0;
    QString LoadedName;

    void call(const QString& Text) { Calls << Text; }
    // The calls whose text starts with Prefix.
    QStringList callsOf(const QString& Prefix) const {
        QStringList Found;
        for (const QString& Call : Calls)
            if (Call.startsWith(Prefix))
                Found << Call;
        return Found;
    }
};

// Every stub function dereferences this pointer, so it must point at a driver before the binding
// calls anything; Fixture::SetUp sets it.
inline Driver* Active = nullptr;

inline std::uint16_t InitInstrument(std::uint16_t Address) {
    Active->call(QStringLiteral("InitInstrument %1").arg(Address));
    return Active->InitStatus;
}
inline std::uint16_t GetCalibrationDate(THS4CalDate* Date) {
    Active->call(QStringLiteral("GetCalibrationDate"));
    *Date = Active->CalDate;
    return 0;
}
inline std::uint16_t GetSerialNumber(std::uint32_t* Serial) {
    Active->call(QStringLiteral("GetSerialNumber"));
    *Serial = Active->Serial;
    return 0;
}
inline std::uint16_t GetAvailableSensitivities(double* List) {
    Active->call(QStringLiteral("GetAvailableSensitivities"));
    List[0] = 0.0;
    return 0;
}
inline std::uint16_t GetAvailableResolutions(double* List) {
    Active->call(QStringLiteral("GetAvailableResolutions"));
    List[0] = 0.0;
    return 0;
}
inline std::uint16_t ADC_Start() {
    Active->call(QStringLiteral("ADC_Start"));
    return Active->StartStatus;
}
inline std::uint16_t ADC_Running() {
    Active->call(QStringLiteral("ADC_Running"));
    return Active->Running;
}
inline std::uint16_t ADC_Abort() {
    Active->call(QStringLiteral("ADC_Abort"));
    return 0;
}
inline std::uint16_t ADC_Ready() {
    Active->call(QStringLiteral("ADC_Ready"));
    return Active->Ready;
}
// The copy length comes from the channel's vector, not from the record length, so Channel must be
// 1 to 3 and the caller's buffer must hold the whole vector.
inline std::uint16_t ADC_GetDataCh(std::uint8_t Channel, std::uint16_t* Data) {
    Active->call(QStringLiteral("ADC_GetDataCh %1").arg(Channel));
    const auto& Samples = Active->Data[Channel - 1];
    std::copy(Samples.begin(), Samples.end(), Data);
    return 0;
}
inline std::uint16_t SetResolution(std::uint8_t Bits) {
    Active->call(QStringLiteral("SetResolution %1").arg(Bits));
    // With UsedResolution 12, SetResolution(8) makes GetResolution answer 12, imitating hardware
    // that picks another resolution.
    Active->Resolution = Active->UsedResolution != 0 ? Active->UsedResolution : Bits;
    return 0;
}
inline std::uint16_t GetResolution(std::uint8_t* Bits) {
    Active->call(QStringLiteral("GetResolution"));
    *Bits = Active->Resolution;
    return 0;
}
inline std::uint16_t SetInstrumentConfig(std::uint16_t Config) {
    Active->call(QStringLiteral("SetInstrumentConfig %1").arg(Config));
    return 0;
}
inline std::uint16_t SetMeasureMode(std::uint8_t Mode) {
    Active->call(QStringLiteral("SetMeasureMode %1").arg(Mode));
    return 0;
}
inline std::uint32_t GetRecordLength() {
    Active->call(QStringLiteral("GetRecordLength"));
    return Active->RecordAnswer != 0 ? Active->RecordAnswer : Active->RecordLength;
}
inline std::uint16_t SetRecordLength(std::uint32_t Length) {
    Active->call(QStringLiteral("SetRecordLength %1").arg(Length));
    Active->RecordLength = Length;
    return 0;
}
inline std::uint16_t SetPostSamples(std::uint32_t Samples) {
    Active->call(QStringLiteral("SetPostSamples %1").arg(Samples));
    return 0;
}
inline std::uint16_t SetSensitivity(std::uint8_t Channel, double* Sensitivity) {
    // The double's text is whatever QString::arg gives by default, e.g. "SetSensitivity 1 0.2".
    Active->call(QStringLiteral("SetSensitivity %1 %2").arg(Channel).arg(*Sensitivity));
    return 0;
}
inline std::uint16_t SetAutoRanging(std::uint8_t Channel, std::uint8_t On) {
    Active->call(QStringLiteral("SetAutoRanging %1 %2").arg(Channel).arg(On));
    return 0;
}
inline std::uint16_t SetCoupling(std::uint8_t Channel, std::uint8_t Coupling) {
    Active->call(QStringLiteral("SetCoupling %1 %2").arg(Channel).arg(Coupling));
    return 0;
}
inline std::uint16_t SetDcLevel(std::uint8_t Channel, double Level) {
    // One decimal, so a level of 0.5 on channel 1 is recorded as "SetDcLevel 1 0.5".
    Active->call(QStringLiteral("SetDcLevel %1 %2").arg(Channel).arg(Level, 0, 'f', 1));
    return 0;
}
inline std::uint16_t SetTriggerSource(std::uint8_t Source) {
    Active->call(QStringLiteral("SetTriggerSource %1").arg(Source));
    return 0;
}
inline std::uint16_t SetTriggerMode(std::uint8_t Mode) {
    Active->call(QStringLiteral("SetTriggerMode %1").arg(Mode));
    return 0;
}
inline std::uint32_t GetMaxSampleFrequency() {
    Active->call(QStringLiteral("GetMaxSampleFrequency"));
    return Active->MaxSamplerate;
}
inline std::uint32_t GetSampleFrequency() {
    Active->call(QStringLiteral("GetSampleFrequency"));
    return Active->UsedSamplerate != 0 ? Active->UsedSamplerate : Active->Samplerate;
}
inline std::uint16_t SetSampleFrequency(std::uint32_t* Frequency) {
    Active->call(QStringLiteral("SetSampleFrequency %1").arg(*Frequency));
    Active->Samplerate = *Frequency;
    return 0;
}
// Stands for every entry point the program only looks up.
inline void Unused() {}

// Turns a function pointer into the untyped address a library lookup returns; the binding casts it
// back to the entry's type.
template <typename Function> void* address(Function* Entry) {
    return reinterpret_cast<void*>(Entry);
}

class Library : public THS4Library {
public:
    // Remembers the name asked for so a test can check which library the settings file chose.
    bool Load(const QString& FileName) override {
        Active->LoadedName = FileName;
        return Active->Loadable;
    }
    // A name in Missing gives null. A known name gives its stub, and any other name gives Unused,
    // so lookups of entries the tests never call still succeed.
    void* Symbol(const char* Name) override {
        if (Active->Missing.count(Name) != 0)
            return nullptr;
        // Built once on the first lookup; the addresses do not depend on the active driver.
        static const std::map<std::string, void*> Exports = {
            {"InitInstrument", address(&InitInstrument)},
            {"GetCalibrationDate", address(&GetCalibrationDate)},
            {"GetSerialNumber", address(&GetSerialNumber)},
            {"GetAvailableSensitivities", address(&GetAvailableSensitivities)},
            {"GetAvailableResolutions", address(&GetAvailableResolutions)},
            {"ADC_Start", address(&ADC_Start)},
            {"ADC_Running", address(&ADC_Running)},
            {"ADC_Abort", address(&ADC_Abort)},
            {"ADC_Ready", address(&ADC_Ready)},
            {"ADC_GetDataCh", address(&ADC_GetDataCh)},
            {"SetResolution", address(&SetResolution)},
            {"GetResolution", address(&GetResolution)},
            {"SetInstrumentConfig", address(&SetInstrumentConfig)},
            {"SetMeasureMode", address(&SetMeasureMode)},
            {"GetRecordLength", address(&GetRecordLength)},
            {"SetRecordLength", address(&SetRecordLength)},
            {"SetPostSamples", address(&SetPostSamples)},
            {"SetSensitivity", address(&SetSensitivity)},
            {"SetAutoRanging", address(&SetAutoRanging)},
            {"SetCoupling", address(&SetCoupling)},
            {"SetDcLevel", address(&SetDcLevel)},
            {"SetTriggerSource", address(&SetTriggerSource)},
            {"SetTriggerMode", address(&SetTriggerMode)},
            {"GetMaxSampleFrequency", address(&GetMaxSampleFrequency)},
            {"GetSampleFrequency", address(&GetSampleFrequency)},
            {"SetSampleFrequency", address(&SetSampleFrequency)},
        };
        const auto Found = Exports.find(Name);
        return Found != Exports.end() ? Found->second : address(&Unused);
    }
    QString ErrorText() const override { return QStringLiteral("stub refuses to load"); }
};

// A binding on the stub with its messages and log lines recorded, and a settings file of its
// own naming the library.
class Fixture : public ::testing::Test {
protected:
    // Active is set before the binding exists. The store is reset so the settings file written
    // here, naming stub.so, is read fresh.
    void SetUp() override {
        Active = &driver;
        ASSERT_TRUE(dir.isValid());
        savedIni = IniFileName;
        IniFileName = dir.filePath(QStringLiteral("VELMARCK.INI"));
        IniFile.reset();
        ASSERT_TRUE(testutil::writeBytes(IniFileName, "[Programm]\r\nHandyscope_dll=stub.so\r\n"));
        HS4 = std::make_unique<THS4Binding>(std::make_unique<Library>());
        // Sticky errors and plain ones go into separate lists so a test can tell them apart.
        HS4->ShowError = [this](const QString& Text, bool Sticky) {
            (Sticky ? stickyErrors : errors) << Text;
        };
        HS4->ShowInfo = [this](const QString& Text) { infos << Text; };
        HS4->Log = [this](const QString& Text) { logLines << Text; };
    }
    // The binding is destroyed while Active still points at the driver, so any driver call made
    // during its destruction still reaches the stub.
    void TearDown() override {
        HS4.reset();
        Active = nullptr;
        IniFile.reset();
        IniFileName = savedIni;
    }

    // The binding after a successful start of the instrument, with the start's calls forgotten.
    void initialised() {
        ASSERT_TRUE(HS4->HS4Init());
        ASSERT_TRUE(HS4->HS4Found);
        driver.Calls.clear();
    }

    // Each test gets its own driver and temporary folder; errors, stickyErrors, infos and logLines
    // gather what the binding reports.
    Driver driver;
    QTemporaryDir dir;
    QString savedIni;
    std::unique_ptr<THS4Binding> HS4;
    QStringList errors;
    QStringList stickyErrors;
    QStringList infos;
    QStringList logLines;
};

} // namespace hs4stub
