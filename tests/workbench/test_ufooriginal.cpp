// The raw-value window: the shot's three waveforms over time, the measuring-point markers, the
// axes taken from the main chart, the menu and check-box switches and its settings.

#include "tk470_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QTimer>

#include <cmath>
#include <limits>

#include <qcustomplot.h>

#include "chartaxes.h"
#include "charteditor.h"
#include "ufooriginal.h"

namespace {

// A shot of Count samples over LastTime ms with recognisable values at every index.
TSchuss MakeShot(qint32 Count, double LastTime, qint32 MPIndex) {
    TSchuss Shot;
    Shot.Count = Count;
    Shot.LastTime = LastTime;
    Shot.MPIndex = MPIndex;
    for (qint32 Index = 0; Index < Count; ++Index) {
        // Times are spread evenly from 0 to LastTime; std::max keeps a one-sample shot from
        // dividing by zero and puts it at t = 0. With Count 10 and LastTime 1.0, t[9] = 1.0 * 9 /
        // 9 = 1.0.
        Shot.t.append(LastTime * Index / std::max(1, Count - 1));
        // Each channel's value is its base plus the index, so the value at the measuring point
        // reveals which sample the marker took: index 5 gives V 105, I 15 and Vg 6.
        Shot.V.append(100.0 + Index);
        Shot.I.append(10.0 + Index);
        Shot.Vg.append(1.0 + Index);
    }
    return Shot;
}

// One mouse event on the chart, as the window system hands it on.
void SendMouse(QWidget* Chart, QEvent::Type Type, QPoint At, Qt::MouseButton Button,
               Qt::MouseButtons Held) {
    // The event carries both the local point and its global position; sendEvent delivers it at
    // once, so the chart has acted on it when the call returns.
    QMouseEvent Event(Type, QPointF(At), Chart->mapToGlobal(QPointF(At)), Button, Held,
                      Qt::NoModifier);
    QApplication::sendEvent(Chart, &Event);
}

class RawValueWindowTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // Empty settings are written before create(), so the windows start without a stored
        // Urwertchart section.
        writeSettings({});
        create();
        original = std::make_unique<TFoOriginal>();
        original->show();
    }
    void TearDown() override {
        // The raw-value window is destroyed before the fixture's own teardown runs.
        original.reset();
        MainWindowFixture::TearDown();
    }
    // The time axis and the three value axes, by what they show.
    std::vector<std::pair<const char*, QCPAxis*>> shownAxes() const {
        QCustomPlot* Chart = original->UrwertChart;
        // The order of these pairs matters: tests store one entry per axis while walking this list
        // and later match them by index in a second walk.
        return {{"time", Chart->xAxis},
                {"voltage", Chart->yAxis},
                {"current", Chart->yAxis2},
                {"gate voltage", original->GateAxis}};
    }
    std::unique_ptr<TFoOriginal> original;
};

} // namespace

TEST_F(RawValueWindowTest, MarkersOnlyForAMeasuringPointInsideTheRecord) {
    struct Case {
        qint32 MPIndex;
        int Points;
    };
    // Indices 1 to 9 lie inside a ten-sample shot and get one marker point each. Index 0 counts as
    // no measuring point, and index 10 is past the last sample.
    for (const Case& Run : {Case{0, 0}, Case{1, 1}, Case{5, 1}, Case{9, 1}, Case{10, 0}}) {
        SCOPED_TRACE(Run.MPIndex);
        original->ShowShot(MakeShot(10, 1.0, Run.MPIndex));
        for (QCPGraph* Marker : {original->MPA, original->MPV, original->MPVg})
            EXPECT_EQ(Marker->dataCount(), Run.Points);
        // The curve itself keeps all ten samples whether or not a marker is drawn.
        EXPECT_EQ(original->ChannelA->dataCount(), 10);
        if (Run.Points == 1) {
            EXPECT_DOUBLE_EQ(original->MPV->data()->at(0)->value, 100.0 + Run.MPIndex);
            EXPECT_DOUBLE_EQ(original->MPA->data()->at(0)->value, 10.0 + Run.MPIndex);
            EXPECT_DOUBLE_EQ(original->MPVg->data()->at(0)->value, 1.0 + Run.MPIndex);
        }
    }
}

