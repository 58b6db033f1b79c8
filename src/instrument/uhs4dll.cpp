#include "uhs4dll.h"

namespace {

constexpr double BuiltInVgSens = 8.0;
constexpr double BuiltInVgFullrange = 20.0;
constexpr quint8 BuiltInCoupling = 1;

} // namespace

void TActiveRange::takeFrom(const TMessbereich& Range) {
    Sens = Range.Sens;
    Offset = Range.Offset;
    ZeroCounts = Range.ZeroCounts;
    Fullrange = Range.Fullrange;
}

TRangeTable BuiltInRangeV() {
    // Sens, ZeroCounts, ScaleIndex, Offset, Fullrange
    return {{{1.0, 0, 1, 0.0, 2.0},
             {2.0, 0, 2, 0.0, 4.0},
             {4.0, 0, 3, 0.0, 10.0},
             {8.0, 0, 4, 0.0, 20.0}}};
}

TRangeTable BuiltInRangeA() {
    return {{{8.0, 0, 8, 0.0, 100.0},
             {8.0, 0, 9, 0.0, 200.0},
             {8.0, 0, 11, 0.0, 400.0},
             {8.0, 0, 11, 0.0, 800.0}}};
}

TActiveRange BuiltInActiveRangeVg() {
    TActiveRange Range;
    Range.Sens = BuiltInVgSens;
    Range.Fullrange = BuiltInVgFullrange;
    return Range;
}

TRangeTable RangeV = BuiltInRangeV();
TRangeTable RangeA = BuiltInRangeA();
TActiveRange ActiveRangeV;
TActiveRange ActiveRangeA;
TActiveRange ActiveRangeVg = BuiltInActiveRangeVg();

quint8 DcLevelV = DefaultDcLevel;
quint8 DcLevelA = DefaultDcLevel;
quint8 DcLevelVg = DefaultDcLevel;
quint8 CouplingV = BuiltInCoupling;
quint8 CouplingA = BuiltInCoupling;
quint8 CouplingVg = BuiltInCoupling;

qint32 Messpunkt_Offset = DefaultMesspunkt_Offset;
quint32 Samplerate_Hz = DefaultSamplerate_Hz;
quint32 SampleTime_ns = DefaultSampleTime_ns;
qint32 Oversampling = DefaultOversampling;
quint8 Triggersource = DefaultTriggersource;
quint8 TriggerMode = DefaultTriggerMode;
quint32 TriggerOffset = DefaultTriggerOffset;
quint8 ADCResolution = DefaultADCResolution;

qint32 RecordSamples = 0;
qint32 PreTriggerSamples = 0;
double Messzeit1 = 0.0;
double Messzeit2 = 0.0;
bool DeviceCalibrated = false;
bool HS4Found = false;
THS4Entries HS4Entries;

void ResetOscilloscopeBinding() {
    RangeV = BuiltInRangeV();
    RangeA = BuiltInRangeA();
    ActiveRangeV = TActiveRange();
    ActiveRangeA = TActiveRange();
    ActiveRangeVg = BuiltInActiveRangeVg();
    DcLevelV = DcLevelA = DcLevelVg = DefaultDcLevel;
    CouplingV = CouplingA = CouplingVg = BuiltInCoupling;
    Messpunkt_Offset = DefaultMesspunkt_Offset;
    Samplerate_Hz = DefaultSamplerate_Hz;
    SampleTime_ns = DefaultSampleTime_ns;
    Oversampling = DefaultOversampling;
    Triggersource = DefaultTriggersource;
    TriggerMode = DefaultTriggerMode;
    TriggerOffset = DefaultTriggerOffset;
    ADCResolution = DefaultADCResolution;
    RecordSamples = PreTriggerSamples = 0;
    Messzeit1 = Messzeit2 = 0.0;
    DeviceCalibrated = false;
    HS4Found = false;
    HS4Entries = THS4Entries();
}

void HS4Abort() {
    if (HS4Found && HS4Entries.ADC_Abort != nullptr)
        HS4Entries.ADC_Abort();
}
