// The main chart: the shot trajectory, the axes from the scales or the operator's scaling, the
// trackers and the voltage-range box, the mode switch and the cursor read-out.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTimer>

#include <functional>

#include <qcustomplot.h>

#include "chartaxes.h"
#include "charteditor.h"
#include "series_fakes.h"
#include "shotcurve.h"
#include "thdtimer.h"
#include "tk470_fixture.h"
#include "tk470_widgets.h"
#include "ufooriginal.h"

namespace {

// Pure colours written into the settings by createDrawing. CountPixels and the colour checks
// compare them exactly, so only pixels drawn unblended in these colours count.
const QColor Rising(0, 0, 255);
const QColor Falling(255, 0, 255);

// A small shot: the current rises along the voltage and falls back.
TSchuss MakeShot(qint32 MPIndex) {
    // Six samples: the voltage rises from 0.5 to 9.0 and the current peaks at 8.0 at index 3.
    // MPIndex is where the colours split. With MPIndex 2, indices 0 and 1 are rising and 2 to 5
    // are falling.
    TSchuss Shot;
    Shot.V = {0.5, 2.0, 4.0, 6.0, 8.0, 9.0};
    Shot.I = {1.0, 3.0, 6.0, 8.0, 5.0, 2.0};
    Shot.Count = static_cast<qint32>(Shot.V.size());
    Shot.MPIndex = MPIndex;
    return Shot;
}

// Counts the pixels that equal Color exactly, across the whole image.
int CountPixels(const QImage& Image, const QColor& Color) {
    int Count = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            Count += Image.pixelColor(X, Y) == Color ? 1 : 0;
    return Count;
}

class ChartFixture : public MainWindowFixture {
protected:
    // DebugModus is a global that several tests switch on. It is saved here and restored in
    // TearDown so the tests that follow see its old value.
    void SetUp() override {
        MainWindowFixture::SetUp();
        savedDebug = DebugModus;
    }
    void TearDown() override {
        DebugModus = savedDebug;
        MainWindowFixture::TearDown();
    }

    // A window that draws the shot in every mode, in two colours of its own.
    TFoTK470& createDrawing(const QStringList& More = {}) {
        // Turns on the shot display for all three modes and stores both colours through
        // ColorToSetting. More is appended after these lines, so keys without a section header of
        // their own land in [Charteinstellungen]; the cross-hair test passes its User_ scaling
        // this way.
        QStringList Lines = {"[Charteinstellungen]",
                             "Schussanzeige_manuell=ja",
                             "Schussanzeige_oc=ja",
                             "Schussanzeige_tc=ja",
                             "Farbeansteigend=" + QString::number(ColorToSetting(Rising)),
                             "Farbeabfallend=" + QString::number(ColorToSetting(Falling))};
        writeSettings(Lines + More);
        return create();
    }

    // Counts the lines of the debug memo that begin with Start. The memo's plain text is split on
    // newlines, so a message spread over several lines counts once per line that matches.
    int debugLinesStartingWith(const QString& Start) const {
        int Count = 0;
        for (const QString& Line : window->Debugmemo->toPlainText().split(u'\n'))
            Count += Line.startsWith(Start) ? 1 : 0;
        return Count;
    }

    // Checks the range to within 1e-9, the step of the ticker, its format and the axis title. The
    // ASSERT on the ticker type leaves only this helper, not the calling test. For a scale with
    // SkalaMax 10 and Ticks 1, the tests expect -1.1 to 11.1, that is -1.1 × Ticks to SkalaMax +
    // 1.1 × Ticks.
    static void expectAxis(const QCPAxis* Axis, double Minimum, double Maximum, double Increment,
                           const QString& Format, const QString& Title) {
        EXPECT_NEAR(Axis->range().lower, Minimum, 1e-9);
        EXPECT_NEAR(Axis->range().upper, Maximum, 1e-9);
        auto Ticker = Axis->ticker().dynamicCast<TFormatTicker>();
        ASSERT_FALSE(Ticker.isNull());
        EXPECT_DOUBLE_EQ(Ticker->tickStep(), Increment);
        EXPECT_EQ(Ticker->Format(), Format);
        EXPECT_EQ(Axis->label(), Title);
    }

    bool savedDebug = false;
};

} // namespace

// Empty settings leave every display switch off. In each mode DrawShot must then add no sample,
// show no overflow arrow and leave AxesDirty set.
TEST_F(ChartFixture, WithTheDisplaySwitchesOffDrawShotChangesNothing) {
    writeSettings({});
    TFoTK470& W = create();
    ASSERT_TRUE(W.Series.AxesDirty);
    TSchuss Shot = MakeShot(3);
    Shot.OverA = Shot.OverV = true;
    // Modes 0 to 2: manual, output and transfer. AxesDirty is set again before each DrawShot, so a
    // hidden axis update in any one mode would show.
    for (int Mode = 0; Mode < 3; ++Mode) {
        W.EditBetriebsart->setCurrentIndex(Mode);
        W.Series.AxesDirty = true;
        W.DrawShot(Shot);
        EXPECT_EQ(W.SerieSchuss->Count(), 0) << Mode;
        EXPECT_FALSE(W.ShotShown);
        EXPECT_FALSE(W.OverA->isVisibleTo(&W));
        EXPECT_FALSE(W.OverV->isVisibleTo(&W));
        EXPECT_TRUE(W.Series.AxesDirty) << "no axis update";
    }
}

// Only the output mode's switch is on. The manual DrawShot must draw nothing, and the output
// DrawShot must draw all samples.
TEST_F(ChartFixture, EachModeDrawsOnlyWithItsOwnSwitch) {
    writeSettings({"[Charteinstellungen]", "Schussanzeige_oc=ja"});
    TFoTK470& W = create();
    const TSchuss Shot = MakeShot(3);
    W.EditBetriebsart->setCurrentIndex(ModeManual);
    W.DrawShot(Shot);
    EXPECT_FALSE(W.ShotShown);
    W.EditBetriebsart->setCurrentIndex(ModeOutput);
    W.DrawShot(Shot);
    EXPECT_TRUE(W.ShotShown);
    EXPECT_EQ(W.SerieSchuss->Count(), Shot.Count);
    // Switched off again: the drawn trajectory stays.
    W.EditBetriebsart->setCurrentIndex(ModeTransfer);
    W.DrawShot(MakeShot(1));
    // The second run still starts at 3, MakeShot(3)'s split, rather than MakeShot(1)'s split at 1.
    // This proves the transfer-mode DrawShot did not replace the trajectory.
    EXPECT_EQ(W.SerieSchuss->ColorRuns().at(1).First, 3);
}

TEST_F(ChartFixture, DrawShotTakesTheArraysWholeAndSplitsTheColoursAtTheMeasuringPoint) {
    TFoTK470& W = createDrawing();
    W.Series.AxesDirty = true;
    const TSchuss Shot = MakeShot(2);
    W.DrawShot(Shot);
    EXPECT_TRUE(W.ShotShown);
    EXPECT_FALSE(W.Series.AxesDirty);
    EXPECT_EQ(W.SerieSchuss->XValues().constData(), Shot.V.constData());
    EXPECT_EQ(W.SerieSchuss->YValues().constData(), Shot.I.constData());
    EXPECT_EQ(W.SerieSchuss->Count(), 6);
    // MPIndex 2 gives indices 0 and 1 the rising colour and indices 2 to 5 the falling colour.
    for (int Index = 0; Index < Shot.Count; ++Index)
        EXPECT_EQ(W.SerieSchuss->PointColor(Index), Index < 2 ? Rising : Falling) << Index;
}

