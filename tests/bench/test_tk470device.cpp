/*
 * Drives the simulated TK470 serial device through its text protocol. `receive` takes arbitrary
 * chunks of input and returns events; commands end with `;`, and some produce an Answer. An answer
 * is a letter, a configurable separator, comma-terminated values and `#\r\n`. Errors read `E` plus
 * a digit. The tests cover the answer grammar, setpoint handling, automatic current range choice
 * and the layout of the K calibration answer. They also cover the configurable misbehaviours in
 * `DeviceFaults`, which drop, replace, shorten or garble answers.
 */
#include "benchharness.h"
#include "pulsegenerator.h"
#include "tk470device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Kind = DeviceEvent::Kind;

// Keeps only Answer events, in order, dropping Command and any other kinds.
std::vector<std::string> answersOf(const std::vector<DeviceEvent>& events) {
    std::vector<std::string> answers;
    for (const DeviceEvent& e : events)
        if (e.kind == Kind::Answer)
            answers.push_back(e.text);
    return answers;
}

// If the count is not exactly one, it returns "<n>", so a failing comparison shows how many
// answers came instead of indexing past the end.
std::string onlyAnswer(Tk470Device& device, const std::string& input) {
    const auto answers = answersOf(device.receive(input));
    return answers.size() == 1 ? answers.front() : "<" + std::to_string(answers.size()) + ">";
}

// values is the field count `isWellFormedAnswer` must find after the letter.
struct GrammarCase {
    const char* name;
    bool hasRiseTime;
    const char* command;
    char letter;
    std::size_t values;
};

void PrintTo(const GrammarCase& c, std::ostream* os) {
    *os << c.name;
}

class AnswerGrammarTest : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(AnswerGrammarTest, AnswerFollowsTheProtocol) {
    const GrammarCase c = GetParam();
    DeviceConfig config;
    config.hasRiseTime = c.hasRiseTime;
    Tk470Device device(config);
    const std::string answer = onlyAnswer(device, c.command);
    EXPECT_TRUE(benchtest::isWellFormedAnswer(answer, c.letter, c.values)) << answer;
}

// The G answer has one value more with rise time (6 instead of 5); K always carries 18.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerGrammarTest,
    ::testing::Values(GrammarCase{"ParametersWithRiseTime", true, "G;", 'G', 6},
                      GrammarCase{"ParametersWithoutRiseTime", false, "G;", 'G', 5},
                      GrammarCase{"Calibration", true, "K;", 'K', 18}),
    [](const auto& info) { return std::string(info.param.name); });

// An unknown command, including a doubled letter, gives E1. A P with the wrong number of values
// gives E2.
TEST(Tk470Device, ErrorReportsAreALetterAndADigit) {
    const std::pair<const char*, const char*> cases[] = {
        {"X;", "E1#\r\n"}, {"GG;", "E1#\r\n"}, {"P1,2;", "E2#\r\n"}};
    for (const auto& [command, report] : cases) {
        Tk470Device device;
        EXPECT_EQ(onlyAnswer(device, command), report) << command;
    }
}

// V, P and S each produce a Command event but no answer.
TEST(Tk470Device, CommandsWithoutAnswerAnswerNothing) {
    Tk470Device device;
    const auto events = device.receive("V;P250,100,150,100,1500;S;");
    EXPECT_TRUE(answersOf(events).empty());
    int commands = 0;
    for (const DeviceEvent& e : events)
        commands += e.kind == Kind::Command;
    EXPECT_EQ(commands, 3);
}

// The leading CR LF is ignored. A G without its `;` stays buffered and produces nothing until the
// next chunk completes it. That chunk's further commands are then answered in order.
TEST(Tk470Device, CommandsMayArriveInPiecesAndTogether) {
    Tk470Device device;
    EXPECT_TRUE(device.receive("\r\nG").empty());
    const auto answers = answersOf(device.receive(";K;G;"));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0][0], 'G');
    EXPECT_EQ(answers[1][0], 'K');
    EXPECT_EQ(answers[2][0], 'G');
}

struct SetpointCase {
    const char* name;
    bool hasRiseTime;
    const char* command;
    const char* parameterAnswer;
};

