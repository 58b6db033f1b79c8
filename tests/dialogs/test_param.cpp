/*
 * Tests for the parameter editor TFoParams and the value catalogue. They cover how INI lines
 * become a tree of TParamNode items and are stored back, which in-place editor each value gets,
 * and how catalogue sections map stored values to shown texts and fill dependent keys. They also
 * check how edits are merged into the file as it is on disk when a window is confirmed. The
 * ParamEditor fixture gives each test a sandboxed settings file and its own Defaults folder with
 * the catalogue opened. Tests that open an editor modally arrange their answers with whenReady
 * first.
 */
#include "test_msg_support.h"

#include "bspolyglotun.h"
#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_eingabe.h"
#include "qnlib_ini.h"
#include "qnlib_modules.h"
#include "qnlib_msg.h"
#include "qnlib_param.h"
#include "qnlib_param_editors.h"
#include "qnlib_valuecatalog.h"
#include "testutil.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Joins the lines with CRLF, ends with one more CRLF and encodes as Windows-1252; {"[A]","x=1"}
// becomes "[A]\r\nx=1\r\n".
QByteArray cp1252Lines(const QStringList& lines) {
    return toCp1252(lines.join("\r\n") + "\r\n");
}

// Reverses cp1252Lines: drops exactly one trailing CRLF before splitting. "[A]\r\nx=1\r\n\r\n"
// gives {"[A]","x=1",""}, which is why expected file contents end with "" after each section.
QStringList fileLines(const QString& name) {
    QString text = fromCp1252(testutil::readBytes(name));
    if (text.endsWith("\r\n"))
        text.chop(2);
    return text.split("\r\n");
}

// Lines as one text, so a failure shows them readably.
std::string joined(const QStringList& lines) {
    return lines.join(" | ").toStdString();
}

// Null while the modal widget is anything else, such as the input form or a file dialog.
TFoParams* openEditor() {
    return qobject_cast<TFoParams*>(QApplication::activeModalWidget());
}

// The editor opened after the one given (a nested catalogue editor).
std::function<bool()> editorOver(TFoParams* outer) {
    // True only once a TFoParams other than outer is the active modal widget, that is, once the
    // inner editor opened from outer is up.
    return [outer] {
        TFoParams* top = openEditor();
        return top && top != outer;
    };
}

// A settings folder and a value catalogue of their own.
class ParamEditor : public ::testing::Test {
protected:
    // DefaultsPath is global; it is pointed into the sandbox before the catalogue is opened, so
    // the catalogue file is that folder's defaults.ini. TearDown closes the catalogue before
    // restoring the path.
    void SetUp() override {
        savedDefaults = DefaultsPath;
        DefaultsPath = QDir(sandbox.path()).filePath("Defaults");
        QDir().mkpath(DefaultsPath);
        OpenValueCatalog();
    }
    void TearDown() override {
        CloseValueCatalog();
        DefaultsPath = savedDefaults;
    }

    QString catalogFile() const { return DefaultsPath + "/defaults.ini"; }
    void writeCatalog(const QStringList& lines) {
        ASSERT_TRUE(testutil::writeBytes(catalogFile(), cp1252Lines(lines)));
    }
    // The loaded settings are released before overwriting, so the program reads the new content
    // instead of a cached copy.
    void writeSettings(const QStringList& lines) {
        ReleaseSettings();
        ASSERT_TRUE(testutil::writeBytes(IniFileName, cp1252Lines(lines)));
    }

    // Constructed before SetUp runs, so sandbox.path() is already valid there.
    SettingsSandbox sandbox;
    QString savedDefaults;
};

// An editor window that is not shown: the tree is built from Lines as on showing.
struct Built {
    // The tree is built from Lines without showing the window, as showing it would.
    explicit Built(const QStringList& lines) {
        editor.Lines = lines;
        editor.BuildParamTree();
    }
    TFoParams editor;
};

} // namespace

// The cases show the order of the choice. The key names Datapath and DataBase, and path-like
// values, give Dir even when a catalogue exists. A catalogue gives List, signed whole numbers
// Spin, decimals Edit, and the yes/no words in any case Toggle. Everything else, including the
// empty value, gives Edit.
TEST_F(ParamEditor, EditorKindFollowsTheValueInItsOrder) {
    writeCatalog({"[KAT_Modus]", "Strings=Aus,Ein", "Values=0,1", "[KAT_Datapath]", "Strings=a",
                  "Values=b"});
    struct Case {
        const char* key;
        const char* value;
        TParamLink link;
    };
    const Case cases[] = {
        {"Datapath", "C:/Daten", TParamLink::Dir}, // wins over its catalogue
        {"Ablage", "/home/x/pfad", TParamLink::Dir},
        {"DataBase", "x", TParamLink::Dir},
        {"Modus", "1", TParamLink::List},
        {"Anzahl", "-12", TParamLink::Spin},
        {"Anzahl", "+12", TParamLink::Spin},
        {"Faktor", "1.5", TParamLink::Edit},
        {"Aktiv", "JA", TParamLink::Toggle},
        {"Aktiv", "false", TParamLink::Toggle},
        {"Aktiv", "Nein", TParamLink::Toggle},
        {"Aktiv", "jein", TParamLink::Edit},
        {"Name", "Prüfling", TParamLink::Edit},
        {"Name", "", TParamLink::Edit},
    };
    // The key and value are streamed into the failure message so a failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseParamLink("PROGRAMM", c.key, c.value), c.link) << c.key << "=" << c.value;
}

// Each node is opened for editing in turn, and the class of the widget the view places on its
// index is compared.
TEST_F(ParamEditor, EachKindGetsItsOwnInPlaceEditor) {
    writeCatalog({"[KAT_Modus]", "Strings=Aus,Ein", "Values=0,1"});
    Built b({"[S]", "Datapath=/tmp", "Modus=1", "Anzahl=-12", "Aktiv=false", "Name=x",
             "Riesig=99999999999"});
    b.editor.show();
    struct Case {
        const char* key;
        const char* editorClass;
    };
    // A value too large for the whole-number field, such as 99999999999, gets a plain line edit
    // instead of a spin box.
    const Case cases[] = {
        {"Datapath", "TParamFolderEdit"}, {"Modus", "QComboBox"}, {"Anzahl", "TIntegerSpinEdit"},
        {"Aktiv", "QComboBox"},           {"Name", "QLineEdit"},  {"Riesig", "QLineEdit"}};
    for (const Case& c : cases) {
        TParamNode* node = b.editor.FindNode("S", c.key);
        ASSERT_NE(node, nullptr) << c.key;
        b.editor.ParamTreeview1->setCurrentItem(node);
        b.editor.ParamTreeview1->editItem(node);
        QWidget* editor =
            b.editor.ParamTreeview1->indexWidget(b.editor.ParamTreeview1->currentIndex());
        ASSERT_NE(editor, nullptr) << c.key;
        EXPECT_STREQ(editor->metaObject()->className(), c.editorClass) << c.key;
        // The catalogue list for Modus=1 shows "Ein" among its two choices; the yes/no list for
        // false shows "Nein".
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (QString(c.key) == "Modus") {
                EXPECT_EQ(combo->currentText(), "Ein");
                EXPECT_EQ(combo->count(), 2);
            } else {
                EXPECT_EQ(combo->currentText(), "Nein");
            }
        }
        // Closed before the next case, so the next indexWidget belongs to the next node.
        b.editor.ParamTreeview1->closePersistentEditor(node);
    }
    b.editor.close();
}

