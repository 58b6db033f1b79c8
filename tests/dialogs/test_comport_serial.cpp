/*
 * Checks that TComPort hands settings read from an ini section to the QSerialPort it wraps. It
 * also checks that field changes made later reach the port through ApplySettings.
 */
#include "comport.h"
#include "qnlib_inifile.h"

#include <QSerialPort>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SerialPortSettings, LoadedSettingsReachTheSerialPort) {
    QTemporaryDir dir;
    TMemIniFile ini(dir.filePath("port.ini"));
    for (const auto& [key, value] :
         std::vector<std::pair<QString, QString>>{{"Port", "/dev/ttyUSB7"},
                                                  {"BaudRate", "Custom"},
                                                  {"CustomBaudRate", "250000"},
                                                  {"StopBits", "2"},
                                                  {"DataBits", "7"},
                                                  {"Parity", "Space"},
                                                  {"FlowControl", "Software"}})
        ini.WriteString("tkport", key, value);
    // The object name is set before the port is built, since the test expects the port's Name to
    // come from it.
    QSerialPort serial;
    serial.setObjectName("tkport");
    TComPort port(&serial);
    EXPECT_EQ(port.Name, "tkport");
    port.AttachedIni = &ini;
    port.LoadIniFile();
    // QSerialPort reports the short name of a system path, without "/dev/".
    EXPECT_EQ(serial.portName(), "ttyUSB7");
    // With "Custom", the rate is taken from CustomBaudRate.
    EXPECT_EQ(serial.baudRate(), 250000);
    EXPECT_EQ(serial.stopBits(), QSerialPort::TwoStop);
    EXPECT_EQ(serial.dataBits(), QSerialPort::Data7);
    EXPECT_EQ(serial.parity(), QSerialPort::SpaceParity);
    EXPECT_EQ(serial.flowControl(), QSerialPort::SoftwareControl);

    // Custom flow control follows the single switches.
    port.FlowControl.FlowControl = TFlowControl::fcCustom;
    // With custom flow control, an RTS handshake by itself gives hardware flow control.
    port.FlowControl.ControlRTS = TRTSFlowControl::rtsHandshake;
    port.BaudRate = TBaudRate::br19200;
    // The changed fields reach the port only with this call.
    port.ApplySettings();
    EXPECT_EQ(serial.flowControl(), QSerialPort::HardwareControl);
    EXPECT_EQ(serial.baudRate(), 19200);
}
