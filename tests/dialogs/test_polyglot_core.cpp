/*
 * Tests the language-file machinery. A single TbsCorePolyglot per process scans a folder for .lng
 * files and opens the current language. It keeps added texts in memory until a language change or
 * its own end writes them back to disk. TbsPolyglotManager objects answer reads and writes only
 * while a core exists, and TbsPolyglotTranslator objects apply a window's section to its named
 * widgets. The PolyglotCore fixture sends message boxes and save-failure reports into lists and
 * restores the previous handlers afterwards. Order matters throughout: the core comes first,
 * SetLangsDir comes before lookups, and the manager comes before any window whose constructor
 * calls Loaded.
 */
#include "bsinifile.h"
#include "bspolyglotun.h"
#include "qnlib_codec.h"
#include "qnlib_msgbox.h"
#include "qnlib_resstr.h"
#include "safesave.h"
#include "testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

// A window as the workbench builds them: named components, a translator pointing at a manager.
class TFoPolyTest : public QDialog {
    Q_OBJECT
public:
    // Each widget gets an object name because language keys address widgets by name paths; Label3
    // is a child of Panel1, so Panel1.Label3.Caption resolves. Loaded runs last, after all
    // children exist, so the manager's language is applied to the finished window. ComboBox1
    // starts on index 1 so a test can check that replacing its items keeps that choice.
    explicit TFoPolyTest(TbsPolyglotManager* manager) {
        setWindowTitle("Ursprung");
        Button1 = new QPushButton("Start", this);
        Button1->setObjectName("Button1");
        Panel1 = new QWidget(this);
        Panel1->setObjectName("Panel1");
        Label3 = new QLabel("Wert", Panel1);
        Label3->setObjectName("Label3");
        ListBox1 = new QListWidget(this);
        ListBox1->setObjectName("ListBox1");
        ListBox1->addItems({"eins", "zwei"});
        ListView1 = new QTreeWidget(this);
        ListView1->setObjectName("ListView1");
        ListView1->setColumnCount(2);
        ListView1->setHeaderLabels({"Name", "Wert"});
        Edit1 = new QLineEdit(this);
        Edit1->setObjectName("Edit1");
        ComboBox1 = new QComboBox(this);
        ComboBox1->setObjectName("ComboBox1");
        ComboBox1->addItems({"manuell", "Ausgang", "Transfer"});
        ComboBox1->setCurrentIndex(1);
        CheckBox1 = new QCheckBox("Auto", this);
        CheckBox1->setObjectName("CheckBox1");
        Translator = new TbsPolyglotTranslator(this);
        Translator->SetManager(manager);
        Translator->Loaded();
    }

    QPushButton* Button1;
    QWidget* Panel1;
    QLabel* Label3;
    QListWidget* ListBox1;
    QTreeWidget* ListView1;
    QLineEdit* Edit1;
    QComboBox* ComboBox1;
    QCheckBox* CheckBox1;
    // Child of the window; SetManager links it into the manager's list of translators.
    TbsPolyglotTranslator* Translator;
};

namespace {

// Item texts in list order, for comparing a list box with an expected QStringList.
QStringList itemsOf(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

class PolyglotCore : public ::testing::Test {
protected:
    // The handlers are installed before the core is made, so any box or report the core raises
    // lands in boxes or reports. The box handler answers Ok, so nothing waits for a user.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previousBox = SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            boxes << request.text;
            return MsgBoxResult::Ok;
        });
        previousReport = SetSaveFailureHandler(
            [this](const TSaveFailure& failure) { reports << SaveFailureText(failure); });
        core = std::make_unique<TbsCorePolyglot>();
    }
    // The core is ended first so that the write-back done by its destructor still reports into
    // this fixture's lists before the previous handlers are restored.
    void TearDown() override {
        core.reset();
        SetMsgBoxHandler(previousBox);
        SetSaveFailureHandler(previousReport);
    }

    // Has no trailing slash, whereas LangsDir hands the folder back with one.
    QString folder(const QString& name) const { return dir.path() + "/" + name; }
    // Writes text encoded as Windows-1252 to <folder>/<language>.lng, the file name pattern the
    // core counts as a language.
    void writeLanguage(const QString& sub, const QString& language, const QString& text) {
        ASSERT_TRUE(testutil::writeBytes(folder(sub) + "/" + language + ".lng", toCp1252(text)));
    }
    QString fileText(const QString& path) const { return fromCp1252(testutil::readBytes(path)); }

    QTemporaryDir dir;
    std::unique_ptr<TbsCorePolyglot> core;
    QStringList boxes;
    QStringList reports;
    MsgBoxHandler previousBox;
    SaveFailureHandler previousReport;
};

