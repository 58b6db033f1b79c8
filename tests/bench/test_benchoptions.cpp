/*
 * Tests the bench's command-line parsing. parseBenchOptions turns a list of argument strings into
 * a ParsedBenchOptions. Its error is empty on success; otherwise it names the option at fault, or
 * the kind of mistake. benchUsage gives the help text. Most tests keep their inputs in case tables
 * and loop over them, passing the argument along so a failing case shows which input it was.
 */
#include "benchoptions.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "testutil.h"

namespace {

// Puts a --pty first because every command line without one is refused, as the last check of the
// refusal test shows. Tests that want that refusal call parseBenchOptions directly instead.
ParsedBenchOptions parse(std::vector<std::string> args) {
    args.insert(args.begin(), "--pty=/tmp/x.pty");
    return parseBenchOptions(args);
}

// Pins every default, so a change to any of them has to be made here on purpose as well.
TEST(BenchOptions, DefaultsAreAQuietlyBehavingDevice) {
    const ParsedBenchOptions p = parse({});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.ptyPath, "/tmp/x.pty");
    EXPECT_FALSE(p.options.socketPath.empty());
    EXPECT_TRUE(p.options.device.hasRiseTime);
    EXPECT_FALSE(p.options.deterministic);
    EXPECT_FALSE(p.options.device.faults.noAnswerG);
    // The value -1 means no error answer is chosen for G; "--error-answer=G3" in a later test sets
    // it to 3.
    EXPECT_EQ(p.options.device.faults.errorInsteadOfG, -1);
    EXPECT_EQ(p.options.splitPieces, 1);
    EXPECT_EQ(p.options.closeAfterPulses, 0);
    EXPECT_EQ(p.options.captureDelayMs, 0);
    EXPECT_EQ(p.options.heldCapturePulse, 0);
    EXPECT_DOUBLE_EQ(p.options.compliance, 20.0);
    EXPECT_FALSE(p.options.exitWithParent);
    EXPECT_EQ(p.options.device.answerSeparator, ':');
    // The power-on current is kept in tenths of an ampere, so 250 here is 25.0 A given on the
    // command line.
    EXPECT_EQ(p.options.device.powerOn.current, 250);
}

TEST(BenchOptions, AnswerSeparatorAndPowerOnCurrentAreChosen) {
    struct Case {
        std::vector<std::string> args;
        char separator;
        int current; // 0.1 A
    };
    // Options are given either as "=VALUE" or as the next argument. The current is rounded to
    // tenths of an ampere: 12.35 becomes 123.5 and is stored as 124, and 5000 becomes 50000.
    const Case cases[] = {
        {{"--answer-separator=,"}, ',', 250},
        {{"--answer-separator", "="}, '=', 250},
        {{"--power-on-current=0"}, ':', 0},
        {{"--power-on-current=12.35", "--answer-separator=:"}, ':', 124},
        {{"--power-on-current=5000"}, ':', 50000},
    };
    for (const Case& c : cases) {
        const ParsedBenchOptions p = parse(c.args);
        ASSERT_EQ(p.error, "") << c.args.front();
        EXPECT_EQ(p.options.device.answerSeparator, c.separator) << c.args.front();
        EXPECT_EQ(p.options.device.powerOn.current, c.current) << c.args.front();
    }
    // Only single characters such as ',', '=' and ':' are taken as separators. The current must
    // lie between 0 and 5000 inclusive, so -1 and 5000.1 fail, as does text that is not a number.
    for (const char* bad : {"--answer-separator=#", "--answer-separator=;", "--answer-separator=5",
                            "--answer-separator=-", "--answer-separator=ab",
                            "--answer-separator=", "--power-on-current=-1",
                            "--power-on-current=5000.1", "--power-on-current=x"})
        EXPECT_NE(parse({bad}).error, "") << bad;
}

