// The series in every order in which the device's answers, the captures and the operator's
// commands can reach it: tables of the double press and the held key, and of series stopped and
// started again while a pulse is under way, with what each must give; then every short sequence
// of events, each delivered one after the other and again with events arriving inside the
// series' own messages and pauses. Each run must end with every firing fired or reported,
// nothing left running once the time limits have passed, and a working next start command; and
// each series run must have fired its own steps in order and kept only points of its own pulses.

#include "series_fakes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace seriestest;

namespace {

std::vector<SeriesEvent> events(const std::string& Text) {
    std::vector<SeriesEvent> Result;
    for (char Letter : Text)
        Result.push_back(static_cast<SeriesEvent>(Letter));
    return Result;
}

// Runs every sequence of 1 to MaxLength events from Alphabet, flat and nested, each on a fresh
// series in Mode, and reports the first few that fail. Clearing is "Löschen beim Start".
void expectEverySequenceHolds(qint32 Mode, const std::string& Alphabet, int MaxLength,
                              bool Overflowing = false, bool Clearing = true) {
    int Runs = 0;
    int Failures = 0;
    std::string Report;
    std::vector<SeriesEvent> Sequence;
    const std::function<void()> Extend = [&] {
        if (!Sequence.empty()) {
            for (bool Nested : {false, true}) {
                SeriesEventWorld World(Mode, Overflowing);
                World.view.Controls.loeschenbeimstart = Clearing;
                World.run(Sequence, Nested);
                std::string Failed = World.checkValues();
                if (Failed.empty())
                    Failed = World.check();
                if (Failed.empty())
                    Failed = World.checkValues();
                ++Runs;
                if (!Failed.empty() && ++Failures <= 10)
                    Report += "\n  " + eventText(Sequence) + (Nested ? " nested: " : ": ") + Failed;
            }
        }
        if (static_cast<int>(Sequence.size()) == MaxLength)
            return;
        for (char Letter : Alphabet) {
            Sequence.push_back(static_cast<SeriesEvent>(Letter));
            Extend();
            Sequence.pop_back();
        }
    };
    Extend();
    EXPECT_EQ(Failures, 0) << Failures << " of " << Runs << " runs failed, the first:" << Report;
}

} // namespace

// P press, R press twice (stop and start again), A answer, C capture complete, O poll, L the
// answer's time limit passes, D the capture's time limit passes, E error report, X port lost,
// T pacing tick, U operating parameters sent anew, W start value edited; M the event after it
// comes inside the next message the series shows; K the window arms the oscilloscope (the setup
// closed), V another voltage range, B a switch between the characteristics, Y the pulse length
// edited.
TEST(SeriesOrders, DoublePressAndHeldKeyInManualMode) {
    struct Case {
        const char* Name;
        const char* Events;
        int Pulses;          // "S" sent
        int Points;          // captures evaluated into points
        const char* Message; // part of the one series message expected, or none
    };
    const Case Cases[] = {
        {"second press, first capture read during the second G wait", "PAPCOACO", 2, 2, nullptr},
        {"first capture ready but unread when the second answer comes", "PAPCACO", 2, 2, nullptr},
        {"second answer while the first capture is still coming", "PAPACOCO", 2, 2, nullptr},
        {"second press before the first answer", "PPAACO", 1, 1, nullptr},
        {"device answers one G twice", "PAAPACO", 2, 1, nullptr},
        {"second G never answered", "PAPCOLO", 1, 1, "antwortet nicht"},
        {"second G answered with an error", "PAPCOE", 1, 1, "Fehlermeldung"},
        {"second G answered after its time limit", "PAPCOLOA", 1, 1, "antwortet nicht"},
        {"first capture never comes: the second pulse waits for its limit", "PAPALLLO", 2, 0,
         "keine Messdaten"},
        {"port lost while the second G waits", "PAPXCO", 1, 1, "Keine Verbindung"},
        {"port lost while the second firing waits for the first capture", "PAPAXCO", 1, 1,
         "der Impuls ist verloren"},
        {"error report while nothing is fired", "EPACO", 1, 1, nullptr},
        {"held key, presses faster than the device answers", "PPPAPPCPOPAPCO", 2, 2, nullptr},
        {"held key across the answer's time limit", "PPLPOPAPCO", 1, 1, "antwortet nicht"},
        {"capture completes after it was reported missing", "PADOCO", 1, 0, "keine Messdaten"},
        {"second G answered with an error while the first capture is out", "PAPECO", 1, 1,
         "Fehlermeldung"},
        {"port lost while the first capture is out: its point still comes", "PAXCO", 1, 1, nullptr},
        {"setup closed while the capture is out", "PAKCO", 1, 1, nullptr},
        {"setup closed with the capture ready, not yet polled", "PACKO", 1, 1, nullptr},
        {"setup closed while the second firing waits for the first capture", "PAPAKCOCO", 2, 2,
         nullptr},
        {"setup closed while the second G waits", "PAPKACOCO", 2, 2, nullptr},
        {"another range while the capture is out", "PAVCO", 1, 1, nullptr},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        {
            SeriesEventWorld World(ModeManualShot);
            World.run(events(Row.Events), false);
            EXPECT_EQ(World.device.Sent.count("S"), Row.Pulses);
            EXPECT_EQ(World.view.Points.size(), static_cast<size_t>(Row.Points));
            if (Row.Message == nullptr) {
                EXPECT_TRUE(World.view.Messages.isEmpty())
                    << World.view.Messages.join(" | ").toStdString();
            } else {
                ASSERT_EQ(World.view.Messages.size(), 1)
                    << World.view.Messages.join(" | ").toStdString();
                EXPECT_TRUE(World.view.Messages[0].contains(QString::fromUtf8(Row.Message)))
                    << World.view.Messages[0].toStdString();
            }
            EXPECT_EQ(World.checkValues(), "");
            EXPECT_EQ(World.check(), "");
        }
        // Events that come inside a message or a pause change what the row gives, never that
        // it ends well.
        SeriesEventWorld Nested(ModeManualShot);
        Nested.run(events(Row.Events), true);
        EXPECT_EQ(Nested.checkValues(), "") << "nested";
        EXPECT_EQ(Nested.check(), "") << "nested";
    }
}

