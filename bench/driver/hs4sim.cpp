// The simulated oscilloscope driver: keeps the instrument settings itself and gets every capture
// from the bench over a local socket. Loaded by the program in place of the real driver.

#include "hs4sim_api.h"

#include "wire.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using benchwire::ArmPayload;
using benchwire::CaptureHeader;
using benchwire::Header;
using benchwire::MessageType;

// The Settings arrays below give three initial values per channel, which matches the 1..3 channel
// numbering of the interface.
constexpr int Channels = benchwire::ChannelCount;
// Both frequency setters lower any larger request to this value, in Hz.
constexpr std::uint32_t MaxSampleFrequency = 50000000;
constexpr std::uint32_t MaxRecordLength = benchwire::MaxRecordLength;
// Settings begin with post samples equal to this length, so the untouched default asks for no
// samples before the trigger.
constexpr std::uint32_t DefaultRecordLength = 32768;
constexpr std::uint8_t DefaultResolution = 12;
// Must stay in ascending order, because supportedResolution picks the first entry that is not
// below the request.
constexpr std::uint8_t SupportedResolutions[] = {8, 12, 14, 16};
// Input ranges in V; the list handed out ends with 0.0.
constexpr double Sensitivities[] = {0.1, 0.2, 0.4, 0.8, 1.0, 2.0, 4.0, 8.0, 20.0, 40.0, 80.0};
// This value is in the Sensitivities list, so an untouched channel reads back an exact listed
// range.
constexpr double DefaultSensitivity = 8.0;
constexpr std::uint8_t DefaultCoupling = 1;
constexpr double DefaultDcLevel = 1.0;
constexpr std::uint32_t SerialNumber = 470001;
constexpr Hs4CalDate CalibrationDate{17, 3, 2021};
// A capture whose first bytes arrived is completed within this time, or the link is broken.
constexpr int CompletionTimeoutMs = 5000;
// How long send waits for the socket to become writable again after each would-block; if the wait
// runs out, the connection is dropped.
constexpr int SendTimeoutMs = 2000;
// The unsigned midpoint of the raw samples, which toVolt maps to 0 V.
constexpr double RawZero = 32768.0;
// With three channels this is 0b111 = 7, the channelsRead mask that ADC_GetDataCh must reach
// before a capture stops being ready.
constexpr std::uint16_t AllChannelsRead = (1u << Channels) - 1;
// Size by which the receive buffer grows for each recv call in pump.
constexpr std::size_t ReceiveChunk = 1 << 16;

// Held entirely on the driver side: ADC_Start sends only the record length, post samples, sample
// frequency, resolution and sensitivities to the bench; every other field is only stored and read
// back.
struct Settings {
    std::uint32_t recordLength = DefaultRecordLength;
    std::uint32_t postSamples = DefaultRecordLength;
    std::uint32_t sampleFrequency = MaxSampleFrequency;
    std::uint8_t resolution = DefaultResolution;
    double sensitivity[Channels] = {DefaultSensitivity, DefaultSensitivity, DefaultSensitivity};
    std::uint8_t coupling[Channels] = {DefaultCoupling, DefaultCoupling, DefaultCoupling};
    std::uint8_t autoRanging[Channels] = {};
    double dcLevel[Channels] = {DefaultDcLevel, DefaultDcLevel, DefaultDcLevel};
    std::uint8_t triggerSource = 0;
    std::uint8_t triggerMode = 0;
    std::uint8_t triggerModeCh[Channels] = {};
    double triggerLevel[Channels] = {};
    double triggerHysteresis[Channels] = {};
    std::uint16_t transferMode = 0;
    std::uint16_t instrumentConfig = 0;
    std::uint16_t externalClock = 0;
    std::uint8_t measureMode = 0;
    std::uint32_t triggerTimeOut = 0;
};

// The single connection and capture state that every exported function uses, always under mutex.
// armed means an Arm was sent and its capture has not arrived; ready means a capture arrived and
// has not been read out completely.
struct Driver {
    std::mutex mutex;
    int fd = -1;
    Settings settings;
    // Incremented by each ADC_Start, and handle drops any capture that carries another number.
    std::uint32_t sequence = 0;
    bool armed = false;
    bool ready = false;
    // One bit per channel, set by ADC_GetDataCh; it is reset whenever a new capture arrives.
    std::uint16_t channelsRead = 0;
    // Zero until the first capture arrives and again after ExitInstrument; every data getter
    // refuses while it is zero.
    std::uint32_t captureLength = 0;
    std::uint32_t capturePreTrigger = 0;
    std::vector<std::uint16_t> data[Channels];
    // Bytes received but not yet parsed; a message may span several pump calls only within one
    // connection.
    std::vector<char> in;

