/*
 * Tests the localisation module against real language files in a temporary folder. Covered are
 * translating texts, writing back texts added during a run, the language form TQnTranslator with
 * its grid and its own captions, what SetLanguage does to LCID, charset and chart texts, the modal
 * language dialog, and Qt's own texts. Each test points ResourcePath, ConfigPath and IniFileName
 * into its own folder and collects message boxes instead of showing them. startProgram repeats the
 * start-up order (module, form, start language), and StopLocalisationModule writes the added texts
 * back. The dialog is driven by whenDialogShows, a polling timer that must be armed before the
 * blocking call that opens the dialog.
 */
#include "bspolyglotun.h"
#include "klocales.h"
#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_ini.h"
#include "qnlib_msgbox.h"
#include "qnlib_str.h"
#include "qnlib_translator.h"
#include "testutil.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The timer checks every PollMs for the modal dialog and gives up after GiveUpMs.
constexpr int PollMs = 10;
constexpr int GiveUpMs = 10000;

// Runs Action inside the language dialog's modal loop once it is showing; closes the dialog
// after a long wait so a broken test cannot hang.
void whenDialogShows(const std::function<void(TQnTranslator*)>& action) {
    // Both objects live on the heap because the function returns before the modal loop starts. The
    // timeout lambda frees them once it has acted or given up.
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action] {
        // activeModalWidget stays null until the dialog's modal loop runs. Until then each tick
        // returns early and the timer keeps polling.
        auto* form = qobject_cast<TQnTranslator*>(QApplication::activeModalWidget());
        if (form) {
            action(form);
        } else if (clock->elapsed() < GiveUpMs) {
            return;
        } else {
            // Rejecting the form ends a modal loop that may still be running, so the blocking call
            // in the test can return.
            ADD_FAILURE() << "the language dialog did not show";
            if (QnTranslator)
                QnTranslator->reject();
        }
        // Reached after the action or the failure, so the action runs exactly once per call.
        timer->stop();
        timer->deleteLater();
        delete clock;
    });
    timer->start(PollMs);
}

// Rows of unknown languages have no LCID item, so a null cell is skipped. The result is -1 when no
// row matches.
int rowOfLcid(const TQnTranslator* form, const QString& lcid) {
    for (int row = 0; row < form->Localesview->rowCount(); ++row)
        if (auto* cell = form->Localesview->item(row, ColLCID); cell && cell->text() == lcid)
            return row;
    return -1;
}

// The program as the start-up leaves it: core, language form and settings in a folder of the
// test's own.
class Localisation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Every box is answered Ok and its text is collected, so no box can block a test.
        previousBox = SetMsgBoxHandler([this](const MsgBoxRequest& r) {
            boxes << r.text;
            return MsgBoxResult::Ok;
        });
        // These are process-wide globals. They are saved here and restored in TearDown so other
        // tests see the original paths.
        savedResourcePath = ResourcePath;
        savedConfigPath = ConfigPath;
        savedIniFileName = IniFileName;
        ResourcePath = dir.path() + "/Resource";
        ConfigPath = dir.path() + "/Config";
        IniFileName = ConfigPath + "/VELMARCK.INI";
        ASSERT_TRUE(QDir().mkpath(ResourcePath));
        ASSERT_TRUE(QDir().mkpath(ConfigPath));
        ReleaseSettings();
    }
    void TearDown() override {
        // The module is stopped before the paths are restored, so the added texts it writes go
        // into this test's folder.
        StopLocalisationModule();
        ReleaseSettings();
        ResourcePath = savedResourcePath;
        ConfigPath = savedConfigPath;
        IniFileName = savedIniFileName;
        SetMsgBoxHandler(previousBox);
    }

    void writeLanguage(const QString& language, const QString& text) {
        // Files are written as Windows-1252 bytes, and languageText reads them back the same way.
        ASSERT_TRUE(testutil::writeBytes(languageFile(language), toCp1252(text)));
    }
    QString languageFile(const QString& language) const {
        return ResourcePath + "/" + language + ".lng";
    }
    QString languageText(const QString& language) const {
        return fromCp1252(testutil::readBytes(languageFile(language)));
    }
    // The language form must exist before ApplyStartLanguage, which translates it.
    void startProgram(qint32 lcid = 1031) {
        StartLocalisationModule();
        CreateLanguageForm();
        ASSERT_NE(QnTranslator, nullptr);
        ApplyStartLanguage(lcid);
    }
    // Ends the process's localisation, which writes the added texts back.
    void endProgram() { StopLocalisationModule(); }

    QTemporaryDir dir;
    QStringList boxes;
    MsgBoxHandler previousBox;
    QString savedResourcePath, savedConfigPath, savedIniFileName;
};

