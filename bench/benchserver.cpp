/*
 * Runs the simulated device bench. A pseudo-terminal stands in for the device's serial port, and a
 * local stream socket serves simulated driver connections, all served by one poll loop in run.
 * Bytes read from the pseudo-terminal go to the device model. Its events are logged, answers are
 * queued with due times in ptyOut_, and each pulse produces an oscilloscope record for the client
 * that armed last. Driver packets start with a Header and are handled by handleMessage. An arming
 * is used by one capture, which is either appended to that client's output at once or kept in
 * captureOut_ until due. start must succeed before run is called.
 */
#include "benchserver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Longest wait of the loop, so a stop request is seen even without a wake-up.
constexpr int MaxPollMs = 200;
// Pause between the pieces of a split answer: long enough to arrive as separate reads.
constexpr std::chrono::milliseconds SplitGap{20};
// Bytes per read call; both readers loop until their descriptor has nothing left.
constexpr std::size_t ReadChunk = 4096;
constexpr int ListenBacklog = 8;

using benchwire::ArmPayload;
using benchwire::CaptureHeader;
using benchwire::Header;
using benchwire::MessageType;

// Must be called right after the failing system call, before anything else can change errno.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Adds O_NONBLOCK to the existing flags; if F_GETFL fails, nothing is changed and the result is
// false.
bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// snprintf truncates text longer than the 160-byte buffer instead of overflowing it.
std::string geometryText(const CaptureGeometry& g) {
    char text[160];
    std::snprintf(text, sizeof text, "record=%u post=%u pre=%u fs=%u res=%d sens=%g,%g,%g",
                  g.recordLength, g.postSamples, g.preTriggerSamples(), g.sampleFrequency,
                  g.resolution, g.sensitivity[0], g.sensitivity[1], g.sensitivity[2]);
    return text;
}

std::string setpointText(const DeviceSetpoints& s, int range) {
    char text[160];
    std::snprintf(text, sizeof text, "I=%d tp=%d tr=%d Ig=%d Vg=%d range=%d", s.current,
                  s.pulseLength, s.riseTime, s.gateCurrent, s.gateVoltage, range);
    return text;
}

} // namespace

TrafficLog::~TrafficLog() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Appends to an existing file instead of truncating it; a failed open leaves fd_ at -1, and line
// then writes nothing.
bool TrafficLog::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return fd_ >= 0;
}

void TrafficLog::line(const std::string& kind, const std::string& text) {
    if (fd_ < 0)
        return;
    std::string moment;
    // steady_clock has no fixed epoch, so t= values are only useful as differences between lines,
    // not as wall-clock times.
    if (times_) {
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, " t=%.3f", ms);
        moment = buffer;
    }
    // One write per line, so a reader never sees half a line.
    const std::string whole = kind + " " + escaped(text) + moment + "\n";
    // A failed or short write is ignored, so logging never stops the bench.
    [[maybe_unused]] const ssize_t written = ::write(fd_, whole.data(), whole.size());
}

// Keeps each record on one line. CR, LF and backslash get C-style escapes, and other bytes outside
// printable ASCII become \xHH, so byte 0x1B is written as \x1B. Escaping the backslash itself
// keeps a literal "\n" in the text apart from an escaped newline.
std::string TrafficLog::escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

BenchServer::BenchServer(BenchOptions options)
    : options_(std::move(options)), device_(options_.device) {}

// The pseudo-terminal and its symlink go first. Clients are removed from the back, so erasing one
// does not shift those still to visit. The socket file is removed only if this process bound it.
BenchServer::~BenchServer() {
    closePty("bench stopped");
    for (std::size_t i = clients_.size(); i-- > 0;)
        disconnect(i);
    if (listen_ >= 0)
        ::close(listen_);
    if (socketBound_)
        ::unlink(options_.socketPath.c_str());
}

