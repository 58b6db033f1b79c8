// The start key pressed twice in quick succession, and held down, on a bench whose device takes
// its time to answer: the second press comes while the first pulse's capture is still out. Every
// parameter request the device gets is followed by exactly one pulse, or is asked again right
// after the setpoint command that overtook it, and no other request goes out; a press that finds
// no pulse under way fires one of its own, one that comes while a pulse is being fired joins it.
// The window keeps firing afterwards, every pulse it fired is evaluated, and an output series run
// after such presses fires all its pulses.

#include "bench_window_fixture.h"

#include <QComboBox>

#include <cstddef>
#include <string>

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
        startCommands = commands().size();
        QObject::connect(link.get(), &TDeviceLink::ParameterAnswerOvertaken,
                         [this] { ++overtakenAnswers; });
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
    // Every parameter request the device got since the start sequence, and how it ended: fired
    // by the pulse that follows it, setpoint commands perhaps between ("G P S"); overtaken by a
    // setpoint command that asks again right after it ("G P G"); or followed by no pulse. A pulse
    // that no request came before is unrequested.
    struct Requests {
        int All = 0;
        int Fired = 0;
        int Overtaken = 0;
        int Unfired = 0;
        int Unrequested = 0;
        std::string Order; // the requests, setpoint commands and pulses in the device's order
    };
    Requests requests() const {
        Requests Count;
        for (const QString& Command : commands().mid(startCommands)) {
            const char Kind = Command.isEmpty() ? '\0' : Command.at(0).toLatin1();
            if (Kind == 'G' || Kind == 'P' || Kind == 'S')
                Count.Order += Kind;
        }
        const std::string& Order = Count.Order;
        const auto Size = static_cast<std::ptrdiff_t>(Order.size());
        for (std::ptrdiff_t Index = 0; Index < Size; ++Index) {
            if (Order[Index] == 'G') {
                std::ptrdiff_t Next = Index + 1;
                while (Next < Size && Order[Next] == 'P')
                    ++Next;
                const char Following = Next < Size ? Order[Next] : '\0';
                ++Count.All;
                if (Following == 'S')
                    ++Count.Fired;
                else if (Following == 'G' && Next > Index + 1)
                    ++Count.Overtaken;
                else
                    ++Count.Unfired;
            } else if (Order[Index] == 'S') {
                std::ptrdiff_t Before = Index - 1;
                while (Before >= 0 && Order[Before] == 'P')
                    --Before;
                if (Before < 0 || Order[Before] != 'G')
                    ++Count.Unrequested;
            }
        }
        return Count;
    }
    // Every "G" the device got is counted: it fired the one pulse that follows it, or a setpoint
    // command overtook it and asked again (the program threw its answer away as overtaken), or
    // the firing ended with a message. No request goes out beyond these.
    void expectEveryRequestFiredOnce() {
        const Requests Count = requests();
        const int Ended = messages.filter(QStringLiteral("Kein Impuls")).size();
        EXPECT_EQ(Count.Unfired, Ended) << Count.Order;
        EXPECT_EQ(Count.Unrequested, 0) << Count.Order;
        EXPECT_EQ(Count.Fired, pulses()) << Count.Order;
        EXPECT_EQ(Count.Overtaken, overtakenAnswers) << Count.Order;
        EXPECT_EQ(Count.All, pulses() + overtakenAnswers + Ended) << Count.Order;
    }
    // Every manual shot that found no pulse under way fired one; the others joined that pulse,
    // and asked the device again only where their setpoints overtook its request.
    void expectAPulseForEveryFiringPress() {
        const Requests Count = requests();
        EXPECT_EQ(pulses(), firing);
        EXPECT_EQ(Count.All - Count.Overtaken, firing) << Count.Order;
    }
    int firing = 0;
    // Commands of the start sequence, before the first press.
    qsizetype startCommands = 0;
    // Parameter answers the program threw away as answers to an overtaken request.
    int overtakenAnswers = 0;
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