// Without the language form, TranslateText returns its input, even though the file holds a
// translation for it.
TEST_F(Localisation, BeforeTheLanguageFormExistsTextsComeBackUnchanged) {
    writeLanguage("1031", "[Global]\nHALLO=Servus\n");
    StartLocalisationModule();
    ASSERT_EQ(QnTranslator, nullptr);
    EXPECT_EQ(TranslateText("Hallo"), "Hallo");
}

TEST_F(Localisation, TranslationFoundMissingAddedEmptyCountsAsMissing) {
    const QString known = "Messung läuft (50%)?";
    const QString missing = "Spannung zu hoch";
    const QString broken = "Kurve speichern";
    // The key follows this pattern: upper case, ä becomes AE, blanks are dropped, '(' becomes
    // _KA_, '%' becomes _PR_, ')' becomes _KZ_ and '?' becomes _FZ_.
    ASSERT_EQ(MakeTextKey(known), "MESSUNGLAEUFT_KA_50_PR__KZ__FZ_");
    // The value with an unbalanced quote decodes to an empty string. An empty value counts as
    // missing, so the text is added again and its line is replaced.
    writeLanguage("1031", "[Global]\n" + MakeTextKey(known) + "='Measuring (50%)?'\n" +
                              MakeTextKey(broken) + "=unbalanced'\n");
    startProgram();
    EXPECT_EQ(TranslateText(known), "Measuring (50%)?");
    EXPECT_EQ(TranslateText(missing), missing);
    EXPECT_EQ(TranslateText(broken), broken);
    endProgram();
    const QString text = languageText("1031");
    EXPECT_TRUE(text.contains(MakeTextKey(missing) + "=" + missing)) << text.toStdString();
    EXPECT_TRUE(text.contains(MakeTextKey(broken) + "=" + broken)) << text.toStdString();
    EXPECT_FALSE(text.contains("unbalanced"));
}

// These texts need quotes or codes. Translating them after a full write-back and restart shows
// they were stored as they are.
TEST_F(Localisation, AddedTextsReadBackAsThemselves) {
    writeLanguage("1031", "[Global]\n");
    startProgram();
    const QString texts[] = {"Zeile 1\nZeile 2", "Fehler #3", "Gerät nicht bereit: don't", " Rand ",
                             "Widerstand ≥ 5 Ω in Łódź"};
    for (const QString& text : texts)
        EXPECT_EQ(TranslateText(text), text);
    endProgram();
    startProgram();
    for (const QString& text : texts)
        EXPECT_EQ(TranslateText(text), text) << text.toStdString();
}

// Texts the language file does not take: each comes back as it is, and the file stays as it was.
struct UnwrittenTextCase {
    const char* name;
    QString text;
    // When false, a missing text is returned without being added to the language file.
    bool addIfMissing;
};

void PrintTo(const UnwrittenTextCase& c, std::ostream* out) {
    *out << c.name;
}

class UnwrittenText : public Localisation,
                      public ::testing::WithParamInterface<UnwrittenTextCase> {};

