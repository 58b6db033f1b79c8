// The shot cycle of an output characteristic on the virtual bench, as the running program goes
// through it: the real main window (offscreen) against a bench process and its simulated driver,
// pulse after pulse at the same load current. Measured at a pacing interval ("Timerdelay") of
// 20 ms and 200 ms, with the trajectory display off and on, at the window's size at creation and
// at 1920 x 1080.
//
// Cycle: the time from one "S" to the next, as the bench receives them.
// Reference, what the program cannot shorten, per cycle: Timerdelay + the device's answer time
// to "G" + the capture time + the wait from the capture to the next tick of the oscilloscope
// poll. The answer time ("G" in to the answer out) and the capture time ("S" in to the capture
// handed to the driver) come from the bench's timed traffic log. The poll ticks every 55 ms
// counted from the moment it was enabled, whatever the handlers do, so its ticks form a fixed
// grid: that moment is read once from the timer, and the wait is computed from the capture's
// hand-over to the first grid tick after it, never taken from when the program's handler saw it.
// Only when a tick due before the capture, held up by the busy program, finds it is no wait
// granted at all.
// Overhead: cycle - reference, as a share of the cycle: all the program's own time from the poll
// tick that could see the capture (or from the capture, for such a held-up tick) to the next
// "S", beyond Timerdelay and the device's answer: taking the tick late, the read-out and
// evaluation, drawing, the point, the next setpoint command, whatever of the pause and the work
// after it outlasts the pacing interval, getting the pacing tick to "G" and the answer to "S".
// A capture that a late or dropped tick misses costs a whole period of overhead, as it costs
// the operator.
// Goal: overhead at most 5 % at 200 ms and at most 10 % at 20 ms, with the display on, at
// 1920 x 1080; the summary says whether it holds.
//
// A series settles on a whole number of poll periods per cycle, so the mean grid wait depends on
// the phase of the capture against the grid; half the period is printed beside it only for
// comparison. The printed breakdown shows where each cycle's time goes.
// A last run with the debug trace on prints the program's own timing lines beside what this
// benchmark measured for the same steps.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>

#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

#include "devicelink.h"
#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_ini.h"
#include "qnlib_msgbox.h"
#include "thdtimer.h"
#include "tk470_app.h"
#include "ufooriginal.h"
#include "ufotk470.h"
#include "uhs4dll.h"

