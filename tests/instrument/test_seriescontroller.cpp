// The measurement series without a window: the pure steps (measuring window, bisection, status
// light), then manual shots, output and transfer characteristics with their stop conditions, the
// waits that end with a message, and the start of the instrument.

#include "series_fakes.h"

#include <functional>

#include "qninit.h"

using namespace seriestest;
using TState = TSeriesController::TState;

namespace {

const QString MaxReached30 = QStringLiteral("! Messreihe beendet !<BR>Maximalstrom 30 A erreicht.");
const QString LimitMessage = QStringLiteral(
    "! Messreihe abgebrochen !<BR>Maximalstrom würde beim<BR>nächsten Impuls überschritten");

std::vector<qint32> currents(const std::vector<Pulse>& Pulses) {
    std::vector<qint32> Result;
    for (const Pulse& P : Pulses)
        Result.push_back(P.I);
    return Result;
}

} // namespace

TEST(SeriesSteps, MeasuringWindowEndsOffsetMinusTenBeforeThePulseEnd) {
    struct Case {
        double Lastdauer;
        qint32 Offset;
        double From, To;
    };
    for (const Case& Row : {Case{100.0, 10, 0.090, 0.100}, Case{100.0, 30, 0.070, 0.080},
                            Case{100.9, 10, 0.090, 0.100}, Case{5000.0, 10, 4.990, 5.000}}) {
        const TMeasuringWindow Window = MeasuringWindow(Row.Lastdauer, Row.Offset);
        EXPECT_NEAR(Window.Messzeit1, Row.From, 1e-12) << Row.Lastdauer << " " << Row.Offset;
        EXPECT_NEAR(Window.Messzeit2, Row.To, 1e-12) << Row.Lastdauer << " " << Row.Offset;
    }
}

TEST(SeriesSteps, BisectionTakesTwelvePulsesAndKeepsTheFoundVoltage) {
    TBisection State;
    const double Target = 3.0;
    // Vce falls with the gate voltage and meets the target at 11 V.
    auto Vce = [](double Vg) { return 2.0 + std::max(0.0, 12.0 - Vg); };
    std::vector<double> Tested;
    TBisectionResult Result;
    do {
        Tested.push_back(State.VgTest);
        Result = BisectionStep(State, Vce(State.VgTest), State.VgTest, 100.0, Target);
    } while (Result.Outcome == TBisectionResult::TOutcome::Continue);
    ASSERT_EQ(Result.Outcome, TBisectionResult::TOutcome::PointFound);
    EXPECT_EQ(Tested.size(), 12u);
    EXPECT_DOUBLE_EQ(Tested[0], 10.0);
    EXPECT_DOUBLE_EQ(Tested[1], 15.0); // 10 V left Vce above the target
    EXPECT_NEAR(Result.Vg, 11.0, 0.01);
    EXPECT_GE(Result.Vg, 11.0);
    EXPECT_DOUBLE_EQ(Result.Ic, 100.0);
    EXPECT_EQ(State.StepCount, 1);
    EXPECT_FALSE(State.CandidateValid);
    EXPECT_DOUBLE_EQ(State.VgLow, 0.0);
    EXPECT_DOUBLE_EQ(State.VgHigh, 20.0);
    EXPECT_DOUBLE_EQ(State.VgTest, Tested.back()); // the next load current starts here
}

TEST(SeriesSteps, BisectionVceEqualToTargetIsACandidateAndRaisesTheLowerEnd) {
    TBisection State;
    const TBisectionResult Result = BisectionStep(State, 3.0, 10.0, 50.0, 3.0);
    EXPECT_EQ(Result.Outcome, TBisectionResult::TOutcome::Continue);
    EXPECT_TRUE(State.CandidateValid);
    EXPECT_DOUBLE_EQ(State.CandidateVg, 10.0);
    EXPECT_DOUBLE_EQ(State.CandidateIc, 50.0);
    EXPECT_DOUBLE_EQ(State.VgLow, 10.0);
    EXPECT_DOUBLE_EQ(State.VgHigh, 20.0);
    EXPECT_DOUBLE_EQ(State.VgTest, 15.0);

    TBisection Below;
    BisectionStep(Below, 2.9, 10.0, 50.0, 3.0);
    EXPECT_DOUBLE_EQ(Below.VgHigh, 10.0);
    EXPECT_DOUBLE_EQ(Below.VgTest, 5.0);
}

TEST(SeriesSteps, BisectionWithoutAnyPulseAtTheTargetFindsNoPoint) {
    TBisection State;
    TBisectionResult Result;
    int Pulses = 0;
    do {
        ++Pulses;
        Result = BisectionStep(State, 50.0, State.VgTest, 100.0, 3.0);
    } while (Result.Outcome == TBisectionResult::TOutcome::Continue);
    EXPECT_EQ(Result.Outcome, TBisectionResult::TOutcome::NoCandidate);
    EXPECT_EQ(Pulses, 12);
    EXPECT_EQ(State.StepCount, 0);
}

TEST(SeriesSteps, StatusLightForEachOscilloscopeState) {
    struct Case {
        quint8 Status;
        bool On;
        QColor Lamp;
        const char* Caption;
    };
    const QColor Lime(0, 255, 0);
    for (const Case& Row : {Case{0, false, QColor(255, 0, 0), "  Offline "},
                            Case{1, false, QColor(0, 128, 0), "  Online "},
                            Case{2, true, Lime, "  Aktiv "}, Case{3, true, Lime, "  Daten "}}) {
        const auto Look = StatusLook(Row.Status);
        ASSERT_TRUE(Look.has_value()) << int(Row.Status);
        EXPECT_EQ(Look->On, Row.On);
        EXPECT_EQ(Look->On ? Look->High : Look->Low, Row.Lamp) << int(Row.Status);
        EXPECT_EQ(Look->High, Lime);
        EXPECT_EQ(Look->Caption, QString::fromLatin1(Row.Caption));
    }
    EXPECT_EQ(StatusLook(3).value().Low, QColor(255, 255, 0));
    EXPECT_FALSE(StatusLook(4).has_value());
}

// --- manual shots ---

