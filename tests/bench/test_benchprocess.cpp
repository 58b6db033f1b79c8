/*
 * Starts the bench as a separate process through BenchProcess and talks to it in two ways. One is
 * its pseudo-terminal, through PtyClient, using the semicolon-terminated command protocol. The
 * other is the simulated oscilloscope driver library, loaded through DriverLibrary, which reaches
 * the bench over a Unix socket. Checks look at the answers on the port and at log entries read
 * back by tag, such as CMD, PULSE, ARM and CAPTURE. Capture tests follow a fixed order: set up the
 * driver, arm it with start, fire a pulse with "S;" on the port, poll until ready, then read the
 * channels. Because the bench writes a log line only once its event is over, tests wait for the
 * line before reading it.
 */
#include "benchharness.h"
#include "igbtmodel.h"
#include "testutil.h"
#include "wire.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using benchtest::BenchProcess;
using benchtest::DriverLibrary;
using benchtest::PtyClient;

// A macro rather than a helper function, so that a failed ASSERT returns from the test body itself
// and not just from the helper.
#define START_BENCH(bench, port)                                                                   \
    ASSERT_TRUE((bench).ready()) << (bench).failure().toStdString();                               \
    ASSERT_TRUE((port).open((bench).ptyPath()))

// Several commands go out in one write, and their answers come back in order. Only four of the
// seven commands answer, as the ANSWER count shows. The second G reports the pulse that P has just
// set. No driver is armed, so the pulse is logged as not-armed.
TEST(BenchProcess, SpeaksTheDeviceProtocolOnItsPort) {
    BenchProcess bench;
    PtyClient port;
    START_BENCH(bench, port);
    // The path the bench offers is a symbolic link, not the terminal device itself.
    EXPECT_TRUE(QFileInfo(bench.ptyPath()).isSymLink());
    ASSERT_TRUE(port.send("V;K;G;P2500,100,150,100,1500;G;S;X;"));
    EXPECT_TRUE(benchtest::isWellFormedAnswer(port.readAnswer(), 'K', 18));
    const std::string parameters = port.readAnswer();
    EXPECT_TRUE(benchtest::isWellFormedAnswer(parameters, 'G', 6)) << parameters;
    EXPECT_EQ(port.readAnswer(), "G:2500,100,150,100,1500,2,#\r\n");
    EXPECT_EQ(port.readAnswer(), "E1#\r\n");
    ASSERT_TRUE(bench.waitForLog("CMD", "X"));
    EXPECT_EQ(bench.logEntries("CMD"),
              QStringList({"V", "K", "G", "P2500,100,150,100,1500", "G", "S", "X"}));
    EXPECT_EQ(bench.logEntries("ANSWER").size(), 4);
    const QStringList pulses = bench.logEntries("PULSE");
    ASSERT_EQ(pulses.size(), 1);
    EXPECT_TRUE(pulses[0].contains("I=2500 tp=100 tr=150 Ig=100 Vg=1500 range=2"))
        << pulses[0].toStdString();
    EXPECT_TRUE(pulses[0].contains("not-armed"));
}

// The bench's log times are compared with steady_clock as read in this process. The checks only
// hold if both processes read the same machine-wide monotonic clock.
TEST(BenchProcess, TimedLogLinesCarryTheClockOfTheProgramsOnTheMachine) {
    BenchProcess bench({"--log-times"});
    PtyClient port;
    START_BENCH(bench, port);
    const auto now = [] {
        return std::chrono::duration<double, std::milli>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // The times taken before sending and after the WRITE line appear bracket the bench's CMD and
    // WRITE times, which must fall in that order.
    const double before = now();
    ASSERT_TRUE(port.send("G;"));
    EXPECT_TRUE(benchtest::isWellFormedAnswer(port.readAnswer(), 'G', 6));
    // The bench writes a line once its event is over: the answer may arrive before its line.
    ASSERT_TRUE(bench.waitForLog("WRITE", "G"));
    const double after = now();
    // The time is the last field, so readers of the untimed log still find their texts.
    const auto timeOf = [](const QString& entry, QString& text) {
        // Splits off the last " t=" field. The text without it goes into text, and the result is
        // -1 when there is no time or it does not parse.
        const qsizetype at = entry.lastIndexOf(" t=");
        text = at < 0 ? entry : entry.left(at);
        bool ok = false;
        const double ms = at < 0 ? 0.0 : entry.mid(at + 3).toDouble(&ok);
        return ok ? ms : -1.0;
    };
    QString text;
    const QStringList commands = bench.logEntries("CMD");
    ASSERT_EQ(commands.size(), 1);
    const double asked = timeOf(commands[0], text);
    EXPECT_EQ(text, "G");
    const double answered = timeOf(bench.logEntries("WRITE").value(0), text);
    EXPECT_TRUE(text.startsWith("G:")) << text.toStdString();
    EXPECT_LE(before, asked);
    EXPECT_LE(asked, answered);
    EXPECT_LE(answered, after);
}

// One misbehaviour to check: the bench options, the commands to send, and the expected answers,
// each matched only by how it starts.
struct FaultCase {
    const char* name;
    QStringList options;
    const char* input;
    std::vector<std::string> answers; // expected answers in order, by their start
};

// Lets gtest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class BenchFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(BenchFaultTest, MisbehavesAsAsked) {
    const FaultCase c = GetParam();
    BenchProcess bench(c.options);
    PtyClient port;
    START_BENCH(bench, port);
    ASSERT_TRUE(port.send(c.input));
    for (const std::string& expected : c.answers) {
        const std::string answer = port.readAnswer();
        // rfind from position 0 returning 0 is a "starts with" check.
        EXPECT_EQ(answer.rfind(expected, 0), 0u) << expected << " <- " << answer;
    }
}

