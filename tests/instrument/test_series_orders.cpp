// The series in every order in which the device's answers, the captures and the operator's
// commands can reach it: a table of the double press and the held key with what each must give,
// then every short sequence of events, each delivered one after the other and again with events
// arriving inside the series' own messages and pauses. Each run must end with every firing
// fired or reported, nothing left running once the time limits have passed, and a working next
// start command.

#include "series_fakes.h"

#include <functional>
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
// series in Mode, and reports the first few that fail.
void expectEverySequenceHolds(qint32 Mode, const std::string& Alphabet, int MaxLength,
                              bool Overflowing = false) {
    int Runs = 0;
    int Failures = 0;
    std::string Report;
    std::vector<SeriesEvent> Sequence;
    const std::function<void()> Extend = [&] {
        if (!Sequence.empty()) {
            for (bool Nested : {false, true}) {
                SeriesEventWorld World(Mode, Overflowing);
                World.run(Sequence, Nested);
                const std::string Failed = World.check();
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

// P press, A answer, C capture complete, O poll, L the answer's time limit passes, E error
// report, X port lost, T pacing tick.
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
        {"error report while nothing is fired", "EPACO", 1, 1, nullptr},
        {"held key, presses faster than the device answers", "PPPAPPCPOPAPCO", 2, 2, nullptr},
        {"held key across the answer's time limit", "PPLPOPAPCO", 1, 1, "antwortet nicht"},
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
            EXPECT_EQ(World.check(), "");
        }
        // Events that come inside a message or a pause change what the row gives, never that
        // it ends well.
        SeriesEventWorld Nested(ModeManualShot);
        Nested.run(events(Row.Events), true);
        EXPECT_EQ(Nested.check(), "") << "nested";
    }
}

TEST(SeriesOrders, EveryShortSequenceInManualMode) {
    expectEverySequenceHolds(ModeManualShot, "PACOLEX", 5);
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

TEST(SeriesOrders, EveryShortSequenceInATransferSeries) {
    expectEverySequenceHolds(ModeTransferCharacteristic, "PTACO", 6);
}
