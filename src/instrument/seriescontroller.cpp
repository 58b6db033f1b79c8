#include "seriescontroller.h"

#include <chrono>
#include <cmath>

#include "qninit.h"
#include "qnlib_delay.h"
#include "qnlib_str.h"
#include "qnlib_translator.h"

namespace {

constexpr qint32 CurrentFactor = 10;  // setpoint units of 0.1 A
constexpr qint32 VoltageFactor = 100; // setpoint units of 10 mV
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

const QString CmdParameters = QStringLiteral("G");
const QString CmdShot = QStringLiteral("S");
const QString CmdCalibration = QStringLiteral("K");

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
const QString MsgGError = QStringLiteral(
    "Das Gerät hat die Parameterabfrage mit einer Fehlermeldung beantwortet.<BR>Kein Impuls "
    "ausgelöst.");
const QString MsgNoCapture =
    QStringLiteral("Nach dem Impuls kamen keine Messdaten vom Oszilloskop.");
const QString MsgCaptureUnread =
    QStringLiteral("Die Messdaten des Oszilloskops sind nicht lesbar.");
const QString MsgWindowEmpty =
    QStringLiteral("Kein Messwert im Messfenster.<BR>Impulsdauer und Messpunkt_Offset prüfen.");
const QString MsgPortLost = QStringLiteral("Keine Verbindung zum Gerät: der Impuls ist verloren.");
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

qint32 RoundedSetpoint(double Value, qint32 Factor) {
    // Widened before scaling: 12.35 is stored just below 12.35, and only the extended product
    // keeps it below 123.5.
    const long double Scaled = static_cast<long double>(Value) * Factor;
    return static_cast<qint32>(std::nearbyintl(Scaled));
}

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
    switch (Phase) {
    case TPhase::Firing:
        return TState::Firing;
    case TPhase::Armed:
        return TState::Armed;
    case TPhase::Evaluating:
        return TState::Evaluating;
    case TPhase::None:
        break;
    }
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

void TSeriesController::StopSeries() {
    SeriesRunning = false;
    View->SetProgtimer(false);
}

void TSeriesController::EndSeries(const QString& Message) {
    View->ShowSeriesMessage(Message);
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
        StepCount = 0;
        if (Mode == ModeOutputCharacteristic) {
            Device->SetSetpointI(RoundedSetpoint(C.Startwert_A, CurrentFactor));
            MaxSetpointI = RoundedSetpoint(C.MaxStrom_A, CurrentFactor);
            Device->SetSetpointUG(RoundedSetpoint(C.GateSpannung, VoltageFactor));
        } else {
            CandidateValid = false;
            VgLow = VgBisectionLow;
            VgHigh = VgBisectionHigh;
            VgTest = (VgLow + VgHigh) / 2;
            Device->SetSetpointI(RoundedSetpoint(C.Startwert_T, CurrentFactor));
            MaxSetpointI = RoundedSetpoint(C.MaxStrom_T, CurrentFactor);
            View->AddDebugLine(QStringLiteral("Vge   = ") + Fixed(VgTest, VoltageDecimals) +
                               QStringLiteral(" V"));
            Device->SetSetpointUG(RoundedSetpoint(VgTest, VoltageFactor));
        }
        NoNextShot = false;
        Device->SendSetpointCommand();
        SeriesRunning = true;
        View->SetProgtimer(true);
        return;
    }
    Pause10();
    Device->SetSetpointI(RoundedSetpoint(C.laststrom, CurrentFactor));
    Device->SetSetpointUG(RoundedSetpoint(C.GateSpannung, VoltageFactor));
    Device->SendSetpointCommand();
    FireShot();
}

void TSeriesController::ProgtimerTimer() {
    if (!Attached())
        return;
    if (Paused || !Device->DeviceCalibrated() || ProgramClosing)
        return;
    if (NoNextShot)
        SeriesRunning = false;
    View->SetProgtimer(false);
    if (SeriesRunning)
        FireShot();
}

void TSeriesController::FireShot() {
    if (!Attached())
        return;
    if (FireShotBusy)
        return;
    FireShotBusy = true;
    Phase = TPhase::Firing;
    PhaseSince = Now();
    Device->ClearGAnswered();
    Device->SendCmd(CmdParameters);
    // The answer is taken when the link reports it, or at the latest at the next poll; the pulse
    // is never fired from inside a wait.
    if (Device->GAnswered())
        CompleteFire();
}

void TSeriesController::ParameterAnswerParsed() {
    if (!Attached())
        return;
    if (Phase == TPhase::Firing && !ProgramClosing)
        CompleteFire();
}

void TSeriesController::CompleteFire() {
    ArmScope();
    Device->SendCmd(CmdShot);
    Phase = TPhase::Armed;
    PhaseSince = Now();
    FireShotBusy = false;
}

void TSeriesController::ErrorReported() {
    if (!Attached())
        return;
    if (Phase != TPhase::Firing)
        return;
    // The device's own error text is on screen already; this one says that nothing was fired.
    AbandonFire(MsgGError);
}