// The lambda turns each case's name into the test's suffix. Short calibration sends 17 values
// instead of the usual 18. The garbled answer gets '?' inserted. Without rise time, the five-value
// P is refused with E2 and the four-value P is accepted.
INSTANTIATE_TEST_SUITE_P(
    Faults, BenchFaultTest,
    ::testing::Values(
        // The answer after the silent one shows that nothing came in between.
        FaultCase{"NoAnswerToG", {"--no-answer=G"}, "G;K;", {"K:"}},
        FaultCase{"NoAnswerToK", {"--no-answer=K"}, "K;G;", {"G:"}},
        FaultCase{"ErrorInsteadOfG", {"--error-answer=G4"}, "G;K;", {"E4#\r\n", "K:"}},
        FaultCase{"ErrorInsteadOfK", {"--error-answer=K9"}, "K;G;", {"E9#\r\n", "G:"}},
        FaultCase{"ShortCalibration",
                  {"--short-calibration"},
                  "K;",
                  {"K:20012,-480,40021,350,100037,-420,200054,500,1003,-20,2006,15,4011,-18,"
                   "8019,20,200043,#\r\n"}},
        FaultCase{"CommaAfterTheLetter",
                  {"--answer-separator=,"},
                  "G;K;",
                  {"G,250,100,150,100,1500,0,#\r\n", "K,20012,-480,"}},
        FaultCase{"PowerOnWithoutCurrent",
                  {"--power-on-current=0"},
                  "G;",
                  {"G:0,100,150,100,1500,0,#\r\n"}},
        FaultCase{"GarbledSecondAnswer",
                  {"--garble-answer=2"},
                  "G;G;G;",
                  {"G:250,", "G:25?0,10?0,", "G:250,"}},
        FaultCase{"WithoutRiseTime",
                  {"--no-risetime"},
                  "P250,100,150,100,1500;P300,200,80,1200;G;",
                  {"E2#\r\n", "G:300,200,80,1200,0,#\r\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader still gets the whole answer, but the log shows it was written in four pieces. Joined
// together, the pieces give the answer with "\r\n" escaped as text.
TEST(BenchProcess, SplitAnswersArriveInPiecesAndWhole) {
    constexpr int Pieces = 4;
    BenchProcess bench({"--split=" + QString::number(Pieces)});
    PtyClient port;
    START_BENCH(bench, port);
    ASSERT_TRUE(port.send("G;"));
    EXPECT_EQ(port.readAnswer(), "G:250,100,150,100,1500,0,#\r\n");
    // The last WRITE line may come after the answer is read, so the test waits for all four.
    ASSERT_TRUE(bench.waitForLogCount("WRITE", Pieces));
    const QStringList writes = bench.logEntries("WRITE");
    ASSERT_EQ(writes.size(), Pieces);
    EXPECT_EQ(writes.join(""), "G:250,100,150,100,1500,0,#\\r\\n");
}

// The clock starts before sending, so the measured time includes the whole delay.
TEST(BenchProcess, AnswersWaitForTheDelay) {
    constexpr int DelayMs = 300;
    BenchProcess bench({"--answer-delay=" + QString::number(DelayMs)});
    PtyClient port;
    START_BENCH(bench, port);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(port.send("G;"));
    EXPECT_EQ(port.readAnswer().rfind("G:", 0), 0u);
    EXPECT_GE(clock.elapsed(), DelayMs);
}

// The first pulse is followed by a normal G answer. The second pulse closes the port before its G
// is answered, and the pty link is removed.
TEST(BenchProcess, ClosesThePortAfterTheChosenPulse) {
    BenchProcess bench({"--close-after-pulses=2"});
    PtyClient port;
    START_BENCH(bench, port);
    ASSERT_TRUE(port.send("S;G;"));
    EXPECT_EQ(port.readAnswer().rfind("G:", 0), 0u);
    ASSERT_TRUE(port.send("S;G;"));
    EXPECT_TRUE(port.waitForClose());
    EXPECT_TRUE(bench.waitForLog("CLOSE", "after pulse 2"));
    EXPECT_FALSE(QFileInfo::exists(bench.ptyPath()));
    EXPECT_EQ(bench.logEntries("ANSWER").size(), 1); // the G after the closing pulse is lost
}

// A second bench given the socket of a running one refuses to start and says why.
TEST(BenchProcess, RefusesToStartWhereAnotherBenchServes) {
    BenchProcess first;
    ASSERT_TRUE(first.ready()) << first.failure().toStdString();
    BenchProcess second({"--socket=" + first.socketPath()});
    EXPECT_FALSE(second.ready());
    EXPECT_TRUE(second.failure().contains("another bench")) << second.failure().toStdString();
}

// --- the simulated driver -------------------------------------------------------------------

// Every name the program looks up, in its order.
const char* const EntryPoints[] = {
    "InitInstrument",
    "ExitInstrument",
    "GetCalibrationDate",
    "GetSerialNumber",
    "GetAvailableSensitivities",
    "GetAvailableResolutions",
    "GetNrChannels",
    "GetMaxSampleFrequencyF",
    "GetMaxRecordLength",
    "GetDCLevelStatus",
    "ADC_Start",
    "ADC_Running",
    "ADC_Abort",
    "ADC_ForceTrig",
    "ADC_Triggered",
    "ADC_Ready",
    "ADC_GetDataCh",
    "ADC_GetDataVoltCh",
    "GetDigitalInputValues",
    "GetOneDigitalValue",
    "SetDataReadyCallback",
    "SetDataReadyEvent",
    "SetTransferMode",
    "GetTransferMode",
    "SetResolution",
    "GetResolution",
    "SetInstrumentConfig",
    "GetInstrumentConfig",
    "GetMeasureMode",
    "SetMeasureMode",
    "GetRecordLength",
    "SetRecordLength",
    "GetPostSamples",
    "SetPostSamples",
    "GetSampleFrequencyF",
    "SetSampleFrequencyF",
    "GetExternalClock",
    "SetExternalClock",
    "GetSensitivity",
    "SetSensitivity",
    "GetAutoRanging",
    "SetAutoRanging",
    "GetCoupling",
    "SetCoupling",
    "GetDcLevel",
    "SetDcLevel",
    "GetTriggerSource",
    "SetTriggerSource",
    "GetTriggerMode",
    "SetTriggerMode",
    "GetTriggerModeCh",
    "SetTriggerModeCh",
    "GetTriggerLevel",
    "SetTriggerLevel",
    "GetTriggerHys",
    "SetTriggerHys",
    "GetMaxSampleFrequency",
    "StartMeasurement",
    "GetMeasurement",
    "GetMeasurementRaw",
    "GetOneMeasurement",
    "GetOneMeasurementRaw",
    "GetOneMeasurementRawCh",
    "ADC_GetData",
    "ADC_GetDataVolt",
    "GetSampleFrequency",
    "SetSampleFrequency",
    "GetTriggerTimeOut",
    "SetTriggerTimeOut",
};

// Typed access to the entry points the tests call.
struct Scope {
    // Looks up each entry point by name and gives it the type of the driver's own declaration, so
    // calls are checked by the compiler.
    explicit Scope(const DriverLibrary& d)
        : init(d.get<decltype(InitInstrument)>("InitInstrument")),
          start(d.get<decltype(ADC_Start)>("ADC_Start")),
          running(d.get<decltype(ADC_Running)>("ADC_Running")),
          ready(d.get<decltype(ADC_Ready)>("ADC_Ready")),
          abort(d.get<decltype(ADC_Abort)>("ADC_Abort")),
          force(d.get<decltype(ADC_ForceTrig)>("ADC_ForceTrig")),
          data(d.get<decltype(ADC_GetDataCh)>("ADC_GetDataCh")),
          setRecordLength(d.get<decltype(SetRecordLength)>("SetRecordLength")),
          getRecordLength(d.get<decltype(GetRecordLength)>("GetRecordLength")),
          setPostSamples(d.get<decltype(SetPostSamples)>("SetPostSamples")),
          getPostSamples(d.get<decltype(GetPostSamples)>("GetPostSamples")),
          setFrequency(d.get<decltype(SetSampleFrequency)>("SetSampleFrequency")),
          getFrequency(d.get<decltype(GetSampleFrequency)>("GetSampleFrequency")),
          maxFrequency(d.get<decltype(GetMaxSampleFrequency)>("GetMaxSampleFrequency")),
          setResolution(d.get<decltype(SetResolution)>("SetResolution")),
          getResolution(d.get<decltype(GetResolution)>("GetResolution")),
          setSensitivity(d.get<decltype(SetSensitivity)>("SetSensitivity")) {}

    // The set-up the program makes with its built-in settings, shortened to keep tests quick.
    void setUp(std::uint32_t record, std::uint32_t post, std::uint8_t bits, double voltageSens) {
        // The frequency is passed by address. The driver may use a lower value than asked: 80 MHz
        // is read back as 50 MHz in the settings test.
        std::uint32_t frequency = 50000000;
        setFrequency(&frequency);
        // Post samples are set to 0, then the record length, then the real post samples, in the
        // same order as the program.
        setPostSamples(0);
        setRecordLength(record);
        setPostSamples(post);
        setResolution(bits);
        // Channel 1 takes the voltage sensitivity under test, and channels 2 and 3 stay at 8.0.
        double sens[] = {voltageSens, 8.0, 8.0};
        for (std::uint8_t channel = 1; channel <= 3; ++channel)
            setSensitivity(channel, &sens[channel - 1]);
    }

    // Polls every 5 ms until the driver reports both running and ready. It returns false after
    // AnswerTimeoutMs without that.
    bool waitReady() const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < benchtest::AnswerTimeoutMs) {
            if (running() == 1 && ready() == 1)
                return true;
            QThread::msleep(5);
        }
        return false;
    }

    decltype(InitInstrument)* init;
    decltype(ADC_Start)* start;
    decltype(ADC_Running)* running;
    decltype(ADC_Ready)* ready;
    decltype(ADC_Abort)* abort;
    decltype(ADC_ForceTrig)* force;
    decltype(ADC_GetDataCh)* data;
    decltype(SetRecordLength)* setRecordLength;
    decltype(GetRecordLength)* getRecordLength;
    decltype(SetPostSamples)* setPostSamples;
    decltype(GetPostSamples)* getPostSamples;
    decltype(SetSampleFrequency)* setFrequency;
    decltype(GetSampleFrequency)* getFrequency;
    decltype(GetMaxSampleFrequency)* maxFrequency;
    decltype(SetResolution)* setResolution;
    decltype(GetResolution)* getResolution;
    decltype(SetSensitivity)* setSensitivity;
};

// The count check makes any name added to or dropped from the list show up in the test as well.
TEST(SimulatedDriver, ExportsEveryEntryPoint) {
    QTemporaryDir dir;
    DriverLibrary driver(dir.filePath("none.sock"));
    ASSERT_TRUE(driver.loaded()) << driver.failure().toStdString();
    EXPECT_EQ(std::size(EntryPoints), 69u);
    for (const char* name : EntryPoints)
        EXPECT_NE(driver.symbol(name), nullptr) << name;
}

// No bench listens on this socket, so initialising fails with 1, start fails, and the driver never
// runs.
TEST(SimulatedDriver, FindsNoInstrumentWithoutABench) {
    QTemporaryDir dir;
    DriverLibrary driver(dir.filePath("none.sock"));
    ASSERT_TRUE(driver.loaded()) << driver.failure().toStdString();
    Scope scope(driver);
    EXPECT_EQ(scope.init(0), 1);
    EXPECT_NE(scope.start(), 0);
    EXPECT_EQ(scope.running(), 0);
}

// Requests beyond the limits are clamped: the record length and the post samples both stop at
// 524288.
TEST(SimulatedDriver, RemembersAndReportsItsSettings) {
    QTemporaryDir dir;
    DriverLibrary driver(dir.filePath("none.sock"));
    ASSERT_TRUE(driver.loaded()) << driver.failure().toStdString();
    Scope scope(driver);
    EXPECT_EQ(scope.maxFrequency(), 50000000u);
    struct FrequencyCase {
        std::uint32_t asked;
        std::uint32_t used;
    };
    for (const FrequencyCase c : {FrequencyCase{10000000, 10000000}, {80000000, 50000000}}) {
        std::uint32_t frequency = c.asked;
        scope.setFrequency(&frequency);
        EXPECT_EQ(scope.getFrequency(), c.used) << c.asked;
    }
    // The program's order: no post samples, the record, then the post samples.
    scope.setPostSamples(0);
    scope.setRecordLength(300000);
    scope.setPostSamples(275000);
    EXPECT_EQ(scope.getRecordLength(), 300000u);
    EXPECT_EQ(scope.getPostSamples(), 275000u);
    scope.setRecordLength(2000000); // beyond the largest record
    EXPECT_EQ(scope.getRecordLength(), 524288u);
    scope.setPostSamples(600000);
    EXPECT_EQ(scope.getPostSamples(), 524288u);
    for (const std::uint8_t bits : {std::uint8_t{12}, std::uint8_t{16}}) {
        std::uint8_t used = 0;
        scope.setResolution(bits);
        scope.getResolution(&used);
        EXPECT_EQ(used, bits);
    }
}

// Members are initialised in declaration order. The bench must exist before the driver takes its
// socket path, and the driver before the Scope looks up its symbols.
struct CaptureFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(bench.ready()) << bench.failure().toStdString();
        ASSERT_TRUE(port.open(bench.ptyPath()));
        ASSERT_TRUE(driver.loaded()) << driver.failure().toStdString();
        ASSERT_EQ(scope.init(0), 0);
    }
    // The buffer is sized to the record length the driver now holds. ADC_GetDataCh returns 0 when
    // it fills it.
    std::vector<std::uint16_t> channel(std::uint8_t number) {
        std::vector<std::uint16_t> samples(scope.getRecordLength());
        EXPECT_EQ(scope.data(number, samples.data()), 0);
        return samples;
    }

    BenchProcess bench{{"--deterministic"}};
    PtyClient port;
    DriverLibrary driver{bench.socketPath()};
    Scope scope{driver};
};

