// Creation of the main window: every setting the window works with is read here, in a fixed
// order, so that a settings file that went through one start holds all of them.

#include "ufotk470.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include <qcustomplot.h>

#include "qninit.h"
#include "qnlib_ini.h"
#include "qnlib_str.h"
#include "qnlib_translator.h"
#include "thdtimer.h"
#include "tk470_widgets.h"
#include "ufotk470_keys.h"
#include "ufotk470_scales.h"

using namespace tk470keys;

namespace {

// A timer interval from section Betriebsart. A negative value falls back to the default: as zero
// it would let the timer tick back to back.
quint32 DelaySetting(const QString& Key, quint32 Default) {
    // The setting is read as signed so a negative entry can be detected: a stored -1 gives
    // Default, while 0 and 250 are returned as they are.
    const qint32 Value = ReadSettingInteger(SectionBetriebsart, Key, static_cast<qint32>(Default));
    return Value < 0 ? Default : static_cast<quint32>(Value);
}

// Bounds of the window until the start sequence restores the stored ones.
constexpr int CreationLeft = 0;
constexpr int CreationTop = 0;
constexpr int CreationWidth = 640;
constexpr int CreationHeight = 480;
// The highest voltage range index; it is also the range used when the settings file holds none.
constexpr int VoltageRangeMax = RangeCount - 1;
constexpr qint32 ByteMask = 0xFF;
// Mode value that leaves the mode selector without a selection.
constexpr qint32 NoModeSelected = -1;

quint8 ReadSettingByte(const QString& Section, const QString& Key, quint8 Default) {
    // Only the low eight bits survive: a stored 300 reads as 44 (300 & 255) and -1 reads as 255.
    return static_cast<quint8>(ReadSettingInteger(Section, Key, Default) & ByteMask);
}

// A default scale index that the axes can use: inside the scale table.
qint32 ReadScaleIndex(const QString& Section, int Range, qint32 Default, int TableSize) {
    // Clamping keeps the index usable for the scale table: with TableSize 8, a stored 12 becomes 7
    // and -3 becomes 0; TableSize must be at least 1.
    const qint32 Index = ReadSettingInteger(Section, SeriesKey(KeyScalePrefix, Range), Default);
    return std::clamp<qint32>(Index, 0, TableSize - 1);
}

// Window is the tracker's background, and Highlight gets the gutter colour; without
// setAutoFillBackground the Window colour would not be painted.
void ColorTracker(QSlider* Tracker, qint32 Gutter, qint32 Color) {
    QPalette Colors = Tracker->palette();
    Colors.setColor(QPalette::Window, ColorFromSetting(Color));
    Colors.setColor(QPalette::Highlight, ColorFromSetting(Gutter));
    Tracker->setPalette(Colors);
    Tracker->setAutoFillBackground(true);
}

} // namespace

