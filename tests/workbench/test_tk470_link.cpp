// The main window and its device link: the port the settings name, the debounced sending and
// storing of the operating parameters, and answers written into the edits.

#include "tk470_fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>

#include <chrono>

#include "testpty.h"
#include "thdtimer.h"
#include "typing.h"

using testutil::waitFor;

TEST_F(WindowLinkFixture, PortOpenedIsTheOneTheSettingsName) {
    writeSettings({"[COMPort]", "Port=" + device->linkPath(), "Baudrate=9600", "[Betriebsart]",
                   "Betriebsart=0", "Gatespannung=15", "GateStrom=100", "LastStrom=25",
                   "Lastdauer=200", "Anstiegdauer=150"});
    TFoTK470& W = create();
    W.SendParameters();
    EXPECT_EQ(device->readUntil("1500;"), "V;P250,200,150,100,1500;");
    EXPECT_TRUE(link->tkport().isOpen());
    EXPECT_EQ(static_cast<QSerialPort&>(link->tkport()).baudRate(), 9600);
}

TEST_F(WindowLinkFixture, EditedParametersAreSentAndStoredAfterTheDelay) {
    writeSettings({"[COMPort]", "Port=" + device->linkPath(), "[Betriebsart]", "Betriebsart=0",
                   "Verstelldelay=60000"});
    TFoTK470& W = create();
    EXPECT_FALSE(W.ParamTimer->Enabled());
    W.editlaststrom->setValue(12.35);
    W.EditGateSpannung->setValue(12.25);
    W.editLastdauer->setValue(400);
    W.EditAnstieg->setValue(390);
    W.EditGateStrom->setValue(123);
    // Each change restarts the delay; nothing has gone out yet.
    EXPECT_TRUE(W.ParamTimer->Enabled());
    EXPECT_EQ(device->readUntil(";", 100), "");
    // The delay's tick, without sitting through it.
    W.ParamTimerTimer();
    EXPECT_FALSE(W.ParamTimer->Enabled());
    EXPECT_EQ(device->readUntil("1225;"), "V;P123,400,390,123,1225;");
    EXPECT_EQ(onDisk("BETRIEBSART", "LastStrom"), "12");
    EXPECT_EQ(onDisk("BETRIEBSART", "Gatespannung"), "12,25");
    EXPECT_EQ(onDisk("BETRIEBSART", "Lastdauer"), "400");
    EXPECT_EQ(onDisk("BETRIEBSART", "Anstiegdauer"), "390");
    EXPECT_EQ(onDisk("BETRIEBSART", "GateStrom"), "123");
}

// The operator types a number key by key: every key restarts the delay, so its tick comes a full
// delay after the last key, and only the whole number goes out.
TEST_F(WindowLinkFixture, EveryKeyTypedRestartsTheDelayAndOnlyTheWholeNumberGoesOut) {
    writeSettings({"[COMPort]", "Port=" + device->linkPath(), "[Betriebsart]", "Betriebsart=0",
                   "Verstelldelay=60000", "Gatespannung=15", "GateStrom=100", "LastStrom=25",
                   "Lastdauer=200", "Anstiegdauer=150"});
    TFoTK470& W = create();
    W.Startuptimer->setEnabled(false);
    W.show();
    ASSERT_TRUE(testutil::activate(&W));
    const struct {
        QAbstractSpinBox* Field;
        const char* FirstKeys;
        const char* LaterKeys;
        QByteArray Sent; // everything on the line up to the tick's command
    } Rows[] = {
        {W.editlaststrom, "1", "23", "V;P1230,200,150,100,1500;"},
        {W.EditGateStrom, "2", "50", "P1230,200,150,250,1500;"},
        // Below its minimum of 100 the field holds no new value yet; the rise time follows the
        // pulse down to 100 but not up again.
        {W.editLastdauer, "100", "0", "P1230,1000,100,250,1500;"},
        {W.EditGateSpannung, "1", "2,5", "P1230,1000,100,250,1250;"},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.Field->objectName().toStdString() + " typed " + Row.FirstKeys + "|" +
                     Row.LaterKeys);
        testutil::typeInto(Row.Field, QString::fromUtf8(Row.FirstKeys));
        ASSERT_TRUE(W.ParamTimer->Enabled());
        const auto BeforeLaterKeys = std::chrono::steady_clock::now();
        ASSERT_LT(W.ParamTimer->EnabledAt(), BeforeLaterKeys);
        QTest::keyClicks(Row.Field, QString::fromUtf8(Row.LaterKeys));
        EXPECT_TRUE(testutil::leaveWithTab(Row.Field));
        // The delay counts anew from the later keys, the full interval.
        EXPECT_TRUE(W.ParamTimer->Enabled());
        const auto Restarted = W.ParamTimer->EnabledAt() - BeforeLaterKeys;
        EXPECT_GE(Restarted.count(), 0)
            << "the delay counts from "
            << std::chrono::duration<double, std::micro>(-Restarted).count()
            << " µs before the later keys";
        EXPECT_EQ(W.ParamTimer->Interval(), 60000u);
        // The delay's tick, without sitting through it: the whole number, nothing before it.
        W.ParamTimerTimer();
        EXPECT_EQ(device->readUntil(Row.Sent), Row.Sent);
    }
}