TEST_F(ChartFixture, MeasuringPointAtEitherEndDrawsTheTrajectoryInOneColour) {
    TFoTK470& W = createDrawing();
    W.resize(800, 600);
    struct Case {
        qint32 MPIndex;
        QColor Shown;
        QColor Absent;
    };
    // MPIndex 0 makes every point falling, and MPIndex 6 (equal to Count) makes every point
    // rising. The rendered pixmap must then show more than 20 pixels of the one colour and none of
    // the other.
    for (const Case& Row : {Case{0, Falling, Rising}, Case{6, Rising, Falling}}) {
        W.DrawShot(MakeShot(Row.MPIndex));
        for (int Index = 0; Index < 6; ++Index)
            EXPECT_EQ(W.SerieSchuss->PointColor(Index), Row.Shown) << Row.MPIndex;
        const QImage Picture = W.XYChart->toPixmap(600, 400).toImage();
        EXPECT_GT(CountPixels(Picture, Row.Shown), 20) << Row.MPIndex;
        EXPECT_EQ(CountPixels(Picture, Row.Absent), 0) << Row.MPIndex;
    }
}

// The arrows follow each drawn shot's flags. Clearing removes the trajectory and the Kennwerte
// points but leaves the arrow of the last shot visible until the next shot is drawn.
TEST_F(ChartFixture, OverflowArrowsFollowTheShotAndStayWhenCleared) {
    TFoTK470& W = createDrawing();
    TSchuss Shot = MakeShot(3);
    Shot.OverA = true;
    W.DrawShot(Shot);
    EXPECT_TRUE(W.OverA->isVisibleTo(&W));
    EXPECT_FALSE(W.OverV->isVisibleTo(&W));
    W.SerieKennwerte->addData(1.0, 2.0);
    W.ClearShotAndKennwerte();
    EXPECT_FALSE(W.ShotShown);
    EXPECT_EQ(W.SerieSchuss->Count(), 0);
    EXPECT_TRUE(W.SerieKennwerte->data()->isEmpty());
    EXPECT_TRUE(W.OverA->isVisibleTo(&W));
    Shot.OverA = false;
    Shot.OverV = true;
    W.DrawShot(Shot);
    EXPECT_FALSE(W.OverA->isVisibleTo(&W));
    EXPECT_TRUE(W.OverV->isVisibleTo(&W));
}

// AxesDirty is cleared first so the tracker's scale is kept. Scale 3 gives -1.1 to 11.1 A, step 1,
// one decimal. The read-out uses a decimal comma, so 7.24 shows as "7,2 A". The gate read-out
// keeps its own "#0.00 V".
TEST_F(ChartFixture, CurrentScaleTenAmperesGivesItsAxisAndReadOutFormats) {
    writeSettings({});
    TFoTK470& W = create();
    W.Series.AxesDirty = false;
    W.ITracker->setValue(3);
    EXPECT_EQ(W.Series.ShownScaleA, 3);
    expectAxis(W.XYChart->yAxis, -1.1, 11.1, 1, "#0.0", "A");
    for (TValueDisplay* Display : {W.Stromcursor, W.StromKPunkt}) {
        EXPECT_EQ(Display->Decimals(), 1);
        EXPECT_EQ(Display->DisplayFormat(), "#0.0 A");
    }
    W.StromKPunkt->setValue(7.24);
    EXPECT_EQ(W.StromKPunkt->text(), "7,2 A");
    EXPECT_EQ(W.GatespannungKpunkt->DisplayFormat(), "#0.00 V");
}

// Scale_V 0's format is set to "#0.000" here. In transfer mode the voltage axis must keep "#0.00"
// from the gate scale, while SpannungKPunkt takes "#0.000" from voltage scale 0.
TEST_F(ChartFixture, TransferModeTakesTheVoltageAxisFromTheGateScale) {
    writeSettings({"[Scale_V]", "Format_00=#0.000"});
    TFoTK470& W = create();
    // The raw-value window must take the same voltage axis as the chart (title "V", maximum 22.2)
    // and the chart's current-axis title.
    TFoOriginal Raw;
    // Already in the 20 V range: the mode switch itself leaves the axes to the next update.
    W.EditBetriebsart->setCurrentIndex(ModeTransfer);
    W.UpdateAxes();
    expectAxis(W.XYChart->xAxis, -2.2, 22.2, 2, "#0.00", "V");
    EXPECT_EQ(Raw.VoltageAxis.Title, "V");
    EXPECT_NEAR(Raw.VoltageAxis.Maximum, 22.2, 1e-9);
    EXPECT_EQ(Raw.CurrentAxis.Title, W.XYChart->yAxis->label());

    W.UTracker->setValue(0);
    EXPECT_EQ(W.Series.ShownScaleV, 0);
    expectAxis(W.XYChart->xAxis, -2.2, 22.2, 2, "#0.00", "V");
    EXPECT_EQ(W.Spannungcursor->DisplayFormat(), "#0.00 V");
    EXPECT_EQ(W.SpannungKPunkt->DisplayFormat(), "#0.000 V");
    EXPECT_EQ(W.SpannungKPunkt->Decimals(), 2);

    // Leaving transfer mode, voltage scale 1 governs the axis again: -0.22 to 2.22 with step 0.2.
    W.EditBetriebsart->setCurrentIndex(ModeOutput);
    W.UTracker->setValue(1);
    expectAxis(W.XYChart->xAxis, -0.22, 2.22, 0.2, "#0.00", "V");
}

// 0 to 20 V by 2 must give -1.1 to 21.1, and 0 to 100 A by 10 must give -5.5 to 105.5, in both
// modes. ShownScaleA must not change while the operator's scaling is in force.
TEST_F(ChartFixture, UserScalingAppliesInEveryModeUntilATrackerMoves) {
    writeSettings({"[Charteinstellungen]", "User_Umin=0", "User_Umax=20", "User_UTicks=2",
                   "User_Imin=0", "User_Imax=100", "User_ITicks=10"});
    TFoTK470& W = create();
    W.Series.AxesDirty = false;
    const qint32 ShownA = W.Series.ShownScaleA;
    W.UserScaling = true;
    for (int Mode : {ModeManual, ModeTransfer}) {
        W.EditBetriebsart->setCurrentIndex(Mode);
        W.UpdateAxes();
        SCOPED_TRACE(Mode);
        EXPECT_NEAR(W.XYChart->xAxis->range().lower, -1.1, 1e-9);
        EXPECT_NEAR(W.XYChart->xAxis->range().upper, 21.1, 1e-9);
        EXPECT_NEAR(W.XYChart->yAxis->range().lower, -5.5, 1e-9);
        EXPECT_NEAR(W.XYChart->yAxis->range().upper, 105.5, 1e-9);
        EXPECT_DOUBLE_EQ(FormatTicker(W.XYChart->yAxis).tickStep(), 10);
        EXPECT_EQ(W.Series.ShownScaleA, ShownA);
    }
    EXPECT_DOUBLE_EQ(W.UserScale[3], 20);

    W.EditBetriebsart->setCurrentIndex(ModeManual);
    // Moving a tracker ends the operator's scaling and brings back scale 3's axis. The stored
    // User_ values stay on disk, so setting UserScaling again restores 105.5.
    W.ITracker->setValue(3);
    EXPECT_FALSE(W.UserScaling);
    expectAxis(W.XYChart->yAxis, -1.1, 11.1, 1, "#0.0", "A");
    EXPECT_EQ(onDisk("Charteinstellungen", "User_Umax"), "20");
    // The next OK of the axis dialog brings the stored values back.
    W.UserScaling = true;
    W.UpdateAxes();
    EXPECT_NEAR(W.XYChart->yAxis->range().upper, 105.5, 1e-9);
}