void TFoTK470::FormCreate() {
    // A first start writes back a few hundred defaults here: one save at the end, not one each.
    const TSettingsBatch SettingsBatch;
    // Run state is reset first; Updating stays true while the widgets are filled below and is
    // cleared only just before the startup timer is enabled.
    Series.InAcquisition = false;
    Series.Paused = false;
    Link.GAnswered = false;
    Updating = true;
    Saved = true;
    Link.RxBuffer.clear();

    move(CreationLeft, CreationTop);
    resize(CreationWidth, CreationHeight);

    // The current range index is fixed at 2 and not read from the settings; its table entry
    // becomes the active current range further down.
    Link.RangeAIndex = 2;
    // The highest voltage range is a default only, replaced after the scales are read by the
    // stored range clamped to the valid indices.
    Series.RangeVIndex = VoltageRangeMax;
    HS4.Oversampling = DefaultOversampling;
    Series.SeriesRunning = false;
    Series.StepCount = 0;

    setWindowTitle(TranslateText(ProductInfo));

    ShotShown = false;
    JpegImage = std::make_unique<QImage>();

    // The order matters: the name switch is read before ReadSeriesTitlesAndColors, which uses it,
    // and MaximalStrom and Use_Risetime are read before the spin-box limits and the rise-time
    // fields at the end depend on them.
    ReadTestFolder();
    Kennliniennamenspeichern = ReadSettingBool(SectionBetriebsart, KeyKennliniennamenspeichern,
                                               DefaultKennliniennamenspeichern);
    ReadSeriesTitlesAndColors();
    MaximalStrom = ReadSettingFloat(SectionBetriebsart, KeyMaximalStrom, DefaultMaximalStrom);
    ReadOperatingParameters();
    ReadProgramSwitches();
    ReadModeAndSeriesValues();
    // The chart colours, including FarbeVSkala, FarbeASkala and FarbeWall, must be read before the
    // trackers are coloured below.
    ReadChartSettings();

    // The scale tables are read before ReadRangeScaleDefaults because their sizes bound the
    // per-range scale indices, and before the trackers get their maxima from the same counts.
    ReadScaleA();
    // A stored range above VoltageRangeMax becomes VoltageRangeMax and a negative one becomes 0,
    // so the voltage range table can be indexed with it below.
    Series.RangeVIndex =
        std::clamp<qint32>(ReadSettingInteger(SectionBetriebsart, KeyMessbereichV, VoltageRangeMax),
                           0, VoltageRangeMax);
    ReadScaleV();
    UTracker->setMaximum(ScaleVCount - 1);
    ColorTracker(UTracker, FarbeVSkala, FarbeWall);
    ITracker->setMaximum(ScaleACount - 1);
    ColorTracker(ITracker, FarbeASkala, FarbeWall);
    ReadScaleVg();

    // ReadRangeScaleDefaults overwrites each range's default scale index with the stored one,
    // clamped to its table.
    HS4.DeviceCalibrated = false;
    ReadRangeScaleDefaults();

    // ShownScaleA holds a valid index before GetScaleAIndex supplies the real one; AxesDirty makes
    // the first shot that is shown rebuild the axes in DrawShot.
    Series.ShownScaleA = 0;
    HS4.ActiveRangeA.takeFrom(HS4.RangeA[Link.RangeAIndex]);
    Series.AxesDirty = true;
    Series.ShownScaleA = GetScaleAIndex();
    // ShownScaleV comes from the stored range's scale index, which ReadScaleIndex already kept
    // inside the voltage table.
    Series.ShownScaleV = HS4.RangeV[Series.RangeVIndex].ScaleIndex;
    HS4.ActiveRangeV.takeFrom(HS4.RangeV[Series.RangeVIndex]);

    // The shot object must exist before the window can be used, as the raw-value button
    // dereferences it; ClearShotAndKennwerte then empties the chart and marks no shot as shown.
    Schuss = std::make_unique<TSchuss>();
    UserScaling = false;
    ClearShotAndKennwerte();

    // FillCurveList empties and hides every stored curve, and the title field then starts with the
    // first curve's name read above.
    FillCurveList();
    EditKennlinienNr->setValue(1);
    EditKennlinientitle->setText(ChartSeries(FirstCurveSeries)->name());

    // Updating is cleared before the startup timer is enabled, so the timer's work finds the
    // window fully read.
    Updating = false;
    Startuptimer->setEnabled(true);

    // The cursor tools follow the cursor checkbox read in ReadProgramSwitches and use the same
    // colour and line setting that UpdateAxes applies later.
    xyCursor->Active = usecursor->isChecked();
    Nearestpoint->Active = usecursor->isChecked();
    xyCursor->PenColor = ColorFromSetting(FarbeCursor);
    Nearestpoint->PenColor = ColorFromSetting(FarbeCursor);
    Nearestpoint->DrawLine = true;

    // The maxima are set after the stored values were loaded into these fields, and QDoubleSpinBox
    // clamps a current value above a new maximum, so a stored current above MaximalStrom is shown
    // as MaximalStrom.
    for (QDoubleSpinBox* Edit :
         {editlaststrom, EditMaxStrom_A, EditMaxStrom_T, EditStartwert_A, EditStartwert_T})
        Edit->setMaximum(MaximalStrom);

    // Only the rise-time widgets are hidden; their stored value has still been read into
    // EditAnstieg.
    if (!Use_Risetime) {
        EditAnstieg->hide();
        LabelAnstieg->hide();
        LabelAnstiegEinheit->hide();
    }
}