// GetCorePolyglot points at the live core. Constructing a second core throws EPolyglotError with
// SingleInstanceText. Ending the only core resets the pointer to null, which is what allows later
// tests to create a new one.
TEST_F(PolyglotCore, OnlyOneCorePerProcess) {
    EXPECT_EQ(TbsCorePolyglot::GetCorePolyglot(), core.get());
    try {
        TbsCorePolyglot second;
        FAIL() << "a second core was created";
    } catch (const EPolyglotError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(SingleInstanceText));
    }
    core.reset();
    EXPECT_EQ(TbsCorePolyglot::GetCorePolyglot(), nullptr);
}

// This is a plain test with no fixture, so no core exists; the ASSERT stops the test if an earlier
// test left one alive. The readers and WriteString raise CoreNotAssignedText, while SetCurrentLang
// and SetLangsDir raise CoreNotAssignedWriteText.
TEST(PolyglotManager, WithoutCoreReadingAndWritingRaise) {
    ASSERT_EQ(TbsCorePolyglot::GetCorePolyglot(), nullptr);
    TbsPolyglotManager manager;
    const QString reading = QString::fromUtf8(CoreNotAssignedText);
    const QString writing = QString::fromUtf8(CoreNotAssignedWriteText);
    // Returns the message of the EPolyglotError the call throws, or the marker "no error" when it
    // throws nothing.
    auto messageOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const EPolyglotError& e) {
            return e.Message();
        }
        return QString("no error");
    };
    EXPECT_EQ(messageOf([&] { manager.CurrentLang(); }), reading);
    EXPECT_EQ(messageOf([&] { manager.LangsDir(); }), reading);
    EXPECT_EQ(messageOf([&] { manager.ReadString("Global", "A", ""); }), reading);
    EXPECT_EQ(messageOf([&] { manager.WriteString("Global", "A", "a"); }), reading);
    EXPECT_EQ(messageOf([&] { manager.LanguagesCount(); }), reading);
    EXPECT_EQ(messageOf([&] { manager.TranslateResourceStrings(); }), reading);
    EXPECT_EQ(messageOf([&] { manager.SetCurrentLang("1031"); }), writing);
    EXPECT_EQ(messageOf([&] { manager.SetLangsDir("/tmp"); }), writing);
    // Switching the hook and translating without a core do nothing.
    EXPECT_EQ(messageOf([&] {
                  manager.SetTranslateResourceStrings(true);
                  manager.TranslateForm(&manager);
              }),
              "no error");
}

// notes.txt is skipped because only .lng files count as languages, and they are listed here as
// 1031 then 1033. A default value is unquoted like a file value, so the default 'Vorgabe' comes
// back without its quotes.
TEST_F(PolyglotCore, ScansLanguagesAndOpensTheCurrentOne) {
    writeLanguage("a", "1031", "[Global]\nHALLO=Hallo\n");
    writeLanguage("a", "1033", "[Global]\nHALLO=Hello\n");
    ASSERT_TRUE(testutil::writeBytes(folder("a") + "/notes.txt", "x"));
    core->SetLangsDir(folder("a"));
    EXPECT_EQ(core->LangsDir(), folder("a") + "/");
    ASSERT_EQ(core->LanguagesCount(), 2);
    EXPECT_EQ(core->Language(0), "1031");
    EXPECT_EQ(core->Language(1), "1033");
    // No language before: the first one found is taken.
    EXPECT_EQ(core->CurrentLang(), "1031");
    core->SetCurrentLang("1033");
    EXPECT_EQ(core->ReadString("Global", "HALLO", "-"), "Hello");
    EXPECT_EQ(core->ReadString("Global", "FEHLT", "'Vorgabe'"), "Vorgabe");
    // A language that is not in the folder changes nothing.
    core->SetCurrentLang("1036");
    EXPECT_EQ(core->CurrentLang(), "1033");
}

// The current language 1033, taken from folder a, does not exist in folder b, so the switch picks
// b's first language 1036, and that file answers lookups.
TEST_F(PolyglotCore, FolderWithoutTheCurrentLanguageSwitchesToItsFirst) {
    writeLanguage("a", "1033", "[Global]\nHALLO=Hello\n");
    writeLanguage("b", "1036", "[Global]\nHALLO=Bonjour\n");
    writeLanguage("b", "1040", "[Global]\nHALLO=Ciao\n");
    core->SetLangsDir(folder("a"));
    core->SetLangsDir(folder("b"));
    EXPECT_EQ(core->CurrentLang(), "1036");
    EXPECT_EQ(core->ReadString("Global", "HALLO", ""), "Bonjour");
}

// With no languages the current language becomes empty, yet the file opened from folder a still
// answers ReadString.
TEST_F(PolyglotCore, FolderWithoutLanguagesKeepsTheOpenFileForLookups) {
    writeLanguage("a", "1033", "[Global]\nHALLO=Hello\n");
    core->SetLangsDir(folder("a"));
    ASSERT_TRUE(QDir().mkpath(folder("empty")));
    core->SetLangsDir(folder("empty"));
    EXPECT_EQ(core->LanguagesCount(), 0);
    EXPECT_EQ(core->CurrentLang(), "");
    EXPECT_EQ(core->ReadString("Global", "HALLO", ""), "Hello");
}