namespace {

std::vector<std::pair<qint32, qint32>> setpoints(const std::vector<Pulse>& Pulses) {
    std::vector<std::pair<qint32, qint32>> Result;
    for (const Pulse& P : Pulses)
        Result.emplace_back(P.I, P.UG);
    return Result;
}

std::vector<double> pointCurrents(const std::vector<QPointF>& Points) {
    std::vector<double> Result;
    for (const QPointF& Point : Points)
        Result.push_back(Point.y());
    return Result;
}

const QString NoCapture = QStringLiteral("Nach dem Impuls kamen keine Messdaten vom Oszilloskop.");
const QString SeriesEnded = QStringLiteral("<BR>Messreihe beendet.");
const QString MaxReached10 = QStringLiteral("! Messreihe beendet !<BR>Maximalstrom 10 A erreicht.");
const QString Limit = QStringLiteral(
    "! Messreihe abgebrochen !<BR>Maximalstrom würde beim<BR>nächsten Impuls überschritten");
const QString NoConnection = QStringLiteral("Keine Verbindung zum Gerät.");
const QString PulseLost = QStringLiteral("Keine Verbindung zum Gerät: der Impuls ist verloren.");

} // namespace

// A series stopped, or stopped and started again, while a pulse of it is under way or while its
// stop message is shown; a capture that comes after its series has ended; the start put back or
// a start value edited while a capture is out; the port lost, the oscilloscope armed by the
// window or the pulse length edited while a pulse is out. Each row gives the pulses fired
// (0.1 A, 10 mV), the currents of the points the chart shows at the end (the last run's), the
// series' messages, and the current the read-outs show at the end (-1: none).
TEST(SeriesOrders, EachRunOfASeriesKeepsItsOwnPulses) {
    using Setpoints = std::vector<std::pair<qint32, qint32>>;
    struct Case {
        const char* Name;
        qint32 Mode;
        const char* Events;
        Setpoints Pulses;
        std::vector<double> Points; // A
        QStringList Messages;
        double MaxStrom_A = 1000.0; // A; at 10 A the output series ends at its first pulse
        std::optional<double> Shown = std::nullopt; // A, the read-out; not looked at without
        bool Clearing = true; // "Löschen beim Start": each start clears the points
    };
    constexpr qint32 Output = ModeOutputCharacteristic;
    constexpr qint32 Transfer = ModeTransferCharacteristic;
    // The transfer series' first load current (100 A, target 3 V) is finished by its twelfth
    // pulse, at 11.001 V: eleven pulses evaluated, then the twelfth fired.
    const Setpoints FirstLoadCurrent = {{1000, 1000}, {1000, 1500}, {1000, 1250}, {1000, 1125},
                                        {1000, 1062}, {1000, 1094}, {1000, 1109}, {1000, 1102},
                                        {1000, 1098}, {1000, 1100}, {1000, 1101}, {1000, 1100}};
    std::string TwelfthOut = "P";
    for (int Pulse = 1; Pulse <= 11; ++Pulse)
        TwelfthOut += "TACO";
    TwelfthOut += "TA";
    const std::string StopAtTwelfth = TwelfthOut + "PCO";
    const std::string StopAtTwelfthReady = TwelfthOut + "CPO";
    const std::string LostAtTwelfth = TwelfthOut + "XCO";
    const std::string RestartAtTwelfth = TwelfthOut + "RTACOCOTACO";
    Setpoints RestartedAfterTwelve = FirstLoadCurrent;
    RestartedAfterTwelve.insert(RestartedAfterTwelve.end(), {{1000, 1000}, {1000, 1500}});
    const Case Cases[] = {
        {"stop while the capture is out; the capture comes after",
         Output,
         "PTAPCO",
         {{100, 1500}},
         {10},
         {},
         1000.0,
         10.0},
        {"stop with the capture ready, not yet polled",
         Output,
         "PTACPO",
         {{100, 1500}},
         {10},
         {},
         1000.0,
         10.0},
        {"stop right after the third pulse, its capture held back",
         Output,
         "PTACOTACOTAPCO",
         {{100, 1500}, {200, 1500}, {300, 1500}},
         {10, 20, 30},
         {},
         1000.0,
         30.0},
        {"stop, and the stopped run's capture reaches its maximum",
         Output,
         "PTAPCO",
         {{100, 1500}},
         {10},
         {MaxReached10},
         10.0,
         10.0},
        {"port lost while the capture is out; the capture comes after",
         Output,
         "PTAXCO",
         {{100, 1500}},
         {10},
         {NoConnection + SeriesEnded},
         1000.0,
         10.0},
        {"port lost after the capture came, before the poll",
         Output,
         "PTACXO",
         {{100, 1500}},
         {10},
         {NoConnection + SeriesEnded},
         1000.0,
         10.0},
        {"port lost after the third pulse, its capture held back",
         Output,
         "PTACOTACOTAXCO",
         {{100, 1500}, {200, 1500}, {300, 1500}},
         {10, 20, 30},
         {NoConnection + SeriesEnded},
         1000.0,
         30.0},
        {"port lost while the firing waits for its answer: that pulse is lost",
         Output,
         "PTACOTXA",
         {{100, 1500}},
         {10},
         {PulseLost + SeriesEnded},
         1000.0,
         10.0},
        {"port lost between pulses",
         Output,
         "PTACOXT",
         {{100, 1500}},
         {10},
         {NoConnection + SeriesEnded},
         1000.0,
         10.0},
        {"setup closed while the firing waits for its answer",
         Output,
         "PTKACOTACO",
         {{100, 1500}, {200, 1500}},
         {10, 20},
         {},
         1000.0,
         20.0},
        {"setup closed while the pulse is out",
         Output,
         "PTAKCOTACO",
         {{100, 1500}, {200, 1500}},
         {10, 20},
         {},
         1000.0,
         20.0},
        {"setup closed with the capture ready, not yet polled",
         Output,
         "PTACKOTACO",
         {{100, 1500}, {200, 1500}},
         {10, 20},
         {},
         1000.0,
         20.0},
        {"setup closed twice while the pulse is out",
         Output,
         "PTAKKCOTACO",
         {{100, 1500}, {200, 1500}},
         {10, 20},
         {},
         1000.0,
         20.0},
        {"setup closed while the pulse is out; its capture's time limit passes",
         Output,
         "PTAKDOCOPTACO",
         {{100, 1500}, {100, 1500}},
         {10},
         {NoCapture + SeriesEnded},
         1000.0,
         10.0},
        {"another range while the pulse is out",
         Output,
         "PTAVCOTACO",
         {{100, 1500}, {200, 1500}},
         {10, 20},
         {},
         1000.0,
         20.0},
        {"switch to the transfer characteristic while the pulse is out: its point, then stalled",
         Output,
         "PTABCOT",
         {{100, 1500}},
         {10},
         {},
         1000.0,
         10.0},
        {"pulse length edited while the pulse is out: measured as it was fired",
         Output,
         "PTAYCOTACO",
         {{100, 1500}, {100, 1500}},
         {10, 10},
         {},
         1000.0,
         10.0},
        {"restart while the capture is out; the new run's answer waits for it",
         Output,
         "PTARTACOCOTACO",
         {{100, 1500}, {100, 1500}, {200, 1500}},
         {10, 20},
         {}},
        {"restart; the old capture is read before the new run's first tick",
         Output,
         "PTARCOTACO",
         {{100, 1500}, {100, 1500}},
         {10},
         {}},
        {"the capture's time limit ends the series; the capture comes after",
         Output,
         "PTADOCO",
         {{100, 1500}},
         {},
         {NoCapture + SeriesEnded}},
        {"restart; the old capture never comes, the new run fires after its time limit",
         Output,
         "PTARTADOCOTACO",
         {{100, 1500}, {100, 1500}, {200, 1500}},
         {10, 20},
         {NoCapture}},
        {"stop while the new run's firing waits for the old capture",
         Output,
         "PTARTAPCO",
         {{100, 1500}},
         {},
         {}},
        {"stop while the firing waits for its answer", Output, "PTACOTPA", {{100, 1500}}, {10}, {}},
        {"restart while the firing waits for its answer; the answer comes first",
         Output,
         "PTACOTRATACO",
         {{100, 1500}, {100, 1500}},
         {10},
         {}},
        {"restart while the firing waits for its answer; the new run's tick comes first",
         Output,
         "PTACOTRTACO",
         {{100, 1500}, {100, 1500}},
         {10},
         {}},
        {"parameters sent anew while the capture is out",
         Output,
         "PTAUCOTACO",
         {{100, 1500}, {100, 1500}},
         {10, 10},
         {}},
        {"start value edited while the capture is out",
         Output,
         "PTAWCOTACO",
         {{100, 1500}},
         {10},
         {}},
        {"restart after a step was evaluated: the new run begins at the start value",
         Output,
         "PTACORTACOTACO",
         {{100, 1500}, {100, 1500}, {200, 1500}},
         {10, 20},
         {}},
        {"restart while the stop message of the run before is shown: the new run goes on",
         Output,
         "PTACMROTACO",
         {{100, 1500}, {100, 1500}},
         {10},
         {MaxReached10, MaxReached10, Limit},
         10.0},
        {"transfer: stop while the capture is out; the capture comes after",
         Transfer,
         "PTAPCO",
         {{1000, 1000}},
         {},
         {},
         1000.0,
         100.0},
        {"transfer: port lost while the capture is out; the capture comes after",
         Transfer,
         "PTAXCO",
         {{1000, 1000}},
         {},
         {NoConnection + SeriesEnded},
         1000.0,
         100.0},
        {"transfer: setup closed while the pulse is out",
         Transfer,
         "PTAKCOTACO",
         {{1000, 1000}, {1000, 1500}},
         {},
         {},
         1000.0,
         100.0},
        {"transfer: switch to the output characteristic while the pulse is out",
         Transfer,
         "PTABCOT",
         {{1000, 1000}},
         {},
         {},
         1000.0,
         100.0},
        {"transfer: restart while the first capture is out",
         Transfer,
         "PTARTACOCOTACO",
         {{1000, 1000}, {1000, 1000}, {1000, 1500}},
         {},
         {}},
        {"transfer: restart while the second capture is out",
         Transfer,
         "PTACOTARTACOCOTACO",
         {{1000, 1000}, {1000, 1500}, {1000, 1000}, {1000, 1500}},
         {},
         {}},
        {"transfer: parameters sent anew while the capture is out",
         Transfer,
         "PTAUCOTACOTACO",
         {{1000, 1000}, {1000, 1000}, {1000, 1500}},
         {},
         {}},
        {"transfer: the capture's time limit ends the series; the capture comes after",
         Transfer,
         "PTADOCO",
         {{1000, 1000}},
         {},
         {NoCapture + SeriesEnded}},
        {"transfer: stop while the pulse that finishes a load current is out: its point comes",
         Transfer,
         StopAtTwelfth.c_str(),
         FirstLoadCurrent,
         {100},
         {},
         1000.0,
         100.0},
        {"transfer: stop with the finishing pulse's capture ready, not yet polled",
         Transfer,
         StopAtTwelfthReady.c_str(),
         FirstLoadCurrent,
         {100},
         {},
         1000.0,
         100.0},
        {"transfer: port lost while the pulse that finishes a load current is out",
         Transfer,
         LostAtTwelfth.c_str(),
         FirstLoadCurrent,
         {100},
         {NoConnection + SeriesEnded},
         1000.0,
         100.0},
        {"restart, clearing off: the old capture is read before the new run's first tick",
         Output,
         "PTARCOTACO",
         {{100, 1500}, {100, 1500}},
         {10, 10},
         {},
         1000.0,
         std::nullopt,
         false},
        {"restart, clearing off: the new run's answer waits for the old capture",
         Output,
         "PTARTACOCOTACO",
         {{100, 1500}, {100, 1500}, {200, 1500}},
         {10, 10, 20},
         {},
         1000.0,
         std::nullopt,
         false},
        {"restart, clearing off: the old capture comes between the new run's G and its answer",
         Output,
         "PTARTCOACOTACO",
         {{100, 1500}, {100, 1500}, {200, 1500}},
         {10, 10, 20},
         {},
         1000.0,
         std::nullopt,
         false},
        {"restart: the old capture comes between the new run's G and its answer",
         Output,
         "PTARTCOACOTACO",
         {{100, 1500}, {100, 1500}, {200, 1500}},
         {10, 20},
         {}},
        {"restart, clearing off, with the old capture ready, not yet polled",
         Output,
         "PTACROTACO",
         {{100, 1500}, {100, 1500}},
         {10, 10},
         {},
         1000.0,
         std::nullopt,
         false},
        {"restart with the old capture ready, not yet polled",
         Output,
         "PTACROTACO",
         {{100, 1500}, {100, 1500}},
         {10},
         {}},
        {"restart, clearing off, after the maximum's message: the old point stays",
         Output,
         "PTACMROTACO",
         {{100, 1500}, {100, 1500}},
         {10, 10},
         {MaxReached10, MaxReached10, Limit},
         10.0,
         std::nullopt,
         false},
        {"transfer: restart, clearing off, while the second capture is out: it adds nothing",
         Transfer,
         "PTACOTARTACOCOTACO",
         {{1000, 1000}, {1000, 1500}, {1000, 1000}, {1000, 1500}},
         {},
         {},
         1000.0,
         std::nullopt,
         false},
        {"transfer: restart, clearing off, while the pulse that finishes a load current is out",
         Transfer,
         RestartAtTwelfth.c_str(),
         RestartedAfterTwelve,
         {},
         {},
         1000.0,
         std::nullopt,
         false},
    };
    const auto SetMaximum = [](SeriesEventWorld& World, double Maximum) {
        World.view.Controls.MaxStrom_A = Maximum;
        World.view.Controls.MaxStromText_A = QString::number(Maximum);
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        {
            SeriesEventWorld World(Row.Mode);
            SetMaximum(World, Row.MaxStrom_A);
            World.view.Controls.loeschenbeimstart = Row.Clearing;
            World.run(events(Row.Events), false);
            EXPECT_EQ(setpoints(World.device.Pulses), Row.Pulses);
            EXPECT_EQ(pointCurrents(World.view.Points), Row.Points);
            EXPECT_EQ(World.view.Messages.join(" | ").toStdString(),
                      Row.Messages.join(" | ").toStdString());
            if (Row.Shown) {
                EXPECT_DOUBLE_EQ(World.view.ShownIc, *Row.Shown);
            }
            EXPECT_EQ(World.checkValues(), "");
            EXPECT_EQ(World.check(), "");
            EXPECT_EQ(World.checkValues(), "") << "after the next start";
        }
        SeriesEventWorld Nested(Row.Mode);
        SetMaximum(Nested, Row.MaxStrom_A);
        Nested.view.Controls.loeschenbeimstart = Row.Clearing;
        Nested.run(events(Row.Events), true);
        EXPECT_EQ(Nested.checkValues(), "") << "nested";
        EXPECT_EQ(Nested.check(), "") << "nested";
        EXPECT_EQ(Nested.checkValues(), "") << "nested, after the next start";
    }
}

