/*
 * Drives the device over a borrowed QIODevice. Commands go out through SendCmd, which opens the
 * port on demand. Bytes from readyRead collect in RxBuffer, and each complete answer is passed by
 * kind to the error, parameter or calibration handler. Those handlers update the view and HS4's
 * ranges and then emit signals. Counters of open and overtaken parameter queries ensure that an
 * answer to a query sent before the latest setpoint command is not applied. When the port breaks,
 * PortError closes it and forgets the queries, and the next command reopens it.
 */
#include "devicelink.h"

#include <QSerialPort>

#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_delay.h"
#include "qnlib_msg.h"
#include "qnlib_str.h"
#include "qnlib_translator.h"
#include "seriesview.h"
#include "uhs4dll.h"

namespace {

constexpr qint32 DefaultBaudrate = 57600;
// Rates BaudRateFromSetting passes through unchanged; any other value becomes DefaultBaudrate, so
// 19200 stays 19200 and 20000 becomes 57600.
constexpr qint32 AllowedBaudrates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                       19200, 38400, 56000, 57600, 115200, 128000, 256000};
// Pause after opening before "V", and after closing, so the device sees the line settle.
constexpr quint16 OpenSettleMs = 200;
constexpr quint16 CloseSettleMs = 200;

// Mode values as the view reports them; HandleParameters treats any value above ModeManual as an
// automatic mode.
constexpr qint32 ModeManual = 0;
constexpr qint32 ModeOutput = 1;
constexpr qint32 ModeTransfer = 2;

constexpr int VoltageDecimals = 4;
constexpr int CurrentDecimals = 1;
constexpr int GateDecimals = 1;

const QString DevicePortFolder = QStringLiteral("/dev/");

// Debug notes, one per burst of noise.
const QString MsgNoiseDropped = QStringLiteral("Störzeichen auf der Leitung verworfen");
const QString MsgBufferFull = QStringLiteral("Empfangspuffer voll: Zeichen ohne \"#\" verworfen");

} // namespace

QString DefaultDeviceErrorText(int Digit) {
    return QStringLiteral("E") + QString::number(Digit);
}

TDeviceErrorTexts DefaultDeviceErrorTexts() {
    TDeviceErrorTexts Texts;
    for (int Digit = 0; Digit < DeviceErrorDigits; ++Digit)
        Texts[Digit] = DefaultDeviceErrorText(Digit);
    return Texts;
}

qint32 BaudRateFromSetting(qint32 Baudrate) {
    for (qint32 Allowed : AllowedBaudrates)
        if (Allowed == Baudrate)
            return Baudrate;
    return DefaultBaudrate;
}

// Only 5, 6 and 7 pick fewer data bits; 8 and every other value give Data8.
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

// Only "1.5" and "2" select other stop bits; every other text, empty included, gives one stop bit.
QSerialPort::StopBits StopBitsFromSetting(const QString& Stopbits) {
    if (Stopbits.compare(QStringLiteral("1.5"), Qt::CaseInsensitive) == 0)
        return QSerialPort::OneAndHalfStop;
    if (Stopbits.compare(QStringLiteral("2"), Qt::CaseInsensitive) == 0)
        return QSerialPort::TwoStop;
    return QSerialPort::OneStop;
}

// Only the first character counts, in either case: "even" and "E" both give EvenParity, while "n"
// or an unknown letter gives none.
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

// "ttyUSB0" becomes "/dev/ttyUSB0", while "/tmp/pty0" and an empty name are returned unchanged.
QString PortDevicePath(const QString& Port) {
    if (Port.isEmpty() || Port.contains(u'/'))
        return Port;
    return DevicePortFolder + Port;
}

TDeviceLink::TDeviceLink(QIODevice& Port, THS4Binding& HS4, QObject* Parent)
    : QObject(Parent), Port(Port), HS4(HS4) {
    ShowError = [](const QString& Text) { ShowErrorMessage(Text); };
    ShowInfo = [](const QString& Text) { ShowInfoMessage(Text); };
    connect(&Port, &QIODevice::readyRead, this, &TDeviceLink::tkportRxChar);
    // Only a QSerialPort reports port errors; other devices never reach PortError.
    if (auto* Serial = qobject_cast<QSerialPort*>(&Port))
        connect(Serial, &QSerialPort::errorOccurred, this, &TDeviceLink::PortError);
}

