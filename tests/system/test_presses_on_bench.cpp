// The start key pressed twice in quick succession, and held down, on a bench whose device takes
// its time to answer: the second press comes while the first pulse's capture is still out. The
// window keeps firing afterwards, every pulse it fired is evaluated, and an output series run
// after such presses fires all its pulses.

#include "bench_window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>

namespace {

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
    // The space key where the operator's focus is; a held key repeats it.
    void pressSpace(bool Repeated = false) {
        QWidget* Target = window->focusWidget();
        if (Target == nullptr)
            Target = window.get();
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                        Repeated);
        QApplication::sendEvent(Target, &Press);
    }
    // Lets the window and the bench work for a while.
    static void runFor(int Ms) {
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < Ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QThread::msleep(1);
        }
    }
    int pulses() const { return bench->logEntries(QStringLiteral("PULSE")).size(); }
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
    // The pairs each fired one or two pulses, and no press drew a message.
    EXPECT_GE(pulses(), 5);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    expectNextPressFires();
    expectOutputSeriesFiresAll();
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
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    expectNextPressFires();
    expectOutputSeriesFiresAll();
}
