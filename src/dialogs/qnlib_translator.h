#pragma once

// The program's language: the hidden language form QnTranslator that owns the one localisation
// manager, the translation of texts set in code, and switching and choosing the language.

#include <QDialog>
#include <QLocale>
#include <QString>

class QPushButton;
class QTableWidget;
class TbsPolyglotManager;
class TbsPolyglotTranslator;

// Column order of the language grid.
enum TLocalesColumn {
    ColSprache = 0,
    ColLCID,
    ColLng,
    ColCharset,
    ColWaehrung,
    ColCodepage,
    LocalesColumnCount
};

class TQnTranslator : public QDialog {
    Q_OBJECT
public:
    TQnTranslator();
    ~TQnTranslator() override;

    QPushButton* OKBtn = nullptr;
    QPushButton* ESCBtn = nullptr;
    QTableWidget* Localesview = nullptr;
    TbsPolyglotTranslator* Translator = nullptr;
    TbsPolyglotManager* LangManager = nullptr;

    // Fills the grid with the language files found in the resource folder.
    void FormCreate();
    void FormDestroy();
    void LocalesviewDblClick();
};

// The language form; null until the start-up creates it, never freed while the program runs.
extern TQnTranslator* QnTranslator;
// The LCID in force; set only by SetLanguage.
extern qint32 CurrentLCID;
// The character set that the last SetLanguage chose for the windows' fonts (Qt fonts carry
// none, so this is what the rest of the program can ask for).
extern qint32 CurrentCharset;

// Language of the chart's own texts, chosen by the primary language number of an LCID.
struct TChartTextLanguage {
    qint32 PrimaryLanguage = 0; // LCID mod 1024
    QString Language;           // English name of the chart texts' language
    QLocale::Language QtLanguage = QLocale::German;
    QLocale::Script QtScript = QLocale::AnyScript;
    bool TreeEditorTexts = false; // the chart's tree and editor texts exist in that language
};
TChartTextLanguage ChartTextLanguageFor(qint32 LCID);
// The chart text language that the last SetLanguage chose (German before the first call).
TChartTextLanguage CurrentChartTextLanguage();

// The translation of a text set in code through section "Global" of the current language file;
// a text met for the first time is added to the file (AddIfMissing) ready to be translated.
QString TranslateText(const QString& Text, bool AddIfMissing = true);

// Switches the language of the windows, the fonts' character set and the chart texts. Qt's own
// texts (standard buttons, file dialog, print preview) follow the language file in force, and
// are German without one.
void SetLanguage(TQnTranslator* Form, qint32 LCID);
// Shows the language dialog; a new choice is applied and stored as "Language" in "PROGRAMM".
void ChooseLanguage();
// The LCID chosen in the dialog, or CurrentLCID when it is cancelled.
qint32 ShowLanguageDialog(TQnTranslator* Form);

// Character set of an LCID: that of its locale when known, else 0 (ANSI).
qint32 LcidToCharset(TQnTranslator* Form, qint32 LCID);
// Column texts of the language grid; empty or 0 for a locale the program does not know.
QString LcidToLanguageName(TQnTranslator* Form, qint32 LCID);
QString LcidToAbbreviation(TQnTranslator* Form, qint32 LCID);
QString LcidToCurrency(TQnTranslator* Form, qint32 LCID);
qint32 LcidToCodePage(TQnTranslator* Form, qint32 LCID);

// Creates the language form and applies a language: the start-up's two language steps.
void CreateLanguageForm();
void ApplyStartLanguage(qint32 LCID);

// Registers the localisation core's start-up and shut-down and the start-up's language steps
// with the module order. main() calls it before the modules start.
void InstallLocalisationModule();
// The localisation module's own start-up and shut-down (also used by tests).
void StartLocalisationModule();
void StopLocalisationModule();
