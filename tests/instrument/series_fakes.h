#pragma once

// A window, a device and an oscilloscope for the series controller, without a screen, a port or
// a driver. The device remembers the setpoints it was sent, the oscilloscope fills each capture
// from a model of the device under test at those setpoints, and a small driver steps the series
// through its ticks on a clock the test moves. The events of the device, the oscilloscope and the
// operator can be delivered one by one in any order, also inside the series' own messages and
// pauses, where the program runs pending events too.

#include <gtest/gtest.h>

#include <QPointF>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "deviceprotocol.h"
#include "seriescontroller.h"

namespace seriestest {

// A characteristic point as it was appended: how often the points had been cleared before it,
// how many pulses had been fired by then, and the pulse whose capture was read last.
struct LoggedPoint {
    QPointF Point;
    int Clears = 0;
    size_t Pulses = 0;
    size_t Read = 0;
};

struct FakeView : TSeriesView {
    qint32 Mode = ModeManualShot;
    TSeriesControls Controls;
    QStringList Debug;
    QStringList Messages;
    std::vector<QPointF> Points;
    std::vector<LoggedPoint> PointLog;
    std::function<size_t()> PulsesFired;
    std::function<size_t()> PulseRead;
    int Draws = 0;
    int RawShown = 0;
    int Clears = 0;
    bool Progtimer = false;
    bool ADCTimer = false;
    std::vector<bool> ADCTimerSets; // every start (true) and stop (false) of the poll, in order
    bool Unsaved = false;
    std::vector<quint8> Statuses;
    QStringList Calls; // ApplyBetriebsart, SendParameters, UpdateAxes in order
    // Runs while a message is shown: the message window lets pending events run.
    std::function<void()> WhileShowing;
    double ShownIc = -1.0, ShownVce = -1.0, ShownVge = -1.0;

    qint32 GetBetriebsart() const override { return Mode; }
    void AddDebugLine(const QString& Text) override { Debug << Text; }
    void ClearShotAndKennwerte() override {
        ++Clears;
        Points.clear();
    }
    TSeriesControls SeriesControls() const override { return Controls; }
    void DrawShot(const TSchuss&) override { ++Draws; }
    void ShowRawIfVisible(TSchuss&) override { ++RawShown; }
    void AddKennwert(double X, double Y) override {
        Points.emplace_back(X, Y);
        PointLog.push_back(
            {QPointF(X, Y), Clears, PulsesFired ? PulsesFired() : 0, PulseRead ? PulseRead() : 0});
    }
    void ShowKennwerte(double Ic, double Vce, double Vge) override {
        ShownIc = Ic;
        ShownVce = Vce;
        ShownVge = Vge;
    }
    void ShowSeriesMessage(const QString& Text) override {
        Messages << Text;
        if (WhileShowing)
            WhileShowing();
    }
    void MarkUnsaved() override { Unsaved = true; }
    void SetDeviceStatus(quint8 Status) override { Statuses.push_back(Status); }
    bool ProgtimerEnabled() const override { return Progtimer; }
    void SetProgtimer(bool Enabled) override { Progtimer = Enabled; }
    void SetADCTimer(bool Enabled) override {
        ADCTimer = Enabled;
        ADCTimerSets.push_back(Enabled);
    }
    void ApplyBetriebsart() override { Calls << QStringLiteral("ApplyBetriebsart"); }
    void SendParameters() override { Calls << QStringLiteral("SendParameters"); }
    void UpdateAxes() override { Calls << QStringLiteral("UpdateAxes"); }
    TOperatingParameters GetOperatingParameters() const override { return {}; }
    void SetOperatingParameters(const TOperatingParameters&) override {}
    double GetStartwert(qint32) const override { return 0.0; }
    void SetBetriebsart(qint32 NewMode) override { Mode = NewMode; }
};

struct Pulse {
    qint32 I = 0;           // 0.1 A
    qint32 UG = 0;          // 10 mV
    double Lastdauer = 0.0; // µs; 0 where the device was told none
};

struct FakeDevice : TSeriesDevice {
    QStringList Sent;    // every command written; setpoint commands as "P<I>,<UG>"
    QStringList Dropped; // commands that found no open port
    std::vector<Pulse> Pulses;
    bool Calibrated = true;
    bool Answered = false;
    bool Unreadable = false; // a parameter answer came that could not be read
    int Unanswered = 0;      // "G" commands the device has not answered yet
    bool Open = true;
    bool OpenFails = false; // the port cannot be opened again once closed
    qint32 RangeA = 2;
    qint32 SetpointI = 0;
    qint32 SetpointUG = 0;
    Pulse InForce; // the setpoints the device took last
    int PortChecks = 0;
    std::function<void()> OnPulse; // "S" reached the device
    // The pulse length the setpoint command carries, from the window's edit.
    std::function<double()> PulseLength;