    ~Driver() { disconnect(); }

    // Also clears armed and the partial input, so that bytes from a later connection can never
    // complete a message begun on this one; ready and the captured data survive.
    void disconnect() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        armed = false;
        in.clear();
    }

    // Returns at once when a connection is already open; otherwise it opens a non-blocking stream
    // socket to the bench path.
    bool connect() {
        if (fd >= 0)
            return true;
        const std::string path = benchwire::defaultSocketPath();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path is copied with its terminating NUL, so it must be strictly shorter than
        // sun_path.
        if (path.size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        // Non-blocking, so that recv in pump returns EAGAIN instead of stalling the caller when
        // nothing has arrived.
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (s < 0)
            return false;
        if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(s);
            return false;
        }
        fd = s;
        return true;
    }

    // Frames the payload behind a header in one buffer and sends until every byte is written. Any
    // failure closes the connection and returns false, so a caller can try connect again.
    bool send(MessageType type, const void* payload, std::uint32_t length) {
        if (fd < 0)
            return false;
        Header header;
        header.type = static_cast<std::uint32_t>(type);
        header.length = length;
        std::vector<char> message(sizeof header + length);
        std::memcpy(message.data(), &header, sizeof header);
        if (length)
            std::memcpy(message.data() + sizeof header, payload, length);
        std::size_t sent = 0;
        while (sent < message.size()) {
            // MSG_NOSIGNAL makes a closed peer show up as an error return instead of a SIGPIPE in
            // the host program.
            const ssize_t n =
                ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            pollfd p{fd, POLLOUT, 0};
            // EINTR retries at once; EAGAIN retries only after poll reports the socket writable
            // within SendTimeoutMs. A zero return, any other error, or a poll timeout all fall
            // through to disconnect.
            if (n < 0 && (errno == EAGAIN || errno == EINTR) &&
                (errno == EINTR || ::poll(&p, 1, SendTimeoutMs) > 0))
                continue;
            disconnect();
            return false;
        }
        return true;
    }

    // Reads what is there; a message that has begun is read to its end.
    void pump() {
        // Drains the socket until it would block, then parses. If a message is left half-received
        // it waits up to CompletionTimeoutMs for more; otherwise it returns without blocking.
        while (fd >= 0) {
            const std::size_t had = in.size();
            // Grows the buffer by one chunk for recv, then shrinks it back to the bytes actually
            // received, so in.size() always counts real data.
            in.resize(had + ReceiveChunk);
            const ssize_t n = ::recv(fd, in.data() + had, ReceiveChunk, 0);
            in.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
            if (n > 0)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            // End of stream or a hard error: whatever complete messages already arrived are still
            // handled before the connection is closed.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                parse();
                disconnect();
                return;
            }
            // Nothing is left half-received, so the would-block means the bench has nothing more
            // to send for now.
            if (!parse())
                return;
            if (!awaitMore())
                return;
        }
    }

    // poll also returns a positive count on hang-up or error; the next recv in pump then sees 0 or
    // an error and disconnects.
    bool awaitMore() {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, CompletionTimeoutMs) > 0)
            return true;
        disconnect(); // a message stopped half-way: the bench is gone or broken
        return false;
    }

    // Handles every complete message; true when an incomplete one remains.
    bool parse() {
        // Walks the complete messages from the front using an offset, then erases the consumed
        // prefix in one step.
        std::size_t used = 0;
        bool incomplete = false;
        while (in.size() - used >= sizeof(Header)) {
            Header h;
            std::memcpy(&h, in.data() + used, sizeof h);
            // A wrong magic or an oversized length means the stream is out of step, and there is
            // no way to find the next header, so all input is dropped along with the connection.
            if (h.magic != benchwire::Magic || h.length > benchwire::MaxPayload) {
                in.clear();
                used = 0;
                disconnect();
                return false;
            }
            if (in.size() - used < sizeof h + h.length) {
                incomplete = true;
                break;
            }
            handle(static_cast<MessageType>(h.type), in.data() + used + sizeof h, h.length);
            used += sizeof h + h.length;
        }
        // Fewer bytes than a header remain, which still counts as a message begun.
        if (!incomplete && in.size() - used > 0)
            incomplete = true; // part of a header
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(used));
        return incomplete;
    }

    // Accepts only Capture messages whose size matches exactly. For example, recordLength 1000
    // gives 2000 bytes per channel, so the payload must be sizeof(CaptureHeader) + 3 × 2000; any
    // other message is ignored.
    void handle(MessageType type, const char* payload, std::size_t length) {
        if (type != MessageType::Capture || length < sizeof(CaptureHeader))
            return;
        CaptureHeader capture;
        std::memcpy(&capture, payload, sizeof capture);
        const std::size_t channelBytes = capture.recordLength * sizeof(std::uint16_t);
        if (capture.channels != Channels || length != sizeof capture + Channels * channelBytes)
            return;
        if (!armed || capture.sequence != sequence)
            return; // a capture for an arming that was aborted since
        const char* p = payload + sizeof capture;
        // Channel data follows the header back to back, channel 1 first.
        for (auto& channel : data) {
            channel.resize(capture.recordLength);
            std::memcpy(channel.data(), p, channelBytes);
            p += channelBytes;
        }
        captureLength = capture.recordLength;
        capturePreTrigger = capture.preTriggerSamples;
        // The arming is consumed, so a second capture carrying the same sequence is ignored.
        armed = false;
        ready = true;
        // Starts a fresh read-out, so each channel has to be read again before this capture stops
        // being ready.
        channelsRead = 0;
    }
};