// endProgram writes back, so comparing the whole file shows that nothing was added.
TEST_P(UnwrittenText, IsReturnedAndTheLanguageFileStaysAsItWas) {
    const UnwrittenTextCase& c = GetParam();
    const QString before = "[Global]\nHALLO=Servus\n";
    writeLanguage("1031", before);
    startProgram();
    EXPECT_EQ(TranslateText(c.text, c.addIfMissing).toStdString(), c.text.toStdString());
    endProgram();
    EXPECT_EQ(languageText("1031").toStdString(), before.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwrittenText,
    ::testing::Values(UnwrittenTextCase{"EmptyText", "", true},
                      // Only characters the key drops: a line without a key would spoil the file.
                      UnwrittenTextCase{"TextWithoutKey", "...", true},
                      UnwrittenTextCase{"AddIfMissingOff", "Neu", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The form's section is named after its class. Keys name a property, either directly or after a
// child widget's name.
TEST_F(Localisation, TheLanguageFormTranslatesItselfFromItsSection) {
    writeLanguage("1033", "[TQnTranslator]\nCaption=Language\nESCBtn.Caption=Cancel\n"
                          "Localesview.Hint=Double click chooses\n");
    startProgram(1033);
    EXPECT_EQ(QnTranslator->windowTitle(), "Language");
    EXPECT_EQ(QnTranslator->ESCBtn->text(), "Cancel");
    EXPECT_EQ(QnTranslator->Localesview->toolTip(), "Double click chooses");
}

// Four files give four rows. "native" is listed with LCID 0 and the language name "Native". 9999
// is no known LCID, so its row has no LCID item.
TEST_F(Localisation, GridListsTheLanguageFiles) {
    writeLanguage("1031", "[Global]\n");
    writeLanguage("1049", "[Global]\n");
    writeLanguage("native", "[Global]\n");
    writeLanguage("9999", "[Global]\n");
    startProgram();
    QTableWidget* grid = QnTranslator->Localesview;
    ASSERT_EQ(grid->rowCount(), 4);
    const int german = rowOfLcid(QnTranslator, "1031");
    ASSERT_GE(german, 0);
    EXPECT_EQ(grid->item(german, ColLng)->text(), "DEU");
    EXPECT_EQ(grid->item(german, ColCharset)->text(), "0");
    EXPECT_EQ(grid->item(german, ColWaehrung)->text(), "€");
    EXPECT_EQ(grid->item(german, ColCodepage)->text(), "1252");
    EXPECT_FALSE(grid->item(german, ColSprache)->text().isEmpty());
    const int russian = rowOfLcid(QnTranslator, "1049");
    ASSERT_GE(russian, 0);
    EXPECT_EQ(grid->item(russian, ColCharset)->text(), "204");
    EXPECT_EQ(grid->item(russian, ColCodepage)->text(), "1251");
    const int native = rowOfLcid(QnTranslator, "0");
    ASSERT_GE(native, 0);
    EXPECT_EQ(grid->item(native, ColSprache)->text(), "Native");
    // The unknown language keeps an empty row.
    int emptyRows = 0;
    for (int row = 0; row < grid->rowCount(); ++row)
        emptyRows += grid->item(row, ColLCID) == nullptr;
    EXPECT_EQ(emptyRows, 1);
}

struct ChartCase {
    qint32 lcid;
    // The primary language number the chart texts are expected to report.
    qint32 p;
    const char* language;
    bool treeEditor;
    qint32 charset;
};

void PrintTo(const ChartCase& c, std::ostream* os) {
    *os << c.lcid;
}

class SetLanguageChart : public Localisation, public ::testing::WithParamInterface<ChartCase> {};

// SetLanguage sets CurrentLCID and CurrentCharset, and CurrentChartTextLanguage follows them. For
// example, 1049 gives charset 204, Russian and tree-editor texts. LCID 0 falls back to German.
TEST_P(SetLanguageChart, ChartTextsAndCharsetFollowTheLcid) {
    writeLanguage("1031", "[Global]\n");
    startProgram();
    SetLanguage(QnTranslator, GetParam().lcid);
    EXPECT_EQ(CurrentLCID, GetParam().lcid);
    EXPECT_EQ(CurrentCharset, GetParam().charset);
    const TChartTextLanguage chart = CurrentChartTextLanguage();
    EXPECT_EQ(chart.PrimaryLanguage, GetParam().p);
    EXPECT_EQ(chart.Language, GetParam().language);
    EXPECT_EQ(chart.TreeEditorTexts, GetParam().treeEditor);
}

INSTANTIATE_TEST_SUITE_P(Table, SetLanguageChart,
                         ::testing::Values(ChartCase{1036, 12, "French", true, 0},
                                           ChartCase{1035, 11, "Finnish", false, 0},
                                           ChartCase{1031, 7, "German", false, 0},
                                           ChartCase{0, 0, "German", false, 0},
                                           ChartCase{1049, 25, "Russian", true, 204},
                                           ChartCase{2052, 4, "Chinese (simplified)", true, 134}),
                         [](const auto& info) { return std::to_string(info.param.lcid); });

// There is no 1036 file. The LCID still changes, but the 1031 file stays in force, so "Hallo"
// still translates to "Servus".
TEST_F(Localisation, SetLanguageWithoutItsFileKeepsTheFileInForce) {
    writeLanguage("1031", "[Global]\nHALLO=Servus\n");
    startProgram();
    SetLanguage(QnTranslator, 1036);
    EXPECT_EQ(CurrentLCID, 1036);
    EXPECT_EQ(TranslateText("Hallo"), "Servus");
}

// The 1030 file would be found before the 1031 file. With no file for the start LCID 1036, the
// German file must be loaded instead of the first one found.
TEST_F(Localisation, StartLanguageWithoutItsFileKeepsTheGermanFileNotTheFirstOneFound) {
    // The program runs in its start folder, where the core finds its languages at start.
    const QString savedCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    writeLanguage("1030", "[TQnTranslator]\nCaption=Dansk\n[Global]\nHALLO=Hej\n");
    writeLanguage("1031", "[TQnTranslator]\nCaption=Deutsch\n[Global]\nHALLO=Servus\n");
    startProgram(1036);
    // The working directory is restored right after start-up, before any assertion can end the
    // test.
    QDir::setCurrent(savedCurrent);
    EXPECT_EQ(CurrentLCID, 1036);
    EXPECT_EQ(QnTranslator->LangManager->CurrentLang(), "1031");
    EXPECT_EQ(QnTranslator->windowTitle(), "Deutsch");
    EXPECT_EQ(TranslateText("Hallo"), "Servus");
}

// Switching first writes the text added under 1031 back into its file, then loads 1033.
TEST_F(Localisation, SetLanguageSwitchesWindowsAndWritesAddedTextsBack) {
    writeLanguage("1031", "[TQnTranslator]\nCaption=Sprache\n");
    writeLanguage("1033", "[TQnTranslator]\nCaption=Language\n");
    startProgram();
    EXPECT_EQ(QnTranslator->windowTitle(), "Sprache");
    EXPECT_EQ(TranslateText("Neu"), "Neu");
    SetLanguage(QnTranslator, 1033);
    EXPECT_EQ(QnTranslator->windowTitle(), "Language");
    EXPECT_TRUE(languageText("1031").contains("NEU=Neu"));
}

// Every text the language form shows: caption, buttons and column headers, one line each.
std::string formCaptions(const TQnTranslator* form) {
    // Includes every column header, including those the English file leaves without an entry.
    QStringList captions = {form->windowTitle(), form->OKBtn->text(), form->ESCBtn->text()};
    for (int column = 0; column < form->Localesview->columnCount(); ++column)
        captions << form->Localesview->horizontalHeaderItem(column)->text();
    return captions.join("\n").toStdString();
}

// English chosen in the language dialog and then German again: the German file holds no entries
// for the windows, as the shipped one, and the windows show what a German start shows.
TEST_F(Localisation, ChoosingGermanAgainShowsTheCaptionsOfAGermanStart) {
    // The German file has only empty sections. The captions compared at the end must therefore
    // come from the form's built-in texts, not from the English ones left over.
    writeLanguage("1031", "[TQnTranslator]\n\n[Global]\n\n[ResourceStrings]\n");
    writeLanguage("1033", "[TQnTranslator]\n"
                          "Caption=Choose language\n"
                          "OKBtn.Caption=Take\n"
                          "ESCBtn.Caption=Cancel\n"
                          "Localesview.Columns.Items(0).Caption=Language(Country)\n"
                          "Localesview.Columns.Items(4).Caption=Currency\n");
    startProgram(1031);
    const std::string germanStart = formCaptions(QnTranslator);
    // whenDialogShows is armed before ChooseLanguage, which does not return until the dialog
    // closes.
    const auto choose = [](const QString& lcid) {
        whenDialogShows([lcid](TQnTranslator* form) {
            form->Localesview->selectRow(rowOfLcid(form, lcid));
            form->OKBtn->click();
        });
        ChooseLanguage();
    };
    choose("1033");
    ASSERT_EQ(CurrentLCID, 1033);
    // Columns without an entry in the English file (LCID, Lng, Charset, Codepage) keep their
    // built-in headers.
    EXPECT_EQ(formCaptions(QnTranslator),
              "Choose language\nTake\nCancel\nLanguage(Country)\nLCID\nLng\nCharset\nCurrency\n"
              "Codepage");
    choose("1031");
    ASSERT_EQ(CurrentLCID, 1031);
    EXPECT_EQ(formCaptions(QnTranslator), germanStart);
    EXPECT_EQ(germanStart.substr(0, germanStart.find('\n')), "Sprachauswahl");
}

// The dialog must open with the row of the language in force already selected.
TEST_F(Localisation, DialogOkTakesTheSelectedRowAndStoresIt) {
    writeLanguage("1031", "[Global]\n");
    writeLanguage("1033", "[Global]\n");
    startProgram();
    whenDialogShows([](TQnTranslator* form) {
        EXPECT_EQ(form->Localesview->currentRow(), rowOfLcid(form, "1031"));
        form->Localesview->selectRow(rowOfLcid(form, "1033"));
        form->OKBtn->click();
    });
    ChooseLanguage();
    EXPECT_EQ(CurrentLCID, 1033);
    EXPECT_EQ(QnTranslator->LangManager->CurrentLang(), "1033");
    EXPECT_TRUE(QnTranslator->isHidden());
    // The test relies on this call to put the chosen language into IniFileName before the file is
    // read.
    ReleaseSettings();
    const QString settings = fromCp1252(testutil::readBytes(IniFileName));
    EXPECT_TRUE(settings.contains("Language=1033")) << settings.toStdString();
}

TEST_F(Localisation, DoubleClickChoosesTheRow) {
    writeLanguage("1031", "[Global]\n");
    writeLanguage("1033", "[Global]\n");
    startProgram();
    whenDialogShows([](TQnTranslator* form) {
        form->Localesview->selectRow(rowOfLcid(form, "1033"));
        emit form->Localesview->cellDoubleClicked(rowOfLcid(form, "1033"), ColSprache);
    });
    // ShowLanguageDialog returns the LCID of the row that was double-clicked, without an OK click.
    EXPECT_EQ(ShowLanguageDialog(QnTranslator), 1033);
}

class CurrentRow : public Localisation, public ::testing::WithParamInterface<qint32> {};

// Runs once with each language as the start language. OK on the preselected row and a cancelled
// dialog must both leave the LCID as it was and write no settings file.
TEST_P(CurrentRow, ChoosingTheCurrentRowOrCancellingChangesAndStoresNothing) {
    const qint32 current = GetParam();
    const QString other = current == 1031 ? "1033" : "1031";
    writeLanguage("1031", "[Global]\n");
    writeLanguage("1033", "[Global]\n");
    startProgram(current);
    int preselected = -1;
    whenDialogShows([&](TQnTranslator* form) {
        preselected = form->Localesview->currentRow();
        form->OKBtn->click();
    });
    ChooseLanguage();
    EXPECT_EQ(preselected, rowOfLcid(QnTranslator, QString::number(current)));
    whenDialogShows([other](TQnTranslator* form) {
        form->Localesview->selectRow(rowOfLcid(form, other));
        form->ESCBtn->click();
    });
    ChooseLanguage();
    // The row the cancelled dialog left selected is not taken the next time.
    whenDialogShows([](TQnTranslator* form) { form->OKBtn->click(); });
    ChooseLanguage();
    EXPECT_EQ(CurrentLCID, current);
    EXPECT_FALSE(QFile::exists(IniFileName));
}

INSTANTIATE_TEST_SUITE_P(Table, CurrentRow, ::testing::Values(1031, 1033),
                         [](const auto& info) { return std::to_string(info.param); });

struct EditedCellCase {
    const char* name;
    QString cell;
    qint32 expected;
};

void PrintTo(const EditedCellCase& c, std::ostream* os) {
    *os << c.name;
}

class EditedLcidCell : public Localisation, public ::testing::WithParamInterface<EditedCellCase> {};

// The LCID is read from the cell's text when OK is clicked. Text that is not a number, or an empty
// cell, leaves the LCID in force, 1031.
TEST_P(EditedLcidCell, TheCellsCurrentTextCounts) {
    writeLanguage("1031", "[Global]\n");
    startProgram();
    const QString cell = GetParam().cell;
    whenDialogShows([cell](TQnTranslator* form) {
        form->Localesview->item(0, ColLCID)->setText(cell);
        form->Localesview->selectRow(0);
        form->OKBtn->click();
    });
    EXPECT_EQ(ShowLanguageDialog(QnTranslator), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, EditedLcidCell,
                         ::testing::Values(EditedCellCase{"Number", "1036", 1036},
                                           EditedCellCase{"NoNumber", "abc", 1031},
                                           EditedCellCase{"Empty", "", 1031}),
                         [](const auto& info) { return std::string(info.param.name); });

// LCID 0 is the native file's row. Choosing it stores Language=0 and sets charset 0, but the 1031
// file stays in force for translations.
TEST_F(Localisation, ChosenLcidWithoutFileIsStoredAllTheSame) {
    writeLanguage("native", "[Global]\nHALLO=Hi\n");
    writeLanguage("1031", "[Global]\nHALLO=Servus\n");
    startProgram();
    whenDialogShows([](TQnTranslator* form) {
        form->Localesview->selectRow(rowOfLcid(form, "0"));
        form->OKBtn->click();
    });
    ChooseLanguage();
    EXPECT_EQ(CurrentLCID, 0);
    EXPECT_EQ(CurrentCharset, 0);
    EXPECT_EQ(TranslateText("Hallo"), "Servus");
    ReleaseSettings();
    EXPECT_TRUE(fromCp1252(testutil::readBytes(IniFileName)).contains("Language=0"));
}

// Qt's own texts (a standard button, the file dialog) as a dialog made now shows them.
struct QtTexts {
    QString cancel;
    QString lookIn;
};

// A non-native file dialog is needed so that its "lookInLabel" child exists. "?" marks a label
// that was not found.
QtTexts qtTextsShown() {
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    const auto* lookIn = files.findChild<QLabel*>("lookInLabel");
    return {buttons.button(QDialogButtonBox::Cancel)->text(), lookIn ? lookIn->text() : "?"};
}

struct QtTextCase {
    const char* name;
    QStringList files; // language files in the languages folder
    qint32 start;      // the start-up's language
    qint32 next;       // then chosen; 0: none
    const char* cancel;
    const char* lookIn;
};

void PrintTo(const QtTextCase& c, std::ostream* os) {
    *os << c.name;
}

class QtOwnTexts : public Localisation, public ::testing::WithParamInterface<QtTextCase> {};

// Qt's texts follow the language file in force, not the LCID. A 2055 file, a start without any
// file and a native file all give German. French without its file keeps German.
TEST_P(QtOwnTexts, FollowTheLanguageFileInForce) {
    for (const QString& language : GetParam().files)
        writeLanguage(language, "[Global]\n");
    startProgram(GetParam().start);
    if (GetParam().next != 0)
        SetLanguage(QnTranslator, GetParam().next);
    const QtTexts shown = qtTextsShown();
    EXPECT_EQ(shown.cancel, GetParam().cancel);
    EXPECT_EQ(shown.lookIn, GetParam().lookIn);
    // Once the program's localisation has ended, Qt speaks English again.
    endProgram();
    EXPECT_EQ(qtTextsShown().cancel, "Cancel");
}

INSTANTIATE_TEST_SUITE_P(
    Table, QtOwnTexts,
    ::testing::Values(
        QtTextCase{"German", {"1031"}, 1031, 0, "Abbrechen", "Suchen in:"},
        QtTextCase{"SwissGermanFile", {"2055"}, 2055, 0, "Abbrechen", "Suchen in:"},
        QtTextCase{"NoLanguageFile", {}, 1031, 0, "Abbrechen", "Suchen in:"},
        QtTextCase{"NativeFile", {"native"}, 0, 0, "Abbrechen", "Suchen in:"},
        QtTextCase{"SwitchedToFrench", {"1031", "1036"}, 1031, 1036, "Annuler", "Voir dans :"},
        QtTextCase{"FrenchWithoutItsFile", {"1031"}, 1031, 1036, "Abbrechen", "Suchen in:"},
        QtTextCase{"SwitchedToEnglish", {"1031", "1033"}, 1031, 1033, "Cancel", "Look in:"},
        // Qt has no Greek texts: its English ones stay, nothing German is left over.
        QtTextCase{"SwitchedToGreek", {"1031", "1032"}, 1031, 1032, "Cancel", "Look in:"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the language form, ChooseLanguage leaves the LCID unchanged and writes no settings file.
TEST_F(Localisation, ChooseLanguageWithoutFormDoesNothing) {
    ASSERT_EQ(QnTranslator, nullptr);
    const qint32 before = CurrentLCID;
    ChooseLanguage();
    EXPECT_EQ(CurrentLCID, before);
    EXPECT_FALSE(QFile::exists(IniFileName));
}

} // namespace