TEST_F(RawValueWindowTest, TimeAxisFollowsTheShotLengthAndTheOtherAxesTheScales) {
    window->XYChart->xAxis->setRange(0.0, 600.0);
    window->XYChart->xAxis->setLabel(QStringLiteral("Vce"));
    window->XYChart->yAxis->setRange(-5.0, 250.0);
    window->XYChart->yAxis->setLabel(QStringLiteral("Ic"));
    original->ShowShot(MakeShot(100, 5.0, 50));
    const QCPAxis* Time = original->UrwertChart->xAxis;
    // The time limits run 1.01 % of the shot length beyond each end: 5.0 * 0.0101 = 0.0505.
    EXPECT_DOUBLE_EQ(original->AxisLimits(Time).lower, -0.0505);
    EXPECT_DOUBLE_EQ(original->AxisLimits(Time).upper, 5.0505);
    auto Fixed = Time->ticker().dynamicCast<QCPAxisTickerFixed>();
    ASSERT_TRUE(Fixed);
    // The time ticks fall every tenth of the shot length, 5.0 / 10 = 0.5 ms.
    EXPECT_DOUBLE_EQ(Fixed->tickStep(), 0.5);
    // The voltage axis takes the label and range of the main chart's x axis, and the current axis
    // those of its y axis.
    EXPECT_EQ(original->UrwertChart->yAxis->label(), "Vce");
    EXPECT_DOUBLE_EQ(original->AxisLimits(original->UrwertChart->yAxis).upper, 600.0);
    EXPECT_EQ(original->UrwertChart->yAxis2->label(), "Ic");
    EXPECT_DOUBLE_EQ(original->AxisLimits(original->UrwertChart->yAxis2).lower, -5.0);
    // The built-in gate scale: "V", 20 V full scale, increment 2.
    EXPECT_EQ(original->GateAxis->label(), ScaleVg.Einheit);
    // The gate limits extend 1.1 increments past the scale on each side; with 20 V and an
    // increment of 2 that is -2.2 to 22.2 V.
    EXPECT_DOUBLE_EQ(original->AxisLimits(original->GateAxis).lower, -1.1 * ScaleVg.Ticks);
    EXPECT_DOUBLE_EQ(original->AxisLimits(original->GateAxis).upper,
                     ScaleVg.SkalaMax + 1.1 * ScaleVg.Ticks);
}

TEST_F(RawValueWindowTest, AGateScaleIncrementTheAxisCannotUseGivesItAStepItCan) {
    struct Case {
        const char* Name;
        double Ticks; // of the stored gate scale of 20 V
        double Step;
        int Shown; // ticks
    };
    const double Inf = std::numeric_limits<double>::infinity();
    for (const Case& Run : {
             // 200,000 ticks asked.
             Case{"20 V by 0.1 mV", 0.0001, 0.5, 41},
             // The axis keeps the range of the shot before, -2.2 to 22.2 V, with ticks every volt.
             Case{"infinite increment", Inf, 1, 27},
         }) {
        SCOPED_TRACE(Run.Name);
        // The built-in scale is restored on each run because the run before changed its increment.
        // A first shot drawn with it gives the axis a range that the second shot may keep.
        ScaleVg = BuiltInScaleVg();
        original->ShowShot(MakeShot(100, 5.0, 50));
        ScaleVg.Ticks = Run.Ticks;
        original->ShowShot(MakeShot(100, 5.0, 50));
        // The tick vector is only computed during a replot.
        original->UrwertChart->replot();
        const auto Ticker = original->GateAxis->ticker().dynamicCast<QCPAxisTickerFixed>();
        ASSERT_TRUE(Ticker);
        // The step the axis falls back to must still respect MaxAxisTicks. In the first case, 0 to
        // 20 V in steps of 0.5 makes 41 ticks.
        EXPECT_DOUBLE_EQ(Ticker->tickStep(), Run.Step);
        EXPECT_LE(original->GateAxis->tickVector().size(), MaxAxisTicks);
        EXPECT_EQ(original->GateAxis->tickVector().size(), Run.Shown);
    }
}

TEST_F(RawValueWindowTest, AHiddenCurrentComesBackWithTheNextShotButItsMarkerStaysHidden) {
    original->ShowShot(MakeShot(10, 1.0, 5));
    // Hiding the current from the menu unchecks the action and hides both its curve and its
    // marker.
    original->ZeigStrom->trigger();
    EXPECT_FALSE(original->ZeigStrom->isChecked());
    EXPECT_FALSE(original->ChannelA->visible());
    EXPECT_FALSE(original->MPA->visible());
    // A new shot makes the current curve visible again, but the action stays unchecked and the
    // marker stays hidden.
    original->ShowShot(MakeShot(10, 1.0, 5));
    EXPECT_TRUE(original->ChannelA->visible());
    EXPECT_FALSE(original->ZeigStrom->isChecked());
    EXPECT_FALSE(original->MPA->visible());
    // Two triggers of the voltage action return both the curve and its marker.
    original->ZeigSpannung->trigger();
    EXPECT_FALSE(original->ChannelV->visible());
    EXPECT_FALSE(original->MPV->visible());
    original->ZeigSpannung->trigger();
    EXPECT_TRUE(original->ChannelV->visible());
    EXPECT_TRUE(original->MPV->visible());
}

