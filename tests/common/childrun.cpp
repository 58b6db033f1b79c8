/*
 * Runs test work in a forked child, optionally with a file-size limit and with root privileges
 * dropped, and passes results back over a pipe. `RunInChild` runs the work to completion. The
 * child serializes a `QStringList` with `QDataStream` and exits with a code saying where it
 * stopped. The parent reads until end of stream or a 60 s guard, kills a hung child, reaps it and
 * decodes the list. `KillableChild` instead leaves the child running, collects its line-based
 * reports through `WaitForReports`, and kills it on `Kill` or destruction.
 */
#include "childrun.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <chrono>
#include <csignal>

#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testutil {

namespace {

// Guards against a child that hangs; the work itself takes well under a second.
constexpr int GuardMs = 60000;
// Distinct exit codes show in the error text, through `describeStatus`, where the child stopped.
constexpr int ExitConditionsFailed = 120;
constexpr int ExitWorkThrew = 121;
constexpr int ExitWriteFailed = 122;

} // namespace

// Runs in the child before the work. SIGXFSZ is ignored so that exceeding the limit makes a write
// fail instead of killing the process, and soft and hard limits are equal. Groups and gid are
// dropped before the uid, because afterwards the process could no longer change them.
bool ApplyChildConditions(const ChildConditions& Conditions) {
    if (Conditions.FileSizeLimit) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(*Conditions.FileSizeLimit),
                           static_cast<rlim_t>(*Conditions.FileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
    }
    if (Conditions.Unprivileged && ::geteuid() == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedId) != 0 ||
            ::setuid(UnprivilegedId) != 0)
            return false;
    }
    return true;
}

namespace {

// Loops over partial writes and retries on EINTR. A zero-length write or any other error gives
// false.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Reads what arrives on fd within TimeoutMs; false at the end of the stream.
bool readFor(int fd, QByteArray& into, int TimeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        // A passed deadline or a poll timeout returns true, meaning the stream is still open. Only
        // end of stream or a read error returns false.
        if (left <= 0)
            return true;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return true;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into.append(buffer, n);
        // Reports arrive line by line: return once a line is complete.
        if (into.endsWith('\n'))
            return true;
    }
}

// Turns a `waitpid` status into text for the Error out-parameter.
QString describeStatus(int status) {
    if (WIFEXITED(status))
        return QStringLiteral("exit code %1").arg(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return QStringLiteral("signal %1").arg(WTERMSIG(status));
    return QStringLiteral("status %1").arg(status);
}

} // namespace

bool RunningAsRoot() {
    return ::geteuid() == 0;
}

bool OpenToOthers(const QString& Path) {
    return ::chmod(QFile::encodeName(Path).constData(), 0755) == 0;
}

std::optional<QStringList> RunInChild(const ChildConditions& Conditions,
                                      const std::function<QStringList()>& Work, QString* Error) {
    int fds[2];
    if (::pipe(fds) != 0) {
        if (Error)
            *Error = QStringLiteral("no pipe");
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    // The child keeps only the write end. A thrown exception ends in `_exit` with its own code
    // instead of unwinding through state copied from the parent.
    if (pid == 0) {
        ::close(fds[0]);
        if (!ApplyChildConditions(Conditions))
            ::_exit(ExitConditionsFailed);
        QByteArray bytes;
        try {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << Work();
        } catch (...) {
            ::_exit(ExitWorkThrew);
        }
        ::_exit(writeAll(fds[1], bytes) ? 0 : ExitWriteFailed);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        if (Error)
            *Error = QStringLiteral("no fork");
        return std::nullopt;
    }
    QByteArray bytes;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs);
    // Each `readFor` returns after a complete line or a timeout, so this loops until end of stream
    // or the guard deadline. End of stream arrives only because the parent has closed its own copy
    // of the write end.
    bool open = true;
    while (open && std::chrono::steady_clock::now() < until)
        open = readFor(fds[0], bytes, GuardMs);
    ::close(fds[0]);
    // A child still open after the guard is killed. `waitpid` then reaps it either way, so no
    // zombie is left.
    if (open)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal, a non-zero exit code or a hang all yield nullopt, even if bytes arrived.
    if (open || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (Error)
            *Error = open ? QStringLiteral("the child hung") : describeStatus(status);
        return std::nullopt;
    }
    QStringList lines;
    QDataStream in(bytes);
    in >> lines;
    return lines;
}

// The child runs Work with the write end and exits 0 when it returns. readFd is set only when both
// pipe and fork succeed.
KillableChild::KillableChild(const ChildConditions& Conditions,
                             const std::function<void(int ReportFd)>& Work) {
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (!ApplyChildConditions(Conditions))
            ::_exit(ExitConditionsFailed);
        try {
            Work(fds[1]);
        } catch (...) {
            ::_exit(ExitWorkThrew);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return;
    }
    readFd = fds[0];
}

KillableChild::~KillableChild() {
    Kill();
}

// Appends to reports and returns everything received so far, not only the new bytes. At end of
// stream the descriptor is closed, and later calls just return the collected text.
QByteArray KillableChild::WaitForReports(int TimeoutMs) {
    if (readFd >= 0 && !readFor(readFd, reports, TimeoutMs)) {
        ::close(readFd);
        readFd = -1;
    }
    return reports;
}

// Resets pid and readFd to −1, so a second call, including from the destructor, does nothing.
void KillableChild::Kill() {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
    if (readFd >= 0) {
        ::close(readFd);
        readFd = -1;
    }
}

// Failures are ignored. `readFor` returns only at a line end, so each report should end with '\n'.
void WriteReport(int Fd, const QByteArray& Text) {
    writeAll(Fd, Text);
}

} // namespace testutil
