#pragma once

// The measurement series: manual shots, the output characteristic (load current stepped up to a
// maximum) and the transfer characteristic (gate voltage found by bisection for each load
// current); the oscilloscope poll that evaluates each capture; the start of the instrument.
//
// Nothing here waits inside an event: answers, captures, ticks and the operator's commands are
// transitions, in whatever order they come. A pulse is two facts that run side by side, so a
// second start command may fire while the first pulse's capture is still out.
//
// The firing (FireState; FireShotBusy while it is not None):
//   None            FireShot: "G" sent                             -> AwaitingAnswer
//   AwaitingAnswer  parameter answer (or GAnswered seen at a poll) -> None: armed, "S" sent
//                     ... while the capture before is armed and
//                     running, or is being evaluated               -> AwaitingCapture
//                   error report                                   -> None, message
//                   GAnswerTimeoutMs (2 s) after "G"               -> None, message naming the
//                     cause: no answer, an unreadable one, or no port that could be opened
//   AwaitingCapture the capture before is evaluated or ends        -> None: armed, "S" sent
//                     (no limit of its own: that capture has one)
//   any             port lost                                      -> None, message (the pulse
//                     being fired is lost; one already fired still gives its point)
//   Arming discards what the oscilloscope holds: a capture ready to be read is evaluated first,
//   and any other arming (setup, range, mode) waits until the capture out has been evaluated or
//   reported missing, then arms with the settings of that moment.
//   "S" goes out only while the firing's run is live; otherwise the firing ends (None) there.
//
// The capture (CaptureState):
//   None            "S" sent (armed just before)                   -> Armed
//   Armed           CaptureTimeoutMs (5 s) after "S"               -> None, message; its series
//                     ends if it still runs, the oscilloscope stays armed for a late (stale)
//                     capture
//   any             data ready, seen by the poll or before arming  -> Evaluating
//   Evaluating      read, shown and NextShot done (or an error)    -> None
//   A capture is evaluated with what its pulse was fired with (TPulseRecord): the mode, the edits,
//   the voltage range and the measuring offset in force when "S" went out.
//   Evaluating never touches the firing; a firing answered meanwhile waits until it is over.
//   The poll runs on at its own rhythm meanwhile; its ticks do nothing until Evaluating is over.
//   The limits are checked at every poll.
//
// Between pulses an automatic series is idle, waiting (pacing timer running), paused or stalled
// (running, timer stopped), as SeriesRunning, Paused and the pacing timer say. A start command
// in any state: in manual mode the setpoints and FireShot, which does nothing while a firing is
// under way; in a series it starts an idle series and stops any other (the pulse in flight is
// still read out).
//
// Runs: a capture counts only for the run that armed it.
//   A run is identified by a number (TRunId) handed out in the order runs begin: each start of
//   an output or transfer series is one run, and each manual shot (a start command in manual
//   mode) is one. A firing carries its run's number; arming hands it on to the capture.
//   A series run is live from its start until it stops: by the start command, by any message
//   that ends it, at its limit, or at the pacing tick after its last pulse. A manual shot is live
//   until a series starts after it, or until its capture is reported missing.
//   A run that ended still owns its pulse in flight: the capture gives its point and read-outs
//   and its stop conditions (in the transfer characteristic the read-outs and its bisection
//   step, whose point is appended when it finishes the load current), but moves no step and
//   schedules nothing.
//   The capture of a run that a newer series replaced (started since its pulse) is read out with
//   what its pulse was fired with and gives its point to the curve it was fired for, unless the
//   new start cleared the points; in the transfer characteristic it adds nothing, as the new
//   start reset its bisection. It moves no step, feeds no bisection, shows no stop message and
//   schedules nothing.
//   A stale capture (its capture was reported missing, or it was armed without a pulse of ours)
//   is still read out, so the oscilloscope is emptied, and drawn; it adds no point and changes
//   nothing else.
//   After a capture of no live run, in manual mode the oscilloscope is armed again, as after
//   every manual shot.
//   A firing sends "S" only while its run is live, also when it waited for the capture before;
//   otherwise it ends without a pulse, noted in the trace. A start command or a pacing tick that
//   finds a firing of an ended run under way takes it over: its pulse is fired for the new run,
//   with the setpoints the new run has just sent. The answer to the query sent before those
//   setpoints belongs to that query and fires nothing: the link asks again after them, and that
//   answer fires the pulse.
//   A fault of a firing or a capture ends only its own run: the missing capture of an ended run
//   is reported, and the series that runs now goes on.
//   Only the series' own capture, evaluated in the mode the series was started in, moves its step
//   and schedules its next pulse. A capture armed before ResetSeriesStart put the step back gives
//   its point but does not move the step on; after EditStartwertChange the capture still out
//   gives its point and no further pulse is scheduled.

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

