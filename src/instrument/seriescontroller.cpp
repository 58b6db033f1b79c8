#include "seriescontroller.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "deviceprotocol.h"
#include "qninit.h"
#include "qnlib_delay.h"
#include "qnlib_str.h"
#include "qnlib_translator.h"

namespace {

constexpr double MeasuringWindowUs = 10.0;
constexpr double UsPerMs = 1000.0;
// A measuring-point voltage above this part of the voltage range ends an output series.
constexpr double VoltageStopFraction = 0.99;
// Pause after a setpoint command so the device takes it before the next command.
constexpr quint16 SetpointSettleMs = 10;

constexpr int VoltageDecimals = 3;
constexpr int CurrentDecimals = 1;
constexpr int PointDecimals = 3;
constexpr int ReadTimeDecimals = 3; // ms

// The series' own messages; texts the language files may word.
const QString MsgOverflow = QStringLiteral("Messabbruch wegen Overflow");
const QString MsgVoltageStop = QStringLiteral("! Messreihe beendet !<BR>VF > Messbereich");
const QString MsgMaxReachedBegin = QStringLiteral("! Messreihe beendet !<BR>Maximalstrom ");
const QString MsgMaxReachedEnd = QStringLiteral(" A erreicht.");
const QString MsgLimit = QStringLiteral(
    "! Messreihe abgebrochen !<BR>Maximalstrom würde beim<BR>nächsten Impuls überschritten");
const QString MsgNoCandidate = QStringLiteral("Abbruch_Meldung1");
const QString MsgNoGAnswer =
    QStringLiteral("Das Gerät antwortet nicht auf die Parameterabfrage.<BR>Kein Impuls ausgelöst.");
const QString MsgGUnreadable = QStringLiteral(
    "Die Antwort des Geräts auf die Parameterabfrage war nicht lesbar.<BR>Kein Impuls ausgelöst.");
const QString MsgGNoPort =
    QStringLiteral("Die Schnittstelle zum Gerät ließ sich nicht öffnen.<BR>Kein Impuls ausgelöst.");
// The device's error text stands between the two parts, so it is still readable when this
// notice takes its place in the message window.
const QString MsgGErrorBegin =
    QStringLiteral("Das Gerät hat die Parameterabfrage mit einer Fehlermeldung beantwortet");
const QString MsgGErrorEnd = QStringLiteral(".<BR>Kein Impuls ausgelöst.");
const QString MsgNoCapture =
    QStringLiteral("Nach dem Impuls kamen keine Messdaten vom Oszilloskop.");
const QString MsgCaptureUnread =
    QStringLiteral("Die Messdaten des Oszilloskops sind nicht lesbar.");
const QString MsgWindowEmpty =
    QStringLiteral("Kein Messwert im Messfenster.<BR>Impulsdauer und Messpunkt_Offset prüfen.");
const QString MsgPortLost = QStringLiteral("Keine Verbindung zum Gerät: der Impuls ist verloren.");
const QString MsgNoConnection = QStringLiteral("Keine Verbindung zum Gerät.");
const QString MsgSeriesEnded = QStringLiteral("<BR>Messreihe beendet.");
const QString MsgNoCalibration = QStringLiteral(
    "Das Gerät hat noch keine Kalibrierwerte gesendet.<BR>Die Anfrage wird wiederholt.");

QString Tr(const QString& Text) {
    return TranslateText(Text);
}

QString Fixed(double Value, int Decimals) {
    return FloatToFixedText(Value, Decimals);
}

} // namespace

TMeasuringWindow MeasuringWindow(double Lastdauer, qint32 Messpunkt_Offset) {
    const double T = std::trunc(Lastdauer);
    const double Start = T - Messpunkt_Offset;
    return {Start / UsPerMs, (Start + MeasuringWindowUs) / UsPerMs};
}