// The issue's own case: a transfer characteristic stopped and started again while the capture of
// its 15 V pulse is out. The new run bisects from 10 V as a series of its own does and records
// only the points its own bisections found.
TEST(SeriesOrders, TransferSeriesRestartedWhileACaptureIsOutFindsItsOwnPoints) {
    SeriesEventWorld World(ModeTransferCharacteristic);
    World.run(events("PTACOTARTACOCO"), false);
    ASSERT_EQ(World.runs.size(), 2u);
    World.runSeries();
    const TransferPlan Plan = transferPlan(World.view.Controls, 100);
    const std::vector<Pulse> Second(World.device.Pulses.begin() + 2, World.device.Pulses.end());
    EXPECT_EQ(setpoints(Second), setpoints(Plan.Pulses));
    ASSERT_EQ(Plan.Points.size(), 2u);
    ASSERT_EQ(World.view.Points, Plan.Points);
    EXPECT_NEAR(World.view.Points[0].x(), 11.0, 0.01);
    EXPECT_EQ(World.checkValues(), "");
}

TEST(SeriesOrders, EveryShortSequenceInManualMode) {
    expectEverySequenceHolds(ModeManualShot, "PACOLEXD", 5);
}

// Two and three presses with their answers, captures and polls in every interleaving.
TEST(SeriesOrders, EveryInterleavingOfPressesAnswersAndCapturesInManualMode) {
    expectEverySequenceHolds(ModeManualShot, "PACO", 8);
}

