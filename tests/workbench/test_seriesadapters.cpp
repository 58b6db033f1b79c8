// The series on the device link through the adapter the program uses: a parameter query the
// device never answered is given up when the next pulse asks anew, so the setpoint commands after
// it go out alone and each answer fires its own pulse.

#include "linkfixture.h"
#include "series_fakes.h"
#include "seriesadapters.h"

#include <deque>

using namespace seriestest;

namespace {

// The window as the link and the series see it: the parameter edits besides the series' fields.
struct EditsView : FakeView {
    TOperatingParameters Edits{25.0, 100, 150, 100, 15.0};
    TOperatingParameters GetOperatingParameters() const override { return Edits; }
    void SetOperatingParameters(const TOperatingParameters& Values) override { Edits = Values; }
};

// Manual shots on the link through TLinkSeriesDevice. The device takes the commands in the order
// written and answers each "G" when the test says so, the oldest first.
struct AdapterRig {
    AdapterRig() {
        HS4.DeviceCalibrated = true;
        Link.View = &View;
        Link.Wait = [](quint16) {};
        Link.ShowError = [](const QString&) {};
        Link.ShowInfo = [](const QString&) {};
        Link.InAcquisition = [this] { return Series.InAcquisition; };
        QObject::connect(&Link, &TDeviceLink::ParameterAnswered,
                         [this] { Series.ParameterAnswerParsed(); });
        QObject::connect(&Link, &TDeviceLink::ParameterAnswerOvertaken,
                         [this] { Series.ParameterAnswerOvertaken(); });
        QObject::connect(&Link, &TDeviceLink::DeviceErrorReported,
                         [this](int, const QString& Text) { Series.ErrorReported(Text); });
        Scope.Device = &Fired;
        Scope.Model = DeterministicIgbt;
        Series.Attach(&View, &Device, &Scope);
        Series.Clock = [this] { return Now; };
        Series.Wait = [](quint16) {};
        View.Mode = ModeManualShot;
        View.ADCTimer = true;
        View.Controls.laststrom = 25.0;
        View.Controls.GateSpannung = 15.0;
        View.Controls.Lastdauer = 100.0;
    }

    // Takes the commands written since: a "G" waits for its answer, an "S" fires.
    void take() {
        const QList<QByteArray> Commands = Port.Written.mid(Read).split(';');
        Read = Port.Written.size();
        for (const QByteArray& Command : Commands) {
            if (Command == "G") {
                ++Open;
            } else if (Command == "S") {
                Fired.Pulses.push_back({250, 1500});
                Scope.pulseFired();
            }
        }
    }
    void answer(const QByteArray& Answer) {
        ASSERT_GT(Open, 0) << "no query open";
        --Open;
        Port.Deliver(Answer);
        take();
    }
    // A manual shot: the start command, every query answered, the capture read. Returns what
    // it wrote to the device.
    QByteArray shot() {
        const qsizetype From = Port.Written.size();
        Series.StartStopSeries();
        take();
        while (Open > 0)
            answer("G:250,100,150,100,1500,2,#\r\n");
        Scope.completeCapture();
        Series.ADCTimerTimer();
        take();
        return Port.Written.mid(From);
    }

    THS4Binding HS4;
    ScriptedPort Port;
    EditsView View;
    TDeviceLink Link{Port, HS4};
    TLinkSeriesDevice Device{Link, HS4};
    FakeDevice Fired; // what the device fired, for the oscilloscope
    FakeScope Scope;
    TSeriesController Series;
    qint64 Now = 1000;
    qsizetype Read = 0;
    int Open = 0; // queries the device has not answered yet
};

} // namespace

// The first shot's query ends without a parameter answer; the shots after it each ask once. The
// first of them sends its setpoints while that query still counts as open, so they bring a query
// of their own; its own query then gives the old one up, and no answer is thrown away.
TEST(SeriesAdapter, AQueryThatGotNoAnswerIsGivenUpByTheNextPulse) {
    struct Case {
        const char* Name;
        std::function<void(AdapterRig&)> NoAnswer;
        const char* Message;
    };
    const Case Cases[] = {
        {"an error report instead of the answer", [](AdapterRig& Rig) { Rig.answer("E3#\r\n"); },
         "Fehlermeldung"},
        {"the answer lost on the line",
         [](AdapterRig& Rig) {
             --Rig.Open;
             Rig.Now += TSeriesController::GAnswerTimeoutMs;
             Rig.Series.ADCTimerTimer();
         },
         "antwortet nicht"},
    };
    const QByteArray Setpoints = "P250,100,150,100,1500;";
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        AdapterRig Rig;
        ASSERT_TRUE(Rig.Link.OpenPort());
        Rig.Series.StartStopSeries();
        Rig.take();
        ASSERT_EQ(Rig.Port.Written.toStdString(), ("V;" + Setpoints + "G;").toStdString());
        Row.NoAnswer(Rig);
        ASSERT_EQ(Rig.View.Messages.size(), 1);
        EXPECT_TRUE(Rig.View.Messages[0].contains(QString::fromUtf8(Row.Message)))
            << Rig.View.Messages[0].toStdString();
        EXPECT_FALSE(Rig.Series.FireShotBusy());

        const auto Shot = [&Rig] { return Rig.shot().toStdString(); };
        EXPECT_EQ(Shot(), (Setpoints + "G;G;S;").toStdString());
        EXPECT_EQ(Shot(), (Setpoints + "G;S;").toStdString());
        EXPECT_EQ(Shot(), (Setpoints + "G;S;").toStdString());
        EXPECT_EQ(Rig.Fired.Pulses.size(), 3u);
        EXPECT_EQ(Rig.View.Points.size(), 3u);
        EXPECT_EQ(Rig.View.Debug.count(QStringLiteral(
                      "Parameterantwort auf eine überholte Abfrage, nicht übernommen")),
                  0);
        EXPECT_EQ(Rig.View.Messages.size(), 1);
    }
}