// Setting the language already in force fires no AfterAllTranslate and writes nothing back. NEU is
// therefore readable through the manager but absent from the file.
TEST_F(PolyglotCore, SwitchingToTheLanguageInForceDoesNothing) {
    writeLanguage("a", "1031", "[Global]\n");
    core->SetLangsDir(folder("a"));
    TbsPolyglotManager manager;
    int translations = 0;
    manager.AfterAllTranslate = [&](QObject*) { ++translations; };
    manager.WriteString("Global", "NEU", "Neu");
    manager.SetCurrentLang("1031");
    EXPECT_EQ(translations, 0);
    // The added text is still in memory only.
    EXPECT_EQ(manager.ReadString("Global", "NEU", ""), "Neu");
    EXPECT_FALSE(fileText(folder("a") + "/1031.lng").contains("NEU"));
}

// Changing from 1031 to 1033 writes 1031's added text into its file next to the existing entry,
// with no box and no report.
TEST_F(PolyglotCore, AddedTextsAreWrittenBackWhenTheLanguageChanges) {
    writeLanguage("a", "1031", "[Global]\nALT=Alt\n");
    writeLanguage("a", "1033", "[Global]\n");
    core->SetLangsDir(folder("a"));
    core->WriteString("Global", "NEU", "Neu");
    core->SetCurrentLang("1033");
    const QString text = fileText(folder("a") + "/1031.lng");
    EXPECT_TRUE(text.contains("ALT=Alt"));
    EXPECT_TRUE(text.contains("NEU=Neu"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(reports.isEmpty());
}

// Ending the core also writes back, without any language change.
TEST_F(PolyglotCore, AddedTextsAreWrittenBackWhenTheCoreEnds) {
    writeLanguage("a", "1031", "[Global]\n");
    core->SetLangsDir(folder("a"));
    core->WriteString("Global", "ENDE", "Ende");
    core.reset();
    EXPECT_TRUE(fileText(folder("a") + "/1031.lng").contains("ENDE=Ende"));
}

// The file is made read-only before loading. Adding texts reports nothing at that moment. Only the
// core's end reports, once for the file rather than once per text, and through the save-failure
// handler rather than a box. A second core adds another text to the same file, yet reports stays
// at one entry, so the record of reporting this file outlives the first core.
TEST_F(PolyglotCore, ReadOnlyFileReportsTheAdditionsOnceAndKeepsItsContent) {
    writeLanguage("a", "1031", "[Global]\nALT=Alt\n");
    const QString path = folder("a") + "/1031.lng";
    const QByteArray before = testutil::readBytes(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    core->SetLangsDir(folder("a"));
    core->WriteString("Global", "NEU", "Neu");
    core->WriteString("Global", "NOCH", "Noch");
    EXPECT_TRUE(reports.isEmpty());
    core.reset();
    // In the message window, which never holds up the program's end as a box would.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(
        reports,
        QStringList({"Sprachdatei konnte nicht gespeichert werden: schreibgeschützt<BR>" + path}));
    EXPECT_EQ(testutil::readBytes(path), before);
    // Freed again with new additions, the same file is not reported a second time.
    core = std::make_unique<TbsCorePolyglot>();
    core->SetLangsDir(folder("a"));
    core->WriteString("Global", "DRITTE", "Dritte");
    core.reset();
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(testutil::readBytes(path), before);
}

// Nothing was added, so the file, including its comment line, keeps its exact bytes.
TEST_F(PolyglotCore, UnmodifiedFileIsNotRewritten) {
    writeLanguage("a", "1031", "; Kommentar\n[Global]\nALT=Alt\n");
    const QString path = folder("a") + "/1031.lng";
    const QByteArray before = testutil::readBytes(path);
    core->SetLangsDir(folder("a"));
    EXPECT_EQ(core->ReadString("Global", "ALT", ""), "Alt");
    core.reset();
    EXPECT_EQ(testutil::readBytes(path), before);
}

// The file is deleted after it was loaded. The core's end recreates it from all texts held in
// memory, not only added ones, because ALT came from the file.
TEST_F(PolyglotCore, DeletedFileIsCreatedAgainWithItsTexts) {
    writeLanguage("a", "1031", "[Global]\nALT=Alt\n");
    core->SetLangsDir(folder("a"));
    ASSERT_TRUE(QFile::remove(folder("a") + "/1031.lng"));
    core.reset();
    EXPECT_TRUE(fileText(folder("a") + "/1031.lng").contains("ALT=Alt"));
}

// The write-back adds what the program added to the file as it stands on the disk at the end:
// whatever another window or program wrote there meanwhile stays.
TEST_F(PolyglotCore, TheWriteBackKeepsWhatWasWrittenToTheFileMeanwhile) {
    // Each case loads the file, replaces it behind the core's back, adds NEU and ends the core.
    // Only NEU is merged into the file as found. A changed entry, an added entry and a new section
    // all survive, a deleted ENDE is not restored, and a NEU already in the file keeps its own
    // value. NEU goes to the end of its section followed by a blank line, for example
    // ZUSATZ=Zusatz, NEU=Neu, an empty line, then [TFoNeu].
    struct Case {
        const char* name;
        QString meanwhile; // the file as another program left it
        QStringList expected;
    } cases[] = {
        {"a text changed",
         "[Global]\r\nDRUCKEN=Ausdrucken\r\nENDE=Ende\r\n",
         {"[Global]", "DRUCKEN=Ausdrucken", "ENDE=Ende", "NEU=Neu", ""}},
        {"a text and a section added",
         "[Global]\r\nDRUCKEN=Drucken\r\nENDE=Ende\r\nZUSATZ=Zusatz\r\n[TFoNeu]\r\nCaption=Neu\r\n",
         {"[Global]", "DRUCKEN=Drucken", "ENDE=Ende", "ZUSATZ=Zusatz", "NEU=Neu", "", "[TFoNeu]",
          "Caption=Neu", ""}},
        {"a text deleted",
         "[Global]\r\nDRUCKEN=Drucken\r\n",
         {"[Global]", "DRUCKEN=Drucken", "NEU=Neu", ""}},
        {"the text the program adds, translated there",
         "[Global]\r\nDRUCKEN=Drucken\r\nENDE=Ende\r\nNEU=New\r\n",
         {"[Global]", "DRUCKEN=Drucken", "ENDE=Ende", "NEU=New", ""}},
        {"nothing",
         "[Global]\r\nDRUCKEN=Drucken\r\nENDE=Ende\r\n",
         {"[Global]", "DRUCKEN=Drucken", "ENDE=Ende", "NEU=Neu", ""}},
    };
    const QString path = folder("a") + "/1031.lng";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous core has to end before a new one is made, because only one may exist.
        core.reset();
        writeLanguage("a", "1031", "[Global]\r\nDRUCKEN=Drucken\r\nENDE=Ende\r\n");
        core = std::make_unique<TbsCorePolyglot>();
        core->SetLangsDir(folder("a"));
        // Confirms the original file was loaded before it is overwritten.
        ASSERT_EQ(core->ReadString("Global", "DRUCKEN", ""), "Drucken");
        ASSERT_TRUE(testutil::writeBytes(path, toCp1252(c.meanwhile)));
        core->WriteString("Global", "NEU", "Neu");
        core.reset();
        // The expected lines are joined with CRLF and given a final CRLF, so each empty entry
        // becomes a blank line. Both sides are compared as std::string so that a failure prints
        // the texts.
        EXPECT_EQ(fileText(path).toStdString(), (c.expected.join("\r\n") + "\r\n").toStdString());
        EXPECT_TRUE(reports.isEmpty());
    }
}

// The texts of a language file saved as UTF-8 with its mark are shown as written, and the file
// is written back the same way with every section it held.
TEST_F(PolyglotCore, AFileWithTheUtf8MarkIsReadWholeAndWrittenBackAsUtf8) {
    // The file starts with the UTF-8 byte order mark and holds texts outside ASCII. The write-back
    // keeps the mark, the UTF-8 encoding and the first section. It puts a blank line after each
    // section and encodes the added text as UTF-8 like the rest.
    const QString path = folder("a") + "/1031.lng";
    ASSERT_TRUE(testutil::writeBytes(path, "\xEF\xBB\xBF[TFoTK470]\r\n"
                                           "LabelGateStrom.Caption=M\xC3\xBCller Gr\xC3\xB6\xC3\x9F"
                                           "e\r\n[Global]\r\nALT=\xC3\xA4\xC3\xB6\r\n"));
    core->SetLangsDir(folder("a"));
    EXPECT_EQ(core->ReadString("TFoTK470", "LabelGateStrom.Caption", ""), "Müller Größe");
    EXPECT_EQ(core->ReadString("Global", "ALT", ""), "äö");
    core->WriteString("Global", "NEU", "Maß Ω");
    core.reset();
    EXPECT_EQ(testutil::readBytes(path),
              QByteArray("\xEF\xBB\xBF[TFoTK470]\r\nLabelGateStrom.Caption=M\xC3\xBCller "
                         "Gr\xC3\xB6\xC3\x9F"
                         "e\r\n\r\n[Global]\r\nALT=\xC3\xA4\xC3\xB6\r\nNEU=Ma\xC3\x9F "
                         "\xCE\xA9\r\n\r\n"));
    EXPECT_TRUE(reports.isEmpty());
}

// Texts added to a Windows-1252 language file that all fit leave it Windows-1252, byte for byte;
// one the code page cannot hold turns the whole file UTF-8 with the mark, and a UTF-8 file stays
// UTF-8. A fresh start reads every text back as it was added.
TEST_F(PolyglotCore, AddedTextsAreWrittenBackSoThatTheyComeBackWhole) {
    const QString before = "[Global]\r\nALT=Größe\r\n";
    const QByteArray mark("\xEF\xBB\xBF");
    struct Case {
        const char* name;
        QByteArray file;
        QString added;
        bool deletedMeanwhile;
        bool utf8;
    } cases[] = {
        {"Windows-1252 letters", toCp1252(before), "Maß € ‰", false, false},
        {"omega", toCp1252(before), "Widerstand Ω", false, true},
        {"a Polish L and greater or equal", toCp1252(before), "Łódź: U ≥ 15 V", false, true},
        {"omega, the file deleted meanwhile", toCp1252(before), "Widerstand Ω", true, true},
        {"Windows-1252 letters in a UTF-8 file", mark + before.toUtf8(), "Maß", false, true},
    };
    const QString path = folder("a") + "/1031.lng";
    // Each case starts from a fresh core and file. The expected bytes are before plus the NEU line
    // and a blank line. They stay Windows-1252 only when the file was Windows-1252 and the added
    // text fits it; otherwise the whole file becomes UTF-8 with the mark. Reading NEU through a
    // new core proves the text survives the round trip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.reset();
        ASSERT_TRUE(QDir().mkpath(folder("a")));
        ASSERT_TRUE(testutil::writeBytes(path, c.file));
        core = std::make_unique<TbsCorePolyglot>();
        core->SetLangsDir(folder("a"));
        ASSERT_EQ(core->ReadString("Global", "ALT", ""), "Größe");
        // The file is removed after loading, so the write-back has to create it; with omega in the
        // text, it is created as UTF-8.
        if (c.deletedMeanwhile) {
            ASSERT_TRUE(QFile::remove(path));
        }
        core->WriteString("Global", "NEU", c.added);
        core.reset();
        const QString after = before + "NEU=" + c.added + "\r\n\r\n";
        EXPECT_EQ(testutil::readBytes(path), c.utf8 ? mark + after.toUtf8() : toCp1252(after));
        core = std::make_unique<TbsCorePolyglot>();
        core->SetLangsDir(folder("a"));
        EXPECT_EQ(core->ReadString("Global", "NEU", "").toStdString(), c.added.toStdString());
    }
    EXPECT_TRUE(reports.isEmpty());
}