// 50 MHz, 50 us before the trigger and 500 us after it.
constexpr std::uint32_t TestRecord = 27500;
constexpr std::uint32_t TestPost = 25000;
constexpr double SamplesPerMicrosecond = 50.0;

// The calibration from K converts raw samples back to values. Fields 6 and 7 are divided by 10000
// for voltage, 14 and 15 by 10 for current, and 16 and 17 by 10000 for the gate. The samples must
// match igbtVce of the default model at 400 A and 15 V to within one converter step.
TEST_F(CaptureFixture, PulseConvertedWithTheCalibrationGivesTheModel) {
    constexpr std::uint8_t Bits = 12;
    ASSERT_TRUE(port.send("K;"));
    const std::vector<long> k = benchtest::answerValues(port.readAnswer());
    ASSERT_EQ(k.size(), 18u);
    scope.setUp(TestRecord, TestPost, Bits, 8.0);
    ASSERT_EQ(scope.start(), 0);
    EXPECT_EQ(scope.running(), 1);
    EXPECT_EQ(scope.ready(), 0);
    ASSERT_TRUE(port.send("P4000,300,100,100,1500;G;"));
    const std::vector<long> g = benchtest::answerValues(port.readAnswer());
    ASSERT_EQ(g.size(), 6u);
    ASSERT_EQ(g[5], 3); // 400 A: the 800 A range
    ASSERT_TRUE(port.send("S;"));
    ASSERT_TRUE(scope.waitReady());

    const auto v = channel(1), a = channel(2), vg = channel(3);
    const double vFull = k[6] / 10000.0, vOffset = k[7] / 10000.0;
    const double aFull = k[14] / 10.0, aOffset = k[15] / 10.0;
    const double gFull = k[16] / 10000.0, gOffset = k[17] / 10000.0;
    // A 12-bit step equals 16 counts of the 16-bit raw value, because 65536 / 4096 = 16.
    const double step = 16 * 2.0 / 65535.0; // one 12-bit converter step, per unit of full range
    const double vce = igbtVce(IgbtParameters{}, 400.0, 15.0);
    const std::size_t pre = TestRecord - TestPost;
    // The last 10 us of the 300 us pulse, where the program measures.
    for (std::size_t i = pre + 290 * SamplesPerMicrosecond; i < pre + 300 * SamplesPerMicrosecond;
         ++i) {
        ASSERT_NEAR(benchtest::rawToValue(v[i], vFull, vOffset), vce, step * vFull) << i;
        ASSERT_NEAR(benchtest::rawToValue(a[i], aFull, aOffset), 400.0, step * aFull) << i;
        ASSERT_NEAR(benchtest::rawToValue(vg[i], gFull, gOffset), 15.0, step * gFull) << i;
    }
    // Ten samples before the trigger, no current flows yet.
    EXPECT_NEAR(benchtest::rawToValue(a[pre - 10], aFull, aOffset), 0.0, step * aFull);
    EXPECT_TRUE(bench.waitForLog("CAPTURE", "record=27500 post=25000 pre=2500"));
}