// The settings file holds decimal commas: "0,01" and "0,001" are read as 0.01 and 0.001.
TEST_F(ChartFixture, StoredScalesWithTooManyTicksAreCoarsenedWhenTheChartAppliesThem) {
    // As a hand-edited settings file may hold them: the operator's scaling and a voltage scale.
    writeSettings({"[Charteinstellungen]", "User_Umin=0", "User_Umax=1000", "User_UTicks=0,01",
                   "User_Imin=-1000000", "User_Imax=1000000", "User_ITicks=0,1", "[Scale_V]",
                   "SkalaMax_01=1000", "Ticks_01=0,001"});
    TFoTK470& W = create();
    TFoOriginal Raw;
    W.Series.AxesDirty = false;
    // Checks the step, the tick count after a replot and the MaxAxisTicks bound, and that the
    // raw-value window took the same coarsened step. For example, 1000 V by 20 gives 50 intervals
    // and so 51 ticks; 2e6 A by 50000 gives 40 intervals and so 41 ticks.
    auto ExpectBounded = [&W, &Raw](QCPAxis* Axis, double Step, int Ticks) {
        EXPECT_DOUBLE_EQ(FormatTicker(Axis).tickStep(), Step);
        W.XYChart->replot();
        EXPECT_EQ(Axis->tickVector().size(), Ticks);
        EXPECT_LE(Axis->tickVector().size(), MaxAxisTicks);
        // The raw-value window takes the step the chart ended with.
        const TAxisSettings& Taken = Axis == W.XYChart->xAxis ? Raw.VoltageAxis : Raw.CurrentAxis;
        EXPECT_DOUBLE_EQ(Taken.Increment, Step);
    };

    W.UserScaling = true;
    W.UpdateAxes();
    // 0 to 1000 V by 0.01 V: 100,001 ticks asked, every 20 V given (10 V would be 101 ticks).
    ExpectBounded(W.XYChart->xAxis, 20, 51);
    // +-1e6 A by 0.1 A: 2e7 ticks asked.
    ExpectBounded(W.XYChart->yAxis, 50000, 41);
    // The stored values stay as they are; only the axis is coarser.
    EXPECT_DOUBLE_EQ(W.UserScale[5], 0.01);
    EXPECT_EQ(onDisk("Charteinstellungen", "User_UTicks"), "0,01");

    // If the tracker already stood at 1, setValue would not change it, and the switch away from
    // the operator's scaling would never be exercised.
    ASSERT_NE(W.UTracker->value(), 1);
    W.UTracker->setValue(1);
    ASSERT_FALSE(W.UserScaling);
    // The stored scale keeps its 0.001 step; only the axis drawn from it is coarsened to 20 V.
    EXPECT_DOUBLE_EQ(ScaleV[1].Ticks, 0.001);
    ExpectBounded(W.XYChart->xAxis, 20, 51);
}

// With AxesDirty set, the axes follow the device's range. A tracker move to 3 is set back to the
// range's scale, and the update happens once: one "Skala A" line and one "Skala V" line, with the
// requested 3 logged first. After that, AxesDirty is clear and the same move takes effect.
TEST_F(ChartFixture, TrackerMoveWhileTheAxesFollowTheRangeIsSetBackOnceWithoutASecondUpdate) {
    writeSettings({});
    TFoTK470& W = create();
    DebugModus = true;
    W.Series.AxesDirty = true;
    // The scale of the current range the link reports. The ASSERT makes sure the snap-back from 3
    // can be seen.
    const qint32 RangeScale = hs4->RangeA[W.Link.RangeAIndex].ScaleIndex;
    ASSERT_NE(RangeScale, 3);
    W.ITracker->setValue(3);
    EXPECT_EQ(W.ITracker->value(), RangeScale);
    EXPECT_EQ(W.Series.ShownScaleA, RangeScale);
    EXPECT_FALSE(W.Series.AxesDirty);
    EXPECT_EQ(debugLinesStartingWith("Skala A = "), 1);
    EXPECT_EQ(debugLinesStartingWith("Skala V = "), 1);
    EXPECT_TRUE(W.Debugmemo->toPlainText().startsWith("Skala A = 3 MB A = "));

    W.ITracker->setValue(3);
    EXPECT_EQ(W.Series.ShownScaleA, 3);
    EXPECT_EQ(W.ITracker->value(), 3);
    EXPECT_EQ(debugLinesStartingWith("Skala A = "), 2);
}

// Choosing range 3 stores it and sets the shown scale, the tracker and the axis maximum. With
// Updating set, as while the window is created, only RangeVIndex follows the choice: the shown
// scale and the stored value stay at range 3's.
TEST_F(ChartFixture, VoltageRangeChoiceSetsTheScaleAndIsStoredButNotWhileCreating) {
    writeSettings({"[Betriebsart]", "MessbereichV=0"});
    TFoTK470& W = create();
    W.MessbereichV->setCurrentIndex(3);
    EXPECT_EQ(onDisk("Betriebsart", "MessbereichV"), "3");
    EXPECT_EQ(W.Series.ShownScaleV, hs4->RangeV[3].ScaleIndex);
    EXPECT_EQ(W.UTracker->value(), hs4->RangeV[3].ScaleIndex);
    const TSkala& Shown = ScaleV.at(hs4->RangeV[3].ScaleIndex);
    EXPECT_NEAR(W.XYChart->xAxis->range().upper, Shown.SkalaMax + 1.1 * Shown.Ticks, 1e-9);

    W.Updating = true;
    W.MessbereichV->setCurrentIndex(1);
    EXPECT_EQ(W.Series.RangeVIndex, 1);
    EXPECT_EQ(W.Series.ShownScaleV, hs4->RangeV[3].ScaleIndex);
    EXPECT_EQ(onDisk("Betriebsart", "MessbereichV"), "3");
}

