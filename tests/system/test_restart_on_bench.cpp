// A characteristic stopped and started again with the space key while the oscilloscope's record
// of a pulse is still out (the bench holds back the second pulse's record, and only that one):
// the new run fires from its first step, its setpoints in order, and the curve file written
// afterwards holds only its own points.

#include "bench_window_fixture.h"

#include <QDir>
#include <QRegularExpression>

#include <tuple>

#include "qnlib_str.h"

namespace {

using benchwindow::runFor;
using benchwindow::SeriesMs;
using benchwindow::waitFor;

// The restart comes after the second pulse; its record is held long enough that the stop and the
// start certainly come while it is out. Every other record comes at once.
const QString CaptureDelay = QStringLiteral("--delay-capture=2:1000");
constexpr int StopStartGapMs = 100;

struct Setpoint {
    int I = 0;  // 0.1 A
    int Vg = 0; // 10 mV
    bool operator==(const Setpoint&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const Setpoint& S) {
    return Out << S.I << "/" << S.Vg;
}

class RestartOnBench : public benchwindow::BenchWindowTest {
protected:
    void SetUp() override {
        BenchWindowTest::SetUp();
        saved = {DecimalSeparator, ListSeparator, CsvExtension};
        DecimalSeparator = u',';
        ListSeparator = u';';
        CsvExtension = QStringLiteral(".csv");
    }
    void TearDown() override {
        BenchWindowTest::TearDown();
        std::tie(DecimalSeparator, ListSeparator, CsvExtension) = saved;
    }

    void startOn(const QStringList& Settings) {
        start({QStringLiteral("--deterministic"), CaptureDelay}, Settings);
        window->loeschenbeimstart->setChecked(true);
        window->KLSchar->setChecked(false);
        window->Prompts.ShowErrorMessage = [this](const QString& Text) { messages << Text; };
        window->Prompts.ShowInfoMessage = [this](const QString& Text) { messages << Text; };
    }
    void pressSpace() { press(Qt::Key_Space, QStringLiteral(" ")); }
    int pulses() const { return bench->logEntries(QStringLiteral("PULSE")).size(); }

    // Starts the series, waits for its second pulse, and stops and starts it again while that
    // pulse's record is still out.
    void restartAfterTheSecondPulse() {
        pressSpace();
        ASSERT_TRUE(window->Series.SeriesRunning);
        ASSERT_TRUE(waitFor([this] { return pulses() == 2; }, SeriesMs))
            << messages.join(" | ").toStdString();
        ASSERT_EQ(window->Series.CaptureState(), TSeriesController::TCapture::Armed);
        pressSpace();
        ASSERT_FALSE(window->Series.SeriesRunning);
        runFor(StopStartGapMs);
        ASSERT_EQ(window->Series.CaptureState(), TSeriesController::TCapture::Armed)
            << "the record came before the start";
        pressSpace();
        ASSERT_TRUE(window->Series.SeriesRunning);
    }

    // The setpoint commands and the pulses the bench saw after its second pulse, in order.
    void trafficAfterTheSecondPulse(std::vector<Setpoint>& Commands,
                                    std::vector<Setpoint>& Fired) const {
        static const QRegularExpression PulseLine(
            QStringLiteral("^PULSE (\\d+) I=(\\d+) .*Vg=(\\d+) "));
        static const QRegularExpression SetpointLine(QStringLiteral("^CMD P([0-9,]+)$"));
        const QStringList Lines = QString::fromUtf8(testutil::readBytes(bench->logPath()))
                                      .split(u'\n', Qt::SkipEmptyParts);
        bool After = false;
        for (const QString& Line : Lines) {
            if (const auto Pulse = PulseLine.match(Line); Pulse.hasMatch()) {
                if (After)
                    Fired.push_back({Pulse.captured(2).toInt(), Pulse.captured(3).toInt()});
                After = After || Pulse.captured(1).toInt() == 2;
            } else if (const auto Command = SetpointLine.match(Line); After && Command.hasMatch()) {
                const QStringList Values = Command.captured(1).split(u',');
                Commands.push_back({Values.first().toInt(), Values.last().toInt()});
            }
        }
    }