    void EnsurePortOpen() override {
        ++PortChecks;
        Open = Open || !OpenFails;
    }
    void SendCmd(const QString& Text) override {
        Open = Open || !OpenFails;
        if (!Open) {
            Dropped << Text;
            return;
        }
        Sent << Text;
        if (Text == QLatin1String("S")) {
            Pulses.push_back(InForce);
            if (OnPulse)
                OnPulse();
        }
        if (Text == QLatin1String("G"))
            ++Unanswered;
    }
    void SetSetpointI(qint32 Value) override { SetpointI = Value; }
    void SetSetpointUG(qint32 Value) override { SetpointUG = Value; }
    void SendSetpointCommand() override {
        Open = Open || !OpenFails;
        const QString Command = QStringLiteral("P%1,%2").arg(SetpointI).arg(SetpointUG);
        if (!Open) {
            Dropped << Command;
            return;
        }
        InForce = {SetpointI, SetpointUG, PulseLength ? PulseLength() : 0.0};
        Sent << Command;
    }
    bool DeviceCalibrated() const override { return Calibrated; }
    bool GAnswered() const override { return Answered; }
    bool GAnswerDropped() const override { return Unreadable; }
    void ClearGAnswered() override {
        Answered = false;
        Unreadable = false;
    }
    bool PortOpen() const override { return Open; }
    qint32 RangeAIndex() const override { return RangeA; }

    QStringList setpointCommands() const { return Sent.filter(QRegularExpression("^P")); }
};

// The collector voltage of the switch once the load current is off.
inline constexpr double AfterPulseVce = 0.002;

// What one pulse gives: filled into the shot by the oscilloscope.
struct ShotValues {
    double Ic = 0.0;
    double Vce = 0.0;
    double Vge = 0.0;
    bool OverA = false;
    bool OverV = false;
    double VAtPoint = -1.0; // sample at the measuring point; the mean Vce when negative
};

// Armed by HS4Start, it captures the first pulse the device fires after that; the capture is
// ready when the test completes it. Arming again discards what it holds, and it counts that.
struct FakeScope : TSeriesScope {
    FakeDevice* Device = nullptr;
    quint8 Status = 1;
    bool Found = true;
    bool StartWorks = true;
    int Inits = 0;
    int Starts = 0;
    int Reads = 0;
    size_t ArmedAtPulse = 0;   // pulses the device had fired when the capture was armed
    size_t CapturedPulse = 0;  // index of the pulse in the ready capture
    size_t ReadPulse = 0;      // index of the pulse in the capture read last
    int Captured = 0;          // pulses fired into an armed capture
    int DiscardedReady = 0;    // armed over a capture ready to be read
    int DiscardedInFlight = 0; // armed over a pulse whose capture was still coming
    std::vector<std::pair<qint32, qint32>> Activated;
    double Messzeit1 = -1.0, Messzeit2 = -1.0;
    qint32 Offset = 10;
    std::array<double, 4> FullrangeTable{2.0, 4.0, 10.0, 20.0};
    // The device under test: the values of a pulse at the setpoints in force.
    std::function<ShotValues(const Pulse&)> Model;
    // Replaces the read-out's result (a read that fails).
    std::function<bool(TSchuss&)> ReadOverride;
    // Told of every read-out, once ReadPulse names the pulse read.
    std::function<void()> OnRead;