// Stops at the first failure and returns its message; an empty string means run may be called. A
// pseudo-terminal already published before a later failure is removed by the destructor.
std::string BenchServer::start() {
    if (!options_.logPath.empty() && !log_.open(options_.logPath))
        return systemError("cannot open the traffic log " + options_.logPath);
    log_.setTimes(options_.logTimes);
    if (std::string error = openPty(); !error.empty())
        return error;
    if (std::string error = openSocket(); !error.empty())
        return error;
    log_.line("START", "pty=" + options_.ptyPath + " device=" + ptyName_ +
                           " socket=" + options_.socketPath +
                           (options_.device.hasRiseTime ? " risetime" : " no-risetime") +
                           (options_.deterministic ? " deterministic" : " noise"));
    return {};
}

std::string BenchServer::openPty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        return systemError("cannot open a pseudo-terminal");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return systemError("cannot unlock the pseudo-terminal");
    const char* name = ::ptsname(master_);
    if (!name)
        return systemError("pseudo-terminal without a name");
    // Holding the slave end open here also means closePty must close it, or the pseudo-terminal
    // would outlive the bench.
    ptyName_ = name;
    // Holding the other end open keeps the port alive while the program closes and reopens it,
    // and fixes raw mode before the program's first open.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        return systemError("cannot open " + ptyName_);
    termios tio{};
    if (::tcgetattr(slave_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
    }
    if (!setNonBlocking(master_))
        return systemError("cannot configure the pseudo-terminal");

    // Only an existing symlink may be replaced, so a regular file or directory at ptyPath is never
    // overwritten.
    struct stat existing {};
    if (::lstat(options_.ptyPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode))
        return options_.ptyPath + " exists and is not a symlink; not replacing it";
    // The link is made under a name unique to this process and then renamed over ptyPath. rename
    // replaces the old link in one step, so ptyPath never appears missing or half made.
    const std::string temporary = options_.ptyPath + ".new" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(name, temporary.c_str()) != 0)
        return systemError("cannot create the symlink " + temporary);
    if (::rename(temporary.c_str(), options_.ptyPath.c_str()) != 0) {
        const std::string error = systemError("cannot publish " + options_.ptyPath);
        ::unlink(temporary.c_str());
        return error;
    }
    ptyPublished_ = true;
    return {};
}

std::string BenchServer::openSocket() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero, hence >=; the memcpy copies the zero too.
    if (options_.socketPath.size() >= sizeof address.sun_path)
        return "socket path too long: " + options_.socketPath;
    std::memcpy(address.sun_path, options_.socketPath.c_str(), options_.socketPath.size() + 1);

    struct stat existing {};
    // An existing socket file is tested by connecting to it. A successful connect means a live
    // bench listens there; otherwise the file is left over and is removed so bind can create it
    // again.
    if (::lstat(options_.socketPath.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode))
            return options_.socketPath + " exists and is not a socket; not replacing it";
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool inUse = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address),
                                                   sizeof address) == 0;
        if (probe >= 0)
            ::close(probe);
        if (inUse)
            return "another bench already serves " + options_.socketPath;
        ::unlink(options_.socketPath.c_str());
    }
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_ < 0)
        return systemError("cannot create the driver socket");
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return systemError("cannot bind " + options_.socketPath);
    // Set as soon as bind has created the file, so the destructor removes it even if listen then
    // fails.
    socketBound_ = true;
    if (::listen(listen_, ListenBacklog) != 0)
        return systemError("cannot listen on " + options_.socketPath);
    return {};
}

// A second call returns at once because master_ is -1. Answers still queued are dropped together
// with the port.
void BenchServer::closePty(const std::string& reason) {
    if (master_ < 0)
        return;
    ::close(master_);
    master_ = -1;
    if (slave_ >= 0)
        ::close(slave_);
    slave_ = -1;
    if (ptyPublished_)
        ::unlink(options_.ptyPath.c_str());
    ptyPublished_ = false;
    ptyOut_.clear();
    log_.line("CLOSE", reason);
}