// Running and ready stay at 1 until every channel has been read. Reading channel 3 clears both,
// yet the record can still be read afterwards. With --deterministic the next pulse gives an
// identical record.
TEST_F(CaptureFixture, ACaptureIsReportedOnceUntilAllChannelsAreRead) {
    scope.setUp(TestRecord, TestPost, 12, 8.0);
    ASSERT_EQ(scope.start(), 0);
    ASSERT_TRUE(port.send("S;"));
    ASSERT_TRUE(scope.waitReady());
    channel(1);
    channel(2);
    EXPECT_EQ(scope.running(), 1);
    EXPECT_EQ(scope.ready(), 1);
    channel(3);
    EXPECT_EQ(scope.running(), 0);
    EXPECT_EQ(scope.ready(), 0);

    // The next pulse is seen again after a new start, and gives the same record.
    const auto first = channel(2);
    ASSERT_EQ(scope.start(), 0);
    ASSERT_TRUE(port.send("S;"));
    ASSERT_TRUE(scope.waitReady());
    EXPECT_EQ(channel(2), first);
}

TEST_F(CaptureFixture, AnAbortedCaptureNeverBecomesReady) {
    scope.setUp(TestRecord, TestPost, 12, 8.0);
    ASSERT_EQ(scope.start(), 0);
    ASSERT_EQ(scope.abort(), 0);
    EXPECT_EQ(scope.running(), 0);
    ASSERT_TRUE(port.send("S;G;"));
    // The G answer is read only to let the pulse pass before the log is checked.
    port.readAnswer();
    ASSERT_TRUE(bench.waitForLog("PULSE", "not-armed"));
    EXPECT_EQ(scope.ready(), 0);
    EXPECT_EQ(scope.running(), 0);
}