    bool HS4Init() override {
        ++Inits;
        return Found;
    }
    bool HS4Start() override {
        ++Starts;
        if (Status == 3)
            ++DiscardedReady;
        if (pulseInFlight())
            ++DiscardedInFlight;
        if (StartWorks) {
            Status = 2;
            ArmedAtPulse = Device ? Device->Pulses.size() : 0;
        }
        return StartWorks;
    }
    // The device fired: the first pulse after arming is captured.
    void pulseFired() {
        if (Status == 2 && Device->Pulses.size() == ArmedAtPulse + 1)
            ++Captured;
    }
    // A pulse was fired into the armed capture and its data are not ready yet.
    bool pulseInFlight() const {
        return Status == 2 && Device != nullptr && Device->Pulses.size() > ArmedAtPulse;
    }
    // The capture of the pulse in flight is complete; nothing happens without one.
    void completeCapture() {
        if (!pulseInFlight())
            return;
        CapturedPulse = ArmedAtPulse;
        Status = 3;
    }
    quint8 HS4Status() override { return Found ? Status : 0; }
    bool ReadShot(TSchuss& Schuss, double M1, double M2) override {
        Messzeit1 = M1;
        Messzeit2 = M2;
        Status = 1;
        ++Reads;
        ReadPulse = CapturedPulse;
        if (OnRead)
            OnRead();
        if (ReadOverride)
            return ReadOverride(Schuss);
        const size_t Index =
            CapturedPulse < Device->Pulses.size() ? CapturedPulse : Device->Pulses.size() - 1;
        const Pulse& Fired = Device->Pulses[Index];
        ShotValues Values = Model(Fired);
        // A measuring window that ends after the pulse sees the current switched off.
        constexpr double ToleranceUs = 1.0;
        if (Fired.Lastdauer > 0.0 && M2 * 1000.0 > Fired.Lastdauer + ToleranceUs)
            Values = ShotValues{0.0, AfterPulseVce, Values.Vge};
        constexpr int Samples = 8;
        Schuss.Count = Samples;
        Schuss.V = TChartValues(Samples, Values.Vce);
        Schuss.I = TChartValues(Samples, Values.Ic);
        Schuss.Vg = TChartValues(Samples, Values.Vge);
        Schuss.t = TChartValues(Samples, 0.0);
        Schuss.MPIndex = Samples / 2;
        if (Values.VAtPoint >= 0.0)
            Schuss.V[Schuss.MPIndex] = Values.VAtPoint;
        Schuss.Ic = Values.Ic;
        Schuss.Vce = Values.Vce;
        Schuss.Vge = Values.Vge;
        Schuss.OverA = Values.OverA;
        Schuss.OverV = Values.OverV;
        return true;
    }
    void ActivateRanges(qint32 V, qint32 A) override { Activated.emplace_back(V, A); }
    qint32 ScaleIndexV(qint32 RangeVIndex) const override { return 100 + RangeVIndex; }
    qint32 ScaleIndexA(qint32 RangeAIndex) const override { return 200 + RangeAIndex; }
    double FullrangeV(qint32 RangeVIndex) const override { return FullrangeTable[RangeVIndex]; }
    qint32 Messpunkt_Offset() const override { return Offset; }
};

// The load current as set, and a collector voltage that falls steadily as the gate voltage
// rises; at 100 A it meets 3 V at 11 V gate voltage, at 200 A at 13.5 V.
inline ShotValues DeterministicIgbt(const Pulse& P) {
    const double Ic = P.I / 10.0;
    const double Vg = P.UG / 100.0;
    return {Ic, std::max(0.1, Ic / 100.0 * (16.0 - Vg) / 2.0 + 0.5), Vg};
}

// The controller wired to a fake window, device and oscilloscope, on a clock the test moves.
struct SeriesRig {
    SeriesRig() {
        scope.Device = &device;
        scope.Model = DeterministicIgbt;
        device.OnPulse = [this] { scope.pulseFired(); };
        device.PulseLength = [this] { return view.Controls.Lastdauer; };
        view.PulsesFired = [this] { return device.Pulses.size(); };
        view.PulseRead = [this] { return scope.ReadPulse; };
        series.Attach(&view, &device, &scope);
        series.Clock = [this] { return now; };
        series.Wait = [this](quint16 Ms) {
            waited += Ms;
            if (whilePausing)
                whilePausing();
        };
        view.Controls.laststrom = 25.0;
        view.Controls.Lastdauer = 100.0;
        view.Controls.GateSpannung = 15.0;
        view.Controls.Startwert_A = 10.0;
        view.Controls.Incwert_A = 10.0;
        view.Controls.MaxStrom_A = 30.0;
        view.Controls.MaxStromText_A = QStringLiteral("30");
        view.Controls.Autoinc_A = true;
        view.Controls.Startwert_T = 100.0;
        view.Controls.Incwert_T = 100.0;
        view.Controls.MaxStrom_T = 200.0;
        view.Controls.MaxStromText_T = QStringLiteral("200");
        view.Controls.Spannung_T = 3.0;
    }
    SeriesRig(const SeriesRig&) = delete;
    SeriesRig& operator=(const SeriesRig&) = delete;

