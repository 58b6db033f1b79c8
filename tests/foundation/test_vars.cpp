/*
 * Tests the variable registry that settings reads feed, the $-token expansion of folder values
 * built on it, and the storing of window bounds in the FORMS section. Variables live in
 * VariableList, created by the first SetVariable and released by IniModuleShutdown, under
 * "SECTION.Key" names matched without regard to letter case. A token is the Key part of a
 * registered name: the cases show PATH and SystemPath entries expanding and a PROGRAMM entry not.
 */
#include "test_ini_fixture.h"

namespace {

using testutil::str;

} // namespace

using VariableRegistry = SettingsFixture;

// Setting a name again in other letters updates its value and tag but keeps the spelling first
// registered. The order ignores case, so PATH.a sorts before path.b.
TEST_F(VariableRegistry, IsSortedIgnoringCaseAndKeepsTheFirstLetters) {
    EXPECT_FALSE(VariableList);
    SetVariable("PROGRAMM.Version", "1", true, 0);
    SetVariable("path.b", 2, true, 0);
    SetVariable("PATH.a", 1, true, 0);
    SetVariable("Programm.version", "2", true, 5);
    ASSERT_TRUE(VariableList);
    ASSERT_EQ(VariableList->Count(), 3);
    EXPECT_EQ(VariableList->Names(0), "PATH.a");
    EXPECT_EQ(VariableList->Names(1), "path.b");
    EXPECT_EQ(VariableList->Names(2), "PROGRAMM.Version");
    EXPECT_EQ(VariableList->Objects(2)->Value, QVariant("2"));
    EXPECT_EQ(VariableList->Objects(2)->Tag, 5);
    EXPECT_EQ(VariableList->IndexOf("programm.VERSION"), 2);
    EXPECT_EQ(VariableList->IndexOf("nope"), -1);
}

// SetVariable's flag only counts when the entry is created, so a later false does not clear it.
// SetSettingVariable sets the flag on an entry that already exists.
TEST_F(VariableRegistry, FlagIsKeptBySetVariableAndSetBySettings) {
    SetVariable("A.x", 1, true, 0);
    SetVariable("A.x", 2, false, 0);
    EXPECT_TRUE(VariableList->Objects(VariableList->IndexOf("A.x"))->Flag);
    SetVariable("B.y", 1, false, 0);
    SetSettingVariable("B", "y", 3, 0);
    const TVarObject* y = VariableList->Objects(VariableList->IndexOf("B.y"));
    EXPECT_TRUE(y->Flag);
    EXPECT_EQ(y->Value, QVariant(3));
}

// Startup registers the USER entries with empty names and the default profile STANDARD; shutdown
// frees the list.
TEST_F(VariableRegistry, ModuleStartupRegistersTheUserAndShutdownReleases) {
    IniModuleStartup();
    ASSERT_TRUE(VariableList);
    EXPECT_EQ(Personal.Profil, "STANDARD");
    const auto value = [](const QString& name) {
        return VariableList->Objects(VariableList->IndexOf(name))->Value.toString();
    };
    EXPECT_EQ(value("USER.Name"), "");
    EXPECT_EQ(value("USER.Fullname"), "");
    EXPECT_EQ(value("USER.Profil"), "STANDARD");
    IniModuleShutdown();
    EXPECT_FALSE(VariableList);
}

using FolderMacros = SettingsFixture;

TEST_F(FolderMacros, ExpansionRules) {
    SetVariable("PATH.AppPath", "/c/Prog", true, 0);
    SetVariable("PATH.Datapath", "/c/Prog/Data", true, 0);
    SetVariable("SystemPath.Windows", "/win", true, 0);
    SetVariable("SystemPath.WindowsTemp", "/tmp/w", true, 0);
    SetVariable("PROGRAMM.Name", "not a macro", true, 0);
    // ExpandPathMacros reports whether it changed the text in place, and ExpandMacros returns the
    // same result. $WINDOWSTEMP becomes /winTEMP because Windows sorts first and is replaced
    // before WindowsTemp can match, leaving "TEMP" behind.
    struct Case {
        QString text;
        QString expected;
        bool changed;
    } cases[] = {
        {"$APPPATH/Data", "/c/Prog/Data", true},
        {"$apppath/x", "/c/Prog/x", true},
        {"$AppPath/x/$DATAPATH", "/c/Prog/x//c/Prog/Data", true},
        // Letters outside the tokens stay: folder names are case sensitive here.
        {"/d/Mess$daten", "/d/Mess$daten", false},
        {"/d/Messdaten", "/d/Messdaten", false},
        {"$NAME/x", "$NAME/x", false},
        // Tokens apply in the sorted order of the names, not by length.
        {"$WINDOWSTEMP", "/winTEMP", true},
        {"", "", false},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        EXPECT_EQ(ExpandPathMacros(text), c.changed) << str(c.text);
        EXPECT_EQ(text, c.expected) << str(c.text);
        EXPECT_EQ(ExpandMacros(c.text), c.expected) << str(c.text);
    }
}

