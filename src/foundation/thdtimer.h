#pragma once

// Timer whose interval is measured by a worker thread of its own; every tick is handed to the
// main thread synchronously, so handlers run one at a time on the main thread and may touch
// windows and measurement state freely. The next interval starts only after the handler has
// returned (period = Interval + time until the tick is taken + handler time), unless the timer
// keeps a fixed rate.

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

#include <sys/types.h>

class TThreadedTimer;

// The moment of a fixed-rate tick that was due at Due, seen at Now: Due itself unless it has
// passed, else the first later step of Interval from it. Ticks missed while the previous one was
// being handled are dropped, so they never come back to back to catch up.
std::chrono::steady_clock::time_point NextFixedRateTick(std::chrono::steady_clock::time_point Due,
                                                        std::chrono::steady_clock::time_point Now,
                                                        std::chrono::milliseconds Interval);

// Priorities of the worker thread, from least to most urgent.
enum class TThreadPriority {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

// The worker: waits on its stop event for Interval milliseconds and hands each timed-out wait
// to the main thread. Only TThreadedTimer drives it.
class TTimerThread {
public:
    explicit TTimerThread(TThreadedTimer* Timer);
    ~TTimerThread();
    TTimerThread(const TTimerThread&) = delete;
    TTimerThread& operator=(const TTimerThread&) = delete;

    quint32 Interval() const;
    // Only while paused; the timer disables itself around a change.
    void setInterval(quint32 Value);
    bool FixedRate() const;
    // Only while paused, as Interval.
    void setFixedRate(bool Value);
    std::chrono::steady_clock::time_point EnabledAt() const;

    TThreadPriority Priority() const { return FPriority; }
    // The system's id of the worker thread, under which its scheduling can be seen.
    pid_t ThreadId() const;
    // Best effort: the system may refuse a raise in priority, which is then ignored.
    void setPriority(TThreadPriority Value);

    // Ends the current wait (or the next one) at once and without a tick.
    void SignalStop();
    // Paused: no wait runs and no tick is handed over until Resume.
    void Pause();
    void Resume();
    // Ends the worker; a hand-over that is still waiting for the main thread is abandoned.
    void TerminateAndWait();

private:
    struct State;
    void Execute();

    TThreadedTimer* Timer;
    TThreadPriority FPriority = TThreadPriority::tpNormal;
    std::shared_ptr<State> FState;
};

class TThreadedTimer : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 DefaultInterval = 1000;

    explicit TThreadedTimer(QObject* Owner = nullptr);
    ~TThreadedTimer() override;

    bool Enabled() const { return FEnabled; }
    // Enabling starts a full Interval; enabling an enabled timer changes nothing.
    void setEnabled(bool Value);

    quint32 Interval() const;
    // A different value disables the timer, takes the value and restores Enabled (so a running
    // timer restarts with the new interval); an equal value changes nothing.
    void setInterval(quint32 Value);

    TThreadPriority ThreadPriority() const;
    void setThreadPriority(TThreadPriority Value);
    pid_t WorkerThreadId() const;

    // Off: each interval starts when the handler has returned. On: ticks come every Interval
    // counted from enabling, however long the handlers run; a tick whose moment passed while the
    // previous one was still being handled is dropped. A change restarts a running timer.
    bool FixedRate() const;
    void setFixedRate(bool Value);

    // The steady-clock moment the timer last started counting: its enabling, or the restart by a
    // change of Interval or FixedRate. A fixed rate ticks at this moment + k * Interval
    // (k = 1, 2, ...). The clock's epoch until the timer first runs.
    std::chrono::steady_clock::time_point EnabledAt() const;

    // Whether Interval 0 runs the timer (ticks back to back); otherwise it waits for an interval.
    bool AllowZero = false;
    // Runs on the main thread at each tick; exceptions it lets out are discarded.
    std::function<void()> OnTimer;

private:
    friend class TTimerThread;
    // Takes a handed-over tick on the main thread.
    void DoTimer();
    // Changes the worker's schedule while it is paused, so a running timer counts anew.
    void changePaused(const std::function<void()>& Change);

    bool FEnabled = false;
    bool FDestroying = false;
    std::unique_ptr<TTimerThread> FThread;
};
