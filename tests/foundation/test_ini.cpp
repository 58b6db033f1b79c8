/*
 * Exercises TMemIniFile, the in-memory INI store, and the settings layer above it. That layer
 * keeps one loaded store in IniFile, registers each value it reads in VariableList, and writes
 * defaults back to the file. The fixture supplies the settings file IniFileName in ConfigPath,
 * helpers that write and inspect that file, and the message boxes and save failures the tests
 * check. Reads go only to the loaded store, so tests that change the file underneath it reset
 * IniFile first. Failing loads and saves are checked for what they keep and how often they are
 * reported, and files from editors for the encoding they are written back in.
 */
#include "test_ini_fixture.h"

#include "childrun.h"

#include <QVariant>

#include <cerrno>

namespace {

using testutil::str;

} // namespace

// ---- the in-memory INI file ----

using MemIniFile = SettingsFixture;

// Lines before the first section and comment lines are dropped, and names and values are trimmed.
// A line without '=' appears in ReadSectionValues but is no key. A value splits at its first '=',
// so "a=1=2" reads "1=2", and lookups ignore the case of letters.
TEST_F(MemIniFile, LoadingTrimsAndDropsCommentsAndStrayLines) {
    writeSettings({"stray=before any section", "  [ Programm ]  ", "; comment", "",
                   "  Key  =  Value  ", "\tNoEquals\t", "Empty=", "[Second]", "a=1=2"});
    TMemIniFile ini(IniFileName);
    EXPECT_FALSE(ini.ReadFailed());
    EXPECT_EQ(ini.ReadSections(), QStringList({"Programm", "Second"}));
    EXPECT_EQ(ini.ReadSectionValues("programm"), QStringList({"Key=Value", "NoEquals", "Empty="}));
    EXPECT_EQ(ini.ReadString("PROGRAMM", "key", "d"), "Value");
    EXPECT_EQ(ini.ReadString("PROGRAMM", "Empty", "d"), "");
    EXPECT_EQ(ini.ReadString("PROGRAMM", "Missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("PROGRAMM", "NoEquals", "d"), "d");
    EXPECT_EQ(ini.ReadString("Second", "a", "d"), "1=2");
    EXPECT_EQ(ini.ReadString("Nowhere", "a", "d"), "d");
    EXPECT_EQ(ini.ReadSection("Programm"), QStringList({"Key", "Empty"}));
}

// After a save the comment is gone; the write to "a" lands in the existing [A] with key X. New
// section C is appended, and every section ends with an empty line and CRLF. Non-ASCII letters and
// the euro sign are written as one byte each.
TEST_F(MemIniFile, SavingWritesSectionsWithAnEmptyLineAndCrLf) {
    writeSettings({"[A]", "; gone after the first save", "x=1", "[B]", "y=2"});
    TMemIniFile ini(IniFileName);
    ini.WriteString("a", "X", "3");
    ini.WriteString("C", "z", "Größe 5 €");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(testutil::readBytes(IniFileName),
              QByteArray("[A]\r\nX=3\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nz=Gr\xF6\xDF"
                         "e 5 \x80\r\n\r\n"));
}

TEST_F(MemIniFile, ReadsLfAndCrLineEnds) {
    // A lone CR ends a line as well, so "[B]" after "x=1\r" starts its own section.
    ASSERT_TRUE(testutil::writeBytes(IniFileName, "[A]\nx=1\r[B]\r\ny=2"));
    TMemIniFile ini(IniFileName);
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
    EXPECT_EQ(ini.ReadString("B", "y", ""), "2");
}

// A missing file gives an empty store, not a read failure. Writing "SEC"/"ALPHA" replaces Alpha
// where it stands, so ALPHA stays before Beta and takes the new spelling, while the section keeps
// "Sec".
TEST_F(MemIniFile, WritesReplaceAppendDeleteAndErase) {
    TMemIniFile ini(IniFileName); // no file yet: an empty store
    EXPECT_FALSE(ini.ReadFailed());
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    ini.WriteString("Sec", "Alpha", "1");
    ini.WriteString("Sec", "Beta", "2");
    ini.WriteString("SEC", "ALPHA", "3");
    EXPECT_EQ(ini.ReadSections(), QStringList({"Sec"}));
    EXPECT_EQ(ini.ReadSectionValues("sec"), QStringList({"ALPHA=3", "Beta=2"}));
    EXPECT_TRUE(ini.ValueExists("sec", "beta"));
    ini.DeleteKey("sec", "beta");
    EXPECT_FALSE(ini.ValueExists("sec", "beta"));
    ini.WriteInteger("Other", "n", -5);
    EXPECT_EQ(ini.ReadInteger("other", "N", 0), -5);
    EXPECT_EQ(ini.ReadInteger("Sec", "Missing", 9), 9);
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    ini.EraseSection("other");
    EXPECT_FALSE(ini.SectionExists("Other"));
    // GetStrings closes every section with an empty line, so a store holding one section yields
    // three lines.
    EXPECT_EQ(ini.GetStrings(), QStringList({"[Sec]", "ALPHA=3", ""}));
}

TEST_F(MemIniFile, AFileThatCannotBeReadIsReported) {
    // A folder cannot be read as a file, so the load is marked failed and the store refuses to
    // save.
    ASSERT_TRUE(QDir().mkpath(IniFileName)); // a folder where the file should be
    TMemIniFile ini(IniFileName);
    EXPECT_TRUE(ini.ReadFailed());
    EXPECT_FALSE(ini.UpdateFile());
}

TEST_F(MemIniFile, SetStringsParsesLikeLoading) {
    TMemIniFile ini(IniFileName);
    // SetStrings applies the loading rules: "x=0" before any section and the comment line are
    // dropped, and " k = v " is trimmed to k=v.
    ini.SetStrings({"x=0", "[S]", " k = v ", ";c"});
    EXPECT_EQ(ini.GetStrings(), QStringList({"[S]", "k=v", ""}));
}

TEST_F(MemIniFile, SetStringsKeepsEachLineOneLine) {
    struct Case {
        const char* name;
        QString value;
    };
    const Case cases[] = {
        {"CR LF", "eins\r\n[NEU]\r\nZiel=x"},
        {"LF", "eins\n[NEU]\nZiel=x"},
        {"CR", "eins\r[NEU]\rZiel=x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemIniFile ini(IniFileName);
        // Each line break inside a value becomes one space, and a CR LF pair counts as a single
        // break, so all three cases give the same file.
        ini.SetStrings({"[PROGRAMM]", "Anzahl=7", "Projekt=" + c.value, "Zeit=12"});
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_EQ(fileText(IniFileName),
                  "[PROGRAMM]\r\nAnzahl=7\r\nProjekt=eins [NEU] Ziel=x\r\nZeit=12\r\n\r\n");
    }
}

// ---- readers ----

using SettingsReaders = SettingsFixture;

// Reading a missing key writes its default back. The missing section is created in capitals and is
// later found under any spelling.
TEST_F(SettingsReaders, AMissingSectionIsCreatedInCapitalsAndFoundInAnyCase) {
    writeSettings({"[PATH]", "Datapath=/d"});
    EXPECT_EQ(ReadSettingInteger("Programm", "Hintdauer", 5000), 5000);
    EXPECT_TRUE(fileLines().contains("[PROGRAMM]"));
    EXPECT_TRUE(fileLines().contains("Hintdauer=5000"));
    WriteSettingInteger("programm", "Hintdauer", 300);
    EXPECT_EQ(ReadSettingInteger("PrOgRaMm", "Hintdauer", 5000), 300);
}

// An existing section keeps its own letters; a write through "PROGRAMM" is appended inside
// [Programm] rather than opening a second section.
TEST_F(SettingsReaders, AnExistingSectionKeepsItsLetters) {
    writeSettings({"[Programm]", "Hintdauer=300"});
    EXPECT_EQ(ReadSettingInteger("PROGRAMM", "Hintdauer", 5000), 300);
    WriteSettingString("PROGRAMM", "Neu", "x");
    EXPECT_EQ(fileLines(), QStringList({"[Programm]", "Hintdauer=300", "Neu=x", ""}));
}

// An empty value is handled differently by each reader. The string reader returns it and the bool
// reader reads false, and the float reader uses its default; none of the three writes. The integer
// reader also uses its default but writes "7" over the empty value.
TEST_F(SettingsReaders, AnEmptyValueIsNotTheDefault) {
    writeSettings({"[S]", "Name="});
    EXPECT_EQ(ReadSettingString("S", "Name", "dflt"), "");
    EXPECT_EQ(valueOnDisk("S", "Name"), "");
    EXPECT_FALSE(ReadSettingBool("S", "Name", true));
    EXPECT_EQ(valueOnDisk("S", "Name"), "");
    EXPECT_DOUBLE_EQ(ReadSettingFloat("S", "Name", 2.5), 2.5);
    EXPECT_EQ(valueOnDisk("S", "Name"), "");
    EXPECT_EQ(ReadSettingInteger("S", "Name", 7), 7);
    EXPECT_EQ(valueOnDisk("S", "Name"), "7");
}

namespace {

// A text read with a default: the file is saved again only when the key holds its default (in
// any case of letters, kept as it stands), and an empty default is never written. A save drops
// the comment, so the file after the read shows whether it was saved.
struct TextReadCase {
    const char* name;
    QStringList file;
    QString section, key, defaultText;
    QString read;   // the value the program uses
    QString onDisk; // the key's value in the file afterwards, or "<absent>"
    QString after;  // the whole file afterwards
};

// Lets GoogleTest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const TextReadCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsTextReads : public SettingsFixture,
                          public ::testing::WithParamInterface<TextReadCase> {};

} // namespace

// In the "KeyHoldingItsDefault" case, stored "CSV" equals the default "csv" apart from case, so
// the file is saved again. The comment disappears and a closing empty line appears, yet the value
// keeps its capitals.
TEST_P(SettingsTextReads, SavesTheFileOnlyForAKeyHoldingItsDefault) {
    const TextReadCase& c = GetParam();
    writeSettings(c.file);
    EXPECT_EQ(ReadSettingString(c.section, c.key, c.defaultText).toStdString(),
              c.read.toStdString());
    EXPECT_EQ(fileText(IniFileName).toStdString(), c.after.toStdString());
    EXPECT_EQ(valueOnDisk(c.section, c.key).toStdString(), c.onDisk.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsTextReads,
    ::testing::Values(TextReadCase{"MissingKeyWithAnEmptyDefault",
                                   {"; kept", "[S]", "a=1"},
                                   "S",
                                   "Missing",
                                   "",
                                   "",
                                   "<absent>",
                                   "; kept\r\n[S]\r\na=1\r\n"},
                      TextReadCase{"KeyHoldingItsDefault",
                                   {"; saved?", "[PROGRAMM]", "CSV_Dateierweiterung=CSV"},
                                   "Programm",
                                   "CSV_Dateierweiterung",
                                   "csv",
                                   "CSV",
                                   "CSV",
                                   "[PROGRAMM]\r\nCSV_Dateierweiterung=CSV\r\n\r\n"},
                      TextReadCase{"ValueOtherThanTheDefault",
                                   {"; kept", "[S]", "k=other"},
                                   "S",
                                   "k",
                                   "dflt",
                                   "other",
                                   "other",
                                   "; kept\r\n[S]\r\nk=other\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsReaders, IntegerTexts) {
    struct Case {
        QString stored;
        qint32 expected;
        QString onDisk;
    } cases[] = {
        {"abc", 5, "5"}, {"007", 7, "007"},    {"-12", -12, "-12"},
        {"5", 5, "5"},   {"<absent>", 5, "5"},
    };
    for (const auto& c : cases) {
        // Resetting the store each round makes the reader load the file just written instead of
        // the previous round's store.
        IniFile.reset();
        if (c.stored == "<absent>")
            writeSettings({"[S]"});
        else
            writeSettings({"[S]", "n=" + c.stored});
        // "abc" is no number, so it reads as the default and is overwritten with "5"; "007" reads
        // 7 but keeps its text on disk.
        EXPECT_EQ(ReadSettingInteger("S", "n", 5), c.expected) << str(c.stored);
        EXPECT_EQ(valueOnDisk("S", "n"), c.onDisk) << str(c.stored);
    }
}

TEST_F(SettingsReaders, BooleanWordsBeforeAndAfterLocalizedBoolean) {
    writeSettings({"[S]", "yes=Yes", "x=x"});
    EXPECT_TRUE(ReadSettingBool("S", "Missing1", true));
    // Before LocalizedBoolean is set, a written default is "true"; afterwards it is "ja" or
    // "nein", and WriteSettingBool follows the same switch.
    EXPECT_EQ(valueOnDisk("S", "Missing1"), "true");
    LocalizedBoolean = true;
    EXPECT_TRUE(ReadSettingBool("S", "Missing2", true));
    EXPECT_EQ(valueOnDisk("S", "Missing2"), "ja");
    EXPECT_FALSE(ReadSettingBool("S", "Missing3", false));
    EXPECT_EQ(valueOnDisk("S", "Missing3"), "nein");
    EXPECT_TRUE(ReadSettingBool("S", "yes", false));
    // "x" is no known word and reads as false even with a default of true, and it is not replaced
    // on disk.
    EXPECT_FALSE(ReadSettingBool("S", "x", true));
    EXPECT_EQ(valueOnDisk("S", "x"), "x");
    WriteSettingBool("S", "w", true);
    EXPECT_EQ(valueOnDisk("S", "w"), "ja");
}

TEST_F(SettingsReaders, FloatTexts) {
    struct Case {
        QString stored;
        double expected;
        QString onDisk;
    } cases[] = {
        {"1.5", 1.5, "1.5"},      {"1,5", 1.5, "1,5"},    {"abc", 0.5, "abc"},
        {"<absent>", 0.5, "0,5"}, {"12 mV", 12, "12 mV"}, {"0,5", 0.5, "0,5"},
    };
    for (const auto& c : cases) {
        IniFile.reset();
        if (c.stored == "<absent>")
            writeSettings({"[S]"});
        else
            writeSettings({"[S]", "f=" + c.stored});
        // Point and comma both parse. "12 mV" yields its leading number 12, and "abc" falls back
        // to 0.5 but, unlike an integer, stays on disk. An absent key is written with a comma,
        // "0,5".
        EXPECT_DOUBLE_EQ(ReadSettingFloat("S", "f", 0.5), c.expected) << str(c.stored);
        EXPECT_EQ(valueOnDisk("S", "f"), c.onDisk) << str(c.stored);
    }
}

TEST_F(SettingsReaders, FloatDefaultFollowsTheDecimalSeparator) {
    // The written default follows DecimalSeparator, so 0.25 is stored as "0.25" here.
    DecimalSeparator = '.';
    EXPECT_DOUBLE_EQ(ReadSettingFloat("S", "f", 0.25), 0.25);
    EXPECT_EQ(valueOnDisk("S", "f"), "0.25");
}

TEST_F(SettingsReaders, RectanglesAndTheirDefault) {
    writeSettings({"[S]", "bad=10,20,x"});
    // An unreadable part becomes 0 instead of bringing back the default: "10,20,x" yields {10, 20,
    // 0, 0}.
    EXPECT_EQ(ReadSettingRect("S", "bad", TRect{1, 2, 3, 4}), (TRect{10, 20, 0, 0}));
    // A missing key takes the caller's rectangle, so a window keeps its size.
    EXPECT_EQ(ReadSettingRect("S", "new", TRect{5, 6, 805, 606}), (TRect{5, 6, 805, 606}));
    // A rectangle is stored as its four numbers joined by commas, and a write to section "s" lands
    // in S.
    EXPECT_EQ(valueOnDisk("S", "new"), "5,6,805,606");
    WriteSettingRect("s", "w", TRect{10, 20, 810, 620});
    EXPECT_EQ(valueOnDisk("S", "w"), "10,20,810,620");
    EXPECT_EQ(ReadSettingRect("S", "w", TRect{}), (TRect{10, 20, 810, 620}));
}

TEST_F(SettingsReaders, ValuesReadAreRegisteredWithTheirType) {
    writeSettings({"[Programm]", "DebugModus=ja", "Name=abc", "Pi=3,5", "N=4"});
    ReadSettingBool("programm", "DebugModus", false);
    ReadSettingString("programm", "Name", "");
    ReadSettingFloat("programm", "Pi", 0);
    // The last argument becomes the registered entry's Tag.
    ReadSettingInteger("programm", "N", 0, 7);
    ASSERT_TRUE(VariableList);
    const auto value = [](const QString& name) {
        const int i = VariableList->IndexOf(name);
        return i < 0 ? QVariant() : VariableList->Objects(i)->Value;
    };
    // Entries are named by the section in capitals, a dot and the key, and each holds the value in
    // the reader's type: bool, string, double, or 32-bit integer.
    EXPECT_EQ(value("PROGRAMM.DebugModus"), QVariant(true));
    EXPECT_EQ(value("PROGRAMM.Name"), QVariant(QString("abc")));
    EXPECT_EQ(value("PROGRAMM.Pi"), QVariant(3.5));
    EXPECT_EQ(value("PROGRAMM.N"), QVariant(qint32(4)));
    const int n = VariableList->IndexOf("PROGRAMM.N");
    EXPECT_EQ(VariableList->Objects(n)->Tag, 7);
    EXPECT_TRUE(VariableList->Objects(n)->Flag);

    // Writers leave the registered value alone until the key is read again.
    WriteSettingInteger("Programm", "N", 9);
    EXPECT_EQ(value("PROGRAMM.N"), QVariant(qint32(4)));
}

TEST_F(SettingsReaders, FolderReadersExpandAndCreate) {
    SetVariable("PATH.AppPath", dir.path(), true, 0);
    const QString expected = dir.path() + "/Data/Sub";
    // $APPPATH resolves, in any case, through the variable PATH.AppPath, and true makes the reader
    // create the folder.
    EXPECT_EQ(ReadSettingPath("Path", "Datapath", "$APPPATH/Data/Sub", true), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // The expanded default differs from the default, so nothing is written back.
    EXPECT_EQ(valueOnDisk("PATH", "Datapath"), "<absent>");
    // A default with no macro equals its expansion, so it is written back, and with false no
    // folder is created.
    EXPECT_EQ(ReadSettingPath("Path", "Plain", dir.path() + "/P", false), dir.path() + "/P");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/P"));
    EXPECT_EQ(valueOnDisk("PATH", "Plain"), dir.path() + "/P");
    WriteSettingString("Programm", "Logo", "$apppath/logo.png");
    // ReadSettingExpanded resolves the macro in a stored value, "$apppath/logo.png" here.
    EXPECT_EQ(ReadSettingExpanded("Programm", "Logo", ""), dir.path() + "/logo.png");
}

TEST_F(SettingsReaders, TheLoadedStoreIsTheOnlyCopyRead) {
    writeSettings({"[S]", "k=1"});
    EXPECT_EQ(ReadSettingString("S", "k", ""), "1");
    // A second program's change to the file is not seen while the store stays loaded.
    writeSettings({"[S]", "k=2"});
    EXPECT_EQ(ReadSettingString("S", "k", ""), "1");
    // Closing writes the store over the change made by the other program.
    CloseSettings();
    // CloseSettings saves the store and drops it, so the next read loads the file afresh and sees
    // "3".
    EXPECT_FALSE(IniFile);
    EXPECT_EQ(valueOnDisk("S", "k"), "1");
    writeSettings({"[S]", "k=3"});
    EXPECT_EQ(ReadSettingString("S", "k", ""), "3");
}

TEST_F(SettingsReaders, IniReadersOnAGivenFile) {
    const QString name = dir.filePath("port.ini");
    ASSERT_TRUE(testutil::writeBytes(name, "[COMPORT]\r\nPort=COM2\r\nBits=x\r\n"));
    TMemIniFile ini(name);
    // A missing key writes its default into the given store and saves the file at once; a fresh
    // TMemIniFile on the same file already sees "9600".
    EXPECT_EQ(ReadIniString(&ini, "ComPort", "BaudRate", "9600"), "9600");
    EXPECT_EQ(TMemIniFile(name).ReadString("COMPORT", "BaudRate", ""), "9600");
    const QByteArray before = testutil::readBytes(name);
    EXPECT_EQ(ReadIniString(&ini, "ComPort", "Port", "COM1"), "COM2");
    // Reading a key that exists leaves the file's bytes unchanged.
    EXPECT_EQ(testutil::readBytes(name), before);
    // "x" is no number, so 8 is returned and also saved in its place.
    EXPECT_EQ(ReadIniInteger(&ini, "ComPort", "Bits", 8), 8);
    EXPECT_EQ(TMemIniFile(name).ReadString("COMPORT", "Bits", ""), "8");
    EXPECT_EQ(ReadIniString(nullptr, "x", "y", "d"), "d");
    EXPECT_EQ(ReadIniInteger(nullptr, "x", "y", 3), 3);
    // They never touch the store nor the registry.
    EXPECT_FALSE(IniFile);
    EXPECT_FALSE(VariableList);
}

TEST_F(SettingsReaders, IniStringIsTrimmedAndTheDefaultStoredTrimmed) {
    const QString name = dir.filePath("port.ini");
    TMemIniFile ini(name);
    ini.WriteString("COMPORT", "Port", "COM3");
    // A default with blanks around it is returned and stored trimmed.
    EXPECT_EQ(ReadIniString(&ini, "COMPORT", "Parity", " none "), "none");
    EXPECT_EQ(TMemIniFile(name).ReadString("COMPORT", "Parity", ""), "none");
}

// ---- writers and failures ----

using SettingsWriters = SettingsFixture;

TEST_F(SettingsWriters, WritersSaveAtOnceInCapitalSections) {
    EXPECT_TRUE(WriteSettingString("Programm", "Projekt", "Test"));
    EXPECT_TRUE(WriteSettingInteger("Programm", "N", -3));
    // The float writer rounds to the given number of digits with a comma: 3.14159 at 2 digits
    // gives "3,14".
    EXPECT_TRUE(WriteSettingFloat("Programm", "F", 2, 3.14159));
    EXPECT_TRUE(WriteSettingBool("Programm", "B", false));
    EXPECT_EQ(fileLines(),
              QStringList({"[PROGRAMM]", "Projekt=Test", "N=-3", "F=3,14", "B=false", ""}));
}

TEST_F(SettingsWriters, AStoreThatCannotBeLoadedGivesDefaultsAndSkipsWrites) {
    ASSERT_TRUE(QDir().mkpath(IniFileName)); // a folder in place of the file
    // With the store unloadable, every read returns its default and IniFile stays empty, so each
    // call tries again.
    EXPECT_EQ(ReadSettingInteger("S", "n", 42), 42);
    EXPECT_EQ(ReadSettingString("S", "s", "d"), "d");
    EXPECT_FALSE(WriteSettingString("S", "s", "x"));
    EXPECT_FALSE(IniFile);
    ASSERT_FALSE(boxes.empty());
    // The load failure shows one information box, with only an OK button, naming the file.
    EXPECT_EQ(boxes.front().text, "Fehler beim Öffnen von " + IniFileName);
    EXPECT_EQ(boxes.front().icon, MsgBoxIcon::Information);
    EXPECT_EQ(boxes.front().buttons, MsgBoxButtons::Ok);
}

TEST_F(SettingsWriters, CloseSettingsKeepsTheStoreWhenSavingFails) {
    writeSettings({"[S]", "k=1"});
    OpenSettings();
    ASSERT_TRUE(IniFile);
    ASSERT_TRUE(QDir(ConfigPath).removeRecursively());
    // A failed close keeps the store loaded, so a later close can still save what was read.
    CloseSettings();
    EXPECT_TRUE(IniFile);
    // Told in the message window, which never holds up the program's end as a box would.
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(saveFailures.size(), 1u);
    // The text is the title, a colon, the cause from the error number, "<BR>", and the file name.
    EXPECT_EQ(SaveFailureText(saveFailures[0]),
              "Einstellungen konnten nicht gespeichert werden: Ordner nicht vorhanden<BR>" +
                  IniFileName);
    // Once the folder is back, closing saves what was loaded.
    ASSERT_TRUE(QDir().mkpath(ConfigPath));
    CloseSettings();
    EXPECT_FALSE(IniFile);
    EXPECT_EQ(valueOnDisk("S", "k"), "1");
}

TEST_F(SettingsWriters, AFileThatCannotBeWrittenIsReportedOnceAndNeverAsSuccess) {
    writeSettings({"[S]", "k=1"});
    OpenSettings();
    // The settings folder is taken away: the writers fail, the store keeps the values, the old
    // file stays whole and one box names the file.
    const QString moved = dir.filePath("moved");
    ASSERT_TRUE(QDir().rename(ConfigPath, moved));
    EXPECT_FALSE(WriteSettingString("S", "k", "2"));
    EXPECT_FALSE(WriteSettingInteger("S", "n", 3));
    // Three failing writes, including the write-back of a default, produce a single save failure.
    EXPECT_EQ(ReadSettingInteger("S", "m", 4), 4); // its write-back fails as well
    CloseSettings();
    // The store holds the value whose write failed, and the old file in the moved folder keeps its
    // bytes.
    EXPECT_EQ(IniFile->ReadString("S", "k", ""), "2");
    EXPECT_EQ(fileText(moved + "/VELMARCK.INI"), "[S]\r\nk=1\r\n");
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(saveFailures.size(), 1u);
    EXPECT_EQ(saveFailures[0].FileName, IniFileName);
    EXPECT_EQ(saveFailures[0].Cause, "Ordner nicht vorhanden");
    // Once the folder is back, the next write stores everything kept.
    ASSERT_TRUE(QDir().rename(moved, ConfigPath));
    // The first write that succeeds saves everything the store kept, including n=3 from a failed
    // write, without a new report.
    EXPECT_TRUE(WriteSettingString("S", "k", "5"));
    EXPECT_EQ(valueOnDisk("S", "n"), "3");
    EXPECT_EQ(valueOnDisk("S", "k"), "5");
    EXPECT_EQ(saveFailures.size(), 1u);
    // A later failure after that success is told again.
    ASSERT_TRUE(QDir().rename(ConfigPath, moved));
    EXPECT_FALSE(WriteSettingString("S", "k", "6"));
    // Success resets the reporting, so the next failure is reported again.
    EXPECT_EQ(saveFailures.size(), 2u);
}

TEST_F(SettingsWriters, ASettingsFileWithAVeryLongNameStillGetsTheChanges) {
    // A name so long that the temporary file beside it cannot simply add to it. (A folder that
    // really refuses new files: test_safe_save.cpp.)
    IniFileName = ConfigPath + "/" + QString(250, QLatin1Char('V')) + ".INI";
    writeSettings({"[S]", "k=1"});
    EXPECT_TRUE(WriteSettingString("S", "k", "2"));
    EXPECT_TRUE(WriteSettingFloat("S", "f", 1, 2.5));
    CloseSettings();
    EXPECT_FALSE(IniFile);
    EXPECT_EQ(fileText(IniFileName), "[S]\r\nk=2\r\nf=2,5\r\n\r\n");
    EXPECT_TRUE(boxes.empty());
    // Only the settings file remains in the folder after both saves.
    EXPECT_EQ(QDir(ConfigPath).entryList(QDir::Files).size(), 1); // no temporary file left
}

TEST_F(SettingsWriters, LineBreaksInAValueNeverBreakTheFile) {
    writeSettings({"[S]", "k=1"});
    EXPECT_TRUE(WriteSettingString("S", "Name_02", "a\r\n[T]\r\nz=1"));
    EXPECT_TRUE(WriteSettingString("S", "Title", "eins\nzwei\rdrei"));
    IniFile.reset();
    TMemIniFile ini(IniFileName);
    EXPECT_EQ(ini.ReadSections(), QStringList({"S"}));
    // The line breaks became spaces, so "[T]" and "z=1" stayed inside the value and opened no
    // section or key.
    EXPECT_EQ(ini.ReadString("S", "Name_02", ""), "a [T] z=1");
    EXPECT_EQ(ini.ReadString("S", "Title", ""), "eins zwei drei");
    EXPECT_EQ(ini.ReadString("S", "z", "<absent>"), "<absent>");
}

TEST_F(SettingsWriters, AKeyWithAnEqualsSignIsNeverWritten) {
    writeSettings({"[S]", "k=1"});
    // A key holding '=' could not be read back as one, so it is neither written back as a default
    // nor written on request, and the file stays as it was.
    EXPECT_EQ(ReadSettingString("S", "a=b", "x"), "x");
    EXPECT_EQ(ReadSettingString("S", "a=b", "x"), "x");
    EXPECT_FALSE(WriteSettingString("S", "a=b", "y"));
    EXPECT_EQ(fileLines(), QStringList({"[S]", "k=1", ""}));
}

TEST_F(SettingsWriters, ReleaseDropsUnsavedState) {
    writeSettings({"[S]", "k=1"});
    OpenSettings();
    IniFile->WriteString("S", "k", "unsaved");
    // ReleaseSettings drops the store without saving, so the next read loads the file and sees "1"
    // again.
    ReleaseSettings();
    EXPECT_FALSE(IniFile);
    EXPECT_EQ(ReadSettingString("S", "k", ""), "1");
}

TEST_F(MemIniFile, NamesThatCannotStandInTheFileAreRefused) {
    TMemIniFile ini(IniFileName);
    ini.WriteString("S", "k", "1");
    const QStringList before = ini.GetStrings();
    // Refused keys: one starting with ';', a section header, one with a line break, and one
    // holding '='. A section name with a line break is refused as well, and none of them changes
    // the store.
    for (const char* key : {";Kommentar", "[T]", "a\r\nb", "x=y"})
        ini.WriteString("S", key, "2");
    ini.WriteString("S\r\n[T]", "k", "3");
    EXPECT_EQ(ini.GetStrings(), before);
    // Blanks and tabs around names are trimmed on writing and on reading, so " S "/" k\t"
    // overwrites S/k and " k " finds it.
    ini.WriteString(" S ", " k\t", "4");
    EXPECT_EQ(ini.GetStrings(), QStringList({"[S]", "k=4", ""}));
    EXPECT_EQ(ini.ReadString("S", " k ", ""), "4");
}

TEST_F(MemIniFile, DeletingTakesEveryCopyOfATwiceNamedKeyOrSection) {
    TMemIniFile ini(IniFileName);
    ini.SetStrings({"[A]", "k=1", "k=2", "j=3", "[B]", "x=1", "[b]", "x=2"});
    // Both copies of k go, while j in the same section stays.
    ini.DeleteKey("a", "K");
    EXPECT_FALSE(ini.ValueExists("A", "k"));
    EXPECT_EQ(ini.ReadString("A", "j", ""), "3");
    // [B] and [b] name the same section, and EraseSection removes both.
    ini.EraseSection("B");
    EXPECT_FALSE(ini.SectionExists("b"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"A"}));
}

// ---- files as editors save them ----

namespace {

// The UTF-8 byte order mark, expected before the text in files saved as UTF-8 with a mark.
const QByteArray Utf8Mark("\xEF\xBB\xBF");

struct EditorFileCase {
    const char* name;
    TTextEncoding encoding;
    QString lineEnd;
    bool lastLineEnd;
};

void PrintTo(const EditorFileCase& c, std::ostream* os) {
    *os << c.name;
}

// The settings file as an editor left it: "[PROGRAMM]" first, non-ASCII text in it.
QByteArray editorFile(const EditorFileCase& c) {
    // Lines are joined with the case's line end, and without lastLineEnd the last line has no line
    // end at all.
    QString text = QStringList({"[PROGRAMM]", "Projekt=Müller Größe", "Anzahl=5", "[Z]", "z=1"})
                       .join(c.lineEnd);
    if (c.lastLineEnd)
        text += c.lineEnd;
    return encodeTextFile(text, c.encoding);
}

class SettingsFileFromAnEditor : public SettingsFixture,
                                 public ::testing::WithParamInterface<EditorFileCase> {};

} // namespace

// Every section and key survives a load and a save, and the file is written back as it was
// stored: UTF-8 with its mark stays so, Windows-1252 stays so.
TEST_P(SettingsFileFromAnEditor, KeepsItsFirstSectionAndItsEncoding) {
    const EditorFileCase& c = GetParam();
    ASSERT_TRUE(testutil::writeBytes(IniFileName, editorFile(c)));
    EXPECT_EQ(ReadSettingString("Programm", "Projekt", "_"), "Müller Größe");
    EXPECT_EQ(ReadSettingInteger("Programm", "Anzahl", 1), 5);
    ASSERT_TRUE(WriteSettingString("Z", "neu", "Maß €"));
    // Whatever line ends the file came with, the save writes CRLF and one empty line after each
    // section.
    const QString expected = "[PROGRAMM]\r\nProjekt=Müller Größe\r\nAnzahl=5\r\n\r\n"
                             "[Z]\r\nz=1\r\nneu=Maß €\r\n\r\n";
    EXPECT_EQ(testutil::readBytes(IniFileName), c.encoding == TTextEncoding::Utf8Bom
                                                    ? Utf8Mark + expected.toUtf8()
                                                    : toCp1252(expected));
    EXPECT_TRUE(saveFailures.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileFromAnEditor,
    ::testing::Values(EditorFileCase{"Utf8MarkCrLf", TTextEncoding::Utf8Bom, "\r\n", true},
                      EditorFileCase{"Utf8MarkLf", TTextEncoding::Utf8Bom, "\n", true},
                      EditorFileCase{"Utf8MarkCrNoLastLineEnd", TTextEncoding::Utf8Bom, "\r",
                                     false},
                      EditorFileCase{"Cp1252CrLf", TTextEncoding::Cp1252, "\r\n", true},
                      EditorFileCase{"Cp1252Lf", TTextEncoding::Cp1252, "\n", true},
                      EditorFileCase{"Cp1252CrNoLastLineEnd", TTextEncoding::Cp1252, "\r", false}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct TextRoundTripCase {
    const char* name;
    QString folder; // the data folder
    QString title;  // a curve title kept in the settings
    TTextEncoding written;
};

void PrintTo(const TextRoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsTextRoundTrip : public SettingsFixture,
                              public ::testing::WithParamInterface<TextRoundTripCase> {};

} // namespace

// A Windows-1252 settings file stays so, byte for byte, while its texts fit; a folder or title
// with a letter the code page cannot hold turns it UTF-8 with the mark, and it stays UTF-8. After
// a restart every text reads back as it was written.
TEST_P(SettingsTextRoundTrip, EveryTextComesBackAsWritten) {
    const TextRoundTripCase& c = GetParam();
    writeSettings({"[PROGRAMM]", "Projekt=Prüfstand"});
    // The folder and the title decide the encoding: Cp1252 while every letter fits that code page,
    // Utf8Bom otherwise.
    ASSERT_TRUE(WriteSettingString("PATH", "Datapath", c.folder));
    ASSERT_TRUE(WriteSettingString("Charteinstellungen", "Name_01", c.title));
    const QString expected =
        "[PROGRAMM]\r\nProjekt=Prüfstand\r\n\r\n[PATH]\r\nDatapath=" + c.folder +
        "\r\n\r\n[CHARTEINSTELLUNGEN]\r\nName_01=" + c.title + "\r\n\r\n";
    EXPECT_EQ(testutil::readBytes(IniFileName), c.written == TTextEncoding::Utf8Bom
                                                    ? Utf8Mark + expected.toUtf8()
                                                    : toCp1252(expected));

    // Dropping both the store and the registry behaves like a restart, so everything below is read
    // from the bytes on disk.
    IniFile.reset();
    VariableList.reset();
    EXPECT_EQ(str(ReadSettingPath("PATH", "Datapath", "-", false, 0)), str(c.folder));
    EXPECT_EQ(str(ReadSettingString("Charteinstellungen", "Name_01", "-")), str(c.title));
    EXPECT_EQ(str(ReadSettingString("Programm", "Projekt", "-")), "Prüfstand");

    // Texts that fit again do not turn the file back, also after the next start.
    ASSERT_TRUE(WriteSettingString("Charteinstellungen", "Name_01", "Größe"));
    // Dropped again so the encoding of the next save must come from the file on disk, not from the
    // store's memory; a UTF-8 file stays UTF-8 even though "Größe" fits Windows-1252.
    IniFile.reset();
    ASSERT_TRUE(WriteSettingString("PATH", "Datapath", "/x/Daten"));
    EXPECT_EQ(testutil::readBytes(IniFileName).startsWith(Utf8Mark),
              c.written == TTextEncoding::Utf8Bom);
    EXPECT_EQ(valueOnDisk("Charteinstellungen", "Name_01"), "Größe");
    EXPECT_TRUE(saveFailures.empty());
}

// The first case fits Windows-1252 entirely; the other two each hold a letter or sign outside it.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsTextRoundTrip,
    ::testing::Values(TextRoundTripCase{"Windows1252LettersOnly", "/x/Daten Müller € ‰",
                                        "Größe µA «Œ»", TTextEncoding::Cp1252},
                      TextRoundTripCase{"OmegaAndPolishLInTheFolder", "/x/Daten Ω Łódź",
                                        "Kennlinie 1", TTextEncoding::Utf8Bom},
                      TextRoundTripCase{"GreaterOrEqualInTheTitle", "/x/Daten", "U_GE ≥ 15 V",
                                        TTextEncoding::Utf8Bom}),
    [](const auto& info) { return std::string(info.param.name); });

// On a full disk the old file stays as it was, and the operator is told once: a UTF-8 file, and
// a Windows-1252 file that a text would turn UTF-8.
TEST_F(SettingsWriters, AFileOnAFullDiskStaysAsItWasAndIsReportedInEitherEncoding) {
    const struct {
        const char* name;
        QByteArray before;
        QString value;
    } cases[] = {
        {"UTF-8", Utf8Mark + QByteArray("[PROGRAMM]\r\nProjekt=M\xC3\xBCller\r\n"), "Größe"},
        {"Windows-1252 turning UTF-8", QByteArray("[PROGRAMM]\r\nProjekt=M\xFCller\r\n"),
         "Prüfstand Ω"},
    };
    for (const auto& c : cases)
        for (const qint64 limit : {qint64(0), qint64(20)}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(limit);
            IniFile.reset();
            const QByteArray before = c.before;
            ASSERT_TRUE(testutil::writeBytes(IniFileName, before));
            QString error;
            // Each write runs in a child process under a file-size limit of 0 and then 20. The
            // child returns "true" or "false" for the write, followed by the text of each save
            // failure.
            const auto lines = testutil::RunInChild(
                {limit, false},
                [&] {
                    QStringList out{WriteSettingString("PROGRAMM", "Neu", c.value) ? "true"
                                                                                   : "false"};
                    for (const TSaveFailure& failure : saveFailures)
                        out << SaveFailureText(failure);
                    return out;
                },
                &error);
            ASSERT_TRUE(lines) << str(error);
            // The write fails, and the file keeps its bytes in both encodings, including the one
            // the new value would have turned UTF-8.
            EXPECT_EQ(str(lines->value(0)), "false");
            EXPECT_EQ(testutil::readBytes(IniFileName), before);
            // A file that may grow no further fails as on a full disk.
            EXPECT_EQ(lines->mid(1),
                      QStringList({SaveFailureText(
                          {IniFileName, "Einstellungen konnten nicht gespeichert werden",
                           SaveFailureCause(EFBIG)})}));
            // Only the settings file is left in the folder, so a failed save leaves no temporary
            // file behind.
            EXPECT_EQ(QDir(ConfigPath).entryList(QDir::Files), QStringList({"VELMARCK.INI"}));
        }
}
