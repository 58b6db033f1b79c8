#include "qnlib_delay.h"
#include "thdtimer.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point Start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - Start).count();
}

// Queues a call on the main thread; it runs only when someone processes events.
void postFlag(bool& Flag) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&Flag] { Flag = true; }, Qt::QueuedConnection);
}

} // namespace

TEST(Delay, ZeroReturnsAtOnceWithoutProcessingEvents) {
    bool ran = false;
    postFlag(ran);
    Delay(0);
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(Delay, OneMillisecondProcessesEventsAndLastsMoreThan1000Microseconds) {
    bool ran = false;
    postFlag(ran);
    const auto start = Clock::now();
    Delay(1);
    EXPECT_GT(microsecondsSince(start), 1000.0);
    EXPECT_TRUE(ran);
}

// Every wait lasts strictly longer than asked and processes events at least once.
class DelayMicrosecondsDuration : public ::testing::TestWithParam<double> {};

TEST_P(DelayMicrosecondsDuration, LastsLongerThanAskedAndProcessesEvents) {
    bool ran = false;
    postFlag(ran);
    const auto start = Clock::now();
    DelayMicroseconds(GetParam());
    EXPECT_GT(microsecondsSince(start), GetParam());
    EXPECT_TRUE(ran);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DelayMicrosecondsDuration,
                         ::testing::Values(1.0, 250.0, 1500.0, 20000.0));

// A clock that moves on by Step at each reading, so where a wait ends is counted in readings and
// does not depend on the machine's load.
class SteppingClock {
public:
    explicit SteppingClock(std::chrono::microseconds Step) : step(Step) {
        previous = SetDelayClock([this] { return Clock::time_point() + step * readings++; });
    }
    ~SteppingClock() { SetDelayClock(previous); }
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;

    // From the first reading to the last.
    double elapsedMicroseconds() const {
        return readings == 0 ? 0.0 : static_cast<double>((readings - 1) * step.count());
    }

private:
    std::chrono::microseconds step;
    qint64 readings = 0;
    TDelayClock previous;
};

struct WaitCase {
    const char* Name;
    double AskedMicroseconds;
    std::chrono::microseconds Step;
    std::function<void()> Wait;
};

void PrintTo(const WaitCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// A wait ends at the first reading of its clock past the time asked: not at a reading that hits
// the time exactly, and not later.
class WaitEnd : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitEnd, EndsAtTheFirstReadingPastTheTimeAsked) {
    const WaitCase& Case = GetParam();
    SteppingClock clock(Case.Step);
    Case.Wait();
    const double step = static_cast<double>(Case.Step.count());
    EXPECT_EQ(clock.elapsedMicroseconds(),
              (std::floor(Case.AskedMicroseconds / step) + 1.0) * step);
}

// A step of 37 µs falls between the times asked, one of 50 µs lands on each of them.
constexpr auto BetweenReadings = std::chrono::microseconds(37);
constexpr auto OnAReading = std::chrono::microseconds(50);

INSTANTIATE_TEST_SUITE_P(
    Lengths, WaitEnd,
    ::testing::Values(
        WaitCase{"Microseconds250", 250.0, BetweenReadings, [] { DelayMicroseconds(250.0); }},
        WaitCase{"Microseconds1500", 1500.0, BetweenReadings, [] { DelayMicroseconds(1500.0); }},
        WaitCase{"Microseconds20000", 20000.0, BetweenReadings, [] { DelayMicroseconds(20000.0); }},
        WaitCase{"Milliseconds1", 1000.0, BetweenReadings, [] { Delay(1); }},
        WaitCase{"Milliseconds20", 20000.0, BetweenReadings, [] { Delay(20); }},
        WaitCase{"Microseconds250OnAReading", 250.0, OnAReading, [] { DelayMicroseconds(250.0); }},
        WaitCase{"Microseconds1500OnAReading", 1500.0, OnAReading,
                 [] { DelayMicroseconds(1500.0); }},
        WaitCase{"Milliseconds1OnAReading", 1000.0, OnAReading, [] { Delay(1); }},
        WaitCase{"Milliseconds20OnAReading", 20000.0, OnAReading, [] { Delay(20); }}),
    [](const ::testing::TestParamInfo<WaitCase>& Info) { return std::string(Info.param.Name); });

// Asked for no time at all, the wait still processes events once.
TEST(Delay, NoTimeOrLessStillProcessesEventsOnce) {
    for (const double asked : {-5.0, 0.0}) {
        bool ran = false;
        postFlag(ran);
        DelayMicroseconds(asked);
        EXPECT_TRUE(ran) << asked;
    }
}

TEST(Delay, TimerTicksRunInsideTheDelay) {
    constexpr quint32 interval = 20;
    constexpr quint16 wait = 400;
    int count = 0;
    TThreadedTimer timer;
    timer.setInterval(interval);
    timer.OnTimer = [&] { ++count; };
    timer.setEnabled(true);
    Delay(wait);
    timer.setEnabled(false);
    EXPECT_GE(count, 3);
}

TEST(Delay, NestedDelayInsideATickEndsBeforeTheOuterOne) {
    constexpr quint32 tickAfter = 10;
    constexpr quint16 inner = 100;
    constexpr quint16 outer = 50;
    const auto start = Clock::now();
    double innerEnded = -1.0;
    TThreadedTimer timer;
    timer.setInterval(tickAfter);
    timer.OnTimer = [&] {
        timer.setEnabled(false);
        Delay(inner);
        innerEnded = microsecondsSince(start);
    };
    timer.setEnabled(true);
    // The tick may come late on a busy machine: wait again until one outer wait has held it.
    double callStart = 0.0;
    double callEnd = 0.0;
    do {
        callStart = microsecondsSince(start);
        Delay(outer);
        callEnd = microsecondsSince(start);
    } while (innerEnded < 0.0);
    EXPECT_GT(innerEnded, (tickAfter + inner) * 1000.0);
    EXPECT_GE(callEnd, innerEnded);
    EXPECT_GT(callEnd - callStart, inner * 1000.0);
}
