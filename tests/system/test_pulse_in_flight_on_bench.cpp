// The pulse in flight on the virtual bench, the oscilloscope's record of one pulse held back:
// a characteristic stopped, or its port lost, right after a pulse keeps that pulse's point (in
// the transfer characteristic, the point of the load current that pulse finishes); a series
// stopped and started again while its first record is out keeps that pulse's point unless the
// start cleared the points; the setup closed, another voltage range or a switch of the
// characteristic while a record is out waits for that record, which gives its point, and the
// series goes on; a pulse length typed while a pulse is out leaves that pulse measured as it was
// fired.

#include "bench_window_fixture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "igbtmodel.h"
#include "tk470_widgets.h"
#include "ufoscopesetup.h"

namespace {

using benchwindow::SeriesMs;
using benchwindow::waitFor;
using TCapture = TSeriesController::TCapture;

// Holds back only the record of the Pulse-th pulse, long enough that the operator's action
// certainly comes while it is out; every other record comes at once.
QString HoldRecord(int Pulse, int Ms = 1500) {
    return QStringLiteral("--delay-capture=%1:%2").arg(Pulse).arg(Ms);
}

// An output characteristic at 100 A steps up to Maximum (A), in the 10 V range.
QStringList OutputSeries(int Maximum = 400) {
    return {QStringLiteral("Betriebsart=1"),
            QStringLiteral("Gatespannung=15"),
            QStringLiteral("Automatik_StartWert=100"),
            QStringLiteral("Automatik_IncWert=100"),
            QStringLiteral("Automatik_MaxStrom=%1").arg(Maximum),
            QStringLiteral("Automatik_autoinc=ja"),
            QStringLiteral("MessbereichV=2")};
}

// A transfer characteristic at 100 A and 200 A for 2.5 V: twelve pulses find the first load
// current's gate voltage.
const QStringList TransferSeries{
    QStringLiteral("Betriebsart=2"), QStringLiteral("Transfer_StartWert=100"),
    QStringLiteral("Transfer_IncWert=100"), QStringLiteral("Transfer_MaxStrom=200"),
    QStringLiteral("Transfer_Spannung=2,5")};
constexpr int PulsesOfTheFirstLoadCurrent = 12;
// Well beyond the pacing of the pulses (Timerdelay 200 ms).
constexpr int NextPulseMs = 600;

class PulseInFlightOnBench : public benchwindow::BenchWindowTest {
protected:
    void startSeries(const QStringList& BenchOptions, const QStringList& Settings,
                     bool Clearing = true) {
        start(BenchOptions, Settings);
        window->loeschenbeimstart->setChecked(Clearing);
        window->Prompts.ShowErrorMessage = [this](const QString& Text) { messages << Text; };
        window->Prompts.ShowInfoMessage = [this](const QString& Text) { messages << Text; };
        window->StartStopSeries();
        ASSERT_TRUE(window->Series.SeriesRunning);
    }
    int pulses() const { return bench->logEntries(QStringLiteral("PULSE")).size(); }
    // Waits until the Count-th pulse has been fired and its record is still out.
    void waitForPulseOut(int Count) {
        ASSERT_TRUE(waitFor([this, Count] { return pulses() == Count; }, SeriesMs))
            << messages.join(" | ").toStdString();
        ASSERT_EQ(window->Series.CaptureState(), TCapture::Armed) << "the record came already";
    }
    // Every point on the model at its step's current: 100, 200, ... A at 15 V gate voltage.
    void expectSteps(int Count) {
        ASSERT_EQ(points(), Count) << messages.join(" | ").toStdString();
        for (int Index = 0; Index < Count; ++Index) {
            const double Set = 100.0 * (Index + 1);
            EXPECT_NEAR(point(Index).y(), Set, 0.02 * Set) << Index;
            EXPECT_NEAR(point(Index).x(), igbtVce(model, point(Index).y(), 15.0), 0.05) << Index;
        }
    }
    bool recordTaken() const { return window->Series.CaptureState() == TCapture::None; }
    void stopAtTheFinishingPulse(bool PortCloses);
    void restartWhileTheFirstRecordIsOut(bool Clearing, const std::vector<double>& Currents);
    // The load current of every pulse the bench fired, in 0.1 A.
    std::vector<int> pulseCurrents() const {
        static const QRegularExpression Current(QStringLiteral(" I=(\\d+) "));
        std::vector<int> Currents;
        for (const QString& Entry : bench->logEntries(QStringLiteral("PULSE")))
            Currents.push_back(Current.match(Entry).captured(1).toInt());
        return Currents;
    }
};

} // namespace

