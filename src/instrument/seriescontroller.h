#pragma once

// The measurement series: manual shots, the output characteristic (load current stepped up to a
// maximum) and the transfer characteristic (gate voltage found by bisection for each load
// current); the oscilloscope poll that evaluates each capture; the start of the instrument.
//
// One pulse goes through firing ("G" sent, waiting for the parameter answer), armed (oscilloscope
// armed, "S" sent) and evaluating (the poll saw data ready). Between pulses an automatic series is
// waiting (pacing timer running), paused, or stalled. Nothing here waits inside an event: the
// answer, the capture and the ticks are transitions, and every wait has a limit checked at the
// poll's ticks, so a silent device or oscilloscope never hangs the program.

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
inline constexpr quint8 ScopeDataReady = 3;

class TSeriesController {
public:
    enum class TState { Idle, Waiting, Paused, Stalled, Firing, Armed, Evaluating };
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

    // Index into ScaleA of the current axis: the active current range's default scale while the
    // axes follow the ranges, else the scale shown now.
    qint32 GetScaleAIndex() const;
    qint32 GetScaleAIndex(const TRangeTable& RangeA, qint32 RangeAIndex) const;

    // The operator's start/stop command (space key, click on the status light).
    void StartStopSeries();
    // Makes the chosen ranges active and starts a capture.
    void ArmScope();
    // Fires one pulse: asks for the parameters; the answer arms and fires.
    void FireShot();
    // Ticks of the pacing timer and the oscilloscope poll.
    void ProgtimerTimer();
    void ADCTimerTimer();
    // A start value was edited: a scheduled pulse is cancelled, the series stalls.
    void EditStartwertChange();
    // The key "P": pauses or resumes the pulses of a series.
    void TogglePause();
    // Puts the step counter and the bisection back to their start values, without stopping the
    // series (after the operating parameters were sent anew).
    void ResetSeriesStart(qint32 Mode);

    // Events of the device link.
    void ParameterAnswerParsed();
    void ErrorReported();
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
    bool FireShotBusy = false;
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
    // Ends the pulse that waits for the device's answer: nothing is fired, and a running series
    // ends with the message.
    void AbandonFire(const QString& Message);
    enum class TPhase { None, Firing, Armed, Evaluating };

    qint64 Now() const;
    void Pause10();
    void StopSeries();
    // A stop message first, then the series ends.
    void EndSeries(const QString& Message);
    void EvaluateCapture();
    void NextShot();
    void NextShotOutput(const TSeriesControls& Controls);
    void NextShotTransfer(const TSeriesControls& Controls);
    void CompleteFire();
    void CheckTimeouts();
    TBisection Bisection() const;
    void TakeBisection(const TBisection& State);

    TSeriesView* View = nullptr;
    TSeriesDevice* Device = nullptr;
    TSeriesScope* Scope = nullptr;
    TSchuss OwnShot;
    TSchuss* Shot = &OwnShot;
    TPhase Phase = TPhase::None;
    qint64 PhaseSince = 0;
    TStartPhase FStartPhase = TStartPhase::NotStarted;
    qint64 CalibrationAskedAt = 0;
    bool CalibrationNoticeShown = false;
    bool SendParametersAtStart = true;
};