// Its destructor closes the socket when the library is unloaded.
Driver driver;

// Channel numbers are 1-based, and callers index the arrays with Channel - 1.
bool validChannel(std::uint8_t channel) {
    return channel >= 1 && channel <= Channels;
}

// A setter stores its possibly adjusted value either way, and this status only tells whether the
// request was kept unchanged.
std::uint16_t status(bool ok) {
    return ok ? HS4SIM_OK : HS4SIM_INVALID_VALUE;
}

using Lock = std::lock_guard<std::mutex>;

double nearestSensitivity(double wanted) {
    for (double s : Sensitivities)
        if (wanted <= s)
            return s;
    return Sensitivities[std::size(Sensitivities) - 1];
}

// For example, 10 gives 12 and 20 gives 16.
std::uint8_t supportedResolution(std::uint8_t wanted) {
    for (std::uint8_t r : SupportedResolutions)
        if (wanted <= r)
            return r;
    return SupportedResolutions[std::size(SupportedResolutions) - 1];
}

// For example, with an 8 V range, raw 49152 gives (49152 − 32768) / 32768 × 8 = 4.0 V, and raw 0
// gives −8.0 V.
double toVolt(std::uint16_t raw, double sensitivity) {
    return (raw - RawZero) / RawZero * sensitivity;
}

// Writes what read() returns to out, under the lock.
template <typename T, typename Read> std::uint16_t getValue(T* out, Read read) {
    // The null check runs before the lock is taken, so a bad pointer never touches the driver
    // state.
    if (!out)
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    *out = static_cast<T>(read());
    return HS4SIM_OK;
}

} // namespace