// Forcing a trigger with no pulse gives a flat record, with its smallest and largest samples
// equal.
TEST_F(CaptureFixture, AForcedTriggerDeliversAnIdleRecord) {
    scope.setUp(TestRecord, TestPost, 16, 8.0);
    ASSERT_EQ(scope.start(), 0);
    ASSERT_EQ(scope.force(), 0);
    ASSERT_TRUE(scope.waitReady());
    const auto a = channel(2);
    EXPECT_EQ(*std::min_element(a.begin(), a.end()), *std::max_element(a.begin(), a.end()));
    EXPECT_TRUE(bench.waitForLog("CAPTURE", "idle"));
}

TEST_F(CaptureFixture, VoltageBeyondItsRangeOverflows) {
    // The pulse is set before arming and is only fired later by S.
    ASSERT_TRUE(port.send("P4000,300,100,100,800;"));
    scope.setUp(TestRecord, TestPost, 16, 1.0); // the 2 V range; the transistor hits 20 V
    ASSERT_EQ(scope.start(), 0);
    ASSERT_TRUE(port.send("S;"));
    ASSERT_TRUE(scope.waitReady());
    const auto v = channel(1);
    // 200 us after the trigger lies at sample 2500 + 10000 = 12500. There the voltage exceeds the
    // range, and the sample sits at the top code 65535.
    const std::size_t top = TestRecord - TestPost + 200 * SamplesPerMicrosecond;
    EXPECT_EQ(v[top], 65535);
}

