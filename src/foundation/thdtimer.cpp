#include "thdtimer.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Nice levels standing in for the lowest to time-critical thread priorities; idle uses the
// scheduler's idle class instead. Raising above normal usually needs privileges and is then
// refused by the system, which leaves the thread at its current level.
constexpr int NiceLowest = 10;
constexpr int NiceLower = 5;
constexpr int NiceNormal = 0;
constexpr int NiceHigher = -5;
constexpr int NiceHighest = -10;
constexpr int NiceTimeCritical = -20;

int niceLevel(TThreadPriority Priority) {
    switch (Priority) {
    case TThreadPriority::tpIdle:
    case TThreadPriority::tpLowest:
        return NiceLowest;
    case TThreadPriority::tpLower:
        return NiceLower;
    case TThreadPriority::tpNormal:
        return NiceNormal;
    case TThreadPriority::tpHigher:
        return NiceHigher;
    case TThreadPriority::tpHighest:
        return NiceHighest;
    case TThreadPriority::tpTimeCritical:
        return NiceTimeCritical;
    }
    return NiceNormal;
}

void applyPriority(pid_t ThreadId, TThreadPriority Priority) {
    sched_param param{};
    param.sched_priority = 0;
    if (Priority == TThreadPriority::tpIdle) {
        if (sched_setscheduler(ThreadId, SCHED_IDLE, &param) == 0)
            return;
    } else {
        // Leaves the idle class when the thread was there before; refused silently otherwise.
        sched_setscheduler(ThreadId, SCHED_OTHER, &param);
    }
    setpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId), niceLevel(Priority));
}

} // namespace

std::chrono::steady_clock::time_point NextFixedRateTick(std::chrono::steady_clock::time_point Due,
                                                        std::chrono::steady_clock::time_point Now,
                                                        std::chrono::milliseconds Interval) {
    if (Due >= Now || Interval.count() <= 0)
        return std::max(Due, Now);
    const std::chrono::steady_clock::duration Step = Interval;
    const auto Missed = (Now - Due + Step - std::chrono::steady_clock::duration(1)) / Step;
    return Due + Missed * Step;
}

// Everything the worker and the main thread share. Held by a shared pointer so a tick that is
// being taken on the main thread can report back even while its timer is being destroyed.
struct TTimerThread::State {
    std::mutex Lock;
    std::condition_variable Changed;
    quint32 Interval = TThreadedTimer::DefaultInterval;
    bool FixedRate = false;
    // When the timer was last enabled: a fixed rate counts from there.
    std::chrono::steady_clock::time_point StartedAt;
    bool Paused = true;
    bool StopSignalled = false;
    bool Terminated = false;
    bool HandOverDone = false;
    pid_t ThreadId = 0;
    std::thread Worker;
};

TTimerThread::TTimerThread(TThreadedTimer* Timer)
    : Timer(Timer), FState(std::make_shared<State>()) {
    FState->Worker = std::thread([this] { Execute(); });
    // The priority is set by thread id, so wait until the worker has told it.
    std::unique_lock lock(FState->Lock);
    FState->Changed.wait(lock, [this] { return FState->ThreadId != 0; });
}

TTimerThread::~TTimerThread() {
    TerminateAndWait();
}

quint32 TTimerThread::Interval() const {
    std::lock_guard lock(FState->Lock);
    return FState->Interval;
}

void TTimerThread::setInterval(quint32 Value) {
    std::lock_guard lock(FState->Lock);
    FState->Interval = Value;
}

bool TTimerThread::FixedRate() const {
    std::lock_guard lock(FState->Lock);
    return FState->FixedRate;
}

void TTimerThread::setFixedRate(bool Value) {
    std::lock_guard lock(FState->Lock);
    FState->FixedRate = Value;
}

std::chrono::steady_clock::time_point TTimerThread::EnabledAt() const {
    std::lock_guard lock(FState->Lock);
    return FState->StartedAt;
}

pid_t TTimerThread::ThreadId() const {
    std::lock_guard lock(FState->Lock);
    return FState->ThreadId;
}

void TTimerThread::setPriority(TThreadPriority Value) {
    FPriority = Value;
    pid_t id;
    {
        std::lock_guard lock(FState->Lock);
        id = FState->ThreadId;
    }
    applyPriority(id, Value);
}

void TTimerThread::SignalStop() {
    std::lock_guard lock(FState->Lock);
    FState->StopSignalled = true;
    FState->StartedAt = std::chrono::steady_clock::now();
    FState->Changed.notify_all();
}

void TTimerThread::Pause() {
    std::lock_guard lock(FState->Lock);
    FState->Paused = true;
    FState->Changed.notify_all();
}

