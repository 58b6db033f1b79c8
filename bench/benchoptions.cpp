/*
 * Turns the bench program's command-line arguments into a BenchOptions, returning the filled
 * options, a help request or the first error found. Each argument is split into a name and a
 * value. The value comes from --name=value, or from the next argument when the option takes
 * values. The name is then checked against the flag list, the value-taking list and the
 * device-under-test parameter names that setIgbtParameter accepts. Whole numbers go through
 * parseWhole with an explicit range and decimals through parseNumber. After all arguments are
 * read, --pty and a socket path are required unless help was asked for.
 */
#include "benchoptions.h"

#include "wire.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// Upper bounds for the range checks below; the delays are in milliseconds, so 60000 caps each wait
// at one minute.
constexpr int MaxSplitPieces = 64;
constexpr int MaxAnswerDelayMs = 60000;
constexpr int MaxCaptureDelayMs = 60000;
constexpr double MaxCompliance = 1000.0;
constexpr double MaxPowerOnCurrent = 5000.0; // A, what the device accepts as a setpoint
// Converts amperes to the device's integer current setpoint: 25 A becomes 250, which matches the
// 0.1 A steps in the usage text.
constexpr double SetpointPerAmpere = 10.0;

// Succeeds only if from_chars consumes the whole text as a decimal integer within [low, high];
// "12x", " 5", "+5" and out-of-range numbers all fail, so callers read value only after a true
// return.
bool parseWhole(const std::string& text, long long low, long long high, long long& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    return !text.empty() && error == std::errc() && stop == end && value >= low && value <= high;
}

// Options whose value may also come as the next argument, as in --seed 7; see takesValue.
const char* const OptionsTakingValues[] = {
    "pty",
    "socket",
    "log",
    "seed",
    "compliance",
    "dut",
    "no-answer",
    "error-answer",
    "garble-answer",
    "split",
    "answer-delay",
    "capture-delay",
    "delay-capture",
    "close-after-pulses",
    "answer-separator",
    "power-on-current",
};

// Options that never take a value; writing one with a value, as in --help=1, is rejected.
const char* const Flags[] = {
    "help", "deterministic", "no-risetime", "short-calibration", "exit-with-parent", "log-times"};

bool isFlag(const std::string& name) {
    for (const char* f : Flags)
        if (name == f)
            return true;
    return false;
}

// Besides the listed options, a name takes a value if setIgbtParameter accepts it with 1.0; the
// probe is a throwaway IgbtParameters, so this check changes nothing.
bool takesValue(const std::string& name) {
    for (const char* o : OptionsTakingValues)
        if (name == o)
            return true;
    IgbtParameters probe;
    return setIgbtParameter(probe, name, 1.0);
}

} // namespace

std::string benchUsage() {
    return "usage: tk470bench --pty=PATH [options]\n"
           "  --pty=PATH              publish the device's serial port as a symlink at PATH\n"
           "  --socket=PATH           local socket of the simulated driver\n"
           "                          (default: $TK470_BENCH_SOCKET or /tmp/tk470bench-UID.sock)\n"
           "  --log=PATH              traffic log: commands, answers, writes, pulses, captures\n"
           "  --log-times             end every log line with t=MS, the monotonic clock in ms\n"
           "  --deterministic         no noise (with the fixed seed every pulse is the same)\n"
           "  --seed=N                seed of the noise (default 1)\n"
           "  --exit-with-parent      stop when the process that started the bench ends\n"
           "  --no-risetime           a device without adjustable rise time\n"
           "  --compliance=V          compliance voltage of the load current source (default 20)\n"
           "  --answer-separator=C    character after G and K in the answers (default :)\n"
           "  --power-on-current=A    load current set at power-on, 0.1 A steps (default 25)\n"
           "  --dut=FILE              device under test parameters, lines 'name = value'\n"
           "  --Vth= --Kp= --theta= --KF= --lambda= --Vn= --Is= --Rs= --Goff=\n"
           "                          one parameter of the device under test (SI units)\n"
           "faults:\n"
           "  --no-answer=G|K|GK      never answer these commands\n"
           "  --error-answer=Xd       answer command X (G or K) with error report d (0..9)\n"
           "  --short-calibration     calibration answer with 17 values\n"
           "  --garble-answer=N       garble the N-th answer (counted from 1)\n"
           "  --split=N               write every answer in N pieces\n"
           "  --answer-delay=MS       wait MS milliseconds before each answer\n"
           "  --capture-delay=MS      deliver the oscilloscope's record MS milliseconds after\n"
           "                          the pulse\n"
           "  --delay-capture=N[:MS]  hold back only the N-th pulse's record (counted from 1),\n"
           "                          for MS milliseconds (default 1000)\n"
           "  --close-after-pulses=N  close the serial port after the N-th pulse\n";
}