// A second driver that stops reading: the capture it forced cannot be delivered to it.
TEST_F(CaptureFixture, ADriverThatBreaksOffLeavesTheOthersServed) {
    // The fixture's driver has made the first connection, and the raw socket makes the second.
    ASSERT_TRUE(bench.waitForLogCount("CONNECT", 1));
    const int broken = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(broken, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = bench.socketPath().toLocal8Bit();
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    ASSERT_EQ(::connect(broken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(bench.waitForLogCount("CONNECT", 2));
    // The first driver connects anew, so the bench serves it after the broken one.
    ASSERT_EQ(scope.init(0), 0);
    ASSERT_TRUE(bench.waitForLogCount("CONNECT", 3));
    ASSERT_TRUE(bench.waitForLogCount("DISCONNECT", 1));

    // Arm and force in one write, so the bench handles both in one read of that connection.
    benchwire::ArmPayload arm;
    arm.sequence = 1;
    arm.recordLength = TestRecord;
    arm.postSamples = TestPost;
    arm.sampleFrequency = 50000000;
    arm.resolution = 12;
    benchwire::Header armHeader, forceHeader;
    armHeader.type = static_cast<std::uint32_t>(benchwire::MessageType::Arm);
    armHeader.length = sizeof arm;
    forceHeader.type = static_cast<std::uint32_t>(benchwire::MessageType::ForceTrigger);
    std::vector<char> message(sizeof armHeader + sizeof arm + sizeof forceHeader);
    std::memcpy(message.data(), &armHeader, sizeof armHeader);
    std::memcpy(message.data() + sizeof armHeader, &arm, sizeof arm);
    std::memcpy(message.data() + sizeof armHeader + sizeof arm, &forceHeader, sizeof forceHeader);
    // The read side is shut before sending, so the record the bench forces cannot be delivered.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the test run.
    ASSERT_EQ(::shutdown(broken, SHUT_RD), 0);
    ASSERT_EQ(::send(broken, message.data(), message.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(message.size()));
    ASSERT_TRUE(bench.waitForLog("FORCE", "seq=1"));
    EXPECT_TRUE(bench.waitForLogCount("DISCONNECT", 2)); // the broken one is let go

    // The bench still answers, and the first driver still gets its pulse.
    scope.setUp(TestRecord, TestPost, 12, 8.0);
    ASSERT_EQ(scope.start(), 0);
    ASSERT_TRUE(port.send("G;S;"));
    EXPECT_EQ(port.readAnswer().rfind("G:", 0), 0u);
    EXPECT_TRUE(scope.waitReady());
    ::close(broken);
}

// The moment a log line was written, from its " t=MS".
double loggedAt(const QString& entry) {
    // Returns -1 when the entry has no time.
    const qsizetype at = entry.lastIndexOf(QStringLiteral(" t="));
    return at < 0 ? -1.0 : entry.mid(at + 3).toDouble();
}

// A slow oscilloscope: the record of a pulse comes long after it, and a record whose arming the
// driver has meanwhile replaced is not taken for the new one.
TEST(BenchProcess, DelayedRecordComesLateAndOnlyForItsOwnArming) {
    constexpr int DelayMs = 1000;
    BenchProcess bench{
        {"--deterministic", "--log-times", QStringLiteral("--capture-delay=%1").arg(DelayMs)}};
    PtyClient port;
    START_BENCH(bench, port);
    DriverLibrary driver{bench.socketPath()};
    ASSERT_TRUE(driver.loaded()) << driver.failure().toStdString();
    Scope scope{driver};
    ASSERT_EQ(scope.init(0), 0);
    scope.setUp(TestRecord, TestPost, 12, 8.0);

    ASSERT_EQ(scope.start(), 0);
    ASSERT_TRUE(port.send("S;"));
    ASSERT_TRUE(scope.waitReady());
    const QStringList Pulses = bench.logEntries("PULSE");
    const QStringList Captures = bench.logEntries("CAPTURE");
    ASSERT_EQ(Pulses.size(), 1);
    ASSERT_EQ(Captures.size(), 1);
    EXPECT_TRUE(Captures[0].contains("seq=1")) << Captures[0].toStdString();
    EXPECT_GE(loggedAt(Captures[0]) - loggedAt(Pulses[0]), DelayMs) << Captures[0].toStdString();

    // Armed anew while the second pulse's record is held back: that record is not this arming's.
    ASSERT_EQ(scope.start(), 0);
    ASSERT_TRUE(port.send("S;"));
    ASSERT_TRUE(bench.waitForLogCount("PULSE", 2));
    ASSERT_EQ(scope.start(), 0);
    ASSERT_TRUE(bench.waitForLogCount("CAPTURE", 2));
    // The whole log file is read so that lines with different tags can be compared by their
    // position.
    const QStringList Lines = QString::fromUtf8(testutil::readBytes(bench.logPath())).split('\n');
    const auto lineOf = [&Lines](const QString& Start) {
        for (qsizetype Index = 0; Index < Lines.size(); ++Index)
            if (Lines[Index].startsWith(Start))
                return Index;
        return qsizetype{-1};
    };
    ASSERT_GE(lineOf("ARM seq=3 "), 0);
    // If arming seq=3 came after the held capture of seq=2 arrived, the test would not show that
    // the capture was passed over.
    ASSERT_LT(lineOf("ARM seq=3 "), lineOf("CAPTURE seq=2 ")) << "armed again too late";
    EXPECT_EQ(scope.running(), 1);
    EXPECT_EQ(scope.ready(), 0);
}

// Longer than any test waits: a record held this long has certainly not come while it runs.
constexpr int HeldForTheWholeTest = 60000;

// The arming a log line of ARM or CAPTURE names ("seq=N"); the driver counts its armings over
// the whole process, so the tests compare them with the ARM lines rather than with numbers.
QString armingOf(const QString& entry) {
    // The entries come without their tag, so the first space-separated field is "seq=N".
    return entry.section(' ', 0, 0);
}

// One record held back: the chosen pulse's, while the pulses before and after it are captured at
// once.
TEST(BenchProcess, DelayCaptureHoldsBackOnlyTheChosenPulsesRecord) {
    BenchProcess bench{
        {"--deterministic", QStringLiteral("--delay-capture=2:%1").arg(HeldForTheWholeTest)}};
    PtyClient port;
    START_BENCH(bench, port);
    DriverLibrary driver{bench.socketPath()};
    ASSERT_TRUE(driver.loaded()) << driver.failure().toStdString();
    Scope scope{driver};
    ASSERT_EQ(scope.init(0), 0);
    scope.setUp(TestRecord, TestPost, 12, 8.0);

    ASSERT_EQ(scope.start(), 0);
    ASSERT_TRUE(port.send("S;"));
    ASSERT_TRUE(scope.waitReady()) << "the first pulse's record was held back";
    ASSERT_EQ(scope.start(), 0);
    ASSERT_TRUE(port.send("S;"));
    ASSERT_TRUE(bench.waitForLogCount("PULSE", 2));
    ASSERT_EQ(scope.start(), 0);
    ASSERT_TRUE(port.send("S;"));
    ASSERT_TRUE(scope.waitReady()) << "the third pulse's record was held back";

    const QStringList Arms = bench.logEntries("ARM");
    const QStringList Captures = bench.logEntries("CAPTURE");
    ASSERT_EQ(Arms.size(), 3) << Arms.join(" | ").toStdString();
    ASSERT_EQ(Captures.size(), 2) << Captures.join(" | ").toStdString();
    EXPECT_EQ(armingOf(Captures[0]), armingOf(Arms[0])) << Captures[0].toStdString();
    EXPECT_EQ(armingOf(Captures[1]), armingOf(Arms[2])) << Captures[1].toStdString();
}

// The held record comes after its time, and the driver still armed for it takes it.
TEST(BenchProcess, DelayCaptureDeliversTheHeldRecordAfterItsTime) {
    constexpr int HeldMs = 300;
    BenchProcess bench{
        {"--deterministic", "--log-times", QStringLiteral("--delay-capture=1:%1").arg(HeldMs)}};
    PtyClient port;
    START_BENCH(bench, port);
    DriverLibrary driver{bench.socketPath()};
    ASSERT_TRUE(driver.loaded()) << driver.failure().toStdString();
    Scope scope{driver};
    ASSERT_EQ(scope.init(0), 0);
    scope.setUp(TestRecord, TestPost, 12, 8.0);

    ASSERT_EQ(scope.start(), 0);
    ASSERT_TRUE(port.send("S;"));
    ASSERT_TRUE(scope.waitReady());
    const QStringList Pulses = bench.logEntries("PULSE");
    const QStringList Captures = bench.logEntries("CAPTURE");
    const QStringList Arms = bench.logEntries("ARM");
    ASSERT_EQ(Pulses.size(), 1);
    ASSERT_EQ(Captures.size(), 1);
    ASSERT_EQ(Arms.size(), 1);
    EXPECT_EQ(armingOf(Captures[0]), armingOf(Arms[0])) << Captures[0].toStdString();
    EXPECT_GE(loggedAt(Captures[0]) - loggedAt(Pulses[0]), HeldMs) << Captures[0].toStdString();
}

// With every record delayed a little and one held long, the short ones do not queue behind it.
TEST(BenchProcess, ARecordHeldLongDoesNotHoldUpTheShorterDelayedOnes) {
    BenchProcess bench{{"--deterministic", "--capture-delay=100",
                        QStringLiteral("--delay-capture=1:%1").arg(HeldForTheWholeTest)}};
    PtyClient port;
    START_BENCH(bench, port);
    DriverLibrary driver{bench.socketPath()};
    ASSERT_TRUE(driver.loaded()) << driver.failure().toStdString();
    Scope scope{driver};
    ASSERT_EQ(scope.init(0), 0);
    scope.setUp(TestRecord, TestPost, 12, 8.0);

    ASSERT_EQ(scope.start(), 0);
    ASSERT_TRUE(port.send("S;"));
    ASSERT_TRUE(bench.waitForLogCount("PULSE", 1));
    ASSERT_EQ(scope.start(), 0);
    ASSERT_TRUE(port.send("S;"));
    ASSERT_TRUE(scope.waitReady()) << "the second record waited for the first";
    const QStringList Arms = bench.logEntries("ARM");
    const QStringList Captures = bench.logEntries("CAPTURE");
    ASSERT_EQ(Arms.size(), 2) << Arms.join(" | ").toStdString();
    ASSERT_EQ(Captures.size(), 1) << Captures.join(" | ").toStdString();
    EXPECT_EQ(armingOf(Captures[0]), armingOf(Arms[1])) << Captures[0].toStdString();
}

// The shell starts the bench in the background and returns once the pty link exists. The bench,
// started with --exit-with-parent, must then remove that link within StartTimeoutMs.
TEST(BenchProcess, StopsWithTheProcessThatStartedIt) {
    QTemporaryDir dir;
    const QString pty = dir.filePath("p.pty");
    // A shell starts the bench and ends; the bench must not outlive it.
    QProcess shell;
    shell.start("/bin/sh", {"-c", QString("'%1' --pty='%2' --socket='%3' --exit-with-parent "
                                          ">/dev/null & while [ ! -L '%2' ]; do sleep 0.05; done")
                                      .arg(QString::fromUtf8(TK470_BENCH_PROGRAM), pty,
                                           dir.filePath("s.sock"))});
    ASSERT_TRUE(shell.waitForFinished(benchtest::StartTimeoutMs));
    QElapsedTimer clock;
    clock.start();
    while (QFileInfo(pty).isSymLink() && clock.elapsed() < benchtest::StartTimeoutMs)
        QThread::msleep(20);
    EXPECT_FALSE(QFileInfo(pty).isSymLink());
}

} // namespace