TEST_F(WindowLinkFixture, DeviceAnswerFillsTheEditsAndCancelsAPendingSend) {
    writeSettings({"[COMPort]", "Port=" + device->linkPath(), "[Betriebsart]", "Betriebsart=1",
                   "Verstelldelay=60000", "Automatik_StartWert=30", "Gatespannung=15",
                   "GateStrom=100", "Lastdauer=200", "Anstiegdauer=150"});
    TFoTK470& W = create();
    W.SendParameters();
    EXPECT_EQ(device->readUntil("1500;"), "V;P300,200,150,100,1500;");
    W.editLastdauer->setValue(300);
    ASSERT_TRUE(W.ParamTimer->Enabled());
    W.Series.AxesDirty = false;
    // The device reports another current: the output characteristic gives way to manual mode.
    device->write("G:123,400,390,250,1250,3,#\r\n");
    ASSERT_TRUE(waitFor([&] { return link->GAnswered; }));
    EXPECT_FALSE(W.ParamTimer->Enabled());
    EXPECT_EQ(W.GetBetriebsart(), ModeManual);
    EXPECT_DOUBLE_EQ(W.editlaststrom->value(), 12.3);
    EXPECT_EQ(W.editLastdauer->value(), 400);
    EXPECT_EQ(W.EditAnstieg->value(), 390);
    EXPECT_EQ(W.EditGateStrom->value(), 250);
    EXPECT_DOUBLE_EQ(W.EditGateSpannung->value(), 12.5);
    EXPECT_EQ(link->RangeAIndex, 3);
    EXPECT_TRUE(W.Series.AxesDirty);
    EXPECT_FALSE(link->FromDevice);
}

TEST_F(WindowLinkFixture, TransferCharacteristicStartsTheBisectionOverAgain) {
    writeSettings({"[COMPort]", "Port=" + device->linkPath(), "[Betriebsart]", "Betriebsart=2",
                   "Transfer_StartWert=40", "Gatespannung=15", "GateStrom=100", "Lastdauer=200",
                   "Anstiegdauer=150"});
    TFoTK470& W = create();
    W.Series.StepCount = 7;
    W.Series.VgLow = 3.0;
    W.Series.VgHigh = 4.0;
    W.SendParameters();
    EXPECT_EQ(device->readUntil("1000;"), "V;P400,200,150,100,1000;");
    EXPECT_EQ(W.Series.StepCount, 0);
    EXPECT_DOUBLE_EQ(W.Series.VgLow, 0.0);
    EXPECT_DOUBLE_EQ(W.Series.VgHigh, 20.0);
    EXPECT_DOUBLE_EQ(W.Series.VgTest, 10.0);
}