    // The device's parameter answer reaches the link, which reports it to the series.
    void answerG() {
        device.Unanswered = std::max(0, device.Unanswered - 1);
        device.Answered = true;
        series.ParameterAnswerParsed();
    }
    // One poll; the capture of a pulse fired into the armed oscilloscope is complete by then.
    void poll() {
        scope.completeCapture();
        series.ADCTimerTimer();
    }
    // Runs the series tick by tick until the pacing timer stays off; returns the pulses fired.
    int runSeries(int Limit = 200) {
        const size_t Before = device.Pulses.size();
        for (int Tick = 0; Tick < Limit && view.Progtimer; ++Tick) {
            now += 200;
            series.ProgtimerTimer();
            if (series.State() == TSeriesController::TState::Firing)
                answerG();
            poll();
        }
        return static_cast<int>(device.Pulses.size() - Before);
    }

    FakeView view;
    FakeDevice device;
    FakeScope scope;
    TSeriesController series;
    qint64 now = 1000;
    int waited = 0;
    // Runs inside the series' short pauses, where the program runs pending events.
    std::function<void()> whilePausing;
};

class SeriesFixture : public ::testing::Test, protected SeriesRig {};

// What can happen to the series, one event at a time.
enum class SeriesEvent : char {
    Press = 'P',   // the operator's start command (space key, status light): starts or stops
    Restart = 'R', // the start command twice in a row: a series stopped and started again
    Tick = 'T',    // the pacing timer, when it runs
    Answer = 'A',  // the device's parameter answer (to the oldest "G" still open, or a stray one)
    Capture = 'C', // the capture of the pulse fired into the armed oscilloscope completes
    Poll = 'O',    // the oscilloscope poll, when it runs
    Late = 'L',    // the clock moves on by the parameter answer's time limit
    Expire = 'D',  // the clock moves on by the capture's time limit
    Error = 'E',   // the device reports an error (instead of the oldest open answer)
    Lost = 'X',    // the port breaks down; unanswered commands are gone
    Resend = 'U',  // the operating parameters are sent anew: the series' start is put back
    Edit = 'W',    // a start value is edited
    Inside = 'M',  // the event after it comes inside the next message the series shows
    Arm = 'K',     // the window arms the oscilloscope: the setup closed with OK or Cancel
    Range = 'V',   // the operator picks another voltage range, which arms the oscilloscope
    Switch = 'B',  // the operator switches between the output and the transfer characteristic;
                   // the transfer characteristic selects the 20 V range, which arms
    Length = 'Y',  // the pulse length is edited, and the operating parameters are sent anew
};

inline std::string eventText(const std::vector<SeriesEvent>& Events) {
    std::string Text;
    for (SeriesEvent Event : Events)
        Text += static_cast<char>(Event);
    return Text;
}

// The setpoints of a transfer series' pulses, one bisection after the other, and the points it
// finds, as a series of its own on the deterministic transistor gives them.
struct TransferPlan {
    std::vector<Pulse> Pulses;
    std::vector<QPointF> Points;
};

inline TransferPlan transferPlan(const TSeriesControls& C, size_t Count) {
    TransferPlan Plan;
    TBisection State;
    while (Plan.Pulses.size() < Count) {
        const Pulse Next{RoundScaled(C.Incwert_T * State.StepCount + C.Startwert_T, 10),
                         RoundScaled(State.VgTest, 100)};
        if (Next.I > RoundScaled(C.MaxStrom_T, 10))
            break;
        Plan.Pulses.push_back(Next);
        const ShotValues Values = DeterministicIgbt(Next);
        const TBisectionResult Result =
            BisectionStep(State, Values.Vce, Values.Vge, Values.Ic, C.Spannung_T);
        if (Result.Outcome == TBisectionResult::TOutcome::PointFound)
            Plan.Points.emplace_back(Result.Vg, Result.Ic);
        else if (Result.Outcome == TBisectionResult::TOutcome::NoCandidate)
            break;
    }
    return Plan;
}

// Delivers a sequence of events to a fresh series. With Nested, the next event is delivered
// inside a message or a pause of the series whenever one comes, as the message window and the
// pauses run pending events in the program.
struct SeriesEventWorld : SeriesRig {
    // With Overflowing, every shot overflows, and its evaluation shows a message.
    explicit SeriesEventWorld(qint32 Mode, bool Overflowing = false) : overflowing(Overflowing) {
        view.Mode = Mode;
        scope.OnRead = [this] { readLog.push_back({scope.ReadPulse, view.Clears}); };
        if (Overflowing) {
            scope.Model = [](const Pulse& P) {
                ShotValues Values = DeterministicIgbt(P);
                Values.OverV = true;
                return Values;
            };
        }
        view.ADCTimer = true; // the poll runs from the start of the instrument on
        view.Controls.MaxStrom_A = 1000.0;
        view.Controls.loeschenbeimstart = true; // each series' points stand alone
        const auto Inside = [this] {
            if (!nested || depth > 0 || pending.empty())
                return;
            const SeriesEvent Event = pending.front();
            pending.pop_front();
            ++depth;
            deliver(Event);
            --depth;
        };
        view.WhileShowing = [this, Inside] {
            noteMessage();
            if (held.empty()) {
                Inside();
                return;
            }
            const SeriesEvent Event = held.front();
            held.pop_front();
            ++depth;
            deliver(Event);
            --depth;
        };
        whilePausing = Inside;
    }