TEST_F(SeriesFixture, ManualShotSendsSetpointsFiresAppendsAndRearms) {
    view.Mode = ModeManualShot;
    EXPECT_EQ(series.State(), TState::Idle);
    series.StartStopSeries();
    EXPECT_EQ(device.Sent, QStringList({"P250,1500", "G"}));
    EXPECT_EQ(series.State(), TState::Firing);
    EXPECT_EQ(scope.Starts, 0); // nothing armed before the answer
    answerG();
    EXPECT_EQ(device.Sent.last(), "S");
    EXPECT_EQ(series.State(), TState::Armed);
    EXPECT_EQ(scope.Starts, 1);
    ASSERT_EQ(scope.Activated.size(), 1u);
    EXPECT_EQ(scope.Activated[0], std::make_pair(3, 2));
    EXPECT_EQ(series.ShownScaleV, 103);
    EXPECT_EQ(series.ShownScaleA, 202);
    poll();
    EXPECT_EQ(series.State(), TState::Idle);
    ASSERT_EQ(view.Points.size(), 1u);
    EXPECT_DOUBLE_EQ(view.Points[0].y(), 25.0);
    EXPECT_DOUBLE_EQ(view.ShownIc, 25.0);
    EXPECT_EQ(view.Draws, 1);
    EXPECT_TRUE(view.Unsaved);
    EXPECT_TRUE(view.ADCTimerSets.empty()); // the evaluation leaves the poll's timer alone
    EXPECT_EQ(scope.Starts, 2);             // armed again for the next manual shot
    EXPECT_EQ(scope.Status, 2);
    EXPECT_TRUE(view.Messages.isEmpty());
    EXPECT_FALSE(series.SeriesRunning);
    EXPECT_EQ(view.Statuses.back(), 3);
}

// The trace tells how long each read-out took, right after the shot's values; a read that fails
// has no values and no time.
TEST_F(SeriesFixture, TraceGivesTheReadTimeOfEveryEvaluatedShot) {
    const QRegularExpression ReadTime(QStringLiteral("^ReadShot \\d+[,.]\\d{3} ms$"));
    view.Mode = ModeManualShot;
    for (const bool Reads : {true, false, true}) {
        SCOPED_TRACE(Reads ? "read" : "failed");
        view.Debug.clear();
        scope.ReadOverride = nullptr;
        if (!Reads)
            scope.ReadOverride = [](TSchuss&) { return false; };
        series.StartStopSeries();
        answerG();
        poll();
        const qsizetype Values = view.Debug.indexOf(QRegularExpression("VGate = .*"));
        const QStringList Times = view.Debug.filter(QRegularExpression("^ReadShot \\d"));
        if (Reads) {
            ASSERT_GE(Values, 0) << view.Debug.join(" | ").toStdString();
            ASSERT_EQ(Times.size(), 1) << view.Debug.join(" | ").toStdString();
            EXPECT_EQ(view.Debug.value(Values + 1), Times[0]);
            EXPECT_TRUE(ReadTime.match(Times[0]).hasMatch()) << Times[0].toStdString();
        } else {
            EXPECT_TRUE(view.Debug.contains("ReadShot failed"));
            EXPECT_TRUE(Times.isEmpty()) << view.Debug.join(" | ").toStdString();
        }
    }
}

TEST_F(SeriesFixture, NothingHappensBeforeTheCalibration) {
    device.Calibrated = false;
    for (qint32 Mode : {ModeManualShot, ModeOutputCharacteristic, ModeTransferCharacteristic}) {
        view.Mode = Mode;
        series.StartStopSeries();
    }
    EXPECT_TRUE(device.Sent.isEmpty());
    EXPECT_FALSE(view.Progtimer);
    EXPECT_FALSE(series.SeriesRunning);
    EXPECT_TRUE(view.Messages.isEmpty());
}

TEST_F(SeriesFixture, MeasuringWindowFollowsTheOffset) {
    for (qint32 Offset : {10, 30}) {
        scope.Offset = Offset;
        series.StartStopSeries();
        answerG();
        poll();
        EXPECT_NEAR(scope.Messzeit1, (100 - Offset) / 1000.0, 1e-12);
        EXPECT_NEAR(scope.Messzeit2, (110 - Offset) / 1000.0, 1e-12);
    }
}

TEST_F(SeriesFixture, OverflowEndsAManualShotAndAnOutputSeriesButNotATransferSeries) {
    scope.Model = [](const Pulse& P) {
        ShotValues Values = DeterministicIgbt(P);
        Values.OverA = true;
        return Values;
    };
    series.StartStopSeries();
    answerG();
    poll();
    EXPECT_EQ(view.Messages, QStringList{"Messabbruch wegen Overflow"});
    EXPECT_TRUE(view.Points.empty());
    EXPECT_EQ(view.Draws, 1);
    EXPECT_DOUBLE_EQ(view.ShownIc, -1.0);

    view.Messages.clear();
    view.Mode = ModeOutputCharacteristic;
    series.StartStopSeries();
    EXPECT_EQ(runSeries(), 1);
    EXPECT_EQ(view.Messages.first(), "Messabbruch wegen Overflow");
    EXPECT_TRUE(view.Points.empty());
    EXPECT_FALSE(series.SeriesRunning);

    view.Messages.clear();
    view.Mode = ModeTransferCharacteristic;
    view.Controls.MaxStrom_T = 100.0; // one load current
    series.StartStopSeries();
    EXPECT_EQ(runSeries(), 12);
    EXPECT_FALSE(view.Messages.contains("Messabbruch wegen Overflow"));
    ASSERT_EQ(view.Points.size(), 1u); // the overflowing shots took part in the bisection
    EXPECT_NEAR(view.Points[0].x(), 11.0, 0.01);
}

// --- output characteristic ---

TEST_F(SeriesFixture, OutputSeriesStepsToTheMaximum) {
    struct Case {
        const char* Name;
        double MeasuredShortBy; // A below the set current
        QStringList Messages;
    };
    for (const Case& Row : {Case{"reaches the maximum", 0.0, {MaxReached30, LimitMessage}},
                            Case{"stays below the maximum", 0.2, {LimitMessage}}}) {
        SCOPED_TRACE(Row.Name);
        device.Pulses.clear();
        view.Messages.clear();
        view.Points.clear();
        scope.Model = [&Row](const Pulse& P) {
            ShotValues Values = DeterministicIgbt(P);
            Values.Ic -= Row.MeasuredShortBy;
            return Values;
        };
        view.Mode = ModeOutputCharacteristic;
        series.StartStopSeries();
        EXPECT_EQ(series.State(), TState::Waiting);
        EXPECT_TRUE(device.Pulses.empty()); // the first pulse comes with the first tick
        EXPECT_EQ(runSeries(), 3);
        EXPECT_EQ(currents(device.Pulses), (std::vector<qint32>{100, 200, 300}));
        EXPECT_EQ(view.Messages, Row.Messages);
        EXPECT_EQ(view.Points.size(), 3u);
        EXPECT_FALSE(series.SeriesRunning);
        EXPECT_EQ(series.State(), TState::Idle);
    }
}