TEST_F(PulseInFlightOnBench, StopRightAfterTheThirdPulseKeepsItsPoint) {
    startSeries({QStringLiteral("--deterministic"), HoldRecord(3)}, OutputSeries());
    waitForPulseOut(3);
    press(Qt::Key_Space, QStringLiteral(" "));
    ASSERT_FALSE(window->Series.SeriesRunning);
    ASSERT_TRUE(waitFor([this] { return recordTaken(); }, SeriesMs));
    EXPECT_EQ(pulses(), 3);
    expectSteps(3);
    EXPECT_NEAR(window->StromKPunkt->Value(), 300.0, 6.0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

TEST_F(PulseInFlightOnBench, PortClosedAfterTheThirdPulseKeepsItsPointAndLosesNoPulse) {
    startSeries({QStringLiteral("--deterministic"), HoldRecord(3),
                 QStringLiteral("--close-after-pulses=3")},
                OutputSeries());
    ASSERT_TRUE(waitFor([this] { return pulses() == 3 && seriesOver(); }, SeriesMs))
        << messages.join(" | ").toStdString();
    EXPECT_EQ(pulses(), 3);
    expectSteps(3);
    EXPECT_TRUE(
        messageContains(QStringLiteral("Keine Verbindung zum Gerät.<BR>Messreihe beendet.")))
        << messages.join(" | ").toStdString();
    EXPECT_FALSE(messageContains(QStringLiteral("Impuls ist verloren")))
        << messages.join(" | ").toStdString();
    EXPECT_FALSE(messageContains(QStringLiteral("keine Messdaten")))
        << messages.join(" | ").toStdString();
}

// The twelfth pulse of a transfer characteristic finishes its first load current: the series
// stopped by Space right after that pulse was fired, or by its port closing then, still gets that
// load current's point once the record comes, and fires nothing more.
void PulseInFlightOnBench::stopAtTheFinishingPulse(bool PortCloses) {
    QStringList Options{QStringLiteral("--deterministic"), HoldRecord(PulsesOfTheFirstLoadCurrent)};
    if (PortCloses)
        Options << QStringLiteral("--close-after-pulses=%1").arg(PulsesOfTheFirstLoadCurrent);
    startSeries(Options, TransferSeries);
    if (PortCloses) {
        ASSERT_TRUE(waitFor([this] { return !window->Series.SeriesRunning; }, SeriesMs))
            << messages.join(" | ").toStdString();
        ASSERT_EQ(window->Series.CaptureState(), TCapture::Armed) << "the record came already";
    } else {
        waitForPulseOut(PulsesOfTheFirstLoadCurrent);
        press(Qt::Key_Space, QStringLiteral(" "));
        ASSERT_FALSE(window->Series.SeriesRunning);
    }
    ASSERT_TRUE(waitFor([this] { return recordTaken(); }, SeriesMs));
    // Long enough for a next pulse, which must not come.
    benchwindow::runFor(NextPulseMs);
    EXPECT_EQ(pulses(), PulsesOfTheFirstLoadCurrent);
    ASSERT_EQ(points(), 1) << messages.join(" | ").toStdString();
    EXPECT_NEAR(point(0).y(), 100.0, 4.0);
    EXPECT_NEAR(igbtVce(model, point(0).y(), point(0).x()), 2.5, 0.1) << point(0).x();
}

TEST_F(PulseInFlightOnBench, TransferStoppedAtThePulseThatFinishesALoadCurrentKeepsItsPoint) {
    stopAtTheFinishingPulse(false);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

TEST_F(PulseInFlightOnBench, TransferPortClosedAtThePulseThatFinishesALoadCurrentKeepsItsPoint) {
    stopAtTheFinishingPulse(true);
    EXPECT_TRUE(
        messageContains(QStringLiteral("Keine Verbindung zum Gerät.<BR>Messreihe beendet.")))
        << messages.join(" | ").toStdString();
    EXPECT_FALSE(messageContains(QStringLiteral("Abbruch_Meldung1")))
        << messages.join(" | ").toStdString();
}

// Space, then Space Space while the first pulse's record is out: the new run fires its steps
// from 100 A, and the points are those of the curve at the end (currents in A).
void PulseInFlightOnBench::restartWhileTheFirstRecordIsOut(bool Clearing,
                                                           const std::vector<double>& Currents) {
    startSeries({QStringLiteral("--deterministic"), HoldRecord(1)}, OutputSeries(), Clearing);
    waitForPulseOut(1);
    press(Qt::Key_Space, QStringLiteral(" "));
    press(Qt::Key_Space, QStringLiteral(" "));
    ASSERT_TRUE(window->Series.SeriesRunning);
    ASSERT_EQ(window->Series.CaptureState(), TCapture::Armed) << "the record came already";
    ASSERT_TRUE(waitFor([this] { return seriesOver(); }, SeriesMs))
        << points() << " points; " << messages.join(" | ").toStdString();
    EXPECT_EQ(pulseCurrents(), (std::vector<int>{1000, 1000, 2000, 3000, 4000}));
    ASSERT_EQ(points(), static_cast<int>(Currents.size())) << messages.join(" | ").toStdString();
    for (int Index = 0; Index < points(); ++Index) {
        EXPECT_NEAR(point(Index).y(), Currents[Index], 0.02 * Currents[Index]) << Index;
        EXPECT_NEAR(point(Index).x(), igbtVce(model, point(Index).y(), 15.0), 0.05) << Index;
    }
}

TEST_F(PulseInFlightOnBench, SeriesRestartedWhileItsFirstRecordIsOutKeepsThatPulseWithoutClearing) {
    restartWhileTheFirstRecordIsOut(false, {100, 100, 200, 300, 400});
}

TEST_F(PulseInFlightOnBench, SeriesRestartedWhileItsFirstRecordIsOutWithClearingDropsThatPulse) {
    restartWhileTheFirstRecordIsOut(true, {100, 200, 300, 400});
}

// What the operator does while the second pulse's record is out; each arms the oscilloscope.
enum class ArmingAction { SetupOk, SetupCancel, RangeChange, ModeSwitch };

std::ostream& operator<<(std::ostream& Out, ArmingAction Action) {
    switch (Action) {
    case ArmingAction::SetupOk:
        return Out << "SetupOk";
    case ArmingAction::SetupCancel:
        return Out << "SetupCancel";
    case ArmingAction::RangeChange:
        return Out << "RangeChange";
    case ArmingAction::ModeSwitch:
        return Out << "ModeSwitch";
    }
    return Out;
}

class ArmingWhileARecordIsOut : public PulseInFlightOnBench,
                                public ::testing::WithParamInterface<ArmingAction> {
protected:
    void TearDown() override {
        scopeSetup.reset();
        PulseInFlightOnBench::TearDown();
    }
    // The setup key; the dialog is closed with OK or through its frame once it shows.
    void runSetup(bool Ok) {
        scopeSetup = std::make_unique<TFoScopeSetup>();
        TFoScopeSetup* Dialog = scopeSetup.get();
        auto* Answer = new QTimer(window.get());
        QObject::connect(Answer, &QTimer::timeout, [Answer, Dialog, Ok] {
            if (!Dialog->isVisible())
                return;
            Answer->stop();
            Answer->deleteLater();
            if (Ok)
                Dialog->OkBtn->click();
            else
                Dialog->close();
        });
        Answer->start(5);
        press(Qt::Key_F5);
    }
    std::unique_ptr<TFoScopeSetup> scopeSetup;
};

TEST_P(ArmingWhileARecordIsOut, TheRecordGivesItsPointAndTheSeriesGoesOn) {
    startSeries({QStringLiteral("--deterministic"), HoldRecord(2)}, OutputSeries());
    waitForPulseOut(2);
    switch (GetParam()) {
    case ArmingAction::SetupOk:
        runSetup(true);
        break;
    case ArmingAction::SetupCancel:
        runSetup(false);
        break;
    case ArmingAction::RangeChange:
        window->MessbereichV->setCurrentIndex(3);
        break;
    case ArmingAction::ModeSwitch:
        // The transfer characteristic selects the 20 V range.
        window->EditBetriebsart->setCurrentIndex(ModeTransferCharacteristic);
        ASSERT_EQ(window->MessbereichV->currentIndex(), 3);
        break;
    }
    if (GetParam() == ArmingAction::ModeSwitch) {
        // The series stalls under the other mode; the pulse out still gives its point.
        ASSERT_TRUE(waitFor([this] { return recordTaken() && points() == 2; }, SeriesMs))
            << points() << " points; " << messages.join(" | ").toStdString();
        EXPECT_EQ(pulses(), 2);
        expectSteps(2);
        EXPECT_TRUE(window->Series.SeriesRunning);
        EXPECT_TRUE(waitFor([this] { return window->ScopeStatus == 2; }, SeriesMs))
            << "armed again";
    } else {
        ASSERT_TRUE(waitFor([this] { return seriesOver(); }, SeriesMs))
            << points() << " points; " << messages.join(" | ").toStdString();
        EXPECT_EQ(pulses(), 4);
        expectSteps(4);
        EXPECT_TRUE(messageContains(QStringLiteral("Maximalstrom würde")))
            << messages.join(" | ").toStdString();
    }
    EXPECT_FALSE(messageContains(QStringLiteral("keine Messdaten")))
        << messages.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Actions, ArmingWhileARecordIsOut,
                         ::testing::Values(ArmingAction::SetupOk, ArmingAction::SetupCancel,
                                           ArmingAction::RangeChange, ArmingAction::ModeSwitch),
                         [](const ::testing::TestParamInfo<ArmingAction>& Info) {
                             std::ostringstream Name;
                             Name << Info.param;
                             return Name.str();
                         });

// 900 µs typed into the pulse length while the first 500 µs pulse is out: the new length is sent
// while the record is still out, and that pulse is still measured at the end of its own 500 µs.
TEST_F(PulseInFlightOnBench, PulseLengthTypedWhileAPulseIsOutMeasuresThatPulseAsFired) {
    startSeries({QStringLiteral("--deterministic"), HoldRecord(1, 3000)}, OutputSeries(150));
    waitForPulseOut(1);
    window->editLastdauer->setFocus();
    window->editLastdauer->selectAll();
    QTest::keyClicks(window->editLastdauer, QStringLiteral("900"));
    window->StatusLed->setFocus();
    ASSERT_EQ(window->editLastdauer->value(), 900);
    ASSERT_TRUE(waitFor(
        [this] {
            return commands().filter(QRegularExpression(QStringLiteral("^P1000,900,"))).size() == 1;
        },
        SeriesMs))
        << commands().join(", ").toStdString();
    ASSERT_EQ(window->Series.CaptureState(), TCapture::Armed) << "the record came already";
    ASSERT_TRUE(waitFor([this] { return seriesOver(); }, SeriesMs))
        << points() << " points; " << messages.join(" | ").toStdString();
    // The first pulse as fired, then the series from its start at the new length.
    EXPECT_EQ(pulses(), 2);
    ASSERT_EQ(points(), 2);
    for (int Index = 0; Index < 2; ++Index) {
        EXPECT_NEAR(point(Index).y(), 100.0, 2.0) << Index;
        EXPECT_NEAR(point(Index).x(), igbtVce(model, point(Index).y(), 15.0), 0.05) << Index;
    }
}