// One row of the resource-string table. section is the body placed under [ResourceStrings], hookOn
// says whether the manager turns the lookup on, and expected is what LoadResString then returns.
struct ResourceCase {
    const char* name;
    QString section; // lines of section ResourceStrings
    bool hookOn;
    QString expected;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ResourceCase& c, std::ostream* os) {
    *os << c.name;
}

class ResourceStrings : public PolyglotCore, public ::testing::WithParamInterface<ResourceCase> {};

// The resource number used in the section keys below.
constexpr int TestResourceNumber = 65432;

// The string is registered with its built-in text before the core reads the file. With the hook
// on, LoadResString returns the language file's value instead, and TranslateResourceStrings reads
// the switch back.
TEST_P(ResourceStrings, LookupConsultsTheLanguageFileWhileTheHookIsOn) {
    RegisterResourceString(TestResourceNumber, "SOKButton", "Eigener Text");
    writeLanguage("a", "1031", "[ResourceStrings]\n" + GetParam().section);
    core->SetLangsDir(folder("a"));
    TbsPolyglotManager manager;
    manager.SetTranslateResourceStrings(GetParam().hookOn);
    EXPECT_EQ(manager.TranslateResourceStrings(), GetParam().hookOn);
    EXPECT_EQ(LoadResString(TestResourceNumber), GetParam().expected);
}

