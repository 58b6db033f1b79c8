// The series on the real device link, the device played by the test from the commands on the
// line: an answer belongs to the query it answers, also when the operator stops and starts a
// series again while the device has not answered yet.

#include "linkfixture.h"
#include "series_fakes.h"

#include <deque>
#include <string>

using namespace seriestest;

namespace {

// The window as the link and the series see it: the parameter edits and the mode selector.
struct EditsView : FakeView {
    TOperatingParameters Edits{25.0, 100, 150, 100, 15.0};
    QList<qint32> Switches;
    TOperatingParameters GetOperatingParameters() const override { return Edits; }
    void SetOperatingParameters(const TOperatingParameters& Values) override { Edits = Values; }
    void SetBetriebsart(qint32 NewMode) override {
        Switches << NewMode;
        FakeView::SetBetriebsart(NewMode);
    }
};

// The link in the shape the series uses it.
struct LinkDevice : TSeriesDevice {
    explicit LinkDevice(TDeviceLink& Link) : Link(Link) {}
    void EnsurePortOpen() override { Link.EnsurePortOpen(); }
    void SendCmd(const QString& Text) override { Link.SendCmd(Text); }
    void SetSetpointI(qint32 Value) override { Link.SetpointI = Value; }
    void SetSetpointUG(qint32 Value) override { Link.SetpointUG = Value; }
    void SendSetpointCommand() override { Link.SendSetpoints(Link.SetpointI, Link.SetpointUG); }
    bool DeviceCalibrated() const override { return true; }
    bool GAnswered() const override { return Link.GAnswered; }
    bool GAnswerDropped() const override { return Link.GAnswerDropped; }
    void ClearGAnswered() override { Link.ClearGAnswered(); }
    bool PortOpen() const override { return Link.tkport().isOpen(); }
    qint32 RangeAIndex() const override { return Link.RangeAIndex; }
    TDeviceLink& Link;
};

// An output series on the link. The device takes the commands in the order written: "P" sets
// what is in force, "S" fires at it, "G" is answered with it when the test says so, oldest first.
struct LinkSeriesRig {
    LinkSeriesRig() {
        Link.View = &View;
        Link.Wait = [](quint16) {};
        Link.ShowError = [this](const QString& Text) { Errors << Text; };
        Link.ShowInfo = [](const QString&) {};
        Link.InAcquisition = [this] { return Series.InAcquisition; };
        QObject::connect(&Link, &TDeviceLink::ParameterAnswered,
                         [this] { Series.ParameterAnswerParsed(); });
        QObject::connect(&Link, &TDeviceLink::ParameterAnswerOvertaken,
                         [this] { Series.ParameterAnswerOvertaken(); });
        Scope.Device = &Fired;
        Scope.Model = DeterministicIgbt;
        Series.Attach(&View, &Device, &Scope);
        Series.Clock = [this] { return Now; };
        Series.Wait = [](quint16) {};
        View.Mode = ModeOutputCharacteristic;
        View.ADCTimer = true;
        View.Controls.Lastdauer = 100.0;
        View.Controls.GateSpannung = 15.0;
        View.Controls.Startwert_A = 10.0;
        View.Controls.Incwert_A = 10.0;
        View.Controls.MaxStrom_A = 1000.0;
        View.Controls.MaxStromText_A = QStringLiteral("1000");
        View.Controls.Autoinc_A = true;
    }

    // Takes the commands written since.
    void take() {
        const QList<QByteArray> Commands = Port.Written.mid(Read).split(';');
        Read = Port.Written.size();
        for (const QByteArray& Command : Commands) {
            if (Command.startsWith('P')) {
                const QList<QByteArray> Values = Command.mid(1).split(',');
                Fired.InForce = {Values.first().toInt(), Values.last().toInt()};
                Setpoints << Values.first().toInt();
            } else if (Command == "G") {
                Asked.push_back(Fired.InForce.I);
            } else if (Command == "S") {
                Fired.Pulses.push_back(Fired.InForce);
                Scope.pulseFired();
            }
        }
    }
    void deliver(char Event) {
        switch (Event) {
        case 'R': // the start command twice: the series stopped and started again
            Series.StartStopSeries();
            Series.StartStopSeries();
            break;
        case 'T':
            Now += 200;
            if (View.Progtimer)
                Series.ProgtimerTimer();
            break;
        case 'A': {
            ASSERT_FALSE(Asked.empty()) << "no query open";
            const qint32 Current = Asked.front();
            Asked.pop_front();
            Port.Deliver("G:" + QByteArray::number(Current) + ",100,150,100,1500,2,#\r\n");
            break;
        }
        case 'g': // the answer to the oldest open query, spoilt on the line
            ASSERT_FALSE(Asked.empty()) << "no query open";
            Asked.pop_front();
            Port.Deliver("G:2?0,100,150,100,1500,2,#\r\n");
            break;
        case 'L': // the clock moves on to just short of the answer's time limit
            Now += TSeriesController::GAnswerTimeoutMs - NearLimitMs;
            break;
        case 'O':
            Series.ADCTimerTimer();
            break;
        case 'C':
            Scope.completeCapture();
            Series.ADCTimerTimer();
            break;
        }
        take();
    }
    void run(const char* Events) {
        for (const char* Event = Events; *Event != '\0'; ++Event)
            deliver(*Event);
    }

