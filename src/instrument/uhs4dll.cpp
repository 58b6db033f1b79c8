/*
 * Drives the oscilloscope through its driver library. HS4Init loads the library named in the
 * settings, asks it to open the instrument, binds the entry points and applies the fixed
 * configuration; HS4Found is left set only when the instrument answered and every called entry
 * point exists. HS4Start configures channels, time base and record from the public settings, arms
 * one capture and keeps the settings it used in Started. HS4Status polls the driver's running and
 * ready flags, and ReadShot copies the three channels into the raw buffers and hands them with
 * those settings to EvaluateShot. HS4Start, HS4Abort, HS4Status and ReadShot return early without
 * HS4Found, and HS4Init, HS4Start and ReadShot turn any exception into false.
 */
#include "uhs4dll.h"

#include <algorithm>
#include <cmath>

#include "qninit.h"
#include "qnlib_ini.h"
#include "qnlib_logging.h"
#include "qnlib_msg.h"
#include "qnlib_translator.h"
#include "tschuss.h"

namespace {

constexpr double BuiltInVgSens = 8.0;
constexpr double BuiltInVgFullrange = 20.0;

const QString SectionProgramm = QStringLiteral("Programm");
const QString KeyHandyscope_dll = QStringLiteral("Handyscope_dll");
const QString DefaultHandyscope_dll = QStringLiteral("HS4.DLL");
const QString LogSource = QStringLiteral("HS4");

// InitInstrument's answers; any other value means no instrument and is not reported.
constexpr std::uint16_t InstrumentOpened = 0;
constexpr std::uint16_t NoInstrument = 1;
constexpr std::uint16_t InitAddress = 0;
constexpr std::uint16_t InstrumentConfig = 0;
constexpr std::uint8_t MeasureMode = 7;
constexpr std::uint8_t AutoRangingOff = 0;
// The driver's flag functions answer 1 for true; any other answer counts as false here.
constexpr std::uint16_t DriverTrue = 1;
// ADC_Start's answer for a started capture; any other answer makes HS4Start return false.
constexpr std::uint16_t StartedStatus = 0;

// Long double constants keep the geometry arithmetic in extended precision.
constexpr long double NanosecondsPerSecond = 1e9L;
constexpr long double PercentBase = 100.0L;

} // namespace

// Copies every field except ScaleIndex, which TActiveRange has no member for.
void TActiveRange::takeFrom(const TMessbereich& Range) {
    Sens = Range.Sens;
    Offset = Range.Offset;
    ZeroCounts = Range.ZeroCounts;
    Fullrange = Range.Fullrange;
}

// In the column order above: the third range, for example, takes a 4 V input range for 10 V full
// scale, with no zero or offset correction.
TRangeTable BuiltInRangeV() {
    // Sens, ZeroCounts, ScaleIndex, Offset, Fullrange
    return {{{1.0, 0, 1, 0.0, 2.0},
             {2.0, 0, 2, 0.0, 4.0},
             {4.0, 0, 3, 0.0, 10.0},
             {8.0, 0, 4, 0.0, 20.0}}};
}

// All current ranges use the same 8 V input range and differ in ScaleIndex and full-scale current;
// the last two share ScaleIndex 11.
TRangeTable BuiltInRangeA() {
    return {{{8.0, 0, 8, 0.0, 100.0},
             {8.0, 0, 9, 0.0, 200.0},
             {8.0, 0, 11, 0.0, 400.0},
             {8.0, 0, 11, 0.0, 800.0}}};
}

// Only Sens and Fullrange are set; Offset and ZeroCounts keep their zero defaults, and the gate
// channel has no range table.
TActiveRange BuiltInActiveRangeVg() {
    TActiveRange Range;
    Range.Sens = BuiltInVgSens;
    Range.Fullrange = BuiltInVgFullrange;
    return Range;
}