// A key matches when it is the number alone, or the number followed by an underscore and any name;
// blanks around the number are ignored. The value is unquoted with its inner spaces kept, and the
// first matching key wins. 654321 and 6543 do not count as 65432. The case names become the test
// names.
INSTANTIATE_TEST_SUITE_P(
    Table, ResourceStrings,
    ::testing::Values(
        ResourceCase{"KeyWithName", "65432_SOKButton=Übersetzt\n", true, "Übersetzt"},
        ResourceCase{"KeyWithNumberOnly", "65432=Übersetzt\n", true, "Übersetzt"},
        ResourceCase{"KeyWithBlanks", " 65432 _x='  Mit Rand  '\n", true, "  Mit Rand  "},
        ResourceCase{"FirstMatchingKeyWins", "65432_a=Erster\n65432_b=Zweiter\n", true, "Erster"},
        ResourceCase{"HookOff", "65432_SOKButton=Übersetzt\n", false, "Eigener Text"},
        ResourceCase{"OtherNumber", "654321=Falsch\n6543=Falsch\n", true, "Eigener Text"}),
    [](const auto& info) { return std::string(info.param.name); });

// The hook is turned on directly on the core; ending the core brings back the registered built-in
// text.
TEST_F(PolyglotCore, EndingTheCoreGivesTheBuiltInTextsBack) {
    RegisterResourceString(TestResourceNumber, "SOKButton", "Eigener Text");
    writeLanguage("a", "1031", "[ResourceStrings]\n65432=Übersetzt\n");
    core->SetLangsDir(folder("a"));
    core->Hook().Enable();
    EXPECT_EQ(LoadResString(TestResourceNumber), "Übersetzt");
    core.reset();
    EXPECT_EQ(LoadResString(TestResourceNumber), "Eigener Text");
}