TEST_F(SeriesFixture, OutputSeriesWithoutIncrementStaysAtTheStartCurrent) {
    view.Mode = ModeOutputCharacteristic;
    view.Controls.Autoinc_A = false;
    series.StartStopSeries();
    EXPECT_EQ(runSeries(5), 5);
    EXPECT_EQ(currents(device.Pulses), (std::vector<qint32>(5, 100)));
    EXPECT_TRUE(series.SeriesRunning);
    series.StartStopSeries();
    EXPECT_EQ(series.State(), TState::Idle);
    EXPECT_EQ(runSeries(), 0);
    EXPECT_TRUE(view.Messages.isEmpty());
}

TEST_F(SeriesFixture, OutputSeriesStopsOnTheVoltageAtTheMeasuringPoint) {
    struct Case {
        const char* Name;
        double Mean, AtPoint;
        bool Stops;
    };
    // Range 3 is 20 V: the limit is 19.8 V.
    for (const Case& Row : {Case{"sample above, mean below", 19.0, 19.9, true},
                            Case{"sample below, mean above", 19.9, 19.0, false}}) {
        SCOPED_TRACE(Row.Name);
        device.Pulses.clear();
        view.Messages.clear();
        view.Points.clear();
        scope.Model = [&Row](const Pulse& P) {
            ShotValues Values = DeterministicIgbt(P);
            Values.Vce = Row.Mean;
            Values.VAtPoint = Row.AtPoint;
            return Values;
        };
        view.Mode = ModeOutputCharacteristic;
        view.Controls.Autoinc_A = false;
        series.StartStopSeries();
        runSeries(3);
        if (Row.Stops) {
            EXPECT_EQ(device.Pulses.size(), 1u);
            EXPECT_EQ(view.Messages, QStringList{"! Messreihe beendet !<BR>VF > Messbereich"});
            EXPECT_EQ(view.Points.size(), 1u); // the point stays
        } else {
            EXPECT_EQ(device.Pulses.size(), 3u);
            EXPECT_TRUE(view.Messages.isEmpty());
            series.StartStopSeries();
        }
        EXPECT_EQ(runSeries(), 0);
    }
}

TEST_F(SeriesFixture, PauseHoldsTheNextPulseUntilResumed) {
    view.Mode = ModeOutputCharacteristic;
    view.Controls.MaxStrom_A = 100.0;
    series.StartStopSeries();
    EXPECT_EQ(runSeries(1), 1);
    series.TogglePause();
    EXPECT_EQ(series.State(), TState::Paused);
    for (int Tick = 0; Tick < 3; ++Tick)
        series.ProgtimerTimer();
    EXPECT_EQ(device.Pulses.size(), 1u);
    EXPECT_TRUE(view.Progtimer); // the timer keeps running
    series.TogglePause();
    EXPECT_EQ(series.State(), TState::Waiting);
    series.ProgtimerTimer();
    EXPECT_EQ(series.State(), TState::Firing);
    EXPECT_EQ(device.Sent.last(), "G");
}

TEST_F(SeriesFixture, EditedStartValueStallsTheSeriesUntilStoppedAndStartedAgain) {
    view.Mode = ModeOutputCharacteristic;
    view.Controls.MaxStrom_A = 100.0;
    series.StartStopSeries();
    runSeries(1);
    series.EditStartwertChange();
    EXPECT_EQ(series.State(), TState::Stalled);
    EXPECT_EQ(runSeries(), 0);
    series.StartStopSeries();
    EXPECT_EQ(series.State(), TState::Idle);
    view.Controls.Startwert_A = 40.0;
    series.StartStopSeries();
    EXPECT_EQ(series.State(), TState::Waiting);
    EXPECT_EQ(device.Sent.last(), "P400,1500");
}

// The stopped run still owns its pulse in flight: the capture gives its point and read-outs, but
// no next step is sent and nothing more is fired.
TEST_F(SeriesFixture, StopDuringAPulseStillGivesItsPointButFiresNoMore) {
    view.Mode = ModeOutputCharacteristic;
    view.Controls.MaxStrom_A = 100.0;
    series.StartStopSeries();
    now += 200;
    series.ProgtimerTimer();
    answerG();
    EXPECT_EQ(series.State(), TState::Armed);
    series.StartStopSeries();
    EXPECT_FALSE(series.SeriesRunning);
    const QStringList SentBefore = device.Sent;
    poll();
    EXPECT_EQ(scope.Reads, 1);
    EXPECT_EQ(scope.Status, 1); // read out: nothing is left in the oscilloscope
    EXPECT_EQ(view.Draws, 1);
    ASSERT_EQ(view.Points.size(), 1u);
    const ShotValues Fired = DeterministicIgbt({100, 1500});
    EXPECT_EQ(view.Points[0], QPointF(Fired.Vce, Fired.Ic));
    EXPECT_DOUBLE_EQ(view.ShownIc, Fired.Ic);
    EXPECT_DOUBLE_EQ(view.ShownVce, Fired.Vce);
    EXPECT_EQ(device.Sent, SentBefore); // no setpoint command of a next step
    EXPECT_TRUE(view.Debug.contains("capture of an ended run: no next pulse"));
    EXPECT_EQ(runSeries(), 0);
    EXPECT_FALSE(view.Progtimer);
    EXPECT_TRUE(view.Messages.isEmpty());
}

