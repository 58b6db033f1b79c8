// The main chart: the shot trajectory, the axes from the scale tables or the operator's own
// scaling, the chart colours, the trackers and the voltage-range box that follow the axes.

#include "ufotk470.h"

#include <QComboBox>
#include <QSlider>

#include <qcustomplot.h>

#include <exception>

#include "chartaxes.h"
#include "charteditor.h"
#include "qnlib_ini.h"
#include "qnlib_str.h"
#include "shotcurve.h"
#include "tk470_widgets.h"
#include "ufooriginal.h"
#include "ufotk470_keys.h"
#include "ufotk470_scales.h"

using namespace tk470keys;

namespace {

constexpr int ScaleVDecimalsTrace = 4;
constexpr int ScaleADecimalsTrace = 1;
constexpr int UserScaleDecimals = 6;
constexpr int ReplotDecimalsTrace = 1;

// The six values of the operator's scaling in the order of UserScale.
const std::array<const QString*, 6> UserScaleKeys = {&KeyUser_Imax, &KeyUser_Imin, &KeyUser_ITicks,
                                                     &KeyUser_Umax, &KeyUser_Umin, &KeyUser_UTicks};
enum UserScaleIndex { UserImax, UserImin, UserITicks, UserUmax, UserUmin, UserUTicks };

void SetTitleAndLabelColor(QCPAxis* Axis, const QColor& Color) {
    Axis->setLabelColor(Color);
    Axis->setTickLabelColor(Color);
}

void ColorTrackerBackground(QSlider* Tracker, const QColor& Color) {
    QPalette Colors = Tracker->palette();
    Colors.setColor(QPalette::Window, Color);
    Tracker->setPalette(Colors);
    Tracker->setAutoFillBackground(true);
}

TAxisSettings AxisSettingsOf(const QCPAxis* Axis, const TFormatTicker& Ticker) {
    return {Axis->label(), Axis->range().lower, Axis->range().upper, Ticker.tickStep(),
            Ticker.Format()};
}

// What the axis update sets on the chart's picture. The chart is drawn again only when this
// changed: every pulse re-arms the oscilloscope and so asks for an axis update, and painting the
// same axes again would only show the previous shot once more.
struct TAxisLook {
    QCPRange Range;
    bool Formatted = false;
    double Increment = 0.0;
    QString Format;
    QString Label;
    QColor LabelColor;
    QColor TickLabelColor;

    bool operator==(const TAxisLook&) const = default;
};

struct TChartLook {
    TAxisLook Voltage;
    TAxisLook Current;
    QBrush Wall;
    QColor Chart;

    bool operator==(const TChartLook&) const = default;
};

TAxisLook AxisLookOf(const QCPAxis* Axis) {
    TAxisLook Look;
    Look.Range = Axis->range();
    Look.Label = Axis->label();
    Look.LabelColor = Axis->labelColor();
    Look.TickLabelColor = Axis->tickLabelColor();
    if (const auto Ticker = Axis->ticker().dynamicCast<TFormatTicker>()) {
        Look.Formatted = true;
        Look.Increment = Ticker->tickStep();
        Look.Format = Ticker->Format();
    }
    return Look;
}

TChartLook ChartLookOf(QCustomPlot* Chart) {
    return {AxisLookOf(Chart->xAxis), AxisLookOf(Chart->yAxis),
            Chart->axisRect()->backgroundBrush(), ChartBackground(Chart)};
}

} // namespace

void TFoTK470::DrawShot(const TSchuss& Shot) {
    const qint32 Mode = GetBetriebsart();
    const bool Shown = (Mode == ModeManual && Schussanzeige_manuell) ||
                       (Mode == ModeOutput && Schussanzeige_oc) ||
                       (Mode == ModeTransfer && Schussanzeige_tc);
    if (!Shown)
        return;
    if (Series.AxesDirty) {
        UpdateAxes();
        Series.AxesDirty = false;
    }
    try {
        // Points before the measuring point rise, the rest falls; the arrays are shared whole.
        SerieSchuss->setColorRuns({{0, ColorFromSetting(Farbeansteigend)},
                                   {Shot.MPIndex, ColorFromSetting(Farbeabfallend)}});
        SerieSchuss->setValues(Shot.V, Shot.I, Shot.Count);
    } catch (...) {
        // A shot that cannot be shown leaves the chart as it was; the arrows still tell.
    }
    ShotShown = true;
    OverA->setVisible(Shot.OverA);
    OverV->setVisible(Shot.OverV);
    // One repaint, once the poll that evaluated the shot is done; an axis change above joins it.
    ShotPaintPending = true;
    QueueChartPaint();
}

void TFoTK470::QueueChartPaint() {
    if (InPoll)
        ChartPaintDeferred = true;
    else
        XYChart->replot(QCustomPlot::rpQueuedReplot);
}

void TFoTK470::TraceShotPaint() {
    if (!ShotPaintPending)
        return;
    ShotPaintPending = false;
    AddDebugLine(QStringLiteral("Replot = ") +
                 FloatToFixedText(XYChart->replotTime(), ReplotDecimalsTrace) +
                 QStringLiteral(" ms"));
}

void TFoTK470::ClearShotAndKennwerte() {
    SerieSchuss->clearValues();
    SerieKennwerte->data()->clear();
    PointsNotStored = false;
    HideNearestMark();
    XYChart->replot();
    ShotShown = false;
}

void TFoTK470::ShowRawIfVisible(TSchuss& Shot) {
    if (FoOriginal != nullptr && FoOriginal->isVisible())
        FoOriginal->ShowShot(Shot);
}