// ---------------------------------------------------------------------------------------------
// Translating windows

class WindowTranslation : public PolyglotCore {
protected:
    // The window is built last, after the file, the folder and the manager, because its
    // constructor applies the language through Loaded.
    void useSection(const QString& lines) {
        writeLanguage("a", "1031", "[TFoPolyTest]\n" + lines);
        core->SetLangsDir(folder("a"));
        manager = std::make_unique<TbsPolyglotManager>();
        window = std::make_unique<TFoPolyTest>(manager.get());
    }
    // Ends the window before the manager, then lets the base fixture end the core.
    void TearDown() override {
        window.reset();
        manager.reset();
        PolyglotCore::TearDown();
    }

    std::unique_ptr<TbsPolyglotManager> manager;
    std::unique_ptr<TFoPolyTest> window;
};

// A window's section first in a file that an editor saved as UTF-8 with its mark.
TEST_F(WindowTranslation, TheFirstSectionOfAFileWithTheUtf8MarkTranslatesItsWindow) {
    // The mark sits directly before the window's section header, and the window can only be
    // translated if that header is still recognised.
    ASSERT_TRUE(testutil::writeBytes(
        folder("a") + "/1031.lng", "\xEF\xBB\xBF[TFoPolyTest]\r\nButton1.Caption=Gr\xC3\xB6\xC3\x9F"
                                   "e\r\nCaption=M\xC3\xBCller\r\n[Global]\r\n"));
    core->SetLangsDir(folder("a"));
    manager = std::make_unique<TbsPolyglotManager>();
    window = std::make_unique<TFoPolyTest>(manager.get());
    EXPECT_EQ(window->Button1->text(), "Größe");
    EXPECT_EQ(window->windowTitle(), "Müller");
}

TEST_F(WindowTranslation, CaptionsHintsAndNestedComponents) {
    // A bare Caption sets the window title, and single quotes keep outer blanks. Key names match
    // regardless of case, as in button1.hint. Hint sets the tooltip, and nested paths, Text,
    // Checked and Font.Name each reach their property.
    useSection("Caption=' Fenster '\n"
               "Button1.Caption=Los\n"
               "button1.hint='Startet die Messung'\n"
               "Panel1.Label3.Caption=Value\n"
               "Panel1.Label3.Hint=Tip\n"
               "Edit1.Text=abc\n"
               "CheckBox1.Checked=True\n"
               "Button1.Font.Name=Courier\n");
    EXPECT_EQ(window->windowTitle(), " Fenster ");
    EXPECT_EQ(window->Button1->text(), "Los");
    EXPECT_EQ(window->Button1->toolTip(), "Startet die Messung");
    EXPECT_EQ(window->Label3->text(), "Value");
    EXPECT_EQ(window->Label3->toolTip(), "Tip");
    EXPECT_EQ(window->Edit1->text(), "abc");
    EXPECT_TRUE(window->CheckBox1->isChecked());
    EXPECT_EQ(window->Button1->font().family(), "Courier");
}

TEST_F(WindowTranslation, StringListsAndCollectionItems) {
    // Items are separated by commas. A quoted item may hold a comma, a blank after it starts the
    // next item, and a doubled quote inside it stands for one quote. Collection items are
    // addressed with Items(n) or the short form (n).
    useSection("ListBox1.Items.Strings=one,'two, three' four,'it''s'\n"
               "ListView1.Columns.Items(1).Caption=Value\n"
               "ListView1.Columns.(0).Caption=Name\n");
    EXPECT_EQ(itemsOf(window->ListBox1), QStringList({"one", "two, three", "four", "it's"}));
    EXPECT_EQ(window->ListView1->headerItem()->text(0), "Name");
    EXPECT_EQ(window->ListView1->headerItem()->text(1), "Value");
}

TEST_F(WindowTranslation, ComboItemsKeepTheChoiceWithoutTellingTheWindow) {
    // The window is built without a manager, so its constructor translates nothing. The signal is
    // connected before SetManager and Translate apply the file. The item texts change while index
    // 1 stays and currentIndexChanged is not emitted.
    writeLanguage("b", "1031", "[TFoPolyTest]\nComboBox1.Items.Strings=manual,output,transfer\n");
    core->SetLangsDir(folder("b"));
    manager = std::make_unique<TbsPolyglotManager>();
    window = std::make_unique<TFoPolyTest>(nullptr);
    int changes = 0;
    QObject::connect(window->ComboBox1, &QComboBox::currentIndexChanged, [&] { ++changes; });
    window->Translator->SetManager(manager.get());
    window->Translator->Translate();
    EXPECT_EQ(window->ComboBox1->itemText(2), "transfer");
    EXPECT_EQ(window->ComboBox1->currentIndex(), 1);
    EXPECT_EQ(changes, 0);
}

