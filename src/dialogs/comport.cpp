/*
 * Applies the port component's settings to a QSerialPort. The helpers map each setting enum onto
 * the serial port's enum. Unlisted values fall back to one stop bit, eight data bits, no parity
 * and no flow control. ApplySettings pushes every setting, and SettingsChanged calls it, so each
 * change reaches the port.
 */
#include "comport.h"

#include <QSerialPort>

namespace {

QSerialPort::StopBits stopBits(TStopBits bits) {
    switch (bits) {
    case TStopBits::sbOne5StopBits:
        return QSerialPort::OneAndHalfStop;
    case TStopBits::sbTwoStopBits:
        return QSerialPort::TwoStop;
    case TStopBits::sbOneStopBit:
        break;
    }
    return QSerialPort::OneStop;
}

QSerialPort::DataBits dataBits(TDataBits bits) {
    switch (bits) {
    case TDataBits::dbFive:
        return QSerialPort::Data5;
    case TDataBits::dbSix:
        return QSerialPort::Data6;
    case TDataBits::dbSeven:
        return QSerialPort::Data7;
    case TDataBits::dbEight:
        break;
    }
    return QSerialPort::Data8;
}

QSerialPort::Parity parity(TParityBits bits) {
    switch (bits) {
    case TParityBits::prOdd:
        return QSerialPort::OddParity;
    case TParityBits::prEven:
        return QSerialPort::EvenParity;
    case TParityBits::prMark:
        return QSerialPort::MarkParity;
    case TParityBits::prSpace:
        return QSerialPort::SpaceParity;
    case TParityBits::prNone:
        break;
    }
    return QSerialPort::NoParity;
}

// Custom flow control is made of the single switches: RTS/CTS handshake or XON/XOFF.
QSerialPort::FlowControl flowControl(const TComFlowControl& flow) {
    switch (flow.FlowControl) {
    case TFlowControl::fcHardware:
        return QSerialPort::HardwareControl;
    case TFlowControl::fcSoftware:
        return QSerialPort::SoftwareControl;
    case TFlowControl::fcNone:
        return QSerialPort::NoFlowControl;
    case TFlowControl::fcCustom:
        break;
    }
    // In custom mode the hardware switches win: RTS handshake together with XON/XOFF still gives
    // hardware control.
    if (flow.ControlRTS == TRTSFlowControl::rtsHandshake || flow.OutCTSFlow)
        return QSerialPort::HardwareControl;
    if (flow.XonXoffIn || flow.XonXoffOut)
        return QSerialPort::SoftwareControl;
    return QSerialPort::NoFlowControl;
}

} // namespace

// The base class gets the serial port's object name only when no name is given and a port exists.
TComPort::TComPort(QSerialPort* Port, const QString& Name)
    : TCustomComPort(Name.isEmpty() && Port ? Port->objectName() : Name), port(Port) {}

void TComPort::ApplySettings() {
    // Without a serial port the settings are only kept.
    if (!port)
        return;
    port->setPortName(TCustomComPort::Port);
    // A custom rate is passed as it is; any other choice is converted by BaudRateValue.
    port->setBaudRate(BaudRate == TBaudRate::brCustom ? CustomBaudRate : BaudRateValue(BaudRate));
    port->setDataBits(dataBits(DataBits));
    port->setStopBits(stopBits(StopBits));
    port->setParity(parity(Parity.Bits));
    port->setFlowControl(flowControl(FlowControl));
    // Of the buffer settings only the input size has a counterpart, the read buffer size.
    port->setReadBufferSize(Buffer.InputSize);
}

void TComPort::SettingsChanged() {
    ApplySettings();
}
