// The start key pressed twice in quick succession, and held down, on a bench whose device takes
// its time to answer: the second press comes while the first pulse's capture is still out. Every
// parameter request the device gets is followed by exactly one pulse; a press that finds no pulse
// under way fires one of its own, one that comes while a pulse is being fired joins it. The window
// keeps firing afterwards, every pulse it fired is evaluated, and an output series run after such
// presses fires all its pulses.

#include "bench_window_fixture.h"

#include <QComboBox>

namespace {

using benchwindow::runFor;
using benchwindow::SeriesMs;
using benchwindow::StartMs;
using benchwindow::waitFor;

// The device answers this long after each command, as a slow device does.
const QString AnswerDelay = QStringLiteral("--answer-delay=40");

class PressesOnBench : public benchwindow::BenchWindowTest {
protected:
    void startManual() {
        start({AnswerDelay, QStringLiteral("--deterministic")},
              {QStringLiteral("LastStrom=100"), QStringLiteral("Gatespannung=15"),
               QStringLiteral("Automatik_StartWert=100"), QStringLiteral("Automatik_IncWert=100"),
               QStringLiteral("Automatik_MaxStrom=400"), QStringLiteral("Automatik_autoinc=ja")});
    }
    // The space key where the operator's focus is; a held key repeats it. Counts the manual
    // shots that began a firing of their own, the others joined the firing under way: a press
    // is far enough from the one before when that one's pulse was fired by then.
    void pressSpace(bool Repeated = false) {
        const TRunId Before = window->Series.FiringRun();
        press(Qt::Key_Space, QStringLiteral(" "), Repeated);
        const TRunId After = window->Series.FiringRun();
        if (window->GetBetriebsart() == ModeManualShot && After != NoRun && After != Before)
            ++firing;
    }
    int pulses() const { return bench->logEntries(QStringLiteral("PULSE")).size(); }
    // The parameter requests the device got that count, and the pulses: a "G" that a setpoint
    // command overtook before its answer reached the program is asked again right after that
    // command, and only the later "G" fires ("G P G S"); one answered before ("G P S") fires.
    QStringList requestsAndPulses() const {
        QStringList Order;
        bool AfterSetpoints = false; // a setpoint command came right after a "G"
        for (const QString& Command : commands()) {
            const QString Kind = Command.left(1);
            if (Kind == QLatin1String("P")) {
                AfterSetpoints = Order.value(Order.size() - 1) == QLatin1String("G");
                continue;
            }
            if (Kind == QLatin1String("G") && AfterSetpoints)
                Order.removeLast();
            if (Kind == QLatin1String("G") || Kind == QLatin1String("S")) {
                Order << Kind;
                AfterSetpoints = false;
            }
        }
        return Order;
    }
    // Each "G" the device got is followed by exactly one pulse before the next "G", or by none
    // where the firing ended with a message.
    void expectEveryRequestFiredOnce() {
        const QStringList Order = requestsAndPulses();
        int Requests = 0;
        int Unfired = 0;
        int Unrequested = 0;
        for (qsizetype Index = 0; Index < Order.size(); ++Index) {
            const bool Request = Order[Index] == QLatin1String("G");
            const QString Next = Order.value(Index + 1);
            Requests += Request ? 1 : 0;
            Unfired += Request && Next != QLatin1String("S") ? 1 : 0;
            Unrequested += !Request && Order.value(Index - 1) != QLatin1String("G") ? 1 : 0;
        }
        const int Ended = messages.filter(QStringLiteral("Kein Impuls")).size();
        EXPECT_EQ(Unfired, Ended) << Order.join("").toStdString();
        EXPECT_EQ(Unrequested, 0) << Order.join("").toStdString();
        EXPECT_EQ(pulses(), Requests - Ended);
    }
    // Every manual shot that found no pulse under way fired one; the others joined that pulse.
    void expectAPulseForEveryFiringPress() {
        EXPECT_EQ(pulses(), firing);
        EXPECT_EQ(requestsAndPulses().count(QStringLiteral("G")), firing);
    }
    int firing = 0;
    // Nothing fired or captured is outstanding, and every pulse fired has become a point.
    bool settled() const {
        return window->Series.State() == TSeriesController::TState::Idle &&
               !window->Series.FireShotBusy() && points() == pulses();
    }
    void expectSettled() {
        EXPECT_TRUE(waitFor([this] { return settled(); }, SeriesMs))
            << TSeriesController::StateName(window->Series.State()).toStdString() << ", "
            << pulses() << " pulses, " << points() << " points; "
            << messages.join(" | ").toStdString();
    }
    // One more start command fires a pulse that is evaluated.
    void expectNextPressFires() {
        const int Before = pulses();
        pressSpace();
        EXPECT_TRUE(waitFor([&] { return pulses() == Before + 1 && settled(); }, SeriesMs))
            << pulses() - Before << " new pulses; " << messages.join(" | ").toStdString();
    }
    // An output series from 100 A to 400 A fires its four pulses and ends at its limit.
    void expectOutputSeriesFiresAll() {
        window->EditBetriebsart->setCurrentIndex(ModeOutputCharacteristic);
        const int Before = pulses();
        pressSpace();
        ASSERT_TRUE(window->Series.SeriesRunning);
        const int PointsBefore = points(); // the start may have cleared the points
        EXPECT_TRUE(waitFor([this] { return seriesOver(); }, SeriesMs))
            << messages.join(" | ").toStdString();
        EXPECT_EQ(pulses() - Before, 4);
        EXPECT_EQ(points() - PointsBefore, 4);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.last().contains(QStringLiteral("Maximalstrom würde")))
            << messages.join(" | ").toStdString();
    }
};

} // namespace

TEST_F(PressesOnBench, SecondPressWhileTheFirstCaptureIsOutKeepsTheWindowFiring) {
    startManual();
    for (int Gap : {30, 60, 90, 120, 150}) {
        SCOPED_TRACE(Gap);
        pressSpace();
        runFor(Gap);
        pressSpace();
        expectSettled();
    }
    // Presses far enough apart: the second comes once the first pulse is fired, while its
    // capture may still be out, and fires a pulse of its own.
    for (int Pair = 0; Pair < 3; ++Pair) {
        SCOPED_TRACE(Pair);
        const int Before = pulses();
        pressSpace();
        ASSERT_TRUE(waitFor([&] { return pulses() == Before + 1; }, SeriesMs));
        pressSpace();
        expectSettled();
        EXPECT_EQ(pulses(), Before + 2);
    }
    expectAPulseForEveryFiringPress();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    expectEveryRequestFiredOnce();
    expectNextPressFires();
    expectOutputSeriesFiresAll();
    expectEveryRequestFiredOnce();
}

TEST_F(PressesOnBench, HeldStartKeyBreaksNothing) {
    startManual();
    constexpr int RepeatMs = 30; // a keyboard's usual repeat rate
    constexpr int Repeats = 30;
    pressSpace();
    for (int Repeat = 0; Repeat < Repeats; ++Repeat) {
        runFor(RepeatMs);
        pressSpace(true);
    }
    expectSettled();
    EXPECT_GE(pulses(), 2);
    expectAPulseForEveryFiringPress();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    expectEveryRequestFiredOnce();
    expectNextPressFires();
    expectOutputSeriesFiresAll();
    expectEveryRequestFiredOnce();
}
