#pragma once

// The settings of a serial port as the port component keeps them, and their storing and loading
// in an INI section named after the port: in an attached in-memory INI file, or without one in
// the settings store. Only the groups in StoredProps are handled, always in the order basic,
// others, parity, buffer, timeouts, flow control. The port itself is the business of a subclass:
// it applies each loaded value through SettingsChanged.

#include <QString>

#include <array>

class TMemIniFile;

enum class TBaudRate {
    brCustom,
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br38400,
    br56000,
    br57600,
    br115200,
    br128000,
    br256000
};
enum class TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum class TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum class TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum class TFlowControl { fcHardware, fcSoftware, fcNone, fcCustom };
enum class TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum class TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };

enum class TStoredProp { spBasic, spFlowControl, spBuffer, spTimeouts, spParity, spOthers };

class TStoredProps {
public:
    TStoredProps() = default;
    TStoredProps(std::initializer_list<TStoredProp> props) {
        for (TStoredProp p : props)
            bits |= bit(p);
    }
    bool contains(TStoredProp p) const { return bits & bit(p); }
    bool operator==(const TStoredProps&) const = default;

private:
    static unsigned bit(TStoredProp p) { return 1u << static_cast<unsigned>(p); }
    unsigned bits = 0;
};

struct TComParity {
    TParityBits Bits = TParityBits::prNone;
    bool Check = false;
    bool Replace = false;
    char ReplaceChar = 0;
};

struct TComBuffer {
    qint32 InputSize = 1024;
    qint32 OutputSize = 1024;
};

struct TComTimeouts {
    qint32 ReadInterval = -1;
    qint32 ReadTotalMultiplier = 0;
    qint32 ReadTotalConstant = 0;
    qint32 WriteTotalMultiplier = 0;
    qint32 WriteTotalConstant = 0;
};

struct TComFlowControl {
    TFlowControl FlowControl = TFlowControl::fcNone;
    TRTSFlowControl ControlRTS = TRTSFlowControl::rtsDisable;
    TDTRFlowControl ControlDTR = TDTRFlowControl::dtrDisable;
    bool DSRSensitivity = false;
    bool OutCTSFlow = false;
    bool OutDSRFlow = false;
    bool TxContinueOnXoff = false;
    bool XonXoffIn = false;
    bool XonXoffOut = false;
    char XoffChar = 19;
    char XonChar = 17;
};

inline constexpr qint32 DefaultCustomBaudRate = 9600;

class TCustomComPort {
public:
    explicit TCustomComPort(const QString& Name = QString());
    virtual ~TCustomComPort();

    QString Name;
    QString Port = QStringLiteral("COM1");
    TBaudRate BaudRate = TBaudRate::br9600;
    qint32 CustomBaudRate = DefaultCustomBaudRate;
    TStopBits StopBits = TStopBits::sbOneStopBit;
    TDataBits DataBits = TDataBits::dbEight;
    char EventChar = 0;
    bool DiscardNull = false;
    TComParity Parity;
    TComBuffer Buffer;
    TComTimeouts Timeouts;
    TComFlowControl FlowControl;
    TStoredProps StoredProps{TStoredProp::spBasic};
    // Not owned; when set, StoreIniFile and LoadIniFile work on it instead of the settings store.
    TMemIniFile* AttachedIni = nullptr;

    void StoreIniFile();
    void LoadIniFile();

protected:
    // Called after each value LoadIniFile assigns; a port applies it here when it is open.
    virtual void SettingsChanged() {}
};

// The value forms of the keys.
QString BaudRateToStr(TBaudRate Value);
// Any other text reads as 9600 (case ignored).
TBaudRate StrToBaudRate(const QString& Text);
// The baud rate in bits per second; 0 for Custom.
qint32 BaudRateValue(TBaudRate Value);
QString StopBitsToStr(TStopBits Value);
TStopBits StrToStopBits(const QString& Text);
QString DataBitsToStr(TDataBits Value);
TDataBits StrToDataBits(const QString& Text);
QString ParityToStr(TParityBits Value);
TParityBits StrToParity(const QString& Text);
QString FlowControlToStr(TFlowControl Value);
TFlowControl StrToFlowControl(const QString& Text);
QString RTSToStr(TRTSFlowControl Value);
TRTSFlowControl StrToRTS(const QString& Text);
QString DTRToStr(TDTRFlowControl Value);
TDTRFlowControl StrToDTR(const QString& Text);
// "Yes" / "No"; only "Yes" (case ignored) reads as true.
QString ComBoolToStr(bool Value);
bool StrToComBool(const QString& Text);
// Codes 33 to 127 as themselves, others as "#" and the decimal code ("#32", "#17").
QString ComCharToStr(char Value);
// "#" and a number gives that code (0 when no number), any other text its first character,
// an empty text code 0.
char StrToComChar(const QString& Text);
