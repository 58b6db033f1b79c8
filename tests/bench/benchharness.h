#pragma once

// The bench tests' own small client: starts a bench process on temporary paths, talks to its
// serial port like a terminal program, and loads the simulated driver like the program does.

#include "hs4sim_api.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

namespace benchtest {

// Generous limits: the tests run in parallel on small, loaded machines.
inline constexpr int StartTimeoutMs = 15000;
inline constexpr int AnswerTimeoutMs = 10000;

class BenchProcess {
public:
    explicit BenchProcess(const QStringList& extraArguments = {});
    ~BenchProcess();
    BenchProcess(const BenchProcess&) = delete;
    BenchProcess& operator=(const BenchProcess&) = delete;

    bool ready() const { return ready_; }
    QString failure() const { return failure_; }
    QString ptyPath() const { return dir_.filePath("tk470.pty"); }
    QString socketPath() const { return dir_.filePath("bench.sock"); }
    QString logPath() const { return dir_.filePath("traffic.log"); }
    QString dirPath() const { return dir_.path(); }

    // Texts of the traffic log lines of one kind ("CMD", "ANSWER", "WRITE", "PULSE", ...).
    QStringList logEntries(const QString& kind) const;
    // Waits until the log holds a line of this kind whose text contains the fragment.
    bool waitForLog(const QString& kind, const QString& fragment, int timeoutMs = AnswerTimeoutMs);

    // Waits until the log holds at least count lines of this kind.
    bool waitForLogCount(const QString& kind, int count, int timeoutMs = AnswerTimeoutMs);

private:
    QTemporaryDir dir_;
    QProcess process_;
    bool ready_ = false;
    QString failure_;
};

class PtyClient {
public:
    enum class Result { Answer, Timeout, Closed };

    ~PtyClient();
    bool open(const QString& path);
    bool send(const std::string& text);
    // Next answer through its "#" and CR LF; empty on timeout or when the port closed.
    std::string readAnswer(int timeoutMs = AnswerTimeoutMs);
    Result lastResult() const { return lastResult_; }
    // Reads until the port reports that its other end went away.
    bool waitForClose(int timeoutMs = AnswerTimeoutMs);

private:
    Result readMore(int timeoutMs);

    int fd_ = -1;
    std::string received_;
    Result lastResult_ = Result::Timeout;
};

// The simulated driver, loaded with dlopen and reached only through its exported names.
class DriverLibrary {
public:
    explicit DriverLibrary(const QString& socketPath);
    ~DriverLibrary();
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    QString failure() const { return failure_; }
    void* symbol(const char* name) const;

    template <typename Function> Function* get(const char* name) const {
        return reinterpret_cast<Function*>(symbol(name));
    }

private:
    void* handle_ = nullptr;
    QString failure_;
};

// Field values of an answer line "X:v1,v2,...,#": empty when any field is not a whole number.
std::vector<long> answerValues(const std::string& answer);

// True when the answer is the letter, one more character, count whole numbers each followed by
// a comma, then "#" and CR LF.
bool isWellFormedAnswer(const std::string& answer, char letter, std::size_t count);

// Physical value of a raw sample with a channel's calibration.
double rawToValue(std::uint16_t raw, double fullrange, double offset);

} // namespace benchtest
