/*
 * Plays the pulse test device's text protocol. receive gathers bytes into ';'-terminated commands
 * and handleCommand dispatches each one. Everything that results comes back as an ordered event
 * list (the command, any answer text, pulse requests, remarks) instead of being written anywhere.
 * The state is the setpoints and current range, which only a fully valid P command changes,
 * together. A count of answers sent lets the configured faults garble one chosen answer.
 */
#include "tk470device.h"

#include <charconv>

namespace {

constexpr double VoltageCountsPerVolt = 10000.0;
constexpr double CurrentCountsPerAmpere = 10.0;
constexpr double CurrentSetpointPerAmpere = 10.0;
// The range must cover the load current with this much to spare, for noise and ripple.
constexpr double RangeHeadroom = 0.9;
// Garbage without a terminator never becomes a command; beyond this it is thrown away.
constexpr std::size_t MaxPendingBytes = 1024;
// Calibration values a short (faulty) answer leaves out.
constexpr int ShortCalibrationMissing = 1;

const char* const AnswerEnd = "#\r\n";

struct SetpointLimits {
    int low;
    int high;
};
// What the device accepts; the program's edits stay well inside.
constexpr SetpointLimits CurrentLimits{0, 50000};
constexpr SetpointLimits PulseLengthLimits{10, 10000};
constexpr SetpointLimits RiseTimeLimits{0, 10000};
constexpr SetpointLimits GateCurrentLimits{1, 1000};
constexpr SetpointLimits GateVoltageLimits{0, 2500};

bool parseInt(std::string_view text, int& value) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Also strips LF, so line breaks between commands, as in "G;\r\nS;", never reach a command.
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Every value carries its own comma, so answers end in ",#\r\n".
void appendValue(std::string& out, int value) {
    out += std::to_string(value);
    out += ',';
}

} // namespace

// Counts of 0.1 mV become volts, e.g. {20012, -480} gives 2.0012 V full range and -0.048 V offset.
// index must lie in 0..DeviceRangeCount-1.
ChannelCalibration DeviceCalibration::voltageRange(int index) const {
    return {voltage[index][0] / VoltageCountsPerVolt, voltage[index][1] / VoltageCountsPerVolt};
}

ChannelCalibration DeviceCalibration::currentRange(int index) const {
    return {current[index][0] / CurrentCountsPerAmpere, current[index][1] / CurrentCountsPerAmpere};
}

ChannelCalibration DeviceCalibration::gateRange() const {
    return {gate[0] / VoltageCountsPerVolt, gate[1] / VoltageCountsPerVolt};
}

// With the default calibration, 25 A fits range 0 (0.9 x 100.3 A) and 300 A fits range 2 (0.9 x
// 401.1 A). Anything above 0.9 x 801.9 A falls back to range 3.
int chooseCurrentRange(const DeviceCalibration& calibration, double current) {
    for (int i = 0; i < DeviceRangeCount; ++i)
        if (current <= RangeHeadroom * calibration.currentRange(i).fullrange)
            return i;
    return DeviceRangeCount - 1;
}

Tk470Device::Tk470Device(DeviceConfig config)
    : config_(config), setpoints_(config.powerOn),
      currentRange_(chooseCurrentRange(config.calibration,
                                       config.powerOn.current / CurrentSetpointPerAmpere)) {}

std::vector<DeviceEvent> Tk470Device::receive(std::string_view bytes) {
    std::vector<DeviceEvent> events;
    for (char c : bytes) {
        // Bytes wait in pending_ across calls, so a command split over several reads still
        // completes.
        if (c != ';') {
            pending_ += c;
            // The bytes after a discard start afresh and still form a command at the next ';'.
            if (pending_.size() > MaxPendingBytes) {
                events.push_back({DeviceEvent::Kind::Note, "discarded input without ';'", {}, 0});
                pending_.clear();
            }
            continue;
        }
        const std::string command(trimmed(pending_));
        pending_.clear();
        if (!command.empty())
            handleCommand(command, events);
    }
    return events;
}

void Tk470Device::handleCommand(std::string_view command, std::vector<DeviceEvent>& events) {
    events.push_back({DeviceEvent::Kind::Command, std::string(command), {}, 0});
    const DeviceFaults& faults = config_.faults;
    if (command == "V")
        return;
    if (command == "G") {
        // No answer takes precedence over an error digit, which takes precedence over the real
        // answer. A withheld answer does not advance the count that garbleAnswer uses.
        if (faults.noAnswerG)
            events.push_back({DeviceEvent::Kind::Note, "no answer to G (fault)", {}, 0});
        else if (faults.errorInsteadOfG >= 0)
            answer(errorAnswer(faults.errorInsteadOfG), events);
        else
            answer(parameterAnswer(), events);
        return;
    }
    if (command == "K") {
        if (faults.noAnswerK)
            events.push_back({DeviceEvent::Kind::Note, "no answer to K (fault)", {}, 0});
        else if (faults.errorInsteadOfK >= 0)
            answer(errorAnswer(faults.errorInsteadOfK), events);
        else
            answer(calibrationAnswer(), events);
        return;
    }
    if (command == "S") {
        events.push_back({DeviceEvent::Kind::Pulse, {}, setpoints_, currentRange_});
        return;
    }
    // command is never empty here. V, G, K and S need an exact match, while anything starting with
    // P is a setpoint command, so "GX" draws error 1 and "PX" error 2.
    if (command.front() == 'P') {
        if (!applySetpointCommand(command.substr(1)))
            answer(errorAnswer(DeviceErrorBadParameters), events);
        return;
    }
    answer(errorAnswer(DeviceErrorUnknownCommand), events);
}

