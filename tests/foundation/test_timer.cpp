#include "qnlib_delay.h"
#include "thdtimer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <ostream>
#include <string>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

// Timing checks rely on lower bounds (a wait never ends early); upper bounds get wide slack so
// they hold on a loaded machine.
namespace {

constexpr qint64 EarlyTolerance = 5; // rounding of the millisecond clock
constexpr qint64 LateSlack = 700;
constexpr int StarvationLimit = 60000;

// Runs the main thread's message loop for a while, as the program's own loop would.
void runLoop(int Milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(Milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the loop until Done() holds or Limit milliseconds have passed.
template <typename Pred> bool runLoopUntil(Pred Done, int Limit) {
    QElapsedTimer clock;
    clock.start();
    while (!Done()) {
        if (clock.elapsed() > Limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct TickLog {
    QElapsedTimer Clock;
    std::vector<qint64> Starts;
    std::vector<qint64> Ends;
    int Running = 0;
    int MaxRunning = 0;

    TickLog() { Clock.start(); }
    void begin() {
        Starts.push_back(Clock.elapsed());
        MaxRunning = std::max(MaxRunning, ++Running);
    }
    void end() {
        --Running;
        Ends.push_back(Clock.elapsed());
    }
};

} // namespace

TEST(ThreadedTimer, FirstTickComesOneFullIntervalAfterEnabling) {
    constexpr quint32 interval = 1000;
    constexpr int enableAgainAt = 600;
    TickLog ticks;
    TThreadedTimer timer;
    timer.OnTimer = [&] {
        ticks.begin();
        ticks.end();
    };
    timer.setEnabled(true);
    // Enabling an enabled timer must not restart its interval.
    QTimer::singleShot(enableAgainAt, [&] { timer.setEnabled(true); });
    ASSERT_TRUE(runLoopUntil([&] { return !ticks.Starts.empty(); }, interval + 3 * LateSlack));
    timer.setEnabled(false);
    EXPECT_GE(ticks.Starts.front(), qint64(interval) - EarlyTolerance);
    EXPECT_LT(ticks.Starts.front(), qint64(enableAgainAt + interval));
}

TEST(ThreadedTimer, DisabledTimerNeverTicks) {
    int count = 0;
    TThreadedTimer timer;
    timer.setInterval(20);
    timer.OnTimer = [&] { ++count; };
    runLoop(200);
    timer.setEnabled(true);
    timer.setEnabled(false);
    runLoop(200);
    EXPECT_EQ(count, 0);
}

// A slow handler stretches the period and never overlaps with the next tick, whether it blocks
// the main thread or processes messages while it works.
struct SlowHandlerCase {
    const char* Name;
    bool ProcessesMessages;
};

void PrintTo(const SlowHandlerCase& c, std::ostream* os) {
    *os << c.Name;
}

class ThreadedTimerSlowHandler : public ::testing::TestWithParam<SlowHandlerCase> {};

TEST_P(ThreadedTimerSlowHandler, PeriodIsIntervalPlusHandlerTime) {
    constexpr quint32 interval = 100;
    constexpr int handlerTime = 300;
    constexpr std::size_t wanted = 3;
    TickLog ticks;
    TThreadedTimer timer;
    timer.setInterval(interval);
    timer.OnTimer = [&] {
        ticks.begin();
        if (GetParam().ProcessesMessages)
            Delay(handlerTime);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(handlerTime));
        ticks.end();
    };
    timer.setEnabled(true);
    ASSERT_TRUE(runLoopUntil([&] { return ticks.Ends.size() >= wanted; },
                             wanted * (interval + handlerTime) + 3 * LateSlack));
    timer.setEnabled(false);
    EXPECT_EQ(ticks.MaxRunning, 1);
    for (std::size_t i = 1; i < ticks.Starts.size(); ++i) {
        EXPECT_GE(ticks.Starts[i] - ticks.Ends[i - 1], qint64(interval) - EarlyTolerance);
        EXPECT_GE(ticks.Starts[i] - ticks.Starts[i - 1],
                  qint64(interval + handlerTime) - EarlyTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Handlers, ThreadedTimerSlowHandler,
                         ::testing::Values(SlowHandlerCase{"Blocking", false},
                                           SlowHandlerCase{"ProcessingMessages", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ThreadedTimer, FixedRateTickMissedWhileBusyMovesToTheNextStep) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point due{100s};
    struct Case {
        const char* Name;
        Clock::duration Now; // after due
        std::chrono::milliseconds Interval;
        Clock::duration Next; // after due
    };
    for (const Case& Row :
         {Case{"ahead of its moment", -20ms, 55ms, 0ms}, Case{"at its moment", 0ms, 55ms, 0ms},
          Case{"just missed", 1us, 55ms, 55ms}, Case{"missed by exactly a step", 55ms, 55ms, 55ms},
          Case{"several steps missed", 200ms, 55ms, 220ms}, Case{"interval 0", 30ms, 0ms, 30ms}}) {
        EXPECT_EQ(NextFixedRateTick(due, due + Row.Now, Row.Interval) - due, Row.Next) << Row.Name;
    }
}

// With a fixed rate the ticks fall on the steps of Interval counted from enabling: a handler
// shorter than Interval does not push the ticks after it, and one that overruns several steps is
// followed by the first step after it, never by ticks that catch up.
struct FixedRateCase {
    const char* Name;
    quint32 Interval;
    int HandlerTime;
    std::size_t Wanted;
};

void PrintTo(const FixedRateCase& c, std::ostream* os) {
    *os << c.Name;
}

class ThreadedTimerFixedRate : public ::testing::TestWithParam<FixedRateCase> {};

TEST_P(ThreadedTimerFixedRate, TicksStayOnTheStepsCountedFromEnabling) {
    const FixedRateCase& Row = GetParam();
    const qint64 interval = Row.Interval;
    TickLog ticks;
    TThreadedTimer timer;
    timer.setInterval(Row.Interval);
    timer.setFixedRate(true);
    EXPECT_TRUE(timer.FixedRate());
    timer.OnTimer = [&] {
        ticks.begin();
        std::this_thread::sleep_for(std::chrono::milliseconds(Row.HandlerTime));
        ticks.end();
    };
    const qint64 enabledAt = ticks.Clock.elapsed();
    timer.setEnabled(true);
    ASSERT_TRUE(runLoopUntil([&] { return ticks.Ends.size() >= Row.Wanted; },
                             int(Row.Wanted * (interval + Row.HandlerTime) + 3 * LateSlack)));
    timer.setEnabled(false);
    EXPECT_EQ(ticks.MaxRunning, 1);
    EXPECT_GE(ticks.Starts[0] - enabledAt, interval - EarlyTolerance);
    for (std::size_t i = 1; i < ticks.Starts.size(); ++i) {
        const qint64 firstStepAfter =
            enabledAt + (ticks.Ends[i - 1] - enabledAt + interval - 1) / interval * interval;
        EXPECT_GE(ticks.Starts[i], firstStepAfter - EarlyTolerance) << "tick " << i;
    }
    // Counted from the handler's end, the ticks would come Interval + HandlerTime apart.
    if (qint64(Row.HandlerTime) < qint64(Row.Interval)) {
        EXPECT_LT(ticks.Starts[Row.Wanted - 1] - enabledAt,
                  qint64(Row.Wanted) * interval + LateSlack);
    }
}

INSTANTIATE_TEST_SUITE_P(Handlers, ThreadedTimerFixedRate,
                         ::testing::Values(FixedRateCase{"ShorterThanInterval", 500, 250, 6},
                                           FixedRateCase{"OverrunningSeveralSteps", 200, 500, 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

// EnabledAt is the origin of a fixed rate's steps, read by whoever needs to know when the ticks
// fall: it moves when the timer starts counting again, and only then, and the first tick after
// it comes a full Interval later.
struct EnabledAtCase {
    const char* Name;
    void (*Change)(TThreadedTimer&);
    bool Moves;
};

void PrintTo(const EnabledAtCase& c, std::ostream* os) {
    *os << c.Name;
}

class ThreadedTimerEnabledAt : public ::testing::TestWithParam<EnabledAtCase> {};

TEST_P(ThreadedTimerEnabledAt, IsTheMomentTheTimerLastStartedCounting) {
    using Clock = std::chrono::steady_clock;
    constexpr quint32 interval = 300;
    TThreadedTimer timer;
    timer.setInterval(interval);
    timer.setFixedRate(true);
    EXPECT_EQ(timer.EnabledAt(), Clock::time_point{});
    std::vector<Clock::time_point> ticks;
    timer.OnTimer = [&] { ticks.push_back(Clock::now()); };
    const Clock::time_point beforeEnabling = Clock::now();
    timer.setEnabled(true);
    const Clock::time_point enabled = timer.EnabledAt();
    EXPECT_GE(enabled, beforeEnabling);
    EXPECT_LE(enabled, Clock::now());
    // The clock must have moved, so a moved origin can be told from the first one.
    while (Clock::now() <= enabled) {
    }
    const Clock::time_point beforeChange = Clock::now();
    GetParam().Change(timer);
    const Clock::time_point afterChange = Clock::now();
    const Clock::time_point origin = timer.EnabledAt();
    if (GetParam().Moves) {
        EXPECT_GE(origin, beforeChange);
        EXPECT_LE(origin, afterChange);
    } else {
        EXPECT_EQ(origin, enabled);
    }
    ASSERT_TRUE(runLoopUntil([&] { return !ticks.empty(); }, int(interval) + 3 * LateSlack));
    timer.setEnabled(false);
    const Clock::duration step = std::chrono::milliseconds(timer.Interval());
    EXPECT_GE(ticks.front(), origin + step);
    EXPECT_LT(ticks.front(), origin + step + std::chrono::milliseconds(LateSlack));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadedTimerEnabledAt,
    ::testing::Values(EnabledAtCase{"EnabledAgainWhileEnabled",
                                    [](TThreadedTimer& T) { T.setEnabled(true); }, false},
                      EnabledAtCase{"SameInterval",
                                    [](TThreadedTimer& T) { T.setInterval(T.Interval()); }, false},
                      EnabledAtCase{"DisabledAndEnabled",
                                    [](TThreadedTimer& T) {
                                        T.setEnabled(false);
                                        T.setEnabled(true);
                                    },
                                    true},
                      EnabledAtCase{"NewInterval", [](TThreadedTimer& T) { T.setInterval(200); },
                                    true},
                      EnabledAtCase{"FixedRateSwitchedOff",
                                    [](TThreadedTimer& T) { T.setFixedRate(false); }, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// Timer B's tick is handed over while timer A's handler keeps the main thread busy; A's
// handler then disables B (and perhaps enables it again) before the tick is taken.
struct HandedOverCase {
    const char* Name;
    bool EnableAgain;
    int ExpectedRuns;
};

void PrintTo(const HandedOverCase& c, std::ostream* os) {
    *os << c.Name;
}

class ThreadedTimerHandedOverTick : public ::testing::TestWithParam<HandedOverCase> {};

TEST_P(ThreadedTimerHandedOverTick, RunsOnlyWhenEnabledWhenTaken) {
    constexpr quint32 intervalA = 1;
    constexpr quint32 intervalB = 400;
    constexpr int busyA = 1200;
    constexpr int settle = 150;
    int runsB = 0;
    bool handlerAEnded = false;
    TThreadedTimer timerA;
    TThreadedTimer timerB;
    timerA.setInterval(intervalA);
    timerB.setInterval(intervalB);
    timerA.OnTimer = [&] {
        timerA.setEnabled(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(busyA));
        timerB.setEnabled(false);
        if (GetParam().EnableAgain)
            timerB.setEnabled(true);
        handlerAEnded = true;
    };
    timerB.OnTimer = [&] { ++runsB; };
    timerA.setEnabled(true);
    timerB.setEnabled(true);
    ASSERT_TRUE(runLoopUntil([&] { return handlerAEnded; }, busyA + 3 * LateSlack));
    EXPECT_EQ(runsB, 0) << "B ticked before A's handler disabled it";
    // The stale tick is already queued; B's next own tick is a full interval away.
    runLoop(settle);
    EXPECT_EQ(runsB, GetParam().ExpectedRuns);
    timerB.setEnabled(false);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadedTimerHandedOverTick,
                         ::testing::Values(HandedOverCase{"Disabled", false, 0},
                                           HandedOverCase{"DisabledAndEnabledAgain", true, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ThreadedTimer, DisablingAndEnablingInsideItsOwnHandlerRestartsAFullInterval) {
    constexpr quint32 interval = 300;
    constexpr int handlerTime = 100;
    TickLog ticks;
    TThreadedTimer timer;
    timer.setInterval(interval);
    timer.OnTimer = [&] {
        ticks.begin();
        timer.setEnabled(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(handlerTime));
        timer.setEnabled(true);
        ticks.end();
    };
    timer.setEnabled(true);
    ASSERT_TRUE(runLoopUntil([&] { return ticks.Starts.size() >= 2; },
                             2 * (interval + handlerTime) + 3 * LateSlack));
    timer.setEnabled(false);
    EXPECT_EQ(ticks.MaxRunning, 1);
    EXPECT_GE(ticks.Starts[1] - ticks.Ends[0], qint64(interval) - EarlyTolerance);
}

// Writing Interval on a running timer: the same value keeps the running wait, a new one
// restarts with the new value.
struct IntervalChangeCase {
    const char* Name;
    quint32 NewInterval;
    bool Restarts;
};

void PrintTo(const IntervalChangeCase& c, std::ostream* os) {
    *os << c.Name;
}

class ThreadedTimerIntervalChange : public ::testing::TestWithParam<IntervalChangeCase> {};

TEST_P(ThreadedTimerIntervalChange, TakesEffectOnlyWhenDifferent) {
    constexpr quint32 interval = 1000;
    constexpr int changeAt = 700;
    TickLog ticks;
    TThreadedTimer timer;
    timer.setInterval(interval);
    timer.OnTimer = [&] {
        ticks.begin();
        ticks.end();
    };
    timer.setEnabled(true);
    qint64 changedAt = -1;
    QTimer::singleShot(changeAt, [&] {
        changedAt = ticks.Clock.elapsed();
        timer.setInterval(GetParam().NewInterval);
    });
    ASSERT_TRUE(runLoopUntil([&] { return !ticks.Starts.empty(); },
                             changeAt + GetParam().NewInterval + 3 * LateSlack));
    timer.setEnabled(false);
    EXPECT_TRUE(timer.Interval() == GetParam().NewInterval);
    ASSERT_GE(changedAt, 0);
    if (GetParam().Restarts) {
        EXPECT_GE(ticks.Starts.front() - changedAt,
                  qint64(GetParam().NewInterval) - EarlyTolerance);
    } else {
        EXPECT_GE(ticks.Starts.front(), qint64(interval) - EarlyTolerance);
        EXPECT_LT(ticks.Starts.front(), changedAt + qint64(interval));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadedTimerIntervalChange,
                         ::testing::Values(IntervalChangeCase{"SameValue", 1000, false},
                                           IntervalChangeCase{"Shorter", 400, true},
                                           IntervalChangeCase{"Longer", 1200, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ThreadedTimer, ChangingIntervalOfDisabledTimerKeepsItDisabled) {
    int count = 0;
    TThreadedTimer timer;
    timer.OnTimer = [&] { ++count; };
    timer.setInterval(10);
    runLoop(150);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(count, 0);
}

TEST(ThreadedTimer, ExceptionInHandlerIsDiscardedAndTimerGoesOn) {
    constexpr quint32 interval = 200;
    TickLog ticks;
    TThreadedTimer timer;
    timer.setInterval(interval);
    timer.OnTimer = [&] {
        ticks.begin();
        const bool first = ticks.Starts.size() == 1;
        ticks.end();
        if (first)
            throw std::runtime_error("handler failed");
    };
    timer.setEnabled(true);
    ASSERT_TRUE(
        runLoopUntil([&] { return ticks.Starts.size() >= 2; }, 2 * interval + 3 * LateSlack));
    EXPECT_TRUE(timer.Enabled());
    timer.setEnabled(false);
    EXPECT_GE(ticks.Starts[1] - ticks.Ends[0], qint64(interval) - EarlyTolerance);
}

TEST(ThreadedTimer, ZeroIntervalWithAllowZeroTicksBackToBack) {
    constexpr std::size_t wanted = 20;
    TickLog ticks;
    TThreadedTimer timer;
    timer.AllowZero = true;
    timer.setInterval(0);
    timer.OnTimer = [&] {
        ticks.begin();
        ticks.end();
    };
    timer.setEnabled(true);
    EXPECT_TRUE(runLoopUntil([&] { return ticks.Starts.size() >= wanted; }, 3 * LateSlack));
    timer.setEnabled(false);
    EXPECT_EQ(ticks.MaxRunning, 1);
}

TEST(ThreadedTimer, ZeroIntervalWithoutAllowZeroWaitsForAnInterval) {
    constexpr quint32 later = 100;
    constexpr int idleTime = 300;
    TickLog ticks;
    TThreadedTimer timer;
    timer.setInterval(0);
    timer.OnTimer = [&] {
        ticks.begin();
        ticks.end();
    };
    timer.setEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    runLoop(idleTime);
    EXPECT_TRUE(ticks.Starts.empty());

    const qint64 setAt = ticks.Clock.elapsed();
    timer.setInterval(later);
    EXPECT_TRUE(timer.Enabled());
    ASSERT_TRUE(runLoopUntil([&] { return !ticks.Starts.empty(); }, later + 3 * LateSlack));
    timer.setEnabled(false);
    EXPECT_GE(ticks.Starts.front() - setAt, qint64(later) - EarlyTolerance);
}

TEST(ThreadedTimer, DestroyingWhileATickIsHandedOverReturnsWithoutRunningIt) {
    constexpr quint32 interval = 20;
    constexpr int busy = 200;
    int count = 0;
    auto timer = std::make_unique<TThreadedTimer>();
    timer->setInterval(interval);
    timer->OnTimer = [&] { ++count; };
    timer->setEnabled(true);
    ASSERT_TRUE(runLoopUntil([&] { return count >= 2; }, 2 * interval + 3 * LateSlack));
    const int before = count;
    // The main thread is busy, so the worker hands over a tick and waits for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(busy));
    timer.reset();
    runLoop(busy);
    EXPECT_EQ(count, before);
}

TEST(ThreadedTimer, TimerOwnedByAnObjectDiesWithIt) {
    int count = 0;
    auto owner = std::make_unique<QObject>();
    auto* timer = new TThreadedTimer(owner.get());
    timer->setInterval(10);
    timer->OnTimer = [&] { ++count; };
    timer->setEnabled(true);
    ASSERT_TRUE(runLoopUntil([&] { return count >= 1; }, 3 * LateSlack));
    owner.reset();
    const int after = count;
    runLoop(100);
    EXPECT_EQ(count, after);
}

// Policy field of /proc/self/task/<tid>/stat (field 41).
static int countThreadsWithPolicy(int Policy) {
    int found = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name may hold blanks; fields after it start behind the last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        constexpr int policyField = 41 - 3; // fields 1 and 2 precede the list
        if (fields.size() > policyField && fields[policyField].toInt() == Policy)
            ++found;
    }
    return found;
}

TEST(ThreadedTimer, IdlePriorityPutsTheWorkerIntoTheIdleClass) {
    const int before = countThreadsWithPolicy(SCHED_IDLE);
    TThreadedTimer timer;
    timer.setThreadPriority(TThreadPriority::tpIdle);
    EXPECT_EQ(timer.ThreadPriority(), TThreadPriority::tpIdle);
    EXPECT_EQ(countThreadsWithPolicy(SCHED_IDLE), before + 1);
}

// The nice level the system gives thread Tid, read from the system, not from the timer.
static int niceLevelOf(pid_t Tid) {
    errno = 0;
    const int level = getpriority(PRIO_PROCESS, static_cast<id_t>(Tid));
    EXPECT_EQ(errno, 0) << "thread " << Tid;
    return level;
}

// Whether this process may raise a thread above normal (root, or a generous nice limit): tried on
// a thread of its own.
static bool mayRaisePriority() {
    bool raised = false;
    std::thread probe([&raised] {
        const auto tid = static_cast<id_t>(syscall(SYS_gettid));
        raised = setpriority(PRIO_PROCESS, tid, -20) == 0;
    });
    probe.join();
    return raised;
}

struct PriorityCase {
    const char* Name;
    TThreadPriority Priority;
    int Policy;
    std::optional<int> Nice; // none where the class alone decides
};

void PrintTo(const PriorityCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class TimerPriority : public ::testing::TestWithParam<PriorityCase> {};

// Each priority puts the worker thread into its scheduling class and nice level; a raise the
// system refuses leaves the level where it was.
TEST_P(TimerPriority, ReachesItsSchedulingLevel) {
    const PriorityCase& Case = GetParam();
    TThreadedTimer timer;
    const pid_t worker = timer.WorkerThreadId();
    ASSERT_GT(worker, 0);
    ASSERT_NE(worker, static_cast<pid_t>(syscall(SYS_gettid)));
    const int before = niceLevelOf(worker);
    timer.setThreadPriority(Case.Priority);
    EXPECT_EQ(sched_getscheduler(worker), Case.Policy);
    if (Case.Nice) {
        const int expected = *Case.Nice >= before || mayRaisePriority() ? *Case.Nice : before;
        EXPECT_EQ(niceLevelOf(worker), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, TimerPriority,
    ::testing::Values(PriorityCase{"Idle", TThreadPriority::tpIdle, SCHED_IDLE, std::nullopt},
                      PriorityCase{"Lowest", TThreadPriority::tpLowest, SCHED_OTHER, 10},
                      PriorityCase{"Lower", TThreadPriority::tpLower, SCHED_OTHER, 5},
                      PriorityCase{"Normal", TThreadPriority::tpNormal, SCHED_OTHER, 0},
                      PriorityCase{"Higher", TThreadPriority::tpHigher, SCHED_OTHER, -5},
                      PriorityCase{"Highest", TThreadPriority::tpHighest, SCHED_OTHER, -10},
                      PriorityCase{"TimeCritical", TThreadPriority::tpTimeCritical, SCHED_OTHER,
                                   -20}),
    [](const ::testing::TestParamInfo<PriorityCase>& Info) {
        return std::string(Info.param.Name);
    });

// A worker taken out of the idle class again is scheduled as others are.
TEST(ThreadedTimer, LeavingTheIdleClassRestoresTheNormalClass) {
    if (!mayRaisePriority())
        GTEST_SKIP() << "without the right to raise priorities the idle class cannot be left";
    TThreadedTimer timer;
    timer.setThreadPriority(TThreadPriority::tpIdle);
    ASSERT_EQ(sched_getscheduler(timer.WorkerThreadId()), SCHED_IDLE);
    timer.setThreadPriority(TThreadPriority::tpLower);
    EXPECT_EQ(sched_getscheduler(timer.WorkerThreadId()), SCHED_OTHER);
    EXPECT_EQ(niceLevelOf(timer.WorkerThreadId()), 5);
}

TEST(ThreadedTimer, EveryPriorityIsAcceptedAndTheTimerStillTicks) {
    const TThreadPriority all[] = {TThreadPriority::tpIdle,        TThreadPriority::tpLowest,
                                   TThreadPriority::tpLower,       TThreadPriority::tpNormal,
                                   TThreadPriority::tpHigher,      TThreadPriority::tpHighest,
                                   TThreadPriority::tpTimeCritical};
    for (TThreadPriority priority : all) {
        int count = 0;
        TThreadedTimer timer;
        timer.setThreadPriority(priority);
        timer.setInterval(10);
        timer.OnTimer = [&] { ++count; };
        timer.setEnabled(true);
        // An idle-class worker only runs when a core is free, so on a busy machine its ticks
        // can be late by far more than the usual slack; the check is that it ticks at all.
        EXPECT_TRUE(runLoopUntil([&] { return count >= 2; }, StarvationLimit))
            << "priority " << static_cast<int>(priority);
        EXPECT_EQ(timer.ThreadPriority(), priority);
    }
}
