#pragma once

// The serial link to the TK470 device: port settings, error texts and the link state the main
// window owns.

#include <QSerialPort>
#include <QString>

#include <array>
#include <functional>
#include <memory>

// Settings of the device port as section COMPort holds them.
struct TDevicePortSettings {
    QString Port = QStringLiteral("COM1");
    qint32 Baudrate = 57600;
    qint32 Datenbits = 8;
    QString Stopbits = QStringLiteral("1");
    QString Parity = QStringLiteral("n");
    QString MGAdresse = QStringLiteral("a");
};
extern TDevicePortSettings DevicePortSettings;

inline constexpr int DeviceErrorDigits = 10;
// Texts shown for the device's error digits "0" to "9".
extern std::array<QString, DeviceErrorDigits> DeviceErrorTexts;
// "E0" .. "E9": the text of a digit nobody configured.
QString DefaultDeviceErrorText(int Digit);

// Port parameters a settings value stands for; values the device cannot use fall back to the
// device's defaults.
qint32 BaudRateFromSetting(qint32 Baudrate);
QSerialPort::DataBits DataBitsFromSetting(qint32 Datenbits);
QSerialPort::StopBits StopBitsFromSetting(const QString& Stopbits);
QSerialPort::Parity ParityFromSetting(const QString& Parity);

// State and port of the device link; one instance, owned by the main window.
class TDeviceLink {
public:
    TDeviceLink();
    ~TDeviceLink();

    QSerialPort& tkport() { return *Port; }

    // Closes the port; True when it is closed afterwards.
    bool ClosePort();

    // Where the link writes its traffic trace (the main window's debug trace).
    std::function<void(const QString&)> AddDebugLine;

    QString RxBuffer;
    bool FromDevice = false;
    bool GAnswered = false;
    qint32 SetpointI = 0;  // 0.1 A
    qint32 SetpointUG = 0; // 10 mV
    qint32 RangeAIndex = 2;

private:
    std::unique_ptr<QSerialPort> Port;
};