void TFoTK470::ReadTestFolder() {
    // When nothing is stored, the test folder is a date-named folder under DataPath, so DataPath
    // must already be set.
    const QString Default = DataPath + u'/' + DateToYYYYMMDD(QDateTime::currentDateTime());
    const QString Stored =
        ReadSettingString(SectionProgramm, KeyLetzterVersuchsPfad, Default).trimmed();
    QString Folder;
    QString Name;
    // If the stored path cannot be split, both fields are emptied rather than left as they were.
    if (SplitPath(Stored, Folder, Name)) {
        testpfad->setText(Folder);
        // The whole name, not SplitPath's first 30 characters: it is the folder the test's files
        // are in, and a shorter one would send the next save into a new folder.
        editTestname->setText(Stored.mid(Folder.size() + 1));
    } else {
        testpfad->setText(QString());
        editTestname->setText(QString());
    }
}

// Each series keeps its current name unless stored names are switched on; its colour is always
// read, with the current colour as the default.
void TFoTK470::ReadSeriesTitlesAndColors() {
    for (int Index = 0; Index < ChartSeriesCount; ++Index) {
        QCPCurve* Curve = ChartSeries(Index);
        if (Kennliniennamenspeichern)
            Curve->setName(ReadSettingString(SectionCharteinstellungen,
                                             SeriesKey(KeyNamePrefix, Index), Curve->name()));
        SetSeriesColor(Index,
                       ReadSettingInteger(SectionCharteinstellungen,
                                          SeriesKey(KeyFarbePrefix, Index), SeriesColor(Index)));
    }
}

// Link.FromDevice is set only while the operating edits are filled and is cleared again right
// after.
void TFoTK470::ReadOperatingParameters() {
    Link.FromDevice = true;
    EditGateSpannung->setValue(
        ReadSettingFloat(SectionBetriebsart, KeyGatespannung, EditGateSpannung->value()));
    EditGateStrom->setValue(
        ReadSettingInteger(SectionBetriebsart, KeyGateStrom, EditGateStrom->value()));
    editlaststrom->setValue(ReadSettingInteger(SectionBetriebsart, KeyLastStrom,
                                               static_cast<qint32>(editlaststrom->value())));
    editLastdauer->setValue(
        ReadSettingInteger(SectionBetriebsart, KeyLastdauer, editLastdauer->value()));
    EditAnstieg->setValue(
        ReadSettingInteger(SectionBetriebsart, KeyAnstiegdauer, EditAnstieg->value()));
    IniWertebeiStart =
        ReadSettingBool(SectionBetriebsart, KeyIniWertebeiStart, DefaultIniWertebeiStart);
    Link.FromDevice = false;

    HS4.TriggerOffset = static_cast<quint32>(ReadSettingInteger(
        SectionBetriebsart, KeyTriggerOffset, static_cast<qint32>(HS4.TriggerOffset)));
    HS4.TriggerMode = ReadSettingByte(SectionBetriebsart, KeyTriggerMode, HS4.TriggerMode);
    HS4.Triggersource = ReadSettingByte(SectionBetriebsart, KeyTriggersource, HS4.Triggersource);
    HS4.ADCResolution = ReadSettingByte(SectionBetriebsart, KeyADCResolution, HS4.ADCResolution);
    HS4.SampleTime_ns = static_cast<quint32>(ReadSettingInteger(
        SectionBetriebsart, KeySampleTime_ns, static_cast<qint32>(HS4.SampleTime_ns)));
    // Kept in the file for older set-ups; the acquisition does not use it.
    ReadSettingFloat(SectionBetriebsart, KeySampleTimeFaktor, DefaultSampleTimeFaktor);
    HS4.Samplerate_Hz = static_cast<quint32>(ReadSettingInteger(
        SectionBetriebsart, KeySamplerate_Hz, static_cast<qint32>(HS4.Samplerate_Hz)));
    HS4.Oversampling = ReadSettingInteger(SectionBetriebsart, KeyOversampling, HS4.Oversampling);
    HS4.Messpunkt_Offset =
        ReadSettingInteger(SectionBetriebsart, KeyMesspunkt_Offset, HS4.Messpunkt_Offset);
}