void TTimerThread::Resume() {
    std::lock_guard lock(FState->Lock);
    FState->Paused = false;
    FState->Changed.notify_all();
}

void TTimerThread::TerminateAndWait() {
    {
        std::lock_guard lock(FState->Lock);
        FState->Terminated = true;
        FState->StopSignalled = true;
        FState->Paused = false;
        FState->Changed.notify_all();
    }
    if (FState->Worker.joinable() && FState->Worker.get_id() != std::this_thread::get_id())
        FState->Worker.join();
}

void TTimerThread::Execute() {
    State& s = *FState;
    std::unique_lock lock(s.Lock);
    s.ThreadId = static_cast<pid_t>(syscall(SYS_gettid));
    s.Changed.notify_all();

    // The next tick of a fixed rate.
    std::chrono::steady_clock::time_point due;
    while (!s.Terminated) {
        if (s.Paused) {
            s.Changed.wait(lock, [&s] { return !s.Paused || s.Terminated; });
            continue;
        }
        if (s.StopSignalled) {
            // The stop event resets itself when a wait takes it: that wait ends without a tick.
            s.StopSignalled = false;
            due = s.StartedAt + std::chrono::milliseconds(s.Interval);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        const auto deadline =
            s.FixedRate ? NextFixedRateTick(due, now, std::chrono::milliseconds(s.Interval))
                        : now + std::chrono::milliseconds(s.Interval);
        const bool interrupted = s.Changed.wait_until(
            lock, deadline, [&s] { return s.StopSignalled || s.Paused || s.Terminated; });
        if (interrupted)
            continue;

        // Synchronous hand-over: the next wait starts only after the main thread has run the
        // tick. Posted under the lock, so a destructor that has set Terminated never sees a
        // tick posted after it stopped waiting for one.
        s.HandOverDone = false;
        TThreadedTimer* timer = Timer;
        std::shared_ptr<State> shared = FState;
        QMetaObject::invokeMethod(
            timer,
            [timer, shared] {
                timer->DoTimer();
                std::lock_guard done(shared->Lock);
                shared->HandOverDone = true;
                shared->Changed.notify_all();
            },
            Qt::QueuedConnection);
        s.Changed.wait(lock, [&s] { return s.HandOverDone || s.Terminated; });
        due = deadline + std::chrono::milliseconds(s.Interval);
    }
}

TThreadedTimer::TThreadedTimer(QObject* Owner)
    : QObject(Owner), FThread(std::make_unique<TTimerThread>(this)) {
    FThread->setPriority(TThreadPriority::tpNormal);
}

TThreadedTimer::~TThreadedTimer() {
    FEnabled = false;
    FDestroying = true;
    // The worker abandons a tick it is handing over; the queued tick itself is dropped with
    // this object, so neither side waits for the other.
    FThread->TerminateAndWait();
}

void TThreadedTimer::setEnabled(bool Value) {
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    if (Value) {
        if (FThread->Interval() > 0 || AllowZero) {
            FThread->SignalStop();
            FThread->Resume();
        }
    } else {
        FThread->Pause();
    }
}

quint32 TThreadedTimer::Interval() const {
    return FThread->Interval();
}

void TThreadedTimer::changePaused(const std::function<void()>& Change) {
    const bool wasEnabled = FEnabled;
    setEnabled(false);
    Change();
    setEnabled(wasEnabled);
}

void TThreadedTimer::setInterval(quint32 Value) {
    if (Value != FThread->Interval())
        changePaused([&] { FThread->setInterval(Value); });
}

bool TThreadedTimer::FixedRate() const {
    return FThread->FixedRate();
}

void TThreadedTimer::setFixedRate(bool Value) {
    if (Value != FThread->FixedRate())
        changePaused([&] { FThread->setFixedRate(Value); });
}

std::chrono::steady_clock::time_point TThreadedTimer::EnabledAt() const {
    return FThread->EnabledAt();
}

TThreadPriority TThreadedTimer::ThreadPriority() const {
    return FThread->Priority();
}

void TThreadedTimer::setThreadPriority(TThreadPriority Value) {
    FThread->setPriority(Value);
}

pid_t TThreadedTimer::WorkerThreadId() const {
    return FThread->ThreadId();
}

void TThreadedTimer::DoTimer() {
    if (!FEnabled || FDestroying || !OnTimer)
        return;
    // A copy, so a handler that replaces OnTimer does not destroy the code that is running.
    const std::function<void()> handler = OnTimer;
    try {
        handler();
    } catch (...) {
        // A failing handler must not stop the timer or reach the message loop.
    }
}