void TFoTK470::UpdateAxes() {
    std::exception_ptr Failure;
    try {
        const TChartLook Shown = ChartLookOf(XYChart);
        AddDebugLine(QStringLiteral("Skala A = ") + QString::number(Series.ShownScaleA) +
                     QStringLiteral(" MB A = ") +
                     FloatToFixedText(HS4.ActiveRangeA.Fullrange, ScaleADecimalsTrace));
        AddDebugLine(QStringLiteral("Skala V = ") + QString::number(Series.ShownScaleV) +
                     QStringLiteral(" MB V = ") +
                     FloatToFixedText(HS4.ActiveRangeV.Fullrange, ScaleVDecimalsTrace));
        usecursorChange();
        for (TChartTool* Tool : {xyCursor, Nearestpoint})
            Tool->PenColor = ColorFromSetting(FarbeCursor);
        Nearestpoint->DrawLine = true;
        ApplyChartColors();

        const bool Transfer = GetBetriebsart() == ModeTransfer;
        const TSkala& VoltageScale = Transfer ? ScaleVg : ScaleV.at(Series.ShownScaleV);
        TAxisScaling Voltage;
        TAxisScaling Current;
        if (UserScaling) {
            for (size_t Index = 0; Index < UserScaleKeys.size(); ++Index)
                UserScale[Index] = ReadSettingFloat(SectionCharteinstellungen,
                                                    *UserScaleKeys[Index], UserScale[Index]);
            Voltage = AxisFromUser(UserScale[UserUmin], UserScale[UserUmax], UserScale[UserUTicks]);
            Current = AxisFromUser(UserScale[UserImin], UserScale[UserImax], UserScale[UserITicks]);
        } else {
            Series.ShownScaleA = GetScaleAIndex();
            Series.AxesDirty = false;
            Voltage = AxisFromSkala(VoltageScale);
            Current = AxisFromSkala(ScaleA.at(Series.ShownScaleA));
        }
        const TSkala& CurrentScale = ScaleA.at(Series.ShownScaleA);
        ApplyAxisScaling(XYChart->xAxis, Voltage, VoltageScale.Format);
        XYChart->xAxis->setLabel(VoltageScale.Einheit);
        ApplyAxisScaling(XYChart->yAxis, Current, CurrentScale.Format);
        XYChart->yAxis->setLabel(CurrentScale.Einheit);
        ApplyReadOutFormats();

        if (FoOriginal != nullptr)
            FoOriginal->TakeAxes(AxisSettingsOf(XYChart->xAxis, FormatTicker(XYChart->xAxis)),
                                 AxisSettingsOf(XYChart->yAxis, FormatTicker(XYChart->yAxis)));
        // Queued, so a shot drawn right after is painted in the same pass.
        if (ChartLookOf(XYChart) != Shown)
            QueueChartPaint();
    } catch (...) {
        Failure = std::current_exception();
    }
    TrackerUpdating = true;
    ITracker->setValue(Series.ShownScaleA);
    UTracker->setValue(Series.ShownScaleV);
    TrackerUpdating = false;
    if (Failure)
        std::rethrow_exception(Failure);
}

void TFoTK470::ApplyChartColors() {
    // The chart has no side walls; the back wall is the plot area.
    XYChart->axisRect()->setBackground(ColorFromSetting(Farbescope));
    SetChartBackground(XYChart, ColorFromSetting(FarbeWall));
    ColorTrackerBackground(UTracker, ColorFromSetting(FarbeWall));
    ColorTrackerBackground(ITracker, ColorFromSetting(FarbeWall));
    SetTitleAndLabelColor(XYChart->xAxis, ColorFromSetting(FarbeVSkala));
    SetTitleAndLabelColor(XYChart->yAxis, ColorFromSetting(FarbeASkala));
}

void TFoTK470::ApplyReadOutFormats() {
    auto Apply = [](TValueDisplay* Display, const TSkala& Scale) {
        Display->setDecimals(Scale.Decimals);
        Display->setDisplayFormat(ReadOutFormat(Scale));
    };
    const bool Transfer = GetBetriebsart() == ModeTransfer;
    Apply(Spannungcursor, Transfer ? ScaleVg : ScaleV.at(Series.ShownScaleV));
    Apply(SpannungKPunkt, ScaleV.at(Series.ShownScaleV));
    Apply(GatespannungKpunkt, ScaleVg);
    Apply(Stromcursor, ScaleA.at(Series.ShownScaleA));
    Apply(StromKPunkt, ScaleA.at(Series.ShownScaleA));
}

bool TFoTK470::MessbereichVKeyDown(int& Key) {
    // Space starts and stops the series; it never opens or steps the range box.
    if (Key != Qt::Key_Space)
        return false;
    Key = 0;
    return true;
}

bool TFoTK470::MessbereichVKeyPress(QChar& Key) {
    if (Key != u' ')
        return false;
    Key = QChar();
    return true;
}

void TFoTK470::UTrackerChange() {
    if (TrackerUpdating)
        return;
    UserScaling = false;
    Series.ShownScaleV = UTracker->value();
    UpdateAxes();
}

void TFoTK470::ITrackerChange() {
    if (TrackerUpdating)
        return;
    UserScaling = false;
    Series.ShownScaleA = ITracker->value();
    UpdateAxes();
}

void TFoTK470::xychartClickAxis(QCPAxis* Axis) {
    if (Axis == XYChart->yAxis)
        EditAxisScales(u'I');
    else if (Axis == XYChart->xAxis)
        EditAxisScales(u'U');
}

void TFoTK470::Grafiksetup1Click() {
    ShowChartEditor();
}

void TFoTK470::ShowChartEditor() {
    ChartEditor->Chart = XYChart;
    TChartEditorDialog Editor(ChartEditor->Chart, this);
    Editor.exec();
}
