/*
 * Tests that TCustomComPort stores and loads its serial settings, either in the settings file
 * prepared by SettingsFixture or in a TMemIniFile set as AttachedIni, and checks the text forms of
 * its characters and booleans. seededPort fills every group, SeededLines lists the section lines
 * expected after storing, and samePort compares a loaded port with the stored one field by field.
 * StoredProps chooses which groups StoreIniFile writes. The loading test shows which fallbacks
 * apply to unknown texts and that missing keys are written back.
 */
#include "test_ini_fixture.h"

#include "qnlib_comport.h"

namespace {

// Every group, and a value differing from the component's default in every key.
TCustomComPort seededPort(const QString& name) {
    // Storing in the settings file shows the name "tkport" as the section "[TKPORT]".
    TCustomComPort port(name);
    port.StoredProps = {TStoredProp::spBasic,    TStoredProp::spFlowControl, TStoredProp::spBuffer,
                        TStoredProp::spTimeouts, TStoredProp::spParity,      TStoredProp::spOthers};
    port.Port = "/dev/ttyUSB3";
    port.BaudRate = TBaudRate::brCustom;
    port.CustomBaudRate = 250000;
    port.StopBits = TStopBits::sbOne5StopBits;
    port.DataBits = TDataBits::dbSeven;
    // The space replacement character appears as "#32" in SeededLines, because ComCharToStr writes
    // a space as a number.
    port.Parity = {TParityBits::prMark, true, true, ' '};
    port.FlowControl.FlowControl = TFlowControl::fcHardware;
    port.EventChar = 'E';
    port.DiscardNull = true;
    // Going by SeededLines, the first value is the input size (4096) and the second the output
    // size (2048).
    port.Buffer = {4096, 2048};
    // SeededLines maps these values in order to read interval, read multiplier, read constant,
    // write multiplier and write constant, although the file lists each constant before its
    // multiplier.
    port.Timeouts = {11, 12, 13, 14, 15};
    port.FlowControl.ControlRTS = TRTSFlowControl::rtsToggle;
    port.FlowControl.ControlDTR = TDTRFlowControl::dtrHandshake;
    port.FlowControl.DSRSensitivity = true;
    port.FlowControl.OutCTSFlow = true;
    port.FlowControl.OutDSRFlow = true;
    port.FlowControl.TxContinueOnXoff = true;
    port.FlowControl.XonXoffIn = true;
    port.FlowControl.XonXoffOut = true;
    port.FlowControl.XoffChar = 'x';
    // Code 1 is a control character, so it is written as "#1".
    port.FlowControl.XonChar = 1;
    return port;
}

// These are the lines in the order StoreIniFile writes them. CustomBaudRate appears only because
// BaudRate is Custom, and stop bits of one and a half appear as "1.5".
const QStringList SeededLines = {"Port=/dev/ttyUSB3",
                                 "BaudRate=Custom",
                                 "CustomBaudRate=250000",
                                 "StopBits=1.5",
                                 "DataBits=7",
                                 "Parity=Mark",
                                 "FlowControl=Hardware",
                                 "EventChar=E",
                                 "DiscardNull=Yes",
                                 "Parity.Check=Yes",
                                 "Parity.Replace=Yes",
                                 "Parity.ReplaceChar=#32",
                                 "Buffer.OutputSize=2048",
                                 "Buffer.InputSize=4096",
                                 "Timeouts.ReadInterval=11",
                                 "Timeouts.ReadTotalConstant=13",
                                 "Timeouts.ReadTotalMultiplier=12",
                                 "Timeouts.WriteTotalConstant=15",
                                 "Timeouts.WriteTotalMultiplier=14",
                                 "FlowControl.ControlRTS=Toggle",
                                 "FlowControl.ControlDTR=Handshake",
                                 "FlowControl.DSRSensitivity=Yes",
                                 "FlowControl.OutCTSFlow=Yes",
                                 "FlowControl.OutDSRFlow=Yes",
                                 "FlowControl.TxContinueOnXoff=Yes",
                                 "FlowControl.XonXoffIn=Yes",
                                 "FlowControl.XonXoffOut=Yes",
                                 "FlowControl.XoffChar=x",
                                 "FlowControl.XonChar=#1"};

// Compares, grouped by parity, flow control and timeouts, every value seededPort sets, so a round
// trip that loses any key fails.
bool samePort(const TCustomComPort& a, const TCustomComPort& b) {
    const auto sameParity = a.Parity.Bits == b.Parity.Bits && a.Parity.Check == b.Parity.Check &&
                            a.Parity.Replace == b.Parity.Replace &&
                            a.Parity.ReplaceChar == b.Parity.ReplaceChar;
    const auto& f = a.FlowControl;
    const auto& g = b.FlowControl;
    const bool sameFlow = f.FlowControl == g.FlowControl && f.ControlRTS == g.ControlRTS &&
                          f.ControlDTR == g.ControlDTR && f.DSRSensitivity == g.DSRSensitivity &&
                          f.OutCTSFlow == g.OutCTSFlow && f.OutDSRFlow == g.OutDSRFlow &&
                          f.TxContinueOnXoff == g.TxContinueOnXoff && f.XonXoffIn == g.XonXoffIn &&
                          f.XonXoffOut == g.XonXoffOut && f.XoffChar == g.XoffChar &&
                          f.XonChar == g.XonChar;
    const bool sameTimeouts = a.Timeouts.ReadInterval == b.Timeouts.ReadInterval &&
                              a.Timeouts.ReadTotalMultiplier == b.Timeouts.ReadTotalMultiplier &&
                              a.Timeouts.ReadTotalConstant == b.Timeouts.ReadTotalConstant &&
                              a.Timeouts.WriteTotalMultiplier == b.Timeouts.WriteTotalMultiplier &&
                              a.Timeouts.WriteTotalConstant == b.Timeouts.WriteTotalConstant;
    return a.Port == b.Port && a.BaudRate == b.BaudRate && a.CustomBaudRate == b.CustomBaudRate &&
           a.StopBits == b.StopBits && a.DataBits == b.DataBits && a.EventChar == b.EventChar &&
           a.DiscardNull == b.DiscardNull && sameParity &&
           a.Buffer.InputSize == b.Buffer.InputSize && a.Buffer.OutputSize == b.Buffer.OutputSize &&
           sameTimeouts && sameFlow;
}

} // namespace

