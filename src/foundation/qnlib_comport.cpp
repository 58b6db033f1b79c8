/*
 * Stores and loads the settings of a TCustomComPort as keys in an INI section named after the
 * port, driven by one table of entries. Each entry carries its group and either a text pair or a
 * number pair of accessors; the two operations choose which pair to use by testing whether the
 * text pair is set. Both walk the groups in a fixed order and skip any group not in StoredProps,
 * then walk the table for that group. Loading uses the current value as its fallback and calls
 * SettingsChanged after each assignment. The free converter functions give each value its stored
 * text form and read that text back.
 */
#include "qnlib_comport.h"

#include "qnlib_ini.h"
#include "qnlib_inifile.h"
#include "qnlib_str.h"

#include <functional>
#include <vector>

namespace {

// A character outside the plain range is stored as this prefix followed by its decimal code.
constexpr char CharPrefix = '#';
// Codes 33 to 127 are written as the character itself, so space (32), control codes and codes
// above 127 always take the "#" form.
constexpr int FirstPlainChar = 33;
constexpr int LastPlainChar = 127;

// The enum's underlying value indexes the text array, so each array must list its texts in the
// declaration order of its enum, and the value must be a declared enumerator.
template <typename Enum, std::size_t N>
QString enumText(Enum value, const std::array<const char*, N>& texts) {
    return QString::fromLatin1(texts[static_cast<std::size_t>(value)]);
}

// Searches the texts in order, ignoring case, and returns the position of the first match as the
// enum. For example, "19200" matches index 9 and gives br19200, while "19201" matches nothing and
// gives the fallback.
template <typename Enum, std::size_t N>
Enum textEnum(const QString& text, const std::array<const char*, N>& texts, Enum fallback) {
    for (std::size_t i = 0; i < N; ++i) {
        if (sameTextAscii(text, QString::fromLatin1(texts[i])))
            return static_cast<Enum>(i);
    }
    return fallback;
}

// Position 0 is "Custom" for brCustom; the other texts are the rates themselves, which
// BaudRateValue parses back into numbers.
const std::array<const char*, 16> BaudRateTexts = {
    "Custom", "110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",
    "14400",  "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
const std::array<const char*, 3> StopBitsTexts = {"1", "1.5", "2"};
const std::array<const char*, 4> DataBitsTexts = {"5", "6", "7", "8"};
const std::array<const char*, 5> ParityTexts = {"None", "Odd", "Even", "Mark", "Space"};
// The order matches TFlowControl: Hardware, Software, None, Custom.
const std::array<const char*, 4> FlowControlTexts = {"Hardware", "Software", "None", "Custom"};
const std::array<const char*, 4> RTSTexts = {"Disable", "Enable", "Handshake", "Toggle"};
const std::array<const char*, 3> DTRTexts = {"Disable", "Enable", "Handshake"};
// Index 0 is false and index 1 is true.
const std::array<const char*, 2> BoolTexts = {"No", "Yes"};

// One stored key: its text or integer form, read from and written to the component.
struct Entry {
    // The StoredProps group that decides whether this key is handled at all.
    TStoredProp group;
    const char* key;
    // The text pair is set for keys stored as text and left empty for keys stored as integers.
    std::function<QString(const TCustomComPort&)> text;
    std::function<void(TCustomComPort&, const QString&)> setText;
    // The number pair is set only for integer keys, whose value is written and read through
    // writeNumber and readNumber.
    std::function<qint32(const TCustomComPort&)> number;
    std::function<void(TCustomComPort&, qint32)> setNumber;
};

// Leaves the number pair empty, so both operations take the text route for this key.
Entry textEntry(TStoredProp group, const char* key,
                std::function<QString(const TCustomComPort&)> get,
                std::function<void(TCustomComPort&, const QString&)> set) {
    return {group, key, std::move(get), std::move(set), {}, {}};
}

// Reaches a qint32 inside one of the port's member structs through two member pointers. For
// example, &C::Buffer with &TComBuffer::InputSize reads and writes c.Buffer.InputSize.
template <typename Struct>
Entry numberEntry(TStoredProp group, const char* key, Struct TCustomComPort::*part,
                  qint32 Struct::*field) {
    return {group,
            key,
            {},
            {},
            [part, field](const TCustomComPort& c) { return c.*part.*field; },
            [part, field](TCustomComPort& c, qint32 v) { c.*part.*field = v; }};
}

// Booleans are stored as the texts "Yes" and "No", not as numbers.
template <typename Struct>
Entry boolEntry(TStoredProp group, const char* key, Struct TCustomComPort::*part,
                bool Struct::*field) {
    return textEntry(
        group, key, [part, field](const TCustomComPort& c) { return ComBoolToStr(c.*part.*field); },
        [part, field](TCustomComPort& c, const QString& t) { c.*part.*field = StrToComBool(t); });
}

// Characters are stored as text in the form ComCharToStr gives, such as "#19".
template <typename Struct>
Entry charEntry(TStoredProp group, const char* key, Struct TCustomComPort::*part,
                char Struct::*field) {
    return textEntry(
        group, key, [part, field](const TCustomComPort& c) { return ComCharToStr(c.*part.*field); },
        [part, field](TCustomComPort& c, const QString& t) { c.*part.*field = StrToComChar(t); });
}

// Every key in the order both operations handle them. "CustomBaudRate" is handled apart: it
// belongs to a Custom baud rate only.
const std::vector<Entry>& entries() {
    using P = TStoredProp;
    using C = TCustomComPort;
    // The table is built once, on the first call. Within a group, its order is the order in which
    // keys are written and read, and so the order of the SettingsChanged calls during loading.
    static const std::vector<Entry> table = {
        textEntry(
            P::spBasic, "Port", [](const C& c) { return c.Port; },
            [](C& c, const QString& t) { c.Port = t; }),
        textEntry(
            P::spBasic, "BaudRate", [](const C& c) { return BaudRateToStr(c.BaudRate); },
            [](C& c, const QString& t) { c.BaudRate = StrToBaudRate(t); }),
        textEntry(
            P::spBasic, "StopBits", [](const C& c) { return StopBitsToStr(c.StopBits); },
            [](C& c, const QString& t) { c.StopBits = StrToStopBits(t); }),
        textEntry(
            P::spBasic, "DataBits", [](const C& c) { return DataBitsToStr(c.DataBits); },
            [](C& c, const QString& t) { c.DataBits = StrToDataBits(t); }),
        textEntry(
            P::spBasic, "Parity", [](const C& c) { return ParityToStr(c.Parity.Bits); },
            [](C& c, const QString& t) { c.Parity.Bits = StrToParity(t); }),
        textEntry(
            P::spBasic, "FlowControl",
            [](const C& c) { return FlowControlToStr(c.FlowControl.FlowControl); },
            [](C& c, const QString& t) { c.FlowControl.FlowControl = StrToFlowControl(t); }),
        textEntry(
            P::spOthers, "EventChar", [](const C& c) { return ComCharToStr(c.EventChar); },
            [](C& c, const QString& t) { c.EventChar = StrToComChar(t); }),
        textEntry(
            P::spOthers, "DiscardNull", [](const C& c) { return ComBoolToStr(c.DiscardNull); },
            [](C& c, const QString& t) { c.DiscardNull = StrToComBool(t); }),
        boolEntry(P::spParity, "Parity.Check", &C::Parity, &TComParity::Check),
        boolEntry(P::spParity, "Parity.Replace", &C::Parity, &TComParity::Replace),
        charEntry(P::spParity, "Parity.ReplaceChar", &C::Parity, &TComParity::ReplaceChar),
        numberEntry(P::spBuffer, "Buffer.OutputSize", &C::Buffer, &TComBuffer::OutputSize),
        numberEntry(P::spBuffer, "Buffer.InputSize", &C::Buffer, &TComBuffer::InputSize),
        numberEntry(P::spTimeouts, "Timeouts.ReadInterval", &C::Timeouts,
                    &TComTimeouts::ReadInterval),
        numberEntry(P::spTimeouts, "Timeouts.ReadTotalConstant", &C::Timeouts,
                    &TComTimeouts::ReadTotalConstant),
        numberEntry(P::spTimeouts, "Timeouts.ReadTotalMultiplier", &C::Timeouts,
                    &TComTimeouts::ReadTotalMultiplier),
        numberEntry(P::spTimeouts, "Timeouts.WriteTotalConstant", &C::Timeouts,
                    &TComTimeouts::WriteTotalConstant),
        numberEntry(P::spTimeouts, "Timeouts.WriteTotalMultiplier", &C::Timeouts,
                    &TComTimeouts::WriteTotalMultiplier),
        textEntry(
            P::spFlowControl, "FlowControl.ControlRTS",
            [](const C& c) { return RTSToStr(c.FlowControl.ControlRTS); },
            [](C& c, const QString& t) { c.FlowControl.ControlRTS = StrToRTS(t); }),
        textEntry(
            P::spFlowControl, "FlowControl.ControlDTR",
            [](const C& c) { return DTRToStr(c.FlowControl.ControlDTR); },
            [](C& c, const QString& t) { c.FlowControl.ControlDTR = StrToDTR(t); }),
        boolEntry(P::spFlowControl, "FlowControl.DSRSensitivity", &C::FlowControl,
                  &TComFlowControl::DSRSensitivity),
        boolEntry(P::spFlowControl, "FlowControl.OutCTSFlow", &C::FlowControl,
                  &TComFlowControl::OutCTSFlow),
        boolEntry(P::spFlowControl, "FlowControl.OutDSRFlow", &C::FlowControl,
                  &TComFlowControl::OutDSRFlow),
        boolEntry(P::spFlowControl, "FlowControl.TxContinueOnXoff", &C::FlowControl,
                  &TComFlowControl::TxContinueOnXoff),
        boolEntry(P::spFlowControl, "FlowControl.XonXoffIn", &C::FlowControl,
                  &TComFlowControl::XonXoffIn),
        boolEntry(P::spFlowControl, "FlowControl.XonXoffOut", &C::FlowControl,
                  &TComFlowControl::XonXoffOut),
        charEntry(P::spFlowControl, "FlowControl.XoffChar", &C::FlowControl,
                  &TComFlowControl::XoffChar),
        charEntry(P::spFlowControl, "FlowControl.XonChar", &C::FlowControl,
                  &TComFlowControl::XonChar),
    };
    return table;
}

// This order, not the declaration order of TStoredProp, decides which group is handled first;
// spFlowControl is declared second but handled last.
const std::array<TStoredProp, 6> GroupOrder = {TStoredProp::spBasic,    TStoredProp::spOthers,
                                               TStoredProp::spParity,   TStoredProp::spBuffer,
                                               TStoredProp::spTimeouts, TStoredProp::spFlowControl};
// Both operations compare table keys against BaudRateKey, so it must stay equal to the "BaudRate"
// key in the table.
const char* const CustomBaudRateKey = "CustomBaudRate";
const char* const BaudRateKey = "BaudRate";

// Reading and writing through the attached INI object or the settings store.
struct Access {
    // Held by reference and not owned; the section is the port's Name, so two ports with the same
    // Name share one section.
    const TCustomComPort& port;

    QString section() const { return port.Name; }

    // Writes go to the attached INI object when one is set, otherwise to the settings store.
    void writeText(const QString& key, const QString& value) const {
        if (port.AttachedIni)
            port.AttachedIni->WriteString(section(), key, value);
        else
            WriteSettingString(section(), key, value);
    }
    void writeNumber(const QString& key, qint32 value) const {
        if (port.AttachedIni)
            port.AttachedIni->WriteInteger(section(), key, value);
        else
            WriteSettingInteger(section(), key, value);
    }
    // The caller's fallback is passed through to whichever reader is used; the same choice of
    // target applies as for writes.
    QString readText(const QString& key, const QString& fallback) const {
        return port.AttachedIni ? ReadIniString(port.AttachedIni, section(), key, fallback)
                                : ReadSettingString(section(), key, fallback, 0);
    }
    qint32 readNumber(const QString& key, qint32 fallback) const {
        return port.AttachedIni ? ReadIniInteger(port.AttachedIni, section(), key, fallback)
                                : ReadSettingInteger(section(), key, fallback, 0);
    }
};

} // namespace

// Only the name is set here; every other member takes the default written in the class.
TCustomComPort::TCustomComPort(const QString& Name) : Name(Name) {}

TCustomComPort::~TCustomComPort() = default;

// Walks the groups first and the table inside each group, so GroupOrder decides which group comes
// first and the table decides the order within a group.
void TCustomComPort::StoreIniFile() {
    const Access io{*this};
    for (TStoredProp group : GroupOrder) {
        if (!StoredProps.contains(group))
            continue;
        for (const Entry& e : entries()) {
            if (e.group != group)
                continue;
            const QString key = QString::fromLatin1(e.key);
            if (e.text)
                io.writeText(key, e.text(*this));
            else
                io.writeNumber(key, e.number(*this));
            // CustomBaudRate follows the BaudRate key and is written only for a Custom rate. With
            // any other rate, an older CustomBaudRate key is left in the store as it was.
            if (key == QLatin1String(BaudRateKey) && BaudRate == TBaudRate::brCustom)
                io.writeNumber(QString::fromLatin1(CustomBaudRateKey), CustomBaudRate);
        }
    }
}

// Reads each key of every stored group in the same order as StoreIniFile. The current value is the
// fallback, so a key that is absent keeps what the port already holds.
void TCustomComPort::LoadIniFile() {
    const Access io{*this};
    for (TStoredProp group : GroupOrder) {
        if (!StoredProps.contains(group))
            continue;
        for (const Entry& e : entries()) {
            if (e.group != group)
                continue;
            const QString key = QString::fromLatin1(e.key);
            if (e.text)
                e.setText(*this, io.readText(key, e.text(*this)));
            else
                e.setNumber(*this, io.readNumber(key, e.number(*this)));
            // Called after every key, so a subclass applies the settings while they are only
            // partly loaded, in table order.
            SettingsChanged();
            // BaudRate has just been assigned from the stored text. Only when it is Custom is
            // CustomBaudRate read, and then with DefaultCustomBaudRate (9600) as the fallback
            // rather than its current value.
            if (key == QLatin1String(BaudRateKey) && BaudRate == TBaudRate::brCustom) {
                CustomBaudRate =
                    io.readNumber(QString::fromLatin1(CustomBaudRateKey), DefaultCustomBaudRate);
                SettingsChanged();
            }
        }
    }
}

QString BaudRateToStr(TBaudRate Value) {
    return enumText(Value, BaudRateTexts);
}
TBaudRate StrToBaudRate(const QString& Text) {
    // Unknown text gives br9600.
    return textEnum(Text, BaudRateTexts, TBaudRate::br9600);
}
qint32 BaudRateValue(TBaudRate Value) {
    // Parses the stored text, so br115200 gives "115200" and then 115200; Custom is answered with
    // 0 directly.
    return Value == TBaudRate::brCustom ? 0 : BaudRateToStr(Value).toInt();
}
QString StopBitsToStr(TStopBits Value) {
    return enumText(Value, StopBitsTexts);
}
TStopBits StrToStopBits(const QString& Text) {
    // Unknown text gives one stop bit.
    return textEnum(Text, StopBitsTexts, TStopBits::sbOneStopBit);
}
QString DataBitsToStr(TDataBits Value) {
    return enumText(Value, DataBitsTexts);
}
TDataBits StrToDataBits(const QString& Text) {
    // Unknown text gives eight data bits.
    return textEnum(Text, DataBitsTexts, TDataBits::dbEight);
}
QString ParityToStr(TParityBits Value) {
    return enumText(Value, ParityTexts);
}
TParityBits StrToParity(const QString& Text) {
    // Unknown text gives no parity.
    return textEnum(Text, ParityTexts, TParityBits::prNone);
}
QString FlowControlToStr(TFlowControl Value) {
    return enumText(Value, FlowControlTexts);
}
TFlowControl StrToFlowControl(const QString& Text) {
    // Unknown text gives fcCustom here, although a new port starts with fcNone.
    return textEnum(Text, FlowControlTexts, TFlowControl::fcCustom);
}
QString RTSToStr(TRTSFlowControl Value) {
    return enumText(Value, RTSTexts);
}
TRTSFlowControl StrToRTS(const QString& Text) {
    // Unknown text gives rtsDisable.
    return textEnum(Text, RTSTexts, TRTSFlowControl::rtsDisable);
}
QString DTRToStr(TDTRFlowControl Value) {
    return enumText(Value, DTRTexts);
}
TDTRFlowControl StrToDTR(const QString& Text) {
    // Unknown text gives dtrDisable.
    return textEnum(Text, DTRTexts, TDTRFlowControl::dtrDisable);
}
QString ComBoolToStr(bool Value) {
    return QString::fromLatin1(BoolTexts[Value ? 1 : 0]);
}
bool StrToComBool(const QString& Text) {
    // Anything other than "Yes", such as "1" or "true", reads as false.
    return sameTextAscii(Text, QString::fromLatin1(BoolTexts[1]));
}

QString ComCharToStr(char Value) {
    // The cast to unsigned char keeps codes above 127 from going negative, so a byte of 200 gives
    // "#200".
    const int code = static_cast<unsigned char>(Value);
    // For example, '!' (33) gives "!", while XoffChar 19 gives "#19".
    if (code >= FirstPlainChar && code <= LastPlainChar)
        return QString(QLatin1Char(Value));
    return QLatin1Char(CharPrefix) + QString::number(code);
}

char StrToComChar(const QString& Text) {
    if (Text.isEmpty())
        return 0;
    // A lone "#" has size 1 and skips this branch, so it reads as the character '#' itself.
    if (Text.size() > 1 && Text.front() == QLatin1Char(CharPrefix)) {
        bool ok = false;
        const int code = Text.mid(1).toInt(&ok);
        // Text such as "#abc" does not parse and gives code 0.
        return ok ? static_cast<char>(code) : 0;
    }
    // Otherwise only the first character counts, so "AB" gives 'A'; QChar::toLatin1 yields 0 for a
    // character above Latin-1.
    return static_cast<char>(Text.front().toLatin1());
}
