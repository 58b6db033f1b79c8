// The binding on the virtual bench: the simulated driver loaded like any driver library, a pulse
// fired on the device's port, and the shot read back against the device under test's model.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include "benchharness.h"
#include "igbtmodel.h"
#include "qninit.h"
#include "qnlib_ini.h"
#include "testutil.h"
#include "tschuss.h"
#include "uhs4dll.h"

namespace {

using benchtest::BenchProcess;
using benchtest::PtyClient;

constexpr int PollMs = 5;

TEST(HS4OnTheBench, CaptureAt400AmperesAnd15VoltsGivesTheModelsValues) {
    BenchProcess Bench({"--deterministic"});
    ASSERT_TRUE(Bench.ready()) << Bench.failure().toStdString();
    PtyClient Port;
    ASSERT_TRUE(Port.open(Bench.ptyPath()));

    QTemporaryDir Dir;
    const QString SavedIni = IniFileName;
    IniFileName = Dir.filePath("VELMARCK.INI");
    IniFile.reset();
    ASSERT_TRUE(testutil::writeBytes(
        IniFileName, "[Programm]\r\nHandyscope_dll=" + QByteArray(TK470_BENCH_DRIVER) + "\r\n"));
    qputenv("TK470_BENCH_SOCKET", Bench.socketPath().toUtf8());

    THS4Binding HS4;
    QStringList Messages;
    HS4.ShowError = [&Messages](const QString& Text, bool) { Messages << Text; };
    HS4.ShowInfo = [&Messages](const QString& Text) { Messages << Text; };
    const bool Opened = HS4.HS4Init();
    qunsetenv("TK470_BENCH_SOCKET");
    IniFile.reset();
    IniFileName = SavedIni;
    ASSERT_TRUE(Opened) << Messages.join("; ").toStdString();

    // The device's calibration answer goes into the range tables, as the device link does it:
    // voltages in 0.1 mV, currents in 0.1 A, pairs of full range and offset.
    ASSERT_TRUE(Port.send("K;"));
    const std::vector<long> K = benchtest::answerValues(Port.readAnswer());
    ASSERT_EQ(K.size(), 18u);
    for (int Range = 0; Range < RangeCount; ++Range) {
        HS4.RangeV[Range].Fullrange = K[2 * Range] / 10000.0;
        HS4.RangeV[Range].Offset = K[2 * Range + 1] / 10000.0;
        HS4.RangeA[Range].Fullrange = K[8 + 2 * Range] / 10.0;
        HS4.RangeA[Range].Offset = K[8 + 2 * Range + 1] / 10.0;
    }
    HS4.ActiveRangeVg.Fullrange = K[16] / 10000.0;
    HS4.ActiveRangeVg.Offset = K[17] / 10000.0;

    // 400 A, 300 us, 15 V at the gate; the device reports the current range it switched to.
    ASSERT_TRUE(Port.send("P4000,300,100,100,1500;G;"));
    const std::vector<long> G = benchtest::answerValues(Port.readAnswer());
    ASSERT_EQ(G.size(), 6u);
    const long ReportedRange = G[5];
    ASSERT_EQ(ReportedRange, 3); // 400 A would overflow the 400 A range
    HS4.ActiveRangeA.takeFrom(HS4.RangeA[ReportedRange]);
    HS4.ActiveRangeV.takeFrom(HS4.RangeV[3]);
    ASSERT_DOUBLE_EQ(HS4.ActiveRangeA.Fullrange, K[14] / 10.0);

    ASSERT_TRUE(HS4.HS4Start());
    EXPECT_EQ(HS4.RecordSamples, 300000);
    EXPECT_EQ(HS4.PreTriggerSamples, 25000);
    EXPECT_EQ(HS4.HS4Status(), HS4StateRunning);
    ASSERT_TRUE(Port.send("S;"));
    QElapsedTimer Clock;
    Clock.start();
    while (HS4.HS4Status() != HS4StateReady && Clock.elapsed() < benchtest::AnswerTimeoutMs)
        QThread::msleep(PollMs);
    ASSERT_EQ(HS4.HS4Status(), HS4StateReady);

    // The last 10 us of the pulse.
    HS4.Messzeit1 = (300 - HS4.Messpunkt_Offset) / 1000.0;
    HS4.Messzeit2 = HS4.Messzeit1 + 0.010;
    TSchuss Schuss;
    ASSERT_TRUE(HS4.ReadShot(Schuss));
    EXPECT_FALSE(Schuss.OverA);
    EXPECT_FALSE(Schuss.OverV);
    EXPECT_EQ(Schuss.Count, 300000);
    const double Step12Bit = 16 * 2.0 / 65535.0; // per unit of full range
    EXPECT_NEAR(Schuss.Ic, 400.0, Step12Bit * HS4.ActiveRangeA.Fullrange);
    EXPECT_NEAR(Schuss.Vce, igbtVce(IgbtParameters{}, 400.0, 15.0),
                Step12Bit * HS4.ActiveRangeV.Fullrange);
    EXPECT_NEAR(Schuss.Vge, 15.0, Step12Bit * HS4.ActiveRangeVg.Fullrange);
    // About 500 samples at 50 MHz, around 4750 sample periods after the trigger.
    EXPECT_NEAR(Schuss.MPIndex, 25000 + 14750, 2);
    // The capture is reported once.
    EXPECT_EQ(HS4.HS4Status(), HS4StateIdle);
    HS4.HS4Abort();
}

} // namespace
