#pragma once

// The bench's I/O: the device's serial port on a pseudo-terminal, the simulated driver's local
// socket, and the traffic log. One thread, one poll loop.

#include "benchoptions.h"
#include "pulsegenerator.h"
#include "tk470device.h"
#include "wire.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

// One line per event: "<KIND> <text>", control characters escaped (\r, \n, \xNN).
class TrafficLog {
public:
    ~TrafficLog();
    bool open(const std::string& path);
    // With times, every line ends with " t=" and the monotonic clock in milliseconds, the clock
    // a program on the same machine reads as its steady clock.
    void setTimes(bool on) { times_ = on; }
    void line(const std::string& kind, const std::string& text);
    static std::string escaped(const std::string& text);

private:
    int fd_ = -1;
    bool times_ = false;
};

class BenchServer {
public:
    explicit BenchServer(BenchOptions options);
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // Opens the port, the socket and the log. Returns an empty text or what failed.
    std::string start();
    // Serves until stop is set.
    void run(const std::atomic<bool>& stop);
    // The pseudo-terminal's own device name (/dev/pts/N).
    const std::string& ptyDeviceName() const { return ptyName_; }

private:
    using Clock = std::chrono::steady_clock;
    struct PendingWrite {
        Clock::time_point due;
        std::string bytes;
    };
    // A record held back by --capture-delay or --delay-capture, for the driver connection it was
    // armed on.
    struct PendingCapture {
        Clock::time_point due;
        int fd = -1;
        std::vector<char> message;
        std::string logText;
    };
    struct Client {
        int fd = -1;
        std::vector<char> in;
        std::vector<char> out;
        std::size_t outOffset = 0;
    };

    std::string openPty();
    std::string openSocket();
    void closePty(const std::string& reason);
    void readPty();
    void writeDuePty();
    void acceptClients();
    void drainClients();
    bool readClient(Client& client);
    bool flushClient(Client& client);
    void handleMessage(Client& client, benchwire::MessageType type, const char* payload,
                       std::size_t length);
    void handleDeviceEvents(const std::vector<DeviceEvent>& events);
    void queueAnswer(const std::string& answer);
    void sendCapture(bool fired, const DeviceSetpoints& setpoints, int currentRange);
    void deliverCapture(Client& client, const std::vector<char>& message,
                        const std::string& logText);
    void sendDueCaptures();
    // Milliseconds until the next held-back record is due, at most limit.
    int untilNextCapture(int limit) const;
    void disconnect(std::size_t index);
    Client* armedClient();

    BenchOptions options_;
    Tk470Device device_;
    TrafficLog log_;
    int master_ = -1;
    int slave_ = -1;
    std::string ptyName_;
    bool ptyPublished_ = false;
    int listen_ = -1;
    bool socketBound_ = false;
    std::vector<Client> clients_;
    std::deque<PendingWrite> ptyOut_;
    std::deque<PendingCapture> captureOut_;
    Clock::time_point lastAnswerDue_{};

    int armedFd_ = -1;
    std::uint32_t armedSequence_ = 0;
    CaptureGeometry armedGeometry_;
    int pulses_ = 0;
    std::vector<std::uint16_t> samples_[ScopeChannelCount];
};
