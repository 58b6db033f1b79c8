/*
 * Test helpers for the bench. BenchProcess starts the bench program on paths inside its own
 * temporary folder, waits for READY and lets a test poll the traffic log. PtyClient exchanges raw
 * bytes with the bench's serial port and splits them into answers ending in "#" CR LF.
 * DriverLibrary points the simulated driver at the bench socket through the environment and loads
 * it with dlopen. The free functions parse and check answer lines and turn raw samples into
 * values.
 */
#include "benchharness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace benchtest {

namespace {
constexpr int StopTimeoutMs = 5000;
constexpr int PollStepMs = 20;
const char* const AnswerEnd = "#\r\n";
constexpr double RawZero = 32768.0;
constexpr double RawSpan = 65535.0;
} // namespace

// Without a usable temporary folder no paths exist, so the bench is not started and failure_ says
// why.
BenchProcess::BenchProcess(const QStringList& extraArguments) {
    if (!dir_.isValid()) {
        failure_ = "no temporary folder";
        return;
    }
    QStringList arguments{"--pty=" + ptyPath(), "--socket=" + socketPath(), "--log=" + logPath(),
                          "--exit-with-parent"};
    arguments += extraArguments;
    process_.setProgram(QString::fromUtf8(TK470_BENCH_PROGRAM));
    process_.setArguments(arguments);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(StartTimeoutMs)) {
        failure_ = "bench did not start: " + process_.errorString();
        return;
    }
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // Reads stdout in 100 ms steps until READY appears, the start timeout passes or the bench
    // exits; output accumulates, so a READY split across reads is still found.
    while (clock.elapsed() < StartTimeoutMs && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(PollStepMs * 5);
        out += process_.readAllStandardOutput();
        if (out.contains("READY")) {
            ready_ = true;
            return;
        }
    }
    // Reached on timeout or exit; the message carries everything the bench printed.
    failure_ = "bench not ready: " + QString::fromUtf8(out + process_.readAllStandardError());
}

BenchProcess::~BenchProcess() {
    // A failed test shows what went over the wire.
    if (::testing::Test::HasFailure()) {
        QFile log(logPath());
        if (log.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "--- bench traffic log ---\n%s--- end ---\n",
                         log.readAll().constData());
    }
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // Terminate first, then kill if the bench has not ended within five seconds.
    if (!process_.waitForFinished(StopTimeoutMs)) {
        process_.kill();
        process_.waitForFinished(StopTimeoutMs);
    }
}

QStringList BenchProcess::logEntries(const QString& kind) const {
    QFile file(logPath());
    QStringList entries;
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QString prefix = kind + ' ';
    // The whole file is reread on each call. A line "CMD A:1" with kind CMD yields "A:1", and a
    // missing file yields no entries.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(prefix.toUtf8()))
            entries << QString::fromUtf8(line.mid(prefix.size()));
    return entries;
}

bool BenchProcess::waitForLog(const QString& kind, const QString& fragment, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // A do-while, so the log is checked at least once, even with a zero timeout.
    do {
        for (const QString& entry : logEntries(kind))
            if (entry.contains(fragment))
                return true;
        QThread::msleep(PollStepMs);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

bool BenchProcess::waitForLogCount(const QString& kind, int count, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (logEntries(kind).size() < count) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(PollStepMs);
    }
    return true;
}

PtyClient::~PtyClient() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool PtyClient::open(const QString& path) {
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    // Raw mode means no echo, no line buffering and no CR/LF translation, so answers arrive byte
    // for byte; the descriptor is nonblocking and poll does the waiting.
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    return ::tcsetattr(fd_, TCSANOW, &tio) == 0;
}

bool PtyClient::send(const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + sent, text.size() - sent);
        // EAGAIN and EINTR retry at once, so a full port is waited on by spinning; any other error
        // fails.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (n > 0)
            sent += static_cast<std::size_t>(n);
    }
    return true;
}

