// The device link on a real serial port: a pseudo-terminal stands in for the device's line, so
// the settings, the opening, the device going away and the reopening run as in the program.

#include <QSerialPort>
#include <QTemporaryDir>

#include "linkfixture.h"
#include "testpty.h"

namespace {

class PortFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        ProgramClosing = false;
        Link.View = &View;
        Link.Wait = [](quint16) {};
        Link.ShowError = [this](const QString& Text) { Errors << Text; };
        Link.ShowInfo = [](const QString&) {};
        Link.DevicePortSettings.Port = Dir.filePath(QStringLiteral("tk470"));
    }

    QTemporaryDir Dir;
    THS4Binding HS4;
    QSerialPort Serial;
    LinkView View;
    TDeviceLink Link{Serial, HS4};
    QStringList Errors;
};

} // namespace

TEST(DevicePortMapping, RelativeNamesLieUnderDev) {
    EXPECT_EQ(PortDevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(PortDevicePath("/tmp/bench/tk470.pty"), "/tmp/bench/tk470.pty");
    EXPECT_EQ(PortDevicePath("pts/3"), "pts/3");
}

TEST_F(PortFixture, PortOpensWithTheConfiguredLineSettings) {
    struct Case {
        qint32 Baudrate;
        qint32 Datenbits;
        QString Stopbits;
        QString Parity;
        speed_t Speed;
        QSerialPort::DataBits Size;
        bool TwoStop;
        QSerialPort::Parity ParityMode;
    };
    const Case Cases[] = {
        {57601, 9, "1", "even", B57600, QSerialPort::Data8, false, QSerialPort::EvenParity},
        {115200, 7, "2", "O", B115200, QSerialPort::Data7, true, QSerialPort::OddParity},
        // No 1.5 stop bits on this platform: the port still opens, with one.
        {9600, 8, "1.5", "", B9600, QSerialPort::Data8, false, QSerialPort::NoParity},
        // No 1.5 stop bits on this platform: the port still opens, with one.
        {9600, 8, "1.5", "", B9600, QSerialPort::Data8, false, QSerialPort::NoParity},
        {14400, 6, "1", "n", B57600, QSerialPort::Data6, false, QSerialPort::NoParity},
    };
    for (const Case& Row : Cases) {
        testutil::Pty Device(Link.DevicePortSettings.Port);
        ASSERT_TRUE(Device.isOpen());
        Link.DevicePortSettings.Baudrate = Row.Baudrate;
        Link.DevicePortSettings.Datenbits = Row.Datenbits;
        Link.DevicePortSettings.Stopbits = Row.Stopbits;
        Link.DevicePortSettings.Parity = Row.Parity;
        ASSERT_TRUE(Link.OpenPort()) << Row.Baudrate;
        EXPECT_EQ(Device.readUntil("V;"), "V;");
        termios Line{};
        ASSERT_TRUE(Device.lineSettings(Line));
        // 14400 is a rate of the device but not of this platform: the port keeps its rate.
        if (Row.Baudrate != 14400) {
            EXPECT_EQ(cfgetospeed(&Line), Row.Speed) << Row.Baudrate;
        }
        EXPECT_EQ((Line.c_cflag & CSTOPB) != 0, Row.TwoStop) << Row.Stopbits.toStdString();
        // A pty always carries 8 bits without parity: the port's own settings must do here.
        EXPECT_EQ(Serial.dataBits(), Row.Size) << Row.Datenbits;
        EXPECT_EQ(Serial.parity(), Row.ParityMode) << Row.Parity.toStdString();
        EXPECT_EQ(Line.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(Line.c_iflag & (IXON | IXOFF), 0u);
        // The modem lines a pty lacks are no fault of the port.
        EXPECT_EQ(Serial.error(), QSerialPort::NoError);
        EXPECT_TRUE(Errors.isEmpty());
        EXPECT_TRUE(Link.ClosePort());
    }
}

TEST_F(PortFixture, DeviceGoingAwayClosesThePortAndTheNextCommandReopensIt) {
    SignalLog Failed(Link, &TDeviceLink::PortFailed);
    {
        testutil::Pty Device(Link.DevicePortSettings.Port);
        Link.SendCmd(QStringLiteral("G"));
        EXPECT_EQ(Device.readUntil("G;"), "V;G;");
        Device.write("G:250,100,150,100,1500,2,#\r\n");
        ASSERT_TRUE(WaitFor([this] { return Link.GAnswered; }, 10000));
        Device.close();
        ASSERT_TRUE(WaitFor([this] { return !Serial.isOpen(); }, 10000));
    }
    ASSERT_EQ(Failed.count(), 1);
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors.first().startsWith("Verbindung zum Gerät unterbrochen"))
        << Errors.first().toStdString();
    EXPECT_TRUE(Errors.first().endsWith(Link.DevicePortSettings.Port));

    // No device: the command is dropped and only traced.
    View.Trace.clear();
    Link.SendCmd(QStringLiteral("S"));
    EXPECT_EQ(View.Trace, QStringList({"Open Error"}));

    // The device is back: the next command opens the port again, "V" first.
    testutil::Pty Device(Link.DevicePortSettings.Port);
    Link.SendCmd(QStringLiteral("K"));
    EXPECT_EQ(Device.readUntil("K;"), "V;K;");
    EXPECT_EQ(Errors.size(), 1);
}