// Each pass rebuilds the poll set: the listener at index 0, clients at 1 to clientCount, and the
// pseudo-terminal last when it is open. The timeout is the soonest of MaxPollMs, the next held
// capture and the next due answer, so delayed output leaves on time.
void BenchServer::run(const std::atomic<bool>& stop) {
    std::vector<pollfd> fds;
    while (!stop.load()) {
        fds.clear();
        fds.push_back({listen_, POLLIN, 0});
        for (const Client& c : clients_)
            fds.push_back(
                {c.fd, static_cast<short>(POLLIN | (c.out.size() > c.outOffset ? POLLOUT : 0)), 0});
        const std::size_t clientCount = clients_.size();
        const std::size_t ptyIndex = fds.size();
        int timeout = untilNextCapture(MaxPollMs);
        if (master_ >= 0) {
            short events = POLLIN;
            if (!ptyOut_.empty()) {
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      ptyOut_.front().due - Clock::now())
                                      .count();
                // Likewise, POLLOUT on the port is requested only once the front answer is due;
                // before that, its wait shortens the timeout.
                if (wait <= 0)
                    events |= POLLOUT;
                else
                    timeout = static_cast<int>(std::min<long long>(timeout, wait));
            }
            fds.push_back({master_, events, 0});
        }
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR) {
            log_.line("ERROR", systemError("poll"));
            return;
        }
        // A timeout or EINTR runs only the time-driven work.
        if (ready <= 0) {
            writeDuePty();
            sendDueCaptures();
            continue;
        }
        // Driver messages first: an arm request always precedes the "S" that fires into it,
        // even when its connection is only being accepted now.
        if (fds[0].revents & POLLIN)
            acceptClients();
        // Clients accepted in this pass lie beyond clientCount and have no poll entry, so they get
        // revents 0. Every client is still read, because readClient stops at EAGAIN.
        for (std::size_t i = clients_.size(); i-- > 0;) {
            const short revents = i < clientCount ? fds[1 + i].revents : 0;
            bool alive = readClient(clients_[i]);
            if (alive && (revents & POLLOUT))
                alive = flushClient(clients_[i]);
            if (!alive)
                disconnect(i);
        }
        // ptyIndex < fds.size() confirms that the port was part of this poll set.
        if (master_ >= 0 && ptyIndex < fds.size() && (fds[ptyIndex].revents & POLLIN))
            readPty();
        writeDuePty();
        sendDueCaptures();
    }
}

// Keeps reading until the port is drained. handleDeviceEvents may close the port after a pulse,
// which ends the loop through master_.
void BenchServer::readPty() {
    char buffer[ReadChunk];
    while (master_ >= 0) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return;
        handleDeviceEvents(device_.receive(std::string_view(buffer, static_cast<std::size_t>(n))));
    }
}

void BenchServer::handleDeviceEvents(const std::vector<DeviceEvent>& events) {
    for (const DeviceEvent& e : events) {
        if (master_ < 0)
            return; // the port was closed in the middle of this read
        switch (e.kind) {
        case DeviceEvent::Kind::Command:
            log_.line("CMD", e.text);
            break;
        case DeviceEvent::Kind::Answer:
            log_.line("ANSWER", e.text);
            queueAnswer(e.text);
            break;
        case DeviceEvent::Kind::Note:
            log_.line("NOTE", e.text);
            break;
        case DeviceEvent::Kind::Pulse:
            // The driver may have armed while this read was going on; that arming counts.
            drainClients();
            // Counts every pulse, captured or not; heldCapturePulse, closeAfterPulses and the
            // noise seed all compare against this number.
            ++pulses_;
            log_.line("PULSE", std::to_string(pulses_) + " " +
                                   setpointText(e.setpoints, e.currentRange) +
                                   (armedClient() ? " captured" : " not-armed"));
            sendCapture(true, e.setpoints, e.currentRange);
            if (options_.closeAfterPulses > 0 && pulses_ == options_.closeAfterPulses)
                closePty("after pulse " + std::to_string(pulses_));
            break;
        }
    }
}