// With the defaults of 50 MHz, 10000000 ns and 10 %: the period is 20 ns, 500000 samples are
// wanted and capped to 250000, pre-trigger is 25000, record length 300000 and post samples 275000.
TCaptureGeometry CaptureGeometry(quint32 Samplerate_Hz, quint32 SampleTime_ns,
                                 quint32 TriggerOffset) {
    TCaptureGeometry Geometry;
    // A zero rate would divide by zero; the geometry then stays all zeros.
    if (Samplerate_Hz == 0)
        return Geometry;
    // Extended precision and halves to even, so the results match the device's documentation.
    const long double SamplePeriod_ns = NanosecondsPerSecond / Samplerate_Hz;
    const long double Wanted = std::nearbyint(SampleTime_ns / SamplePeriod_ns);
    // The cap also keeps the cast into qint32 in range.
    Geometry.CaptureSamples = static_cast<qint32>(std::min<long double>(Wanted, MaxCaptureSamples));
    // 64-bit, since a capture length times a percentage read from the settings can exceed 32 bits.
    const std::int64_t Product = std::int64_t{Geometry.CaptureSamples} * TriggerOffset;
    const long double PreTrigger = std::nearbyint(Product / PercentBase);
    // A large pre-trigger percentage from the settings file must not overrun the raw buffers.
    const qint32 PreTriggerFits = (RawBufferSamples - Geometry.CaptureSamples) / 2;
    Geometry.PreTriggerSamples =
        static_cast<qint32>(std::min<long double>(PreTrigger, PreTriggerFits));
    Geometry.RecordLength =
        static_cast<quint32>(Geometry.CaptureSamples + 2 * Geometry.PreTriggerSamples);
    Geometry.PostSamples =
        static_cast<quint32>(Geometry.CaptureSamples + Geometry.PreTriggerSamples);
    return Geometry;
}

// By default errors and notes go to the message window and log lines go out under source HS4; the
// three raw buffers are sized once to RawBufferSamples.
THS4Binding::THS4Binding(std::unique_ptr<THS4Library> Library)
    : ShowError([](const QString& Text, bool Sticky) { ShowErrorMessage(Text, 0, Sticky); }),
      ShowInfo([](const QString& Text) { ShowInfoMessage(Text, false, 0); }),
      Log([](const QString& Text) { WriteLog(LogSource, Text); }), HS4Handle(std::move(Library)),
      RawV(RawBufferSamples), RawA(RawBufferSamples), RawVg(RawBufferSamples) {}

THS4Binding::~THS4Binding() = default;

bool THS4Binding::HS4Init() {
    // Cleared first so a failed or repeated init reports no instrument.
    HS4Found = false;
    try {
        return initInstrument();
    } catch (...) {
        return false;
    }
}

