#pragma once

// Runs a piece of a test in a forked child under conditions the test runner itself must not live
// under: a file size limit that makes every write beyond it fail as on a full disk, or an
// unprivileged user for whom a folder's permissions count (tests run as root here and in CI).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace testutil {

struct ChildConditions {
    // Bytes a file may grow to (RLIMIT_FSIZE, with SIGXFSZ ignored so the write fails with EFBIG).
    std::optional<qint64> FileSizeLimit;
    // As root: the child runs as the user "nobody" (uid and gid 65534). Otherwise nothing changes.
    bool Unprivileged = false;
};

// The uid and gid an unprivileged child runs under when the test runs as root.
inline constexpr uid_t UnprivilegedId = 65534;

bool RunningAsRoot();

// Puts the calling process under Conditions; for a child started another way (a QProcess's child
// modifier, before the program it runs takes over). False when a condition could not be applied.
bool ApplyChildConditions(const ChildConditions& Conditions);

// Makes Path reachable and readable for the unprivileged child (mode 0755); false when not.
bool OpenToOthers(const QString& Path);

// Runs Work in a forked child and returns the lines it returned; nullopt when the child did not
// end by itself within the guard time (Error tells how it ended). The child never returns into
// the test runner: it ends with _exit.
std::optional<QStringList> RunInChild(const ChildConditions& Conditions,
                                      const std::function<QStringList()>& Work,
                                      QString* Error = nullptr);

// A child that keeps running until the test kills it: Work gets a descriptor to report on
// (WriteReport) and runs until killed.
class KillableChild {
public:
    KillableChild(const ChildConditions& Conditions, const std::function<void(int ReportFd)>& Work);
    ~KillableChild();
    KillableChild(const KillableChild&) = delete;
    KillableChild& operator=(const KillableChild&) = delete;

    bool Started() const { return pid > 0; }
    // Waits up to TimeoutMs for more reports; returns everything reported so far.
    QByteArray WaitForReports(int TimeoutMs);
    // SIGKILL, then waits for the child's end.
    void Kill();

private:
    pid_t pid = -1;
    int readFd = -1;
    QByteArray reports;
};

// Writes Text to a report descriptor from inside a child.
void WriteReport(int Fd, const QByteArray& Text);

} // namespace testutil
