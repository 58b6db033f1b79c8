#include "qnlib_delay.h"

#include "qninit.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>
#include <utility>

namespace {

constexpr double MicrosecondsPerMillisecond = 1000.0;
// Between passes the wait gives the processor away this long, so timer workers and other
// programs are not starved; short enough to keep sub-millisecond resolution.
constexpr auto PassPause = std::chrono::microseconds(50);

double ticksPerMicrosecond() {
    if (TicksPerMicrosecond > 0.0)
        return TicksPerMicrosecond;
    // Not measured yet: the clock's own resolution.
    using Period = std::chrono::steady_clock::period;
    return static_cast<double>(Period::den) / (static_cast<double>(Period::num) * 1e6);
}

TDelayClock& delayClock() {
    static TDelayClock clock;
    return clock;
}

std::chrono::steady_clock::time_point now() {
    const TDelayClock& clock = delayClock();
    return clock ? clock() : std::chrono::steady_clock::now();
}

} // namespace

TDelayClock SetDelayClock(TDelayClock Clock) {
    return std::exchange(delayClock(), std::move(Clock));
}

void DelayMicroseconds(double Microseconds) {
    const auto start = now();
    const double ticks = ticksPerMicrosecond();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double elapsed = static_cast<double>((now() - start).count()) / ticks;
        if (elapsed > Microseconds)
            return;
        const double remaining = Microseconds - elapsed;
        if (remaining > static_cast<double>(PassPause.count()))
            std::this_thread::sleep_for(PassPause);
        else
            std::this_thread::yield();
    }
}

void Delay(quint16 Milliseconds) {
    if (Milliseconds == 0)
        return;
    DelayMicroseconds(Milliseconds * MicrosecondsPerMillisecond);
}