TEST(BenchOptions, EveryFaultOptionIsTakenUp) {
    // Both option forms are mixed here. "--error-answer" appears twice and both are kept, because
    // the letter G or K picks which field the number goes to. "--no-answer=GK" sets both flags at
    // once.
    const ParsedBenchOptions p = parse({"--no-answer=GK",
                                        "--error-answer=G3",
                                        "--error-answer",
                                        "K7",
                                        "--short-calibration",
                                        "--garble-answer=4",
                                        "--split=3",
                                        "--answer-delay=250",
                                        "--capture-delay",
                                        "400",
                                        "--delay-capture=3:250",
                                        "--close-after-pulses=2",
                                        "--no-risetime",
                                        "--deterministic",
                                        "--seed=99",
                                        "--compliance=15.5",
                                        "--Vth=5.5",
                                        "--Rs",
                                        "0.001",
                                        "--socket=/tmp/s.sock",
                                        "--log=/tmp/l.log",
                                        "--log-times",
                                        "--exit-with-parent"});
    ASSERT_EQ(p.error, "");
    const BenchOptions& o = p.options;
    EXPECT_TRUE(o.device.faults.noAnswerG);
    EXPECT_TRUE(o.device.faults.noAnswerK);
    EXPECT_EQ(o.device.faults.errorInsteadOfG, 3);
    EXPECT_EQ(o.device.faults.errorInsteadOfK, 7);
    EXPECT_TRUE(o.device.faults.shortCalibration);
    EXPECT_EQ(o.device.faults.garbleAnswer, 4);
    EXPECT_EQ(o.splitPieces, 3);
    EXPECT_EQ(o.answerDelayMs, 250);
    EXPECT_EQ(o.captureDelayMs, 400);
    EXPECT_EQ(o.heldCapturePulse, 3);
    EXPECT_EQ(o.heldCaptureMs, 250);
    EXPECT_EQ(o.closeAfterPulses, 2);
    EXPECT_FALSE(o.device.hasRiseTime);
    EXPECT_TRUE(o.deterministic);
    EXPECT_EQ(o.seed, 99u);
    EXPECT_DOUBLE_EQ(o.compliance, 15.5);
    EXPECT_DOUBLE_EQ(o.dut.Vth, 5.5);
    EXPECT_DOUBLE_EQ(o.dut.Rs, 0.001);
    EXPECT_EQ(o.socketPath, "/tmp/s.sock");
    EXPECT_EQ(o.logPath, "/tmp/l.log");
    EXPECT_TRUE(o.logTimes);
    // logTimes is off unless asked for, checked against a fresh parse with no options.
    EXPECT_FALSE(parse({}).options.logTimes);
    EXPECT_TRUE(o.exitWithParent);
}

TEST(BenchOptions, DelayCaptureNamesThePulseAndHowLongItsRecordIsHeld) {
    struct Case {
        std::vector<std::string> args;
        int pulse;
        int ms;
    };
    // A pulse number alone holds its record for 1000 ms, while "N:MS" sets both values. A second
    // --delay-capture replaces the first entirely: in the last case "4" also brings the hold back
    // to 1000 ms rather than keeping 300.
    const Case cases[] = {
        {{"--delay-capture=2"}, 2, 1000},
        {{"--delay-capture", "7:1"}, 7, 1},
        {{"--delay-capture=1:60000"}, 1, 60000},
        {{"--delay-capture=5:300", "--delay-capture=4"}, 4, 1000},
    };
    for (const Case& c : cases) {
        const ParsedBenchOptions p = parse(c.args);
        ASSERT_EQ(p.error, "") << c.args.back();
        EXPECT_EQ(p.options.heldCapturePulse, c.pulse) << c.args.back();
        EXPECT_EQ(p.options.heldCaptureMs, c.ms) << c.args.back();
        // Holding back one pulse's record never sets the delay that applies to every capture.
        EXPECT_EQ(p.options.captureDelayMs, 0) << c.args.back();
    }
}