// A manual shot while the stopped series' capture is still out: the series' capture is read out
// first and gives its point, then the manual shot fires and gives its own.
TEST_F(SeriesFixture, ManualShotAfterAStoppedSeriesWaitsForItsCaptureAndEachGivesItsPoint) {
    view.Mode = ModeOutputCharacteristic;
    series.StartStopSeries();
    now += 200;
    series.ProgtimerTimer();
    answerG();
    series.StartStopSeries(); // stop, the 10 A capture still out
    view.Mode = ModeManualShot;
    series.StartStopSeries();
    answerG();
    EXPECT_EQ(series.FireState(), TSeriesController::TFire::AwaitingCapture);
    poll(); // the series' capture, then the manual pulse
    ASSERT_EQ(view.Points.size(), 1u);
    EXPECT_DOUBLE_EQ(view.Points[0].y(), 10.0);
    EXPECT_EQ(currents(device.Pulses), (std::vector<qint32>{100, 250}));
    poll();
    ASSERT_EQ(view.Points.size(), 2u);
    EXPECT_DOUBLE_EQ(view.Points[1].y(), 25.0);
    EXPECT_EQ(scope.Status, 2); // armed again for the next manual shot
    EXPECT_TRUE(view.Messages.isEmpty());
}

// A capture evaluated after a switch to another mode is evaluated in the mode its pulse was fired
// in (a point of the output characteristic and of a manual shot, none of a transfer pulse), moves
// no step and schedules no pulse: the series stays stalled until the start command stops it.
TEST_F(SeriesFixture, CaptureEvaluatedInAnotherModeMovesNoSeriesOn) {
    struct Case {
        const char* Name;
        qint32 StartMode;     // where the pulse was fired
        qint32 EvaluatedMode; // where its capture is evaluated
        size_t Points;
    };
    for (const Case& Row :
         {Case{"output series, evaluated as transfer", ModeOutputCharacteristic,
               ModeTransferCharacteristic, 1},
          Case{"transfer series, evaluated as output", ModeTransferCharacteristic,
               ModeOutputCharacteristic, 0},
          Case{"manual shot, evaluated as output", ModeManualShot, ModeOutputCharacteristic, 1}}) {
        SCOPED_TRACE(Row.Name);
        SeriesRig Rig;
        Rig.view.Controls.MaxStrom_A = 1000.0; // no stop condition of the output series
        Rig.view.Mode = Row.StartMode;
        Rig.series.StartStopSeries();
        if (Row.StartMode != ModeManualShot) {
            Rig.now += 200;
            Rig.series.ProgtimerTimer();
        }
        Rig.answerG();
        const bool WasRunning = Rig.series.SeriesRunning;
        const qint32 StepCount = Rig.series.StepCount;
        const double VgTest = Rig.series.VgTest;
        const QStringList Sent = Rig.device.Sent;
        Rig.view.Mode = Row.EvaluatedMode;
        Rig.poll();
        EXPECT_EQ(Rig.scope.Reads, 1);
        EXPECT_EQ(Rig.view.Points.size(), Row.Points);
        EXPECT_EQ(Rig.device.Sent, Sent); // no setpoint command of a next step
        EXPECT_FALSE(Rig.view.Progtimer);
        EXPECT_EQ(Rig.series.StepCount, StepCount);
        EXPECT_DOUBLE_EQ(Rig.series.VgTest, VgTest);
        EXPECT_EQ(Rig.series.SeriesRunning, WasRunning);
        EXPECT_EQ(Rig.runSeries(), 0);
    }
}

// What is edited while a pulse is out takes effect from the next pulse: the pulse out is read in
// the measuring window of its own length and offset, and meets the voltage stop of the range and
// the maximum it was fired with.
TEST(SeriesEdits, AnEditWhileAPulseIsOutTakesEffectFromTheNextPulse) {
    struct Case {
        const char* Name;
        std::function<void(SeriesRig&)> Edit;
        std::pair<double, double> FirstWindow; // ms
        std::pair<double, double> NextWindow;  // ms
        std::vector<double> Points;            // A
        QStringList Messages;
        QStringList FirstMessages = {}; // when the first pulse's capture has been read
        std::function<void(SeriesRig&)> Before = nullptr; // before the series starts
    };
    const QString VoltageStop = QStringLiteral("! Messreihe beendet !<BR>VF > Messbereich");
    const QString Max10 = QStringLiteral("! Messreihe beendet !<BR>Maximalstrom 10 A erreicht.");
    const Case Cases[] = {
        {"pulse length 100 to 500 µs",
         [](SeriesRig& Rig) { Rig.view.Controls.Lastdauer = 500.0; },
         {0.09, 0.1},
         {0.49, 0.5},
         {10, 20},
         {}},
        {"measuring offset 10 to 30 µs",
         [](SeriesRig& Rig) { Rig.scope.Offset = 30; },
         {0.09, 0.1},
         {0.07, 0.08},
         {10, 20},
         {}},
        {"voltage range 20 to 2 V",
         [](SeriesRig& Rig) { Rig.series.RangeVIndex = 0; },
         {0.09, 0.1},
         {0.09, 0.1},
         {10, 20},
         {VoltageStop}},
        {"maximum current 30 to 10 A",
         [](SeriesRig& Rig) {
             Rig.view.Controls.MaxStrom_A = 10.0;
             Rig.view.Controls.MaxStromText_A = QStringLiteral("10");
         },
         {0.09, 0.1},
         {0.09, 0.1},
         {10, 20},
         {Max10}},
        // The first pulse stops the series at the maximum it was fired with and names it; the
        // series' limit is the one it was started with.
        {"maximum current 10 to 30 A",
         [](SeriesRig& Rig) {
             Rig.view.Controls.MaxStrom_A = 30.0;
             Rig.view.Controls.MaxStromText_A = QStringLiteral("30");
         },
         {0.09, 0.1},
         {0.09, 0.1},
         {10},
         {Max10, LimitMessage},
         {Max10, LimitMessage},
         [](SeriesRig& Rig) {
             Rig.view.Controls.MaxStrom_A = 10.0;
             Rig.view.Controls.MaxStromText_A = QStringLiteral("10");
         }},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        SeriesRig Rig;
        Rig.view.Mode = ModeOutputCharacteristic;
        if (Row.Before)
            Row.Before(Rig);
        // 5 V at the measuring point: inside the 20 V range, beyond the 2 V one.
        Rig.scope.Model = [](const Pulse& P) {
            ShotValues Values = DeterministicIgbt(P);
            Values.VAtPoint = 5.0;
            return Values;
        };
        Rig.series.StartStopSeries();
        Rig.now += 200;
        Rig.series.ProgtimerTimer();
        Rig.answerG();
        ASSERT_EQ(Rig.series.State(), TSeriesController::TState::Armed);
        Row.Edit(Rig);
        Rig.poll();
        EXPECT_NEAR(Rig.scope.Messzeit1, Row.FirstWindow.first, 1e-12);
        EXPECT_NEAR(Rig.scope.Messzeit2, Row.FirstWindow.second, 1e-12);
        EXPECT_EQ(Rig.view.Messages.join(" | ").toStdString(),
                  Row.FirstMessages.join(" | ").toStdString());
        Rig.now += 200;
        Rig.series.ProgtimerTimer();
        Rig.answerG();
        Rig.poll();
        EXPECT_NEAR(Rig.scope.Messzeit1, Row.NextWindow.first, 1e-12);
        EXPECT_NEAR(Rig.scope.Messzeit2, Row.NextWindow.second, 1e-12);
        std::vector<double> Currents;
        for (const QPointF& Point : Rig.view.Points)
            Currents.push_back(Point.y());
        EXPECT_EQ(Currents, Row.Points);
        EXPECT_EQ(Rig.view.Messages.join(" | ").toStdString(),
                  Row.Messages.join(" | ").toStdString());
    }
}