TEST_F(ParamEditor, TreeFromLinesAndBack) {
    // The input mixes a key before any section, a comment without "=", an empty line, a key padded
    // with blanks, a line with no key, a ";"-prefixed key, an empty and a "?" value, and a section
    // line without its closing bracket.
    Built b({"vorher=1", "; Kommentar ohne Gleichheitszeichen", "", "[ZWEI]", "Port = COM1",
             "=ohne Schlüssel", ";alt=5", "leer=", "frage=?", "[ABC", "b=2", "A=1"});
    const QTreeWidget* tree = b.editor.ParamTreeview1;
    // Lines before the first section are parameters at the top, before every section.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    const auto* first = static_cast<const TParamNode*>(tree->topLevelItem(0));
    EXPECT_FALSE(first->IsSection());
    EXPECT_EQ(first->Name(), "vorher");
    // The stored name keeps the blank before "=", yet the lookup by "Port" still finds it.
    const TParamNode* port = b.editor.FindNode("ZWEI", "Port");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->Name(), "Port ");
    EXPECT_EQ(port->text(0), "Port   : COM1");
    // An empty value is shown as "?"; "frage=?" is written back as "frage=", so "?" is treated as
    // empty.
    EXPECT_EQ(b.editor.FindNode("ZWEI", "leer")->ShownValue(), "?");
    EXPECT_NE(b.editor.FindNode("AB", ""), nullptr) << "the last character of [ABC goes";

    // On storing, top-level keys come first, sections are sorted, and keys within a section are
    // sorted ignoring case (A before b, ";alt" first). Blanks around "=" go, and keyless, comment
    // and empty lines are dropped.
    b.editor.StoreParamTree();
    EXPECT_EQ(joined(b.editor.Lines),
              joined(QStringList({"vorher=1", "[AB]", "A=1", "b=2", "[ZWEI]", ";alt=5",
                                  "frage=", "leer=", "Port=COM1"})));
}

