/*
 * Tests how a pending update file is merged into the settings file. The next settings access, or
 * OpenSettings, reloads the file from disk and applies the update's key lines and its DEL_SECTION,
 * DEL_KEY and REN_KEY commands. It then saves the file and moves the update into the archive
 * folder under the lowest free Update_NNN.INI number. The cases pin the line rules, the encodings
 * an editor may save with, and what happens when the settings file, the save, the archive or the
 * update itself fails. Every case works through SettingsFixture's writeSettings, writeUpdate,
 * fileLines and valueOnDisk and its recorded boxes, notices and saveFailures.
 */
#include "test_ini_fixture.h"

namespace {

using testutil::str;

} // namespace

using UpdateFile = SettingsFixture;

// The text after '//' is cut off but the blank before it stays, so Projekt reads "Test ". DEL_KEY
// drops Testmodus and REN_KEY carries Alt's 42 over to Neu. The archive must hold exactly the
// bytes written as the update, and a successful apply shows no box and no notice.
TEST_F(UpdateFile, IsAppliedAtTheNextAccessAndArchived) {
    writeSettings({"[PROGRAMM]", "Testmodus=ja", "Alt=42", "Projekt=x"});
    const QStringList update = {"[PROGRAMM]", "Projekt=Test // kurz", "DEL_KEY PROGRAMM,Testmodus",
                                "REN_KEY PROGRAMM,Alt,Neu"};
    writeUpdate(update);
    const QByteArray updateBytes = testutil::readBytes(updateFile());

    // No OpenSettings is called: this first read is what finds and applies the update.
    EXPECT_EQ(ReadSettingString("Programm", "Projekt", ""), "Test ");
    EXPECT_TRUE(fileLines().contains("Projekt=Test ")); // a fresh load trims it again
    EXPECT_EQ(valueOnDisk("PROGRAMM", "Testmodus"), "<absent>");
    EXPECT_EQ(valueOnDisk("PROGRAMM", "Alt"), "<absent>");
    EXPECT_EQ(valueOnDisk("PROGRAMM", "Neu"), "42");
    EXPECT_FALSE(QFileInfo::exists(updateFile()));
    EXPECT_EQ(testutil::readBytes(archiveFolder() + "/Update_001.INI"), updateBytes);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(notices.isEmpty());
}

// An update found by OpenSettings is applied to the file as it is on disk, not to the store in
// memory, so a value written but never saved is lost.
TEST_F(UpdateFile, ReloadsTheFileBeforeApplying) {
    writeSettings({"[S]", "a=1"});
    OpenSettings();
    IniFile->WriteString("S", "unsaved", "lost");
    writeUpdate({"[S]", "b=2"});
    OpenSettings();
    EXPECT_EQ(fileLines(), QStringList({"[S]", "a=1", "b=2", ""}));
    EXPECT_EQ(IniFile->ReadString("S", "unsaved", "<absent>"), "<absent>");
}

TEST_F(UpdateFile, NumbersFollowedByACommentKeepTheirValue) {
    // The blank in front of a comment stays in the value; the number readers must still take it.
    writeSettings({"[PROGRAMM]", "Hintdauer=5000", "[FORMS]", "FOTK470.bounds=0,0,0,0"});
    writeUpdate({"[PROGRAMM]", "Hintdauer=300 // ms", "[FORMS]", "FOTK470.bounds=1,2,3,4 // x"});
    // The integer reader must take "300 ", with its trailing blank, as 300. The bounds key is
    // found under the capitalised window name FOTK470.
    EXPECT_EQ(ReadSettingInteger("Programm", "Hintdauer", 5000), 300);
    EXPECT_EQ(LoadFormBounds("FoTk470", TRect{}), (TRect{1, 2, 3, 4}));
    // valueOnDisk does not show the blank before the cut comment; only the value in memory keeps
    // it.
    EXPECT_EQ(valueOnDisk("PROGRAMM", "Hintdauer"), "300");
    EXPECT_EQ(valueOnDisk("FORMS", "FOTK470.bounds"), "1,2,3,4");
}