namespace {

// The window's size at creation, which it keeps without stored bounds.
const QSize DesignSize(640, 480);
const QSize FullScreen(1920, 1080);
// The oscilloscope poll's fixed period; the program must run its poll at it.
constexpr double PollPeriodMs = 55.0;
constexpr int WarmUpCycles = 2;
constexpr int CyclesFast = 40; // at 20 ms
constexpr int CyclesSlow = 24; // at 200 ms
constexpr int StartTimeoutMs = 20000;
constexpr int SeriesTimeoutMs = 120000;
constexpr int CheckEveryMs = 5;
constexpr double GoalFast = 10.0; // % at 20 ms
constexpr double GoalSlow = 5.0;  // % at 200 ms

// The program, this benchmark and the bench's timed log all read the steady clock
// (CLOCK_MONOTONIC, shared by the processes on a machine), so their moments compare directly.
double msOf(std::chrono::steady_clock::time_point T) {
    return std::chrono::duration<double, std::milli>(T.time_since_epoch()).count();
}

double nowMs() {
    return msOf(std::chrono::steady_clock::now());
}

// The first tick of a poll's grid (Origin + k * Period, k >= 1) at or after T.
double gridTickFrom(double Origin, double Period, double T) {
    return Origin + std::max(1.0, std::ceil((T - Origin) / Period)) * Period;
}

// Lets the program's own event loop run, as in the program, until Condition holds.
bool runUntil(const std::function<bool()>& Condition, int TimeoutMs) {
    if (Condition())
        return true;
    QEventLoop Loop;
    QElapsedTimer Clock;
    Clock.start();
    QTimer Check;
    QObject::connect(&Check, &QTimer::timeout, [&] {
        if (Condition() || Clock.elapsed() > TimeoutMs)
            Loop.quit();
    });
    Check.start(CheckEveryMs);
    Loop.exec();
    return Condition();
}

// The oscilloscope as the series uses it, with the moments the poll finds a capture ready and
// the read-out ends, and how long the read-out itself took.
struct ProbeScope : TSeriesScope {
    TSeriesScope& Real;
    std::vector<double> Seen, ReadEnd, ReadCall;
    explicit ProbeScope(TSeriesScope& R) : Real(R) {}
    bool HS4Init() override { return Real.HS4Init(); }
    bool HS4Start() override { return Real.HS4Start(); }
    quint8 HS4Status() override {
        const quint8 Status = Real.HS4Status();
        if (Status == 3)
            Seen.push_back(nowMs());
        return Status;
    }
    bool ReadShot(TSchuss& Schuss, double M1, double M2) override {
        const double Start = nowMs();
        const bool R = Real.ReadShot(Schuss, M1, M2);
        const double End = nowMs();
        ReadEnd.push_back(End);
        ReadCall.push_back(End - Start);
        return R;
    }
    void ActivateRanges(qint32 V, qint32 A) override { Real.ActivateRanges(V, A); }
    qint32 ScaleIndexV(qint32 I) const override { return Real.ScaleIndexV(I); }
    qint32 ScaleIndexA(qint32 I) const override { return Real.ScaleIndexA(I); }
    double FullrangeV(qint32 I) const override { return Real.FullrangeV(I); }
    qint32 Messpunkt_Offset() const override { return Real.Messpunkt_Offset(); }
};

// The link as the series uses it, with the moment the next setpoint command is sent: the
// series starts the pacing timer just before it.
struct ProbeDevice : TSeriesDevice {
    TSeriesDevice& Real;
    std::vector<double> Setpoint;
    explicit ProbeDevice(TSeriesDevice& R) : Real(R) {}
    void EnsurePortOpen() override { Real.EnsurePortOpen(); }
    void SendCmd(const QString& Text) override { Real.SendCmd(Text); }
    void SetSetpointI(qint32 Value) override { Real.SetSetpointI(Value); }
    void SetSetpointUG(qint32 Value) override { Real.SetSetpointUG(Value); }
    void SendSetpointCommand() override {
        Setpoint.push_back(nowMs());
        Real.SendSetpointCommand();
    }
    bool DeviceCalibrated() const override { return Real.DeviceCalibrated(); }
    bool GAnswered() const override { return Real.GAnswered(); }
    bool GAnswerDropped() const override { return Real.GAnswerDropped(); }
    void ClearGAnswered() override { Real.ClearGAnswered(); }
    bool PortOpen() const override { return Real.PortOpen(); }
    qint32 RangeAIndex() const override { return Real.RangeAIndex(); }
};

struct Variant {
    int Timerdelay;
    bool Display;
    QSize Size;
    bool Trace = false; // debug trace on

