// The workbench on the virtual bench, driven in-process as the operator drives it: the window
// starts on its own settings folder, opens the bench's port and the simulated oscilloscope
// driver, and runs manual shots and characteristics; the bench's faults each end with a message
// while the window keeps working.

#include "bench_window_fixture.h"

#include <QRegularExpression>

#include <memory>

#include "igbtmodel.h"
#include "thdtimer.h"
#include "tk470_widgets.h"

namespace {

using TState = TSeriesController::TState;
using benchwindow::SeriesMs;
using benchwindow::StartMs;
using benchwindow::waitFor;

class SeriesOnBench : public benchwindow::BenchWindowTest {};

} // namespace

TEST_F(SeriesOnBench, StartBringsTheInstrumentUpAndArmsTheFirstCapture) {
    start({}, {QStringLiteral("Gatespannung=15")});
    EXPECT_TRUE(hs4->HS4Found);
    EXPECT_TRUE(hs4->DeviceCalibrated);
    // The bench logs what reaches it a moment after the program has written it.
    ASSERT_TRUE(waitFor(
        [this] {
            return commands().size() >= 3 && !bench->logEntries(QStringLiteral("ARM")).isEmpty();
        },
        StartMs))
        << commands().join(", ").toStdString();
    const QStringList Commands = commands();
    EXPECT_EQ(Commands[0], QStringLiteral("V"));
    EXPECT_EQ(Commands[1], QStringLiteral("K"));
    EXPECT_TRUE(Commands[2].startsWith(QStringLiteral("P"))) << Commands[2].toStdString();
    EXPECT_TRUE(Commands[2].endsWith(QStringLiteral(",1500"))) << Commands[2].toStdString();
    EXPECT_EQ(window->StatusLed->Caption(), QStringLiteral("  Aktiv "));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

TEST_F(SeriesOnBench, ManualShotGivesOnePointOnTheModel) {
    start({}, {QStringLiteral("Gatespannung=15"), QStringLiteral("LastStrom=200")});
    window->StartStopSeries();
    ASSERT_TRUE(waitFor([this] { return points() == 1; }, SeriesMs))
        << messages.join(" | ").toStdString();
    const QPointF Point = point(0);
    EXPECT_NEAR(Point.y(), 200.0, 4.0);
    EXPECT_NEAR(Point.x(), igbtVce(model, Point.y(), 15.0), 0.05);
    EXPECT_EQ(bench->logEntries(QStringLiteral("PULSE")).size(), 1);
    // Armed again for the next shot.
    EXPECT_TRUE(waitFor([this] { return window->ScopeStatus == 2; }, StartMs));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

TEST_F(SeriesOnBench, OutputCharacteristicFrom100To600AmperesLiesOnTheModel) {
    start({}, {QStringLiteral("Betriebsart=1"), QStringLiteral("Gatespannung=15"),
               QStringLiteral("Automatik_StartWert=100"), QStringLiteral("Automatik_IncWert=100"),
               QStringLiteral("Automatik_MaxStrom=600"), QStringLiteral("Automatik_autoinc=ja")});
    window->StartStopSeries();
    ASSERT_TRUE(waitFor([this] { return seriesOver() && points() == 6; }, SeriesMs))
        << points() << " points; " << messages.join(" | ").toStdString();
    for (int Index = 0; Index < 6; ++Index) {
        const QPointF Point = point(Index);
        const double Set = 100.0 * (Index + 1);
        EXPECT_NEAR(Point.y(), Set, 0.02 * Set) << Index;
        EXPECT_NEAR(Point.x(), igbtVce(model, Point.y(), 15.0), 0.05) << Index;
    }
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QStringLiteral("Maximalstrom würde")))
        << messages.join(" | ").toStdString();
    EXPECT_EQ(bench->logEntries(QStringLiteral("PULSE")).size(), 6);
}

TEST_F(SeriesOnBench, TransferCharacteristicFindsTheGateVoltageOfTheTarget) {
    start({}, {QStringLiteral("Betriebsart=2"), QStringLiteral("Transfer_StartWert=100"),
               QStringLiteral("Transfer_IncWert=100"), QStringLiteral("Transfer_MaxStrom=200"),
               QStringLiteral("Transfer_Spannung=2,5")});
    window->StartStopSeries();
    ASSERT_TRUE(waitFor([this] { return seriesOver() && points() == 2; }, SeriesMs))
        << points() << " points; " << messages.join(" | ").toStdString();
    for (int Index = 0; Index < 2; ++Index) {
        const QPointF Point = point(Index); // gate voltage, current
        EXPECT_NEAR(Point.y(), 100.0 * (Index + 1), 4.0) << Index;
        EXPECT_NEAR(igbtVce(model, Point.y(), Point.x()), 2.5, 0.1) << Index;
    }
    EXPECT_GE(bench->logEntries(QStringLiteral("PULSE")).size(), 13);
}