    // A message just shown: when it reports a missing capture, the pulse fired into the armed
    // oscilloscope is one the operator was told gave nothing.
    void noteMessage() {
        if (view.Messages.last().contains(QStringLiteral("keine Messdaten")) &&
            device.Pulses.size() > scope.ArmedAtPulse)
            reportedMissing.push_back(scope.ArmedAtPulse);
    }

    void run(const std::vector<SeriesEvent>& Events, bool Nested) {
        nested = Nested;
        pending.assign(Events.begin(), Events.end());
        while (!pending.empty()) {
            const SeriesEvent Event = pending.front();
            pending.pop_front();
            deliver(Event);
        }
        nested = false;
        EXPECT_TRUE(held.empty()) << "an event waited for a message that never came";
    }

    // The start command; a series it starts is recorded as a run, and so is one it stops.
    void press() {
        const bool WasRunning = series.SeriesRunning;
        const int G = count("G");
        series.StartStopSeries();
        if (WasRunning && !series.SeriesRunning && !runs.empty())
            runs.back().StoppedByPress = true;
        if (view.Mode != ModeManualShot && !WasRunning && series.SeriesRunning)
            runs.push_back({device.Pulses.size(),
                            G,
                            view.Clears,
                            {},
                            -1,
                            view.Messages.size(),
                            false,
                            view.Mode});
    }

    void deliver(SeriesEvent Event) {
        switch (Event) {
        case SeriesEvent::Press:
            press();
            break;
        case SeriesEvent::Restart:
            press();
            press();
            break;
        case SeriesEvent::Tick:
            if (view.Progtimer)
                series.ProgtimerTimer();
            break;
        case SeriesEvent::Answer:
            answerG();
            break;
        case SeriesEvent::Capture:
            scope.completeCapture();
            break;
        case SeriesEvent::Poll:
            if (view.ADCTimer)
                series.ADCTimerTimer();
            break;
        case SeriesEvent::Late:
            now += TSeriesController::GAnswerTimeoutMs;
            break;
        case SeriesEvent::Expire:
            now += TSeriesController::CaptureTimeoutMs;
            break;
        case SeriesEvent::Error:
            device.Unanswered = std::max(0, device.Unanswered - 1);
            series.ErrorReported();
            break;
        case SeriesEvent::Lost:
            if (series.FireShotBusy())
                ++firingsEndedByPortLoss;
            device.Open = false;
            device.Unanswered = 0;
            series.PortLost();
            break;
        case SeriesEvent::Resend:
            resendParameters();
            break;
        case SeriesEvent::Edit:
            series.EditStartwertChange();
            if (series.SeriesRunning && !runs.empty() && runs.back().HeldAtG < 0)
                runs.back().HeldAtG = count("G");
            break;
        case SeriesEvent::Arm:
            arm();
            break;
        case SeriesEvent::Range:
            series.RangeVIndex = (series.RangeVIndex + RangeCount - 1) % RangeCount;
            arm();
            break;
        case SeriesEvent::Switch:
            if (view.Mode == ModeManualShot)
                break;
            switchedMode = true;
            if (series.SeriesRunning && !runs.empty() && runs.back().SwitchedAt < 0)
                runs.back().SwitchedAt = static_cast<int>(device.Pulses.size());
            view.Mode = view.Mode == ModeOutputCharacteristic ? ModeTransferCharacteristic
                                                              : ModeOutputCharacteristic;
            if (view.Mode == ModeTransferCharacteristic)
                series.RangeVIndex = RangeCount - 1;
            arm();
            break;
        case SeriesEvent::Length:
            view.Controls.Lastdauer += EditedLengthUs;
            resendParameters();
            break;
        case SeriesEvent::Inside:
            if (!pending.empty()) {
                held.push_back(pending.front());
                pending.pop_front();
            }
            break;
        }
    }