#include "qnlib_delay.h"
#include "seriesports.h"
#include "seriesview.h"
#include "tschuss.h"
#include "uhs4dll.h"

// Measuring window in ms after the trigger: 10 µs ending Messpunkt_Offset − 10 µs before the end
// of the load pulse (whose length T is cut to whole µs).
struct TMeasuringWindow {
    double Messzeit1 = 0.0;
    double Messzeit2 = 0.0;
};
TMeasuringWindow MeasuringWindow(double Lastdauer, qint32 Messpunkt_Offset);

// Bisection of the gate voltage in the transfer characteristic.
inline constexpr double VgBisectionLow = 0.0;   // V
inline constexpr double VgBisectionHigh = 20.0; // V
inline constexpr double VgResolution = 0.01;    // V: narrower intervals end the bisection

struct TBisection {
    double VgLow = VgBisectionLow;
    double VgHigh = VgBisectionHigh;
    double VgTest = (VgBisectionLow + VgBisectionHigh) / 2;
    bool CandidateValid = false;
    double CandidateVg = 0.0;
    double CandidateIc = 0.0;
    qint32 StepCount = 0; // load currents finished
};

struct TBisectionResult {
    enum class TOutcome {
        Continue,    // next pulse at the new VgTest, same load current
        PointFound,  // the load current is done: point (Vg, Ic); next load current
        NoCandidate, // the load current is done and no pulse reached the target
    };
    TOutcome Outcome = TOutcome::Continue;
    double Vg = 0.0;
    double Ic = 0.0;
};

// One step with the shot just evaluated: Vce at or below the target makes the shot the
// candidate; the interval is halved towards the target. A finished load current keeps VgTest, so
// the next one starts where this one ended.
TBisectionResult BisectionStep(TBisection& State, double Vce, double Vge, double Ic,
                               double TargetVce);

// What the status light shows for an oscilloscope state; nothing for an unknown state.
struct TStatusLook {
    bool On = false;
    QColor High;
    QColor Low;
    QString Caption; // untranslated
};
std::optional<TStatusLook> StatusLook(quint8 Status);

inline constexpr qint32 ModeManualShot = 0;
inline constexpr qint32 ModeOutputCharacteristic = 1;
inline constexpr qint32 ModeTransferCharacteristic = 2;
inline constexpr quint8 ScopeCapturing = 2;
inline constexpr quint8 ScopeDataReady = 3;

// Number of a run; 0 stands for no run.
using TRunId = qint64;
inline constexpr TRunId NoRun = 0;

// A pulse as its capture is evaluated: the run that fired it and what was in force when its
// capture was armed and "S" went out. An edit made while it is out takes effect from the next
// pulse.
struct TPulseRecord {
    TRunId Run = NoRun;
    quint32 Resets = 0; // how often the series' start had been put back
    qint64 Since = 0;   // ms of the controller's clock: "S" sent
    qint32 Mode = ModeManualShot;
    TSeriesControls Controls;
    qint32 RangeVIndex = 0;
    qint32 Messpunkt_Offset = 0; // µs
};

class TSeriesController {
public:
    // One state for the window and the trace: evaluating, else firing, else armed, else the
    // series' state between pulses.
    enum class TState { Idle, Waiting, Paused, Stalled, Firing, Armed, Evaluating };
    enum class TFire { None, AwaitingAnswer, AwaitingCapture };
    enum class TCapture { None, Armed, Evaluating };
    enum class TStartPhase { NotStarted, Calibrating, Started };