TBisectionResult BisectionStep(TBisection& State, double Vce, double Vge, double Ic,
                               double TargetVce) {
    using TOutcome = TBisectionResult::TOutcome;
    if (Vce <= TargetVce) {
        State.CandidateValid = true;
        State.CandidateVg = Vge;
        State.CandidateIc = Ic;
    }
    TBisectionResult Result;
    if (State.VgHigh - State.VgLow < VgResolution) {
        if (!State.CandidateValid) {
            Result.Outcome = TOutcome::NoCandidate;
            return Result;
        }
        Result.Outcome = TOutcome::PointFound;
        Result.Vg = State.CandidateVg;
        Result.Ic = State.CandidateIc;
        State.CandidateValid = false;
        ++State.StepCount;
        State.VgLow = VgBisectionLow;
        State.VgHigh = VgBisectionHigh;
        return Result;
    }
    if (Vce < TargetVce)
        State.VgHigh = State.VgTest;
    else
        State.VgLow = State.VgTest;
    State.VgTest = (State.VgLow + State.VgHigh) / 2;
    return Result;
}

std::optional<TStatusLook> StatusLook(quint8 Status) {
    const QColor Lime(0, 255, 0);
    switch (Status) {
    case 0:
        return TStatusLook{false, Lime, QColor(255, 0, 0), QStringLiteral("  Offline ")};
    case 1:
        return TStatusLook{false, Lime, QColor(0, 128, 0), QStringLiteral("  Online ")};
    case 2:
        return TStatusLook{true, Lime, QColor(0, 128, 0), QStringLiteral("  Aktiv ")};
    case 3:
        return TStatusLook{true, Lime, QColor(255, 255, 0), QStringLiteral("  Daten ")};
    default:
        return std::nullopt;
    }
}

void TSeriesController::Attach(TSeriesView* AView, TSeriesDevice* ADevice, TSeriesScope* AScope,
                               TSchuss* AShot) {
    View = AView;
    Shot = AShot ? AShot : &OwnShot;
    Device = ADevice;
    Scope = AScope;
}