    std::string name() const {
        return "td" + std::to_string(Timerdelay) + "ms/display_" + (Display ? "on" : "off") + "/" +
               std::to_string(Size.width()) + "x" + std::to_string(Size.height()) +
               (Trace ? "/trace" : "");
    }
    int cycles() const { return Timerdelay < 100 ? CyclesFast : CyclesSlow; }
};

// One line of the bench's timed traffic log.
struct LogLine {
    QString Kind;
    QString Text;
    double T = 0.0;
};

// Where one cycle's time went, in ms; the parts add up to the cycle.
struct Cycle {
    double Capture = 0;    // "S" in to the capture handed to the driver (bench)
    double GridWait = 0;   // capture handed over to the poll's first grid tick after it
    double PollLate = 0;   // that grid tick (or the capture) to the poll finding it ready
    double ReadOut = 0;    // the poll finding the capture ready to the read-out's end
    double Evaluation = 0; // read-out done to the next setpoint command: drawing, the point
    double Pacing = 0;     // the pacing timer, started with the setpoint command, to its tick
    double TickToG = 0;    // the tick to "G" in at the bench
    double Answer = 0;     // "G" in to its answer out (bench)
    double AnswerToS = 0;  // answer out to "S" in: the program takes the answer and arms
    // Not part of the sum: the setpoint command to the end of the poll's handler (the pause and
    // what runs in it).
    double Pause = 0;
    double total() const {
        return Capture + GridWait + PollLate + ReadOut + Evaluation + Pacing + TickToG + Answer +
               AnswerToS;
    }
};

struct Result {
    std::vector<Cycle> Cycles;
    std::vector<double> ReadCalls;   // ms per read-out call, as the program's trace times it
    std::vector<double> Replots;     // ms per paint of the main chart during the series
    double PaintsPerShot = 0;        // paints of the main chart per evaluated shot
    std::map<QString, double> Trace; // mean of each timing line of the debug trace
    qint32 Samples = 0;              // of the last shot
    // Cycles whose capture was found by the handler of a tick due before it, taken late.
    int SeenByLateTick = 0;
    QString Failure;
};

double mean(const std::vector<double>& Values) {
    return Values.empty() ? 0.0
                          : std::accumulate(Values.begin(), Values.end(), 0.0) / Values.size();
}

class Workbench {
public:
    // Starts a bench and the window on settings that point at it; empty when it runs.
    QString start() {
        if (!Dir.isValid())
            return "no temporary folder";
        Pty = Dir.filePath("tk470.pty");
        LogPath = Dir.filePath("traffic.log");
        const QString Socket = Dir.filePath("bench.sock");
        Bench.start(QString::fromUtf8(TK470_BENCH_PROGRAM),
                    {"--pty=" + Pty, "--socket=" + Socket, "--log=" + LogPath, "--log-times",
                     "--exit-with-parent"});
        QByteArray Out;
        QElapsedTimer Clock;
        Clock.start();
        while (!Out.contains("READY") && Clock.elapsed() < StartTimeoutMs &&
               Bench.state() != QProcess::NotRunning) {
            Bench.waitForReadyRead(50);
            Out += Bench.readAllStandardOutput();
        }
        if (!Out.contains("READY"))
            return "the bench did not start";
        qputenv("TK470_BENCH_SOCKET", Socket.toUtf8());

        ConfigPath = Dir.filePath("Config");
        QDir().mkpath(ConfigPath);
        IniFileName = ConfigPath + "/VELMARCK.INI";
        DataPath = Dir.filePath("Daten");
        const QStringList Settings{"[COMPORT]",
                                   "Port=" + Pty,
                                   "[PROGRAMM]",
                                   "Handyscope_dll=" + QString::fromUtf8(TK470_BENCH_DRIVER),
                                   "Autoloeschen=ja",
                                   "[BETRIEBSART]",
                                   "Betriebsart=1",
                                   "Gatespannung=15",
                                   "Lastdauer=500",
                                   "Anstiegdauer=100",
                                   "Automatik_StartWert=100",
                                   "Automatik_IncWert=10",
                                   "Automatik_MaxStrom=200",
                                   "Automatik_autoinc=nein"};
        QFile File(IniFileName);
        if (!File.open(QIODevice::WriteOnly))
            return "cannot write the settings file";
        File.write(toCp1252(Settings.join("\r\n") + "\r\n"));
        File.close();
        SetMsgBoxHandler([](const MsgBoxRequest&) { return MsgBoxResult::Ok; });

        auto Record = [this](const QString& Text) { Messages << Text; };
        Link.ShowError = Record;
        Link.ShowInfo = Record;
        HS4.ShowError = [this](const QString& Text, bool) { Messages << Text; };
        HS4.ShowInfo = Record;
        // The main routine creates the raw-value window hidden beside the main window.
        Window = std::make_unique<TFoTK470>(HS4, Link);
        Original = std::make_unique<TFoOriginal>();
        Window->ShowMessage = Record;
        Window->show();
        if (!runUntil(
                [this] {
                    return Window->Series.StartPhase() == TSeriesController::TStartPhase::Started &&
                           Window->ScopeStatus == 2;
                },
                StartTimeoutMs))
            return "the workbench did not start: " + Messages.join(" | ");
        Scope = std::make_unique<ProbeScope>(Window->SeriesScope);
        Device = std::make_unique<ProbeDevice>(Window->SeriesDevice);
        Window->Series.Attach(Window.get(), Device.get(), Scope.get(), Window->Schuss.get());
        auto Poll = Window->ADCTimer->OnTimer;
        Window->ADCTimer->OnTimer = [this, Poll] {
            const size_t Read = Scope->ReadEnd.size();
            Poll();
            if (Scope->ReadEnd.size() != Read)
                PollEnd.push_back(nowMs());
        };
        auto Pace = Window->Progtimer->OnTimer;
        Window->Progtimer->OnTimer = [this, Pace] {
            Ticks.push_back(nowMs());
            Pace();
        };
        QObject::connect(Window->XYChart, &QCustomPlot::afterReplot,
                         [this] { Replots.push_back(Window->XYChart->replotTime()); });
        return {};
    }