using ComPortSettings = SettingsFixture;

// The existing [ANDERES] section must stay first and unchanged; the port section is appended after
// a blank line, and the file ends with an empty line.
TEST_F(ComPortSettings, RoundTripInTheSettingsStoreInGroupOrder) {
    writeSettings({"[ANDERES]", "x=1"});
    TCustomComPort stored = seededPort("tkport");
    stored.StoreIniFile();
    EXPECT_EQ(fileLines().join("\n").toStdString(),
              (QStringList({"[ANDERES]", "x=1", "", "[TKPORT]"}) + SeededLines + QStringList({""}))
                  .join("\n")
                  .toStdString());

    TCustomComPort loaded(stored.Name);
    // The loaded port gets the same StoredProps, so the same groups are handled on load as on
    // store.
    loaded.StoredProps = stored.StoredProps;
    loaded.LoadIniFile();
    EXPECT_TRUE(samePort(loaded, stored));
}

TEST_F(ComPortSettings, RoundTripInAnAttachedIniLeavesTheStoreAlone) {
    writeSettings({"[ANDERES]", "x=1"});
    // These bytes are compared at the end to show that storing and loading through the attached
    // file leave the settings file untouched.
    const QByteArray before = testutil::readBytes(IniFileName);
    TMemIniFile attached(dir.filePath("port.ini"));
    TCustomComPort stored = seededPort("BCReader");
    stored.AttachedIni = &attached;
    stored.StoreIniFile();
    EXPECT_EQ(attached.ReadSectionValues("BCReader").join("\n").toStdString(),
              SeededLines.join("\n").toStdString());

    TCustomComPort loaded("BCReader");
    loaded.StoredProps = stored.StoredProps;
    loaded.AttachedIni = &attached;
    loaded.LoadIniFile();
    EXPECT_TRUE(samePort(loaded, stored));
    EXPECT_EQ(testutil::readBytes(IniFileName), before);
}