// Answers are scheduled rather than written. Each starts no earlier than answerDelayMs from now
// and no earlier than the last piece of the previous answer, so answers never interleave. A
// 10-byte answer with splitPieces 3 gives base 3 and pieces of 3, 3 and 4 bytes, due at d, d+20
// and d+40 ms. Clamping to answer.size() keeps every piece non-empty.
void BenchServer::queueAnswer(const std::string& answer) {
    const auto now = Clock::now();
    auto due = std::max(now + std::chrono::milliseconds(options_.answerDelayMs), lastAnswerDue_);
    const std::size_t pieces =
        std::clamp<std::size_t>(static_cast<std::size_t>(options_.splitPieces), 1, answer.size());
    const std::size_t base = answer.size() / pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::size_t length = i + 1 == pieces ? answer.size() - start : base;
        if (i > 0)
            due += SplitGap;
        ptyOut_.push_back({due, answer.substr(start, length)});
        start += length;
    }
    lastAnswerDue_ = due;
}

// Due entries are written in order. A partial write leaves the rest at the front for the next
// POLLOUT, and EAGAIN or EINTR leaves the queue untouched. The log records exactly the bytes
// written, so one piece can appear as several WRITE lines.
void BenchServer::writeDuePty() {
    const auto now = Clock::now();
    while (master_ >= 0 && !ptyOut_.empty() && ptyOut_.front().due <= now) {
        PendingWrite& w = ptyOut_.front();
        const ssize_t n = ::write(master_, w.bytes.data(), w.bytes.size());
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR)
                closePty(systemError("write failed"));
            return;
        }
        log_.line("WRITE", w.bytes.substr(0, static_cast<std::size_t>(n)));
        if (static_cast<std::size_t>(n) < w.bytes.size()) {
            w.bytes.erase(0, static_cast<std::size_t>(n));
            return;
        }
        ptyOut_.pop_front();
    }
}

void BenchServer::drainClients() {
    acceptClients();
    for (std::size_t i = clients_.size(); i-- > 0;)
        if (!readClient(clients_[i]))
            disconnect(i);
}

// Accepts pending connections until accept4 fails, which ends the loop on any error including
// EAGAIN on the non-blocking listener.
void BenchServer::acceptClients() {
    while (true) {
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        clients_.push_back({fd, {}, {}, 0});
        log_.line("CONNECT", "driver " + std::to_string(fd));
    }
}

// Captures are queued by descriptor number, so those of a leaving client are dropped here; a later
// client given the same number then cannot receive them.
void BenchServer::disconnect(std::size_t index) {
    const int fd = clients_[index].fd;
    if (armedFd_ == fd)
        armedFd_ = -1;
    std::erase_if(captureOut_, [fd](const PendingCapture& c) { return c.fd == fd; });
    ::close(fd);
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
    log_.line("DISCONNECT", "driver " + std::to_string(fd));
}

// While nothing is armed, armedFd_ is -1 and matches no accepted descriptor.
BenchServer::Client* BenchServer::armedClient() {
    for (Client& c : clients_)
        if (c.fd == armedFd_)
            return &c;
    return nullptr;
}