    // How long a pulse waits for the parameter answer, a capture after "S", and how often the
    // start repeats its calibration request.
    static constexpr qint64 GAnswerTimeoutMs = 2000;
    static constexpr qint64 CaptureTimeoutMs = 5000;
    static constexpr qint64 CalibrationRepeatMs = 3000;

    // Shot is the window's one shot; without one the controller keeps its own.
    void Attach(TSeriesView* View, TSeriesDevice* Device, TSeriesScope* Scope,
                TSchuss* Shot = nullptr);
    // Milliseconds of a steady clock, and the short pause after a setpoint command; tests
    // replace both.
    std::function<qint64()> Clock;
    TWaitFunction Wait;

    // Until the window attaches its view, link and oscilloscope, every operation does nothing.
    bool Attached() const { return View && Device && Scope; }

    TState State() const;
    static QString StateName(TState State);
    TFire FireState() const { return Fire; }
    TCapture CaptureState() const { return Capture; }
    // FireShot is under way: a further FireShot returns at once.
    bool FireShotBusy() const { return Fire != TFire::None; }

    // Index into ScaleA of the current axis: the active current range's default scale while the
    // axes follow the ranges, else the scale shown now.
    qint32 GetScaleAIndex() const;
    qint32 GetScaleAIndex(const TRangeTable& RangeA, qint32 RangeAIndex) const;

    // The operator's start/stop command (space key, click on the status light).
    void StartStopSeries();
    // Makes the chosen ranges active and starts a capture. While a pulse is out (or a firing
    // waits for its capture) the arming waits until that capture has been evaluated or reported
    // missing, so the record of the pulse is never discarded.
    void ArmScope();
    // An arming waits for the pulse in flight.
    bool ArmPending() const { return FArmPending; }
    // The pulse whose capture is out, or the settings of the last arming when none is.
    const TPulseRecord& PulseInFlight() const { return InFlight; }
    // Fires one pulse for Run: asks for the parameters; the answer arms and fires. While a firing
    // is under way it does nothing, except that Run takes over a firing of an ended run.
    void FireShot(TRunId Run);
    // Ticks of the pacing timer and the oscilloscope poll.
    void ProgtimerTimer();
    void ADCTimerTimer();
    // A start value was edited: a scheduled pulse is cancelled, the series stalls.
    void EditStartwertChange();
    // The key "P": pauses or resumes the pulses of a series.
    void TogglePause();
    // Puts the step counter and the bisection (interval, gate voltage under test, candidate) back
    // to their start values, without stopping the series (after the operating parameters were
    // sent anew); a capture armed before no longer moves them.
    void ResetSeriesStart(qint32 Mode);

    // The run the firing under way serves (NoRun without one), and whether a run is live.
    TRunId FiringRun() const { return Fire == TFire::None ? NoRun : FireRun; }
    bool RunIsLive(TRunId Run) const;
    // A run that ended still owns its pulse in flight; only the start of a newer series, or the
    // report that its capture is missing, disowns it.
    bool OwnsPulse(TRunId Run) const { return Run != NoRun && Run >= LastSeriesStart; }

    // Events of the device link. ErrorText is the device's error as the link showed it.
    void ParameterAnswerParsed();
    // An answer came to a query that a later setpoint command overtook: the answer to the query
    // sent with that command is still to come, and the firing waits for it its full time.
    void ParameterAnswerOvertaken();
    void ErrorReported(const QString& ErrorText = QString());
    void PortLost();
    void CalibrationCompleted();

    // The instrument's part of the start sequence: oscilloscope, poll, port, calibration
    // request. Once the calibration is complete: the mode's controls, the setpoints (the stored
    // ones, or the device's answer to "G"), the first capture armed and the axes.
    void StartInstrument(bool IniWertebeiStart);
    TStartPhase StartPhase() const { return FStartPhase; }