    // The window arms the oscilloscope; counted when that discarded the capture of a pulse the
    // series still waited for.
    void arm() {
        const bool Out = series.CaptureState() != TSeriesController::TCapture::None;
        const int Discarded = scope.DiscardedInFlight + scope.DiscardedReady;
        series.ArmScope();
        if (Out && scope.DiscardedInFlight + scope.DiscardedReady > Discarded)
            ++armedOverAPulse;
    }

    // What the link does when an operating parameter was edited: the series' start put back,
    // then the setpoint command of the mode's start.
    void resendParameters() {
        series.ResetSeriesStart(view.Mode);
        if (series.SeriesRunning && !runs.empty())
            runs.back().Restarts.push_back(device.Pulses.size());
        const TSeriesControls& C = view.Controls;
        if (view.Mode == ModeOutputCharacteristic) {
            device.SetSetpointI(RoundScaled(C.Startwert_A, 10));
            device.SetSetpointUG(RoundScaled(C.GateSpannung, 100));
        } else if (view.Mode == ModeTransferCharacteristic) {
            device.SetSetpointI(RoundScaled(C.Startwert_T, 10));
            device.SetSetpointUG(RoundScaled((VgBisectionLow + VgBisectionHigh) / 2, 100));
        } else {
            device.SetSetpointI(RoundScaled(C.laststrom, 10));
            device.SetSetpointUG(RoundScaled(C.GateSpannung, 100));
        }
        device.SendSetpointCommand();
    }

    // Nobody answers and no capture completes any more; the clock and the timers go on until
    // every time limit has passed.
    void settle() {
        constexpr qint64 StepMs = 500;
        const qint64 Until =
            now + 4 * (TSeriesController::GAnswerTimeoutMs + TSeriesController::CaptureTimeoutMs);
        while (now < Until) {
            now += StepMs;
            if (view.Progtimer)
                series.ProgtimerTimer();
            if (view.ADCTimer)
                series.ADCTimerTimer();
        }
    }

    int count(const QString& Command) const {
        return device.Sent.count(Command) + device.Dropped.count(Command);
    }
    int messagesWith(const QString& Part) const { return view.Messages.filter(Part).size(); }

    // Every "G" of a firing ends in an "S", in a message, or in the trace's note that its run
    // had ended; nothing is left running after the time limits; no capture ready to be read was
    // armed over, and a pulse still coming only after its end was reported; and the next start
    // command fires and is evaluated. Returns what failed, empty when nothing did.
    std::string check() {
        std::string Failed;
        const auto Expect = [&Failed](bool Holds, const std::string& What) {
            if (!Holds)
                Failed += What + "; ";
        };
        Expect(scope.DiscardedReady == 0, "armed over a capture ready to be read");
        Expect(armedOverAPulse == 0, "an arming discarded the pulse in flight");
        settle();
        const int Ended = messagesWith(QStringLiteral("Kein Impuls ausgelöst"));
        const int Dropped = view.Debug.count(QStringLiteral("no pulse: its run has ended"));
        Expect(count("G") == count("S") + Ended + firingsEndedByPortLoss + Dropped,
               "a firing ended without a pulse or a message: G " + std::to_string(count("G")) +
                   ", S " + std::to_string(count("S")) + ", ended " +
                   std::to_string(Ended + firingsEndedByPortLoss) + ", dropped " +
                   std::to_string(Dropped));
        const int NoCapture = messagesWith(QStringLiteral("keine Messdaten"));
        Expect(scope.DiscardedInFlight == 0 || NoCapture > 0,
               "a capture still coming was armed over without a message");
        Expect(scope.Reads + NoCapture >= scope.Captured,
               "a captured pulse was neither evaluated nor reported");
        Expect(!series.FireShotBusy(), "FireShotBusy still set");
        Expect(series.FireState() == TSeriesController::TFire::None, "a firing is left");
        Expect(series.CaptureState() == TSeriesController::TCapture::None, "a capture is left");
        // A series held by an edited start value waits for the start command that stops it.
        // So does a series whose mode was switched under it.
        if (series.State() == TSeriesController::TState::Stalled && !runs.empty() &&
            (runs.back().HeldAtG >= 0 || switchedMode))
            press();
        Expect(series.State() == TSeriesController::TState::Idle,
               "state " + TSeriesController::StateName(series.State()).toStdString());
        Expect(view.ADCTimer, "the poll stopped");
        if (!Failed.empty())
            return Failed;

        // One more start command fires and its capture is evaluated.
        device.Open = true;
        const int G = count("G");
        const int S = count("S");
        const int Reads = scope.Reads;
        press();
        if (view.Mode != ModeManualShot) {
            now += 200;
            series.ProgtimerTimer();
        }
        Expect(count("G") == G + 1, "the next start command sent no G");
        answerG();
        Expect(count("S") == S + 1, "the next start command fired no pulse");
        poll();
        Expect(scope.Reads == Reads + 1, "the next pulse was not evaluated");
        return Failed;
    }