bool THS4Binding::initInstrument() {
    const QString FileName =
        ReadSettingString(SectionProgramm, KeyHandyscope_dll, DefaultHandyscope_dll);
    // A binding built without a library ends here as well; only a loader that exists is asked for
    // its reason.
    if (HS4Handle == nullptr || !HS4Handle->Load(FileName)) {
        // The operator learns which file; the loader's reason is for the service technician.
        if (HS4Handle != nullptr)
            Log(FileName + ": " + HS4Handle->ErrorText());
        ShowError(TranslateText(FileName + " nicht gefunden"), true);
        return false;
    }

    // A fresh entry table, so no pointer from an earlier load remains.
    HS4Entries = THS4Entries();
    // InitInstrument is looked up alone; the other entry points are bound only after the
    // instrument answered.
    HS4Entries.InitInstrument =
        reinterpret_cast<decltype(HS4Entries.InitInstrument)>(HS4Handle->Symbol("InitInstrument"));
    if (HS4Entries.InitInstrument == nullptr) {
        ShowError(FileName + ": " + TranslateText("Treiberfunktion fehlt") + " InitInstrument",
                  true);
        return false;
    }
    const std::uint16_t Status = HS4Entries.InitInstrument(InitAddress);
    if (Status == NoInstrument)
        ShowError(TranslateText("Kein HS4 gefunden."), true);
    if (Status != InstrumentOpened)
        return false;

    HS4Found = true;
    HS4BindEntryPoints();
    // Nothing ever calls a missing entry point: without one the program works without
    // oscilloscope.
    for (const THS4EntryName& Entry : HS4EntryNames)
        if (Entry.Called && HS4Handle->Symbol(Entry.Name) == nullptr) {
            HS4Found = false;
            ShowError(FileName + ": " + TranslateText("Treiberfunktion fehlt") + " " +
                          QString::fromLatin1(Entry.Name),
                      true);
            return false;
        }
    // Calibration date and serial number are kept in the public members and shown in the debug
    // note below.
    HS4Entries.GetCalibrationDate(&HS4CalDate);
    HS4Entries.GetSerialNumber(&HS4SerialNumber);

    HS4Entries.SetInstrumentConfig(InstrumentConfig);
    HS4Entries.SetMeasureMode(MeasureMode);
    HS4Entries.GetAvailableResolutions(Resolutions.data());
    HS4Entries.GetAvailableSensitivities(Sensitivities.data());
    if (DebugModus)
        ShowInfo(QStringLiteral("HS4 sn: %1 Cal.date: %2.%3.%4")
                     .arg(HS4SerialNumber)
                     .arg(HS4CalDate.Byte1)
                     .arg(HS4CalDate.Byte2)
                     .arg(HS4CalDate.Word));
    return true;
}