// Every shot overflows, so every evaluation shows a message and events come inside it.
TEST(SeriesOrders, EveryInterleavingWithAMessageAtEveryEvaluationInManualMode) {
    expectEverySequenceHolds(ModeManualShot, "PACO", 7, true);
}

// A start command during a series stops it and the next one starts it again, with the pulse in
// flight still evaluated.
TEST(SeriesOrders, EveryShortSequenceInAnOutputSeries) {
    expectEverySequenceHolds(ModeOutputCharacteristic, "PTACOLEX", 5);
}

// Stops, restarts and captures that come after their run has ended, or never, long enough for
// a stale capture to meet the new run's firing.
TEST(SeriesOrders, EveryInterleavingOfRestartsAndLateCapturesInAnOutputSeries) {
    expectEverySequenceHolds(ModeOutputCharacteristic, "PRTACOD", 6);
}

// Without clearing at the start, the capture of a replaced run still gives its point, beside the
// new run's own.
TEST(SeriesOrders, EveryInterleavingOfRestartsAndLateCapturesWithoutClearingInAnOutputSeries) {
    expectEverySequenceHolds(ModeOutputCharacteristic, "PRTACOD", 6, false, false);
}

// Every shot overflows, so every evaluation of the series' own shot shows its stop message, and
// a restart can come inside it.
TEST(SeriesOrders, EveryInterleavingWithAStopMessageAtEveryEvaluationInAnOutputSeries) {
    expectEverySequenceHolds(ModeOutputCharacteristic, "PRTACO", 6, true);
}