bool Tk470Device::applySetpointCommand(std::string_view values) {
    const std::size_t expected = config_.hasRiseTime ? 5 : 4;
    std::vector<int> fields;
    while (true) {
        const auto comma = values.find(',');
        int value = 0;
        // An empty field, as from a trailing comma, fails here and rejects the command.
        if (!parseInt(trimmed(values.substr(0, comma)), value))
            return false;
        fields.push_back(value);
        if (comma == std::string_view::npos)
            break;
        values.remove_prefix(comma + 1);
    }
    if (fields.size() != expected)
        return false;
    DeviceSetpoints next = setpoints_;
    std::size_t i = 0;
    next.current = fields[i++];
    next.pulseLength = fields[i++];
    // Without a rise time field, the previous riseTime stays and is still checked below.
    if (config_.hasRiseTime)
        next.riseTime = fields[i++];
    next.gateCurrent = fields[i++];
    next.gateVoltage = fields[i++];
    const auto inside = [](int v, SetpointLimits l) { return v >= l.low && v <= l.high; };
    if (!inside(next.current, CurrentLimits) || !inside(next.pulseLength, PulseLengthLimits) ||
        !inside(next.riseTime, RiseTimeLimits) || !inside(next.gateCurrent, GateCurrentLimits) ||
        !inside(next.gateVoltage, GateVoltageLimits))
        return false;
    // Only a fully valid command gets here, so setpoints and range change together or not at all.
    // For example, P3000,100,150,100,1500 moves to range 2 for 300 A.
    setpoints_ = next;
    currentRange_ =
        chooseCurrentRange(config_.calibration, setpoints_.current / CurrentSetpointPerAmpere);
    return true;
}

void Tk470Device::answer(std::string text, std::vector<DeviceEvent>& events) {
    ++answersSent_;
    // answersSent_ counts from 1 and includes error answers, so garbleAnswer 0 never matches.
    if (answersSent_ == config_.faults.garbleAnswer)
        text = garbled(text);
    events.push_back({DeviceEvent::Kind::Answer, std::move(text), {}, 0});
}

std::string Tk470Device::parameterAnswer() const {
    // Letter then separator. With the defaults the answer is "G:250,100,150,100,1500,0,#\r\n", the
    // last field being the current range.
    std::string out{'G', config_.answerSeparator};
    appendValue(out, setpoints_.current);
    appendValue(out, setpoints_.pulseLength);
    if (config_.hasRiseTime)
        appendValue(out, setpoints_.riseTime);
    appendValue(out, setpoints_.gateCurrent);
    appendValue(out, setpoints_.gateVoltage);
    appendValue(out, currentRange_);
    return out + AnswerEnd;
}

std::string Tk470Device::calibrationAnswer() const {
    std::vector<int> values;
    for (const auto& range : config_.calibration.voltage)
        values.insert(values.end(), range.begin(), range.end());
    for (const auto& range : config_.calibration.current)
        values.insert(values.end(), range.begin(), range.end());
    values.insert(values.end(), config_.calibration.gate.begin(), config_.calibration.gate.end());
    // The 18 values run voltage pairs, current pairs, then the gate pair. The short fault drops
    // the last one, the gate offset.
    if (config_.faults.shortCalibration)
        values.resize(values.size() - ShortCalibrationMissing);
    std::string out{'K', config_.answerSeparator};
    for (int v : values)
        appendValue(out, v);
    return out + AnswerEnd;
}

std::string Tk470Device::errorAnswer(int digit) {
    return std::string{'E', static_cast<char>('0' + digit)} + AnswerEnd;
}

std::string Tk470Device::garbled(const std::string& answer) {
    const auto hash = answer.find('#');
    const std::string body = answer.substr(0, hash);
    const std::string tail = hash == std::string::npos ? std::string() : answer.substr(hash);
    if (body.empty())
        return answer;
    // A '?' before the last character of every field: no field stays a number.
    std::string out(1, body.front());
    std::string field;
    // The separator after the letter belongs to the first field, and empty fields stay empty.
    // "G:250,100,#\r\n" becomes "G:25?0,10?0,#\r\n", and "E2#\r\n" becomes "E?2#\r\n".
    const auto flush = [&] {
        if (!field.empty())
            field.insert(field.size() - 1, "?");
        out += field;
        field.clear();
    };
    for (std::size_t i = 1; i < body.size(); ++i) {
        if (body[i] == ',') {
            flush();
            out += ',';
        } else {
            field += body[i];
        }
    }
    flush();
    return out + tail;
}