TEST_F(WindowTranslation, PathsThatNameNothingAreIgnored) {
    // Each of these leaves the window as built: Items without .Strings, a column index past the
    // last of two columns, a negative or non-numeric index, an unknown widget or property, and a
    // Checked value that is not a boolean.
    useSection("ListBox1.Items=eins\n"
               "ListView1.Columns.Items(2).Caption=Zu weit\n"
               "ListView1.Columns.Items(-1).Caption=Negativ\n"
               "ListView1.Columns.Items(x).Caption=Keine Zahl\n"
               "Unbekannt.Caption=Nichts\n"
               "Button1.Unbekannt=Nichts\n"
               "CheckBox1.Checked=Vielleicht\n"
               "Button1.Caption=Weiter\n");
    EXPECT_EQ(itemsOf(window->ListBox1), QStringList({"eins", "zwei"}));
    EXPECT_EQ(window->ListView1->headerItem()->text(0), "Name");
    EXPECT_EQ(window->ListView1->headerItem()->text(1), "Wert");
    EXPECT_FALSE(window->CheckBox1->isChecked());
    // Keys after ignored ones still apply.
    EXPECT_EQ(window->Button1->text(), "Weiter");
}

TEST_F(WindowTranslation, ValueDecodingToEmptyEmptiesTheProperty) {
    // The value decodes to an empty string, which empties the caption rather than leaving the
    // built text in place.
    useSection("Button1.Caption=don't\n");
    EXPECT_EQ(window->Button1->text(), "");
}

TEST_F(WindowTranslation, ChangingTheLanguageTranslatesTheWindowAgain) {
    useSection("Button1.Caption=Los\n");
    writeLanguage("a", "1033", "[TFoPolyTest]\nButton1.Caption=Go\n");
    // The 1033 file was written after SetLangsDir scanned the folder, so the folder is rescanned
    // before 1033 can be chosen.
    core->ScanLanguages();
    QStringList events;
    // The translator's callbacks wrap the retranslation that a language change causes, in
    // before-then-after order.
    window->Translator->BeforeTranslate = [&](QObject*) { events << "before"; };
    window->Translator->AfterTranslate = [&](QObject*) { events << "after"; };
    manager->SetCurrentLang("1033");
    EXPECT_EQ(window->Button1->text(), "Go");
    EXPECT_EQ(events, QStringList({"before", "after"}));
}

// What the window shows of every kind of value a language file sets.
QStringList shownValueList(const TFoPolyTest& w) {
    // Each kind of value gets its own labelled entry, so two snapshots can be compared entry by
    // entry and a mismatch names the property.
    const auto flag = [](bool on) { return QString(on ? "ja" : "nein"); };
    return {"Titel " + w.windowTitle(),
            "Button1 " + w.Button1->text(),
            "Button1 Hinweis " + w.Button1->toolTip(),
            "Button1 Schrift " + w.Button1->font().family(),
            "Button1 links " + QString::number(w.Button1->x()),
            "Label3 " + w.Label3->text(),
            "ListBox1 " + itemsOf(w.ListBox1).join("|"),
            "ListView1 " + w.ListView1->headerItem()->text(0) + "|" +
                w.ListView1->headerItem()->text(1),
            "ComboBox1 " + QString::number(w.ComboBox1->currentIndex()) + " " +
                w.ComboBox1->itemText(0) + "|" + w.ComboBox1->itemText(2),
            "Edit1 " + w.Edit1->text(),
            "CheckBox1 " + flag(w.CheckBox1->isChecked())};
}

// The same, one line each, as a failed comparison prints it.
std::string shownValues(const TFoPolyTest& w) {
    return shownValueList(w).join("\n").toStdString();
}

// Gives each entry of shownValueList a value that differs from the window as built, including the
// position Left=77.
const char* const EnglishSection = "[TFoPolyTest]\n"
                                   "Caption=Origin\n"
                                   "Button1.Caption=Go\n"
                                   "Button1.Hint=Starts\n"
                                   "Button1.Font.Name=Courier\n"
                                   "Button1.Left=77\n"
                                   "Panel1.Label3.Caption=Value\n"
                                   "ListBox1.Items.Strings=one,two\n"
                                   "ListView1.Columns.Items(1).Caption=Value\n"
                                   "ComboBox1.Items.Strings=manual,output,transfer\n"
                                   "Edit1.Text=abc\n"
                                   "CheckBox1.Checked=True\n"
                                   // A second path to one property: the value before the first
                                   // one is the window's own.
                                   "Label3.Caption=Amount\n";