    // The values, run by run: each series run fires its own steps in order, from its first one
    // and again from it after its start was put back; it fires nothing once a start value was
    // edited, beyond the pulse under way; the points read from its pulses are points of its
    // own pulses, in order (in the transfer characteristic, the points its own bisections
    // found), also when they come after a newer run started, but none once a newer start cleared
    // the chart; and it ends only by a start command or with a message shown while it ran. Manual
    // shots fire at the manual setpoints and give one point each at most. No capture reported
    // missing gives a point. Returns what failed, empty when nothing did.
    std::string checkValues() const {
        std::string Failed;
        const auto Expect = [&Failed](bool Holds, const std::string& What) {
            if (!Holds)
                Failed += What + "; ";
        };
        for (const LoggedPoint& Logged : view.PointLog)
            Expect(std::find(reportedMissing.begin(), reportedMissing.end(), Logged.Read) ==
                       reportedMissing.end(),
                   "a point of pulse " + std::to_string(Logged.Read + 1) +
                       ", whose capture was reported missing");
        const TSeriesControls& C = view.Controls;
        if (view.Mode == ModeManualShot) {
            const Pulse Manual{RoundScaled(C.laststrom, 10), RoundScaled(C.GateSpannung, 100)};
            for (const Pulse& P : device.Pulses)
                Expect(P.I == Manual.I && P.UG == Manual.UG, "a manual pulse off its setpoints");
            size_t Next = 0;
            for (const LoggedPoint& Logged : view.PointLog) {
                while (Next < Logged.Pulses && !sameValues(Logged.Point, device.Pulses[Next]))
                    ++Next;
                Expect(Next < Logged.Pulses, "a manual point of no pulse of its own");
                ++Next;
            }
            return Failed;
        }
        if (device.Pulses.empty() && view.PointLog.empty())
            return Failed;
        Expect(!runs.empty(), "pulses or points without a run");
        for (size_t Index = 0; Index < runs.size(); ++Index) {
            const RunRecord& Run = runs[Index];
            const std::string Name = "run " + std::to_string(Index + 1) + ": ";
            const size_t End =
                Index + 1 < runs.size() ? runs[Index + 1].FirstPulse : device.Pulses.size();
            const int EndG = Index + 1 < runs.size() ? runs[Index + 1].FirstG : count("G");
            // A message shown before the next run began may be the one that ended this run.
            const bool Ended = Index + 1 < runs.size() || !series.SeriesRunning;
            const qsizetype EndMessages =
                Index + 1 < runs.size() ? runs[Index + 1].Messages : view.Messages.size();
            if (Ended && !Run.StoppedByPress)
                Expect(EndMessages > Run.Messages,
                       Name + "ended without a start command or a message");
            if (Run.HeldAtG >= 0)
                Expect(EndG - Run.HeldAtG <= 0,
                       Name + "a pulse asked for after its start value was edited");
            // Its pulses, in stretches that each begin at the series' start.
            std::vector<size_t> Starts{Run.FirstPulse};
            for (size_t At : Run.Restarts)
                if (At > Starts.back() && At < End)
                    Starts.push_back(At);
            std::vector<std::vector<QPointF>> Found; // points each stretch may find, in order
            for (size_t Stretch = 0; Stretch < Starts.size(); ++Stretch) {
                const size_t From = Starts[Stretch];
                const size_t To = Stretch + 1 < Starts.size() ? Starts[Stretch + 1] : End;
                std::vector<Pulse> Wanted;
                if (Run.Mode == ModeOutputCharacteristic) {
                    for (size_t Step = 0; Step < To - From; ++Step)
                        Wanted.push_back({RoundScaled(C.Startwert_A + C.Incwert_A * Step, 10),
                                          RoundScaled(C.GateSpannung, 100)});
                } else {
                    TransferPlan Plan = transferPlan(C, To - From);
                    Wanted = Plan.Pulses;
                    Found.push_back(Plan.Points);
                }
                for (size_t Offset = 0; Offset < To - From; ++Offset) {
                    // A firing under way when the mode was switched takes the setpoints the
                    // other mode sends meanwhile.
                    if (Run.SwitchedAt >= 0 && From + Offset >= static_cast<size_t>(Run.SwitchedAt))
                        break;
                    const Pulse& Fired = device.Pulses[From + Offset];
                    const bool Right = Offset < Wanted.size() && Fired.I == Wanted[Offset].I &&
                                       Fired.UG == Wanted[Offset].UG;
                    Expect(Right, Name + "pulse " + std::to_string(From + Offset + 1) + " at " +
                                      std::to_string(Fired.I) + "/" + std::to_string(Fired.UG) +
                                      " is not its step " + std::to_string(Offset + 1));
                }
            }
            // Its points: those read from its own pulses, appended before a newer start cleared
            // the chart.
            size_t NextPulse = Run.FirstPulse;
            size_t Stretch = 0;
            size_t NextFound = 0;
            for (const LoggedPoint& Logged : view.PointLog) {
                if (Logged.Read < Run.FirstPulse || Logged.Read >= End)
                    continue;
                if (Logged.Clears != Run.Clears) {
                    Expect(false, Name + "a point of pulse " + std::to_string(Logged.Read + 1) +
                                      " kept after a newer start cleared the chart");
                    continue;
                }
                if (Run.Mode == ModeOutputCharacteristic) {
                    const size_t Limit = std::min(End, Logged.Pulses);
                    while (NextPulse < Limit && !sameValues(Logged.Point, device.Pulses[NextPulse]))
                        ++NextPulse;
                    Expect(NextPulse < Limit, Name + "a point of no pulse of its own");
                    ++NextPulse;
                    continue;
                }
                while (Stretch < Found.size() && !(NextFound < Found[Stretch].size() &&
                                                   Found[Stretch][NextFound] == Logged.Point)) {
                    ++Stretch;
                    NextFound = 0;
                }
                Expect(Stretch < Found.size(), Name + "a point at Vg " +
                                                   std::to_string(Logged.Point.x()) +
                                                   " that its own bisection did not find");
                ++NextFound;
            }
        }
        for (const LoggedPoint& Logged : view.PointLog)
            Expect(Logged.Clears >= runs.front().Clears, "a point before the first run");
        // Every pulse of an output run that was read gives its point, also when its run has
        // ended or a newer one has started since, unless a newer start had cleared the chart by
        // then or its capture was reported missing.
        for (const auto& [Read, ClearsAtRead] : readLog) {
            size_t Owner = runs.size();
            for (size_t Index = 0; Index < runs.size(); ++Index)
                if (runs[Index].FirstPulse <= Read)
                    Owner = Index;
            if (overflowing || Owner == runs.size() ||
                runs[Owner].Mode != ModeOutputCharacteristic ||
                ClearsAtRead != runs[Owner].Clears ||
                std::find(reportedMissing.begin(), reportedMissing.end(), Read) !=
                    reportedMissing.end())
                continue;
            const auto Given =
                std::count_if(view.PointLog.begin(), view.PointLog.end(),
                              [Read](const LoggedPoint& Logged) { return Logged.Read == Read; });
            Expect(Given == 1, "pulse " + std::to_string(Read + 1) + " was read and gave " +
                                   std::to_string(Given) + " points");
        }
        return Failed;
    }

