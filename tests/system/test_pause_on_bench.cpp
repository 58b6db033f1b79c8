// The keyboard on the virtual bench: an output characteristic started with the space key, paused
// and resumed with P, fires every pulse of the series once and in order.

#include "bench_window_fixture.h"

#include <QRegularExpression>

#include "tk470_widgets.h"

namespace {

using benchwindow::SeriesMs;
using benchwindow::waitFor;
using TState = TSeriesController::TState;

class KeysOnBench : public benchwindow::BenchWindowTest {
protected:
    // Load currents (0.1 A) of the pulses the bench fired, in order.
    QList<int> firedCurrents() const {
        static const QRegularExpression Current(QStringLiteral("\\bI=(\\d+)"));
        QList<int> Currents;
        for (const QString& Line : bench->logEntries(QStringLiteral("PULSE")))
            Currents << Current.match(Line).captured(1).toInt();
        return Currents;
    }
};

} // namespace

TEST_F(KeysOnBench, OutputSeriesPausedAndResumedWithPFiresEveryPulseOnceInOrder) {
    constexpr int Steps = 5;
    start({QStringLiteral("--deterministic")},
          {QStringLiteral("Betriebsart=1"), QStringLiteral("Gatespannung=15"),
           QStringLiteral("Automatik_StartWert=100"), QStringLiteral("Automatik_IncWert=100"),
           QStringLiteral("Automatik_MaxStrom=500"), QStringLiteral("Automatik_autoinc=ja")});
    // Pacing ticks that found the series paused between two pulses.
    int PausedTicks = 0;
    const auto Tick = window->Progtimer->OnTimer;
    window->Progtimer->OnTimer = [this, &PausedTicks, Tick] {
        if (window->Series.State() == TState::Paused)
            ++PausedTicks;
        Tick();
    };
    // The keys act on the chart; in a text field Space and P would be text.
    window->XYChart->setFocus();

    press(Qt::Key_Space);
    ASSERT_TRUE(window->Series.SeriesRunning);
    ASSERT_TRUE(waitFor([this] { return points() >= 2; }, SeriesMs))
        << points() << " points; " << messages.join(" | ").toStdString();
    press(Qt::Key_P);
    EXPECT_TRUE(window->Series.Paused);
    EXPECT_TRUE(window->Pausenpanel->isVisible());
    EXPECT_TRUE(window->Series.SeriesRunning);

    // The pulse in flight is still evaluated; then the series waits through its pacing ticks
    // without firing.
    ASSERT_TRUE(waitFor([&PausedTicks] { return PausedTicks >= 1; }, SeriesMs))
        << TSeriesController::StateName(window->Series.State()).toStdString();
    const int PulsesAtPause = firedCurrents().size();
    const int PointsAtPause = points();
    EXPECT_EQ(PulsesAtPause, PointsAtPause);
    EXPECT_LT(PulsesAtPause, Steps);
    ASSERT_TRUE(waitFor([&PausedTicks] { return PausedTicks >= 3; }, SeriesMs));
    EXPECT_EQ(firedCurrents().size(), PulsesAtPause);
    EXPECT_EQ(points(), PointsAtPause);
    // Space while paused starts or stops nothing.
    press(Qt::Key_Space);
    EXPECT_TRUE(window->Series.SeriesRunning);

    press(Qt::Key_P);
    EXPECT_FALSE(window->Series.Paused);
    EXPECT_FALSE(window->Pausenpanel->isVisible());
    ASSERT_TRUE(waitFor([this] { return seriesOver() && points() == Steps; }, SeriesMs))
        << points() << " points; " << messages.join(" | ").toStdString();

    ASSERT_TRUE(bench->waitForLogCount(QStringLiteral("PULSE"), Steps));
    EXPECT_EQ(firedCurrents(), (QList<int>{1000, 2000, 3000, 4000, 5000}));
    for (int Index = 0; Index < Steps; ++Index) {
        const double Set = 100.0 * (Index + 1);
        EXPECT_NEAR(point(Index).y(), Set, 0.02 * Set) << Index;
    }
    EXPECT_TRUE(messageContains(QStringLiteral("Maximalstrom würde")))
        << messages.join(" | ").toStdString();
}