qint64 TSeriesController::Now() const {
    if (Clock)
        return Clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TSeriesController::Pause10() {
    if (Wait)
        Wait(SetpointSettleMs);
    else
        Delay(SetpointSettleMs);
}

TSeriesController::TState TSeriesController::State() const {
    if (Capture == TCapture::Evaluating)
        return TState::Evaluating;
    if (Fire != TFire::None)
        return TState::Firing;
    if (Capture == TCapture::Armed)
        return TState::Armed;
    if (!SeriesRunning)
        return TState::Idle;
    if (View && View->ProgtimerEnabled())
        return Paused ? TState::Paused : TState::Waiting;
    return TState::Stalled;
}

QString TSeriesController::StateName(TState State) {
    switch (State) {
    case TState::Idle:
        return QStringLiteral("idle");
    case TState::Waiting:
        return QStringLiteral("waiting");
    case TState::Paused:
        return QStringLiteral("paused");
    case TState::Stalled:
        return QStringLiteral("stalled");
    case TState::Firing:
        return QStringLiteral("firing");
    case TState::Armed:
        return QStringLiteral("armed");
    case TState::Evaluating:
        return QStringLiteral("evaluating");
    }
    return {};
}

qint32 TSeriesController::GetScaleAIndex() const {
    const qint32 RangeAIndex = Device ? Device->RangeAIndex() : 0;
    if (AxesDirty && Scope && RangeAIndex >= 0 && RangeAIndex < RangeCount)
        return Scope->ScaleIndexA(RangeAIndex);
    return ShownScaleA;
}

qint32 TSeriesController::GetScaleAIndex(const TRangeTable& RangeA, qint32 RangeAIndex) const {
    if (AxesDirty && RangeAIndex >= 0 && RangeAIndex < RangeCount)
        return RangeA[RangeAIndex].ScaleIndex;
    return ShownScaleA;
}

bool TSeriesController::RunIsLive(TRunId Run) const {
    if (Run == NoRun)
        return false;
    if (SeriesRunning && Run == SeriesRun)
        return true;
    // Every run begun after the latest series start is a manual shot.
    return Run > LastSeriesStart;
}

void TSeriesController::StopSeries() {
    SeriesRunning = false;
    SeriesRun = NoRun;
    SeriesHeld = false;
    View->SetProgtimer(false);
}

void TSeriesController::EndSeries(const QString& Message, TRunId Run) {
    View->ShowSeriesMessage(Message);
    if (SeriesRunning && Run == SeriesRun)
        StopSeries();
}

void TSeriesController::StartStopSeries() {
    if (!Attached())
        return;
    Device->EnsurePortOpen();
    if (!Device->DeviceCalibrated())
        return;
    const qint32 Mode = View->GetBetriebsart();
    const TSeriesControls C = View->SeriesControls();
    if (Mode == ModeOutputCharacteristic || Mode == ModeTransferCharacteristic) {
        if (SeriesRunning) {
            StopSeries();
            return;
        }
        if (C.loeschenbeimstart)
            View->ClearShotAndKennwerte();
        // A new run: captures and firings of the runs before it no longer count.
        LastSeriesStart = SeriesRun = ++LastRun;
        if (C.loeschenbeimstart)
            LastClearingStart = SeriesRun;
        SeriesMode = Mode;
        SeriesHeld = false;
        StepCount = 0;
        if (Mode == ModeOutputCharacteristic) {
            Device->SetSetpointI(RoundScaled(C.Startwert_A, CurrentUnitsPerAmpere));
            MaxSetpointI = RoundScaled(C.MaxStrom_A, CurrentUnitsPerAmpere);
            Device->SetSetpointUG(RoundScaled(C.GateSpannung, GateUnitsPerVolt));
        } else {
            CandidateValid = false;
            VgLow = VgBisectionLow;
            VgHigh = VgBisectionHigh;
            VgTest = (VgLow + VgHigh) / 2;
            Device->SetSetpointI(RoundScaled(C.Startwert_T, CurrentUnitsPerAmpere));
            MaxSetpointI = RoundScaled(C.MaxStrom_T, CurrentUnitsPerAmpere);
            View->AddDebugLine(QStringLiteral("Vge   = ") + Fixed(VgTest, VoltageDecimals) +
                               QStringLiteral(" V"));
            Device->SetSetpointUG(RoundScaled(VgTest, GateUnitsPerVolt));
        }
        NoNextShot = false;
        Device->SendSetpointCommand();
        SeriesRunning = true;
        View->SetProgtimer(true);
        return;
    }
    const TRunId Shot = ++LastRun;
    Pause10();
    Device->SetSetpointI(RoundScaled(C.laststrom, CurrentUnitsPerAmpere));
    Device->SetSetpointUG(RoundScaled(C.GateSpannung, GateUnitsPerVolt));
    Device->SendSetpointCommand();
    FireShot(Shot);
}

void TSeriesController::ProgtimerTimer() {
    if (!Attached())
        return;
    if (Paused || !Device->DeviceCalibrated() || ProgramClosing)
        return;
    if (NoNextShot)
        StopSeries();
    View->SetProgtimer(false);
    if (SeriesRunning)
        FireShot(SeriesRun);
}

void TSeriesController::FireShot(TRunId Run) {
    if (!Attached())
        return;
    if (FireShotBusy()) {
        // The setpoints of Run are in force now: a firing left by an ended run fires for Run.
        if (!RunIsLive(FireRun))
            FireRun = Run;
        return;
    }
    Fire = TFire::AwaitingAnswer;
    FireRun = Run;
    FireSince = Now();
    Device->ClearGAnswered();
    Device->SendCmd(CmdParameters);
    // The command opens a closed port first; when that failed, "G" never left.
    FireGUnsent = !Device->PortOpen();
    // The answer is taken when the link reports it, or at the latest at the next poll; the pulse
    // is never fired from inside a wait.
    if (Device->GAnswered())
        CompleteFire();
}

void TSeriesController::ParameterAnswerParsed() {
    if (!Attached() || ProgramClosing)
        return;
    // The report is queued: one that was on its way before this firing cleared the flag is not
    // this firing's answer.
    if (Fire == TFire::AwaitingAnswer && Device->GAnswered())
        CompleteFire();
}

void TSeriesController::CompleteFire() {
    if (!RunIsLive(FireRun)) {
        Fire = TFire::None;
        View->AddDebugLine(QStringLiteral("no pulse: its run has ended"));
        return;
    }
    // Arming starts a new capture and discards what the oscilloscope holds: the capture of the
    // pulse before is read first, or waited for while it is still coming.
    if (Capture == TCapture::Evaluating) {
        Fire = TFire::AwaitingCapture;
        return;
    }
    const quint8 Status = Scope->HS4Status();
    if (Status == ScopeDataReady) {
        Fire = TFire::AwaitingCapture;
        ReadReadyCapture();
        return;
    }
    if (Capture == TCapture::Armed && Status == ScopeCapturing) {
        Fire = TFire::AwaitingCapture;
        return;
    }
    ArmAndFire();
}

void TSeriesController::ArmAndFire() {
    ArmNow();
    // Armed before "S" leaves: a firing answered while the command is on its way waits for this
    // capture instead of arming over it.
    Capture = TCapture::Armed;
    InFlight.Run = FireRun;
    InFlight.Resets = SeriesResets;
    InFlight.Since = Now();
    // A pulse of a series is its series' own, whatever mode the selector shows by now.
    InFlight.Mode = FireRun == LastSeriesStart ? SeriesMode : ModeManualShot;
    Device->SendCmd(CmdShot);
    Fire = TFire::None;
}

void TSeriesController::ParameterAnswerOvertaken() {
    if (!Attached())
        return;
    if (Fire == TFire::AwaitingAnswer)
        FireSince = Now();
}

void TSeriesController::ErrorReported(const QString& ErrorText) {
    if (!Attached())
        return;
    if (Fire != TFire::AwaitingAnswer)
        return;
    // This notice says that nothing was fired, and names the device's error with it.
    const QString Named = ErrorText.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(ErrorText);
    AbandonFire(Tr(MsgGErrorBegin) + Named + Tr(MsgGErrorEnd));
}

void TSeriesController::AbandonFire(const QString& Message) {
    Fire = TFire::None;
    const bool WasRunning = SeriesRunning && FireRun == SeriesRun;
    if (WasRunning)
        StopSeries();
    View->ShowSeriesMessage(Message + (WasRunning ? Tr(MsgSeriesEnded) : QString()));
}

QString TSeriesController::NoAnswerMessage() const {
    if (FireGUnsent)
        return MsgGNoPort;
    if (Device->GAnswerDropped())
        return MsgGUnreadable;
    return MsgNoGAnswer;
}

void TSeriesController::CaptureMissing() {
    // The oscilloscope stays armed: a late capture is still read out by the poll, as the capture
    // of no run.
    Capture = TCapture::None;
    const bool WasRunning = SeriesRunning && InFlight.Run == SeriesRun;
    InFlight.Run = NoRun;
    if (WasRunning)
        StopSeries();
    View->ShowSeriesMessage(Tr(MsgNoCapture) + (WasRunning ? Tr(MsgSeriesEnded) : QString()));
}

void TSeriesController::PortLost() {
    if (!Attached())
        return;
    // The link tells the operator that the port is gone; here only what it meant for the pulse
    // being fired and the series. Only a pulse still being fired is lost: one already fired is
    // captured by the oscilloscope and gives its point when its record comes, and the capture's
    // time limit reports it when none does.
    const bool Firing = Fire != TFire::None;
    const bool WasRunning = SeriesRunning;
    Fire = TFire::None;
    if (WasRunning)
        StopSeries();
    if (Firing || WasRunning)
        View->ShowSeriesMessage(Tr(Firing ? MsgPortLost : MsgNoConnection) +
                                (WasRunning ? Tr(MsgSeriesEnded) : QString()));
}

void TSeriesController::CheckTimeouts() {
    if (Fire == TFire::AwaitingAnswer) {
        if (Device->GAnswered())
            CompleteFire();
        else if (Now() - FireSince >= GAnswerTimeoutMs)
            AbandonFire(Tr(NoAnswerMessage()));
    }
    if (Capture == TCapture::Armed && Now() - InFlight.Since >= CaptureTimeoutMs)
        CaptureMissing();
    // A firing held for a capture, or an arming, goes on once that capture is over, however it
    // ended.
    if (Capture == TCapture::None)
        CaptureOver();
}

void TSeriesController::CaptureOver() {
    if (ProgramClosing)
        return;
    if (Fire == TFire::AwaitingCapture && Capture == TCapture::None)
        CompleteFire();
    if (FArmPending && Capture == TCapture::None && Fire != TFire::AwaitingCapture)
        ArmEmptied();
}

void TSeriesController::ArmScope() {
    if (!Attached())
        return;
    // Arming discards what the oscilloscope holds: the record of the pulse out is evaluated first
    // (or its time limit passes), then the oscilloscope is armed with the settings of that time.
    if (Capture != TCapture::None || Fire == TFire::AwaitingCapture) {
        if (!FArmPending)
            View->AddDebugLine(QStringLiteral("arming waits for the pulse in flight"));
        FArmPending = true;
        return;
    }
    ArmNow();
}

void TSeriesController::ArmEmptied() {
    FArmPending = false;
    // A capture ready without a pulse of ours waiting for it (one reported missing) is read out
    // and set aside, not discarded unseen.
    if (Scope->HS4Status() == ScopeDataReady) {
        const quint64 Before = Armings;
        EvaluateCapture();
        // In manual mode setting it aside has armed already.
        if (Armings != Before)
            return;
    }
    ArmNow();
}

void TSeriesController::ArmNow() {
    FArmPending = false;
    ++Armings;
    // The capture is evaluated with what is in force now, whatever is edited while it is out.
    InFlight = TPulseRecord{};
    InFlight.Mode = View->GetBetriebsart();
    InFlight.Controls = View->SeriesControls();
    InFlight.RangeVIndex = RangeVIndex;
    InFlight.Messpunkt_Offset = Scope->Messpunkt_Offset();
    ShownScaleV = Scope->ScaleIndexV(RangeVIndex);
    Scope->ActivateRanges(RangeVIndex, Device->RangeAIndex());
    AxesDirty = true;
    ShownScaleA = GetScaleAIndex();
    if (!Scope->HS4Start())
        View->AddDebugLine(QStringLiteral("ADC failed"));
}

void TSeriesController::ADCTimerTimer() {
    if (!Attached())
        return;
    if (ProgramClosing)
        return;
    // The poll keeps its rhythm through an evaluation; a tick that comes inside one (its pause
    // lets events run) leaves it alone, and a capture ready by then is taken at the next tick.
    if (Capture == TCapture::Evaluating)
        return;
    const quint8 Status = Scope->HS4Status();
    View->SetDeviceStatus(Status);
    if (FStartPhase == TStartPhase::Calibrating)
        CalibrationCompleted();
    if (Status == ScopeDataReady)
        ReadReadyCapture();
    if (!ProgramClosing)
        CheckTimeouts();
}

void TSeriesController::ReadReadyCapture() {
    EvaluateCapture();
    CaptureOver();
}

void TSeriesController::EvaluateCapture() {
    // Evaluating until NextShot is done, also when an error escapes: a firing answered inside a
    // message or a pause of this evaluation waits instead of arming over it.
    Capture = TCapture::Evaluating;
    struct TDone {
        TCapture& Capture;
        ~TDone() { Capture = TCapture::None; }
    } Done{Capture};
    // Each capture is evaluated once, with what its pulse was fired with; a further one without a
    // pulse of ours belongs to no run.
    const TPulseRecord Pulse = InFlight;
    InFlight.Run = NoRun;
    const TRunId Run = Pulse.Run;
    const bool Owned = OwnsPulse(Run);
    // A series that ended before its pulse came back keeps the point, but moves on no further.
    const bool Going = Owned && (Run != LastSeriesStart || (SeriesRunning && Run == SeriesRun));
    View->MarkUnsaved();
    const TSeriesControls& C = Pulse.Controls;
    const TMeasuringWindow Window = MeasuringWindow(C.Lastdauer, Pulse.Messpunkt_Offset);
    InAcquisition = true;
    bool Read = false;
    const auto ReadStart = std::chrono::steady_clock::now();
    try {
        Read = Scope->ReadShot(*Shot, Window.Messzeit1, Window.Messzeit2);
    } catch (...) {
        InAcquisition = false;
        throw;
    }
    const std::chrono::duration<double, std::milli> ReadTime =
        std::chrono::steady_clock::now() - ReadStart;
    InAcquisition = false;
    const qint32 Mode = Pulse.Mode;
    const bool Manual = Mode != ModeOutputCharacteristic && Mode != ModeTransferCharacteristic;
    // A capture of no live run is shown for what it is and schedules nothing.
    const auto SetAside = [this, Run] {
        View->AddDebugLine(Run == NoRun
                               ? QStringLiteral("capture of no run: no point")
                               : QStringLiteral("capture of a replaced run: no next pulse"));
        const qint32 Now = View->GetBetriebsart();
        if (Now != ModeOutputCharacteristic && Now != ModeTransferCharacteristic)
            ArmNow();
    };

    if (!Read) {
        // Means over an empty window are no measurement: show what was captured, append
        // nothing, keep the read-outs, and say why.
        if (Shot->Count > 0) {
            View->DrawShot(*Shot);
            View->ShowRawIfVisible(*Shot);
        }
        View->AddDebugLine(QStringLiteral("ReadShot failed"));
        if (!Owned) {
            SetAside();
            return;
        }
        const bool WasRunning = SeriesRunning && Run == SeriesRun;
        if (WasRunning)
            StopSeries();
        View->ShowSeriesMessage(Tr(Shot->Count > 0 ? MsgWindowEmpty : MsgCaptureUnread) +
                                (WasRunning ? Tr(MsgSeriesEnded) : QString()));
        if (Manual)
            NextShot(Run, Pulse.Resets);
        return;
    }

    View->AddDebugLine(QStringLiteral("VGate = ") + Fixed(Shot->Vge, VoltageDecimals) +
                       QStringLiteral("V  Vce = ") + Fixed(Shot->Vce, VoltageDecimals) +
                       QStringLiteral("V  Ic = ") + Fixed(Shot->Ic, CurrentDecimals) +
                       QStringLiteral("A"));
    // How long the read-out took where the program runs it, beside what the benchmark says.
    View->AddDebugLine(QStringLiteral("ReadShot ") + Fixed(ReadTime.count(), ReadTimeDecimals) +
                       QStringLiteral(" ms"));
    View->DrawShot(*Shot);
    View->ShowRawIfVisible(*Shot);
    if (!Owned) {
        if (Run != NoRun)
            KeepReplacedPoint(Mode, Run);
        SetAside();
        return;
    }
    const bool ChecksOverflow = Mode != ModeTransferCharacteristic;
    if (ChecksOverflow && (Shot->OverA || Shot->OverV)) {
        EndSeries(Tr(MsgOverflow), Run);
    } else {
        if (ChecksOverflow)
            AppendShotPoint();
        View->ShowKennwerte(Shot->Ic, Shot->Vce, Shot->Vge);

        if (Mode == ModeOutputCharacteristic) {
            const bool InWindow = Shot->MPIndex >= 0 && Shot->MPIndex < Shot->V.size();
            const double VAtPoint = InWindow ? Shot->V.at(Shot->MPIndex) : Shot->Vce;
            if (VAtPoint > VoltageStopFraction * Scope->FullrangeV(Pulse.RangeVIndex))
                EndSeries(Tr(MsgVoltageStop), Run);
            else if (Shot->Ic >= C.MaxStrom_A)
                EndSeries(Tr(MsgMaxReachedBegin) + C.MaxStromText_A + Tr(MsgMaxReachedEnd), Run);
        } else if (Mode == ModeTransferCharacteristic && C.Transfer_abbrechen_STrom &&
                   Shot->Ic >= C.MaxStrom_T) {
            EndSeries(Tr(MsgMaxReachedBegin) + C.MaxStromText_T + Tr(MsgMaxReachedEnd), Run);
            View->AddDebugLine(QStringLiteral("Abbruch A erreicht"));
            View->AddDebugLine(ShotValueLine());
        }
    }
    if (Going) {
        NextShot(Run, Pulse.Resets);
        return;
    }
    // The pulse out when its transfer run ended still completes the bisection step it belongs to.
    if (Run == LastSeriesStart && Mode == ModeTransferCharacteristic &&
        Pulse.Resets == SeriesResets) {
        TransferTargetVce = View->SeriesControls().Spannung_T;
        TakeBisectionStep(Run);
    }
    View->AddDebugLine(QStringLiteral("capture of an ended run: no next pulse"));
}

void TSeriesController::KeepReplacedPoint(qint32 Mode, TRunId Run) {
    if (Mode == ModeTransferCharacteristic) {
        View->AddDebugLine(QStringLiteral("capture of a replaced run: its bisection was reset"));
        return;
    }
    if (LastClearingStart > Run) {
        View->AddDebugLine(QStringLiteral("capture of a replaced run: its points were cleared"));
        return;
    }
    if (Shot->OverA || Shot->OverV) {
        View->AddDebugLine(QStringLiteral("capture of a replaced run: overflow, no point"));
        return;
    }
    AppendShotPoint();
    View->ShowKennwerte(Shot->Ic, Shot->Vce, Shot->Vge);
}

QString TSeriesController::ShotValueLine() const {
    return QStringLiteral("add Value : V ") + Fixed(Shot->Vce, PointDecimals) +
           QStringLiteral(" I ") + Fixed(Shot->Ic, PointDecimals);
}

void TSeriesController::AppendShotPoint() {
    View->AddDebugLine(ShotValueLine());
    View->AddKennwert(Shot->Vce, Shot->Ic);
}

void TSeriesController::NextShot(TRunId Run, quint32 Resets) {
    const qint32 Mode = View->GetBetriebsart();
    const bool Automatic = Mode == ModeOutputCharacteristic || Mode == ModeTransferCharacteristic;
    // The step and the next pulse are the latest series' own, in the mode it was started in: any
    // other shot leaves them alone. A series ended by this very shot still takes its step, and
    // its pacing tick then ends it.
    if (Automatic && (Run != LastSeriesStart || Mode != SeriesMode))
        return;
    NoNextShot = true;
    Device->EnsurePortOpen();
    if (!Automatic) {
        ArmNow();
        return;
    }
    const TSeriesControls C = View->SeriesControls();
    const bool Advances = Resets == SeriesResets;
    if (Mode == ModeOutputCharacteristic)
        NextShotOutput(C, Run, Advances);
    else
        NextShotTransfer(C, Run, Advances);
}

void TSeriesController::NextShotOutput(const TSeriesControls& C, TRunId Run, bool Advances) {
    qint32 SetpointI = 0;
    if (C.Autoinc_A) {
        if (Advances)
            ++StepCount;
        SetpointI = RoundScaled(C.Incwert_A * StepCount + C.Startwert_A, CurrentUnitsPerAmpere);
    } else {
        SetpointI = RoundScaled(C.Startwert_A, CurrentUnitsPerAmpere);
    }
    Device->SetSetpointI(SetpointI);
    if (SetpointI > MaxSetpointI) {
        EndSeries(Tr(MsgLimit), Run);
        return;
    }
    Device->SetSetpointUG(RoundScaled(C.GateSpannung, GateUnitsPerVolt));
    ScheduleNextPulse();
}

void TSeriesController::ScheduleNextPulse() {
    if (SeriesHeld)
        return;
    View->SetProgtimer(true);
    NoNextShot = false;
    Device->SendSetpointCommand();
    Pause10();
}

TBisection TSeriesController::Bisection() const {
    TBisection State;
    State.VgLow = VgLow;
    State.VgHigh = VgHigh;
    State.VgTest = VgTest;
    State.CandidateValid = CandidateValid;
    State.CandidateVg = CandidateVg;
    State.CandidateIc = CandidateIc;
    State.StepCount = StepCount;
    return State;
}

void TSeriesController::TakeBisection(const TBisection& State) {
    VgLow = State.VgLow;
    VgHigh = State.VgHigh;
    VgTest = State.VgTest;
    CandidateValid = State.CandidateValid;
    CandidateVg = State.CandidateVg;
    CandidateIc = State.CandidateIc;
    StepCount = State.StepCount;
}

void TSeriesController::TakeBisectionStep(TRunId Run) {
    using TOutcome = TBisectionResult::TOutcome;
    TBisection State = Bisection();
    const TBisectionResult Result =
        BisectionStep(State, Shot->Vce, Shot->Vge, Shot->Ic, TransferTargetVce);
    TakeBisection(State);
    if (Result.Outcome == TOutcome::PointFound) {
        View->AddDebugLine(QStringLiteral("add Value : Vg ") + Fixed(Result.Vg, PointDecimals) +
                           QStringLiteral(" I ") + Fixed(Result.Ic, PointDecimals));
        View->AddKennwert(Result.Vg, Result.Ic);
    } else if (Result.Outcome == TOutcome::NoCandidate) {
        EndSeries(Tr(MsgNoCandidate), Run);
    }
}

void TSeriesController::NextShotTransfer(const TSeriesControls& C, TRunId Run, bool Advances) {
    TransferTargetVce = C.Spannung_T;
    // A pulse fired before the start was put back tested a voltage of the bisection left behind.
    if (Advances) {
        TakeBisectionStep(Run);
        // A message lets the operator's commands run: a series started there is not ours.
        if (Run != LastSeriesStart)
            return;
    }
    const qint32 SetpointI =
        RoundScaled(C.Incwert_T * StepCount + C.Startwert_T, CurrentUnitsPerAmpere);
    Device->SetSetpointI(SetpointI);
    View->AddDebugLine(QStringLiteral("Vge = ") + Fixed(VgTest, VoltageDecimals) +
                       QStringLiteral(" V"));
    Device->SetSetpointUG(RoundScaled(VgTest, GateUnitsPerVolt));
    if (SetpointI > MaxSetpointI) {
        EndSeries(Tr(MsgLimit), Run);
        return;
    }
    ScheduleNextPulse();
}

void TSeriesController::EditStartwertChange() {
    if (!Attached())
        return;
    if (View->ProgtimerEnabled())
        View->SetProgtimer(false);
    // A pulse already under way is still evaluated, but schedules no further one.
    if (SeriesRunning)
        SeriesHeld = true;
}

void TSeriesController::TogglePause() {
    Paused = !Paused;
}

void TSeriesController::ResetSeriesStart(qint32 Mode) {
    if (Mode != ModeOutputCharacteristic && Mode != ModeTransferCharacteristic)
        return;
    StepCount = 0;
    if (Mode == ModeTransferCharacteristic) {
        VgLow = VgBisectionLow;
        VgHigh = VgBisectionHigh;
        VgTest = (VgLow + VgHigh) / 2;
        // A pulse before the reset tested the bisection left behind: the fresh one finds its
        // point among its own pulses, or none.
        CandidateValid = false;
    }
    ++SeriesResets;
}

void TSeriesController::StartInstrument(bool IniWertebeiStart) {
    if (!Attached())
        return;
    if (ProgramClosing)
        return;
    SendParametersAtStart = IniWertebeiStart;
    Scope->HS4Init();
    View->SetADCTimer(true);
    Device->EnsurePortOpen();
    FStartPhase = TStartPhase::Calibrating;
    CalibrationAskedAt = Now();
    Device->SendCmd(CmdCalibration);
    CalibrationCompleted();
}

void TSeriesController::CalibrationCompleted() {
    if (!Attached())
        return;
    if (FStartPhase != TStartPhase::Calibrating || ProgramClosing)
        return;
    if (!Device->DeviceCalibrated()) {
        if (Now() - CalibrationAskedAt < CalibrationRepeatMs)
            return;
        // Keep asking at a modest pace; the operator hears about it once.
        CalibrationAskedAt = Now();
        Device->SendCmd(CmdCalibration);
        if (!CalibrationNoticeShown) {
            CalibrationNoticeShown = true;
            View->ShowSeriesMessage(Tr(MsgNoCalibration));
        }
        return;
    }
    FStartPhase = TStartPhase::Started;
    View->ApplyBetriebsart();
    if (SendParametersAtStart)
        View->SendParameters();
    else
        Device->SendCmd(CmdParameters);
    ArmScope();
    View->UpdateAxes();
}