TDeviceLink::~TDeviceLink() = default;

void TDeviceLink::AddDebugLine(const QString& Text) {
    if (View != nullptr)
        View->AddDebugLine(Text);
}

// The settings are applied on each open, so changed DevicePortSettings take effect the next time
// the port opens. An already open port returns true without sending "V" again.
bool TDeviceLink::OpenPort() {
    if (ProgramClosing)
        return false;
    if (Port.isOpen())
        return true;
    bool Opened = false;
    if (auto* Serial = qobject_cast<QSerialPort*>(&Port)) {
        Serial->setPortName(PortDevicePath(DevicePortSettings.Port));
        Serial->setBaudRate(BaudRateFromSetting(DevicePortSettings.Baudrate));
        Serial->setDataBits(DataBitsFromSetting(DevicePortSettings.Datenbits));
        Serial->setStopBits(StopBitsFromSetting(DevicePortSettings.Stopbits));
        Serial->setParity(ParityFromSetting(DevicePortSettings.Parity));
        Serial->setFlowControl(QSerialPort::NoFlowControl);
        Opened = Serial->open(QIODevice::ReadWrite);
        if (Opened) {
            // A pty has no modem lines: the refusal is harmless and must not look like a fault.
            if (!Serial->setDataTerminalReady(false) || !Serial->setRequestToSend(false))
                Serial->clearError();
        } else {
            // Clears the failed open's error from the port; the failure is reported only by the
            // return value and the debug line.
            Serial->clearError();
        }
    } else {
        Opened = Port.open(QIODevice::ReadWrite);
    }
    if (!Opened) {
        AddDebugLine(TranslateText(QStringLiteral("Open Error")));
        return false;
    }
    AddDebugLine(TranslateText(QStringLiteral("Open ")) + DevicePortSettings.Port);
    // Answers to queries sent on an earlier connection will never come, so the counters start from
    // zero.
    ForgetQueries();
    Wait(OpenSettleMs);
    // SendCmd calls OpenPort again; this returns at once because the port is now open.
    SendCmd(CmdVersion);
    // Reports whether the port is still open after the pause and the "V", rather than whether the
    // open itself succeeded.
    return Port.isOpen();
}

bool TDeviceLink::ClosePort() {
    if (Port.isOpen()) {
        AddDebugLine(TranslateText(QStringLiteral("Close ")) + DevicePortSettings.Port);
        Port.close();
        // Answers to queries that are still open cannot arrive once the port is closed.
        ForgetQueries();
        if (Port.isOpen()) {
            if (auto* Serial = qobject_cast<QSerialPort*>(&Port))
                Serial->clear();
        }
        Wait(CloseSettleMs);
    }
    // Also true when the port was never open.
    return !Port.isOpen();
}

bool TDeviceLink::EnsurePortOpen() {
    if (!Port.isOpen())
        OpenPort();
    // The result of OpenPort is not used, because every SendCmd tries to open the port again.
    return true;
}

void TDeviceLink::SendCmd(const QString& Text) {
    if (ProgramClosing || (InAcquisition && InAcquisition()))
        return;
    // CommandEnd is appended before encoding, so the whole line goes out as a single cp1252 write.
    const QString Line = Text + QChar::fromLatin1(CommandEnd);
    if (!OpenPort())
        return;
    AddDebugLine(QStringLiteral("-> ") + EscapeControlChars(Line));
    Port.write(toCp1252(Line));
    // A "K" starts a calibration wait only when none is outstanding, so repeated requests keep
    // CalibrationShortShown and the operator is told about a short answer only once per wait.
    if (Text == CmdCalibration && !CalibrationWaiting) {
        CalibrationWaiting = true;
        CalibrationShortShown = false;
    }
    QueryWritten(Text);
}

// Only CmdParameters counts as a query. A setpoint command marks every open query as overtaken and
// sends a fresh one. For example, with 2 open and 0 overtaken, a setpoint command sets overtaken
// to 2, and the nested query raises open to 3. When every open query is already overtaken,
// including 0 of 0, nothing more is sent.
void TDeviceLink::QueryWritten(const QString& Text) {
    if (Text == CmdParameters) {
        ++OpenQueries;
        return;
    }
    if (!Text.startsWith(CmdSetpoints) || OpenQueries == OvertakenQueries)
        return;
    // The answers on their way tell of the setpoints before these; whoever waits for one gets
    // the answer to a query sent after them.
    OvertakenQueries = OpenQueries;
    SendCmd(CmdParameters);
}

