#include "sessionend.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> EndSignals = {SIGTERM, SIGHUP, SIGINT};

// What the handler touches: plain values that need no lock.
std::atomic<int> writeEnd{-1};
std::atomic<int> signalsSeen{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The state of the one installed object, kept for the destructor.
int readEnd = -1;
std::array<struct sigaction, EndSignals.size()> previous{};
std::array<bool, EndSignals.size()> handled{};

extern "C" void onEndSignal(int Signal) {
    const int savedErrno = errno;
    if (signalsSeen.fetch_add(1) > 0) {
        // The end the first signal started does not come to its close: the signal's default
        // ends the process once this handler returns.
        ::signal(Signal, SIG_DFL);
        ::raise(Signal);
    } else {
        const auto byte = static_cast<unsigned char>(Signal);
        [[maybe_unused]] const ssize_t written = ::write(writeEnd.load(), &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TSessionEnd::TSessionEnd(QObject* Parent) : QObject(Parent) {
    if (readEnd >= 0)
        return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    signalsSeen = 0;
    Notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, [this] { readSignal(); });

    struct sigaction action {};
    action.sa_handler = onEndSignal;
    // No handler runs inside another, and the program's own calls do not fail with EINTR.
    sigemptyset(&action.sa_mask);
    for (const int Signal : EndSignals)
        sigaddset(&action.sa_mask, Signal);
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < EndSignals.size(); ++index) {
        struct sigaction found {};
        ::sigaction(EndSignals[index], nullptr, &found);
        handled[index] = found.sa_handler != SIG_IGN;
        if (handled[index])
            ::sigaction(EndSignals[index], &action, &previous[index]);
    }
}

TSessionEnd::~TSessionEnd() {
    if (Notifier == nullptr)
        return;
    for (std::size_t index = 0; index < EndSignals.size(); ++index)
        if (handled[index])
            ::sigaction(EndSignals[index], &previous[index], nullptr);
    delete Notifier;
    ::close(writeEnd.exchange(-1));
    ::close(readEnd);
    readEnd = -1;
    signalsSeen = 0;
}

void TSessionEnd::SetAction(std::function<void()> Action) {
    OnSignal = std::move(Action);
    // A signal that came while there was nothing to run is run as soon as the loop goes on.
    if (FirstSignal != 0 && !ActionRun && OnSignal)
        QMetaObject::invokeMethod(
            this, [this] { runAction(); }, Qt::QueuedConnection);
}

int TSessionEnd::Received() const {
    return FirstSignal;
}

bool TSessionEnd::Installed() const {
    return Notifier != nullptr;
}

void TSessionEnd::readSignal() {
    unsigned char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(readEnd, bytes, sizeof bytes)) > 0 || (count < 0 && errno == EINTR))
        if (count > 0 && FirstSignal == 0)
            FirstSignal = bytes[0];
    if (FirstSignal != 0)
        runAction();
}

void TSessionEnd::runAction() {
    if (ActionRun || !OnSignal)
        return;
    ActionRun = true;
    // A copy: the action may set another one while it runs.
    const std::function<void()> Action = OnSignal;
    Action();
}