    static bool sameValues(const QPointF& Point, const Pulse& P) {
        const ShotValues Values = DeterministicIgbt(P);
        return Point == QPointF(Values.Vce, Values.Ic);
    }

    // A series started by a start command.
    struct RunRecord {
        size_t FirstPulse = 0;        // pulses fired before it started
        int FirstG = 0;               // "G" commands sent before it started
        int Clears = 0;               // the chart's clears, its own included
        std::vector<size_t> Restarts; // pulses fired when its start was put back
        int HeldAtG = -1;             // "G" commands sent when a start value was edited
        qsizetype Messages = 0;       // messages shown before it started
        bool StoppedByPress = false;  // a start command stopped it
        qint32 Mode = ModeManualShot; // the mode it was started in
        int SwitchedAt = -1;          // pulses fired when the mode was switched under it
    };

    std::deque<SeriesEvent> pending;
    std::deque<SeriesEvent> held; // events to come inside the next message
    bool nested = false;
    int depth = 0;
    int firingsEndedByPortLoss = 0;
    int armedOverAPulse = 0;
    bool switchedMode = false;
    static constexpr double EditedLengthUs = 400.0;
    std::vector<RunRecord> runs;
    std::vector<size_t> reportedMissing; // pulses whose capture a message reported missing
    bool overflowing = false;            // every shot overflows: none gives a point
    struct ReadRecord {
        size_t Pulse = 0; // the pulse whose capture was read
        int Clears = 0;   // the chart's clears by then
    };
    std::vector<ReadRecord> readLog;
};

} // namespace seriestest