void TDeviceLink::ForgetQueries() {
    OpenQueries = 0;
    OvertakenQueries = 0;
}

// Answers come in the order the queries were sent, and the overtaken queries are the oldest ones.
// Continuing the example above, the first two answers return true and take both counters down to 1
// and 0. The third answer returns false and is applied.
bool TDeviceLink::AnswersOvertakenQuery() {
    if (OpenQueries == 0)
        return false; // an answer nobody asked for is the device's word all the same
    --OpenQueries;
    if (OvertakenQueries == 0)
        return false;
    --OvertakenQueries;
    return true;
}

void TDeviceLink::ClearGAnswered() {
    GAnswered = false;
    GAnswerDropped = false;
    ForgetQueries();
}

void TDeviceLink::tkportRxChar() {
    // A message shown while answers are handled lets events run; what arrives meanwhile is
    // read by the loop below instead of by a handler nested in this one.
    if (ProgramClosing || Receiving)
        return;
    // The loop repeats until no bytes are left, so data that arrived during a handler is read here
    // rather than through a second readyRead call.
    Receiving = true;
    while (!ProgramClosing && Port.isOpen() && Port.bytesAvailable() > 0) {
        const QByteArray Bytes = Port.readAll();
        if (Bytes.isEmpty())
            break;
        AddDebugLine(QStringLiteral("<- ") + EscapeControlChars(fromCp1252(Bytes)));
        RxBuffer += Bytes;
        // Complete answers are taken before noise is dropped, so an error report standing in front
        // of a later answer is still handled.
        ParseReplies();
        if (DropNoiseBeforeAnswer(RxBuffer) > 0)
            NoteNoise(MsgNoiseDropped);
        DropOverflow();
    }
    Receiving = false;
}

void TDeviceLink::NoteNoise(const QString& Text) {
    // Once noise has been noted, further noise adds no line until an answer clears NoiseNoted in
    // ParseReplies.
    if (NoiseNoted)
        return;
    NoiseNoted = true;
    AddDebugLine(TranslateText(Text));
}

void TDeviceLink::DropOverflow() {
    // A buffer holding AnswerEnd is kept whatever its size, because ParseReplies can still take an
    // answer from it. For example, 5000 bytes without a "#" are dropped, while 5000 bytes with one
    // are kept.
    if (RxBuffer.size() <= RxBufferLimit || RxBuffer.contains(AnswerEnd))
        return;
    // All of it: whatever arrives next starts a fresh line instead of trailing the noise.
    RxBuffer.clear();
    NoteNoise(MsgBufferFull);
}

void TDeviceLink::ParseReplies() {
    while (!ProgramClosing) {
        qsizetype Noise = 0;
        const std::optional<QByteArray> Answer = TakeAnswer(RxBuffer, Noise);
        if (Noise > 0)
            NoteNoise(MsgNoiseDropped);
        if (!Answer)
            return;
        // Each answer re-arms the noise note, so noise that follows it is traced again.
        NoiseNoted = false;
        switch (ClassifyAnswer(*Answer)) {
        case TAnswerKind::Error:
            HandleError(*Answer);
            break;
        case TAnswerKind::Parameters:
            HandleParameters(*Answer);
            break;
        case TAnswerKind::Calibration:
            HandleCalibration(*Answer);
            break;
        case TAnswerKind::Ignored:
            break;
        }
    }
}

void TDeviceLink::HandleError(const QByteArray& Line) {
    const std::optional<int> Digit = ErrorDigit(Line);
    // The configured texts are the device's own words: shown as they stand.
    const QString Text =
        Digit ? DeviceErrorTexts[*Digit] : TranslateText(QStringLiteral("Unbekannter Fehler"));
    ShowError(Text);
    // -1 when the answer named no digit, as the signal promises.
    emit DeviceErrorReported(Digit ? *Digit : -1, Text);
}