// Fields are split at commas; double quotes keep a comma inside one field, a blank before a quote
// is skipped, a trailing empty field is dropped, and a blank-only text gives no fields.
TEST(ValueCatalogue, FieldsOfAList) {
    struct Case {
        const char* text;
        QStringList fields;
    };
    const Case cases[] = {
        {"a,\"b,c\",d", {"a", "b,c", "d"}},
        {"\"a\", \"b,c\"", {"a", "b,c"}},
        {"a,b,", {"a", "b"}},
        {"eins", {"eins"}},
        {"  ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CatalogFields(c.text), c.fields) << c.text;
}

// Strings has three entries and Values four, so the fourth value has no text; KAT_Kurz has a text
// without a value.
TEST_F(ParamEditor, CatalogueMapsValuesAndTexts) {
    writeCatalog({"[KAT_Baud]", "Strings=langsam,\"schnell, sehr\",mittel",
                  "Values=9600,115200,19200,57600", "[KAT_Kurz]", "Strings=a,b,c", "Values=x,y"});
    // Choices are the Strings fields joined with "|", with the quoted comma kept inside its field.
    EXPECT_EQ(CatalogChoices("KAT_Baud"), "langsam|schnell, sehr|mittel");
    struct Case {
        const char* section;
        const char* in;
        const char* text;  // CatalogValueToText
        const char* value; // CatalogTextToValue
    };
    const Case cases[] = {
        {"KAT_Baud", "115200", "schnell, sehr", "115200"},
        {"KAT_Baud", "LANGSAM", "LANGSAM", "9600"}, // case ignored on both sides
        {"KAT_Baud", "57600", "57600", "57600"},    // beyond "Strings": unchanged
        {"KAT_Baud", "300", "300", "300"},          // unknown: unchanged
        {"KAT_Kurz", "c", "c", "c"},                // beyond "Values": unchanged
        {"KAT_Fehlt", "1", "1", "1"},
    };
    // The mapping works by position. "115200" is the second value, so it maps to the second text.
    // Text-to-value of "LANGSAM" finds "langsam" ignoring case and gives "9600". Anything without
    // a partner at the same position comes back unchanged.
    for (const Case& c : cases) {
        EXPECT_EQ(CatalogValueToText(c.section, c.in), c.text) << c.section << " " << c.in;
        EXPECT_EQ(CatalogTextToValue(c.section, c.in), c.value) << c.section << " " << c.in;
    }
    // Section names are matched ignoring case.
    EXPECT_TRUE(CatalogExists("kat_baud"));
    EXPECT_FALSE(CatalogExists("KAT_Fehlt"));
}

// Three section forms are looked up: KAT_<key>.<section>, KAT_<section>.<key> and KAT_<last dotted
// part of the key>.
TEST_F(ParamEditor, CatalogueSectionsOfAllThreeNamingsAreFound) {
    writeCatalog({"[KAT_Port.COMPORT]", "Strings=p", "Values=1", "[KAT_COMPORT.Baud]", "Strings=b",
                  "Values=2", "[KAT_Typ]", "Strings=t", "Values=3", "[KAT_Leer]"});
    // The trailing blank of the key "Port " does not stop the match.
    EXPECT_EQ(ValueCatalog->SectionFor("COMPORT", "Port "), "KAT_Port.COMPORT");
    EXPECT_EQ(ValueCatalog->SectionFor("COMPORT", "Baud"), "KAT_COMPORT.Baud");
    EXPECT_EQ(ValueCatalog->SectionFor("GERAET", "Typ"), "KAT_Typ");
    EXPECT_EQ(ValueCatalog->SectionFor("GERAET", "A.B.Typ"), "KAT_Typ");
    // A section header with no keys below it is not reported.
    EXPECT_EQ(ValueCatalog->SectionFor("GERAET", "Leer"), "") << "a section without keys";
    // A new section is named after the last dotted part of the key; a blank-only key gives no
    // name.
    EXPECT_EQ(TValueCatalog::NewSectionFor("A.B.C"), "KAT_C");
    EXPECT_EQ(TValueCatalog::NewSectionFor("  "), "");
    // The file is read as it is now.
    writeCatalog({"[KAT_Leer]", "Strings=x", "Values=y"});
    // Rewriting the file changes the answer without reopening the catalogue, so lookups read the
    // file as it is now.
    EXPECT_EQ(ValueCatalog->SectionFor("GERAET", "Leer"), "KAT_Leer");
}

// Keys of a catalogue section other than Strings and Values hold one entry per choice. Choosing
// the second text "Gross" sets each sibling key of that name in the same INI section to its second
// entry: Strom=400, Spannung empty because its list has one entry, and Baud=19200.
TEST_F(ParamEditor, ChoosingATextSetsTheDependentValuesOfItsSection) {
    writeCatalog({"[KAT_Geraet]", "Strings=Klein,Gross", "Values=K,G", "Strom=10,400",
                  "Spannung=100", "Baud=9600,19200", "[KAT_Baud]", "Strings=langsam,schnell",
                  "Values=9600,19200"});
    Built b({"[DEV]", "Geraet=K", "Strom=10", "Spannung=100", "Baud=9600", "Anderes=x", "[NACHBAR]",
             "Strom=1"});
    // The stored value "K" is shown as its catalogue text "Klein".
    TParamNode* device = b.editor.FindNode("DEV", "Geraet");
    ASSERT_EQ(device->Link(), TParamLink::List);
    EXPECT_EQ(device->ShownValue(), "Klein");

    // The value is set first, then ParamEditDone applies the dependent keys for the chosen text.
    device->SetValue(CatalogTextToValue(device->CatalogSection(), "Gross"));
    b.editor.ParamEditDone(device, "Gross");
    EXPECT_EQ(b.editor.FindNode("DEV", "Strom")->Value(), "400");
    // A dependent value written from the catalogue is afterwards edited as plain text.
    EXPECT_EQ(b.editor.FindNode("DEV", "Strom")->Link(), TParamLink::PlainEdit);
    EXPECT_EQ(b.editor.FindNode("DEV", "Spannung")->Value(), "") << "its list is shorter";
    // The sibling with a catalogue of its own shows its text and stores its value.
    EXPECT_EQ(b.editor.FindNode("DEV", "Baud")->ShownValue(), "schnell");
    EXPECT_EQ(b.editor.FindNode("DEV", "Anderes")->Value(), "x");
    EXPECT_EQ(b.editor.FindNode("NACHBAR", "Strom")->Value(), "1");
    // Baud is stored as its value 19200, not its text, and keys are written sorted.
    b.editor.StoreParamTree();
    EXPECT_EQ(joined(b.editor.Lines),
              joined(QStringList({"[DEV]", "Anderes=x", "Baud=19200", "Geraet=G",
                                  "Spannung=", "Strom=400", "[NACHBAR]", "Strom=1"})));
}

// The same choice made through the in-place combo box: the text is mapped back to "G", and the
// dependent Strom follows.
TEST_F(ParamEditor, ChoosingFromTheListEditorMapsBackAndSetsDependents) {
    writeCatalog({"[KAT_Geraet]", "Strings=Klein,Gross", "Values=K,G", "Strom=10,400"});
    Built b({"[DEV]", "Geraet=K", "Strom=10"});
    b.editor.show();
    TParamNode* device = b.editor.FindNode("DEV", "Geraet");
    b.editor.ParamTreeview1->setCurrentItem(device);
    b.editor.ParamTreeview1->editItem(device);
    auto* combo = qobject_cast<QComboBox*>(
        b.editor.ParamTreeview1->indexWidget(b.editor.ParamTreeview1->currentIndex()));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentText("Gross");
    // Return commits the combo box's current text to the view.
    pressKey(combo, Qt::Key_Return);
    // The view takes the value over once the event loop runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(device->Value(), "G");
    EXPECT_EQ(b.editor.FindNode("DEV", "Strom")->Value(), "400");
    b.editor.close();
}

// Turning the selected node into plain text shows the stored 9600 instead of "langsam"; storing
// then writes the value unchanged.
TEST_F(ParamEditor, AsTextEditsTheStoredValue) {
    writeCatalog({"[KAT_Baud]", "Strings=langsam", "Values=9600"});
    Built b({"[S]", "Baud=9600"});
    TParamNode* baud = b.editor.FindNode("S", "Baud");
    EXPECT_EQ(baud->ShownValue(), "langsam");
    b.editor.ParamTreeview1->setCurrentItem(baud);
    // Acts on the current item set just above.
    b.editor.AlsText1Click();
    EXPECT_EQ(baud->Link(), TParamLink::PlainEdit);
    EXPECT_EQ(baud->ShownValue(), "9600");
    b.editor.StoreParamTree();
    EXPECT_EQ(joined(b.editor.Lines), joined(QStringList({"[S]", "Baud=9600"})));
}

// A new key goes into the section selected when the command starts, even if the selection moves
// while the name is asked for. A new section is placed among the others in sorted order.
TEST_F(ParamEditor, NewSectionAndNewKeyOnTheSelectedSection) {
    Built b({"[ALT]", "a=1", "[ZZZ]", "z=1"});
    b.editor.show();
    // The new key goes to the section of the selected parameter.
    b.editor.ParamTreeview1->setCurrentItem(b.editor.FindNode("ALT", "a"));
    // It stays there when the selection moves while the name is asked for.
    whenReady([] { return FoEingabe != nullptr; },
              [&b] {
                  EXPECT_EQ(FoEingabe->StrEdit->text(), "NeueVariable");
                  b.editor.ParamTreeview1->setCurrentItem(b.editor.FindNode("ZZZ", "z"));
                  FoEingabe->StrEdit->setText("Neu");
                  FoEingabe->OKBtn->click();
              });
    // Blocks while the name form is open; the action queued above answers it with "Neu".
    b.editor.NeueVariable1Click();
    whenReady([] { return FoEingabe != nullptr; },
              [] {
                  EXPECT_EQ(FoEingabe->StrEdit->text(), "NeueSection");
                  FoEingabe->StrEdit->setText("MITTE");
                  FoEingabe->OKBtn->click();
              });
    b.editor.NeuerAbschnitt1Click();
    // Cancelled: nothing is added.
    whenReady([] { return FoEingabe != nullptr; }, [] { FoEingabe->ESCBtn->click(); });
    // Cancelling the name form adds no section.
    b.editor.NeuerAbschnitt1Click();
    b.editor.StoreParamTree();
    // The new key is stored with an empty value after the existing one.
    EXPECT_EQ(joined(b.editor.Lines),
              joined(QStringList({"[ALT]", "a=1", "Neu=", "[MITTE]", "[ZZZ]", "z=1"})));
    b.editor.close();
}

// A name the file would read back as another key, as a comment or a section, or not at all.
TEST(ParamKeyNames, OnlyNamesAFileGivesBackAsEnteredAreStorable) {
    // A name is refused when it is empty or blank, contains "=", CR or LF, or begins, after
    // blanks, with "[" or ";". "[" and ";" later in the name are allowed.
    struct Case {
        const char* name;
        QString key;
        bool storable;
    } cases[] = {
        {"plain", "Projekt", true},
        {"with a dot and blanks inside", "FOTK470.bounds alt", true},
        {"Umlaut", "Größe", true},
        {"equals sign", "K=Gleich", false},
        {"equals sign at the end", "K=", false},
        {"bracket at the start", "[K", false},
        {"bracket after blanks", "  [K", false},
        {"bracket inside", "K[1]", true},
        {"semicolon at the start", ";K", false},
        {"semicolon inside", "K;1", true},
        {"line break", "K\nX", false},
        {"carriage return", "K\rX", false},
        {"empty", "", false},
        {"blanks only", "   ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsStorableKeyName(c.key), c.storable);
    }
}

// "K=Gleich" would be stored as key "K" with the value "Gleich=...": the name is refused with a
// message and asked for again, holding what was typed.
TEST_F(ParamEditor, ANewKeyWithAnEqualsSignIsRefusedAndAskedForAgain) {
    // The inner whenReady is registered inside the first action, before its OK click. That click
    // shows the refusal message while the input form stays open with the typed text, and the inner
    // action reads both, retypes "KGleich" and confirms.
    Built b({"[S]", "a=1"});
    b.editor.show();
    // FindNode with an empty key returns the section node, so the new key goes into S.
    b.editor.ParamTreeview1->setCurrentItem(b.editor.FindNode("S", ""));
    QString message;
    QString askedAgainWith;
    whenReady([] { return FoEingabe != nullptr && FoEingabe->isVisible(); },
              [&] {
                  FoEingabe->StrEdit->setFocus();
                  FoEingabe->StrEdit->selectAll();
                  QTest::keyClicks(FoEingabe->StrEdit, "K=Gleich");
                  // Readiness requires both windows visible at once: the message over the
                  // still-open input form.
                  whenReady(
                      [] {
                          return FoEingabe != nullptr && FoEingabe->isVisible() && FoMsg &&
                                 FoMsg->isVisible();
                      },
                      [&] {
                          message = FoMsg->MsgLabel->text();
                          askedAgainWith = FoEingabe->StrEdit->text();
                          FoEingabe->StrEdit->selectAll();
                          QTest::keyClicks(FoEingabe->StrEdit, "KGleich");
                          FoEingabe->OKBtn->click();
                      });
                  FoEingabe->OKBtn->click();
              });
    b.editor.NeueVariable1Click();
    EXPECT_EQ(message.toStdString(),
              "Dieser Variablenname kann nicht gespeichert werden: der Name darf nicht leer sein, "
              "kein \"=\" und keinen Zeilenumbruch enthalten und nicht mit \"[\" oder \";\" "
              "beginnen");
    EXPECT_EQ(askedAgainWith, "K=Gleich");
    ASSERT_NE(b.editor.FindNode("S", "KGleich"), nullptr);
    // Only the key is checked; a value may contain "=" and is written as it is.
    b.editor.FindNode("S", "KGleich")->SetValue("wert=1");
    b.editor.StoreParamTree();
    EXPECT_EQ(joined(b.editor.Lines), joined(QStringList({"[S]", "a=1", "KGleich=wert=1"})));
    b.editor.close();
}

// The language file edited in this editor while the program runs, then a text added by the
// program: the end writes the added text into the edited file.
TEST_F(ParamEditor, AnEditOfTheLanguageFileSurvivesTheWriteBackOfAddedTexts) {
    // A language file written as two sections in CRLF lines; the polyglot object reads it from the
    // folder set below.
    const QString folder = QDir(sandbox.path()).filePath("Resource");
    const QString language = folder + "/1031.lng";
    ASSERT_TRUE(testutil::writeBytes(
        language, cp1252Lines({"[TFoTK470]", "Caption=TK 470", "[Global]", "DRUCKEN=Drucken"})));
    // The object holds its own view of the texts, which is later written back to the file.
    auto core = std::make_unique<TbsCorePolyglot>();
    core->SetLangsDir(folder);
    ASSERT_EQ(core->ReadString("Global", "DRUCKEN", ""), "Drucken");
    whenReady([] { return openEditor() != nullptr; },
              [] {
                  TFoParams* editor = openEditor();
                  ASSERT_NE(editor->FindNode("Global", "DRUCKEN"), nullptr);
                  editor->FindNode("Global", "DRUCKEN")->SetValue("Ausdrucken");
                  editor->OKBtn->click();
              });
    // The editor on the language file is answered by the action above, changing DRUCKEN and
    // confirming.
    ASSERT_TRUE(EditIniFile(language));
    ASSERT_EQ(TMemIniFile(language).ReadString("Global", "DRUCKEN", ""), "Ausdrucken");
    core->WriteString("Global", "NEU", "Neu");
    // Destroying the object writes the text it added back to the language file.
    core.reset();
    // The edit from the editor survives the write-back next to the added NEU. Sections are sorted
    // and each is followed by an empty line.
    EXPECT_EQ(joined(fileLines(language)),
              joined(QStringList({"[Global]", "DRUCKEN=Ausdrucken", "NEU=Neu", "", "[TFoTK470]",
                                  "Caption=TK 470", ""})));
}

// Each delete asks for confirmation in the input form; ESC answers no, and the section keeps its
// keys.
TEST_F(ParamEditor, DeletingASectionTakesItsParameters) {
    Built b({"[A]", "x=1", "[B]", "y=2", "w=3"});
    b.editor.ParamTreeview1->setCurrentItem(b.editor.FindNode("B", ""));
    // Registered before Loeschen1Click, which waits for the answer.
    whenReady([] { return FoEingabe != nullptr; }, [] { FoEingabe->ESCBtn->click(); });
    b.editor.Loeschen1Click();
    ASSERT_NE(b.editor.FindNode("B", "y"), nullptr) << "answered no";
    b.editor.ParamTreeview1->setCurrentItem(b.editor.FindNode("B", ""));
    whenReady([] { return FoEingabe != nullptr; }, [] { FoEingabe->OKBtn->click(); });
    b.editor.Loeschen1Click();
    b.editor.ParamTreeview1->setCurrentItem(b.editor.FindNode("A", "x"));
    whenReady([] { return FoEingabe != nullptr; }, [] { FoEingabe->OKBtn->click(); });
    // Deleting the last key of A leaves the empty section, which is still stored as its header
    // line.
    b.editor.Loeschen1Click();
    b.editor.StoreParamTree();
    EXPECT_EQ(joined(b.editor.Lines), joined(QStringList({"[A]"})));
}

// The seeded file has a comment, blanks around "=" and an empty line. Cancel must leave its bytes
// and the loaded value untouched; OK must rewrite it in the sorted form.
TEST_F(ParamEditor, OkWritesTheSettingsFileAndCancelLeavesIt) {
    const QStringList original = {"; Kopf", "[PROGRAMM]", "Name = alt",     "Anzahl=5",
                                  "",       "[PATH]",     "Datapath=/daten"};
    writeSettings(original);
    // Raw bytes are compared, so even a rewrite with the same content would show.
    const QByteArray before = testutil::readBytes(IniFileName);

    whenReady([] { return openEditor() != nullptr; },
              [] {
                  TFoParams* editor = openEditor();
                  EXPECT_EQ(editor->windowTitle(), "Velmarck.ini");
                  editor->FindNode("PROGRAMM", "Name")->SetValue("neu");
                  editor->ESCBtn->click();
              });
    // Cancel returns false.
    EXPECT_FALSE(EditSettingsFile());
    EXPECT_EQ(testutil::readBytes(IniFileName), before);
    EXPECT_EQ(IniFile->ReadString("PROGRAMM", "Name", ""), "alt");

    whenReady([] { return openEditor() != nullptr; },
              [] {
                  TFoParams* editor = openEditor();
                  editor->FindNode("PROGRAMM", "Name")->SetValue("neu");
                  // An editor still open hands its value over on OK.
                  TParamNode* count = editor->FindNode("PROGRAMM", "Anzahl");
                  editor->ParamTreeview1->setCurrentItem(count);
                  editor->ParamTreeview1->editItem(count);
                  auto* spin = qobject_cast<QSpinBox*>(
                      editor->ParamTreeview1->indexWidget(editor->ParamTreeview1->currentIndex()));
                  ASSERT_NE(spin, nullptr);
                  spin->setValue(7);
                  // The spin box is still open when OK is clicked; its value 7 is taken over and
                  // written.
                  editor->OKBtn->click();
              });
    EXPECT_TRUE(EditSettingsFile());
    // The comment line is dropped, blanks around "=" go, sections and keys are sorted, and an
    // empty line follows each section.
    EXPECT_EQ(joined(fileLines(IniFileName)),
              joined(QStringList(
                  {"[PATH]", "Datapath=/daten", "", "[PROGRAMM]", "Anzahl=7", "Name=neu", ""})));
    EXPECT_EQ(IniFile->ReadString("PROGRAMM", "Name", ""), "neu");
}

// Replacing the file by a folder of the same name with something inside makes writing on OK fail.
// The window must then stay open, and the original bytes are put back before Cancel.
TEST_F(ParamEditor, AFileThatCannotBeWrittenKeepsTheEditorOpen) {
    const QString folder = QDir(sandbox.path()).filePath("nur_lesen");
    QDir().mkpath(folder);
    const QString file = folder + "/geraet.ini";
    ASSERT_TRUE(testutil::writeBytes(file, cp1252Lines({"[A]", "x=1"})));
    const QByteArray before = testutil::readBytes(file);
    // The temporary file beside it cannot be created where a folder of that name stands.
    bool stayedOpen = false;
    whenReady([] { return openEditor() != nullptr; },
              [&] {
                  TFoParams* editor = openEditor();
                  editor->FindNode("A", "x")->SetValue("2");
                  // Removing the file and creating a non-empty folder in its place is what makes
                  // the write on OK fail.
                  QFile::remove(file);
                  QDir().mkpath(file + "/blockiert");
                  editor->OKBtn->click();
                  stayedOpen = editor->isVisible();
                  // The folder is removed and the original bytes are restored, so the comparison
                  // after Cancel checks that the failed OK wrote nothing.
                  QDir(file).removeRecursively();
                  testutil::writeBytes(file, before);
                  editor->ESCBtn->click();
              });
    EXPECT_FALSE(EditIniFile(file));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(testutil::readBytes(file), before);
}

// The seeded file has a line without "=", a line with no key, blanks around "=", and a section
// line without its closing bracket.
TEST_F(ParamEditor, AnyIniFileWithBrokenLinesAndTheWindowPlace) {
    const QString file = QDir(sandbox.path()).filePath("geraet.ini");
    ASSERT_TRUE(testutil::writeBytes(file, cp1252Lines({"[B]", "kaputt ohne Gleichheitszeichen",
                                                        "=nur Wert", "y = 2", "[A", "x=1"})));
    const QByteArray before = testutil::readBytes(file);
    // Bounds are left, top, right, bottom: "10,20,610,520" opens as QRect(10,20,600,500), and the
    // place 30,40 with size 600x500 is stored as "30,40,630,540".
    WriteSettingString("FoParams", "Bounds", "10,20,610,520");
    whenReady([] { return openEditor() != nullptr; },
              [] {
                  EXPECT_EQ(openEditor()->windowTitle(), "geraet.ini");
                  EXPECT_EQ(openEditor()->geometry(), QRect(10, 20, 600, 500));
                  openEditor()->setGeometry(30, 40, 600, 500);
                  openEditor()->ESCBtn->click();
              });
    // Cancel leaves the file bytes as they were.
    EXPECT_FALSE(EditIniFile(file));
    EXPECT_EQ(testutil::readBytes(file), before);
    // The window's place is stored on Cancel as well.
    EXPECT_EQ(IniFile->ReadString("FOPARAMS", "Bounds", ""), "30,40,630,540");

    whenReady([] { return openEditor() != nullptr; }, [] { openEditor()->OKBtn->click(); });
    // On OK, "[A" becomes the empty section "[]", which sorts before "[B]", and the broken lines
    // are dropped.
    EXPECT_TRUE(EditIniFile(file));
    // Like every section line, "[A" loses its last character.
    EXPECT_EQ(joined(fileLines(file)), joined(QStringList({"[]", "x=1", "", "[B]", "y=2", ""})));

    // A folder in place of the file cannot be read: nothing opens and nothing is written.
    const QString folder = QDir(sandbox.path()).filePath("ordner.ini");
    QDir().mkpath(folder);
    // A single-shot guard after 2 seconds: if an editor opened on the folder, the test fails and
    // OK closes it, so EditIniFile returns instead of waiting.
    QTimer guard; // closes an editor that should not have opened
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (TFoParams* editor = openEditor()) {
            ADD_FAILURE() << "the editor opened on an unreadable file";
            editor->OKBtn->click();
        }
    });
    guard.start(2000);
    EXPECT_FALSE(EditIniFile(folder));
    // The folder is still a folder, so nothing was written in its place.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

namespace {

// Left, top, right, bottom, as the settings file holds a window's place.
QString boundsText(const QRect& r) {
    // Right and bottom are left plus width and top plus height; QRect(10,20,600,500) gives
    // "10,20,610,520".
    return QStringLiteral("%1,%2,%3,%4")
        .arg(r.left())
        .arg(r.top())
        .arg(r.left() + r.width())
        .arg(r.top() + r.height());
}

} // namespace

// A place stored on a monitor that is gone, or far off the screens there are now: the editor
// opens on the screen nearest to it, at its stored size where that fits and shrunk to the screen
// where not, and that place is stored for the next time.
TEST_F(ParamEditor, AWindowPlaceOffTheScreensOpensOnTheScreen) {
    // Each stored place lies beside, above or below the primary screen's available area, or is
    // larger than it. The editor must open with its corner on that screen and its size fitting it,
    // and the place stored on closing must pass the same check.
    const QString file = QDir(sandbox.path()).filePath("geraet.ini");
    ASSERT_TRUE(testutil::writeBytes(file, cp1252Lines({"[A]", "x=1"})));
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Half the screen always fits, so those cases must also keep their stored size; the larger one
    // has to be shrunk.
    const QSize half = screen.size() / 2;
    const QSize larger = screen.size() + QSize(400, 300);
    struct Case {
        const char* name;
        QRect stored;
    };
    const Case cases[] = {
        {"a monitor to the right that is gone",
         QRect(QPoint(screen.right() + 300, screen.top() + 50), half)},
        {"far above", QRect(QPoint(screen.left() + 40, screen.top() - 5000), half)},
        {"to the left and below",
         QRect(QPoint(screen.left() - 4000, screen.bottom() + 2000), half)},
        {"larger than the screen, on a monitor to the left that is gone",
         QRect(QPoint(screen.left() - larger.width() - 100, screen.top()), larger)},
    };
    // The window system may still nudge a window by its frame: the place is judged by where the
    // window's corner lies and by its size.
    const auto onScreen = [&screen](const QRect& place) {
        // Only the corner and the size are checked, since the window system may shift a window by
        // its frame.
        return screen.contains(place.topLeft()) && place.width() <= screen.width() &&
               place.height() <= screen.height();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettingString("FoParams", "Bounds", boundsText(c.stored));
        QRect opened;
        whenReady([] { return openEditor() != nullptr; },
                  [&opened] {
                      opened = openEditor()->geometry();
                      openEditor()->ESCBtn->click();
                  });
        EXPECT_FALSE(EditIniFile(file));
        EXPECT_TRUE(onScreen(opened)) << "opened at " << boundsText(opened).toStdString()
                                      << " on the screen " << boundsText(screen).toStdString();
        // The case larger than the screen only has to fit, not keep its size.
        if (c.stored.size() == half) {
            EXPECT_EQ(opened.size(), half);
        }
        const QStringList stored = IniFile->ReadString("FOPARAMS", "Bounds", "").split(',');
        ASSERT_EQ(stored.size(), 4);
        // QRect from two points includes both corners, so 1 is taken off the stored right and
        // bottom.
        EXPECT_TRUE(onScreen(QRect(QPoint(stored[0].toInt(), stored[1].toInt()),
                                   QPoint(stored[2].toInt() - 1, stored[3].toInt() - 1))))
            << "stored " << stored.join(',').toStdString();
    }
}

// The node's key "Typ.Modus" leads to a new catalogue section named KAT_Modus. The nested
// catalogue editor starts from the lines Strings and Values.
TEST_F(ParamEditor, CatalogueEditorCreatesEditsKeepsRemovedKeysAndErasesASection) {
    Built b({"[GERAET]", "Typ.Modus=1"});
    b.editor.show();
    TParamNode* mode = b.editor.FindNode("GERAET", "Typ.Modus");
    b.editor.ParamTreeview1->setCurrentItem(mode);

    // A new catalogue is only written when the operator confirms it.
    whenReady(editorOver(&b.editor), [] { openEditor()->ESCBtn->click(); });
    // Cancel writes no catalogue file, and the value keeps its spin editor.
    b.editor.Katalog1Click();
    EXPECT_FALSE(QFileInfo::exists(catalogFile()));
    EXPECT_EQ(mode->Link(), TParamLink::Spin);

    // Confirming the filled section writes it; the node then becomes a list showing "Ein" for its
    // value 1.
    whenReady(editorOver(&b.editor), [] {
        TFoParams* inner = openEditor();
        EXPECT_EQ(inner->windowTitle(), "Katalog bearbeiten");
        ASSERT_NE(inner->FindNode("KAT_Modus", "Strings"), nullptr);
        inner->FindNode("KAT_Modus", "Strings")->SetValue("Aus,Ein");
        inner->FindNode("KAT_Modus", "Values")->SetValue("0,1");
        inner->OKBtn->click();
    });
    b.editor.Katalog1Click();
    EXPECT_EQ(joined(fileLines(catalogFile())),
              joined(QStringList({"[KAT_Modus]", "Strings=Aus,Ein", "Values=0,1", ""})));
    EXPECT_EQ(mode->Link(), TParamLink::List);
    EXPECT_EQ(mode->ShownValue(), "Ein");

    // A key deleted in the catalogue editor stays in the catalogue; the keys left are written.
    whenReady(editorOver(&b.editor), [] {
        TFoParams* inner = openEditor();
        inner->FindNode("KAT_Modus", "Strings")->SetValue("Aus,Ein,Auto");
        inner->ParamTreeview1->setCurrentItem(inner->FindNode("KAT_Modus", "Values"));
        // Confirms the delete prompt; it is registered before Loeschen1Click, which waits for the
        // answer.
        whenReady([] { return FoEingabe != nullptr; }, [] { FoEingabe->OKBtn->click(); });
        inner->Loeschen1Click();
        inner->OKBtn->click();
    });
    b.editor.Katalog1Click();
    // The deleted Values key is still in the file with its old entries, while the edited Strings
    // is written.
    EXPECT_EQ(joined(fileLines(catalogFile())),
              joined(QStringList({"[KAT_Modus]", "Strings=Aus,Ein,Auto", "Values=0,1", ""})));

    // Nothing but the header left: the section goes.
    whenReady(editorOver(&b.editor), [] {
        // With both keys deleted, only the header is left, and the section is removed from the
        // catalogue.
        TFoParams* inner = openEditor();
        for (const char* key : {"Strings", "Values"}) {
            inner->ParamTreeview1->setCurrentItem(inner->FindNode("KAT_Modus", key));
            whenReady([] { return FoEingabe != nullptr; }, [] { FoEingabe->OKBtn->click(); });
            inner->Loeschen1Click();
        }
        inner->OKBtn->click();
    });
    b.editor.Katalog1Click();
    // With the catalogue gone, the node falls back to its spin editor.
    EXPECT_FALSE(ValueCatalog->Exists("KAT_Modus"));
    EXPECT_EQ(mode->Link(), TParamLink::Spin);
    b.editor.close();
}

// The line edit keeps the pasted breaks, but the written file replaces each break, CRLF counted as
// one, by a single blank. "[NEU]" and "Ziel=x" therefore stay inside the value instead of becoming
// a section and a key.
TEST_F(ParamEditor, ALineBreakPastedIntoAValueBecomesABlank) {
    // All three kinds of line break, and text after them that would read as a section and a key.
    const QString pasted = "Zeile eins\r\n[NEU]\nZiel=x\rEnde";
    const QStringList seeded = {"[PROGRAMM]", "Anzahl=7", "Projekt=alt",
                                "Zeit=12",    "[PATH]",   "Datapath=/daten"};
    const QStringList expected = {"[PATH]",   "Datapath=/daten",
                                  "",         "[PROGRAMM]",
                                  "Anzahl=7", "Projekt=Zeile eins [NEU] Ziel=x Ende",
                                  "Zeit=12",  ""};
    struct Case {
        const char* name;
        bool settingsFile;
    };
    // The same paste is checked through EditSettingsFile and through EditIniFile on another file.
    for (const Case& c : {Case{"settings file", true}, Case{"another INI file", false}}) {
        SCOPED_TRACE(c.name);
        writeSettings(seeded);
        const QString file = c.settingsFile ? IniFileName : ConfigPath + "/geraet.ini";
        ASSERT_TRUE(testutil::writeBytes(file, cp1252Lines(seeded)));
        whenReady([] { return openEditor() != nullptr; },
                  [&pasted] {
                      TFoParams* editor = openEditor();
                      TParamNode* project = editor->FindNode("PROGRAMM", "Projekt");
                      editor->ParamTreeview1->setCurrentItem(project);
                      editor->ParamTreeview1->editItem(project);
                      auto* line = qobject_cast<QLineEdit*>(editor->ParamTreeview1->indexWidget(
                          editor->ParamTreeview1->currentIndex()));
                      ASSERT_NE(line, nullptr);
                      QGuiApplication::clipboard()->setText(pasted);
                      line->selectAll();
                      line->paste();
                      // The line takes the breaks as they are; only the file must not.
                      EXPECT_EQ(line->text(), pasted);
                      // OK stores the value, which still holds the line breaks.
                      editor->OKBtn->click();
                  });
        EXPECT_TRUE(c.settingsFile ? EditSettingsFile() : EditIniFile(file));
        // The file also comes back sorted, with an empty line after each section.
        EXPECT_EQ(joined(fileLines(file)), joined(expected));
    }
}

// From the settings editor, the open button picks a file and opens a second editor on it. The
// inner editor's OK and its stored place must stay in the settings file even though the outer
// editor is cancelled, and a later save of the settings must keep them too.
TEST_F(ParamEditor, EditsMadeThroughTheOpenButtonOutliveTheStoredWindowPlace) {
    const QStringList settings = {"[FOPARAMS]", "Bounds=10,20,610,520", "[PROGRAMM]", "Anzahl=5",
                                  "Projekt=alt"};
    const QString other = ConfigPath + "/geraet.ini";
    struct Case {
        const char* name;
        QString file;
        const char* section;
        QStringList settingsAfter;
        QStringList otherAfter; // empty: the other file is not edited
    };
    // The inner place 30,40 with size 600x500 is stored as "30,40,630,540" in both cases. Projekt
    // changes in the settings file only when that is the file opened inside.
    const Case cases[] = {
        {"the settings file",
         IniFileName,
         "PROGRAMM",
         {"[FOPARAMS]", "Bounds=30,40,630,540", "", "[PROGRAMM]", "Anzahl=5", "Projekt=neu", ""},
         {}},
        {"another INI file",
         other,
         "GERAET",
         {"[FOPARAMS]", "Bounds=30,40,630,540", "", "[PROGRAMM]", "Anzahl=5", "Projekt=alt", ""},
         {"[GERAET]", "Projekt=neu", "Typ=7", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(settings);
        ASSERT_TRUE(testutil::writeBytes(other, cp1252Lines({"[GERAET]", "Projekt=alt", "Typ=7"})));
        // Arranged before EditSettingsFile: the outer action queues the file-dialog answer and the
        // inner editor's answer, then presses the open button.
        whenReady([] { return openEditor() != nullptr; },
                  [&c] {
                      TFoParams* outer = openEditor();
                      whenReady(
                          [] {
                              auto* dialog =
                                  qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                              return dialog && dialog->isVisible();
                          },
                          [&c] {
                              auto* dialog =
                                  qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                              dialog->selectFile(c.file);
                              // The file dialog's own accept, which takes the chosen file.
                              static_cast<QDialog*>(dialog)->accept();
                          });
                      whenReady(editorOver(outer), [&c] {
                          TFoParams* inner = openEditor();
                          ASSERT_NE(inner->FindNode(c.section, "Projekt"), nullptr);
                          inner->FindNode(c.section, "Projekt")->SetValue("neu");
                          inner->setGeometry(30, 40, 600, 500);
                          inner->OKBtn->click();
                      });
                      // Returns only after the file dialog and the inner editor have closed; the
                      // outer editor is then cancelled.
                      outer->openbtn->click();
                      outer->ESCBtn->click();
                  });
        // The outer editor was cancelled, so the call reports false even when the inner edit was
        // written.
        EXPECT_FALSE(EditSettingsFile());
        EXPECT_EQ(joined(fileLines(IniFileName)), joined(c.settingsAfter));
        if (!c.otherAfter.isEmpty()) {
            EXPECT_EQ(joined(fileLines(other)), joined(c.otherAfter));
        }
        // Whatever saves the settings next (the main window's place at the end) keeps the edits.
        EXPECT_TRUE(SaveFormBounds("FoTk470", {0, 0, 800, 600}));
        // The settings file read from disk still has the inner editor's Projekt after the settings
        // were saved once more.
        EXPECT_EQ(TMemIniFile(IniFileName).ReadString("PROGRAMM", "Projekt", ""),
                  c.otherAfter.isEmpty() ? "neu" : "alt");
    }
}

namespace {

// One key and the value to set in section ADC_A.
struct KeyEdit {
    const char* key;
    const char* value;
};

// An ASSERT here leaves only this helper, not the test.
void applyEdits(TFoParams* editor, const std::vector<KeyEdit>& edits) {
    for (const KeyEdit& e : edits) {
        TParamNode* node = editor->FindNode("ADC_A", e.key);
        ASSERT_NE(node, nullptr) << e.key;
        node->SetValue(e.value);
    }
}

} // namespace

// An editor opened over another on the same file: whatever order the two windows are confirmed
// in, the file keeps the edits of both, and the outer window shows what the inner one left.
TEST_F(ParamEditor, NestedEditorsOfOneFileKeepTheEditsOfBoth) {
    // Each order lists the edits and answers of the two windows and the values expected in the
    // outer window and in the file. Take "inner OK, outer Cancel": the outer sets Gain=5, and the
    // inner sets DC=7 and confirms, writing DC=7. The outer then shows DC 7 and Gain 5, but its
    // Cancel discards the Gain, so the file holds DC=7 and Gain=3.
    struct Order {
        const char* name;
        std::vector<KeyEdit> outerBefore; // in the outer window before the inner one opens
        std::vector<KeyEdit> inner;
        bool innerOk;
        bool outerOkWhileInnerOpen;
        std::vector<KeyEdit> outerAfter; // in the outer window after the inner one closed
        bool outerOk;
        const char* shownDC; // in the outer window after the inner one closed
        const char* shownGain;
        const char* fileDC;
        const char* fileGain;
    };
    // When the outer window is confirmed while the inner one is open, the inner OK comes later and
    // wins on a shared key. In "same key, inner OK last", DC ends as 7.
    const Order orders[] = {
        {"inner OK, outer OK with nothing changed",
         {},
         {{"DC", "7"}},
         true,
         false,
         {},
         true,
         "7",
         "3",
         "7",
         "3"},
        {"outer edits first, inner OK, outer OK",
         {{"Gain", "5"}},
         {{"DC", "7"}},
         true,
         false,
         {},
         true,
         "7",
         "5",
         "7",
         "5"},
        {"inner OK, outer edits afterwards, outer OK",
         {},
         {{"DC", "7"}},
         true,
         false,
         {{"Gain", "5"}},
         true,
         "7",
         "3",
         "7",
         "5"},
        {"inner Cancel, outer OK",
         {{"Gain", "5"}},
         {{"DC", "7"}},
         false,
         false,
         {},
         true,
         "1",
         "5",
         "1",
         "5"},
        {"inner OK, outer Cancel",
         {{"Gain", "5"}},
         {{"DC", "7"}},
         true,
         false,
         {},
         false,
         "7",
         "5",
         "7",
         "3"},
        // The same key in both windows: the later OK is the operator's latest decision.
        {"same key, outer OK last",
         {{"DC", "4"}},
         {{"DC", "7"}},
         true,
         false,
         {},
         true,
         "4",
         "3",
         "4",
         "3"},
        {"same key, outer edits it after the inner OK",
         {},
         {{"DC", "7"}},
         true,
         false,
         {{"DC", "4"}},
         true,
         "7",
         "3",
         "4",
         "3"},
        {"outer OK while the inner is open, then inner OK",
         {{"Gain", "5"}},
         {{"DC", "7"}},
         true,
         true,
         {},
         true,
         "7",
         "5",
         "7",
         "5"},
        {"same key, inner OK last",
         {{"DC", "4"}},
         {{"DC", "7"}},
         true,
         true,
         {},
         true,
         "7",
         "3",
         "7",
         "3"},
    };
    struct Kind {
        const char* name;
        bool settingsFile;
    };
    const Kind kinds[] = {{"the settings file", true}, {"another INI file", false}};
    const QString other = ConfigPath + "/geraet.ini";
    // The inner editor is moved to 30,40 with size 600x500 before it closes, which is stored as
    // innerBounds.
    const QString seededBounds = "10,20,610,520";
    const QString innerBounds = "30,40,630,540";
    for (const Kind& kind : kinds) {
        for (const Order& order : orders) {
            SCOPED_TRACE(std::string(kind.name) + ": " + order.name);
            // ADC_A is seeded in the settings file for both kinds; only the file being edited is
            // compared at the end.
            writeSettings({"[ADC_A]", "DC=1", "Gain=3", "[FOPARAMS]", "Bounds=" + seededBounds,
                           "[PROGRAMM]", "Projekt=alt"});
            const QString file = kind.settingsFile ? IniFileName : other;
            if (!kind.settingsFile) {
                ASSERT_TRUE(testutil::writeBytes(
                    file, cp1252Lines({"[ADC_A]", "DC=1", "Gain=3", "[PROGRAMM]", "Projekt=alt"})));
            }
            std::string shownDC, shownGain, shownBounds;
            whenReady([] { return openEditor() != nullptr; },
                      [&] {
                          TFoParams* outer = openEditor();
                          applyEdits(outer, order.outerBefore);
                          whenReady(
                              [] {
                                  auto* dialog =
                                      qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                                  return dialog && dialog->isVisible();
                              },
                              [&file] {
                                  auto* dialog =
                                      qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                                  dialog->selectFile(file);
                                  static_cast<QDialog*>(dialog)->accept();
                              });
                          // Captures outer by value and order by reference, so the outer window
                          // can be confirmed from inside the inner editor's loop.
                          whenReady(editorOver(outer), [&order, outer] {
                              TFoParams* inner = openEditor();
                              applyEdits(inner, order.inner);
                              inner->setGeometry(30, 40, 600, 500);
                              if (order.outerOkWhileInnerOpen)
                                  outer->OKBtn->click();
                              (order.innerOk ? inner->OKBtn : inner->ESCBtn)->click();
                          });
                          outer->openbtn->click();
                          // Reads what the outer window shows after the inner one closed;
                          // "(fehlt)" marks a key it no longer has.
                          const auto shown = [outer](const char* section, const char* key) {
                              const TParamNode* node = outer->FindNode(section, key);
                              return node ? node->Value().toStdString() : std::string("(fehlt)");
                          };
                          shownDC = shown("ADC_A", "DC");
                          shownGain = shown("ADC_A", "Gain");
                          shownBounds = shown("FOPARAMS", "Bounds");
                          applyEdits(outer, order.outerAfter);
                          // An outer window already confirmed while the inner one was open is
                          // closed by then, so it gets no second click.
                          if (outer->isVisible())
                              (order.outerOk ? outer->OKBtn : outer->ESCBtn)->click();
                      });
            // True only when the outer window was confirmed, whatever the inner one did.
            const bool accepted = kind.settingsFile ? EditSettingsFile() : EditIniFile(file);
            EXPECT_EQ(accepted, order.outerOk);
            EXPECT_EQ(shownDC, order.shownDC);
            EXPECT_EQ(shownGain, order.shownGain);
            QStringList expected = {"[ADC_A]", QString("DC=") + order.fileDC,
                                    QString("Gain=") + order.fileGain, ""};
            // On the settings file, the inner window's place is written when it closes, so the
            // outer tree shows it after reloading and the file keeps it.
            if (kind.settingsFile) {
                // The inner window's place, stored when it closed, is no value of the outer one.
                EXPECT_EQ(shownBounds, innerBounds.toStdString());
                expected << "[FOPARAMS]"
                         << "Bounds=" + innerBounds << "";
            }
            expected << "[PROGRAMM]"
                     << "Projekt=alt"
                     << "";
            EXPECT_EQ(joined(fileLines(file)), joined(expected));
        }
    }
}

// Reload hands the editor the file as it is now, and BaseLines is what the window started from.
// The own edit Name=eigen and the text form of Baud must outlast reloads, while values changed
// only in the file, such as Zahl, are taken over.
TEST_F(ParamEditor, AReloadKeepsTheOwnEditTheSelectionAndTheTextForm) {
    writeCatalog({"[KAT_Baud]", "Strings=langsam,schnell", "Values=9600,19200"});
    QStringList file = {"[S]", "Baud=9600", "Name=alt", "Zahl=1"};
    Built b(file);
    b.editor.BaseLines = file;
    // Captures file by reference, so each later assignment to it changes what the reload reads.
    b.editor.Reload = [&file] { return std::optional<QStringList>(file); };
    b.editor.FindNode("S", "Name")->SetValue("eigen");
    b.editor.ParamTreeview1->setCurrentItem(b.editor.FindNode("S", "Baud"));
    b.editor.AlsText1Click();

    // The file now changes Name and Zahl and adds section T.
    file = {"[S]", "Baud=9600", "Name=fremd", "Zahl=2", "[T]", "neu=1"};
    // Baud keeps its plain-text form and the selection, Name keeps "eigen", and Zahl and section T
    // come from the file.
    b.editor.ReloadFromFile();
    const TParamNode* baud = b.editor.FindNode("S", "Baud");
    ASSERT_NE(baud, nullptr);
    EXPECT_EQ(baud->Link(), TParamLink::PlainEdit);
    EXPECT_EQ(baud->ShownValue(), "9600");
    EXPECT_EQ(b.editor.SelectedNode(), baud);
    b.editor.StoreParamTree();
    EXPECT_EQ(joined(b.editor.Lines),
              joined(QStringList({"[S]", "Baud=9600", "Name=eigen", "Zahl=2", "[T]", "neu=1"})));

    // The own edit stays pending against what the file holds now.
    file = {"[S]", "Baud=9600", "Name=dritter", "Zahl=3", "[T]", "neu=1"};
    // Still "eigen" against the file's third Name, while Zahl follows to 3.
    b.editor.ReloadFromFile();
    b.editor.StoreParamTree();
    EXPECT_EQ(joined(b.editor.Lines),
              joined(QStringList({"[S]", "Baud=9600", "Name=eigen", "Zahl=3", "[T]", "neu=1"})));
}

// The edits that turned the window's lines (Base) into its tree (Edited), applied to what the
// file holds now (Current).
TEST(ParamEditorMerge, EditsOfTheWindowOnTopOfTheFileAsItIsNow) {
    // Each case gives the window's starting lines, its tree as stored, the file as it is now, and
    // the merged result.
    struct Case {
        const char* name;
        QStringList base;
        QStringList edited;
        QStringList current;
        QStringList merged;
    };
    // Each key is compared between base and edited; only keys that changed are laid over current.
    // That is why changing x from 9 to 1 counts even though current holds 9. A key changed here
    // but deleted there is added at the end of its section, a section erased there is appended
    // again for a new key, duplicate keys are matched copy by copy, and empty lines are not kept.
    const Case cases[] = {
        {"nothing edited here",
         {"[A]", "x=1", "y=2"},
         {"[A]", "x=1", "y=2"},
         {"[A]", "x=1", "y=9", "", "[B]", "z=3", ""},
         {"[A]", "x=1", "y=9", "[B]", "z=3"}},
        {"different keys",
         {"[A]", "x=1", "y=2"},
         {"[A]", "x=5", "y=2"},
         {"[A]", "x=1", "y=9"},
         {"[A]", "x=5", "y=9"}},
        {"the same key: the edit here",
         {"[A]", "x=1"},
         {"[A]", "x=5"},
         {"[A]", "x=9"},
         {"[A]", "x=5"}},
        {"an edit back to the old value still counts",
         {"[A]", "x=9"},
         {"[A]", "x=1"},
         {"[A]", "x=9"},
         {"[A]", "x=1"}},
        {"keys and sections match ignoring case",
         {"[Adc]", "DC=1"},
         {"[Adc]", "DC=7"},
         {"[ADC]", "dc=1", "e=2"},
         {"[ADC]", "DC=7", "e=2"}},
        {"deleted here, changed there",
         {"[A]", "x=1", "y=2"},
         {"[A]", "y=2"},
         {"[A]", "x=9", "y=2"},
         {"[A]", "y=2"}},
        {"changed here, deleted there",
         {"[A]", "x=1", "y=2"},
         {"[A]", "x=5", "y=2"},
         {"[A]", "y=2"},
         {"[A]", "y=2", "x=5"}},
        {"a new key in a section erased there",
         {"[A]", "x=1", "[B]", "y=2"},
         {"[A]", "x=1", "neu=3", "[B]", "y=2"},
         {"[B]", "y=2"},
         {"[B]", "y=2", "[A]", "neu=3"}},
        {"a new empty section",
         {"[A]", "x=1"},
         {"[A]", "x=1", "[NEU]"},
         {"[A]", "x=1"},
         {"[A]", "x=1", "[NEU]"}},
        {"a section erased here",
         {"[A]", "x=1", "[B]", "y=2"},
         {"[B]", "y=2"},
         {"[A]", "x=9", "[B]", "y=2"},
         {"[B]", "y=2"}},
        // A key this window never showed is no decision of its operator.
        {"a section erased here keeps a key added there",
         {"[A]", "x=1", "[B]", "y=2"},
         {"[B]", "y=2"},
         {"[A]", "x=1", "w=4", "[B]", "y=2"},
         {"[A]", "w=4", "[B]", "y=2"}},
        {"a key written twice: each copy is its own value",
         {"[A]", "x=1", "x=2"},
         {"[A]", "x=1", "x=5"},
         {"[A]", "x=1", "x=2", "z=3"},
         {"[A]", "x=1", "x=5", "z=3"}},
        // Lines the tree cannot show (no key) are gone after OK, as before.
        {"lines without a key",
         {"[A]", "kaputt", "=wert", "x=1"},
         {"[A]", "x=1"},
         {"[A]", "kaputt", "=wert", "x=1"},
         {"[A]", "x=1"}},
    };
    // The merged lines are joined so a mismatch prints readably, with the case name.
    for (const Case& c : cases)
        EXPECT_EQ(joined(MergeEditedLines(c.base, c.edited, c.current)), joined(c.merged))
            << c.name;
}

// The tooltip of a value node carries the whole value, even when the 300 pixel wide window cuts it
// off. For a catalogue value the hint is the shown text.
TEST_F(ParamEditor, ValueHintsShowTheWholeValue) {
    writeCatalog({"[KAT_Modus]", "Strings=Aus,Ein", "Values=0,1"});
    const QString longValue = QString("ein sehr langer Wert ").repeated(20).trimmed();
    Built b({"[S]", "Lang=" + longValue, "Modus=1", "Kurz=3"});
    // Narrow enough that the long value does not fit in its column.
    b.editor.resize(300, 200);
    b.editor.show();
    QTreeWidget* tree = b.editor.ParamTreeview1;
    EXPECT_EQ(tree->toolTip(), "") << "the tree has no tooltip of its own";
    b.editor.FindNode("S", "Kurz")->SetValue("4711");
    struct Case {
        const char* key;
        QString hint;
    };
    const Case cases[] = {{"Lang", longValue}, {"Modus", "Ein"}, {"Kurz", "4711"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TParamNode* node = b.editor.FindNode("S", c.key);
        // The hint follows a value set after the tree was built, as with "4711".
        EXPECT_EQ(node->data(0, Qt::ToolTipRole).toString(), c.hint);
        // Pointing at the value shows it.
        const QPoint at = tree->visualItemRect(node).center();
        // A ToolTip help event at the item's centre, sent to the viewport, makes the view show the
        // item's hint.
        QHelpEvent event(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &event);
        EXPECT_EQ(QToolTip::text(), c.hint);
        QToolTip::hideText();
    }
    b.editor.close();
}

// EditTextDialog edits INI text held as CRLF lines in one string. The text changes only when the
// dialog is confirmed, and comes back without a trailing CRLF.
TEST_F(ParamEditor, TextDialogReturnsTheEditedLinesOnlyOnOk) {
    QString text = "[X]\r\na=1";
    whenReady([] { return openEditor() != nullptr; },
              [] {
                  openEditor()->FindNode("X", "a")->SetValue("2");
                  openEditor()->ESCBtn->click();
              });
    // Cancel returns false and leaves the text untouched.
    EXPECT_FALSE(EditTextDialog(nullptr, text, "T"));
    EXPECT_EQ(text, "[X]\r\na=1");
    // End confirms like the OK button (while the tree does not hold the focus).
    whenReady([] { return openEditor() != nullptr; },
              [] {
                  openEditor()->FindNode("X", "a")->SetValue("2");
                  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
                  // Sent to the editor window itself, not to the tree.
                  QApplication::sendEvent(openEditor(), &end);
              });
    EXPECT_TRUE(EditTextDialog(nullptr, text, "T"));
    EXPECT_EQ(text, "[X]\r\na=2");
    // A value with line breaks stays on its line (the catalogue editor writes each line as a key).
    whenReady([] { return openEditor() != nullptr; },
              [] {
                  openEditor()->FindNode("X", "a")->SetValue("3\r\n[Y]\nb=4");
                  openEditor()->OKBtn->click();
              });
    EXPECT_TRUE(EditTextDialog(nullptr, text, "T"));
    // The CRLF and the LF inside the value each become one blank, so "[Y]" and "b=4" stay inside
    // the value of a.
    EXPECT_EQ(text, "[X]\r\na=3 [Y] b=4");
}

// The catalogue module opens defaults.ini in DefaultsPath on startup and clears ValueCatalog on
// shutdown. DefaultsPath is pointed at a temporary folder for the test.
TEST(ValueCatalogue, OpenFromTheModuleStartToItsShutDown) {
    QTemporaryDir dir;
    const QString savedDefaults = DefaultsPath;
    DefaultsPath = dir.path();
    // SetModuleRoutines returns the routines it replaces. This call takes out whatever was
    // registered, so the ones installed next can be told apart.
    const ModuleRoutines before = SetModuleRoutines(ProgramModule::ValueCatalog, {});
    InstallValueCatalogModule();
    // Takes the just-installed routines out and puts the earlier ones back.
    const ModuleRoutines routines = SetModuleRoutines(ProgramModule::ValueCatalog, before);
    ASSERT_TRUE(routines.Startup && routines.Shutdown);
    EXPECT_TRUE(routines.Startup());
    ASSERT_NE(ValueCatalog, nullptr);
    EXPECT_EQ(ValueCatalog->FileName(), dir.filePath("defaults.ini"));
    routines.Shutdown();
    // Shutdown sets the global catalogue back to null.
    EXPECT_EQ(ValueCatalog, nullptr);
    DefaultsPath = savedDefaults;
}