void PrintTo(const SetpointCase& c, std::ostream* os) {
    *os << c.name;
}

class SetpointTest : public ::testing::TestWithParam<SetpointCase> {};

// G echoes the last P values, followed by the current range index and a trailing comma. For
// example, 4000 (400 A) selects range 3, and 1000 (100 A) already exceeds 90 % of the 100 A range,
// so it selects range 1.
TEST_P(SetpointTest, ParameterAnswerReportsTheLastSetpoints) {
    const SetpointCase c = GetParam();
    DeviceConfig config;
    config.hasRiseTime = c.hasRiseTime;
    Tk470Device device(config);
    EXPECT_TRUE(answersOf(device.receive(std::string(c.command) + ";")).empty());
    EXPECT_EQ(onlyAnswer(device, "G;"), c.parameterAnswer);
}

INSTANTIATE_TEST_SUITE_P(
    Setpoints, SetpointTest,
    ::testing::Values(SetpointCase{"WithRiseTime", true, "P250,100,150,100,1500",
                                   "G:250,100,150,100,1500,0,#\r\n"},
                      SetpointCase{"WithoutRiseTime", false, "P250,100,100,1500",
                                   "G:250,100,100,1500,0,#\r\n"},
                      SetpointCase{"HighCurrent", true, "P4000,300,200,50,1200",
                                   "G:4000,300,200,50,1200,3,#\r\n"},
                      SetpointCase{"LowGateVoltageOfABisection", true, "P1000,100,100,100,62",
                                   "G:1000,100,100,100,62,1,#\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each device first accepts P500,200,…, then must answer E2 to the rejected command and still
// report 500 and 200.
TEST(Tk470Device, RejectedSetpointsKeepTheOldOnes) {
    const char* const rejected[] = {
        "P250,100,100,1500",       // four values for a device with rise time
        "P250,100,150,100,1500,7", // six values
        "P250,100,1x0,100,1500",   // not a number
        "P-10,100,150,100,1500",   // negative current
        "P250,100,150,0,1500",     // no gate current
        "P250,100,150,100,",       // empty value
    };
    for (const char* command : rejected) {
        Tk470Device device;
        device.receive("P500,200,150,100,1500;");
        EXPECT_EQ(onlyAnswer(device, std::string(command) + ";"), "E2#\r\n") << command;
        EXPECT_EQ(device.setpoints().current, 500) << command;
        EXPECT_EQ(device.setpoints().pulseLength, 200) << command;
    }
}

// The change happens between 900 and 903 and between 1800 and 1806. That shows 90 % of the
// calibrated, not the nominal, full range is used. 9000 stays on range 3 because no higher range
// exists.
TEST(Tk470Device, CurrentRangeFollowsTheLoadCurrent) {
    struct Case {
        int setpoint; // 0.1 A
        int range;
    };
    // Ranges of 100, 200, 400 and 800 A, each used up to 90 % of its calibrated full range.
    const Case cases[] = {{10, 0},   {900, 0},  {903, 1},  {1800, 1}, {1806, 2},
                          {3600, 2}, {3610, 3}, {4000, 3}, {9000, 3}};
    for (const Case& c : cases) {
        Tk470Device device;
        device.receive("P" + std::to_string(c.setpoint) + ",100,150,100,1500;");
        EXPECT_EQ(device.currentRange(), c.range) << c.setpoint;
        const auto values = benchtest::answerValues(onlyAnswer(device, "G;"));
        ASSERT_EQ(values.size(), 6u);
        EXPECT_EQ(values[5], c.range) << c.setpoint;
    }
}

TEST(Tk470Device, CalibrationAnswerCarriesTheRangesInTheirScales) {
    const DeviceCalibration calibration;
    Tk470Device device;
    const auto values = benchtest::answerValues(onlyAnswer(device, "K;"));
    ASSERT_EQ(values.size(), 18u);
    const double nominalV[] = {2.0, 4.0, 10.0, 20.0};
    const double nominalA[] = {100.0, 200.0, 400.0, 800.0};
    for (int i = 0; i < DeviceRangeCount; ++i) {
        EXPECT_NEAR(values[2 * i] / 10000.0, nominalV[i], nominalV[i] * 0.01);
        EXPECT_DOUBLE_EQ(values[2 * i] / 10000.0, calibration.voltageRange(i).fullrange);
        EXPECT_DOUBLE_EQ(values[2 * i + 1] / 10000.0, calibration.voltageRange(i).offset);
        EXPECT_NEAR(values[8 + 2 * i] / 10.0, nominalA[i], nominalA[i] * 0.01);
        EXPECT_DOUBLE_EQ(values[8 + 2 * i] / 10.0, calibration.currentRange(i).fullrange);
        EXPECT_DOUBLE_EQ(values[9 + 2 * i] / 10.0, calibration.currentRange(i).offset);
    }
    EXPECT_NEAR(values[16] / 10000.0, 20.0, 0.2);
    EXPECT_DOUBLE_EQ(values[17] / 10000.0, calibration.gateRange().offset);
}

TEST(Tk470Device, CalibrationOffsetsAreAsLargeAsARealDevicesAndMatchTheSamples) {
    const DeviceCalibration calibration;
    // A converter step of the 12-bit recording, in V or A.
    const auto step = [](const ChannelCalibration& range) { return 2.0 * range.fullrange / 4096; };
    double largestVoltage = 0.0;
    double largestCurrent = 0.0;
    for (int i = 0; i < DeviceRangeCount; ++i) {
        const ChannelCalibration v = calibration.voltageRange(i);
        const ChannelCalibration a = calibration.currentRange(i);
        EXPECT_LE(std::abs(v.offset), 0.050) << i;
        EXPECT_LE(std::abs(a.offset), 2.0) << i;
        // Ignoring the offset costs more than the noise of one sample (about 2 steps).
        EXPECT_GE(std::abs(v.offset), 3 * step(v)) << i;
        EXPECT_GE(std::abs(a.offset), 3 * step(a)) << i;
        largestVoltage = std::max(largestVoltage, std::abs(v.offset));
        largestCurrent = std::max(largestCurrent, std::abs(a.offset));
    }
    // The bounds of 50 mV and 2 A are reached by the largest offsets, not just respected.
    EXPECT_DOUBLE_EQ(largestVoltage, 0.050);
    EXPECT_DOUBLE_EQ(largestCurrent, 2.0);
    EXPECT_DOUBLE_EQ(std::abs(calibration.gateRange().offset), 0.010);
    // A true 0 is recorded as the negative offset: only the calibration brings it back.
    for (int i = 0; i < DeviceRangeCount; ++i) {
        const ChannelCalibration a = calibration.currentRange(i);
        const std::uint16_t raw = rawSample(0.0, a, 16);
        EXPECT_NEAR(benchtest::rawToValue(raw, a.fullrange, a.offset), 0.0, step(a) / 16) << i;
        EXPECT_NEAR(benchtest::rawToValue(raw, a.fullrange, 0.0), -a.offset, step(a) / 16) << i;
    }
}

// The separator follows the letter in both G and K, and the answers stay well formed with each
// choice.
TEST(Tk470Device, AnswerSeparatorIsTheConfiguredCharacter) {
    for (char separator : {':', ',', '='}) {
        DeviceConfig config;
        config.answerSeparator = separator;
        Tk470Device device(config);
        const auto answers = answersOf(device.receive("G;K;"));
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0].substr(0, 2), (std::string{'G', separator}));
        EXPECT_EQ(answers[1].substr(0, 2), (std::string{'K', separator}));
        EXPECT_TRUE(benchtest::isWellFormedAnswer(answers[0], 'G', 6)) << answers[0];
        EXPECT_TRUE(benchtest::isWellFormedAnswer(answers[1], 'K', 18)) << answers[1];
    }
}

// Before any P, G reports the configured power-on current. Its range index comes from
// `chooseCurrentRange` with that current converted from 0.1 A to A.
TEST(Tk470Device, PowerOnCurrentIsReportedUntilTheFirstSetpoint) {
    for (int current : {0, 250, 4000}) {
        DeviceConfig config;
        config.powerOn.current = current;
        Tk470Device device(config);
        const auto values = benchtest::answerValues(onlyAnswer(device, "G;"));
        ASSERT_EQ(values.size(), 6u);
        EXPECT_EQ(values[0], current);
        EXPECT_EQ(values[5], chooseCurrentRange(config.calibration, current / 10.0));
    }
}

struct FaultCase {
    const char* name;
    DeviceFaults faults;
    const char* input;
    // Prefixes rather than full answers, since only the letter and separator matter here.
    std::vector<std::string> answerStarts; // each answer begins with this text, in order
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DeviceFaultTest, MisbehavesAsAsked) {
    const FaultCase c = GetParam();
    DeviceConfig config;
    config.faults = c.faults;
    Tk470Device device(config);
    const auto answers = answersOf(device.receive(c.input));
    ASSERT_EQ(answers.size(), c.answerStarts.size());
    for (std::size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].rfind(c.answerStarts[i], 0), 0u) << i << ": " << answers[i];
}