    // F3 writes the characteristic points as one curve file; its points, read back.
    QVector<QPointF> savedCurve() {
        window->editTestname->setText(QStringLiteral("Neustart"));
        QKeyEvent F3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &F3);
        const QDir Folder(DataPath + QStringLiteral("/NEUSTART"));
        const QStringList Files = Folder.entryList({QStringLiteral("*.csv")}, QDir::Files);
        EXPECT_EQ(Files.size(), 1) << Files.join(", ").toStdString();
        QVector<QPointF> Points;
        if (Files.size() != 1)
            return Points;
        const QString Text = QString::fromLatin1(testutil::readBytes(Folder.filePath(Files[0])));
        for (const QString& Line : Text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QStringList Fields = Line.split(u';');
            EXPECT_EQ(Fields.size(), 2) << Line.toStdString();
            if (Fields.size() == 2)
                Points.append({QString(Fields[0]).replace(u',', u'.').toDouble(),
                               QString(Fields[1]).replace(u',', u'.').toDouble()});
        }
        return Points;
    }

    std::tuple<QChar, QChar, QString> saved;
};

} // namespace

TEST_F(RestartOnBench, OutputCharacteristicRestartedWhileARecordIsOutFiresFromItsFirstStep) {
    startOn({QStringLiteral("Betriebsart=1"), QStringLiteral("Gatespannung=15"),
             QStringLiteral("Automatik_StartWert=100"), QStringLiteral("Automatik_IncWert=100"),
             QStringLiteral("Automatik_MaxStrom=400"), QStringLiteral("Automatik_autoinc=ja")});
    restartAfterTheSecondPulse();
    ASSERT_TRUE(waitFor([this] { return seriesOver(); }, SeriesMs))
        << points() << " points; " << messages.join(" | ").toStdString();

    std::vector<Setpoint> Commands, Fired;
    trafficAfterTheSecondPulse(Commands, Fired);
    const std::vector<Setpoint> Steps{{1000, 1500}, {2000, 1500}, {3000, 1500}, {4000, 1500}};
    EXPECT_EQ(Commands, Steps);
    EXPECT_EQ(Fired, Steps);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QStringLiteral("Maximalstrom würde")))
        << messages.join(" | ").toStdString();

    const QVector<QPointF> Curve = savedCurve();
    ASSERT_EQ(Curve.size(), 4);
    for (int Index = 0; Index < Curve.size(); ++Index) {
        const double Set = 100.0 * (Index + 1);
        EXPECT_NEAR(Curve[Index].y(), Set, 0.02 * Set) << Index;
        EXPECT_NEAR(Curve[Index].x(), igbtVce(model, Curve[Index].y(), 15.0), 0.05) << Index;
    }
}

TEST_F(RestartOnBench, TransferCharacteristicRestartedWhileARecordIsOutBisectsAfresh) {
    startOn({QStringLiteral("Betriebsart=2"), QStringLiteral("Transfer_StartWert=100"),
             QStringLiteral("Transfer_IncWert=100"), QStringLiteral("Transfer_MaxStrom=100"),
             QStringLiteral("Transfer_Spannung=2,5")});
    restartAfterTheSecondPulse();
    ASSERT_TRUE(waitFor([this] { return seriesOver(); }, SeriesMs))
        << points() << " points; " << messages.join(" | ").toStdString();

    // One load current: twelve pulses, the first at 10 V, the second 5 V below or above it.
    std::vector<Setpoint> Commands, Fired;
    trafficAfterTheSecondPulse(Commands, Fired);
    ASSERT_EQ(Fired.size(), 12u);
    EXPECT_EQ(Fired[0], (Setpoint{1000, 1000}));
    EXPECT_TRUE(Fired[1] == (Setpoint{1000, 500}) || Fired[1] == (Setpoint{1000, 1500}))
        << Fired[1];
    // Each pulse at the setpoints sent for it, the restart's first; nothing sent for the old run.
    EXPECT_EQ(Commands, Fired);

    const QVector<QPointF> Curve = savedCurve();
    ASSERT_EQ(Curve.size(), 1);
    EXPECT_NEAR(Curve[0].y(), 100.0, 4.0);
    EXPECT_NEAR(igbtVce(model, Curve[0].y(), Curve[0].x()), 2.5, 0.1) << Curve[0].x();
}