// Switching back to a language whose file holds nothing for the window shows the window as it
// was built, whatever kind of value the other language had set.
TEST_F(WindowTranslation, BackToAFileWithoutTheWindowsEntriesTheWindowShowsItsOwnValues) {
    struct Case {
        const char* name;
        QString german; // the German file
    };
    for (const Case& c : {Case{"no section for the window", "[Global]\n"},
                          Case{"an empty section", "[TFoPolyTest]\n[Global]\n"}}) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, d or e, chosen from its German text.
        const QString sub = c.german.startsWith("[Global]") ? "d" : "e";
        writeLanguage(sub, "1031", c.german);
        writeLanguage(sub, "1033", EnglishSection);
        core->SetLangsDir(folder(sub));
        core->SetCurrentLang("1031");
        manager = std::make_unique<TbsPolyglotManager>();
        window = std::make_unique<TFoPolyTest>(manager.get());
        const QStringList germanList = shownValueList(*window);
        const std::string germanStart = shownValues(*window);

        manager->SetCurrentLang("1033");
        const QStringList englishList = shownValueList(*window);
        const std::string english = shownValues(*window);
        EXPECT_EQ(window->Label3->text().toStdString(), "Amount");
        // Each shown entry has to differ from German, which proves English reached every kind of
        // value before the way back is checked.
        for (int i = 0; i < germanList.size(); ++i)
            EXPECT_NE(englishList[i].toStdString(), germanList[i].toStdString());

        manager->SetCurrentLang("1031");
        // Back in German, the window shows exactly what it showed when built.
        EXPECT_EQ(shownValues(*window), germanStart);
        // And English once more applies as the first time.
        manager->SetCurrentLang("1033");
        // English applied again gives the same result as the first time, so the round trip through
        // German left nothing behind.
        EXPECT_EQ(shownValues(*window), english);
        window.reset();
        manager.reset();
    }
}

// What the program itself has set since a language applied is no text of the window's own, and
// stays when the language changes.
TEST_F(WindowTranslation, AValueTheProgramSetSinceStaysWhenTheLanguageChanges) {
    // Label3 and Edit1 are set by the program after English applied, and the switch to German
    // keeps them. Button1 and the title were left alone, so they return to their built texts Start
    // and Ursprung.
    writeLanguage("f", "1031", "[Global]\n");
    writeLanguage("f", "1033", EnglishSection);
    core->SetLangsDir(folder("f"));
    core->SetCurrentLang("1033");
    manager = std::make_unique<TbsPolyglotManager>();
    window = std::make_unique<TFoPolyTest>(manager.get());
    ASSERT_EQ(window->Label3->text().toStdString(), "Amount");
    window->Label3->setText("Läuft");
    window->Edit1->setText("vom Bediener");
    manager->SetCurrentLang("1031");
    EXPECT_EQ(window->Label3->text().toStdString(), "Läuft");
    EXPECT_EQ(window->Edit1->text().toStdString(), "vom Bediener");
    EXPECT_EQ(window->Button1->text().toStdString(), "Start");
    EXPECT_EQ(window->windowTitle().toStdString(), "Ursprung");
}

TEST_F(WindowTranslation, CancelledLanguageChangeKeepsTheLanguage) {
    useSection("Button1.Caption=Los\n");
    writeLanguage("a", "1033", "[TFoPolyTest]\nButton1.Caption=Go\n");
    core->ScanLanguages();
    core->SetCurrentLang("1031");
    QString seenOld, seenNew;
    // The handler receives the old and new language codes and sets the cancel flag, so both the
    // language and the window's text stay as they were.
    manager->CurrentLangChanging = [&](QObject*, const QString& o, const QString& n, bool& c) {
        seenOld = o;
        seenNew = n;
        c = true;
    };
    manager->SetCurrentLang("1033");
    EXPECT_EQ(seenOld, "1031");
    EXPECT_EQ(seenNew, "1033");
    EXPECT_EQ(manager->CurrentLang(), "1031");
    EXPECT_EQ(window->Button1->text(), "Los");
}

// The manager keeps a list of linked translators. Freeing the window removes its translator from
// that list, and freeing the manager clears the translator's Manager pointer, so neither side is
// left pointing at a freed object.
TEST_F(WindowTranslation, FreeingManagerOrTranslatorUnlinksBoth) {
    useSection("Button1.Caption=Los\n");
    ASSERT_EQ(manager->Translators().size(), 1);
    EXPECT_EQ(window->Translator->Manager(), manager.get());
    window.reset();
    EXPECT_TRUE(manager->Translators().isEmpty());
    window = std::make_unique<TFoPolyTest>(manager.get());
    manager.reset();
    EXPECT_EQ(window->Translator->Manager(), nullptr);
}

} // namespace

#include "test_polyglot_core.moc"