// Drains the socket into client.in, then handles every complete message. It returns false on peer
// close, a hard error or a bad header, and the caller then disconnects.
bool BenchServer::readClient(Client& client) {
    char buffer[ReadChunk];
    while (true) {
        const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            if (errno == EINTR)
                continue;
            return false;
        }
        client.in.insert(client.in.end(), buffer, buffer + n);
    }
    std::size_t used = 0;
    while (client.in.size() - used >= sizeof(Header)) {
        Header h;
        std::memcpy(&h, client.in.data() + used, sizeof h);
        // No valid driver message is longer than an ArmPayload, so a larger length is treated like
        // a wrong magic value.
        if (h.magic != benchwire::Magic || h.length > sizeof(ArmPayload)) {
            log_.line("ERROR", "driver " + std::to_string(client.fd) + " sent garbage");
            return false;
        }
        // A partial message stays in client.in until the next read completes it.
        if (client.in.size() - used < sizeof h + h.length)
            break;
        handleMessage(client, static_cast<MessageType>(h.type), client.in.data() + used + sizeof h,
                      h.length);
        used += sizeof h + h.length;
    }
    // Consumed bytes are erased once after the loop, not after each message.
    client.in.erase(client.in.begin(), client.in.begin() + static_cast<std::ptrdiff_t>(used));
    return true;
}

// Returns true with bytes still pending on EAGAIN, and run then polls for POLLOUT. MSG_NOSIGNAL
// makes a closed peer report an error instead of raising SIGPIPE.
bool BenchServer::flushClient(Client& client) {
    while (client.outOffset < client.out.size()) {
        const ssize_t n = ::send(client.fd, client.out.data() + client.outOffset,
                                 client.out.size() - client.outOffset, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            if (errno == EINTR)
                continue;
            return false;
        }
        client.outOffset += static_cast<std::size_t>(n);
    }
    client.out.clear();
    client.outOffset = 0;
    return true;
}

void BenchServer::handleMessage(Client& client, MessageType type, const char* payload,
                                std::size_t length) {
    switch (type) {
    case MessageType::Arm: {
        ArmPayload arm;
        if (length != sizeof arm) {
            log_.line("ERROR", "arm message of wrong size");
            return;
        }
        std::memcpy(&arm, payload, sizeof arm);
        CaptureGeometry g;
        // Clamps the requested geometry: the record holds 1 to MaxRecordLength samples,
        // post-trigger samples never exceed it, and the sample frequency is at least 1.
        g.recordLength = std::clamp<std::uint32_t>(arm.recordLength, 1, benchwire::MaxRecordLength);
        g.postSamples = std::min(arm.postSamples, g.recordLength);
        g.sampleFrequency = std::max<std::uint32_t>(arm.sampleFrequency, 1);
        g.resolution = static_cast<int>(arm.resolution);
        std::copy(std::begin(arm.sensitivity), std::end(arm.sensitivity), g.sensitivity);
        armedGeometry_ = g;
        // An Arm from any client replaces the previous arming, so only the last client to arm gets
        // the next record.
        armedFd_ = client.fd;
        armedSequence_ = arm.sequence;
        log_.line("ARM", "seq=" + std::to_string(arm.sequence) + " " + geometryText(g));
        break;
    }
    case MessageType::Abort:
        if (armedFd_ == client.fd) {
            armedFd_ = -1;
            log_.line("ABORT", "seq=" + std::to_string(armedSequence_));
        }
        break;
    case MessageType::ForceTrigger:
        if (armedFd_ == client.fd) {
            log_.line("FORCE", "seq=" + std::to_string(armedSequence_));
            // Produces an idle record (fired false) from the device's current setpoints, and it
            // uses up the arming just as a pulse does.
            sendCapture(false, device_.setpoints(), device_.currentRange());
        }
        break;
    default:
        log_.line("ERROR", "unknown driver message " + std::to_string(static_cast<int>(type)));
        break;
    }
}