// Space must neither open the drop-down nor change the choice, while Down still steps from 1 to 2.
// The two key handlers are also called directly: each returns true and clears the key or character
// it was given.
TEST_F(ChartFixture, SpaceNeverReachesTheRangeBoxButOtherKeysDo) {
    writeSettings({"[Betriebsart]", "MessbereichV=1"});
    TFoTK470& W = create();
    W.show();
    W.MessbereichV->setFocus();
    QKeyEvent Space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(W.MessbereichV, &Space);
    QApplication::processEvents();
    EXPECT_FALSE(W.MessbereichV->view()->isVisible());
    EXPECT_EQ(W.MessbereichV->currentIndex(), 1);
    QKeyEvent Down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(W.MessbereichV, &Down);
    EXPECT_EQ(W.MessbereichV->currentIndex(), 2);

    int Key = Qt::Key_Space;
    EXPECT_TRUE(W.MessbereichVKeyDown(Key));
    EXPECT_EQ(Key, 0);
    QChar Character(u' ');
    EXPECT_TRUE(W.MessbereichVKeyPress(Character));
    EXPECT_TRUE(Character.isNull());
}

// One row per mode. Manual enables only the load current and gate voltage. Output enables its own
// fields, the clear-at-start box and the gate voltage. Transfer enables its own fields and the
// clear box. Each mode's box is shown only in that mode.
TEST_F(ChartFixture, ModeSwitchEnablesTheFieldsOfItsMode) {
    writeSettings({});
    TFoTK470& W = create();
    struct Case {
        int Mode;
        bool Output;
        bool Transfer;
        bool Clear;
        bool Laststrom;
        bool GateSpannung;
    };
    for (const Case& Row :
         {Case{0, false, false, false, true, true}, Case{1, true, false, true, false, true},
          Case{2, false, true, true, false, false}}) {
        SCOPED_TRACE(Row.Mode);
        W.EditBetriebsart->setCurrentIndex(Row.Mode);
        W.ApplyBetriebsart();
        for (QWidget* Field : std::initializer_list<QWidget*>{W.EditStartwert_A, W.EditIncwert_A,
                                                              W.Autoinc_A, W.EditMaxStrom_A})
            EXPECT_EQ(Field->isEnabled(), Row.Output) << Field->objectName().toStdString();
        for (QWidget* Field : std::initializer_list<QWidget*>{W.EditStartwert_T, W.EditIncwert_T,
                                                              W.EditMaxStrom_T, W.EditSpannung_T})
            EXPECT_EQ(Field->isEnabled(), Row.Transfer) << Field->objectName().toStdString();
        EXPECT_EQ(W.loeschenbeimstart->isEnabled(), Row.Clear);
        EXPECT_EQ(W.editlaststrom->isEnabled(), Row.Laststrom);
        EXPECT_EQ(W.EditGateSpannung->isEnabled(), Row.GateSpannung);
        EXPECT_EQ(W.outputbox->isVisibleTo(&W), Row.Output);
        EXPECT_EQ(W.transferbox->isVisibleTo(&W), Row.Transfer);
    }
}

// Transfer mode forces range 3, disables the box, stores "3" and activates range 3's full range.
// Switching back re-enables the box but keeps range 3.
TEST_F(ChartFixture, TransferModeLocksTwentyVoltsAndLeavingItUnlocksWithTwentyVoltsKept) {
    writeSettings({"[Betriebsart]", "MessbereichV=0"});
    TFoTK470& W = create();
    W.EditBetriebsart->setCurrentIndex(ModeTransfer);
    EXPECT_EQ(W.MessbereichV->currentIndex(), 3);
    EXPECT_FALSE(W.MessbereichV->isEnabled());
    EXPECT_EQ(onDisk("Betriebsart", "MessbereichV"), "3");
    EXPECT_DOUBLE_EQ(hs4->ActiveRangeV.Fullrange, hs4->RangeV[3].Fullrange);
    W.EditBetriebsart->setCurrentIndex(ModeManual);
    EXPECT_TRUE(W.MessbereichV->isEnabled());
    EXPECT_EQ(W.MessbereichV->currentIndex(), 3);
}

// ApplyBetriebsart sets each step width from the field's value. These rows put the changes at 200
// and 800: values from 800 up step by 10, from 200 by 1, below 200 by 0.1. The increment field is
// left alone.
TEST_F(ChartFixture, StepWidthsFollowTheValuesOnlyWhenTheModeIsApplied) {
    writeSettings({});
    TFoTK470& W = create();
    struct Case {
        QDoubleSpinBox* Field;
        double Value;
        double Step;
    };
    const std::vector<Case> Rows = {{W.editlaststrom, 800, 10},
                                    {W.EditMaxStrom_A, 799.9, 1},
                                    {W.EditStartwert_A, 200, 1},
                                    {W.EditMaxStrom_T, 199.9, 0.1},
                                    {W.EditStartwert_T, 1000, 10}};
    for (const Case& Row : Rows)
        Row.Field->setValue(Row.Value);
    const double IncStep = W.EditIncwert_A->singleStep();
    W.ApplyBetriebsart();
    for (const Case& Row : Rows)
        EXPECT_DOUBLE_EQ(Row.Field->singleStep(), Row.Step)
            << Row.Field->objectName().toStdString();
    EXPECT_DOUBLE_EQ(W.EditIncwert_A->singleStep(), IncStep);

    // Setting a value alone does not change the step width: 150 keeps 10 until the mode is applied
    // again, which gives 0.1.
    W.editlaststrom->setValue(150);
    EXPECT_DOUBLE_EQ(W.editlaststrom->singleStep(), 10);
    W.ApplyBetriebsart();
    EXPECT_DOUBLE_EQ(W.editlaststrom->singleStep(), 0.1);
}

// UsedCurves is numbered from slot 1, and CurveSeries from 0. Slots 1 and 16 must show series 0
// and 15, and every other slot must hide its series.
TEST_F(ChartFixture, ModeShowsExactlyTheStoredCurves) {
    writeSettings({});
    TFoTK470& W = create();
    W.UsedCurves.reset();
    W.UsedCurves.set(1);
    W.UsedCurves.set(16);
    W.ApplyBetriebsart();
    for (int Slot = 1; Slot <= CurveSlotCount; ++Slot)
        EXPECT_EQ(W.CurveSeries[Slot - 1]->visible(), Slot == 1 || Slot == 16) << Slot;
}

