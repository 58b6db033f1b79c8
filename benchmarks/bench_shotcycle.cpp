// One pulse after the other in an output characteristic on the virtual bench: the time from one
// "S" to the next against what the program cannot shorten, measured on the same pulses. That
// reference is the pacing interval, the device's answer time to "G", and the time from "S" until
// the oscilloscope poll sees the capture ready (the capture itself and the wait for the next poll
// tick). What is left is the program's own work: evaluation, drawing, the point, the next
// setpoint, and getting from the answer to the "S".

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <vector>

#include "devicelink.h"
#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_delay.h"
#include "qnlib_ini.h"
#include "qnlib_msgbox.h"
#include "qnlib_vars.h"
#include "ratio_reporter.h"
#include "thdtimer.h"
#include "ufotk470.h"
#include "uhs4dll.h"

namespace {

constexpr int Cycles = 40;
constexpr int StartTimeoutMs = 20000;
constexpr int SeriesTimeoutMs = 120000;
constexpr qint32 Timerdelay = 200;

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool waitFor(const std::function<bool()>& Condition, int TimeoutMs) {
    QElapsedTimer Clock;
    Clock.start();
    while (!Condition()) {
        if (Clock.elapsed() > TimeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

// The link as the series uses it, with the moments "G" and "S" leave.
struct ProbeDevice : TSeriesDevice {
    TSeriesDevice& Real;
    std::vector<double> G, S;
    explicit ProbeDevice(TSeriesDevice& R) : Real(R) {}
    void EnsurePortOpen() override { Real.EnsurePortOpen(); }
    void SendCmd(const QString& Text) override {
        if (Text == QLatin1String("G"))
            G.push_back(nowMs());
        else if (Text == QLatin1String("S"))
            S.push_back(nowMs());
        Real.SendCmd(Text);
    }
    void SetSetpointI(qint32 Value) override { Real.SetSetpointI(Value); }
    void SetSetpointUG(qint32 Value) override { Real.SetSetpointUG(Value); }
    void SendSetpointCommand() override { Real.SendSetpointCommand(); }
    bool DeviceCalibrated() const override { return Real.DeviceCalibrated(); }
    bool GAnswered() const override { return Real.GAnswered(); }
    bool GAnswerDropped() const override { return Real.GAnswerDropped(); }
    void ClearGAnswered() override { Real.ClearGAnswered(); }
    bool PortOpen() const override { return Real.PortOpen(); }
    qint32 RangeAIndex() const override { return Real.RangeAIndex(); }
};

// The oscilloscope as the series uses it, with the moment the poll finds a capture ready.
struct ProbeScope : TSeriesScope {
    TSeriesScope& Real;
    std::vector<double> Ready, ReadEnd;
    explicit ProbeScope(TSeriesScope& R) : Real(R) {}
    bool HS4Init() override { return Real.HS4Init(); }
    bool HS4Start() override { return Real.HS4Start(); }
    quint8 HS4Status() override { return Real.HS4Status(); }
    bool ReadShot(TSchuss& Schuss, double M1, double M2) override {
        Ready.push_back(nowMs());
        const bool R = Real.ReadShot(Schuss, M1, M2);
        ReadEnd.push_back(nowMs());
        return R;
    }
    void ActivateRanges(qint32 V, qint32 A) override { Real.ActivateRanges(V, A); }
    qint32 ScaleIndexV(qint32 I) const override { return Real.ScaleIndexV(I); }
    qint32 ScaleIndexA(qint32 I) const override { return Real.ScaleIndexA(I); }
    double FullrangeV(qint32 I) const override { return Real.FullrangeV(I); }
    qint32 Messpunkt_Offset() const override { return Real.Messpunkt_Offset(); }
};

struct Measurement {
    std::vector<double> Cycle;     // ms from one "S" to the next
    std::vector<double> Reference; // ms the program cannot shorten in that cycle
    QString Failure;
};

Measurement& Result() {
    static Measurement M;
    return M;
}

// Runs the series once on a bench of its own and keeps the figures of every cycle.
void measure() {
    Measurement& M = Result();
    QTemporaryDir Dir;
    const QString Pty = Dir.filePath("tk470.pty");
    const QString Socket = Dir.filePath("bench.sock");
    QProcess Bench;
    Bench.start(QString::fromUtf8(TK470_BENCH_PROGRAM),
                {"--pty=" + Pty, "--socket=" + Socket, "--exit-with-parent"});
    QByteArray Out;
    QElapsedTimer Clock;
    Clock.start();
    while (!Out.contains("READY") && Clock.elapsed() < StartTimeoutMs &&
           Bench.state() != QProcess::NotRunning) {
        Bench.waitForReadyRead(50);
        Out += Bench.readAllStandardOutput();
    }
    if (!Out.contains("READY")) {
        M.Failure = "the bench did not start";
        return;
    }
    qputenv("TK470_BENCH_SOCKET", Socket.toUtf8());

    ConfigPath = Dir.filePath("Config");
    QDir().mkpath(ConfigPath);
    IniFileName = ConfigPath + "/VELMARCK.INI";
    DataPath = Dir.filePath("Daten");
    const QStringList Settings{"[COMPORT]",
                               "Port=" + Pty,
                               "[PROGRAMM]",
                               "Handyscope_dll=" + QString::fromUtf8(TK470_BENCH_DRIVER),
                               "[BETRIEBSART]",
                               "Betriebsart=1",
                               "Gatespannung=15",
                               "Lastdauer=500",
                               "Anstiegdauer=100",
                               "Automatik_StartWert=100",
                               "Automatik_IncWert=10",
                               "Automatik_MaxStrom=200",
                               "Automatik_autoinc=nein",
                               "Timerdelay=" + QString::number(Timerdelay)};
    QFile File(IniFileName);
    File.open(QIODevice::WriteOnly);
    File.write(toCp1252(Settings.join("\r\n") + "\r\n"));
    File.close();
    SetMsgBoxHandler([](const MsgBoxRequest&) { return MsgBoxResult::Ok; });

    THS4Binding HS4;
    QSerialPort Port;
    TDeviceLink Link(Port, HS4);
    QStringList Messages;
    auto Record = [&Messages](const QString& Text) { Messages << Text; };
    Link.ShowError = Record;
    Link.ShowInfo = Record;
    HS4.ShowError = [&Messages](const QString& Text, bool) { Messages << Text; };
    HS4.ShowInfo = Record;
    TFoTK470 Window(HS4, Link);
    Window.ShowMessage = Record;
    Window.show();
    if (!waitFor(
            [&] {
                return Window.Series.StartPhase() == TSeriesController::TStartPhase::Started &&
                       Window.ScopeStatus == 2;
            },
            StartTimeoutMs)) {
        M.Failure = "the workbench did not start: " + Messages.join(" | ");
        return;
    }

    ProbeDevice Device(Window.SeriesDevice);
    ProbeScope Scope(Window.SeriesScope);
    std::vector<double> Answered;
    QObject::connect(&Link, &TDeviceLink::ParameterAnswered,
                     [&Answered] { Answered.push_back(nowMs()); });
    Window.Series.Attach(&Window, &Device, &Scope, Window.Schuss.get());
    Window.StartStopSeries();
    waitFor([&] { return Device.S.size() > Cycles || !Messages.isEmpty(); }, SeriesTimeoutMs);
    Window.StartStopSeries();
    waitFor([&] { return Window.Series.State() == TSeriesController::TState::Idle; },
            StartTimeoutMs);
    ProgramClosing = true;
    Window.ADCTimer->setEnabled(false);
    Window.Progtimer->setEnabled(false);
    Link.ClosePort();

    if (Device.S.size() <= Cycles || Answered.size() < Device.G.size() ||
        Scope.Ready.size() < Cycles) {
        M.Failure = "the series stopped early: " + Messages.join(" | ");
        return;
    }
    double A1 = 0, A2 = 0, A3 = 0, A4 = 0, A5 = 0;
    for (int K = 0; K < Cycles; ++K) {
        A1 += Scope.Ready[K] - Device.S[K];
        A2 += Device.G[K + 1] - Scope.Ready[K];
        A5 += Scope.ReadEnd[K] - Scope.Ready[K];
        A3 += Answered[K + 1] - Device.G[K + 1];
        A4 += Device.S[K + 1] - Answered[K + 1];
    }
    std::printf("Mean per pulse (ms): S to capture seen %.1f, capture seen to G %.1f (read-out "
                "%.1f, pacing %d), G to answer %.1f, answer to S %.1f\n",
                A1 / Cycles, A2 / Cycles, A5 / Cycles, Timerdelay, A3 / Cycles, A4 / Cycles);
    for (int K = 0; K < Cycles; ++K) {
        M.Cycle.push_back(Device.S[K + 1] - Device.S[K]);
        M.Reference.push_back(Timerdelay + (Answered[K + 1] - Device.G[K + 1]) +
                              (Scope.Ready[K] - Device.S[K]));
    }
}

void report(benchmark::State& State, const std::vector<double>& Times) {
    if (Times.empty()) {
        State.SkipWithError(Result().Failure.toStdString().c_str());
        return;
    }
    size_t Index = 0;
    for (auto _ : State) {
        State.SetIterationTime(Times[Index % Times.size()] / 1000.0);
        ++Index;
    }
}

void BM_ReferenceDeviceAndCapture(benchmark::State& State) {
    report(State, Result().Reference);
}
BENCHMARK(BM_ReferenceDeviceAndCapture)
    ->UseManualTime()
    ->Iterations(Cycles)
    ->Unit(benchmark::kMillisecond);

void BM_ShotCycle(benchmark::State& State) {
    report(State, Result().Cycle);
}
BENCHMARK(BM_ShotCycle)->UseManualTime()->Iterations(Cycles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    measure();
    RatioReporter Reporter("BM_ReferenceDeviceAndCapture/iterations:" + std::to_string(Cycles) +
                               "/manual_time",
                           [](const std::string& Name, double Time, double Ratio) {
                               std::printf("%-30s %8.1f ms per pulse, %6.3f x the reference "
                                           "(overhead %.1f %%)\n",
                                           Name.c_str(), Time, Ratio, (Ratio - 1.0) * 100.0);
                           });
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    Reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