// Builds one Capture message: a Header, a CaptureHeader, then one block of recordLength 16-bit
// samples per channel. With recordLength 1000, each block is 2000 bytes, and header.length is
// sizeof(CaptureHeader) plus ScopeChannelCount times 2000.
void BenchServer::sendCapture(bool fired, const DeviceSetpoints& setpoints, int currentRange) {
    Client* client = armedClient();
    if (!client)
        return;
    const CaptureGeometry& g = armedGeometry_;
    PulseConditions conditions;
    conditions.setpoints = setpoints;
    conditions.hasRiseTime = options_.device.hasRiseTime;
    conditions.currentRange = currentRange;
    conditions.calibration = options_.device.calibration;
    conditions.dut = options_.dut;
    conditions.compliance = options_.compliance;
    conditions.noise = !options_.deterministic;
    // With noise, each pulse's seed is the base seed plus the pulse count, so pulses differ;
    // deterministic mode uses one seed for every record.
    conditions.seed = options_.deterministic ? options_.seed : options_.seed + pulses_;
    conditions.fired = fired;
    // samples_ is reused and resized to the armed record length each time.
    for (auto& channel : samples_)
        channel.resize(g.recordLength);
    generatePulse(conditions, g, samples_[0].data(), samples_[1].data(), samples_[2].data());

    const std::size_t channelBytes = g.recordLength * sizeof(std::uint16_t);
    CaptureHeader capture;
    capture.sequence = armedSequence_;
    capture.recordLength = g.recordLength;
    capture.preTriggerSamples = g.preTriggerSamples();
    Header header;
    header.type = static_cast<std::uint32_t>(MessageType::Capture);
    header.length = static_cast<std::uint32_t>(sizeof capture + ScopeChannelCount * channelBytes);

    std::vector<char> message(sizeof header + header.length);
    char* p = message.data();
    std::memcpy(p, &header, sizeof header);
    p += sizeof header;
    std::memcpy(p, &capture, sizeof capture);
    p += sizeof capture;
    for (const auto& channel : samples_) {
        std::memcpy(p, channel.data(), channelBytes);
        p += channelBytes;
    }
    std::string logText = "seq=" + std::to_string(armedSequence_) + " " + geometryText(g) +
                          (fired ? " pulse" : " idle");
    armedFd_ = -1; // one capture per arming
    // The record of a pulse may be held back; the driver takes it only while still armed for it.
    const int delayMs = !fired                                 ? 0
                        : pulses_ == options_.heldCapturePulse ? options_.heldCaptureMs
                                                               : options_.captureDelayMs;
    if (delayMs > 0) {
        // Records held for different times leave in the order they fall due.
        const auto due = Clock::now() + std::chrono::milliseconds(delayMs);
        // upper_bound places a new record after any with the same due time, so equal times keep
        // their order of arrival.
        const auto later = std::upper_bound(
            captureOut_.begin(), captureOut_.end(), due,
            [](Clock::time_point t, const PendingCapture& c) { return t < c.due; });
        captureOut_.insert(later, {due, client->fd, std::move(message), std::move(logText)});
        return;
    }
    deliverCapture(*client, message, logText);
}

void BenchServer::deliverCapture(Client& client, const std::vector<char>& message,
                                 const std::string& logText) {
    client.out.insert(client.out.end(), message.begin(), message.end());
    log_.line("CAPTURE", logText);
    // A broken connection is closed by the loop: this may run while that client's messages are
    // being handled, and removing it here would pull the client out from under that handling.
    flushClient(client);
}

// Pops each due record and hands it to the client with that descriptor; records of clients that
// left were already dropped in disconnect.
void BenchServer::sendDueCaptures() {
    const auto now = Clock::now();
    while (!captureOut_.empty() && captureOut_.front().due <= now) {
        const PendingCapture pending = std::move(captureOut_.front());
        captureOut_.pop_front();
        for (Client& c : clients_)
            if (c.fd == pending.fd)
                deliverCapture(c, pending.message, pending.logText);
    }
}

// Clamped to 0..limit: an overdue record makes poll return at once, while a distant one still lets
// the loop check stop within limit ms.
int BenchServer::untilNextCapture(int limit) const {
    if (captureOut_.empty())
        return limit;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                          captureOut_.front().due - Clock::now())
                          .count();
    return static_cast<int>(std::clamp<long long>(wait, 0, limit));
}