// Sample 3 is at 6.0 V and 8.0 A. A move 2 px right and 1 px down of it must still pick it. Moves
// before any shot is drawn, or with the cursor off, leave CursorI at 0.
TEST_F(ChartFixture, CursorReadsTheNearestSampleOnlyWithTheCursorOnAndAShotShown) {
    TFoTK470& W = createDrawing();
    W.resize(900, 700);
    W.show();
    QApplication::processEvents();
    W.Series.AxesDirty = false;
    W.ITracker->setValue(3); // current axis up to 10 A
    W.UTracker->setValue(3); // voltage axis up to 10 V
    const TSchuss Shot = MakeShot(3);
    // Maps a sample to the chart's pixel under the axes the trackers just set.
    const auto PixelOf = [&W, &Shot](int Index) {
        return QPoint(qRound(W.XYChart->xAxis->coordToPixel(Shot.V[Index])),
                      qRound(W.XYChart->yAxis->coordToPixel(Shot.I[Index])));
    };

    W.usecursor->setChecked(true);
    W.xychartMouseMove(PixelOf(3));
    EXPECT_DOUBLE_EQ(W.CursorI, 0.0) << "no shot shown yet";

    W.DrawShot(Shot);
    W.usecursor->setChecked(false);
    EXPECT_FALSE(W.xyCursor->Active);
    EXPECT_FALSE(W.Nearestpoint->Active);
    W.xychartMouseMove(PixelOf(3));
    EXPECT_DOUBLE_EQ(W.CursorI, 0.0) << "cursor off";

    W.usecursor->setChecked(true);
    EXPECT_TRUE(W.Nearestpoint->Active);
    W.xychartMouseMove(PixelOf(3) + QPoint(2, 1));
    EXPECT_DOUBLE_EQ(W.CursorI, 8.0);
    EXPECT_DOUBLE_EQ(W.CursorV, 6.0);
    EXPECT_EQ(W.Stromcursor->text(), "8,0 A");
    EXPECT_EQ(W.Spannungcursor->text(), "6,00 V");
    EXPECT_EQ(W.Stromcursor->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(W.Spannungcursor->palette().color(QPalette::Text), QColor(Qt::blue));

    // Outside the plot area and after clearing, the read-out keeps its values.
    W.xychartMouseMove(QPoint(1, 1));
    EXPECT_DOUBLE_EQ(W.CursorI, 8.0);
    W.ClearShotAndKennwerte();
    W.xychartMouseMove(PixelOf(1));
    EXPECT_DOUBLE_EQ(W.CursorI, 8.0);
}

// Each change moves the sample's pixel. After the change, the mark and the line's end must sit on
// the sample's new pixel, and the cross-hair and the line's start must sit on the mouse's value
// coordinates. Each run first restores the size, scaling, trackers and shot, so the cases do not
// depend on each other.
TEST_F(ChartFixture, CrossHairAndMarkStayOnTheirValuesWhenTheAxesChange) {
    TFoTK470& W = createDrawing({"User_Umin=0", "User_Umax=20", "User_UTicks=2", "User_Imin=0",
                                 "User_Imax=50", "User_ITicks=5"});
    W.show();
    const TSchuss Shot = MakeShot(3);
    QCPAxis* X = W.XYChart->xAxis;
    QCPAxis* Y = W.XYChart->yAxis;
    auto* Horizontal = W.XYChart->findChild<QCPItemStraightLine*>("CursorHorizontal");
    auto* Vertical = W.XYChart->findChild<QCPItemStraightLine*>("CursorVertical");
    auto* Mark = W.XYChart->findChild<QCPItemTracer*>("NearestMark");
    auto* Line = W.XYChart->findChild<QCPItemLine*>("NearestLine");
    ASSERT_TRUE(Horizontal && Vertical && Mark && Line);
    const auto PixelOf = [X, Y](double V, double I) {
        return QPointF(X->coordToPixel(V), Y->coordToPixel(I));
    };
    // Within one pixel, measured by the Manhattan length of the difference.
    const auto Near = [](QPointF A, QPointF B) { return (A - B).manhattanLength() < 1.0; };

    struct Case {
        const char* Change;
        std::function<void()> Apply;
    };
    const Case Cases[] = {
        {"current tracker step", [&W] { W.ITracker->setValue(4); }},
        {"voltage tracker step", [&W] { W.UTracker->setValue(2); }},
        {"operator's scaling",
         [&W] {
             W.UserScaling = true;
             W.UpdateAxes();
         }},
        {"smaller window",
         [&W] {
             W.resize(700, 520);
             QApplication::processEvents();
         }},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Change);
        W.resize(900, 700);
        QApplication::processEvents();
        W.UserScaling = false;
        W.Series.AxesDirty = false;
        W.ITracker->setValue(3); // current axis up to 10 A
        W.UTracker->setValue(3); // voltage axis up to 10 V
        W.usecursor->setChecked(true);
        W.DrawShot(Shot);
        const QPoint Mouse = PixelOf(6.0, 8.0).toPoint() + QPoint(3, 2);
        W.xychartMouseMove(Mouse);
        ASSERT_DOUBLE_EQ(W.CursorV, 6.0);
        ASSERT_DOUBLE_EQ(W.CursorI, 8.0);
        // The mouse position is kept in values, not pixels, because the cross-hair must keep its
        // values through the change.
        const double MouseV = X->pixelToCoord(Mouse.x());
        const double MouseI = Y->pixelToCoord(Mouse.y());
        const QPointF MarkBefore = Mark->position->pixelPosition();

        Run.Apply();
        W.XYChart->replot();
        const QPointF Point = PixelOf(6.0, 8.0);
        // Without this ASSERT, a change that left the point in place would pass without testing
        // anything.
        ASSERT_FALSE(Near(Point, MarkBefore)) << "the change leaves the point where it was";
        EXPECT_TRUE(Mark->visible());
        EXPECT_TRUE(Near(Mark->position->pixelPosition(), Point));
        EXPECT_TRUE(Near(Line->end->pixelPosition(), Point));
        EXPECT_TRUE(Near(Line->start->pixelPosition(), PixelOf(MouseV, MouseI)));
        EXPECT_NEAR(Vertical->point1->pixelPosition().x(), X->coordToPixel(MouseV), 0.5);
        EXPECT_NEAR(Vertical->point2->pixelPosition().x(), X->coordToPixel(MouseV), 0.5);
        EXPECT_NEAR(Horizontal->point1->pixelPosition().y(), Y->coordToPixel(MouseI), 0.5);
        EXPECT_NEAR(Horizontal->point2->pixelPosition().y(), Y->coordToPixel(MouseI), 0.5);
        // The read-out names the same point as before.
        EXPECT_DOUBLE_EQ(W.CursorV, 6.0);
        EXPECT_DOUBLE_EQ(W.CursorI, 8.0);
    }
}

// Rejecting the dialog must leave the chart's colours alone. Trigger runs the editor modally, so
// the zero-delay timer fires inside its loop. There it finds the dialog as the active modal
// widget, changes three settings and accepts. Opened shows that this happened.
TEST_F(ChartFixture, ChartEditorChangesTheChartOnlyWithOk) {
    writeSettings({});
    TFoTK470& W = create();
    const QColor Before = W.XYChart->axisRect()->backgroundBrush().color();
    {
        TChartEditorDialog Editor(W.XYChart);
        EXPECT_EQ(Editor.WallColor(), Before);
        Editor.setWallColor(Qt::black);
        Editor.reject();
    }
    EXPECT_EQ(W.XYChart->axisRect()->backgroundBrush().color(), Before);

    // "Grafik Setup" opens the editor modally on the main chart.
    bool Opened = false;
    QTimer::singleShot(0, [&Opened] {
        auto* Editor = qobject_cast<TChartEditorDialog*>(QApplication::activeModalWidget());
        if (Editor == nullptr)
            return;
        Opened = true;
        Editor->setWallColor(Qt::black);
        Editor->setChartColor(Qt::darkGray);
        Editor->setGridVisible(false);
        Editor->accept();
    });
    W.Grafiksetup1->trigger();
    EXPECT_TRUE(Opened);
    // The editor's wall colour lands on the axis rectangle's background, and its chart colour on
    // ChartBackground.
    EXPECT_EQ(W.XYChart->axisRect()->backgroundBrush().color(), QColor(Qt::black));
    EXPECT_EQ(ChartBackground(W.XYChart), QColor(Qt::darkGray));
    EXPECT_FALSE(W.XYChart->xAxis->grid()->visible());
}