TEST_F(UpdateFile, LineRules) {
    // Worth noting among the cases: "DEL_KEY PROGRAMM ,Testmodus" names the section "PROGRAMM "
    // and deletes nothing, while REN_KEY trims the same blank. "[T" without a bracket ends the
    // current section, so c=3 is dropped. "a = 2" loses the blank before '=' but keeps the one
    // after it. A key line such as DEL_KEYS=2 is read as a broken command and changes nothing.
    struct Case {
        const char* what;
        QStringList before;
        QStringList update;
        QStringList after;
    } cases[] = {
        {"key lines before any section change nothing",
         {"[S]", "a=1"},
         {"a=2", "b=3"},
         {"[S]", "a=1", ""}},
        {"commands ignore letter case",
         {"[FORMS]", "x=1", "[S]", "a=1"},
         {"del_section Forms"},
         {"[S]", "a=1", ""}},
        {"a blank before the comma names another section for DEL_KEY",
         {"[PROGRAMM]", "Testmodus=1"},
         {"DEL_KEY PROGRAMM ,Testmodus"},
         {"[PROGRAMM]", "Testmodus=1", ""}},
        {"REN_KEY trims its parts",
         {"[PROGRAMM]", "Alt=v"},
         {"REN_KEY PROGRAMM ,Alt,Neu"},
         {"[PROGRAMM]", "Neu=v", ""}},
        {"DEL_KEY trims the key", {"[S]", "a=1", "b=2"}, {"DEL_KEY S,  b  "}, {"[S]", "a=1", ""}},
        {"incomplete commands are skipped",
         {"[S]", "a=1", "b=2"},
         {"DEL_KEY S", "DEL_KEY ,a", "REN_KEY S,a", "REN_KEY S,,b", "REN_KEY ,a,b"},
         {"[S]", "a=1", "b=2", ""}},
        {"a section line without bracket ends the section",
         {"[S]", "a=1"},
         {"[S]", "b=2", "[T", "c=3"},
         {"[S]", "a=1", "b=2", ""}},
        {"blanks around a section name and a key go, as a load of the file drops them",
         {"[S]", "a=1"},
         {"[S ]", "k =v", "a = 2"},
         {"[S]", "a= 2", "k=v", ""}},
        {"comments, '=' at the start and lines without '=' are skipped",
         {"[S]", "a=1"},
         {"; x=1", "// y=2", "[S]", "=5", "noequals", "c=3//", "  d=4  "},
         {"[S]", "a=1", "c=3", "d=4", ""}},
        {"a section name in other letters reaches the existing section",
         {"[PROGRAMM]", "a=1"},
         {"[programm]", "a=Größe €"},
         {"[PROGRAMM]", "a=Größe €", ""}},
        {"a new section is added with the letters of the update",
         {"[S]", "a=1"},
         {"[Neu]", "x=1"},
         {"[S]", "a=1", "", "[Neu]", "x=1", ""}},
        {"a command word at the start of a key line is taken as the command",
         {"[S]", "DEL_KEYS=1", "a=1"},
         {"[S]", "DEL_KEYS=2"},
         {"[S]", "DEL_KEYS=1", "a=1", ""}},
    };
    // The archive folder is not emptied between cases, so every case expects the next number: 001,
    // 002 and so on.
    int archived = 0;
    for (const auto& c : cases) {
        // Dropping the store makes OpenSettings load the file just written instead of keeping the
        // previous case's values.
        IniFile.reset();
        writeSettings(c.before);
        writeUpdate(c.update);
        OpenSettings();
        EXPECT_EQ(fileLines(), c.after) << c.what;
        EXPECT_FALSE(QFileInfo::exists(updateFile())) << c.what;
        // Also an update that changes nothing is archived.
        EXPECT_TRUE(
            QFileInfo::exists(archiveFolder() + "/Update_" + IntToStrZero(++archived, 3) + ".INI"))
            << c.what;
    }
}

