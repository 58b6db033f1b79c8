#pragma once

// Command line of the bench program.

#include "igbtmodel.h"
#include "tk470device.h"

#include <cstdint>
#include <string>
#include <vector>

struct BenchOptions {
    std::string ptyPath;    // where the device's serial port is published (a symlink)
    std::string socketPath; // the simulated driver's local socket
    std::string logPath;    // traffic log; empty: none
    bool logTimes = false;  // every log line ends with the moment it was written
    DeviceConfig device;
    IgbtParameters dut;
    double compliance = 20.0;   // V
    bool deterministic = false; // no noise; with the fixed seed every pulse is the same
    std::uint64_t seed = 1;
    int splitPieces = 1;   // every answer written in this many pieces
    int answerDelayMs = 0; // pause before each answer
    int captureDelayMs =
        0; // the oscilloscope's record reaches the driver this long after the pulse
    // Only the record of this pulse (counted from 1; 0 none) is held back, for heldCaptureMs.
    int heldCapturePulse = 0;
    static constexpr int DefaultHeldCaptureMs = 1000;
    int heldCaptureMs = DefaultHeldCaptureMs;
    int closeAfterPulses = 0;    // close the port after this many pulses; 0 never
    bool exitWithParent = false; // stop when the process that started the bench ends
};

struct ParsedBenchOptions {
    BenchOptions options;
    std::string error; // not empty: the command line is unusable
    bool help = false;
};

// args without the program name.
ParsedBenchOptions parseBenchOptions(const std::vector<std::string>& args);
std::string benchUsage();