    Result run(const Variant& V) {
        Result R;
        TFoTK470& W = *Window;
        W.Progtimer->setInterval(static_cast<quint32>(V.Timerdelay));
        W.Schussanzeige_oc = V.Display;
        W.resize(V.Size);
        DebugModus = V.Trace;
        W.Debugmemo->clear();
        runUntil([] { return false; }, 3 * CheckEveryMs);
        const qsizetype LogStart = readLog().size();
        const size_t SeenStart = Scope->Seen.size();
        const size_t ReadStart = Scope->ReadEnd.size();
        const size_t CallStart = Scope->ReadCall.size();
        const size_t ReplotStart = Replots.size();
        const size_t SetpointStart = Device->Setpoint.size();
        const size_t TickStart = Ticks.size();
        const size_t PollEndStart = PollEnd.size();
        const size_t Wanted = WarmUpCycles + V.cycles() + 1;
        Messages.clear();
        const TThreadedTimer& Poll = *W.ADCTimer;
        if (!Poll.Enabled() || !Poll.FixedRate() || double(Poll.Interval()) != PollPeriodMs) {
            R.Failure = "the oscilloscope poll does not run at a fixed rate of 55 ms";
            return R;
        }
        const double GridOrigin = msOf(Poll.EnabledAt());

        // Counted in the program: reading the log meanwhile would load the loop it measures.
        W.StartStopSeries();
        runUntil([&] { return Scope->ReadEnd.size() - ReadStart >= Wanted || !Messages.isEmpty(); },
                 SeriesTimeoutMs);
        W.StartStopSeries();
        runUntil([&] { return W.Series.State() == TSeriesController::TState::Idle; },
                 StartTimeoutMs);
        DebugModus = false;
        if (!Messages.isEmpty()) {
            R.Failure = "the series stopped: " + Messages.join(" | ");
            return R;
        }
        if (msOf(Poll.EnabledAt()) != GridOrigin || !Poll.Enabled()) {
            R.Failure = "the oscilloscope poll was restarted during the series";
            return R;
        }

        Probes P;
        P.Seen.assign(Scope->Seen.begin() + SeenStart, Scope->Seen.end());
        P.ReadEnd.assign(Scope->ReadEnd.begin() + ReadStart, Scope->ReadEnd.end());
        P.Setpoint.assign(Device->Setpoint.begin() + SetpointStart, Device->Setpoint.end());
        P.Ticks.assign(Ticks.begin() + TickStart, Ticks.end());
        P.PollEnd.assign(PollEnd.begin() + PollEndStart, PollEnd.end());
        R.Replots.assign(Replots.begin() + ReplotStart, Replots.end());
        R.ReadCalls.assign(Scope->ReadCall.begin() + CallStart, Scope->ReadCall.end());
        R.PaintsPerShot =
            P.ReadEnd.empty() ? 0.0 : double(R.Replots.size()) / double(P.ReadEnd.size());
        R.Samples = W.Schuss->Count;
        cycles(V, readLog().mid(LogStart), GridOrigin, P, R);
        if (V.Trace)
            R.Trace = traceTimes(W.Debugmemo->toPlainText());
        return R;
    }

    ~Workbench() {
        if (Window) {
            ProgramClosing = true;
            Window->ADCTimer->setEnabled(false);
            Window->Progtimer->setEnabled(false);
            Link.ClosePort();
            Original.reset();
            Window.reset();
        }
        Bench.terminate();
        Bench.waitForFinished(StartTimeoutMs);
    }

private:
    QVector<LogLine> readLog() const {
        QVector<LogLine> Lines;
        QFile File(LogPath);
        if (!File.open(QIODevice::ReadOnly))
            return Lines;
        for (const QByteArray& Raw : File.readAll().split('\n')) {
            const QString Line = QString::fromUtf8(Raw);
            const qsizetype Space = Line.indexOf(u' ');
            const qsizetype At = Line.lastIndexOf(QLatin1String(" t="));
            if (Space < 0 || At < Space)
                continue;
            Lines.push_back({Line.left(Space), Line.mid(Space + 1, At - Space - 1),
                             Line.mid(At + 3).toDouble()});
        }
        return Lines;
    }

