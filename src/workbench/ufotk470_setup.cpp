// The setup dialog and the axis-scale dialog of the main window: what they are filled with, and
// what happens with their values.

#include "ufotk470.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <qcustomplot.h>

#include "chartaxes.h"
#include "charteditor.h"
#include "qnlib_ini.h"
#include "ufoaxis.h"
#include "ufoscopesetup.h"
#include "ufotk470_keys.h"
#include "ufotk470_scales.h"

using namespace tk470keys;

namespace {

// Decimals handed to WriteSettingFloat for the user scale: one for the current values, two for the
// voltage values.
constexpr qint32 CurrentDecimals = 1;
constexpr qint32 VoltageDecimals = 2;

} // namespace

// Copies HS4's acquisition parameters, the chart colours and the shot-display flags into a
// TScopeSetupValues and lets ExecuteScopeSetup edit it in place. Every field is then taken back
// unconditionally. After that the axes are redrawn, the values written to the settings and a shown
// shot redrawn. The scope is armed last, after HS4 already holds the new sampling values.
void TFoTK470::RunSetup() {
    // Colours changed in the chart editor are offered in the dialog and kept.
    Farbescope = ColorToSetting(XYChart->axisRect()->backgroundBrush().color());
    // FarbeWall keeps its previous value when the chart reports no valid background colour.
    if (const QColor Chart = ChartBackground(XYChart); Chart.isValid())
        FarbeWall = ColorToSetting(Chart);
    TScopeSetupValues Values;
    // HS4 keeps these as unsigned while the dialog works on signed fields; they are cast back on
    // return.
    Values.Samplerate_Hz = static_cast<qint32>(HS4.Samplerate_Hz);
    Values.SampleTime_ns = static_cast<qint32>(HS4.SampleTime_ns);
    Values.Oversampling = HS4.Oversampling;
    Values.TriggerOffset = static_cast<qint32>(HS4.TriggerOffset);
    Values.Farbeansteigend = Farbeansteigend;
    Values.Farbeabfallend = Farbeabfallend;
    Values.FarbeVSkala = FarbeVSkala;
    Values.FarbeVgSkala = FarbeVgSkala;
    Values.FarbeASkala = FarbeASkala;
    Values.FarbeTSkala = FarbeTSkala;
    Values.Farbescope = Farbescope;
    Values.FarbeWall = FarbeWall;
    Values.FarbeCursor = FarbeCursor;
    Values.Schussanzeige_manuell = Schussanzeige_manuell;
    Values.Schussanzeige_oc = Schussanzeige_oc;
    Values.Schussanzeige_tc = Schussanzeige_tc;
    // Values is edited in place; nothing in this method checks how the dialog ended.
    ExecuteScopeSetup(Values);
    HS4.Samplerate_Hz = static_cast<quint32>(Values.Samplerate_Hz);
    HS4.SampleTime_ns = static_cast<quint32>(Values.SampleTime_ns);
    HS4.Oversampling = Values.Oversampling;
    HS4.TriggerOffset = static_cast<quint32>(Values.TriggerOffset);
    Farbeansteigend = Values.Farbeansteigend;
    Farbeabfallend = Values.Farbeabfallend;
    FarbeVSkala = Values.FarbeVSkala;
    FarbeVgSkala = Values.FarbeVgSkala;
    FarbeASkala = Values.FarbeASkala;
    FarbeTSkala = Values.FarbeTSkala;
    Farbescope = Values.Farbescope;
    FarbeWall = Values.FarbeWall;
    FarbeCursor = Values.FarbeCursor;
    Schussanzeige_manuell = Values.Schussanzeige_manuell;
    Schussanzeige_oc = Values.Schussanzeige_oc;
    Schussanzeige_tc = Values.Schussanzeige_tc;

    // UpdateAxes picks up the scale colours just copied back.
    UpdateAxes();
    // Stored also when the dialog was closed without OK.
    WriteSettingInteger(SectionBetriebsart, KeyTriggerOffset, Values.TriggerOffset);
    WriteSettingInteger(SectionBetriebsart, KeySamplerate_Hz, Values.Samplerate_Hz);
    WriteSettingInteger(SectionBetriebsart, KeySampleTime_ns, Values.SampleTime_ns);
    WriteSettingInteger(SectionBetriebsart, KeyOversampling, Values.Oversampling);
    WriteSettingInteger(SectionCharteinstellungen, KeyFarbeansteigend, Farbeansteigend);
    WriteSettingInteger(SectionCharteinstellungen, KeyFarbeabfallend, Farbeabfallend);
    WriteSettingInteger(SectionCharteinstellungen, KeyFarbeVSkala, FarbeVSkala);
    WriteSettingInteger(SectionCharteinstellungen, KeyFarbeVgSkala, FarbeVgSkala);
    WriteSettingInteger(SectionCharteinstellungen, KeyFarbeASkala, FarbeASkala);
    WriteSettingInteger(SectionCharteinstellungen, KeyFarbeTSkala, FarbeTSkala);
    WriteSettingInteger(SectionCharteinstellungen, KeyFarbescope, Farbescope);
    WriteSettingInteger(SectionCharteinstellungen, KeyFarbeWall, FarbeWall);
    WriteSettingInteger(SectionCharteinstellungen, KeyFarbeCursor, FarbeCursor);
    WriteSettingBool(SectionCharteinstellungen, KeySchussanzeige_manuell, Schussanzeige_manuell);
    WriteSettingBool(SectionCharteinstellungen, KeySchussanzeige_oc, Schussanzeige_oc);
    WriteSettingBool(SectionCharteinstellungen, KeySchussanzeige_tc, Schussanzeige_tc);
    // A shown shot is redrawn so the new colours and display flags apply to it.
    if (ShotShown)
        DrawShot(*Schuss);
    ArmScope();
}