    // Fields of the series that the window reads and resets.
    bool SeriesRunning = false;
    bool NoNextShot = false;
    bool Paused = false;
    bool InAcquisition = false;
    qint32 StepCount = 0;
    qint32 MaxSetpointI = 0; // 0.1 A
    double VgLow = 0.0;      // V
    double VgHigh = 0.0;     // V
    double VgTest = 0.0;     // V
    bool CandidateValid = false;
    double CandidateVg = 0.0;
    double CandidateIc = 0.0;
    double TransferTargetVce = 0.0; // V

    qint32 RangeVIndex = 3;
    qint32 ShownScaleV = 0;
    qint32 ShownScaleA = 0;
    bool AxesDirty = true;

    // The shot evaluated last.
    TSchuss& Schuss() { return *Shot; }

private:
    // Ends the firing without a pulse; a running series ends with the message (translated).
    void AbandonFire(const QString& Message);
    // Why the parameter answer did not come, as far as the link knows.
    QString NoAnswerMessage() const;
    // Shows that the capture of a fired pulse did not come; a running series ends.
    void CaptureMissing();

    qint64 Now() const;
    void Pause10();
    void StopSeries();
    // A stop message first, then the series ends when Run is the series that runs.
    void EndSeries(const QString& Message, TRunId Run);
    // The capture the oscilloscope reports ready: read, shown and followed by NextShot, while the
    // poll's ticks do nothing; then a firing held for it goes on.
    void ReadReadyCapture();
    void EvaluateCapture();
    // A capture is over (evaluated or reported missing): a firing held for it goes on, and an
    // arming asked for meanwhile is done.
    void CaptureOver();
    // Arms at once with the ranges and edits in force, and keeps them for the capture.
    void ArmNow();
    // The arming that waited for a pulse out: a capture ready by then (one that came after its
    // time limit) is read out first.
    void ArmEmptied();
    // Resets says how often the series' start was put back when the capture was armed.
    void NextShot(TRunId Run, quint32 Resets);
    void NextShotOutput(const TSeriesControls& Controls, TRunId Run, bool Advances);
    void NextShotTransfer(const TSeriesControls& Controls, TRunId Run, bool Advances);
    // Feeds the shot just evaluated to the bisection: a finished load current appends its point,
    // one that no pulse reached shows the message that ends Run.
    void TakeBisectionStep(TRunId Run);
    // The point of a capture whose run a newer series replaced, evaluated in Mode.
    void KeepReplacedPoint(qint32 Mode, TRunId Run);
    // The trace line of the shot's point (Vce, Ic), and that point appended to the curve.
    QString ShotValueLine() const;
    void AppendShotPoint();
    // The series' next pulse: the setpoint command and the pacing timer, unless it is held.
    void ScheduleNextPulse();
    // The parameter answer is in: arm and fire, unless the capture before must be read first or
    // the firing's run has ended.
    void CompleteFire();
    void ArmAndFire();
    void CheckTimeouts();
    TBisection Bisection() const;
    void TakeBisection(const TBisection& State);

    TSeriesView* View = nullptr;
    TSeriesDevice* Device = nullptr;
    TSeriesScope* Scope = nullptr;
    TSchuss OwnShot;
    TSchuss* Shot = &OwnShot;
    TFire Fire = TFire::None;
    TRunId FireRun = NoRun;
    qint64 FireSince = 0;
    // "G" could not be written: the port was not open and could not be opened.
    bool FireGUnsent = false;
    TCapture Capture = TCapture::None;
    TPulseRecord InFlight;
    bool FArmPending = false;
    quint64 Armings = 0;

    TRunId LastRun = NoRun;
    // The series run while it runs; the latest series start (every run after it is a manual shot).
    TRunId SeriesRun = NoRun;
    TRunId LastSeriesStart = NoRun;
    // The latest series start that cleared the points: a replaced run's pulse older than it has
    // lost its curve.
    TRunId LastClearingStart = NoRun;
    qint32 SeriesMode = ModeManualShot;
    // How often the running series' start was put back by ResetSeriesStart.
    quint32 SeriesResets = 0;
    // A start value was edited while the series ran: it makes no further pulse.
    bool SeriesHeld = false;
    TStartPhase FStartPhase = TStartPhase::NotStarted;
    qint64 CalibrationAskedAt = 0;
    bool CalibrationNoticeShown = false;
    bool SendParametersAtStart = true;
};