// Lets each case set one member of a default `DeviceFaults` inside an expression. A captureless
// lambda converts to the function pointer.
DeviceFaults faults(void (*set)(DeviceFaults&)) {
    DeviceFaults f;
    set(f);
    return f;
}

// noAnswerG drops every G answer, so G;K;G; yields only K. The errorInsteadOf members replace the
// answer with E and the given digit while later answers carry on.
INSTANTIATE_TEST_SUITE_P(
    Faults, DeviceFaultTest,
    ::testing::Values(
        FaultCase{
            "NoAnswerToG", faults([](DeviceFaults& f) { f.noAnswerG = true; }), "G;K;G;", {"K:"}},
        FaultCase{
            "NoAnswerToK", faults([](DeviceFaults& f) { f.noAnswerK = true; }), "K;G;", {"G:"}},
        FaultCase{"ErrorInsteadOfG",
                  faults([](DeviceFaults& f) { f.errorInsteadOfG = 3; }),
                  "G;K;",
                  {"E3#\r\n", "K:"}},
        FaultCase{"ErrorInsteadOfK",
                  faults([](DeviceFaults& f) { f.errorInsteadOfK = 7; }),
                  "K;G;",
                  {"E7#\r\n", "G:"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The 17th value is compared directly with gate[0], unscaled.
TEST(Tk470Device, ShortCalibrationLacksItsLastValue) {
    DeviceConfig config;
    config.faults.shortCalibration = true;
    Tk470Device device(config);
    const auto values = benchtest::answerValues(onlyAnswer(device, "K;"));
    ASSERT_EQ(values.size(), 17u);
    EXPECT_EQ(values[16], DeviceCalibration{}.gate[0]);
}

// garbleAnswer = 2 selects the second answer, the K. Its letter and `#\r\n` survive, but none of
// its values parse. The G answers on either side stay intact.
TEST(Tk470Device, OnlyTheChosenAnswerIsGarbled) {
    DeviceConfig config;
    config.faults.garbleAnswer = 2;
    Tk470Device device(config);
    const auto answers = answersOf(device.receive("G;K;G;"));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(benchtest::answerValues(answers[0]).size(), 6u);
    EXPECT_EQ(answers[1].front(), 'K');
    EXPECT_EQ(answers[1].substr(answers[1].size() - 3), "#\r\n");
    EXPECT_TRUE(benchtest::answerValues(answers[1]).empty()) << answers[1];
    EXPECT_EQ(benchtest::answerValues(answers[2]).size(), 6u);
}

// A `?` goes in front of the last character of each field, after a minus sign if there is one, and
// likewise in an error's digit.
TEST(Tk470Device, GarbledFieldsNoLongerReadAsNumbers) {
    struct Case {
        const char* answer;
        const char* garbled;
    };
    const Case cases[] = {
        {"G:250,100,#\r\n", "G:25?0,10?0,#\r\n"},
        {"K:7,-3,#\r\n", "K:?7,-?3,#\r\n"},
        {"E3#\r\n", "E?3#\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tk470Device::garbled(c.answer), c.garbled) << c.answer;
}

} // namespace