// The window arms the oscilloscope (another voltage range) while a pulse is out: the arming waits
// for the pulse's capture, which gives its point, then arms with the new range, and the series
// goes on to its maximum. When the capture never comes, its time limit ends the series and the
// arming is done right then, not only with the next pulse.
TEST(SeriesArming, ArmingWhileAPulseIsOutIsDoneOnceThatPulseIsOver) {
    struct Case {
        const char* Name;
        std::function<void(SeriesRig&)> PulseOver;
        std::vector<double> Points; // A, once the pulse is over
        QStringList Messages;
        int DiscardedInFlight;         // armed over a pulse whose capture never came
        std::vector<qint32> AllPulses; // 0.1 A, after the series ran on
        size_t AllPoints;
    };
    const Case Cases[] = {
        {"its capture comes", [](SeriesRig& Rig) { Rig.poll(); }, {10}, {}, 0, {100, 200, 300}, 3},
        {"its capture never comes",
         [](SeriesRig& Rig) {
             Rig.now += TSeriesController::CaptureTimeoutMs;
             Rig.series.ADCTimerTimer();
         },
         {},
         {QStringLiteral("Nach dem Impuls kamen keine Messdaten vom Oszilloskop.<BR>Messreihe "
                         "beendet.")},
         1,
         {100},
         0},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        SeriesRig Rig;
        Rig.view.Mode = ModeOutputCharacteristic;
        Rig.series.StartStopSeries();
        Rig.now += 200;
        Rig.series.ProgtimerTimer();
        Rig.answerG();
        const int Starts = Rig.scope.Starts;
        Rig.series.RangeVIndex = 1;
        Rig.series.ArmScope();
        EXPECT_EQ(Rig.scope.Starts, Starts);
        EXPECT_TRUE(Rig.series.ArmPending());
        EXPECT_EQ(Rig.scope.DiscardedInFlight, 0);
        Row.PulseOver(Rig);
        EXPECT_FALSE(Rig.series.ArmPending());
        EXPECT_EQ(Rig.scope.Starts, Starts + 1);
        ASSERT_FALSE(Rig.scope.Activated.empty());
        EXPECT_EQ(Rig.scope.Activated.back(), std::make_pair(1, 2));
        std::vector<double> Currents;
        for (const QPointF& Point : Rig.view.Points)
            Currents.push_back(Point.y());
        EXPECT_EQ(Currents, Row.Points);
        EXPECT_EQ(Rig.view.Messages, Row.Messages);
        Rig.runSeries();
        EXPECT_EQ(currents(Rig.device.Pulses), Row.AllPulses);
        EXPECT_EQ(Rig.view.Points.size(), Row.AllPoints);
        EXPECT_EQ(Rig.scope.DiscardedInFlight, Row.DiscardedInFlight);
        EXPECT_EQ(Rig.scope.DiscardedReady, 0);
    }
}

// --- transfer characteristic ---

TEST_F(SeriesFixture, TransferSeriesBisectsEachLoadCurrent) {
    view.Mode = ModeTransferCharacteristic;
    series.StartStopSeries();
    EXPECT_EQ(device.Sent.last(), "P1000,1000");
    runSeries();
    ASSERT_GE(device.Pulses.size(), 13u);
    EXPECT_EQ(device.Pulses[0].UG, 1000);
    EXPECT_EQ(device.Pulses[1].UG, 1500); // 10 V left Vce above the target
    for (int Index = 0; Index < 12; ++Index)
        EXPECT_EQ(device.Pulses[Index].I, 1000) << Index;
    EXPECT_EQ(device.Pulses[12].I, 2000);
    EXPECT_EQ(device.Pulses[12].UG, device.Pulses[11].UG); // starts where the first ended
    ASSERT_EQ(view.Points.size(), 2u);
    EXPECT_NEAR(view.Points[0].x(), 11.0, 0.01);
    EXPECT_DOUBLE_EQ(view.Points[0].y(), 100.0);
    EXPECT_NEAR(view.Points[1].x(), 13.5, 0.01);
    EXPECT_DOUBLE_EQ(view.Points[1].y(), 200.0);
    EXPECT_EQ(view.Messages, QStringList{LimitMessage});
    EXPECT_FALSE(series.SeriesRunning);
}

TEST_F(SeriesFixture, TransferSeriesWithoutAPulseAtTheTargetEndsWithAbbruchMeldung1) {
    view.Mode = ModeTransferCharacteristic;
    view.Controls.Spannung_T = 0.05; // below anything the device under test gives
    series.StartStopSeries();
    EXPECT_EQ(runSeries(), 12);
    EXPECT_EQ(view.Messages, QStringList{"Abbruch_Meldung1"});
    EXPECT_TRUE(view.Points.empty());
    EXPECT_FALSE(series.SeriesRunning);
}

