// The device link against the virtual bench on its pseudo-terminal: the calibration reaches the
// measuring ranges and the parameter answer the edits, whichever character the device writes
// after its letters, also when the answers come in pieces.

#include <QSerialPort>

#include "benchharness.h"
#include "linkfixture.h"

namespace {

class BenchLink : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramClosing = false;
        DecimalSeparator = QLatin1Char(',');
    }
    // Starts the bench and points the link at its port.
    void Connect(TDeviceLink& Link, LinkView& View, QStringList& Errors,
                 const benchtest::BenchProcess& Bench) {
        Link.View = &View;
        Link.Wait = [](quint16) {};
        Link.ShowError = [&Errors](const QString& Text) { Errors << Text; };
        Link.ShowInfo = [&Errors](const QString& Text) { Errors << Text; };
        Link.DevicePortSettings.Port = Bench.ptyPath();
    }
};

} // namespace

TEST_F(BenchLink, CalibrationAndParametersArriveWithEitherSeparator) {
    for (const QString& Separator : {QStringLiteral(":"), QStringLiteral(",")}) {
        benchtest::BenchProcess Bench(
            {"--answer-separator=" + Separator, "--power-on-current=0", "--split=3"});
        ASSERT_TRUE(Bench.ready()) << Bench.failure().toStdString();
        QSerialPort Serial;
        THS4Binding HS4;
        LinkView View;
        QStringList Errors;
        TDeviceLink Link(Serial, HS4);
        Connect(Link, View, Errors, Bench);
        const std::string Case = Separator.toStdString();

        Link.SendCmd(QStringLiteral("K"));
        ASSERT_TRUE(WaitFor([&] { return HS4.DeviceCalibrated; })) << Case;
        // The bench's offsets: 50 mV on the 20 V range, -2 A on the 100 A range, -10 mV gate.
        EXPECT_DOUBLE_EQ(HS4.RangeV[3].Offset, 0.05) << Case;
        EXPECT_DOUBLE_EQ(HS4.RangeV[3].Fullrange, 20.0054) << Case;
        EXPECT_DOUBLE_EQ(HS4.RangeA[0].Offset, -2.0) << Case;
        EXPECT_DOUBLE_EQ(HS4.ActiveRangeVg.Offset, -0.01) << Case;

        // A device switched on without a load current reports 0 A in the lowest range.
        View.Edits.LastStrom = 99.0;
        Link.SendCmd(QStringLiteral("G"));
        ASSERT_TRUE(WaitFor([&] { return Link.GAnswered; })) << Case;
        EXPECT_DOUBLE_EQ(View.Edits.LastStrom, 0.0) << Case;
        EXPECT_EQ(Link.RangeAIndex, 0) << Case;

        View.Edits.LastStrom = 12.35;
        Link.SendParameters();
        Link.GAnswered = false;
        Link.SendCmd(QStringLiteral("G"));
        ASSERT_TRUE(WaitFor([&] { return Link.GAnswered; })) << Case;
        EXPECT_DOUBLE_EQ(View.Edits.LastStrom, 12.3) << Case;
        EXPECT_TRUE(Bench.waitForLog("CMD", "P123,100,150,100,1500")) << Case;
        EXPECT_EQ(Bench.logEntries("CMD").first(), "V") << Case;
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
    }
}

TEST_F(BenchLink, ErrorReportOfTheDeviceReachesTheOperator) {
    benchtest::BenchProcess Bench({"--error-answer=G3"});
    ASSERT_TRUE(Bench.ready()) << Bench.failure().toStdString();
    QSerialPort Serial;
    THS4Binding HS4;
    LinkView View;
    QStringList Errors;
    TDeviceLink Link(Serial, HS4);
    Connect(Link, View, Errors, Bench);
    Link.DeviceErrorTexts[3] = QStringLiteral("Übertemperatur");
    Link.SendCmd(QStringLiteral("G"));
    ASSERT_TRUE(WaitFor([&] { return !Errors.isEmpty(); }));
    EXPECT_EQ(Errors, QStringList({"Übertemperatur"}));
    EXPECT_FALSE(Link.GAnswered);
}