// Builds defaults from the user scale when it is on, otherwise from the shown current and voltage
// rows. Stored settings override those defaults, and the result becomes UserScale even when the
// dialog is missing or cancelled. Only an accepted dialog writes the settings and switches
// UserScaling on.
void TFoTK470::EditAxisScales(QChar Axis) {
    TUserScale Defaults;
    if (UserScaling) {
        // Both use the order Imax, Imin, ITicks, Umax, Umin, UTicks.
        Defaults = {UserScale[0], UserScale[1], UserScale[2],
                    UserScale[3], UserScale[4], UserScale[5]};
    } else {
        // An out-of-range shown index is held at the nearer end, so -1 picks row 0 and 7 picks row
        // 4, and at never throws.
        const TSkala& Voltage =
            ScaleV.at(std::clamp<qint32>(Series.ShownScaleV, 0, ScaleVCount - 1));
        const TSkala& Current =
            ScaleA.at(std::clamp<qint32>(Series.ShownScaleA, 0, ScaleACount - 1));
        // With ShownScaleA 3 and ShownScaleV 1 the defaults are 10 A, 0, tick 1 and 2 V, 0, tick
        // 0.2; both minimums start at zero.
        Defaults = {Current.SkalaMax, 0.0, Current.Ticks, Voltage.SkalaMax, 0.0, Voltage.Ticks};
    }
    const QString& Section = SectionCharteinstellungen;
    TUserScale Scale;
    Scale.Imax = ReadSettingFloat(Section, KeyUser_Imax, Defaults.Imax);
    Scale.Imin = ReadSettingFloat(Section, KeyUser_Imin, Defaults.Imin);
    Scale.ITicks = ReadSettingFloat(Section, KeyUser_ITicks, Defaults.ITicks);
    Scale.Umax = ReadSettingFloat(Section, KeyUser_Umax, Defaults.Umax);
    Scale.Umin = ReadSettingFloat(Section, KeyUser_Umin, Defaults.Umin);
    Scale.UTicks = ReadSettingFloat(Section, KeyUser_UTicks, Defaults.UTicks);
    // Refreshed from the settings before the dialog runs, so this change stays even when the
    // dialog is cancelled.
    UserScale = {Scale.Imax, Scale.Imin, Scale.ITicks, Scale.Umax, Scale.Umin, Scale.UTicks};
    if (FoAxisSetup == nullptr)
        return;

    const QScreen* Screen = QGuiApplication::primaryScreen();
    // Without a primary screen an empty size is passed on.
    const QSize ScreenSize = Screen != nullptr ? Screen->size() : QSize();
    FoAxisSetup->move(
        AxisDialogPosition(QCursor::pos(), FoAxisSetup->ShownSize(), ScreenSize, Axis));
    // The dialog also gets the tick steps the y and x axes are using now.
    FoAxisSetup->Fill(Scale, FormatTicker(XYChart->yAxis).tickStep(),
                      FormatTicker(XYChart->xAxis).tickStep());
    (Axis == u'U' ? FoAxisSetup->EditUMax : FoAxisSetup->editimax)->setFocus();
    // Cancel leaves the settings and UserScaling as they were.
    if (FoAxisSetup->exec() != QDialog::Accepted)
        return;
    const TUserScale Taken = FoAxisSetup->Values();
    WriteSettingFloat(Section, KeyUser_Imax, CurrentDecimals, Taken.Imax);
    WriteSettingFloat(Section, KeyUser_Imin, CurrentDecimals, Taken.Imin);
    WriteSettingFloat(Section, KeyUser_ITicks, CurrentDecimals, Taken.ITicks);
    WriteSettingFloat(Section, KeyUser_Umax, VoltageDecimals, Taken.Umax);
    WriteSettingFloat(Section, KeyUser_Umin, VoltageDecimals, Taken.Umin);
    WriteSettingFloat(Section, KeyUser_UTicks, VoltageDecimals, Taken.UTicks);
    UserScaling = true;
    // The axes use the values as stored, with their decimals.
    UserScale = {ReadSettingFloat(Section, KeyUser_Imax, Taken.Imax),
                 ReadSettingFloat(Section, KeyUser_Imin, Taken.Imin),
                 ReadSettingFloat(Section, KeyUser_ITicks, Taken.ITicks),
                 ReadSettingFloat(Section, KeyUser_Umax, Taken.Umax),
                 ReadSettingFloat(Section, KeyUser_Umin, Taken.Umin),
                 ReadSettingFloat(Section, KeyUser_UTicks, Taken.UTicks)};
    UpdateAxes();
}