// Stopped while the pulse that ends the bisection is out: that pulse still takes its step, so
// the operator learns that no pulse reached the target; nothing is sent after it.
TEST_F(SeriesFixture, TransferSeriesStoppedAtItsLastPulseWithoutAPulseAtTheTargetSaysSo) {
    view.Mode = ModeTransferCharacteristic;
    view.Controls.Spannung_T = 0.05; // below anything the device under test gives
    series.StartStopSeries();
    for (int Pulse = 1; Pulse <= 12; ++Pulse) {
        now += 200;
        series.ProgtimerTimer();
        answerG();
        if (Pulse < 12)
            poll();
    }
    ASSERT_EQ(series.State(), TState::Armed);
    series.StartStopSeries();
    const QStringList Sent = device.Sent;
    poll();
    EXPECT_EQ(scope.Reads, 12);
    EXPECT_EQ(view.Messages, QStringList{"Abbruch_Meldung1"});
    EXPECT_TRUE(view.Points.empty());
    EXPECT_EQ(device.Sent, Sent);
    EXPECT_FALSE(view.Progtimer);
    EXPECT_EQ(runSeries(), 0);
}

TEST_F(SeriesFixture, TransferSeriesStopsAtTheMeasuredMaximumOnlyWhenAsked) {
    for (bool Abbrechen : {false, true}) {
        SCOPED_TRACE(Abbrechen);
        device.Pulses.clear();
        view.Messages.clear();
        view.Mode = ModeTransferCharacteristic;
        view.Controls.Startwert_T = 200.0;
        view.Controls.MaxStrom_T = 200.0;
        view.Controls.Transfer_abbrechen_STrom = Abbrechen;
        series.StartStopSeries();
        runSeries();
        if (Abbrechen) {
            EXPECT_EQ(device.Pulses.size(), 1u);
            EXPECT_EQ(view.Messages.first(),
                      "! Messreihe beendet !<BR>Maximalstrom 200 A erreicht.");
        } else {
            EXPECT_EQ(device.Pulses.size(), 12u);
            EXPECT_EQ(view.Messages, QStringList{LimitMessage});
        }
    }
}

// The bisection after the reset is a fresh one: a pulse before it that reached the target is no
// candidate of it. Here the device, with its new parameters, stays above the target at every
// gate voltage, so the fresh bisection finds nothing.
TEST_F(SeriesFixture, ResetAfterSentParametersRestartsTheSeriesFromItsStart) {
    view.Mode = ModeTransferCharacteristic;
    series.StartStopSeries();
    runSeries(3); // 10 V above the target, 15 V and 12.5 V below it
    EXPECT_NE(series.VgTest, 10.0);
    ASSERT_TRUE(series.CandidateValid);
    series.ResetSeriesStart(ModeTransferCharacteristic);
    EXPECT_EQ(series.StepCount, 0);
    EXPECT_DOUBLE_EQ(series.VgLow, 0.0);
    EXPECT_DOUBLE_EQ(series.VgHigh, 20.0);
    EXPECT_DOUBLE_EQ(series.VgTest, 10.0);
    EXPECT_TRUE(series.SeriesRunning);

    // The link sends the setpoints of the series' start after the parameters.
    device.SetSetpointI(1000);
    device.SetSetpointUG(1000);
    device.SendSetpointCommand();
    scope.Model = [](const Pulse& P) {
        ShotValues Values = DeterministicIgbt(P);
        Values.Vce = 50.0;
        return Values;
    };
    const size_t Before = device.Pulses.size();
    EXPECT_EQ(runSeries(), 12);
    const std::vector<Pulse> Fresh(device.Pulses.begin() + Before, device.Pulses.end());
    ASSERT_FALSE(Fresh.empty());
    EXPECT_EQ(currents(Fresh), std::vector<qint32>(Fresh.size(), 1000));
    EXPECT_EQ(Fresh.front().UG, 1000);
    EXPECT_TRUE(view.Points.empty());
    EXPECT_EQ(view.Messages, QStringList{"Abbruch_Meldung1"});
    EXPECT_FALSE(series.SeriesRunning);
}

// --- waits that end ---

TEST_F(SeriesFixture, UnansweredParameterQueryEndsTheSeriesAfterTheTimeLimit) {
    view.Mode = ModeOutputCharacteristic;
    series.StartStopSeries();
    now += 200;
    series.ProgtimerTimer();
    now += TSeriesController::GAnswerTimeoutMs - 1;
    poll();
    EXPECT_EQ(series.State(), TState::Firing);
    EXPECT_TRUE(view.Messages.isEmpty());
    now += 1;
    poll();
    EXPECT_EQ(series.State(), TState::Idle);
    EXPECT_FALSE(device.Sent.contains("S"));
    EXPECT_EQ(scope.Starts, 0);
    ASSERT_EQ(view.Messages.size(), 1);
    EXPECT_TRUE(view.Messages[0].startsWith("Das Gerät antwortet nicht auf die Parameterabfrage"));
    EXPECT_TRUE(view.Messages[0].endsWith("Messreihe beendet."));
    // A late answer fires nothing.
    answerG();
    EXPECT_FALSE(device.Sent.contains("S"));
    // The next start works.
    series.StartStopSeries();
    EXPECT_EQ(runSeries(), 3);
}

TEST_F(SeriesFixture, PulseWithoutAnAnswerNamesTheCauseAfterTheSameTimeLimit) {
    struct Case {
        const char* Name;
        bool PortCannotOpen; // the port was lost and cannot be opened again
        bool Unreadable;     // the link dropped an answer it could not read
        const char* Message;
    };
    const Case Cases[] = {
        {"no answer", false, false,
         "Das Gerät antwortet nicht auf die Parameterabfrage.<BR>Kein Impuls ausgelöst."},
        {"unreadable answer", false, true,
         "Die Antwort des Geräts auf die Parameterabfrage war nicht lesbar.<BR>Kein Impuls "
         "ausgelöst."},
        {"no open port", true, false,
         "Die Schnittstelle zum Gerät ließ sich nicht öffnen.<BR>Kein Impuls ausgelöst."},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        view.Messages.clear();
        device.Open = !Row.PortCannotOpen;
        device.OpenFails = Row.PortCannotOpen;
        series.StartStopSeries();
        ASSERT_TRUE(series.FireShotBusy());
        device.Unreadable = Row.Unreadable;
        now += TSeriesController::GAnswerTimeoutMs - 1;
        poll();
        EXPECT_TRUE(view.Messages.isEmpty());
        now += 1;
        poll();
        EXPECT_EQ(view.Messages, QStringList{QString::fromUtf8(Row.Message)});
        EXPECT_FALSE(series.FireShotBusy());
        EXPECT_FALSE(device.Sent.contains("S"));
    }
}