// With only timeouts and the "others" group, the section holds EventChar, DiscardNull and the five
// timeout keys, and no port, rate, parity, buffer or flow-control key.
TEST_F(ComPortSettings, OnlyTheStoredGroupsAreHandled) {
    TMemIniFile attached(dir.filePath("port.ini"));
    TCustomComPort port = seededPort("p");
    port.StoredProps = {TStoredProp::spTimeouts, TStoredProp::spOthers};
    port.AttachedIni = &attached;
    port.StoreIniFile();
    EXPECT_EQ(attached.ReadSection("p"),
              QStringList({"EventChar", "DiscardNull", "Timeouts.ReadInterval",
                           "Timeouts.ReadTotalConstant", "Timeouts.ReadTotalMultiplier",
                           "Timeouts.WriteTotalConstant", "Timeouts.WriteTotalMultiplier"}));
}

// Unknown texts give fixed fallbacks, not the previous values. Rate "4711" gives 9600 even though
// 19200 was set before, stop bits "3" give one stop bit, data bits "9" give eight, "eVeN" gives
// even parity whatever its case, and an unknown flow control gives fcCustom.
TEST_F(ComPortSettings, LoadingReadsForeignTextsAsTheirFallbacksAndWritesMissingKeys) {
    TMemIniFile attached(dir.filePath("port.ini"));
    for (const auto& [key, value] :
         std::vector<std::pair<QString, QString>>{{"baudrate", "4711"},
                                                  {"StopBits", "3"},
                                                  {"DataBits", "9"},
                                                  {"Parity", "eVeN"},
                                                  {"FlowControl", "irgendwas"}})
        attached.WriteString("p", key, value);
    TCustomComPort port("p");
    port.BaudRate = TBaudRate::br19200;
    port.AttachedIni = &attached;
    port.LoadIniFile();
    EXPECT_EQ(port.BaudRate, TBaudRate::br9600);
    EXPECT_EQ(port.StopBits, TStopBits::sbOneStopBit);
    EXPECT_EQ(port.DataBits, TDataBits::dbEight);
    EXPECT_EQ(port.Parity.Bits, TParityBits::prEven);
    EXPECT_EQ(port.FlowControl.FlowControl, TFlowControl::fcCustom);
    // The missing key is written back with the current value; no custom rate for 9600.
    EXPECT_EQ(attached.ReadString("p", "Port", "<absent>"), "COM1");
    // The rate loaded as 9600, not custom, so no CustomBaudRate key is written.
    EXPECT_FALSE(attached.ValueExists("p", "CustomBaudRate"));

    // The lower-case "custom" still selects the custom rate. The CustomBaudRate key is absent, so
    // the custom rate loads as 9600 and replaces the 1234 set just before.
    attached.WriteString("p", "BaudRate", "custom");
    port.CustomBaudRate = 1234;
    port.LoadIniFile();
    EXPECT_EQ(port.BaudRate, TBaudRate::brCustom);
    EXPECT_EQ(port.CustomBaudRate, 9600) << "a missing custom rate reads as 9600";
}

TEST(ComPortValueForms, CharactersAndBooleans) {
    struct Case {
        int code;
        const char* text;
    };
    // Codes 33 to 127 are written as the character itself; space, control codes and codes above
    // 127 (for example 200) are written as "#" followed by the decimal code. Each form must parse
    // back to its code.
    for (const Case& c : {Case{32, "#32"}, Case{17, "#17"}, Case{33, "!"}, Case{127, "\x7f"},
                          Case{0, "#0"}, Case{200, "#200"}}) {
        EXPECT_EQ(ComCharToStr(static_cast<char>(c.code)), QString::fromLatin1(c.text)) << c.code;
        EXPECT_EQ(static_cast<unsigned char>(StrToComChar(QString::fromLatin1(c.text))), c.code)
            << c.text;
    }
    // "#" followed by a non-number and an empty text both give 0, a lone "#" stays the character
    // '#', and a longer text without "#" gives its first character.
    EXPECT_EQ(StrToComChar("#x"), 0);
    EXPECT_EQ(StrToComChar(""), 0);
    EXPECT_EQ(StrToComChar("#"), '#');
    EXPECT_EQ(StrToComChar("ab"), 'a');
    // Only "yes" counts as true here; "ja" and "true" read as false.
    EXPECT_TRUE(StrToComBool("yes"));
    EXPECT_FALSE(StrToComBool("ja"));
    EXPECT_FALSE(StrToComBool("true"));
}