void TDeviceLink::HandleParameters(const QByteArray& Line) {
    // The overtaken check comes before parsing, so an overtaken answer neither applies its values
    // nor sets GAnswerDropped.
    if (AnswersOvertakenQuery()) {
        AddDebugLine(TranslateText(
            QStringLiteral("Parameterantwort auf eine überholte Abfrage, nicht übernommen")));
        emit ParameterAnswerOvertaken();
        return;
    }
    const std::optional<TParameterAnswer> Answer = ParseParameterAnswer(Line, Use_Risetime);
    if (!Answer) {
        AddDebugLine(TranslateText(QStringLiteral("Parameterantwort ungültig, verworfen")));
        // GAnswered is left as it was; only a valid answer sets it.
        GAnswerDropped = true;
        return;
    }
    // FromDevice is true only while the view's edits and the current range are being set from this
    // answer.
    FromDevice = true;
    if (View != nullptr) {
        // A current that differs from the last setpoint while an automatic mode runs switches the
        // view to manual mode.
        if (Answer->Current != SetpointI && View->GetBetriebsart() > ModeManual)
            View->SetBetriebsart(ModeManual);
        TOperatingParameters Shown;
        Shown.LastStrom = Answer->Current / static_cast<double>(CurrentUnitsPerAmpere);
        Shown.Lastdauer = Answer->Lastdauer;
        Shown.Anstieg = Answer->Anstieg;
        Shown.GateStrom = Answer->GateStrom;
        Shown.GateSpannung = Answer->GateVoltage / static_cast<double>(GateUnitsPerVolt);
        View->SetOperatingParameters(Shown);
    }
    const bool RangeChanged = Answer->RangeA != RangeAIndex;
    RangeAIndex = Answer->RangeA;
    FromDevice = false;
    GAnswered = true;
    // The range signal is emitted after FromDevice is cleared and before ParameterAnswered.
    if (RangeChanged)
        emit RangeAChanged(RangeAIndex);
    emit ParameterAnswered();
}

void TDeviceLink::HandleCalibration(const QByteArray& Line) {
    const TCalibrationAnswer Answer = ParseCalibrationAnswer(Line);
    // Values come in pairs of full range and offset, with the even index first. Pairs below
    // RangeCount go to the voltage ranges, the next RangeCount pairs to the current ranges, and
    // any later pair to the gate range. For example, index 2 * RangeCount + 1 becomes the offset
    // of RangeA[0].
    const auto Write = [this](int Index, qint32 Value) {
        const int Pair = Index / 2;
        const bool IsOffset = Index % 2 == 1;
        const auto Store = [IsOffset](double& Fullrange, double& Offset, double Scaled) {
            (IsOffset ? Offset : Fullrange) = Scaled;
        };
        if (Pair < RangeCount) {
            TMessbereich& Range = HS4.RangeV[Pair];
            Store(Range.Fullrange, Range.Offset, Value * CalibrationVoltsPerUnit);
        } else if (Pair < 2 * RangeCount) {
            TMessbereich& Range = HS4.RangeA[Pair - RangeCount];
            Store(Range.Fullrange, Range.Offset, Value * CalibrationAmperesPerUnit);
        } else {
            Store(HS4.ActiveRangeVg.Fullrange, HS4.ActiveRangeVg.Offset,
                  Value * CalibrationVoltsPerUnit);
        }
    };
    // Values are stored even from a short answer, but DeviceCalibrated is set only after a
    // complete one.
    for (int Index = 0; Index < static_cast<int>(Answer.Values.size()); ++Index)
        Write(Index, Answer.Values[Index]);
    if (!Answer.complete()) {
        // The start repeats its request every few seconds: the operator hears once per wait.
        const bool Report = !CalibrationWaiting || !CalibrationShortShown;
        CalibrationShortShown = CalibrationWaiting;
        if (Report)
            ShowInfo(TranslateText(QStringLiteral("Kalibrierwerte unvollständig")));
        emit CalibrationAnswered(false);
        return;
    }
    const auto RangeLine = [](const QString& Caption, double Fullrange, double Offset,
                              int Decimals) {
        return Caption + FloatToFixedText(Fullrange, Decimals) + u' ' +
               FloatToFixedText(Offset, Decimals);
    };
    for (int Range = 0; Range < RangeCount; ++Range)
        AddDebugLine(RangeLine(QStringLiteral("   ADC V %1 ").arg(Range),
                               HS4.RangeV[Range].Fullrange, HS4.RangeV[Range].Offset,
                               VoltageDecimals));
    AddDebugLine(QString());
    for (int Range = 0; Range < RangeCount; ++Range)
        AddDebugLine(RangeLine(QStringLiteral("   ADC A %1 ").arg(Range),
                               HS4.RangeA[Range].Fullrange, HS4.RangeA[Range].Offset,
                               CurrentDecimals));
    AddDebugLine(QString());
    AddDebugLine(RangeLine(QStringLiteral("   ADC VG  "), HS4.ActiveRangeVg.Fullrange,
                           HS4.ActiveRangeVg.Offset, GateDecimals));
    HS4.DeviceCalibrated = true;
    CalibrationWaiting = false;
    emit CalibrationAnswered(true);
}