TEST_F(SeriesFixture, ErrorReportInsteadOfTheParameterAnswerFiresNothing) {
    view.Mode = ModeManualShot;
    series.StartStopSeries();
    series.ErrorReported(QStringLiteral("Übertemperatur"));
    EXPECT_EQ(series.State(), TState::Idle);
    EXPECT_FALSE(device.Sent.contains("S"));
    // The notice takes the error's place in the message window: it names the device's error.
    EXPECT_EQ(view.Messages,
              QStringList({"Das Gerät hat die Parameterabfrage mit einer Fehlermeldung beantwortet "
                           "(Übertemperatur).<BR>Kein Impuls ausgelöst."}));
    // An error report between pulses is the link's alone.
    series.ErrorReported();
    EXPECT_EQ(view.Messages.size(), 1);
    series.StartStopSeries();
    answerG();
    EXPECT_EQ(device.Sent.last(), "S");
}

TEST_F(SeriesFixture, AnswerReportQueuedBeforeThePulsesQueryDoesNotFireIt) {
    series.StartStopSeries();
    now += TSeriesController::GAnswerTimeoutMs;
    poll();
    ASSERT_FALSE(series.FireShotBusy());
    // The late answer is parsed; its report to the series is still queued when the next press
    // asks anew.
    device.Answered = true;
    series.StartStopSeries();
    series.ParameterAnswerParsed();
    EXPECT_EQ(series.FireState(), TSeriesController::TFire::AwaitingAnswer);
    EXPECT_FALSE(device.Sent.contains("S"));
    answerG();
    EXPECT_EQ(device.Sent.last(), "S");
}

TEST_F(SeriesFixture, AnswerMissedByTheLinkIsTakenAtTheNextPoll) {
    series.StartStopSeries();
    device.Answered = true; // parsed, but no notification reached the series
    poll();
    EXPECT_EQ(device.Sent.last(), "S");
    EXPECT_EQ(series.State(), TState::Armed);
}

TEST_F(SeriesFixture, CaptureThatNeverComesEndsTheSeries) {
    view.Mode = ModeOutputCharacteristic;
    scope.StartWorks = false; // "ADC failed": no data ready ever follows
    series.StartStopSeries();
    now += 200;
    series.ProgtimerTimer();
    answerG();
    EXPECT_TRUE(view.Debug.contains("ADC failed"));
    EXPECT_EQ(device.Sent.last(), "S"); // the pulse is still fired
    now += TSeriesController::CaptureTimeoutMs - 1;
    series.ADCTimerTimer();
    EXPECT_EQ(series.State(), TState::Armed);
    now += 1;
    series.ADCTimerTimer();
    EXPECT_EQ(series.State(), TState::Idle);
    ASSERT_EQ(view.Messages.size(), 1);
    EXPECT_TRUE(view.Messages[0].contains("keine Messdaten"));
    EXPECT_EQ(runSeries(), 0);
}

TEST_F(SeriesFixture, StartCommandStopsASeriesWaitingForItsCapture) {
    view.Mode = ModeOutputCharacteristic;
    scope.StartWorks = false;
    series.StartStopSeries();
    now += 200;
    series.ProgtimerTimer();
    answerG();
    series.StartStopSeries();
    EXPECT_FALSE(series.SeriesRunning);
    EXPECT_FALSE(view.Progtimer);
}

// The series ends with the cause: nothing of a next step goes out, and the pacing timer stays
// off, in either characteristic.
TEST_F(SeriesFixture, UnreadableCaptureAppendsNothingAndNamesTheCause) {
    struct Case {
        const char* Name;
        qint32 Count; // samples the failed read left in the shot
        const char* Cause;
        int Draws;
    };
    for (const qint32 Mode : {ModeOutputCharacteristic, ModeTransferCharacteristic})
        for (const Case& Row :
             {Case{"not read", 0, "nicht lesbar", 0}, Case{"empty window", 8, "Messfenster", 1}}) {
            SCOPED_TRACE(std::string(Row.Name) + ", mode " + std::to_string(Mode));
            view.Messages.clear();
            view.Draws = 0;
            view.Mode = Mode;
            scope.ReadOverride = [&Row](TSchuss& Schuss) {
                Schuss.Count = Row.Count;
                Schuss.Ic = 1e9; // no mean: must not reach the read-outs
                return false;
            };
            series.StartStopSeries();
            const qsizetype Setpoints = device.setpointCommands().size();
            const size_t Pulses = device.Pulses.size();
            now += 200;
            series.ProgtimerTimer();
            answerG();
            poll();
            EXPECT_EQ(device.Pulses.size(), Pulses + 1);
            EXPECT_EQ(device.setpointCommands().mid(Setpoints).join(' ').toStdString(), "")
                << "a setpoint command of a next step";
            EXPECT_FALSE(view.Progtimer) << "the pacing timer runs on";
            EXPECT_EQ(runSeries(), 0);
            EXPECT_TRUE(view.Points.empty());
            EXPECT_DOUBLE_EQ(view.ShownIc, -1.0);
            EXPECT_EQ(view.Draws, Row.Draws);
            ASSERT_EQ(view.Messages.size(), 1);
            EXPECT_TRUE(view.Messages[0].contains(Row.Cause)) << view.Messages[0].toStdString();
            EXPECT_FALSE(series.SeriesRunning);
            EXPECT_TRUE(view.ADCTimerSets.empty());
        }
}

TEST_F(SeriesFixture, PortLostMidSeriesEndsItWithAMessage) {
    view.Mode = ModeOutputCharacteristic;
    series.StartStopSeries();
    now += 200;
    series.ProgtimerTimer();
    series.PortLost();
    EXPECT_EQ(series.State(), TState::Idle);
    EXPECT_FALSE(series.SeriesRunning);
    EXPECT_FALSE(view.Progtimer);
    ASSERT_EQ(view.Messages.size(), 1);
    EXPECT_TRUE(view.Messages[0].contains("Messreihe beendet"));
    answerG(); // an answer that still arrives fires nothing
    EXPECT_FALSE(device.Sent.contains("S"));
    // A loss while nothing runs is the link's own message only.
    series.PortLost();
    EXPECT_EQ(view.Messages.size(), 1);
    series.StartStopSeries();
    EXPECT_EQ(runSeries(), 3);
}

// --- the oscilloscope poll ---

