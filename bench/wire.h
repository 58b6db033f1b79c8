#pragma once

// Messages between the bench and the simulated oscilloscope driver on the local socket.
// Every message is a header followed by `length` payload bytes, in host byte order (both ends
// run on the same machine).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace benchwire {

inline constexpr std::uint32_t Magic = 0x3734'4B54; // "TK47"
inline constexpr int ChannelCount = 3;

enum class MessageType : std::uint32_t {
    Arm = 1,          // driver -> bench: ArmPayload
    Abort = 2,        // driver -> bench: no payload
    ForceTrigger = 3, // driver -> bench: no payload; the armed capture completes without a pulse
    Capture = 16,     // bench -> driver: CaptureHeader, then ChannelCount x recordLength samples
};

struct Header {
    std::uint32_t magic = Magic;
    std::uint32_t type = 0;
    std::uint32_t length = 0;
};

struct ArmPayload {
    std::uint32_t sequence = 0;
    std::uint32_t recordLength = 0;
    std::uint32_t postSamples = 0;
    std::uint32_t sampleFrequency = 0;
    std::uint32_t resolution = 0;
    std::uint32_t reserved = 0;
    double sensitivity[ChannelCount] = {};
};

struct CaptureHeader {
    std::uint32_t sequence = 0;
    std::uint32_t recordLength = 0;
    std::uint32_t preTriggerSamples = 0;
    std::uint32_t channels = ChannelCount;
};

// Largest record a capture may carry, samples per channel.
inline constexpr std::uint32_t MaxRecordLength = 524288;
// Largest payload either side accepts; anything longer means a broken peer.
inline constexpr std::uint32_t MaxPayload =
    sizeof(CaptureHeader) + ChannelCount * MaxRecordLength * sizeof(std::uint16_t);

inline constexpr const char* SocketEnvironmentVariable = "TK470_BENCH_SOCKET";

// The socket path both ends agree on without any setting of the program.
inline std::string defaultSocketPath() {
    if (const char* fromEnvironment = std::getenv(SocketEnvironmentVariable);
        fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return "/tmp/tk470bench-" + std::to_string(static_cast<unsigned long>(::getuid())) + ".sock";
}

} // namespace benchwire