// The start put back, or a start value edited, while a pulse is under way.
TEST(SeriesOrders, EveryInterleavingOfEditsInAnOutputSeries) {
    expectEverySequenceHolds(ModeOutputCharacteristic, "PTACOUW", 6);
}

TEST(SeriesOrders, EveryShortSequenceInATransferSeries) {
    expectEverySequenceHolds(ModeTransferCharacteristic, "PTACO", 6);
}

TEST(SeriesOrders, EveryInterleavingOfRestartsAndLateCapturesInATransferSeries) {
    expectEverySequenceHolds(ModeTransferCharacteristic, "PRTACOD", 6);
}

TEST(SeriesOrders, EveryInterleavingOfEditsInATransferSeries) {
    expectEverySequenceHolds(ModeTransferCharacteristic, "PTACOUW", 6);
}

// The window arms the oscilloscope (the setup closed, another voltage range) at every point of a
// manual shot: no arming discards a pulse whose capture is still to come.
TEST(SeriesOrders, EveryInterleavingOfArmingsInManualMode) {
    expectEverySequenceHolds(ModeManualShot, "PACOKV", 5);
}

// Armings, switches of the characteristic and pulse lengths edited while a pulse is out: each
// pulse is evaluated as it was fired, and no arming discards its capture.
TEST(SeriesOrders, EveryInterleavingOfArmingsAndEditsInAnOutputSeries) {
    expectEverySequenceHolds(ModeOutputCharacteristic, "PTACOKBY", 5);
}

TEST(SeriesOrders, EveryInterleavingOfArmingsAndEditsInATransferSeries) {
    expectEverySequenceHolds(ModeTransferCharacteristic, "PTACOKBY", 5);
}