TEST_F(MainWindowFixture, ReadOutsTakeTheFormatOfTheScaleTheyShow) {
    // Each scale a read-out may take has a format and a unit of its own here.
    writeSettings({"[Scale_A]", "Format_03=#0.00", "Einheit_03=Amp", "[Scale_V]",
                   "Format_01=#0.000", "Einheit_01=Volt", "[Scale_Vg]", "Format=#0.0",
                   "Einheit=Vg"});
    TFoTK470& W = create();
    // Until the axes are first updated, the cursor read-outs show their design formats, which
    // group the thousands.
    EXPECT_EQ(W.Stromcursor->DisplayFormat(), ",0.000 A");
    EXPECT_EQ(W.Spannungcursor->DisplayFormat(), ",0.000 V");
    W.Stromcursor->setValue(-1234.5678);
    EXPECT_EQ(W.Stromcursor->text(), "-1.234,568 A");
    W.Spannungcursor->setValue(999.5);
    EXPECT_EQ(W.Spannungcursor->text(), "999,500 V");

    struct Case {
        TValueDisplay* Display;
        const char* Format;
        qint32 Decimals;
        const char* Text; // of -12.3456
    };
    // The current read-outs take Scale_A 03, the voltage-point read-out takes Scale_V 01, and the
    // gate read-out takes Scale_Vg in every mode. For example, -12.3456 rounds to "-12,35" with
    // "#0.00".
    const Case Current1{W.Stromcursor, "#0.00 Amp", 1, "-12,35 Amp"};
    const Case Current2{W.StromKPunkt, "#0.00 Amp", 1, "-12,35 Amp"};
    const Case Point{W.SpannungKPunkt, "#0.000 Volt", 2, "-12,346 Volt"};
    const Case Gate{W.GatespannungKpunkt, "#0.0 Vg", 2, "-12,3 Vg"};
    struct ModeCase {
        qint32 Mode;
        std::vector<Case> Rows;
    };
    for (const ModeCase& Run :
         {ModeCase{ModeManual,
                   {Current1, Current2, Point, Gate,
                    Case{W.Spannungcursor, "#0.000 Volt", 2, "-12,346 Volt"}}},
          ModeCase{ModeOutput,
                   {Current1, Current2, Point, Gate,
                    Case{W.Spannungcursor, "#0.000 Volt", 2, "-12,346 Volt"}}},
          // The transfer mode's voltage cursor shows the gate voltage.
          ModeCase{ModeTransfer,
                   {Current1, Current2, Point, Gate,
                    Case{W.Spannungcursor, "#0.0 Vg", 2, "-12,3 Vg"}}}}) {
        // The shown scales are forced to A 3 and V 1 with AxesDirty cleared, so UpdateAxes applies
        // these scales in each mode.
        W.EditBetriebsart->setCurrentIndex(Run.Mode);
        W.Series.AxesDirty = false;
        W.Series.ShownScaleA = 3;
        W.Series.ShownScaleV = 1;
        W.UpdateAxes();
        for (const Case& Row : Run.Rows) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << Run.Mode << " " << Row.Display->objectName().toStdString());
            EXPECT_EQ(Row.Display->DisplayFormat(), Row.Format);
            EXPECT_EQ(Row.Display->Decimals(), Row.Decimals);
            Row.Display->setValue(-12.3456);
            EXPECT_EQ(Row.Display->text(), Row.Text);
        }
    }
}

// The operator looks at scale 3, then the device reports range 0. With AxesDirty set, the next
// shot must bring the current axis, the tracker and StromKPunkt's format to range 0's scale.
TEST_F(ChartFixture, AShotAfterARangeChangeBringsTheAxesToTheNewRange) {
    TFoTK470& W = createDrawing();
    W.Series.AxesDirty = false;
    W.ITracker->setValue(3); // the operator looks at 10 A
    expectAxis(W.XYChart->yAxis, -1.1, 11.1, 1, "#0.0", "A");
    // The device reports the 100 A range; the oscilloscope is armed for it.
    W.Link.RangeAIndex = 0;
    W.Series.AxesDirty = true;
    const qint32 RangeScale = hs4->RangeA[0].ScaleIndex;
    ASSERT_NE(RangeScale, 3);
    const TSkala& Shown = ScaleA.at(RangeScale);
    W.DrawShot(MakeShot(3));
    QApplication::processEvents();
    expectAxis(W.XYChart->yAxis, -1.1 * Shown.Ticks, Shown.SkalaMax + 1.1 * Shown.Ticks,
               Shown.Ticks, Shown.Format, Shown.Einheit);
    EXPECT_EQ(W.ITracker->value(), RangeScale);
    EXPECT_EQ(W.StromKPunkt->DisplayFormat(), Shown.Format + " " + Shown.Einheit);
    EXPECT_FALSE(W.Series.AxesDirty);
}

TEST_F(ChartFixture, TheLineIntoTheMeasuringPointTakesTheFallingColour) {
    TFoTK470& W = createDrawing();
    // A fixed size makes the pixmap match the chart, so the coordToPixel positions point at the
    // right image pixels.
    W.XYChart->setFixedSize(600, 400);
    W.Series.AxesDirty = false;
    W.ITracker->setValue(3); // 10 A
    W.UTracker->setValue(3); // 10 V
    const TSchuss Shot = MakeShot(3);
    W.DrawShot(Shot);
    W.XYChart->replot();
    QApplication::processEvents();
    const QImage Picture = W.XYChart->toPixmap().toImage();
    ASSERT_EQ(Picture.size(), W.XYChart->size());
    // The colours found around the middle of the line from point From to point From + 1.
    const auto ColoursAroundMiddle = [&W, &Shot, &Picture](int From) {
        // The midpoint of the segment is taken in values, and a 7 × 7 pixel square around it is
        // sampled.
        const double X = (Shot.V[From] + Shot.V[From + 1]) / 2;
        const double Y = (Shot.I[From] + Shot.I[From + 1]) / 2;
        const int PixelX = qRound(W.XYChart->xAxis->coordToPixel(X));
        const int PixelY = qRound(W.XYChart->yAxis->coordToPixel(Y));
        QList<QColor> Found;
        for (int Dy = -3; Dy <= 3; ++Dy)
            for (int Dx = -3; Dx <= 3; ++Dx)
                Found.append(Picture.pixelColor(PixelX + Dx, PixelY + Dy));
        return Found;
    };
    struct Case {
        int From;
        QColor Shown;
        QColor Absent;
    };
    // With MPIndex 3, the line from point 1 to 2 is rising. The line from 2 into the measuring
    // point 3, and the line from 3 on, are falling.
    for (const Case& Row :
         {Case{1, Rising, Falling}, Case{2, Falling, Rising}, Case{3, Falling, Rising}}) {
        SCOPED_TRACE(testing::Message() << "line from point " << Row.From);
        const QList<QColor> Found = ColoursAroundMiddle(Row.From);
        EXPECT_TRUE(Found.contains(Row.Shown));
        EXPECT_FALSE(Found.contains(Row.Absent));
    }
}