TEST_F(FolderMacros, WithoutVariablesNothingChanges) {
    QString text = "$APPPATH/x";
    EXPECT_FALSE(ExpandPathMacros(text));
    EXPECT_EQ(text, "$APPPATH/x");
}

// The first read expands the file's $DATAPATH with /old. When the registered value holds its own
// token, a single pass replaces it once and stops instead of looping.
TEST_F(FolderMacros, AValueHoldingItsOwnTokenEnds) {
    writeSettings({"[PATH]", "Datapath=$DATAPATH/sub"});
    SetVariable("PATH.Datapath", "/old", true, 0);
    EXPECT_EQ(ReadSettingPath("PATH", "Datapath", "/d", false), "/old/sub");
    // Now the registered value holds the token itself.
    SetVariable("PATH.Datapath", "$DATAPATH/sub", true, 0);
    EXPECT_EQ(ExpandMacros("$DATAPATH/x"), "$DATAPATH/sub/x");
}

// Booleans, integers and doubles are turned into text, and the double is written with a decimal
// comma.
TEST_F(FolderMacros, NonTextValuesAreInsertedAsText) {
    SetVariable("PATH.Flag", true, true, 0);
    SetVariable("PATH.Number", 12, true, 0);
    SetVariable("PATH.Ratio", 0.5, true, 0);
    EXPECT_EQ(ExpandMacros("$FLAG $NUMBER $RATIO"), "True 12 0,5");
}

// Datapath is read and registered first, so Exportpath's $DATAPATH already expands to dir/Data.
TEST_F(FolderMacros, AFolderKeyCanUseTheFoldersReadBeforeIt) {
    SetVariable("PATH.AppPath", dir.path(), true, 0);
    writeSettings({"[PATH]", "Datapath=$APPPATH/Data", "Exportpath=$DATAPATH/Export"});
    EXPECT_EQ(ReadSettingPath("PATH", "Datapath", "", false), dir.path() + "/Data");
    EXPECT_EQ(ReadSettingPath("PATH", "Exportpath", "", false), dir.path() + "/Data/Export");
}

using FormBounds = SettingsFixture;

// The key is the window name in capitals plus ".bounds" in section FORMS, and it is also
// registered as a variable.
TEST_F(FormBounds, SaveAndLoadUnderTheKeyNameOfTheWindow) {
    EXPECT_TRUE(SaveFormBounds("FoTk470", TRect{0, 0, 1427, 1043}));
    EXPECT_EQ(valueOnDisk("FORMS", "FOTK470.bounds"), "0,0,1427,1043");
    EXPECT_TRUE(fileLines().contains("[FORMS]"));
    EXPECT_EQ(LoadFormBounds("FoTk470", TRect{1, 1, 2, 2}), (TRect{0, 0, 1427, 1043}));
    ASSERT_TRUE(VariableList);
    EXPECT_GE(VariableList->IndexOf("FORMS.FOTK470.bounds"), 0);
}

// A missing key returns the bounds passed in and writes them to disk as well.
TEST_F(FormBounds, AMissingKeyKeepsTheWindowsBounds) {
    EXPECT_EQ(LoadFormBounds("FoTrace", TRect{10, 20, 300, 400}), (TRect{10, 20, 300, 400}));
    EXPECT_EQ(valueOnDisk("FORMS", "FOTRACE.bounds"), "10,20,300,400");
}