PtyClient::Result PtyClient::readMore(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready == 0)
        return Result::Timeout;
    if (ready < 0)
        return errno == EINTR ? Result::Timeout : Result::Closed;
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        received_.append(buffer, static_cast<std::size_t>(n));
        return Result::Answer;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return Result::Timeout;
    return Result::Closed; // EOF or EIO: the bench closed its end
}

std::string PtyClient::readAnswer(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // Buffered answers are returned before reading more; bytes after the first "#" CR LF stay
        // buffered for the next call.
        if (const auto end = received_.find(AnswerEnd); end != std::string::npos) {
            const std::string answer = received_.substr(0, end + std::strlen(AnswerEnd));
            received_.erase(0, answer.size());
            lastResult_ = Result::Answer;
            return answer;
        }
        // Each wait uses only the time still left, so the whole call stays within timeoutMs.
        const int left = timeoutMs - static_cast<int>(clock.elapsed());
        if (left <= 0) {
            lastResult_ = Result::Timeout;
            return {};
        }
        if (readMore(left) == Result::Closed) {
            lastResult_ = Result::Closed;
            return {};
        }
    }
}

bool PtyClient::waitForClose(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs)
        if (readMore(PollStepMs * 5) == Result::Closed)
            return true;
    return false;
}

DriverLibrary::DriverLibrary(const QString& socketPath) {
    // The driver finds the bench through this variable, read when it connects.
    qputenv("TK470_BENCH_SOCKET", socketPath.toLocal8Bit());
    // Loaded after the variable is set; RTLD_NOW resolves every symbol here, so a missing one
    // fails the load instead of a later call.
    handle_ = ::dlopen(TK470_BENCH_DRIVER, RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        failure_ = QString::fromLocal8Bit(::dlerror());
}

DriverLibrary::~DriverLibrary() {
    if (!handle_)
        return;
    // Leaves no connection or settings behind for the next test in this process.
    if (auto* exitInstrument = get<decltype(ExitInstrument)>("ExitInstrument"))
        exitInstrument();
    ::dlclose(handle_);
}

void* DriverLibrary::symbol(const char* name) const {
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

std::vector<long> answerValues(const std::string& answer) {
    std::vector<long> values;
    const auto hash = answer.find('#');
    // A line without "#" or shorter than two characters gives no values.
    if (answer.size() < 2 || hash == std::string::npos)
        return {};
    // The letter and separator are skipped and the body ends before "#", so "X:12,-3,#" CR LF
    // gives 12 and -3, and "X:#" gives an empty list.
    std::string_view body(answer.data() + 2, hash - 2);
    while (!body.empty()) {
        const auto comma = body.find(',');
        if (comma == std::string_view::npos)
            return {}; // every value carries its comma
        const std::string_view field = body.substr(0, comma);
        long value = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        // An empty field, a non-number or trailing characters such as "12a" empty the whole
        // result.
        if (field.empty() || error != std::errc() || end != field.data() + field.size())
            return {};
        values.push_back(value);
        body.remove_prefix(comma + 1);
    }
    return values;
}

bool isWellFormedAnswer(const std::string& answer, char letter, std::size_t count) {
    const std::string end = AnswerEnd;
    // The first "#" must sit right before CR LF, and the answer must be longer than five
    // characters, so "X:#" CR LF with no values is never well formed.
    return answer.size() > 2 + end.size() && answer[0] == letter &&
           answer.compare(answer.size() - end.size(), end.size(), end) == 0 &&
           answer.find('#') == answer.size() - end.size() && answerValues(answer).size() == count;
}

double rawToValue(std::uint16_t raw, double fullrange, double offset) {
    // Raw 32768 gives the offset. With fullrange 10 and offset 0, raw 65535 gives about 9.9998 and
    // raw 0 about -10.0002.
    return (raw - RawZero) * fullrange * 2.0 / RawSpan + offset;
}

} // namespace benchtest