void TFoTK470::ReadProgramSwitches() {
    Use_Risetime = ReadSettingBool(SectionProgramm, KeyUse_Risetime, DefaultUse_Risetime);
    Link.Use_Risetime = Use_Risetime;
    SpeichernalsJPG = ReadSettingBool(SectionProgramm, KeySpeichernalsJPG, DefaultSpeichernalsJPG);
    SpeichernSofort = ReadSettingBool(SectionProgramm, KeySpeichernSofort, DefaultSpeichernSofort);
    Kommentareingeben =
        ReadSettingBool(SectionProgramm, KeyKommentareingeben, DefaultKommentareingeben);
    usecursor->setChecked(ReadSettingBool(SectionProgramm, KeyUseCursor, DefaultUseCursor));
    loeschenbeimstart->setChecked(
        ReadSettingBool(SectionProgramm, KeyAutoloeschen, DefaultAutoloeschen));
    EndeOhneSpeichern =
        ReadSettingBool(SectionProgramm, KeyEndeOhneSpeichern, DefaultEndeOhneSpeichern);
    Fullscreen = ReadSettingBool(SectionProgramm, KeyFullscreen, DefaultFullscreen);

    // Each device error digit gets its own text, which falls back to DefaultDeviceErrorText for
    // that digit.
    for (int Digit = 0; Digit < DeviceErrorDigits; ++Digit)
        Link.DeviceErrorTexts[Digit] =
            ReadSettingString(SectionFehlercodes, KeyFehlertextPrefix + QString::number(Digit),
                              DefaultDeviceErrorText(Digit));

    // A default-constructed TDevicePortSettings gives the fallback for each port key separately,
    // so a file that lacks only one key keeps the other stored values.
    const TDevicePortSettings Defaults;
    TDevicePortSettings& DevicePortSettings = Link.DevicePortSettings;
    DevicePortSettings.Port = ReadSettingString(SectionCOMPort, KeyPort, Defaults.Port);
    DevicePortSettings.Baudrate =
        ReadSettingInteger(SectionCOMPort, KeyBaudrate, Defaults.Baudrate);
    DevicePortSettings.Datenbits =
        ReadSettingInteger(SectionCOMPort, KeyDatenbits, Defaults.Datenbits);
    DevicePortSettings.Stopbits = ReadSettingString(SectionCOMPort, KeyStopbits, Defaults.Stopbits);
    DevicePortSettings.Parity = ReadSettingString(SectionCOMPort, KeyParity, Defaults.Parity);
    DevicePortSettings.MGAdresse =
        ReadSettingString(SectionCOMPort, KeyMGAdresse, Defaults.MGAdresse);

    // The auto-increment checkbox decides whether the curve number field is shown and whether the
    // Speichern1 action is enabled.
    KLSchar->setChecked(ReadSettingBool(SectionProgramm, KeyAutoTraceInc, DefaultAutoTraceInc));
    EditKennlinienNr->setVisible(KLSchar->isChecked());
    Speichern1->setEnabled(KLSchar->isChecked());
}

void TFoTK470::ReadModeAndSeriesValues() {
    // With three modes in the selector, a stored 5 leaves the selection unchanged, while -1 clears
    // it.
    const qint32 Mode = ReadSettingInteger(SectionBetriebsart, KeyBetriebsart, ModeManual);
    // A stored mode the selector does not hold leaves it as it is; -1 clears the selection.
    if (Mode == NoModeSelected || (Mode >= 0 && Mode < EditBetriebsart->count()))
        EditBetriebsart->setCurrentIndex(Mode);

    // Each timer keeps its current interval when the key is missing or negative.
    ParamTimer->setInterval(DelaySetting(KeyVerstelldelay, ParamTimer->Interval()));
    Progtimer->setInterval(DelaySetting(KeyTimerdelay, Progtimer->Interval()));

    Autoinc_A->setChecked(
        ReadSettingBool(SectionBetriebsart, KeyAutomatik_autoinc, Autoinc_A->isChecked()));
    // Each spin box is paired with its key and falls back to the value it already holds.
    struct FloatEdit {
        QDoubleSpinBox* Edit;
        const QString& Key;
    };
    for (const FloatEdit& Entry : {FloatEdit{EditIncwert_A, KeyAutomatik_IncWert},
                                   FloatEdit{EditStartwert_A, KeyAutomatik_StartWert},
                                   FloatEdit{EditMaxStrom_A, KeyAutomatik_MaxStrom},
                                   FloatEdit{EditIncwert_T, KeyTransfer_IncWert},
                                   FloatEdit{EditStartwert_T, KeyTransfer_StartWert},
                                   FloatEdit{EditMaxStrom_T, KeyTransfer_MaxStrom},
                                   FloatEdit{EditSpannung_T, KeyTransfer_Spannung}})
        Entry.Edit->setValue(ReadSettingFloat(SectionBetriebsart, Entry.Key, Entry.Edit->value()));
}

