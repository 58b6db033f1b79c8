// The end of the program: the exit path that stores the settings, and the close handlers that
// refuse every other way out.

#include "ufotk470.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>

#include <qcustomplot.h>

#include "qninit.h"
#include "qnlib_delay.h"
#include "qnlib_eingabe.h"
#include "qnlib_ini.h"
#include "qnlib_translator.h"
#include "thdtimer.h"
#include "ufotk470_keys.h"

using namespace tk470keys;

namespace {

// Time for events already under way (port data, parameter ticks) to run out before the port
// closes.
constexpr quint16 ExitSettleMs = 500;
// These are the decimal places written for the series edits, the voltage calibration and the
// current calibration.
constexpr qint32 SeriesValueDecimals = 2;
constexpr qint32 VoltageCalibrationDecimals = 4;
constexpr qint32 CurrentCalibrationDecimals = 1;
const QString ExitQuestionText = QStringLiteral("Beenden ohne Speichern ?");

// Each range gets two keys made of Prefix, the range index and a suffix. With prefix ADC_V, range
// 0 writes ADC_V0_Fullrange and ADC_V0_Offset.
void WriteCalibration(const QString& Prefix, const TRangeTable& Table, qint32 Decimals) {
    for (int Range = 0; Range < RangeCount; ++Range) {
        const QString Key = Prefix + QString::number(Range);
        WriteSettingFloat(SectionKalibrierwerte, Key + QStringLiteral("_Fullrange"), Decimals,
                          Table[Range].Fullrange);
        WriteSettingFloat(SectionKalibrierwerte, Key + QStringLiteral("_Offset"), Decimals,
                          Table[Range].Offset);
    }
}

} // namespace

void TFoTK470::ExitBtnClick() {
    StoreSettingsAndClose();
}

// ProgramClosing is set before the wait, so a click arriving during it returns at once, and
// closeEvent accepts only from then on. The order is to abort the device, stop both timers, let
// running events finish, close the port, write the settings and then close.
void TFoTK470::StoreSettingsAndClose(TExitQuestion Question) {
    // A repeated End or exit click arrives inside the exit's own wait: the exit already runs.
    if (ProgramClosing)
        return;
    if (Question == TExitQuestion::Ask && UnsavedDataShown()) {
        const QString Text = TranslateText(ExitQuestionText);
        // A set ExitQuestionHandler replaces the library question.
        const bool Leave = ExitQuestionHandler() ? ExitQuestionHandler()(Text) : AskYesNo(Text);
        // The system ended the session while the question was open: that exit has run.
        if (!Leave || ProgramClosing)
            return;
    }
    ProgramClosing = true;
    HS4.HS4Abort();
    for (TThreadedTimer* Timer : {ADCTimer, Progtimer}) {
        Timer->setEnabled(false);
        // Clearing OnTimer as well means a tick that is already queued finds no handler.
        Timer->OnTimer = nullptr;
    }
    Wait(ExitSettleMs);
    Link.ClosePort();
    WriteExitSettings();
    close();
}

