#pragma once

// Waits that keep the windows alive: they process pending events (window input, timer ticks,
// serial data) until the time has passed, so every caller must expect such events to run
// inside the wait, including ones that change what the caller works on. Main thread only;
// a handler running inside a wait may wait again, and the outer wait then lasts at least until
// the inner one has ended.

#include <QtGlobal>

#include <chrono>
#include <functional>

// Returns once strictly more than Microseconds have passed since the call, after processing
// events at least once.
void DelayMicroseconds(double Microseconds);

// DelayMicroseconds(Milliseconds * 1000); 0 returns at once without processing events.
void Delay(quint16 Milliseconds);

// A pause as an object that pauses holds it: Delay unless a test puts in a wait that does not sit
// the time out.
using TWaitFunction = std::function<void(quint16 Milliseconds)>;

// The clock the waits read: the steady clock, unless a test puts in one it steps itself.
using TDelayClock = std::function<std::chrono::steady_clock::time_point()>;
// Installs Clock (an empty one restores the steady clock) and returns the one it replaces.
TDelayClock SetDelayClock(TDelayClock Clock);