    THS4Binding HS4;
    ScriptedPort Port;
    EditsView View;
    TDeviceLink Link{Port, HS4};
    LinkDevice Device{Link};
    FakeDevice Fired; // what the device fired, for the oscilloscope
    FakeScope Scope;
    TSeriesController Series;
    qint64 Now = 1000;
    qsizetype Read = 0;
    std::deque<qint32> Asked; // the current in force when each open query was taken
    QList<qint32> Setpoints;  // every setpoint command's current, in order
    QStringList Errors;
    static constexpr qint64 NearLimitMs = 100;
};

} // namespace

// The first run's pulse at 20 A waits for its answer when the operator stops the series and
// starts it again; the old answer, whenever it comes, neither switches the mode nor fills the
// edits, and the new run fires its own steps from 10 A.
TEST(SeriesOnTheLink, LateAnswerAfterARestartStaysWithItsRun) {
    struct Case {
        const char* Name;
        const char* Events; // after the first run's second query went out
    };
    // R restart, T pacing tick, A the device answers the oldest open query, g that answer comes
    // spoilt, C capture and poll, O poll, L the clock moves on to just short of the answer's
    // time limit.
    const Case Cases[] = {
        {"old answer after the new run's tick", "RTAAC"},
        {"old answer before the new run's tick", "RATAC"},
        {"old answer between the restart's two presses", "ARTACC"},
        {"restarted twice while the old query waits", "RRTAAAC"},
        // The old answer restarts the wait: the new one may come more than the limit after the
        // first query.
        {"restart near the answer's time limit, the new answer after it", "LRATOAC"},
        {"old answer spoilt: the new one is still the pulse's", "RTgALLOC"},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(std::string(Row.Name) + ": " + Row.Events);
        LinkSeriesRig Rig;
        ASSERT_TRUE(Rig.Link.OpenPort());
        // The first run: its 10 A pulse, then the query of its 20 A pulse, unanswered.
        Rig.Series.StartStopSeries();
        Rig.run("TAC");
        Rig.run("T");
        ASSERT_EQ(Rig.Asked, std::deque<qint32>({200}));
        ASSERT_EQ(Rig.Fired.Pulses.size(), 1u);
        const qsizetype SetpointsBefore = Rig.Setpoints.size();

        Rig.run(Row.Events);

        // The mode stays, the edits show what the device holds for the new run.
        EXPECT_EQ(Rig.View.Mode, ModeOutputCharacteristic);
        EXPECT_TRUE(Rig.View.Switches.isEmpty());
        EXPECT_DOUBLE_EQ(Rig.View.Edits.LastStrom, 10.0);
        EXPECT_TRUE(Rig.Series.SeriesRunning) << Rig.View.Messages.join('|').toStdString();
        // The new run's first pulse at its start, evaluated, and its next setpoint 20 A.
        ASSERT_GE(Rig.Fired.Pulses.size(), 2u);
        EXPECT_EQ(Rig.Fired.Pulses.back().I, 100);
        ASSERT_FALSE(Rig.View.Points.empty());
        EXPECT_DOUBLE_EQ(Rig.View.Points.back().y(), 10.0);
        const QList<qint32> After = Rig.Setpoints.mid(SetpointsBefore);
        EXPECT_EQ(After.first(), 100);
        EXPECT_EQ(After.last(), 200);
        EXPECT_TRUE(Rig.View.Messages.isEmpty()) << Rig.View.Messages.join('|').toStdString();
    }
}