// --- faults of the bench ---

namespace {

// A pulse whose "G" gets no usable answer ends with a message that says what the program knows of
// the cause; nothing is fired, and the window fires again at the next start.
struct ParameterAnswerFault {
    const char* Name;
    const char* BenchOption;
    const char* Cause;     // part of the message that names the cause
    QStringList AlsoShown; // further messages, whole
    QStringList NotSaid;   // parts of messages naming other causes
};

void PrintTo(const ParameterAnswerFault& Fault, std::ostream* Out) {
    *Out << Fault.Name;
}

class ParameterAnswerFaultOnBench : public SeriesOnBench,
                                    public ::testing::WithParamInterface<ParameterAnswerFault> {};

} // namespace

TEST_P(ParameterAnswerFaultOnBench, EndsTheShotWithAMessageAndFiresNothing) {
    const ParameterAnswerFault& Fault = GetParam();
    start({QString::fromLatin1(Fault.BenchOption)}, {});
    window->StartStopSeries();
    ASSERT_TRUE(waitFor([&] { return messageContains(Fault.Cause); }, SeriesMs))
        << messages.join(" | ").toStdString();
    for (const QString& Shown : Fault.AlsoShown)
        EXPECT_TRUE(messages.contains(Shown))
            << Shown.toStdString() << ": " << messages.join(" | ").toStdString();
    for (const QString& Other : Fault.NotSaid)
        EXPECT_FALSE(messageContains(Other))
            << Other.toStdString() << ": " << messages.join(" | ").toStdString();
    EXPECT_EQ(window->Series.State(), TState::Idle);
    EXPECT_FALSE(window->Series.FireShotBusy());
    EXPECT_TRUE(bench->logEntries(QStringLiteral("PULSE")).isEmpty());
    EXPECT_FALSE(commands().contains(QStringLiteral("S")));
    // Still working: the next command reaches the device.
    const int Before = commands().size();
    window->StartStopSeries();
    EXPECT_TRUE(waitFor([&] { return commands().size() > Before; }, StartMs));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ParameterAnswerFaultOnBench,
    ::testing::Values(
        ParameterAnswerFault{"NoAnswer",
                             "--no-answer=G",
                             "antwortet nicht",
                             {},
                             {QStringLiteral("nicht lesbar"), QStringLiteral("Fehlermeldung")}},
        ParameterAnswerFault{"ErrorReport",
                             "--error-answer=G3",
                             "Fehlermeldung",
                             {QStringLiteral("E3")},
                             {QStringLiteral("antwortet nicht"), QStringLiteral("nicht lesbar")}},
        // The calibration is the first answer, the answer to the pulse's "G" the second.
        ParameterAnswerFault{"Unreadable",
                             "--garble-answer=2",
                             "nicht lesbar",
                             {},
                             {QStringLiteral("antwortet nicht"), QStringLiteral("Fehlermeldung")}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The notice that follows the device's error report, and takes its place in the one message
// window, names the error as configured, so the operator can still read it.
TEST_F(SeriesOnBench, NoticeAfterAnErrorReportNamesTheDevicesError) {
    start({QStringLiteral("--error-answer=G3")},
          {QStringLiteral("[Fehlercodes]"), QStringLiteral("Fehlertext_3=Übertemperatur")});
    window->StartStopSeries();
    ASSERT_TRUE(waitFor([this] { return messageContains("Fehlermeldung"); }, SeriesMs))
        << messages.join(" | ").toStdString();
    const QStringList Notices = messages.filter(QStringLiteral("Fehlermeldung"));
    ASSERT_EQ(Notices.size(), 1) << messages.join(" | ").toStdString();
    EXPECT_TRUE(Notices[0].contains(QStringLiteral("Fehlermeldung beantwortet (Übertemperatur).")))
        << Notices[0].toStdString();
    EXPECT_TRUE(Notices[0].contains(QStringLiteral("Kein Impuls ausgelöst")))
        << Notices[0].toStdString();
    // The error itself was shown just before.
    const qsizetype Error = messages.indexOf(QStringLiteral("Übertemperatur"));
    EXPECT_GE(Error, 0) << messages.join(" | ").toStdString();
    EXPECT_LT(Error, messages.indexOf(Notices[0]));
}

TEST_F(SeriesOnBench, PortThatCannotBeOpenedAgainIsNamedAsSuch) {
    start({QStringLiteral("--close-after-pulses=1")}, {});
    window->StartStopSeries();
    ASSERT_TRUE(
        waitFor([this] { return messageContains("Verbindung zum Gerät unterbrochen"); }, SeriesMs))
        << messages.join(" | ").toStdString();
    ASSERT_TRUE(waitFor([this] { return window->Series.State() == TState::Idle; }, SeriesMs));
    messages.clear();
    window->StartStopSeries(); // the port is gone: "G" cannot be sent
    ASSERT_TRUE(waitFor([this] { return messageContains("Kein Impuls"); }, SeriesMs))
        << messages.join(" | ").toStdString();
    EXPECT_TRUE(messageContains("ließ sich nicht öffnen")) << messages.join(" | ").toStdString();
    EXPECT_FALSE(messageContains("antwortet nicht")) << messages.join(" | ").toStdString();
    EXPECT_FALSE(window->Series.FireShotBusy());
}

TEST_F(SeriesOnBench, IncompleteCalibrationKeepsTheStartWaitingAndTheWindowUsable) {
    start({QStringLiteral("--short-calibration")}, {}, false);
    // The start repeats its request on the series' clock, which the test moves on; the window's
    // start sequence has not run yet.
    auto Now = std::make_shared<qint64>(0);
    window->Series.Clock = [Now] { return *Now; };
    auto ShortAnswers = std::make_shared<int>(0);
    QObject::connect(link.get(), &TDeviceLink::CalibrationAnswered, window.get(),
                     [ShortAnswers](bool Complete) { *ShortAnswers += Complete ? 0 : 1; });
    ASSERT_TRUE(waitFor([&] { return *ShortAnswers == 1; }, StartMs));
    constexpr int Repeats = 3;
    for (int Repeat = 1; Repeat <= Repeats; ++Repeat) {
        *Now += TSeriesController::CalibrationRepeatMs;
        ASSERT_TRUE(waitFor([&] { return *ShortAnswers == 1 + Repeat; }, StartMs)) << Repeat;
    }
    EXPECT_EQ(commands().count(QStringLiteral("K")), 1 + Repeats);
    // One wait, one message each: the short answer's and the start's own.
    EXPECT_EQ(messages.count(QStringLiteral("Kalibrierwerte unvollständig")), 1)
        << messages.join(" | ").toStdString();
    EXPECT_EQ(messages.filter(QStringLiteral("noch keine Kalibrierwerte")).size(), 1);
    EXPECT_EQ(window->Series.StartPhase(), TSeriesController::TStartPhase::Calibrating);
    window->StartStopSeries();
    // One more request after the start command: once the bench has answered it, whatever the
    // start command sent before it is in the bench's log too.
    *Now += TSeriesController::CalibrationRepeatMs;
    const auto CalibrationAnswers = [this] {
        return bench->logEntries(QStringLiteral("ANSWER"))
            .filter(QRegularExpression(QStringLiteral("^K")))
            .size();
    };
    ASSERT_TRUE(waitFor([&] { return CalibrationAnswers() == 2 + Repeats; }, StartMs))
        << commands().join(", ").toStdString();
    EXPECT_FALSE(commands().contains(QStringLiteral("G"))) << commands().join(", ").toStdString();
    EXPECT_EQ(commands().count(QStringLiteral("K")), 2 + Repeats);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SeriesOnBench, AnswersInPiecesStillGiveTheShot) {
    start({QStringLiteral("--split=3")},
          {QStringLiteral("LastStrom=100"), QStringLiteral("Gatespannung=15")});
    window->StartStopSeries();
    ASSERT_TRUE(waitFor([this] { return points() == 1; }, SeriesMs))
        << messages.join(" | ").toStdString();
    EXPECT_NEAR(point(0).y(), 100.0, 3.0);
}

TEST_F(SeriesOnBench, PortClosedMidSeriesEndsTheSeriesWithAMessage) {
    start({QStringLiteral("--close-after-pulses=2")},
          {QStringLiteral("Betriebsart=1"), QStringLiteral("Gatespannung=15"),
           QStringLiteral("Automatik_StartWert=100"), QStringLiteral("Automatik_IncWert=50"),
           QStringLiteral("Automatik_MaxStrom=600"), QStringLiteral("Automatik_autoinc=ja")});
    window->StartStopSeries();
    ASSERT_TRUE(
        waitFor([this] { return seriesOver() && messageContains("Messreihe beendet"); }, SeriesMs))
        << messages.join(" | ").toStdString();
    EXPECT_TRUE(messageContains("Verbindung zum Gerät unterbrochen"))
        << messages.join(" | ").toStdString();
    EXPECT_LE(points(), 2);
    EXPECT_GE(points(), 1);
}