// The poll runs on at its own rhythm while a capture is evaluated: it is neither stopped nor
// started anew, so the evaluation does not shift its ticks. A tick that comes inside the
// evaluation, where pauses and messages let events run, does nothing, not even with another
// capture ready by then; that capture is read at the next tick.
TEST_F(SeriesFixture, PollTickInsideAnEvaluationDoesNothingAndThePollKeepsItsRhythm) {
    struct Case {
        const char* Name;
        qint32 Mode;
        bool Overflow;        // the evaluation shows a message
        bool StartedByAnswer; // the capture was ready when the next manual shot's answer came
    };
    for (const Case& Row :
         {Case{"pause after the setpoint command", ModeOutputCharacteristic, false, false},
          Case{"stop message of the poll's evaluation", ModeOutputCharacteristic, true, false},
          Case{"message of an evaluation the answer began", ModeManualShot, true, true}}) {
        SCOPED_TRACE(Row.Name);
        SeriesRig Rig;
        Rig.view.Mode = Row.Mode;
        Rig.scope.Model = [&Row](const Pulse& P) {
            ShotValues Values = DeterministicIgbt(P);
            Values.OverV = Row.Overflow;
            return Values;
        };
        Rig.series.StartInstrument(true);
        ASSERT_EQ(Rig.view.ADCTimerSets, std::vector<bool>{true});
        ASSERT_EQ(Rig.scope.Reads, 0);

        int TicksInside = 0;
        const auto TickInside = [&Rig, &Row, &TicksInside] {
            if (Rig.series.CaptureState() != TSeriesController::TCapture::Evaluating)
                return;
            ++TicksInside;
            // In manual mode the evaluation arms the oscilloscope again, over whatever it holds.
            if (Row.Mode != ModeManualShot)
                Rig.scope.Status = ScopeDataReady;
            const size_t Shown = Rig.view.Statuses.size();
            const int Reads = Rig.scope.Reads;
            const QStringList Sent = Rig.device.Sent;
            Rig.series.ADCTimerTimer();
            EXPECT_EQ(Rig.view.Statuses.size(), Shown) << "the tick showed a state";
            EXPECT_EQ(Rig.scope.Reads, Reads) << "the tick read a capture inside the evaluation";
            EXPECT_EQ(Rig.device.Sent, Sent);
            EXPECT_TRUE(Rig.view.ADCTimer) << "the poll was stopped for the evaluation";
        };
        Rig.whilePausing = TickInside;
        Rig.view.WhileShowing = TickInside;

        if (Row.StartedByAnswer) {
            Rig.series.StartStopSeries();
            Rig.answerG();
            Rig.scope.completeCapture();
            Rig.series.StartStopSeries(); // the next shot's answer finds the capture ready
            Rig.answerG();
        } else {
            Rig.series.StartStopSeries();
            Rig.now += 200;
            Rig.series.ProgtimerTimer();
            Rig.answerG();
            Rig.poll();
        }
        EXPECT_EQ(Rig.scope.Reads, 1);
        EXPECT_GE(TicksInside, 1);
        EXPECT_EQ(Rig.view.ADCTimerSets, std::vector<bool>{true})
            << "the evaluation stopped or restarted the poll";
        EXPECT_TRUE(Rig.view.ADCTimer);

        Rig.whilePausing = nullptr;
        Rig.view.WhileShowing = nullptr;
        const size_t Shown = Rig.view.Statuses.size();
        Rig.series.ADCTimerTimer();
        EXPECT_EQ(Rig.view.Statuses.size(), Shown + 1) << "the next tick shows the state";
        if (Row.Mode != ModeManualShot) {
            EXPECT_EQ(Rig.scope.Reads, 2) << "the capture ready meanwhile waits for a later tick";
        }
    }
}

// --- start of the instrument ---

TEST_F(SeriesFixture, StartWaitsForTheCalibrationAndAsksAgainAtAModestPace) {
    device.Calibrated = false;
    series.StartInstrument(true);
    EXPECT_EQ(scope.Inits, 1);
    EXPECT_TRUE(view.ADCTimer);
    EXPECT_GE(device.PortChecks, 1);
    EXPECT_EQ(device.Sent, QStringList{"K"});
    EXPECT_EQ(series.StartPhase(), TSeriesController::TStartPhase::Calibrating);

    now += TSeriesController::CalibrationRepeatMs - 1;
    poll();
    EXPECT_EQ(device.Sent, QStringList{"K"});
    now += 1;
    poll();
    EXPECT_EQ(device.Sent, QStringList({"K", "K"}));
    EXPECT_EQ(view.Messages.size(), 1); // told once
    now += TSeriesController::CalibrationRepeatMs;
    poll();
    EXPECT_EQ(device.Sent.count("K"), 3);
    EXPECT_EQ(view.Messages.size(), 1);
    series.StartStopSeries(); // the start command does nothing meanwhile
    EXPECT_EQ(device.Sent.count("G"), 0);
    EXPECT_TRUE(view.Calls.isEmpty());

    device.Calibrated = true;
    series.CalibrationCompleted();
    EXPECT_EQ(series.StartPhase(), TSeriesController::TStartPhase::Started);
    EXPECT_EQ(view.Calls, QStringList({"ApplyBetriebsart", "SendParameters", "UpdateAxes"}));
    EXPECT_EQ(scope.Starts, 1);
    EXPECT_EQ(scope.Status, 2); // the first capture is armed: the light shows "Aktiv"
    poll();
    EXPECT_EQ(view.Statuses.back(), 2);
    EXPECT_EQ(view.Calls.size(), 3); // the sequence runs once
}

TEST_F(SeriesFixture, StartAsksTheDeviceForItsParametersWhenStoredOnesAreNotSent) {
    series.StartInstrument(false);
    EXPECT_EQ(device.Sent, QStringList({"K", "G"}));
    EXPECT_EQ(view.Calls, QStringList({"ApplyBetriebsart", "UpdateAxes"}));
    EXPECT_EQ(scope.Starts, 1);
}

TEST_F(SeriesFixture, StartDoesNothingWhileTheProgramCloses) {
    ProgramClosing = true;
    series.StartInstrument(true);
    ProgramClosing = false;
    EXPECT_EQ(scope.Inits, 0);
    EXPECT_TRUE(device.Sent.isEmpty());
    EXPECT_FALSE(view.ADCTimer);
}