TEST_F(RawValueWindowTest, MarkShowsTheMarkerValueAndInvTurnsTheAxis) {
    original->ShowShot(MakeShot(10, 1.0, 5));
    struct Case {
        QCheckBox* Mark;
        QCheckBox* Invert;
        QCPItemText* Label;
        QCPAxis* Axis;
    };
    // Each case pairs a channel's Mark and Inv boxes with its marker label and its value axis.
    for (const Case& Run : {Case{original->Marks_V, original->Invert_V, original->MarkLabelV,
                                 original->UrwertChart->yAxis},
                            Case{original->marks_A, original->Invert_A, original->MarkLabelA,
                                 original->UrwertChart->yAxis2},
                            Case{original->Marks_Vg, original->Invert_Vg, original->MarkLabelVg,
                                 original->GateAxis}}) {
        SCOPED_TRACE(Run.Mark->objectName().toStdString());
        EXPECT_FALSE(Run.Label->visible());
        Run.Mark->setChecked(true);
        EXPECT_TRUE(Run.Label->visible());
        EXPECT_FALSE(Run.Axis->rangeReversed());
        Run.Invert->setChecked(true);
        EXPECT_TRUE(Run.Axis->rangeReversed());
        // Unticking Mark hides the label but leaves the axis inverted, so the two boxes act
        // independently.
        Run.Mark->setChecked(false);
        EXPECT_FALSE(Run.Label->visible());
        EXPECT_TRUE(Run.Axis->rangeReversed());
    }
    // A shot without a measuring point has no value to label.
    original->Marks_V->setChecked(true);
    // Even with Mark still ticked, index 0 means no measuring point and so no label.
    original->ShowShot(MakeShot(10, 1.0, 0));
    EXPECT_FALSE(original->MarkLabelV->visible());
}

TEST_F(RawValueWindowTest, HundredPercentUndoesTheZoom) {
    original->ShowShot(MakeShot(10, 5.0, 5));
    const QCPRange Time = original->UrwertChart->xAxis->range();
    const QCPRange Current = original->UrwertChart->yAxis2->range();
    // Both axes are moved by hand before "100 %" is triggered.
    original->UrwertChart->xAxis->setRange(1.0, 2.0);
    original->UrwertChart->yAxis2->setRange(40.0, 50.0);
    // "100 %" restores the ranges the shot was drawn with, not just the ones seen before the zoom.
    original->N1001->trigger();
    EXPECT_EQ(original->UrwertChart->xAxis->range(), Time);
    EXPECT_EQ(original->UrwertChart->yAxis2->range(), Current);
}