void TSeriesController::AbandonFire(const QString& Message) {
    Phase = TPhase::None;
    FireShotBusy = false;
    const bool WasRunning = SeriesRunning;
    if (WasRunning)
        StopSeries();
    View->ShowSeriesMessage(Tr(Message) + (WasRunning ? Tr(MsgSeriesEnded) : QString()));
}

void TSeriesController::PortLost() {
    if (!Attached())
        return;
    // The link tells the operator that the port is gone; here only what it meant for the pulse
    // in flight and the series.
    const bool Busy = SeriesRunning || Phase != TPhase::None;
    const bool WasRunning = SeriesRunning;
    Phase = TPhase::None;
    FireShotBusy = false;
    if (WasRunning)
        StopSeries();
    if (Busy)
        View->ShowSeriesMessage(Tr(MsgPortLost) + Tr(MsgSeriesEnded));
}

void TSeriesController::CheckTimeouts() {
    const qint64 Elapsed = Now() - PhaseSince;
    if (Phase == TPhase::Firing) {
        if (Device->GAnswered()) {
            CompleteFire();
            return;
        }
        if (Elapsed >= GAnswerTimeoutMs)
            AbandonFire(MsgNoGAnswer);
        return;
    }
    if (Phase == TPhase::Armed && Elapsed >= CaptureTimeoutMs) {
        // The oscilloscope stays armed: a late capture is still evaluated by the poll.
        Phase = TPhase::None;
        const bool WasRunning = SeriesRunning;
        if (WasRunning)
            StopSeries();
        View->ShowSeriesMessage(Tr(MsgNoCapture) + (WasRunning ? Tr(MsgSeriesEnded) : QString()));
    }
}

void TSeriesController::ArmScope() {
    if (!Attached())
        return;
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
    const quint8 Status = Scope->HS4Status();
    View->SetDeviceStatus(Status);
    if (FStartPhase == TStartPhase::Calibrating)
        CalibrationCompleted();
    if (Status != ScopeDataReady) {
        CheckTimeouts();
        return;
    }
    View->SetADCTimer(false);
    // The poll runs again after every evaluation, also when one fails with an exception; not
    // once the program is closing.
    struct TRestart {
        TSeriesView* View;
        ~TRestart() {
            if (!ProgramClosing)
                View->SetADCTimer(true);
        }
    } Restart{View};
    EvaluateCapture();
}

void TSeriesController::EvaluateCapture() {
    Phase = TPhase::Evaluating;
    View->MarkUnsaved();
    const TSeriesControls C = View->SeriesControls();
    const TMeasuringWindow Window = MeasuringWindow(C.Lastdauer, Scope->Messpunkt_Offset());
    InAcquisition = true;
    bool Read = false;
    const auto ReadStart = std::chrono::steady_clock::now();
    try {
        Read = Scope->ReadShot(*Shot, Window.Messzeit1, Window.Messzeit2);
    } catch (...) {
        InAcquisition = false;
        Phase = TPhase::None;
        throw;
    }
    const std::chrono::duration<double, std::milli> ReadTime =
        std::chrono::steady_clock::now() - ReadStart;
    InAcquisition = false;
    const qint32 Mode = View->GetBetriebsart();

    if (!Read) {
        // Means over an empty window are no measurement: show what was captured, append
        // nothing, keep the read-outs, and say why.
        Phase = TPhase::None;
        if (Shot->Count > 0) {
            View->DrawShot(*Shot);
            View->ShowRawIfVisible(*Shot);
        }
        View->AddDebugLine(QStringLiteral("ReadShot failed"));
        const bool WasRunning = SeriesRunning;
        if (WasRunning)
            StopSeries();
        View->ShowSeriesMessage(Tr(Shot->Count > 0 ? MsgWindowEmpty : MsgCaptureUnread) +
                                (WasRunning ? Tr(MsgSeriesEnded) : QString()));
        if (Mode != ModeOutputCharacteristic && Mode != ModeTransferCharacteristic)
            NextShot();
        return;
    }

    View->AddDebugLine(QStringLiteral("VGate = ") + Fixed(Shot->Vge, VoltageDecimals) +
                       QStringLiteral("V  Vce = ") + Fixed(Shot->Vce, VoltageDecimals) +
                       QStringLiteral("V  Ic = ") + Fixed(Shot->Ic, CurrentDecimals) +
                       QStringLiteral("A"));
    // How long the read-out took where the program runs it, beside what the benchmark says.
    View->AddDebugLine(QStringLiteral("ReadShot ") + Fixed(ReadTime.count(), ReadTimeDecimals) +
                       QStringLiteral(" ms"));
    const bool ChecksOverflow = Mode != ModeTransferCharacteristic;
    View->DrawShot(*Shot);
    View->ShowRawIfVisible(*Shot);
    if (ChecksOverflow && (Shot->OverA || Shot->OverV)) {
        EndSeries(Tr(MsgOverflow));
    } else {
        if (ChecksOverflow) {
            View->AddDebugLine(QStringLiteral("add Value : V ") + Fixed(Shot->Vce, PointDecimals) +
                               QStringLiteral(" I ") + Fixed(Shot->Ic, PointDecimals));
            View->AddKennwert(Shot->Vce, Shot->Ic);
        }
        View->ShowKennwerte(Shot->Ic, Shot->Vce, Shot->Vge);

        if (Mode == ModeOutputCharacteristic) {
            const bool InWindow = Shot->MPIndex >= 0 && Shot->MPIndex < Shot->V.size();
            const double VAtPoint = InWindow ? Shot->V[Shot->MPIndex] : Shot->Vce;
            if (VAtPoint > VoltageStopFraction * Scope->FullrangeV(RangeVIndex))
                EndSeries(Tr(MsgVoltageStop));
            else if (Shot->Ic >= C.MaxStrom_A)
                EndSeries(Tr(MsgMaxReachedBegin) + C.MaxStromText_A + Tr(MsgMaxReachedEnd));
        } else if (Mode == ModeTransferCharacteristic && C.Transfer_abbrechen_STrom &&
                   Shot->Ic >= C.MaxStrom_T) {
            EndSeries(Tr(MsgMaxReachedBegin) + C.MaxStromText_T + Tr(MsgMaxReachedEnd));
            View->AddDebugLine(QStringLiteral("Abbruch A erreicht"));
            View->AddDebugLine(QStringLiteral("add Value : V ") + Fixed(Shot->Vce, PointDecimals) +
                               QStringLiteral(" I ") + Fixed(Shot->Ic, PointDecimals));
        }
    }
    Phase = TPhase::None;
    NextShot();
}