void TDeviceLink::SendParameters() {
    // The port is opened even when there is no view and nothing is sent.
    EnsurePortOpen();
    if (View == nullptr)
        return;
    const qint32 Mode = View->GetBetriebsart();
    const TOperatingParameters Edits = View->GetOperatingParameters();
    qint32 NewI = 0;
    qint32 NewUG = 0;
    if (Mode == ModeOutput) {
        // SeriesReset is emitted before the setpoints go out, so the series state is already reset
        // when the device answers.
        emit SeriesReset(Mode);
        NewI = RoundScaled(View->GetStartwert(ModeOutput), CurrentUnitsPerAmpere);
        NewUG = RoundScaled(Edits.GateSpannung, GateUnitsPerVolt);
    } else if (Mode == ModeTransfer) {
        emit SeriesReset(Mode);
        // The transfer mode starts its gate voltage halfway between the low and high start values.
        NewUG = RoundScaled((TransferVgLowStart + TransferVgHighStart) / 2.0, GateUnitsPerVolt);
        NewI = RoundScaled(View->GetStartwert(ModeTransfer), CurrentUnitsPerAmpere);
    } else {
        NewI = RoundScaled(Edits.LastStrom, CurrentUnitsPerAmpere);
        NewUG = RoundScaled(Edits.GateSpannung, GateUnitsPerVolt);
    }
    SendSetpoints(NewI, NewUG);
}

void TDeviceLink::SendSetpoints(qint32 NewSetpointI, qint32 NewSetpointUG) {
    // The setpoints are stored even when SendCmd drops the command.
    SetpointI = NewSetpointI;
    SetpointUG = NewSetpointUG;
    TOperatingParameters Edits;
    if (View != nullptr)
        Edits = View->GetOperatingParameters();
    SendCmd(SetpointCommand(
        {SetpointI, Edits.Lastdauer, Edits.Anstieg, Edits.GateStrom, SetpointUG}, Use_Risetime));
}

void TDeviceLink::PortError(QSerialPort::SerialPortError Error) {
    auto* Serial = qobject_cast<QSerialPort*>(&Port);
    if (Serial == nullptr || Error == QSerialPort::NoError)
        return;
    // A pty's refusal of the modem lines during OpenPort arrives here and is only cleared.
    if (Error == QSerialPort::UnsupportedOperationError) {
        Serial->clearError();
        return;
    }
    const bool Broken = Error == QSerialPort::ResourceError || Error == QSerialPort::ReadError ||
                        Error == QSerialPort::WriteError;
    // Other errors, or errors on a port that is already closed, leave the port as it is.
    if (!Broken || !Serial->isOpen())
        return;
    // The device went away under an open port: close it, so the next command opens it again.
    const QString Reason = Serial->errorString();
    Serial->close();
    Serial->clearError();
    ForgetQueries();
    AddDebugLine(TranslateText(QStringLiteral("Close ")) + DevicePortSettings.Port);
    const QString Message =
        TranslateText(QStringLiteral("Verbindung zum Gerät unterbrochen: Schnittstelle ")) +
        DevicePortSettings.Port;
    AddDebugLine(Message + QStringLiteral(" (") + Reason + u')');
    // While the program closes, no message is shown, but PortFailed is still emitted.
    if (!ProgramClosing)
        ShowError(Message);
    emit PortFailed(Message);
}