// The colours are kept as integers and turned into QColor by ColorFromSetting when they are
// applied.
void TFoTK470::ReadChartSettings() {
    const QString& Section = SectionCharteinstellungen;
    Transfer_abbrechen_STrom =
        ReadSettingBool(Section, KeyTransfer_abbrechen_STrom, DefaultTransfer_abbrechen_STrom);
    FarbeCursor = ReadSettingInteger(Section, KeyFarbeCursor, DefaultFarbeCursor);
    Farbeansteigend = ReadSettingInteger(Section, KeyFarbeansteigend, DefaultAxisAndTraceColor);
    Farbeabfallend = ReadSettingInteger(Section, KeyFarbeabfallend, DefaultAxisAndTraceColor);
    FarbeVSkala = ReadSettingInteger(Section, KeyFarbeVSkala, DefaultAxisAndTraceColor);
    FarbeVgSkala = ReadSettingInteger(Section, KeyFarbeVgSkala, DefaultAxisAndTraceColor);
    FarbeASkala = ReadSettingInteger(Section, KeyFarbeASkala, DefaultAxisAndTraceColor);
    FarbeTSkala = ReadSettingInteger(Section, KeyFarbeTSkala, DefaultAxisAndTraceColor);
    Farbescope = ReadSettingInteger(Section, KeyFarbescope, DefaultFarbescope);
    FarbeWall = ReadSettingInteger(Section, KeyFarbeWall, DefaultFarbeWall);
    Schussanzeige_manuell =
        ReadSettingBool(Section, KeySchussanzeige_manuell, DefaultSchussanzeige);
    Schussanzeige_oc = ReadSettingBool(Section, KeySchussanzeige_oc, DefaultSchussanzeige);
    Schussanzeige_tc = ReadSettingBool(Section, KeySchussanzeige_tc, DefaultSchussanzeige);
    // Series 1 already got its colour in ReadSeriesTitlesAndColors; this key is read later, so it
    // wins over that series' own colour key.
    SetSeriesColor(1, ReadSettingInteger(Section, KeyFarbeaKennlinie, SeriesColor(1)));
}

// The three DC levels and the per-range default scale indices for current and voltage are read
// here, each index kept inside its scale table.
void TFoTK470::ReadRangeScaleDefaults() {
    HS4.DcLevelA = ReadSettingByte(SectionADC_A, KeyDC, HS4.DcLevelA);
    for (int Range = 0; Range < RangeCount; ++Range)
        HS4.RangeA[Range].ScaleIndex =
            ReadScaleIndex(SectionADC_A, Range, HS4.RangeA[Range].ScaleIndex, ScaleACount);
    HS4.DcLevelV = ReadSettingByte(SectionADC_V, KeyDC, HS4.DcLevelV);
    for (int Range = 0; Range < RangeCount; ++Range)
        HS4.RangeV[Range].ScaleIndex =
            ReadScaleIndex(SectionADC_V, Range, HS4.RangeV[Range].ScaleIndex, ScaleVCount);
    // RangeVIndex was clamped before this call, so the range box is never given an index past
    // VoltageRangeMax.
    MessbereichV->setCurrentIndex(Series.RangeVIndex);
    HS4.DcLevelVg = ReadSettingByte(SectionADC_VG, KeyDC, HS4.DcLevelVg);
}

// Every stored curve is emptied and hidden and the curve counters are reset; the list box offers
// the series from index 1 on, so series 0 is never listed.
void TFoTK470::FillCurveList() {
    ChartListBox1->clear();
    for (QCPCurve* Curve : CurveSeries) {
        Curve->data()->clear();
        Curve->setVisible(false);
    }
    CurveNr = 0;
    UsedCurves.reset();
    for (int Index = 1; Index < ChartSeriesCount; ++Index)
        ChartListBox1->addSeries(ChartSeries(Index)->name(), ChartSeries(Index));
    ChartListBox1->update();
}