// Whether the range changes by a key in the box or by code while another field has the focus, the
// focus must end on StatusLed.
TEST_F(ChartFixture, ARangeChangeGivesTheFocusToTheStatusLight) {
    writeSettings({"[Betriebsart]", "MessbereichV=1"});
    TFoTK470& W = create();
    W.show();
    QApplication::processEvents();
    struct Case {
        const char* Name;
        QWidget* FocusBefore;
        std::function<void()> Change;
        int Range;
    };
    const auto Press = [&W](int Key) {
        QKeyEvent Event(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(W.MessbereichV, &Event);
    };
    const Case Cases[] = {
        {"stepped in the range box", W.MessbereichV, [&Press] { Press(Qt::Key_Down); }, 2},
        {"chosen while typing the test name", W.editTestname,
         [&W] { W.MessbereichV->setCurrentIndex(0); }, 0},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        Row.FocusBefore->setFocus();
        ASSERT_EQ(W.focusWidget(), Row.FocusBefore);
        Row.Change();
        EXPECT_EQ(W.MessbereichV->currentIndex(), Row.Range);
        EXPECT_EQ(W.focusWidget(), W.StatusLed);
    }
}

namespace {

// Counts the main chart's paints: each full replot draws every series, the trajectory too.
class PaintCounter {
public:
    // Counts afterReplot signals. The lambda captures this, so the destructor disconnects before
    // the counter goes away while the chart lives on. Copying is deleted because a copy would not
    // own the connection that counts into the original.
    explicit PaintCounter(QCustomPlot* Chart)
        : Connection(QObject::connect(Chart, &QCustomPlot::afterReplot, [this] { ++Count; })) {}
    ~PaintCounter() { QObject::disconnect(Connection); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;
    int Count = 0;

private:
    QMetaObject::Connection Connection;
};

} // namespace

// The cases run in order on one window: the last case relies on the one before it having shown
// range 3's scale. Each shot must be painted once, on the next pass of the loop and not inside
// DrawShot, with the current axis of the range set for that pulse.
TEST_F(ChartFixture, AShotIsPaintedOnceWithTheAxesOfTheRangeItWasTakenIn) {
    TFoTK470& W = createDrawing();
    W.resize(800, 600);
    W.show();
    W.UpdateAxes();
    QCoreApplication::processEvents();
    struct Case {
        const char* Name;
        bool Armed;          // the oscilloscope was re-armed for the pulse, as before every pulse
        qint32 RangeAIndex;  // the current range the device reported for it
        bool NewCurrentAxis; // its scale differs from the one shown before
    };
    const Case Cases[] = {{"axes clean", false, 2, false},
                          {"re-armed in the same range", true, 2, false},
                          {"re-armed in a smaller range", true, 0, true},
                          {"re-armed in a larger range", true, 3, true},
                          {"the next shot in that range", true, 3, false}};
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        // The maximum shown before the shot. A change to it must happen exactly in the cases
        // marked NewCurrentAxis.
        const double ShownMaximum = W.XYChart->yAxis->range().upper;
        W.Link.RangeAIndex = Row.RangeAIndex;
        // The unarmed case clears AxesDirty, so the axis shown before stays.
        if (Row.Armed)
            W.ArmScope();
        else
            W.Series.AxesDirty = false;
        QCoreApplication::processEvents();
        PaintCounter Paints(W.XYChart);
        W.DrawShot(MakeShot(3));
        EXPECT_EQ(Paints.Count, 0) << "painted before the shot was in place";
        QCoreApplication::processEvents();
        EXPECT_EQ(Paints.Count, 1);
        EXPECT_FALSE(W.Series.AxesDirty);
        const TSkala& Scale = ScaleA.at(hs4->RangeA[Row.RangeAIndex].ScaleIndex);
        const TAxisScaling Expected = AxisFromSkala(Scale);
        EXPECT_NEAR(W.XYChart->yAxis->range().upper, Expected.Maximum, 1e-9);
        EXPECT_NEAR(W.XYChart->yAxis->range().lower, Expected.Minimum, 1e-9);
        EXPECT_EQ(W.XYChart->yAxis->range().upper != ShownMaximum, Row.NewCurrentAxis);
        EXPECT_EQ(W.ITracker->value(), hs4->RangeA[Row.RangeAIndex].ScaleIndex);
    }
}

// The cases run in sequence on one chart, each starting from what the previous case left. So "the
// same scaling again" repeats the scaling applied just before it. A change must never paint
// synchronously, must paint once on the next pass if it altered the chart, and must not paint at
// all otherwise.
TEST_F(ChartFixture, AnAxisUpdatePaintsOnceWhenItChangedTheChartAndNotAtAllOtherwise) {
    writeSettings({"[Charteinstellungen]", "User_Umin=0", "User_Umax=20", "User_UTicks=2",
                   "User_Imin=0", "User_Imax=100", "User_ITicks=10"});
    TFoTK470& W = create();
    W.resize(800, 600);
    W.show();
    W.Series.AxesDirty = false;
    W.UpdateAxes();
    QCoreApplication::processEvents();
    struct Case {
        const char* Name;
        std::function<void()> Change;
        int Paints;
        std::function<bool()> Shown; // the change is on the chart
    };
    const QColor Wall(0x20, 0x40, 0x60);
    const QColor Scope(0x60, 0x40, 0x20);
    const QColor CurrentAxis(0x10, 0x80, 0x10);
    const Case Cases[] = {
        {"nothing changed", [&W] { W.UpdateAxes(); }, 0, [] { return true; }},
        {"current tracker", [&W] { W.ITracker->setValue(3); }, 1,
         [&W] { return qAbs(W.XYChart->yAxis->range().upper - 11.1) < 1e-9; }},
        {"voltage tracker", [&W] { W.UTracker->setValue(1); }, 1,
         [&W] { return qAbs(W.XYChart->xAxis->range().upper - 2.22) < 1e-9; }},
        {"voltage range box", [&W] { W.MessbereichV->setCurrentIndex(2); }, 1,
         [&W] {
             const TSkala& Scale = ScaleV.at(W.HS4.RangeV[2].ScaleIndex);
             return qAbs(W.XYChart->xAxis->range().upper - AxisFromSkala(Scale).Maximum) < 1e-9;
         }},
        {"the operator's scaling",
         [&W] {
             W.UserScaling = true;
             W.UpdateAxes();
         },
         1, [&W] { return qAbs(W.XYChart->yAxis->range().upper - 105.5) < 1e-9; }},
        {"the same scaling again", [&W] { W.UpdateAxes(); }, 0, [] { return true; }},
        {"back to a scale",
         [&W] {
             W.UserScaling = false;
             W.Series.AxesDirty = false;
             W.Series.ShownScaleA = 3;
             W.UpdateAxes();
         },
         1, [&W] { return qAbs(W.XYChart->yAxis->range().upper - 11.1) < 1e-9; }},
        {"label format only",
         [&W] {
             // Only the format of scale 3 changes, and scale 3 is the one shown after "back to a
             // scale", so the axis range stays the same.
             ScaleA[3].Format = QStringLiteral("#0.00");
             W.UpdateAxes();
         },
         1, [&W] { return FormatTicker(W.XYChart->yAxis).Format() == "#0.00"; }},
        {"axis title only",
         [&W] {
             ScaleA[3].Einheit = QStringLiteral("Amp");
             W.UpdateAxes();
         },
         1, [&W] { return W.XYChart->yAxis->label() == "Amp"; }},
        {"wall colour",
         [&] {
             W.FarbeWall = ColorToSetting(Wall);
             W.UpdateAxes();
         },
         1, [&] { return ChartBackground(W.XYChart) == Wall; }},
        {"back wall colour",
         [&] {
             W.Farbescope = ColorToSetting(Scope);
             W.UpdateAxes();
         },
         1, [&] { return W.XYChart->axisRect()->backgroundBrush().color() == Scope; }},
        {"current axis colour",
         [&] {
             W.FarbeASkala = ColorToSetting(CurrentAxis);
             W.UpdateAxes();
         },
         1, [&] { return W.XYChart->yAxis->tickLabelColor() == CurrentAxis; }},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        QCoreApplication::processEvents();
        PaintCounter Paints(W.XYChart);
        Row.Change();
        EXPECT_EQ(Paints.Count, 0) << "painted at once, not with the next pass of the loop";
        QCoreApplication::processEvents();
        EXPECT_EQ(Paints.Count, Row.Paints);
        EXPECT_TRUE(Row.Shown());
    }
}

// A "Replot = ... ms" line must appear only once a shot's paint has actually run, and not for a
// paint of the axes alone.
TEST_F(ChartFixture, TheDebugTraceGivesTheTimeOfEachShotsPaint) {
    TFoTK470& W = createDrawing();
    W.show();
    DebugModus = true;
    W.DrawShot(MakeShot(3));
    EXPECT_EQ(debugLinesStartingWith("Replot = "), 0) << "not painted yet";
    QCoreApplication::processEvents();
    ASSERT_EQ(debugLinesStartingWith("Replot = "), 1);
    const QString Line = W.Debugmemo->toPlainText().split(u'\n').last();
    EXPECT_TRUE(Line.startsWith("Replot = ") && Line.endsWith(" ms")) << Line.toStdString();
    // A paint of the axes alone is no shot's paint.
    W.Series.AxesDirty = false;
    W.ITracker->setValue(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(debugLinesStartingWith("Replot = "), 1);
    W.DrawShot(MakeShot(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(debugLinesStartingWith("Replot = "), 2);
}

namespace {

// The window's oscilloscope with a capture ready, for one evaluation by the window's own poll.
struct ReadyScope : TSeriesScope {
    // The window's real scope serves the range and scale lookups. Status starts at 3, the value
    // the test sets before the window's poll. ReadShot sets it to 1, the value the test uses while
    // it arms the pulse.
    TSeriesScope& Real;
    quint8 Status = 3;
    bool FailAfterDrawing = false;
    explicit ReadyScope(TSeriesScope& R) : Real(R) {}
    bool HS4Init() override { return true; }
    bool HS4Start() override { return true; }
    quint8 HS4Status() override { return Status; }
    // Each read gives MakeShot(3) with Ic 5 and Vce 6. The two doubles passed in are ignored.
    bool ReadShot(TSchuss& Schuss, double, double) override {
        Status = 1;
        Schuss = MakeShot(3);
        Schuss.Ic = 5.0;
        Schuss.Vce = 6.0;
        return true;
    }
    void ActivateRanges(qint32 V, qint32 A) override { Real.ActivateRanges(V, A); }
    qint32 ScaleIndexV(qint32 I) const override { return Real.ScaleIndexV(I); }
    qint32 ScaleIndexA(qint32 I) const override { return Real.ScaleIndexA(I); }
    // Asked for the stop condition, after the shot was drawn.
    double FullrangeV(qint32 I) const override {
        // An exception thrown here stands for an evaluation that fails after the shot was already
        // drawn.
        if (FailAfterDrawing)
            throw std::runtime_error("range table unreadable");
        return Real.FullrangeV(I);
    }
    qint32 Messpunkt_Offset() const override { return Real.Messpunkt_Offset(); }
};

} // namespace

// Within the window's poll, the drawn shot must not be painted during the series' pause (Wait),
// nor before the poll returns. It must be painted once on the next pass of the loop, even when
// another handler draws it again in the pause or the evaluation throws.
TEST_F(ChartFixture, AShotThePollDrewIsPaintedAfterThePollNotInItsPause) {
    TFoTK470& W = createDrawing();
    W.show();
    W.EditBetriebsart->setCurrentIndex(ModeOutput);
    QCoreApplication::processEvents();
    seriestest::FakeDevice Device;
    ReadyScope Scope(W.SeriesScope);
    W.Series.Attach(&W, &Device, &Scope, W.Schuss.get());
    struct Case {
        const char* Name;
        bool DrawnInThePause; // another handler draws the shown shot again meanwhile
        bool FailAfterDrawing;
    };
    for (const Case& Row :
         {Case{"evaluated", false, false}, Case{"drawn again meanwhile", true, false},
          Case{"evaluation fails after drawing", false, true}}) {
        SCOPED_TRACE(Row.Name);
        // A pulse of the running series: only a capture of its own gives a point and a next step.
        W.Series.Wait = [](quint16) {};
        // The series is started once and keeps running across the cases. The very large
        // MaxSetpointI keeps the stop condition from ending it.
        if (!W.Series.SeriesRunning) {
            W.Series.StartStopSeries();
            W.Series.MaxSetpointI = 100000;
        }
        W.Series.ProgtimerTimer();
        Device.Answered = true;
        Scope.Status = 1;
        W.Series.ParameterAnswerParsed();
        ASSERT_EQ(W.Series.CaptureState(), TSeriesController::TCapture::Armed);
        QCoreApplication::processEvents();
        PaintCounter Paints(W.XYChart);
        int PaintsInPause = -1;
        // Wait records the paint count during the pause. If Wait is never reached, as in the
        // failing case, the count stays at -1.
        W.Series.Wait = [&](quint16) {
            if (Row.DrawnInThePause)
                W.DrawShot(*W.Schuss);
            QCoreApplication::processEvents();
            PaintsInPause = Paints.Count;
        };
        Scope.Status = 3;
        Scope.FailAfterDrawing = Row.FailAfterDrawing;
        if (Row.FailAfterDrawing)
            EXPECT_ANY_THROW(W.ADCTimerTimer());
        else
            W.ADCTimerTimer();
        // The timers are stopped so that processing events below does not start another poll or
        // pulse.
        W.ADCTimer->setEnabled(false);
        W.Progtimer->setEnabled(false);
        EXPECT_EQ(W.SerieSchuss->Count(), 6) << "the shot was drawn";
        EXPECT_EQ(PaintsInPause, Row.FailAfterDrawing ? -1 : 0);
        EXPECT_EQ(Paints.Count, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(Paints.Count, 1);
    }
    // Outside the poll a shot is painted with the next pass of the loop, as before.
    PaintCounter Paints(W.XYChart);
    W.DrawShot(MakeShot(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(Paints.Count, 1);
}