// Starts from the default socket path, so --socket only overrides it. fail stores the message and
// returns whatever was filled so far, so callers must check error before using options.
ParsedBenchOptions parseBenchOptions(const std::vector<std::string>& args) {
    ParsedBenchOptions parsed;
    BenchOptions& o = parsed.options;
    o.socketPath = benchwire::defaultSocketPath();
    const auto fail = [&](const std::string& message) {
        parsed.error = message;
        return parsed;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Bare words are rejected: every argument must begin with --.
        if (arg.rfind("--", 0) != 0)
            return fail("unexpected argument: " + arg);
        std::string name = arg.substr(2);
        std::string value;
        bool hasValue = false;
        // A value after = is used directly: --seed=7 takes 7, while --seed 7 consumes two
        // arguments, and a trailing --seed fails with "needs a value".
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        } else if (takesValue(name)) {
            if (i + 1 >= args.size())
                return fail("--" + name + " needs a value");
            value = args[++i];
            hasValue = true;
        }
        if (!isFlag(name) && !takesValue(name))
            return fail("unknown option: " + arg);
        // Only a flag written with =, such as --deterministic=yes, fails here, because a
        // value-taking option without = has already consumed the next argument.
        if (hasValue != takesValue(name))
            return fail("--" + name + " takes no value");

        // Shared output of parseWhole for the integer options below.
        long long number = 0;
        if (name == "help") {
            parsed.help = true;
        } else if (name == "pty") {
            o.ptyPath = value;
        } else if (name == "socket") {
            o.socketPath = value;
        } else if (name == "log") {
            o.logPath = value;
        } else if (name == "log-times") {
            o.logTimes = true;
        } else if (name == "deterministic") {
            o.deterministic = true;
        } else if (name == "seed") {
            // Negative seeds are refused, so the cast to uint64_t keeps the number unchanged.
            if (!parseWhole(value, 0, std::numeric_limits<long long>::max(), number))
                return fail("--seed needs a whole number: " + value);
            o.seed = static_cast<std::uint64_t>(number);
        } else if (name == "no-risetime") {
            o.device.hasRiseTime = false;
        } else if (name == "compliance") {
            double v = 0.0;
            // Accepts values above 0 and up to 1000 V; a value that does not parse and one out of
            // range get the same message.
            if (!parseNumber(value, v) || v <= 0.0 || v > MaxCompliance)
                return fail("--compliance needs a voltage above 0: " + value);
            o.compliance = v;
        } else if (name == "dut") {
            // The whole file is read into memory and handed to parseIgbtParameters, which fills
            // o.dut; any error it reports is prefixed with the file name. Single parameter options
            // such as --Vth also write into o.dut.
            std::ifstream in(value);
            if (!in)
                return fail("cannot read the device file " + value);
            std::stringstream text;
            text << in.rdbuf();
            if (const std::string error = parseIgbtParameters(o.dut, text.str()); !error.empty())
                return fail(value + ": " + error);
        } else if (name == "no-answer") {
            // Only G and K are allowed, in any order, so KG and GG also pass; because of |=,
            // repeated --no-answer options add up instead of replacing each other.
            if (value.empty() || value.find_first_not_of("GK") != std::string::npos)
                return fail("--no-answer takes G, K or GK: " + value);
            o.device.faults.noAnswerG |= value.find('G') != std::string::npos;
            o.device.faults.noAnswerK |= value.find('K') != std::string::npos;
        } else if (name == "error-answer") {
            // Exactly two characters, a command letter and one digit: G3 sets errorInsteadOfG to
            // 3.
            if (value.size() != 2 || (value[0] != 'G' && value[0] != 'K') || value[1] < '0' ||
                value[1] > '9')
                return fail("--error-answer takes G or K and a digit, e.g. G3: " + value);
            (value[0] == 'G' ? o.device.faults.errorInsteadOfG : o.device.faults.errorInsteadOfK) =
                value[1] - '0';
        } else if (name == "answer-separator") {
            // Anything but what ends a command or an answer, or could be read as a value.
            if (value.size() != 1 ||
                std::string("#;\r\n0123456789+-").find(value[0]) != std::string::npos)
                return fail("--answer-separator takes one character other than # ; a digit or "
                            "a sign: " +
                            value);
            o.device.answerSeparator = value[0];
        } else if (name == "power-on-current") {
            double amperes = 0.0;
            // The range is checked in amperes before conversion, and 0 is allowed; 12.34 A becomes
            // lround(123.4), setpoint 123.
            if (!parseNumber(value, amperes) || amperes < 0.0 || amperes > MaxPowerOnCurrent)
                return fail("--power-on-current needs 0 to " +
                            std::to_string(static_cast<int>(MaxPowerOnCurrent)) + " A: " + value);
            o.device.powerOn.current = static_cast<int>(std::lround(amperes * SetpointPerAmpere));
        } else if (name == "exit-with-parent") {
            o.exitWithParent = true;
        } else if (name == "short-calibration") {
            o.device.faults.shortCalibration = true;
        } else if (name == "garble-answer") {
            // Counts start at 1, so 0 is refused here.
            if (!parseWhole(value, 1, std::numeric_limits<int>::max(), number))
                return fail("--garble-answer needs a number from 1: " + value);
            o.device.faults.garbleAnswer = static_cast<int>(number);
        } else if (name == "split") {
            // 1 leaves answers whole; at most 64 pieces.
            if (!parseWhole(value, 1, MaxSplitPieces, number))
                return fail("--split needs 1 to " + std::to_string(MaxSplitPieces) + ": " + value);
            o.splitPieces = static_cast<int>(number);
        } else if (name == "answer-delay") {
            if (!parseWhole(value, 0, MaxAnswerDelayMs, number))
                return fail("--answer-delay needs 0 to " + std::to_string(MaxAnswerDelayMs) +
                            " ms: " + value);
            o.answerDelayMs = static_cast<int>(number);
        } else if (name == "capture-delay") {
            if (!parseWhole(value, 0, MaxCaptureDelayMs, number))
                return fail("--capture-delay needs 0 to " + std::to_string(MaxCaptureDelayMs) +
                            " ms: " + value);
            o.captureDelayMs = static_cast<int>(number);
        } else if (name == "delay-capture") {
            // Without a colon, substr(0, npos) is the whole value and the hold time keeps its
            // default: 3 holds pulse 3's record for 1000 ms, 3:250 holds it for 250 ms, and "3:"
            // fails because an empty hold time does not parse.
            const std::size_t colon = value.find(':');
            const std::string pulse = value.substr(0, colon);
            long long ms = BenchOptions::DefaultHeldCaptureMs;
            if (!parseWhole(pulse, 1, std::numeric_limits<int>::max(), number) ||
                (colon != std::string::npos &&
                 !parseWhole(value.substr(colon + 1), 1, MaxCaptureDelayMs, ms)))
                return fail("--delay-capture needs a pulse from 1 and optionally :1 to " +
                            std::to_string(MaxCaptureDelayMs) + " ms: " + value);
            o.heldCapturePulse = static_cast<int>(number);
            o.heldCaptureMs = static_cast<int>(ms);
        } else if (name == "close-after-pulses") {
            if (!parseWhole(value, 1, std::numeric_limits<int>::max(), number))
                return fail("--close-after-pulses needs a number from 1: " + value);
            o.closeAfterPulses = static_cast<int>(number);
        } else {
            // Any other name that got this far passed takesValue only through setIgbtParameter, so
            // it is a device-under-test parameter; its value must parse as a number and be
            // accepted by setIgbtParameter.
            double v = 0.0;
            if (!parseNumber(value, v) || !setIgbtParameter(o.dut, name, v))
                return fail("unusable value for --" + name + ": " + value);
        }
    }
    // These checks wait until every argument has been seen, so --help anywhere skips them;
    // --socket= with nothing after it leaves no path to bind.
    if (!parsed.help && o.ptyPath.empty())
        return fail("--pty=PATH is missing");
    if (!parsed.help && o.socketPath.empty())
        return fail("--socket needs a path");
    return parsed;
}