void THS4Binding::HS4BindEntryPoints() {
// Binds every listed entry by its own name and declared type, called or not; the Called flag
// matters only to the check in initInstrument.
#define HS4_BIND_ENTRY(Name, Type, Called)                                                         \
    HS4Entries.Name = reinterpret_cast<Type>(HS4Handle->Symbol(#Name));
    HS4_ENTRY_POINTS(HS4_BIND_ENTRY)
#undef HS4_BIND_ENTRY
}

bool THS4Binding::HS4Start() {
    if (!HS4Found)
        return false;
    // The capture is aborted before anything is reconfigured, and Started is cleared so a read
    // after a failed start uses the present settings rather than the previous capture's.
    HS4Entries.ADC_Abort();
    Started.reset();
    try {
        return startCapture();
    } catch (...) {
        return false;
    }
}

bool THS4Binding::startCapture() {
    const THS4Entries& E = HS4Entries;
    E.SetTriggerSource(Triggersource);
    E.SetTriggerMode(TriggerMode);
    // Auto ranging is switched off so the driver keeps the sensitivities set below.
    for (std::uint8_t Channel : {ChannelV, ChannelA, ChannelVg})
        E.SetAutoRanging(Channel, AutoRangingOff);
    E.SetCoupling(ChannelV, CouplingV);
    E.SetCoupling(ChannelA, CouplingA);
    E.SetCoupling(ChannelVg, CouplingVg);
    E.SetSensitivity(ChannelV, &ActiveRangeV.Sens);
    E.SetSensitivity(ChannelA, &ActiveRangeA.Sens);
    E.SetSensitivity(ChannelVg, &ActiveRangeVg.Sens);
    E.SetDcLevel(ChannelV, DcLevelV);
    E.SetDcLevel(ChannelA, DcLevelA);
    E.SetDcLevel(ChannelVg, DcLevelVg);

    // A rate above the instrument's maximum is lowered for good: the setting keeps the lower one.
    const quint32 MaxSamplerate = E.GetMaxSampleFrequency();
    if (Samplerate_Hz > MaxSamplerate)
        Samplerate_Hz = MaxSamplerate;
    E.SetSampleFrequency(&Samplerate_Hz);
    // The rate read back is the one stored in the setting and used by the geometry and the
    // read-out; a zero answer ends the start before an empty record is set up.
    Samplerate_Hz = E.GetSampleFrequency();
    if (Samplerate_Hz == 0)
        return false;

    const TCaptureGeometry Geometry = CaptureGeometry(Samplerate_Hz, SampleTime_ns, TriggerOffset);
    PreTriggerSamples = Geometry.PreTriggerSamples;
    // With the defaults the driver is asked for a record length of 300000 and 275000 post samples.
    E.SetPostSamples(0);
    E.SetRecordLength(Geometry.RecordLength);
    E.SetPostSamples(Geometry.PostSamples);
    // Whatever the driver answers, no record is read beyond the raw buffers.
    RecordSamples = static_cast<qint32>(
        std::min<std::uint32_t>(E.GetRecordLength(), static_cast<std::uint32_t>(RawBufferSamples)));

    E.SetResolution(ADCResolution);
    // Reading back stores the resolution the driver accepted in the setting.
    E.GetResolution(&ADCResolution);
    // Oversampling below 1 is stored as 1; the gate range is not captured, so the read uses the
    // present one.
    Started =
        TCaptureSettings{ActiveRangeV, ActiveRangeA, std::max(Oversampling, 1), Samplerate_Hz};
    return E.ADC_Start() == StartedStatus;
}

void THS4Binding::HS4Abort() {
    if (HS4Found)
        HS4Entries.ADC_Abort();
}

qint32 THS4Binding::HS4Status() {
    if (!HS4Found)
        return HS4StateAbsent;
    // A capture that does not run counts as idle whatever the ready flag says.
    if (HS4Entries.ADC_Running() != DriverTrue)
        return HS4StateIdle;
    return HS4Entries.ADC_Ready() == DriverTrue ? HS4StateReady : HS4StateRunning;
}

bool THS4Binding::ReadShot(TSchuss& Schuss) {
    if (!HS4Found) {
        ShowError(TranslateText(QStringLiteral("Handyscope nicht gefunden")), false);
        return false;
    }
    // No averaging is a window of one sample; the setting keeps the corrected value.
    if (Oversampling < 1)
        Oversampling = 1;
    try {
        return readRecord(Schuss);
    } catch (...) {
        return false;
    }
}

bool THS4Binding::readRecord(TSchuss& Schuss) {
    const THS4Entries& E = HS4Entries;
    // The same test HS4Status uses for HS4StateReady; otherwise nothing is copied and Schuss is
    // untouched.
    if (E.ADC_Running() != DriverTrue || E.ADC_Ready() != DriverTrue)
        return false;
    E.ADC_GetDataCh(ChannelV, RawV.data());
    E.ADC_GetDataCh(ChannelA, RawA.data());
    E.ADC_GetDataCh(ChannelVg, RawVg.data());

    TRawRecord Raw;
    Raw.V = RawV.data();
    Raw.A = RawA.data();
    Raw.Vg = RawVg.data();
    // RecordSamples is public, so it is clamped again; a negative value becomes 0.
    Raw.RecordSamples = std::clamp(RecordSamples, 0, RawBufferSamples);
    Raw.PreTriggerSamples = PreTriggerSamples;
    // Without a started capture the present ranges, averaging and rate are used; ReadShot has
    // already raised Oversampling to at least 1.
    const TCaptureSettings Capture =
        Started.value_or(TCaptureSettings{ActiveRangeV, ActiveRangeA, Oversampling, Samplerate_Hz});
    TShotSetup Setup;
    Setup.RangeV = Capture.RangeV;
    Setup.RangeA = Capture.RangeA;
    Setup.RangeVg = ActiveRangeVg;
    Setup.Oversampling = Capture.Oversampling;
    Setup.Samplerate_Hz = Capture.Samplerate_Hz;
    // The measuring window is always taken from the present settings.
    Setup.Messzeit1 = Messzeit1;
    Setup.Messzeit2 = Messzeit2;
    return EvaluateShot(Raw, Setup, Schuss);
}
