#pragma once

// The TK470 pulse test device as the bench plays it: setpoints, current range, calibration and
// the text protocol (commands closed by ';', answers closed by '#' and CR LF).

#include <array>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int DeviceRangeCount = 4;

// Calibration of one measuring range: physical value at full scale and offset (V or A).
struct ChannelCalibration {
    double fullrange = 0.0;
    double offset = 0.0;
};

// The calibration the device reports, in the integer scales of its answer: voltages in
// 0.1 mV, currents in 0.1 A. Each pair is full range, offset. The offsets are as large as a real
// device shows (up to 50 mV, 2 A, 10 mV on the gate): a reader that ignores them is off by many
// converter steps.
struct DeviceCalibration {
    std::array<std::array<int, 2>, DeviceRangeCount> voltage{
        {{20012, -480}, {40021, 350}, {100037, -420}, {200054, 500}}};
    std::array<std::array<int, 2>, DeviceRangeCount> current{
        {{1003, -20}, {2006, 15}, {4011, -18}, {8019, 20}}};
    std::array<int, 2> gate{200043, -100};

    ChannelCalibration voltageRange(int index) const;
    ChannelCalibration currentRange(int index) const;
    ChannelCalibration gateRange() const;
};

// The current range the device switches to for a load current (A): the smallest whose full
// range leaves some headroom above it.
int chooseCurrentRange(const DeviceCalibration& calibration, double current);

// Setpoints in the units of the "P" command: 0.1 A, us, us, mA, 10 mV.
struct DeviceSetpoints {
    int current = 250;
    int pulseLength = 100;
    int riseTime = 150;
    int gateCurrent = 100;
    int gateVoltage = 1500;
};

// Misbehaviour on purpose, for tests of the program's failure handling.
struct DeviceFaults {
    bool noAnswerG = false;
    bool noAnswerK = false;
    int errorInsteadOfG = -1;      // digit reported instead of the parameter answer; -1 off
    int errorInsteadOfK = -1;      // digit reported instead of the calibration answer; -1 off
    bool shortCalibration = false; // 17 calibration values instead of 18
    int garbleAnswer = 0;          // number (from 1) of the answer to garble; 0 off
};

// The character the device writes after the letter of its "G" and "K" answers.
inline constexpr char DefaultAnswerSeparator = ':';

struct DeviceConfig {
    bool hasRiseTime = true;
    char answerSeparator = DefaultAnswerSeparator;
    DeviceCalibration calibration;
    DeviceFaults faults;
    DeviceSetpoints powerOn;
};

struct DeviceEvent {
    enum class Kind { Command, Answer, Pulse, Note };
    Kind kind = Kind::Note;
    std::string text;          // command without ';', answer as sent, or a remark
    DeviceSetpoints setpoints; // Pulse: the setpoints in force
    int currentRange = 0;      // Pulse: the current range in force
};

// Error digits the device reports.
inline constexpr int DeviceErrorUnknownCommand = 1;
inline constexpr int DeviceErrorBadParameters = 2;

class Tk470Device {
public:
    explicit Tk470Device(DeviceConfig config = {});

    // Takes received bytes; returns what happened, in order, for every command completed.
    std::vector<DeviceEvent> receive(std::string_view bytes);

    const DeviceSetpoints& setpoints() const { return setpoints_; }
    int currentRange() const { return currentRange_; }
    const DeviceConfig& config() const { return config_; }

    std::string parameterAnswer() const;
    std::string calibrationAnswer() const;
    static std::string errorAnswer(int digit);
    // Breaks every value of an answer so that no field reads as a number.
    static std::string garbled(const std::string& answer);

private:
    void handleCommand(std::string_view command, std::vector<DeviceEvent>& events);
    void answer(std::string text, std::vector<DeviceEvent>& events);
    bool applySetpointCommand(std::string_view values);

    DeviceConfig config_;
    DeviceSetpoints setpoints_;
    int currentRange_ = 0;
    std::string pending_;
    int answersSent_ = 0;
};