extern "C" {

// The settings and any earlier capture data are kept; only the connection and the ready state are
// reset.
uint16_t InitInstrument(uint16_t) {
    Lock lock(driver.mutex);
    // Always a fresh connection: an older one may lead to a bench that has gone since.
    driver.disconnect();
    driver.ready = false;
    return driver.connect() ? HS4SIM_OK : HS4SIM_NO_INSTRUMENT;
}

// Resets the settings to their defaults and forgets the capture, so the data getters return
// NOT_INITIALIZED until a new capture arrives.
uint16_t ExitInstrument(void) {
    Lock lock(driver.mutex);
    driver.disconnect();
    driver.settings = Settings{};
    driver.ready = false;
    driver.captureLength = 0;
    for (auto& channel : driver.data)
        channel.clear();
    return HS4SIM_OK;
}

uint16_t GetCalibrationDate(struct Hs4CalDate* Date) {
    return getValue(Date, [&] { return CalibrationDate; });
}

uint16_t GetSerialNumber(uint32_t* Serial) {
    return getValue(Serial, [&] { return SerialNumber; });
}

// Uses only constants, so no lock is taken; the static_assert shows that 11 ranges plus the
// closing 0.0 (96 bytes) fit the caller's buffer.
uint16_t GetAvailableSensitivities(double* List) {
    if (!List)
        return HS4SIM_INVALID_VALUE;
    static_assert((std::size(Sensitivities) + 1) * sizeof(double) <= HS4SIM_LIST_BUFFER_BYTES);
    std::copy(std::begin(Sensitivities), std::end(Sensitivities), List);
    List[std::size(Sensitivities)] = 0.0;
    return HS4SIM_OK;
}

uint16_t GetAvailableResolutions(double* List) {
    if (!List)
        return HS4SIM_INVALID_VALUE;
    static_assert((std::size(SupportedResolutions) + 1) * sizeof(double) <=
                  HS4SIM_LIST_BUFFER_BYTES);
    std::copy(std::begin(SupportedResolutions), std::end(SupportedResolutions), List);
    List[std::size(SupportedResolutions)] = 0.0;
    return HS4SIM_OK;
}

uint16_t GetNrChannels(uint16_t* Count) {
    return getValue(Count, [&] { return static_cast<uint16_t>(Channels); });
}

uint16_t GetMaxSampleFrequencyF(double* Frequency) {
    return getValue(Frequency, [&] { return static_cast<double>(MaxSampleFrequency); });
}

uint16_t GetMaxRecordLength(uint32_t* Length) {
    return getValue(Length, [&] { return MaxRecordLength; });
}

// The simulation always reports the DC level as available.
uint16_t GetDCLevelStatus(void) {
    return HS4SIM_OK;
}

// The sequence number is incremented even when the send fails, so any late capture for an earlier
// arming is still dropped.
uint16_t ADC_Start(void) {
    Lock lock(driver.mutex);
    if (!driver.connect())
        return HS4SIM_NO_INSTRUMENT;
    const Settings& s = driver.settings;
    ArmPayload arm;
    arm.sequence = ++driver.sequence;
    arm.recordLength = s.recordLength;
    arm.postSamples = s.postSamples;
    arm.sampleFrequency = s.sampleFrequency;
    arm.resolution = s.resolution;
    std::copy(std::begin(s.sensitivity), std::end(s.sensitivity), arm.sensitivity);
    // Cleared before sending, so a capture that was not yet read is no longer reported once a new
    // arming starts.
    driver.ready = false;
    driver.channelsRead = 0;
    driver.armed = driver.send(MessageType::Arm, &arm, sizeof arm);
    // A failed send has already disconnected, so connect here opens a new connection, and the
    // arming is tried exactly once more.
    if (!driver.armed && driver.connect()) // the bench restarted since: one more try
        driver.armed = driver.send(MessageType::Arm, &arm, sizeof arm);
    return driver.armed ? HS4SIM_OK : HS4SIM_NO_INSTRUMENT;
}

// Reads the socket first, so this call also delivers captures; it reports 1 from arming until the
// capture has been read out.
uint16_t ADC_Running(void) {
    Lock lock(driver.mutex);
    driver.pump();
    return driver.armed || driver.ready ? 1 : 0;
}

// Only an armed driver notifies the bench, and the result of that send is ignored; captureLength
// is kept, so the last data can still be read.
uint16_t ADC_Abort(void) {
    Lock lock(driver.mutex);
    if (driver.armed)
        driver.send(MessageType::Abort, nullptr, 0);
    driver.armed = false;
    driver.ready = false;
    return HS4SIM_OK;
}

uint16_t ADC_ForceTrig(void) {
    Lock lock(driver.mutex);
    if (!driver.armed)
        return HS4SIM_NOT_INITIALIZED;
    return driver.send(MessageType::ForceTrigger, nullptr, 0) ? HS4SIM_OK : HS4SIM_NO_INSTRUMENT;
}

// The simulation has no triggered state of its own: a capture counts as triggered only once its
// data has arrived, so this matches ADC_Ready.
uint16_t ADC_Triggered(void) {
    Lock lock(driver.mutex);
    driver.pump();
    return driver.ready ? 1 : 0;
}

uint16_t ADC_Ready(void) {
    Lock lock(driver.mutex);
    driver.pump();
    return driver.ready ? 1 : 0;
}

// The caller's buffer must hold captureLength samples. For example, reading channels 1 and 3
// leaves the mask at 0b101 = 5, not 7, so the capture remains ready.
uint16_t ADC_GetDataCh(uint8_t Channel, uint16_t* Data) {
    if (!validChannel(Channel) || !Data)
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    if (driver.captureLength == 0)
        return HS4SIM_NOT_INITIALIZED;
    const auto& channel = driver.data[Channel - 1];
    std::copy(channel.begin(), channel.end(), Data);
    if (driver.ready) {
        driver.channelsRead |= static_cast<std::uint16_t>(1u << (Channel - 1));
        // Each capture is reported once: read completely, it is no longer ready.
        if (driver.channelsRead == AllChannelsRead)
            driver.ready = false;
    }
    return HS4SIM_OK;
}

// Converts with the channel's sensitivity setting at the time of the call; it sets no channelsRead
// bit, so reading only volts never clears ready.
uint16_t ADC_GetDataVoltCh(uint8_t Channel, double* Data) {
    if (!validChannel(Channel) || !Data)
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    if (driver.captureLength == 0)
        return HS4SIM_NOT_INITIALIZED;
    const double sensitivity = driver.settings.sensitivity[Channel - 1];
    for (uint16_t raw : driver.data[Channel - 1])
        *Data++ = toVolt(raw, sensitivity);
    return HS4SIM_OK;
}

// The simulated instrument has no digital inputs, so both digital reads always report 0.
uint16_t GetDigitalInputValues(uint16_t* Values) {
    return getValue(Values, [&] { return uint16_t{0}; });
}

uint16_t GetOneDigitalValue(uint16_t, uint16_t* Value) {
    return getValue(Value, [&] { return uint16_t{0}; });
}

uint16_t SetDataReadyCallback(void (*)(void)) {
    return HS4SIM_NOT_SUPPORTED;
}

uint16_t SetDataReadyEvent(void*) {
    return HS4SIM_NOT_SUPPORTED;
}

// Stored and read back only; the bench is never told.
uint16_t SetTransferMode(uint16_t Mode) {
    Lock lock(driver.mutex);
    driver.settings.transferMode = Mode;
    return HS4SIM_OK;
}

uint16_t GetTransferMode(uint16_t* Mode) {
    return getValue(Mode, [&] { return driver.settings.transferMode; });
}

// For example, 10 stores 12 and returns INVALID_VALUE.
uint16_t SetResolution(uint8_t Resolution) {
    Lock lock(driver.mutex);
    driver.settings.resolution = supportedResolution(Resolution);
    return status(driver.settings.resolution == Resolution);
}

uint16_t GetResolution(uint8_t* Resolution) {
    return getValue(Resolution, [&] { return driver.settings.resolution; });
}

uint16_t SetInstrumentConfig(uint16_t Config) {
    Lock lock(driver.mutex);
    driver.settings.instrumentConfig = Config;
    return HS4SIM_OK;
}

uint16_t GetInstrumentConfig(uint16_t* Config) {
    return getValue(Config, [&] { return driver.settings.instrumentConfig; });
}

uint16_t GetMeasureMode(uint8_t* Mode) {
    return getValue(Mode, [&] { return driver.settings.measureMode; });
}

uint16_t SetMeasureMode(uint8_t Mode) {
    Lock lock(driver.mutex);
    driver.settings.measureMode = Mode;
    return HS4SIM_OK;
}

// Returns the value directly rather than a status.
uint32_t GetRecordLength(void) {
    Lock lock(driver.mutex);
    return driver.settings.recordLength;
}

uint16_t SetRecordLength(uint32_t Length) {
    Lock lock(driver.mutex);
    Settings& s = driver.settings;
    // For example, 0 becomes 1, and any length above MaxRecordLength becomes MaxRecordLength;
    // either way the status is INVALID_VALUE.
    s.recordLength = std::clamp<uint32_t>(Length, 1, MaxRecordLength);
    s.postSamples = std::min(s.postSamples, s.recordLength);
    return status(s.recordLength == Length);
}

uint32_t GetPostSamples(void) {
    Lock lock(driver.mutex);
    return driver.settings.postSamples;
}

uint16_t SetPostSamples(uint32_t Samples) {
    Lock lock(driver.mutex);
    Settings& s = driver.settings;
    // Post samples can never exceed the record length, so SetRecordLength must be called first
    // when both grow.
    s.postSamples = std::min(Samples, s.recordLength);
    return status(s.postSamples == Samples);
}

uint16_t GetSampleFrequencyF(double* Frequency) {
    return getValue(Frequency,
                    [&] { return static_cast<double>(driver.settings.sampleFrequency); });
}

uint16_t SetSampleFrequencyF(double* Frequency) {
    // Written as !(>= 1.0) so that NaN is rejected too.
    if (!Frequency || !(*Frequency >= 1.0))
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    const double wanted = *Frequency;
    // The cast truncates toward zero: for example, 1234.7 stores 1234, writes it back and returns
    // INVALID_VALUE; 6e7 stores 5e7.
    driver.settings.sampleFrequency =
        static_cast<uint32_t>(std::min(wanted, static_cast<double>(MaxSampleFrequency)));
    *Frequency = driver.settings.sampleFrequency;
    return status(*Frequency == wanted);
}

uint16_t GetExternalClock(uint16_t* External) {
    return getValue(External, [&] { return driver.settings.externalClock; });
}

uint16_t SetExternalClock(uint16_t External) {
    Lock lock(driver.mutex);
    driver.settings.externalClock = External;
    return HS4SIM_OK;
}

// The channel check runs before getValue, so an invalid channel is reported even when the pointer
// is null.
uint16_t GetSensitivity(uint8_t Channel, double* Sensitivity) {
    if (!validChannel(Channel))
        return HS4SIM_INVALID_VALUE;
    return getValue(Sensitivity, [&] { return driver.settings.sensitivity[Channel - 1]; });
}

uint16_t SetSensitivity(uint8_t Channel, double* Sensitivity) {
    // Rejects zero, negative and NaN sensitivities before taking the lock.
    if (!validChannel(Channel) || !Sensitivity || !(*Sensitivity > 0.0))
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    const double wanted = *Sensitivity;
    driver.settings.sensitivity[Channel - 1] = nearestSensitivity(wanted);
    *Sensitivity = driver.settings.sensitivity[Channel - 1];
    return status(*Sensitivity == wanted);
}

uint16_t GetAutoRanging(uint8_t Channel, uint8_t* AutoRanging) {
    if (!validChannel(Channel))
        return HS4SIM_INVALID_VALUE;
    return getValue(AutoRanging, [&] { return driver.settings.autoRanging[Channel - 1]; });
}

// Auto ranging, coupling, DC level and the trigger settings below are only stored and read back;
// none of them is checked or sent to the bench.
uint16_t SetAutoRanging(uint8_t Channel, uint8_t AutoRanging) {
    if (!validChannel(Channel))
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    driver.settings.autoRanging[Channel - 1] = AutoRanging;
    return HS4SIM_OK;
}

uint16_t GetCoupling(uint8_t Channel, uint8_t* Coupling) {
    if (!validChannel(Channel))
        return HS4SIM_INVALID_VALUE;
    return getValue(Coupling, [&] { return driver.settings.coupling[Channel - 1]; });
}

uint16_t SetCoupling(uint8_t Channel, uint8_t Coupling) {
    if (!validChannel(Channel))
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    driver.settings.coupling[Channel - 1] = Coupling;
    return HS4SIM_OK;
}

uint16_t GetDcLevel(uint8_t Channel, double* Level) {
    if (!validChannel(Channel))
        return HS4SIM_INVALID_VALUE;
    return getValue(Level, [&] { return driver.settings.dcLevel[Channel - 1]; });
}

uint16_t SetDcLevel(uint8_t Channel, double Level) {
    if (!validChannel(Channel))
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    driver.settings.dcLevel[Channel - 1] = Level;
    return HS4SIM_OK;
}

uint16_t GetTriggerSource(uint8_t* Source) {
    return getValue(Source, [&] { return driver.settings.triggerSource; });
}

uint16_t SetTriggerSource(uint8_t Source) {
    Lock lock(driver.mutex);
    driver.settings.triggerSource = Source;
    return HS4SIM_OK;
}

uint16_t GetTriggerMode(uint8_t* Mode) {
    return getValue(Mode, [&] { return driver.settings.triggerMode; });
}

uint16_t SetTriggerMode(uint8_t Mode) {
    Lock lock(driver.mutex);
    driver.settings.triggerMode = Mode;
    return HS4SIM_OK;
}

uint16_t GetTriggerModeCh(uint8_t Channel, uint8_t* Mode) {
    if (!validChannel(Channel))
        return HS4SIM_INVALID_VALUE;
    return getValue(Mode, [&] { return driver.settings.triggerModeCh[Channel - 1]; });
}

uint16_t SetTriggerModeCh(uint8_t Channel, uint8_t Mode) {
    if (!validChannel(Channel))
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    driver.settings.triggerModeCh[Channel - 1] = Mode;
    return HS4SIM_OK;
}

uint16_t GetTriggerLevel(uint8_t Channel, double* Level) {
    if (!validChannel(Channel))
        return HS4SIM_INVALID_VALUE;
    return getValue(Level, [&] { return driver.settings.triggerLevel[Channel - 1]; });
}

uint16_t SetTriggerLevel(uint8_t Channel, double* Level) {
    if (!validChannel(Channel) || !Level)
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    driver.settings.triggerLevel[Channel - 1] = *Level;
    return HS4SIM_OK;
}

uint16_t GetTriggerHys(uint8_t Channel, double* Hysteresis) {
    if (!validChannel(Channel))
        return HS4SIM_INVALID_VALUE;
    return getValue(Hysteresis, [&] { return driver.settings.triggerHysteresis[Channel - 1]; });
}

uint16_t SetTriggerHys(uint8_t Channel, double* Hysteresis) {
    if (!validChannel(Channel) || !Hysteresis)
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    driver.settings.triggerHysteresis[Channel - 1] = *Hysteresis;
    return HS4SIM_OK;
}

// A constant in Hz, so no lock is needed.
uint32_t GetMaxSampleFrequency(void) {
    return MaxSampleFrequency;
}

// The single-value measurements of the real instrument have no counterpart on the bench.
uint16_t StartMeasurement(void) {
    return HS4SIM_NOT_SUPPORTED;
}
uint16_t GetMeasurement(uint8_t, double*) {
    return HS4SIM_NOT_SUPPORTED;
}
uint16_t GetMeasurementRaw(uint8_t, uint16_t*) {
    return HS4SIM_NOT_SUPPORTED;
}
uint16_t GetOneMeasurement(double*, double*) {
    return HS4SIM_NOT_SUPPORTED;
}
uint16_t GetOneMeasurementRaw(uint16_t*, uint16_t*) {
    return HS4SIM_NOT_SUPPORTED;
}
uint16_t GetOneMeasurementRawCh(uint8_t, uint16_t*) {
    return HS4SIM_NOT_SUPPORTED;
}

// Only channels 1 and 2 are copied, and no channelsRead bit is set, so this read never clears
// ready.
uint16_t ADC_GetData(uint16_t* Channel1, uint16_t* Channel2) {
    if (!Channel1 || !Channel2)
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    if (driver.captureLength == 0)
        return HS4SIM_NOT_INITIALIZED;
    std::copy(driver.data[0].begin(), driver.data[0].end(), Channel1);
    std::copy(driver.data[1].begin(), driver.data[1].end(), Channel2);
    return HS4SIM_OK;
}

// Converts with each channel's current sensitivity setting; like ADC_GetData, it leaves the ready
// state unchanged.
uint16_t ADC_GetDataVolt(double* Channel1, double* Channel2) {
    if (!Channel1 || !Channel2)
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    if (driver.captureLength == 0)
        return HS4SIM_NOT_INITIALIZED;
    for (uint16_t raw : driver.data[0])
        *Channel1++ = toVolt(raw, driver.settings.sensitivity[0]);
    for (uint16_t raw : driver.data[1])
        *Channel2++ = toVolt(raw, driver.settings.sensitivity[1]);
    return HS4SIM_OK;
}

uint32_t GetSampleFrequency(void) {
    Lock lock(driver.mutex);
    return driver.settings.sampleFrequency;
}

// The integer form of SetSampleFrequencyF: zero is rejected and values above MaxSampleFrequency
// are lowered to it and written back.
uint16_t SetSampleFrequency(uint32_t* Frequency) {
    if (!Frequency || *Frequency == 0)
        return HS4SIM_INVALID_VALUE;
    Lock lock(driver.mutex);
    const uint32_t wanted = *Frequency;
    driver.settings.sampleFrequency = std::min(wanted, MaxSampleFrequency);
    *Frequency = driver.settings.sampleFrequency;
    return status(*Frequency == wanted);
}

uint16_t GetTriggerTimeOut(uint32_t* TimeOut) {
    return getValue(TimeOut, [&] { return driver.settings.triggerTimeOut; });
}

// Stored only; the bench is never sent a timeout, so a capture waits as long as the bench takes.
uint16_t SetTriggerTimeOut(uint32_t TimeOut) {
    Lock lock(driver.mutex);
    driver.settings.triggerTimeOut = TimeOut;
    return HS4SIM_OK;
}

} // extern "C"