TEST_F(RawValueWindowTest, ADragZoomsTheTimeAxisAndEveryValueAxisToTheChosenArea) {
    QCustomPlot* Chart = original->UrwertChart;
    struct Case {
        const char* Name;
        bool Inverted;
        bool Backwards; // dragged from the lower right to the upper left
    };
    for (const Case& Run :
         {Case{"down to the right", false, false}, Case{"up to the left", false, true},
          Case{"value axes inverted", true, false}}) {
        SCOPED_TRACE(Run.Name);
        // The boxes are set before the shot is drawn, so pixelToCoord below already reflects any
        // reversal.
        for (QCheckBox* Box : {original->Invert_V, original->Invert_A, original->Invert_Vg})
            Box->setChecked(Run.Inverted);
        original->ShowShot(MakeShot(100, 5.0, 50));
        // The axis rectangle and its pixel mapping are only known after a replot.
        Chart->replot();
        const QRect Area = Chart->axisRect()->rect();
        QPoint From = Area.topLeft() + QPoint(Area.width() / 4, Area.height() / 5);
        QPoint To = Area.topLeft() + QPoint(Area.width() * 3 / 5, Area.height() * 2 / 3);
        if (Run.Backwards)
            std::swap(From, To);
        struct Expected {
            QCPRange Chosen; // what the axis shows at the rectangle's edges
            double Pixel;    // what one pixel is worth on it
            QCPRange Drawn;
        };
        std::vector<Expected> Axes;
        for (const auto& [Name, Axis] : shownAxes()) {
            const bool Across = Axis->orientation() == Qt::Horizontal;
            const int First = Across ? From.x() : From.y();
            const int Last = Across ? To.x() : To.y();
            // Expectations are read off the unzoomed chart at the very pixels the drag starts and
            // ends on; one pixel's worth in data units sets the tolerance.
            const double AtFirst = Axis->pixelToCoord(First);
            const double AtLast = Axis->pixelToCoord(Last);
            Axes.push_back({QCPRange(std::min(AtFirst, AtLast), std::max(AtFirst, AtLast)),
                            std::abs(Axis->pixelToCoord(First + 1) - AtFirst), Axis->range()});
        }

        SendMouse(Chart, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
        // A move in between puts the drag into progress before it reaches its end point.
        SendMouse(Chart, QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Qt::LeftButton);
        SendMouse(Chart, QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
        SendMouse(Chart, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);

        // After the release no rectangle may remain on the chart.
        EXPECT_FALSE(Chart->selectionRect()->isActive());
        size_t Index = 0;
        for (const auto& [Name, Axis] : shownAxes()) {
            SCOPED_TRACE(Name);
            // Axes holds one entry per shownAxes() entry, in the same order.
            const Expected& Want = Axes[Index++];
            // The rectangle's edges lie on whole pixels, and the chart counts the last one in.
            const double Tolerance = 1.5 * Want.Pixel;
            EXPECT_NEAR(Axis->range().lower, Want.Chosen.lower, Tolerance);
            EXPECT_NEAR(Axis->range().upper, Want.Chosen.upper, Tolerance);
        }
        // "100 %" brings every axis back to the drawing.
        original->N1001->trigger();
        Index = 0;
        for (const auto& [Name, Axis] : shownAxes())
            EXPECT_EQ(Axis->range(), Axes[Index++].Drawn) << Name;
    }
}

TEST_F(RawValueWindowTest, ARightClickOpensTheMenuAndNoZoomRectangle) {
    original->ShowShot(MakeShot(100, 5.0, 50));
    QCustomPlot* Chart = original->UrwertChart;
    Chart->replot();
    // The drawn ranges are stored before any click, so a stray zoom shows up as a changed range.
    std::vector<QCPRange> Drawn;
    for (const auto& [Name, Axis] : shownAxes())
        Drawn.push_back(Axis->range());
    const QRect Area = Chart->axisRect()->rect();
    const QPoint At = Area.center();
    const QPoint Elsewhere = Area.topLeft() + QPoint(Area.width() / 5, Area.height() / 5);

    // The menu opens on the press and takes the release.
    SendMouse(Chart, QEvent::MouseButtonPress, At, Qt::RightButton, Qt::RightButton);
    // The menu is opened by a context-menu event at the same point the right button was pressed.
    QContextMenuEvent Menu(QContextMenuEvent::Mouse, At, Chart->mapToGlobal(At));
    QApplication::sendEvent(Chart, &Menu);
    EXPECT_TRUE(original->Chartpopup->isVisible());
    // A left click elsewhere closes the menu; the mouse then moves on over the chart.
    original->Chartpopup->hide();
    // A move with no button held must not start a rectangle, even though the chart last saw a
    // right-button press.
    SendMouse(Chart, QEvent::MouseMove, Elsewhere, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(Chart->selectionRect()->isActive());
    // A left click without a move draws no rectangle and changes no range.
    SendMouse(Chart, QEvent::MouseButtonPress, Elsewhere, Qt::LeftButton, Qt::LeftButton);
    SendMouse(Chart, QEvent::MouseButtonRelease, Elsewhere, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(Chart->selectionRect()->isActive());
    size_t Index = 0;
    for (const auto& [Name, Axis] : shownAxes())
        EXPECT_EQ(Axis->range(), Drawn[Index++]) << Name;
}

// Any button but the left one: a rectangle it began would hang on the chart, so none begins.
TEST_F(RawValueWindowTest, OnlyTheLeftButtonDrawsAZoomRectangle) {
    original->ShowShot(MakeShot(100, 5.0, 50));
    QCustomPlot* Chart = original->UrwertChart;
    Chart->replot();
    std::vector<QCPRange> Drawn;
    for (const auto& [Name, Axis] : shownAxes())
        Drawn.push_back(Axis->range());
    const QRect Area = Chart->axisRect()->rect();
    const QPoint From = Area.topLeft() + QPoint(Area.width() / 4, Area.height() / 4);
    const QPoint To = Area.topLeft() + QPoint(Area.width() / 2, Area.height() / 2);
    struct Case {
        const char* Name;
        Qt::MouseButton Button;
    };
    for (const Case& Run : {Case{"middle", Qt::MiddleButton}, Case{"back", Qt::BackButton},
                            Case{"forward", Qt::ForwardButton}}) {
        SCOPED_TRACE(Run.Name);
        // Each button in turn is pressed, moved with, and released, and no rectangle may appear at
        // any point.
        SendMouse(Chart, QEvent::MouseButtonPress, From, Run.Button, Run.Button);
        EXPECT_FALSE(Chart->selectionRect()->isActive());
        SendMouse(Chart, QEvent::MouseMove, To, Qt::NoButton, Run.Button);
        SendMouse(Chart, QEvent::MouseButtonRelease, To, Run.Button, Qt::NoButton);
        EXPECT_FALSE(Chart->selectionRect()->isActive());
        size_t Index = 0;
        for (const auto& [Name, Axis] : shownAxes()) {
            // Ranges must match exactly: not even a degenerate zoom is allowed.
            EXPECT_DOUBLE_EQ(Axis->range().lower, Drawn[Index].lower) << Name;
            EXPECT_DOUBLE_EQ(Axis->range().upper, Drawn[Index++].upper) << Name;
        }
    }
}

// A zoomed axis can be read off: round steps (1, 2 or 5 times a power of ten) that fit the range
// it shows, as many labels as a whole shot's time axis has at most, and labels that differ. "100 %"
// gives every axis its drawn increments back.
TEST_F(RawValueWindowTest, AZoomedAxisIsLabelledInRoundStepsThatFitItAndHundredPercentRestores) {
    // Labels are compared as text, so the separator global must be fixed before drawing.
    DecimalSeparator = QLatin1Char(',');
    QCustomPlot* Chart = original->UrwertChart;
    // The 100 us pulse of a 0.5 ms record.
    original->ShowShot(MakeShot(1000, 0.5, 500));
    Chart->replot();
    struct Drawing {
        double Step;
        QVector<QString> Labels;
    };
    std::vector<Drawing> Drawn;
    // The step and labels of the unzoomed drawing are kept so they can be compared after "100 %".
    for (const auto& [Name, Axis] : shownAxes())
        Drawn.push_back({Axis->ticker().dynamicCast<QCPAxisTickerFixed>()->tickStep(),
                         Axis->tickVectorLabels()});
    // A shot's time axis: 0 to its length in tenths.
    constexpr int UsualLabels = 11;

    struct Case {
        const char* Name;
        int Drags; // each into the middle fifth of what the chart shows
    };
    // Each drag keeps about the middle fifth of what is shown, so four drags narrow every axis to
    // roughly 1/625 of its drawn range.
    for (const Case& Run : {Case{"once", 1}, Case{"twice", 2}, Case{"four times", 4}}) {
        SCOPED_TRACE(Run.Name);
        for (int Drag = 0; Drag < Run.Drags; ++Drag) {
            const QRect Area = Chart->axisRect()->rect();
            // The rectangle is recomputed each time, since a replot may move the axis rectangle.
            const QPoint From =
                Area.topLeft() + QPoint(Area.width() * 2 / 5, Area.height() * 2 / 5);
            const QPoint To = Area.topLeft() + QPoint(Area.width() * 3 / 5, Area.height() * 3 / 5);
            SendMouse(Chart, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
            SendMouse(Chart, QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
            SendMouse(Chart, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
            Chart->replot();
        }
        for (const auto& [Name, Axis] : shownAxes()) {
            SCOPED_TRACE(Name);
            const QVector<QString> Labels = Axis->tickVectorLabels();
            EXPECT_GE(Labels.size(), 2);
            EXPECT_LE(Labels.size(), UsualLabels);
            // Equal set and vector sizes mean no two labels print the same, which could happen if
            // the step were finer than the shown decimals.
            EXPECT_EQ(QSet<QString>(Labels.begin(), Labels.end()).size(), Labels.size())
                << QStringList(Labels.begin(), Labels.end()).join(" ").toStdString();
            const double Step = Axis->ticker().dynamicCast<QCPAxisTickerFixed>()->tickStep();
            // The mantissa is the step scaled into 1 to 10: for 0.002, floor(log10) is -3, and
            // 0.002 / 0.001 = 2.
            const double Mantissa = Step / std::pow(10.0, std::floor(std::log10(Step)));
            EXPECT_TRUE(std::abs(Mantissa - 1.0) < 1e-6 || std::abs(Mantissa - 2.0) < 1e-6 ||
                        std::abs(Mantissa - 5.0) < 1e-6)
                << Step;
            // All labelled steps must fit in the shown range; the factor 1 + 1e-9 absorbs
            // floating-point rounding.
            EXPECT_LE(Step * (Labels.size() - 1), Axis->range().size() * (1 + 1e-9));
        }
        original->N1001->trigger();
        Chart->replot();
        size_t Index = 0;
        for (const auto& [Name, Axis] : shownAxes()) {
            SCOPED_TRACE(Name);
            const Drawing& Want = Drawn[Index++];
            // After "100 %", each axis has its drawn step and the same label text again.
            EXPECT_DOUBLE_EQ(Axis->ticker().dynamicCast<QCPAxisTickerFixed>()->tickStep(),
                             Want.Step);
            const QVector<QString> Labels = Axis->tickVectorLabels();
            EXPECT_EQ(QStringList(Labels.begin(), Labels.end()).join(" ").toStdString(),
                      QStringList(Want.Labels.begin(), Want.Labels.end()).join(" ").toStdString());
        }
    }
}

TEST_F(RawValueWindowTest, AHiddenWindowKeepsTheShotItDrewLast) {
    original->ShowShot(MakeShot(10, 1.0, 5));
    original->hide();
    // While hidden, the window ignores a new shot: the curve keeps 10 points and the marker stays,
    // even though this shot has none.
    original->ShowShot(MakeShot(20, 1.0, 0));
    EXPECT_EQ(original->ChannelV->dataCount(), 10);
    EXPECT_EQ(original->MPV->dataCount(), 1);
}

TEST_F(RawValueWindowTest, SettingsWithoutTheSectionGetTheDesignedMarginsAndGatePosition) {
    // With an empty settings file, these values are the ones found on disk under Urwertchart.
    for (const auto& [Key, Value] : {std::pair{"Rand_Unten", "10"}, std::pair{"Rand_Links", "65"},
                                     std::pair{"Rand_Rechts", "10"}, std::pair{"Rand_Oben", "10"},
                                     std::pair{"Pos_Gateachse", "-60"}})
        EXPECT_EQ(onDisk(QStringLiteral("Urwertchart"), QString::fromLatin1(Key)),
                  QString::fromLatin1(Value))
            << Key;
}

TEST_F(RawValueWindowTest, StoredMarginsAreUsed) {
    // The window is destroyed before the file is rewritten, and IniFile is reset so the new window
    // reads the new file.
    original.reset();
    writeSettings({"[Urwertchart]", "Rand_Unten=21", "Rand_Links=80", "Rand_Rechts=33",
                   "Rand_Oben=44", "Pos_Gateachse=-90"});
    IniFile.reset();
    original = std::make_unique<TFoOriginal>();
    // QMargins takes left, top, right and bottom, i.e. Rand_Links, Rand_Oben, Rand_Rechts and
    // Rand_Unten.
    EXPECT_EQ(original->UrwertChart->axisRect()->minimumMargins(), QMargins(80, 44, 33, 21));
    EXPECT_EQ(original->GateAxisPosition, -90);
}

TEST_F(RawValueWindowTest, F2ShowsAndHidesTheWindowWithTheCurrentShot) {
    original->hide();
    *window->Schuss = MakeShot(10, 1.0, 3);
    // The button shows the window with the main window's current shot, so the gate curve has its
    // 10 points.
    window->OriginalBtnClick();
    EXPECT_TRUE(original->isVisible());
    EXPECT_EQ(original->ChannelVg->dataCount(), 10);
    // F2 sent to the main window hides the shown raw window again.
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &Press);
    EXPECT_FALSE(original->isVisible());
}

TEST_F(RawValueWindowTest, EachEvaluatedShotReachesTheWindowOnlyWhileItIsShown) {
    TSchuss First = MakeShot(10, 1.0, 3);
    window->ShowRawIfVisible(First);
    EXPECT_EQ(original->ChannelV->dataCount(), 10);
    original->hide();
    TSchuss Second = MakeShot(30, 1.0, 3);
    // Once the window is hidden, the 30-sample shot does not reach it and the curve keeps 10
    // points.
    window->ShowRawIfVisible(Second);
    EXPECT_EQ(original->ChannelV->dataCount(), 10);
}

TEST_F(RawValueWindowTest, EachShotReplacesEveryPointOfTheCurves) {
    // Shots of one length follow each other in a series; a shorter or longer one may come.
    for (const auto& [Count, Offset] :
         {std::pair{10, 0.0}, std::pair{10, 50.0}, std::pair{4, 7.0}, std::pair{12, 3.0}}) {
        SCOPED_TRACE(Count);
        TSchuss Shot = MakeShot(Count, 2.0, 1);
        for (qint32 Index = 0; Index < Count; ++Index) {
            Shot.t[Index] += Offset;
            Shot.V[Index] += Offset;
            Shot.I[Index] -= Offset;
            Shot.Vg[Index] *= Offset;
        }
        original->ShowShot(Shot);
        for (const auto& [Channel, Values] :
             {std::pair{original->ChannelV, &Shot.V}, std::pair{original->ChannelA, &Shot.I},
              std::pair{original->ChannelVg, &Shot.Vg}}) {
            ASSERT_EQ(Channel->dataCount(), Count);
            for (qint32 Index = 0; Index < Count; ++Index) {
                // Each point's key is the sample time, so times are checked along with values.
                EXPECT_DOUBLE_EQ(Channel->data()->at(Index)->key, Shot.t[Index]);
                EXPECT_DOUBLE_EQ(Channel->data()->at(Index)->value, (*Values)[Index]);
            }
        }
    }
}

TEST_F(RawValueWindowTest, GrafikSetupAndADoubleClickOpenTheChartEditorOnTheChart) {
    // The colours are set before the shot is drawn, because drawing picks them up.
    window->FarbeWall = ColorToSetting(QColor(Qt::darkCyan));
    window->Farbescope = ColorToSetting(QColor(Qt::lightGray));
    original->ShowShot(MakeShot(10, 1.0, 5));
    QCustomPlot* Chart = original->UrwertChart;
    const QList<QCPAxis*> Shown{Chart->xAxis, Chart->yAxis, Chart->yAxis2, original->GateAxis};
    struct Case {
        const char* Name;
        std::function<void()> Open;
        bool Ok;
    };
    const Case Cases[] = {
        {"Grafik setup, cancelled", [this] { original->Grafiksetup1->trigger(); }, false},
        {"double click, OK",
         [Chart] {
             const QPointF At(Chart->width() / 2, Chart->height() / 2);
             QMouseEvent Click(QEvent::MouseButtonDblClick, At, Chart->mapToGlobal(At),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(Chart, &Click);
         },
         true},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        QColor ShownChart;
        QColor ShownWall;
        // The dialog is modal and Run.Open() does not return until it closes. A zero-delay timer
        // runs this lambda inside the dialog's event loop to read its colours and close it. If no
        // editor is open it returns at once, leaving both colours invalid so the checks fail.
        QTimer::singleShot(0, [&] {
            auto* Editor = qobject_cast<TChartEditorDialog*>(QApplication::activeModalWidget());
            if (Editor == nullptr)
                return;
            ShownChart = Editor->ChartColor();
            ShownWall = Editor->WallColor();
            Editor->setWallColor(Qt::black);
            Editor->setChartColor(Qt::darkGray);
            Editor->setGridVisible(false);
            Run.Ok ? Editor->accept() : Editor->reject();
        });
        Run.Open();
        // The editor starts from the colours the shot was drawn in.
        EXPECT_EQ(ShownChart, QColor(Qt::darkCyan));
        EXPECT_EQ(ShownWall, QColor(Qt::lightGray));
        // Cancel leaves the wall light grey, the chart dark cyan and the grids on; OK applies the
        // black wall, the dark-grey chart and the hidden grids.
        EXPECT_EQ(Chart->axisRect()->backgroundBrush().color(),
                  Run.Ok ? QColor(Qt::black) : QColor(Qt::lightGray));
        EXPECT_EQ(ChartBackground(Chart), Run.Ok ? QColor(Qt::darkGray) : QColor(Qt::darkCyan));
        for (const QCPAxis* Axis : Shown)
            EXPECT_EQ(Axis->grid()->visible(), !Run.Ok);
        // The next shot is drawn in the window's colours again.
        original->ShowShot(MakeShot(10, 1.0, 5));
    }
}

TEST_F(RawValueWindowTest, EachAxisTakesTheMiddleNinetyPercentWithLabelsOnlyOnItsOwnRange) {
    DecimalSeparator = QLatin1Char(',');
    original->ShowShot(MakeShot(100, 5.0, 50));
    original->UrwertChart->replot();
    const QCPAxisRect* Area = original->UrwertChart->axisRect();
    struct Case {
        QCPAxis* Axis;
        int Start; // pixel of the chart's edge where the axis's minimum lies
        int Length;
    };
    // Vertical axes count from the bottom pixel upward, so their length is negative.
    for (const Case& Run : {Case{original->UrwertChart->xAxis, Area->left(), Area->width()},
                            Case{original->UrwertChart->yAxis, Area->bottom(), -Area->height()},
                            Case{original->UrwertChart->yAxis2, Area->bottom(), -Area->height()},
                            Case{original->GateAxis, Area->bottom(), -Area->height()}}) {
        SCOPED_TRACE(Run.Axis->label().toStdString());
        const QCPRange Limits = original->AxisLimits(Run.Axis);
        // Each axis's limits lie 5 % in from either end of its pixel span, to within a pixel.
        EXPECT_NEAR(Run.Axis->coordToPixel(Limits.lower), Run.Start + 0.05 * Run.Length, 1.0);
        EXPECT_NEAR(Run.Axis->coordToPixel(Limits.upper), Run.Start + 0.95 * Run.Length, 1.0);
        const QVector<double> Ticks = Run.Axis->tickVector();
        ASSERT_FALSE(Ticks.isEmpty());
        // Ticks stay within the limits, not the wider axis range.
        EXPECT_GE(Ticks.first(), Limits.lower);
        EXPECT_LE(Ticks.last(), Limits.upper);
    }
    // Time labels every 0.5 ms from 0 to 5 in the program's number format.
    const QVector<QString> Labels = original->UrwertChart->xAxis->tickVectorLabels();
    // 0 to 5 ms in 0.5 ms steps gives 11 labels with three decimals.
    ASSERT_EQ(Labels.size(), 11);
    EXPECT_EQ(Labels.first(), "0,000");
    EXPECT_EQ(Labels[1], "0,500");
    EXPECT_EQ(Labels.last(), "5,000");
    // The gate limits start at -2.2 V, so the first tick on a 2 V step is -2, shown with two
    // decimals.
    EXPECT_EQ(original->GateAxis->tickVectorLabels().first(), "-2,00");
    // Four minor ticks between two time labels.
    auto Ticker = original->UrwertChart->xAxis->ticker();
    QVector<double> Ticks;
    QVector<double> Minor;
    // Asking the ticker for a single step of 0.5 gives the minor ticks that lie between two
    // labels.
    Ticker->generate(QCPRange(0.0, 0.5), QLocale::c(), u'f', 3, Ticks, &Minor, nullptr);
    EXPECT_EQ(Minor.size(), 4);
}

TEST_F(RawValueWindowTest, GateAxisStandsAtItsPositionButNeverOnTheVoltageLabels) {
    for (const int Position : {-60, -150, -20}) {
        SCOPED_TRACE(Position);
        // Each position needs a freshly built window, so settings are rewritten and IniFile is
        // reset first.
        original.reset();
        writeSettings({"[Urwertchart]", "Pos_Gateachse=" + QString::number(Position)});
        IniFile.reset();
        original = std::make_unique<TFoOriginal>();
        original->show();
        original->ShowShot(MakeShot(100, 5.0, 50));
        original->UrwertChart->replot();
        const QCPAxis* Voltage = original->UrwertChart->yAxis;
        // The voltage labels and title take this much room left of the chart area.
        const int Beside = original->GateAxis->offset() - Voltage->padding();
        EXPECT_GT(Beside, 0);
        // The gate axis stands -Position pixels left of the chart area, unless the voltage labels
        // need more room: -150 gives 150, while -20 gives way to the labels.
        EXPECT_EQ(original->GateAxis->offset(), std::max(-Position, Beside));
    }
}

TEST_F(RawValueWindowTest, KeysPressedInTheWindowReachNoneOfItsControls) {
    *window->Schuss = MakeShot(10, 1.0, 5);
    original->hide();
    // Showing by the button hands the window focus and input, so the key presses below reach its
    // controls.
    window->OriginalBtnClick();
    ASSERT_TRUE(original->isVisible());
    for (QCheckBox* Box : {original->Invert_V, original->Invert_A, original->Invert_Vg,
                           original->marks_A, original->Marks_V, original->Marks_Vg}) {
        SCOPED_TRACE(Box->objectName().toStdString());
        Box->setFocus();
        // The space bar ticks a focused check box.
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // Press and release together make up a space-bar tick; the box must stay unticked.
        QApplication::sendEvent(Box, &Press);
        QKeyEvent Release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(Box, &Release);
        EXPECT_FALSE(Box->isChecked());
    }
    // No Inv box was ticked, so no axis is reversed.
    EXPECT_FALSE(original->UrwertChart->yAxis->rangeReversed());
    EXPECT_FALSE(original->UrwertChart->yAxis2->rangeReversed());
    EXPECT_FALSE(original->GateAxis->rangeReversed());
}

TEST_F(RawValueWindowTest, TheShownWindowStaysOnTopUntilItIsClosed) {
    *window->Schuss = MakeShot(10, 1.0, 5);
    original->hide();
    const auto OnTop = [this] {
        // The stay-on-top hint in the window flags shows whether the window is held above others.
        return original->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    };
    struct Case {
        const char* Name;
        std::function<void()> Show;
    };
    const Case Cases[] = {
        {"button", [this] { window->OriginalBtnClick(); }},
        {"F2",
         [this] {
             QKeyEvent Press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
             QApplication::sendEvent(window.get(), &Press);
         }},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        Run.Show();
        ASSERT_TRUE(original->isVisible());
        EXPECT_TRUE(OnTop());
        // Each new shot keeps it there.
        TSchuss Next = MakeShot(20, 2.0, 4);
        // A new shot arriving through the main window must not drop the hint.
        window->ShowRawIfVisible(Next);
        EXPECT_TRUE(original->isVisible());
        EXPECT_TRUE(OnTop());
        // Closing hides the window and clears the hint, so both ways of showing start fresh on the
        // next run.
        original->close();
        EXPECT_FALSE(original->isVisible());
        EXPECT_FALSE(OnTop());
    }
}