    // Program-side moments of a series, each list in time order.
    struct Probes {
        std::vector<double> Seen, ReadEnd, Setpoint, Ticks, PollEnd;
    };

    // First moment at or after T; -1 when there is none.
    static double firstFrom(const std::vector<double>& Moments, double T) {
        const auto At = std::lower_bound(Moments.begin(), Moments.end(), T);
        return At == Moments.end() ? -1.0 : *At;
    }

    // Splits each cycle after the warm-up into its parts; pulse k's capture opens cycle k.
    static void cycles(const Variant& V, const QVector<LogLine>& Log, double GridOrigin,
                       const Probes& P, Result& R) {
        struct Pulse {
            double S = 0, Capture = -1, G = -1, Answer = -1;
        };
        std::vector<Pulse> Pulses;
        double G = -1;
        double Answer = -1;
        for (const LogLine& Line : Log) {
            if (Line.Kind == QLatin1String("CMD") && Line.Text == QLatin1String("G")) {
                G = Line.T;
                Answer = -1;
            } else if (Line.Kind == QLatin1String("WRITE") && Line.Text.startsWith(u'G') &&
                       Answer < 0) {
                Answer = Line.T;
            } else if (Line.Kind == QLatin1String("PULSE")) {
                Pulses.push_back({Line.T, -1, G, Answer});
            } else if (Line.Kind == QLatin1String("CAPTURE") && !Pulses.empty() &&
                       Pulses.back().Capture < 0) {
                Pulses.back().Capture = Line.T;
            }
        }
        for (size_t K = WarmUpCycles; K + 1 < Pulses.size(); ++K) {
            const Pulse& This = Pulses[K];
            const Pulse& Next = Pulses[K + 1];
            const double Seen = firstFrom(P.Seen, This.Capture);
            const double ReadEnd = firstFrom(P.ReadEnd, Seen);
            const double Setpoint = firstFrom(P.Setpoint, ReadEnd);
            const double Tick = firstFrom(P.Ticks, Setpoint);
            const double PollEnd = firstFrom(P.PollEnd, ReadEnd);
            if (This.Capture < 0 || Seen < 0 || ReadEnd < 0 || Setpoint < 0 || Tick < 0 ||
                PollEnd < 0 || Next.G < Tick || Next.Answer < Next.G) {
                R.Failure = "a cycle without all its events";
                return;
            }
            Cycle C;
            C.Capture = This.Capture - This.S;
            // A tick due before the capture but still waiting for the busy program finds it
            // without a wait: no wait is granted then, and the program's delay after the
            // capture is its own. Granting the wait to the next tick would credit the delay.
            const double GridTick = gridTickFrom(GridOrigin, PollPeriodMs, This.Capture);
            const bool LateTick = Seen < GridTick;
            C.GridWait = LateTick ? 0.0 : GridTick - This.Capture;
            C.PollLate = Seen - (LateTick ? This.Capture : GridTick);
            R.SeenByLateTick += LateTick ? 1 : 0;
            C.ReadOut = ReadEnd - Seen;
            C.Evaluation = Setpoint - ReadEnd;
            C.Pacing = Tick - Setpoint;
            C.TickToG = Next.G - Tick;
            C.Answer = Next.Answer - Next.G;
            C.AnswerToS = Next.S - Next.Answer;
            C.Pause = PollEnd - Setpoint;
            R.Cycles.push_back(C);
            if (static_cast<int>(R.Cycles.size()) == V.cycles())
                break;
        }
    }

    // Means of the trace's timing lines: "Replot = n ms", "ReadShot n ms" (decimal comma or
    // point).
    static std::map<QString, double> traceTimes(const QString& Trace) {
        static const QRegularExpression Timing(
            QStringLiteral("^(\\w+)(?: =)? ([0-9]+(?:[,.][0-9]+)?) ms$"));
        std::map<QString, std::vector<double>> Values;
        for (const QString& Line : Trace.split(u'\n')) {
            const QRegularExpressionMatch Match = Timing.match(Line.trimmed());
            if (Match.hasMatch())
                Values[Match.captured(1)].push_back(
                    Match.captured(2).replace(u',', u'.').toDouble());
        }
        std::map<QString, double> Means;
        for (const auto& [Name, List] : Values)
            Means[Name] = mean(List);
        return Means;
    }