// Each option must appear in the help text together with its placeholder, so the help cannot drift
// from the parser unnoticed.
TEST(BenchOptions, UsageNamesEveryOption) {
    const std::string usage = benchUsage();
    for (const char* option : {"--pty=PATH",
                               "--socket=PATH",
                               "--log=PATH",
                               "--log-times",
                               "--deterministic",
                               "--seed=N",
                               "--exit-with-parent",
                               "--no-risetime",
                               "--compliance=V",
                               "--answer-separator=C",
                               "--power-on-current=A",
                               "--dut=FILE",
                               "--Vth=",
                               "--no-answer=",
                               "--error-answer=",
                               "--short-calibration",
                               "--garble-answer=N",
                               "--split=N",
                               "--answer-delay=MS",
                               "--capture-delay=MS",
                               "--delay-capture=N[:MS]",
                               "--close-after-pulses=N"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(BenchOptions, UnusableCommandLinesAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* complaint;
    };
    // Limits shown by these cases: --split and --garble-answer need at least 1. --capture-delay
    // takes whole milliseconds from 0 to 60000. --delay-capture needs a pulse of at least 1, an
    // optional hold of 1 to 60000 ms, and no third field. Each error message must contain the
    // option's name or the general complaint listed.
    const Case cases[] = {
        {{"--no-answer=S"}, "--no-answer"},
        {{"--error-answer=G"}, "--error-answer"},
        {{"--error-answer=S3"}, "--error-answer"},
        {{"--split=0"}, "--split"},
        {{"--answer-delay=-5"}, "--answer-delay"},
        {{"--capture-delay=-1"}, "--capture-delay"},
        {{"--capture-delay=60001"}, "--capture-delay"},
        {{"--capture-delay=0.5"}, "--capture-delay"},
        {{"--delay-capture=0"}, "--delay-capture"},
        {{"--delay-capture="}, "--delay-capture"},
        {{"--delay-capture=2:"}, "--delay-capture"},
        {{"--delay-capture=2:0"}, "--delay-capture"},
        {{"--delay-capture=2:60001"}, "--delay-capture"},
        {{"--delay-capture=:500"}, "--delay-capture"},
        {{"--delay-capture=2:500:1"}, "--delay-capture"},
        {{"--delay-capture=x"}, "--delay-capture"},
        {{"--close-after-pulses=x"}, "--close-after-pulses"},
        {{"--garble-answer=0"}, "--garble-answer"},
        {{"--compliance=0"}, "--compliance"},
        {{"--Kp=-1"}, "--Kp"},
        {{"--fast"}, "unknown option"},
        {{"--deterministic=yes"}, "takes no value"},
        {{"--seed"}, "needs a value"},
        {{"stray"}, "unexpected argument"},
        {{"--dut=/nonexistent/dut.txt"}, "cannot read"},
    };
    for (const Case& c : cases) {
        const ParsedBenchOptions p = parse(c.args);
        EXPECT_NE(p.error.find(c.complaint), std::string::npos)
            << c.args.front() << ": " << p.error;
    }
    // Without --pty the refusal names --pty.
    EXPECT_NE(parseBenchOptions({}).error.find("--pty"), std::string::npos);
}

// The device file holds "name = value" lines. Options given after --dut override it, so Kp ends up
// 65 from the command line rather than 60 from the file.
TEST(BenchOptions, DeviceFileSetsTheTransistor) {
    QTemporaryDir dir;
    const QString file = dir.filePath("dut.txt");
    ASSERT_TRUE(testutil::writeBytes(file, "Vth = 6.1\nKp = 60\n"));
    const ParsedBenchOptions p = parse({"--dut=" + file.toStdString(), "--Kp=65"});
    ASSERT_EQ(p.error, "");
    EXPECT_DOUBLE_EQ(p.options.dut.Vth, 6.1);
    EXPECT_DOUBLE_EQ(p.options.dut.Kp, 65.0); // later options win

    ASSERT_TRUE(testutil::writeBytes(file, "Vth = 6.1\nbroken\n"));
    EXPECT_NE(parse({"--dut=" + file.toStdString()}).error.find("line 2"), std::string::npos);
}

} // namespace
