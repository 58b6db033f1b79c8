#pragma once

// The serial link to the TK470 device: opens the port with the configured settings, sends
// commands, collects the answers and applies them (parameters to the window's edits, the
// calibration to the measuring ranges). Runs on the main thread on any QIODevice: a QSerialPort
// in the program, a pty or a fake device in the tests.

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <array>
#include <functional>

#include "deviceprotocol.h"
#include "qnlib_delay.h"

class QIODevice;
class THS4Binding;
class TLinkView;

// Settings of the device port as section COMPort holds them.
struct TDevicePortSettings {
    QString Port = QStringLiteral("COM1");
    qint32 Baudrate = 57600;
    qint32 Datenbits = 8;
    QString Stopbits = QStringLiteral("1");
    QString Parity = QStringLiteral("n");
    QString MGAdresse = QStringLiteral("a");
};

inline constexpr int DeviceErrorDigits = 10;
// Texts shown for the device's error digits "0" to "9".
using TDeviceErrorTexts = std::array<QString, DeviceErrorDigits>;
// "E0" .. "E9": the text of a digit nobody configured.
QString DefaultDeviceErrorText(int Digit);
TDeviceErrorTexts DefaultDeviceErrorTexts();

// Port parameters a settings value stands for; values the device cannot use fall back to the
// device's defaults.
qint32 BaudRateFromSetting(qint32 Baudrate);
QSerialPort::DataBits DataBitsFromSetting(qint32 Datenbits);
QSerialPort::StopBits StopBitsFromSetting(const QString& Stopbits);
QSerialPort::Parity ParityFromSetting(const QString& Parity);
// Where a port name points: a name without a folder lies under /dev.
QString PortDevicePath(const QString& Port);

// Most bytes the link keeps waiting for a "#". The longest answer, the calibration, is a few
// hundred bytes: text beyond this without its "#" is noise on the line, not an answer.
inline constexpr qsizetype RxBufferLimit = 4096;

class TDeviceLink : public QObject {
    Q_OBJECT
public:
    // The link does not own the port nor the oscilloscope binding (where the calibration goes);
    // both must outlive it.
    TDeviceLink(QIODevice& Port, THS4Binding& HS4, QObject* Parent = nullptr);
    ~TDeviceLink() override;

    QIODevice& tkport() { return Port; }

    // Applies DevicePortSettings and opens the port when it is closed, then sends "V".
    bool OpenPort();
    // Closes the port; True when it is closed afterwards.
    bool ClosePort();
    // Opens the port when it is closed; always True, since every command tries again.
    bool EnsurePortOpen();
    // Sends Text and its ";"; dropped while a shot is read out or the program closes.
    void SendCmd(const QString& Text);
    // Bound to the port's readyRead. Bytes that can belong to no answer are dropped when the next
    // answer begins, and text that outgrows RxBufferLimit without a "#" as a whole; either is
    // noted once in the debug trace until the next answer arrives.
    void tkportRxChar();
    // Handles every answer RxBuffer holds (an error report in noise before a later answer comes
    // when that answer begins); noise before an answer never reaches it.
    void ParseReplies();
    // Sends the setpoints of the current mode (from the edits, or the series' start values).
    void SendParameters();
    // Stores the setpoints and sends them as the "P" command.
    void SendSetpoints(qint32 NewSetpointI, qint32 NewSetpointUG);
    // Clears GAnswered and GAnswerDropped for a new query: the answers that count come after it.
    // Queries still open then have had their time and are given up.
    void ClearGAnswered();

    // Who shows the link's work: debug trace, edits, mode. Set by the window.
    TLinkView* View = nullptr;
    // True while a shot is read out: commands stay off the line.
    std::function<bool()> InAcquisition;
    // The link's pauses (200 ms after opening and closing); tests replace it.
    TWaitFunction Wait = Delay;
    // Operator messages; the message window unless a test listens.
    std::function<void(const QString&)> ShowError;
    std::function<void(const QString&)> ShowInfo;

    TDevicePortSettings DevicePortSettings;
    TDeviceErrorTexts DeviceErrorTexts = DefaultDeviceErrorTexts();
    bool Use_Risetime = true;

    QByteArray RxBuffer;
    bool FromDevice = false;
    bool GAnswered = false;
    // A parameter answer came whose values could not be read; noise on the line never sets it
    // (cleared with GAnswered by the series).
    bool GAnswerDropped = false;
    qint32 SetpointI = 0;  // 0.1 A
    qint32 SetpointUG = 0; // 10 mV
    qint32 RangeAIndex = 2;

signals:
    // A parameter answer has been applied (GAnswered is set).
    void ParameterAnswered();
    // A parameter answer came to a query that a setpoint command sent later has overtaken: it
    // was not applied, and the query sent with that command will be answered after it.
    void ParameterAnswerOvertaken();
    // The device reported an error; Digit is -1 when it named none, Text is what was shown.
    void DeviceErrorReported(int Digit, const QString& Text);
    // A calibration answer was read; Complete when it held all 18 values.
    void CalibrationAnswered(bool Complete);
    // The current range the device reports changed: the axes follow it.
    void RangeAChanged(qint32 RangeAIndex);
    // SendParameters puts an automatic mode back to its start (step 0, full bisection): the
    // series state follows before the setpoints go out.
    void SeriesReset(qint32 Mode);
    // The port broke down while open (device gone, adapter pulled); it has been closed.
    void PortFailed(const QString& Message);

private:
    void AddDebugLine(const QString& Text);
    void HandleError(const QByteArray& Line);
    void HandleParameters(const QByteArray& Line);
    void HandleCalibration(const QByteArray& Line);
    // Bookkeeping of the parameter queries, in the order the device answers them.
    void QueryWritten(const QString& Text);
    void ForgetQueries();
    // Takes the oldest open query for an answer; true when a setpoint command overtook it.
    bool AnswersOvertakenQuery();
    void NoteNoise(const QString& Text);
    void DropOverflow();
    void PortError(QSerialPort::SerialPortError Error);

    QIODevice& Port;
    THS4Binding& HS4;
    bool Receiving = false;
    // Noise has been dropped and noted; cleared by the next answer.
    bool NoiseNoted = false;
    // A calibration wait runs from a "K" sent while none is outstanding until a complete answer;
    // the repeated requests belong to it, and a short answer is reported once in it.
    bool CalibrationWaiting = false;
    bool CalibrationShortShown = false;
    // Parameter queries written and not answered yet; the oldest OvertakenQueries of them were
    // written before the last setpoint command, so their answers tell of setpoints gone.
    qsizetype OpenQueries = 0;
    qsizetype OvertakenQueries = 0;
};