// The batch groups all writes below, and CloseSettings at the end writes them once.
void TFoTK470::WriteExitSettings() {
    // One save for all of them; closing the store below is that save.
    const TSettingsBatch SettingsBatch;
    for (int Index = 0; Index < ChartSeriesCount; ++Index) {
        // Names are written only when that option is on. Colours are written for every series.
        if (Kennliniennamenspeichern)
            WriteSettingString(SectionCharteinstellungen, SeriesKey(KeyNamePrefix, Index),
                               ChartSeries(Index)->name());
        WriteSettingInteger(SectionCharteinstellungen, SeriesKey(KeyFarbePrefix, Index),
                            SeriesColor(Index));
    }

    WriteSettingInteger(SectionBetriebsart, KeyTriggerOffset,
                        static_cast<qint32>(HS4.TriggerOffset));
    WriteSettingInteger(SectionBetriebsart, KeyTriggerMode, HS4.TriggerMode);
    WriteSettingInteger(SectionBetriebsart, KeyTriggerSourceWritten, HS4.Triggersource);
    WriteSettingInteger(SectionBetriebsart, KeySampleTime_ns,
                        static_cast<qint32>(HS4.SampleTime_ns));
    WriteSettingInteger(SectionBetriebsart, KeySamplerate_Hz,
                        static_cast<qint32>(HS4.Samplerate_Hz));
    WriteSettingInteger(SectionBetriebsart, KeyOversamplingWritten, HS4.Oversampling);

    WriteSettingBool(SectionProgramm, KeySpeichernalsJPG, SpeichernalsJPG);
    WriteSettingBool(SectionProgramm, KeyUseCursor, usecursor->isChecked());
    WriteSettingInteger(SectionCharteinstellungen, KeyFarbeCursor, FarbeCursor);

    WriteSettingInteger(SectionBetriebsart, KeyBetriebsart, GetBetriebsart());
    WriteSettingBool(SectionBetriebsart, KeyAutomatik_autoinc, Autoinc_A->isChecked());
    // Key refers to the key constants. Each edit's value is written with two decimals.
    struct FloatEdit {
        const QString& Key;
        QDoubleSpinBox* Edit;
    };
    for (const FloatEdit& Entry : {FloatEdit{KeyAutomatik_IncWert, EditIncwert_A},
                                   FloatEdit{KeyAutomatik_StartWert, EditStartwert_A},
                                   FloatEdit{KeyAutomatik_MaxStrom, EditMaxStrom_A},
                                   FloatEdit{KeyTransfer_IncWert, EditIncwert_T},
                                   FloatEdit{KeyTransfer_StartWert, EditStartwert_T},
                                   FloatEdit{KeyTransfer_MaxStrom, EditMaxStrom_T},
                                   FloatEdit{KeyTransfer_Spannung, EditSpannung_T}})
        WriteSettingFloat(SectionBetriebsart, Entry.Key, SeriesValueDecimals, Entry.Edit->value());

    // Without a complete calibration answer in this run the tables hold nominal values, or a
    // part of a short answer: the device's values stored before are kept.
    if (HS4.DeviceCalibrated) {
        // The current tables use four decimals for voltage and one for current. The gate voltage
        // writes only its active range.
        WriteCalibration(QStringLiteral("ADC_V"), HS4.RangeV, VoltageCalibrationDecimals);
        WriteCalibration(QStringLiteral("ADC_A"), HS4.RangeA, CurrentCalibrationDecimals);
        WriteSettingFloat(SectionKalibrierwerte, QStringLiteral("ADC_Vg_Fullrange"),
                          VoltageCalibrationDecimals, HS4.ActiveRangeVg.Fullrange);
        WriteSettingFloat(SectionKalibrierwerte, QStringLiteral("ADC_Vg_Offset"),
                          VoltageCalibrationDecimals, HS4.ActiveRangeVg.Offset);
    }

    WriteSettingInteger(SectionBetriebsart, KeyMessbereichV, Series.RangeVIndex);
    WriteSettingBool(SectionProgramm, KeyAutoTraceInc, KLSchar->isChecked());

    // Chart is the section name, shortened for the colour and shot-display keys below.
    const QString& Chart = SectionCharteinstellungen;
    WriteSettingInteger(Chart, KeyFarbeansteigend, Farbeansteigend);
    WriteSettingInteger(Chart, KeyFarbeabfallend, Farbeabfallend);
    WriteSettingInteger(Chart, KeyFarbeVSkala, FarbeVSkala);
    WriteSettingInteger(Chart, KeyFarbeVgSkala, FarbeVgSkala);
    WriteSettingInteger(Chart, KeyFarbeASkala, FarbeASkala);
    WriteSettingInteger(Chart, KeyFarbeTSkala, FarbeTSkala);
    WriteSettingInteger(Chart, KeyFarbescope, Farbescope);
    WriteSettingInteger(Chart, KeyFarbeWall, FarbeWall);
    WriteSettingInteger(Chart, KeyFarbeaKennlinie, SeriesColor(1));
    WriteSettingBool(Chart, KeySchussanzeige_manuell, Schussanzeige_manuell);
    WriteSettingBool(Chart, KeySchussanzeige_oc, Schussanzeige_oc);
    WriteSettingBool(Chart, KeySchussanzeige_tc, Schussanzeige_tc);

    // Writes the file once more and releases the store.
    CloseSettings();
}

// Closing is allowed only once StoreSettingsAndClose has set ProgramClosing.
bool TFoTK470::FormCloseQuery() {
    return ProgramClosing;
}

// Releases the shot and JPEG image objects, stores the window's geometry and emits Closed.
void TFoTK470::FormClose() {
    Schuss.reset();
    JpegImage.reset();
    const QRect Bounds = geometry();
    SaveFormBounds(FormKeyFoTk470, BoundsRect(Bounds));
    emit Closed();
}

// The window button and any other close are refused until the exit path has run. Only
// StoreSettingsAndClose's own close() gets through.
void TFoTK470::closeEvent(QCloseEvent* Event) {
    if (!FormCloseQuery()) {
        Event->ignore();
        return;
    }
    FormClose();
    Event->accept();
}
