#include "devicelink.h"

#include "qnlib_delay.h"
#include "qnlib_translator.h"

TDevicePortSettings DevicePortSettings;
std::array<QString, DeviceErrorDigits> DeviceErrorTexts = [] {
    std::array<QString, DeviceErrorDigits> Texts;
    for (int Digit = 0; Digit < DeviceErrorDigits; ++Digit)
        Texts[Digit] = DefaultDeviceErrorText(Digit);
    return Texts;
}();

namespace {

constexpr qint32 DefaultBaudrate = 57600;
constexpr qint32 AllowedBaudrates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                       19200, 38400, 56000, 57600, 115200, 128000, 256000};
// Pause after closing so the device sees the line drop before anything else happens.
constexpr quint16 CloseSettleMs = 200;

} // namespace

QString DefaultDeviceErrorText(int Digit) {
    return QStringLiteral("E") + QString::number(Digit);
}

qint32 BaudRateFromSetting(qint32 Baudrate) {
    for (qint32 Allowed : AllowedBaudrates)
        if (Allowed == Baudrate)
            return Baudrate;
    return DefaultBaudrate;
}

QSerialPort::DataBits DataBitsFromSetting(qint32 Datenbits) {
    switch (Datenbits) {
    case 5:
        return QSerialPort::Data5;
    case 6:
        return QSerialPort::Data6;
    case 7:
        return QSerialPort::Data7;
    default:
        return QSerialPort::Data8;
    }
}

QSerialPort::StopBits StopBitsFromSetting(const QString& Stopbits) {
    if (Stopbits.compare(QStringLiteral("1.5"), Qt::CaseInsensitive) == 0)
        return QSerialPort::OneAndHalfStop;
    if (Stopbits.compare(QStringLiteral("2"), Qt::CaseInsensitive) == 0)
        return QSerialPort::TwoStop;
    return QSerialPort::OneStop;
}

QSerialPort::Parity ParityFromSetting(const QString& Parity) {
    if (Parity.isEmpty())
        return QSerialPort::NoParity;
    switch (Parity.at(0).toUpper().unicode()) {
    case 'E':
        return QSerialPort::EvenParity;
    case 'O':
        return QSerialPort::OddParity;
    case 'M':
        return QSerialPort::MarkParity;
    case 'S':
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

TDeviceLink::TDeviceLink() : Port(std::make_unique<QSerialPort>()) {
    Port->setObjectName(QStringLiteral("tkport"));
    Port->setPortName(DevicePortSettings.Port);
    Port->setBaudRate(DefaultBaudrate);
    Port->setDataBits(QSerialPort::Data8);
    Port->setParity(QSerialPort::NoParity);
    Port->setStopBits(QSerialPort::OneStop);
    Port->setFlowControl(QSerialPort::NoFlowControl);
}

TDeviceLink::~TDeviceLink() = default;

bool TDeviceLink::ClosePort() {
    if (Port->isOpen()) {
        if (AddDebugLine)
            AddDebugLine(TranslateText(QStringLiteral("Close ")) + Port->portName());
        Port->close();
        if (Port->isOpen())
            Port->clear();
        Delay(CloseSettleMs);
    }
    return !Port->isOpen();
}