    QTemporaryDir Dir;
    QString Pty;
    QString LogPath;
    QProcess Bench;
    THS4Binding HS4;
    QSerialPort Port;
    TDeviceLink Link{Port, HS4};
    std::unique_ptr<TFoTK470> Window;
    std::unique_ptr<TFoOriginal> Original;
    std::unique_ptr<ProbeScope> Scope;
    std::unique_ptr<ProbeDevice> Device;
    std::vector<double> Ticks;   // of the pacing timer
    std::vector<double> PollEnd; // the poll's handler left after an evaluation
    std::vector<double> Replots;
    QStringList Messages;
};

// The window and the bench end before the application does.
std::unique_ptr<Workbench>& workbenchHolder() {
    static std::unique_ptr<Workbench> Instance;
    return Instance;
}

Workbench& workbench() {
    if (!workbenchHolder())
        workbenchHolder() = std::make_unique<Workbench>();
    return *workbenchHolder();
}

const QString& startFailure() {
    static const QString Failure = workbench().start();
    return Failure;
}

std::map<std::string, Result>& results() {
    static std::map<std::string, Result> Results;
    return Results;
}

const Result& measured(const Variant& V) {
    auto Found = results().find(V.name());
    if (Found != results().end())
        return Found->second;
    Result R;
    if (!startFailure().isEmpty())
        R.Failure = startFailure();
    else
        R = workbench().run(V);
    return results()[V.name()] = R;
}

double reference(const Variant& V, const Cycle& C) {
    return V.Timerdelay + C.Answer + C.Capture + C.GridWait;
}

void report(benchmark::State& State, const Variant& V, bool Reference) {
    const Result& R = measured(V);
    if (!R.Failure.isEmpty() || R.Cycles.empty()) {
        static std::string Message;
        Message = (R.Failure.isEmpty() ? QString("no cycles measured") : R.Failure).toStdString();
        State.SkipWithError(Message.c_str());
        return;
    }
    size_t Index = 0;
    for (auto _ : State) {
        const Cycle& C = R.Cycles[Index++ % R.Cycles.size()];
        State.SetIterationTime((Reference ? reference(V, C) : C.total()) / 1000.0);
    }
    if (!Reference) {
        State.counters["pulses_per_s"] =
            1000.0 * R.Cycles.size() /
            std::accumulate(R.Cycles.begin(), R.Cycles.end(), 0.0,
                            [](double Sum, const Cycle& C) { return Sum + C.total(); });
        State.counters["paints_per_shot"] = R.PaintsPerShot;
        State.counters["replot_ms"] = mean(R.Replots);
    }
}

std::vector<Variant> variants() {
    std::vector<Variant> List;
    for (int Timerdelay : {20, 200})
        for (bool Display : {false, true})
            for (const QSize& Size : {DesignSize, FullScreen})
                List.push_back({Timerdelay, Display, Size});
    return List;
}

void printSummary() {
    std::printf(
        "\nPer pulse, mean ms. The cycle from one \"S\" to the next is the sum of: capture "
        "(bench) | its wait for the poll's next grid tick | that tick to the poll finding it "
        "ready | read-out | evaluation to the next setpoint command | pacing timer | its tick to "
        "\"G\" in | \"G\" answered (bench) | answer to \"S\" in. Then: the reference (Timerdelay "
        "+ answer + capture + grid wait), the overhead beyond it in %% of the cycle, the "
        "setpoint command to the end of the poll's handler (the pause and what ran in it), the "
        "cycles whose capture a tick due before it found, taken late (no grid wait granted; the "
        "time from the capture to its finding is the program's), and the main chart's paints. Half "
        "the poll's period, %.1f ms, is a grid wait's mean only when the captures "
        "fall at random against the grid.\n",
        PollPeriodMs / 2);
    for (const Variant& V : variants()) {
        const auto Found = results().find(V.name());
        if (Found == results().end() || Found->second.Cycles.empty())
            continue;
        const Result& R = Found->second;
        Cycle M;
        double Ref = 0;
        for (const Cycle& C : R.Cycles) {
            M.Capture += C.Capture;
            M.GridWait += C.GridWait;
            M.PollLate += C.PollLate;
            M.ReadOut += C.ReadOut;
            M.Evaluation += C.Evaluation;
            M.Pacing += C.Pacing;
            M.TickToG += C.TickToG;
            M.Answer += C.Answer;
            M.AnswerToS += C.AnswerToS;
            M.Pause += C.Pause;
            Ref += reference(V, C);
        }
        const double N = static_cast<double>(R.Cycles.size());
        for (double* Part : {&M.Capture, &M.GridWait, &M.PollLate, &M.ReadOut, &M.Evaluation,
                             &M.Pacing, &M.TickToG, &M.Answer, &M.AnswerToS, &M.Pause})
            *Part /= N;
        Ref /= N;
        const double Total = M.total();
        const double Overhead = 100.0 * (Total - Ref) / Total;
        std::printf("%-28s %4.1f|%4.1f|%4.1f|%4.1f|%4.1f|%6.1f|%4.1f|%4.1f|%4.1f =%6.1f ms; ref "
                    "%6.1f (grid wait %4.1f, half period %4.1f); overhead %5.1f %%; pause %4.1f; "
                    "late ticks %d; %.2f paints/shot of %4.1f ms; %4.1f pulses/s\n",
                    V.name().c_str(), M.Capture, M.GridWait, M.PollLate, M.ReadOut, M.Evaluation,
                    M.Pacing, M.TickToG, M.Answer, M.AnswerToS, Total, Ref, M.GridWait,
                    PollPeriodMs / 2, Overhead, M.Pause, R.SeenByLateTick, R.PaintsPerShot,
                    mean(R.Replots), 1000.0 / Total);
        if (V.Display && V.Size == FullScreen) {
            const double Goal = V.Timerdelay < 100 ? GoalFast : GoalSlow;
            std::printf("  goal at %d ms, display on, 1920 x 1080: overhead at most %.0f %%: %s\n",
                        V.Timerdelay, Goal, Overhead <= Goal ? "met" : "MISSED");
        }
    }
    const Variant Traced{20, true, FullScreen, true};
    const auto Found = results().find(Traced.name());
    if (Found != results().end() && !Found->second.Cycles.empty()) {
        const Result& R = Found->second;
        double ReadOut = 0;
        for (const Cycle& C : R.Cycles)
            ReadOut += C.ReadOut;
        ReadOut /= static_cast<double>(R.Cycles.size());
        std::printf("\nDebug trace of %s (shots of %d samples) beside this benchmark's figures "
                    "of the same run:\n",
                    Traced.name().c_str(), R.Samples);
        const auto traceFigure = [&R](const char* Name) {
            const auto At = R.Trace.find(QString::fromLatin1(Name));
            return (At == R.Trace.end() ? QStringLiteral("(no such line)")
                                        : QString::number(At->second, 'f', 3) + " ms")
                .toStdString();
        };
        std::printf("  paint of the main chart: trace \"Replot\" %s, measured %.3f ms\n",
                    traceFigure("Replot").c_str(), mean(R.Replots));
        std::printf("  read-out of a capture:   trace \"ReadShot\" %s, measured %.3f ms (%.3f ms "
                    "from the poll finding it ready)\n",
                    traceFigure("ReadShot").c_str(), mean(R.ReadCalls), ReadOut);
        for (const auto& [Name, Value] : R.Trace)
            if (Name != QLatin1String("Replot") && Name != QLatin1String("ReadShot"))
                std::printf("  trace \"%s\" %.3f ms\n", Name.toUtf8().constData(), Value);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TWorkbenchApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::vector<Variant> All = variants();
    All.push_back({20, true, FullScreen, true});
    for (const Variant& V : All) {
        const int Cycles = V.cycles();
        benchmark::RegisterBenchmark(("BM_ShotCycle/" + V.name()).c_str(),
                                     [V](benchmark::State& S) { report(S, V, false); })
            ->UseManualTime()
            ->Iterations(Cycles)
            ->Unit(benchmark::kMillisecond);
        if (V.Trace)
            continue;
        benchmark::RegisterBenchmark(("BM_Reference/" + V.name()).c_str(),
                                     [V](benchmark::State& S) { report(S, V, true); })
            ->UseManualTime()
            ->Iterations(Cycles)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    workbenchHolder().reset();
    ReleaseSettings();
    benchmark::Shutdown();
    return 0;
}