void TSeriesController::NextShot() {
    NoNextShot = true;
    Device->EnsurePortOpen();
    const qint32 Mode = View->GetBetriebsart();
    const TSeriesControls C = View->SeriesControls();
    if (Mode == ModeOutputCharacteristic)
        NextShotOutput(C);
    else if (Mode == ModeTransferCharacteristic)
        NextShotTransfer(C);
    else
        ArmScope();
}

void TSeriesController::NextShotOutput(const TSeriesControls& C) {
    qint32 SetpointI = 0;
    if (C.Autoinc_A) {
        ++StepCount;
        SetpointI = RoundedSetpoint(C.Incwert_A * StepCount + C.Startwert_A, CurrentFactor);
    } else {
        SetpointI = RoundedSetpoint(C.Startwert_A, CurrentFactor);
    }
    Device->SetSetpointI(SetpointI);
    if (SetpointI > MaxSetpointI) {
        EndSeries(Tr(MsgLimit));
        return;
    }
    View->SetProgtimer(true);
    NoNextShot = false;
    Device->SetSetpointUG(RoundedSetpoint(C.GateSpannung, VoltageFactor));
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

void TSeriesController::NextShotTransfer(const TSeriesControls& C) {
    using TOutcome = TBisectionResult::TOutcome;
    TransferTargetVce = C.Spannung_T;
    TBisection State = Bisection();
    const TBisectionResult Result =
        BisectionStep(State, Shot->Vce, Shot->Vge, Shot->Ic, TransferTargetVce);
    TakeBisection(State);
    if (Result.Outcome == TOutcome::PointFound) {
        View->AddDebugLine(QStringLiteral("add Value : Vg ") + Fixed(Result.Vg, PointDecimals) +
                           QStringLiteral(" I ") + Fixed(Result.Ic, PointDecimals));
        View->AddKennwert(Result.Vg, Result.Ic);
    } else if (Result.Outcome == TOutcome::NoCandidate) {
        EndSeries(Tr(MsgNoCandidate));
    }
    const qint32 SetpointI =
        RoundedSetpoint(C.Incwert_T * StepCount + C.Startwert_T, CurrentFactor);
    Device->SetSetpointI(SetpointI);
    View->AddDebugLine(QStringLiteral("Vge = ") + Fixed(VgTest, VoltageDecimals) +
                       QStringLiteral(" V"));
    Device->SetSetpointUG(RoundedSetpoint(VgTest, VoltageFactor));
    if (SetpointI > MaxSetpointI) {
        EndSeries(Tr(MsgLimit));
        return;
    }
    View->SetProgtimer(true);
    NoNextShot = false;
    Device->SendSetpointCommand();
    Pause10();
}

void TSeriesController::EditStartwertChange() {
    if (!Attached())
        return;
    if (View->ProgtimerEnabled())
        View->SetProgtimer(false);
}

void TSeriesController::TogglePause() {
    Paused = !Paused;
}

void TSeriesController::ResetSeriesStart(qint32 Mode) {
    if (Mode == ModeOutputCharacteristic) {
        StepCount = 0;
    } else if (Mode == ModeTransferCharacteristic) {
        StepCount = 0;
        VgLow = VgBisectionLow;
        VgHigh = VgBisectionHigh;
        VgTest = (VgLow + VgHigh) / 2;
    }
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