// Archives with the numbers in present already exist, and the new one takes the lowest free number
// from 1 up. For example {1,3} gives Update_002 and {2} gives Update_001. The old files must keep
// their contents.
TEST_F(UpdateFile, ArchiveNumbersFillTheFirstGap) {
    struct Case {
        QList<int> present;
        QString expected;
    } cases[] = {
        {{}, "Update_001.INI"},
        {{1, 3}, "Update_002.INI"},
        {{1, 2}, "Update_003.INI"},
        {{2}, "Update_001.INI"},
    };
    for (const auto& c : cases) {
        // Emptying the folder per case leaves only that case's numbers taken.
        ASSERT_TRUE(QDir(archiveFolder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(archiveFolder()));
        for (int n : c.present)
            ASSERT_TRUE(testutil::writeBytes(
                archiveFolder() + QString("/Update_%1.INI").arg(n, 3, 10, QChar('0')), "old"));
        // The update's value is the expected file name, so the archived text shows which update
        // landed in which file.
        writeUpdate({"[S]", "k=" + c.expected});
        OpenSettings();
        // The archive is the update byte for byte as writeUpdate wrote it, with CRLF line ends.
        EXPECT_EQ(fileText(archiveFolder() + "/" + c.expected), "[S]\r\nk=" + c.expected + "\r\n")
            << str(c.expected);
        for (int n : c.present)
            EXPECT_EQ(
                fileText(archiveFolder() + QString("/Update_%1.INI").arg(n, 3, 10, QChar('0'))),
                "old");
    }
}

// With 001 to 999 all taken, the next number is 1000: the number grows a digit instead of wrapping
// or reusing one, and Update_100 and Update_999 stay as they were.
TEST_F(UpdateFile, WithAllThreeDigitNumbersTakenTheArchiveGetsALongerNumber) {
    ASSERT_TRUE(QDir().mkpath(archiveFolder()));
    for (int n = 1; n <= 999; ++n)
        ASSERT_TRUE(testutil::writeBytes(archiveFolder() + "/Update_" + IntToStrZero(n, 3) + ".INI",
                                         "old"));
    writeUpdate({"[S]", "k=1"});
    EXPECT_EQ(ReadSettingString("S", "k", ""), "1");
    EXPECT_FALSE(QFileInfo::exists(updateFile()));
    EXPECT_EQ(fileText(archiveFolder() + "/Update_1000.INI"), "[S]\r\nk=1\r\n");
    EXPECT_EQ(fileText(archiveFolder() + "/Update_100.INI"), "old");
    EXPECT_EQ(fileText(archiveFolder() + "/Update_999.INI"), "old");
}

// On the second run Alt no longer exists, so the rename finds nothing to move and Neu keeps 42
// rather than being cleared. The repeated update takes archive number 002.
TEST_F(UpdateFile, ApplyingTheSameRenameTwiceKeepsTheValue) {
    writeSettings({"[PROGRAMM]", "Alt=42"});
    writeUpdate({"REN_KEY PROGRAMM,Alt,Neu"});
    OpenSettings();
    EXPECT_EQ(valueOnDisk("PROGRAMM", "Neu"), "42");
    // The same update placed there again is a new update file: applied and archived again.
    writeUpdate({"REN_KEY PROGRAMM,Alt,Neu"});
    OpenSettings();
    EXPECT_EQ(valueOnDisk("PROGRAMM", "Neu"), "42");
    EXPECT_TRUE(QFileInfo::exists(archiveFolder() + "/Update_002.INI"));
}

// A directory at the update path is not taken as an update: the read still returns the stored
// value, the directory is left alone and no box appears.
TEST_F(UpdateFile, AFolderNamedLikeTheUpdateFileIsIgnored) {
    writeSettings({"[S]", "a=1"});
    ASSERT_TRUE(QDir().mkpath(updateFile()));
    EXPECT_EQ(ReadSettingString("S", "a", ""), "1");
    EXPECT_TRUE(QFileInfo(updateFile()).isDir());
    EXPECT_TRUE(boxes.empty());
}

// Making the settings path a directory makes the load fail. The store stays null and exactly one
// box names the settings file.
TEST_F(UpdateFile, AnUnreadableSettingsFileLeavesTheStoreAbsentAndIsReported) {
    writeUpdate({"[S]", "a=2"});
    ASSERT_TRUE(QDir().mkpath(IniFileName));
    OpenSettings();
    EXPECT_FALSE(IniFile);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Fehler beim Öffnen von " + IniFileName);
    // The update is not lost: not applied, it stays for the next start and is not archived.
    EXPECT_EQ(fileText(updateFile()), "[S]\r\na=2\r\n");
    EXPECT_FALSE(QFileInfo::exists(archiveFolder() + "/Update_001.INI"));
}

TEST_F(UpdateFile, ASaveFailureAfterApplyingIsReportedAndKeepsTheAppliedStore) {
    // The settings file lives in a folder that is gone: loading gives an empty store, saving fails.
    IniFileName = dir.filePath("gone/VELMARCK.INI");
    writeUpdate({"[S]", "a=2"});
    OpenSettings();
    // The save tells of itself, once, in the message window.
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(saveFailures.size(), 1u);
    EXPECT_EQ(saveFailures[0].FileName, IniFileName);
    EXPECT_EQ(saveFailures[0].FailureText, "Einstellungen konnten nicht gespeichert werden");
    // The applied values stay in the store even though they never reached disk, and the update is
    // archived anyway.
    ASSERT_TRUE(IniFile);
    EXPECT_EQ(IniFile->ReadString("S", "a", ""), "2");
    EXPECT_FALSE(QFileInfo::exists(updateFile()));
    EXPECT_TRUE(QFileInfo::exists(archiveFolder() + "/Update_001.INI"));
}

TEST_F(UpdateFile, SettingsReadWhileANoticeIsShownDoNotApplyItAgain) {
    writeSettings({"[S]", "a=1"});
    writeUpdate({"[S]", "a=2"});
    // A read-only update file makes the deletion show a notice; the operator's event loop runs
    // other handlers meanwhile, and they read settings.
    ASSERT_TRUE(QFile::setPermissions(updateFile(), QFileDevice::ReadOwner));
    QStringList seenDuringNotice;
    // The handler reads settings while the notice is up, as other handlers would. Such a read must
    // see the applied value and must not apply the update a second time, which would leave an
    // Update_002 behind.
    SetNoticeHandler([&](const QString& text) {
        notices.append(text);
        seenDuringNotice.append(ReadSettingString("S", "a", ""));
    });
    EXPECT_EQ(ReadSettingString("S", "a", ""), "2");
    EXPECT_EQ(notices.size(), 1); // V1, then the attribute is cleared and the file goes
    // The update is archived, and the notice shown, once it has been applied.
    EXPECT_EQ(seenDuringNotice, QStringList({"2"}));
    EXPECT_FALSE(QFileInfo::exists(updateFile()));
    EXPECT_TRUE(QFileInfo::exists(archiveFolder() + "/Update_001.INI"));
    EXPECT_FALSE(QFileInfo::exists(archiveFolder() + "/Update_002.INI"));
}

// Archiving fails because a plain file stands where the archive folder belongs. The update is kept
// and applied on every access, yet reported only once.
TEST_F(UpdateFile, AnUpdateThatCannotBeArchivedIsKeptAndAppliedAndReportedOnce) {
    writeSettings({"[S]", "a=1"});
    // A file named like the archive folder: no archive copy can be made.
    ASSERT_TRUE(testutil::writeBytes(archiveFolder(), "kein Ordner"));
    writeUpdate({"[S]", "a=2"});
    // Fifty reads show the failure is reported once in total, not once per access.
    for (int Access = 0; Access < 50; ++Access)
        ASSERT_EQ(ReadSettingString("S", "a", ""), "2");
    // What the operator sets afterwards is not undone by the update coming back.
    EXPECT_TRUE(WriteSettingString("S", "a", "3"));
    EXPECT_EQ(ReadSettingString("S", "a", ""), "3");
    EXPECT_EQ(valueOnDisk("S", "a"), "3");
    EXPECT_EQ(fileText(updateFile()), "[S]\r\na=2\r\n"); // the only record of the update stays
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(saveFailures.size(), 1u);
    // SaveFailureText joins the reason and the archive path with <BR>.
    EXPECT_EQ(SaveFailureText(saveFailures[0]),
              "Update-Datei konnte nicht archiviert werden: Datei statt Ordner im Pfad<BR>" +
                  archiveFolder() + "/Update_001.INI");
}

// Every read still returns the settings file's own value. The unreadable update gives one box, and
// that box names the settings file, not the update.
TEST_F(UpdateFile, AnUnreadableUpdateFileIsReportedOnce) {
    writeSettings({"[S]", "a=1"});
    // A file whose every read fails, even for the administrator.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), updateFile()));
    for (int Access = 0; Access < 50; ++Access)
        ASSERT_EQ(ReadSettingString("S", "a", ""), "1");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Fehler beim Öffnen von " + IniFileName);
}

// Blanks and tabs at the start of a key line and before '=' are dropped so the key matches the
// existing one. The blank after '=' stays, and the integer reader still takes " 4".
TEST_F(UpdateFile, AKeyWrittenWithBlanksAroundTheEqualsSignReplacesTheKey) {
    writeSettings({"[Betriebsart]", "Oversampling=1"});
    writeUpdate({"[Betriebsart]", "Oversampling = 4", "  Samplerate_Hz\t= 1000"});
    EXPECT_EQ(ReadSettingInteger("Betriebsart", "Oversampling", 1), 4);
    EXPECT_EQ(ReadSettingInteger("Betriebsart", "Samplerate_Hz", 5), 1000);
    EXPECT_EQ(fileLines(),
              QStringList({"[Betriebsart]", "Oversampling= 4", "Samplerate_Hz= 1000", ""}));
}

// The new name "Port=alt" cannot be stored as a key because a key line splits at its first '='.
// Port must still read its old value, so the value is not lost.
TEST_F(UpdateFile, ARenameToANameTheFileCannotHoldKeepsTheValue) {
    writeSettings({"[COMPORT]", "Port=/dev/ttyUSB0"});
    writeUpdate({"REN_KEY COMPORT,Port,Port=alt"});
    EXPECT_EQ(ReadSettingString("COMPORT", "Port", "COM1"), "/dev/ttyUSB0");
}

namespace {

// One editor-saved update scenario: the encodings of the settings and update files, the line end
// the update uses, the Projekt value, and the encoding expected on disk after the save.
struct MarkedUpdateCase {
    const char* name;
    TTextEncoding settings;
    TTextEncoding update;
    const char* lineEnd;
    QString projekt = QStringLiteral("ViaUpdate Müller Größe"); // the value the update brings
    TTextEncoding written = settings; // how the settings file is written afterwards
};

// Lets gtest name the case by its name in test output instead of dumping its bytes.
void PrintTo(const MarkedUpdateCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateFromAnEditor : public SettingsFixture,
                           public ::testing::WithParamInterface<MarkedUpdateCase> {};

} // namespace

// An update file an editor saved as UTF-8 with its mark is applied whole, its first section too,
// and only then archived as it was; the settings file keeps its own encoding unless a value of
// the update needs UTF-8, and every value reads back as the update wrote it, also after a restart.
TEST_P(UpdateFromAnEditor, IsAppliedWholeAndArchived) {
    const MarkedUpdateCase& c = GetParam();
    // The settings file starts as two sections with CRLF line ends, in the case's encoding.
    ASSERT_TRUE(testutil::writeBytes(
        IniFileName,
        encodeTextFile("[PROGRAMM]\r\nProjekt=alt\r\n[COMPORT]\r\nPort=/dev/ttyUSB0\r\n",
                       c.settings)));
    // The trailing empty entry makes the update end with a line end too.
    const QString update =
        QStringList({"[PROGRAMM]", "Projekt=" + c.projekt, "[COMPORT]", "Port=/dev/ttyS1", ""})
            .join(QString::fromLatin1(c.lineEnd));
    const QByteArray updateBytes = encodeTextFile(update, c.update);
    ASSERT_TRUE(testutil::writeBytes(updateFile(), updateBytes));

    EXPECT_EQ(ReadSettingString("PROGRAMM", "Projekt", "_").toStdString(), c.projekt.toStdString());
    EXPECT_EQ(ReadSettingString("COMPORT", "Port", "COM1"), "/dev/ttyS1");
    const QString settings =
        "[PROGRAMM]\r\nProjekt=" + c.projekt + "\r\n\r\n[COMPORT]\r\nPort=/dev/ttyS1\r\n\r\n";
    // The save writes CRLF line ends with a blank line after each section, in UTF-8 with its mark
    // or else as CP1252, as the case expects.
    EXPECT_EQ(testutil::readBytes(IniFileName), c.written == TTextEncoding::Utf8Bom
                                                    ? "\xEF\xBB\xBF" + settings.toUtf8()
                                                    : toCp1252(settings));
    EXPECT_FALSE(QFileInfo::exists(updateFile()));
    EXPECT_EQ(testutil::readBytes(archiveFolder() + "/Update_001.INI"), updateBytes);
    EXPECT_TRUE(boxes.empty());
    // Dropping the store makes the last read reload from disk, so the value must survive in the
    // encoding it was written with.
    IniFile.reset();
    EXPECT_EQ(ReadSettingString("PROGRAMM", "Projekt", "_").toStdString(), c.projekt.toStdString());
}

// Ω, Ł and ≥ have no CP1252 form, so those cases turn a CP1252 settings file into UTF-8; the
// others keep the settings file's own encoding. Together the cases cover the line ends CRLF, LF
// and CR.
INSTANTIATE_TEST_SUITE_P(
    Files, UpdateFromAnEditor,
    ::testing::Values(
        MarkedUpdateCase{"Utf8UpdateCp1252Settings", TTextEncoding::Cp1252, TTextEncoding::Utf8Bom,
                         "\r\n"},
        MarkedUpdateCase{"Utf8UpdateLfCp1252Settings", TTextEncoding::Cp1252,
                         TTextEncoding::Utf8Bom, "\n"},
        MarkedUpdateCase{"Utf8UpdateUtf8Settings", TTextEncoding::Utf8Bom, TTextEncoding::Utf8Bom,
                         "\r\n"},
        MarkedUpdateCase{"Cp1252UpdateUtf8Settings", TTextEncoding::Utf8Bom, TTextEncoding::Cp1252,
                         "\r"},
        MarkedUpdateCase{"Utf8UpdateWithOmegaTurnsCp1252SettingsUtf8", TTextEncoding::Cp1252,
                         TTextEncoding::Utf8Bom, "\r\n", "Prüfstand Ω", TTextEncoding::Utf8Bom},
        MarkedUpdateCase{"Utf8UpdateWithPolishLAndGreaterOrEqual", TTextEncoding::Cp1252,
                         TTextEncoding::Utf8Bom, "\n", "Łódź U ≥ 15 V", TTextEncoding::Utf8Bom},
        MarkedUpdateCase{"Utf8UpdateWithOmegaUtf8Settings", TTextEncoding::Utf8Bom,
                         TTextEncoding::Utf8Bom, "\r\n", "Prüfstand Ω", TTextEncoding::Utf8Bom}),
    [](const auto& info) { return std::string(info.param.name); });
