/*
 * Language handling for the program: a form that lists the languages found in the resource folder
 * with their locale details, text translation through the Global section of the language manager,
 * and switching languages. SetLanguage is the path that changes the language: it records the LCID,
 * points the manager at that language file, swaps Qt's own translators to match the file in force,
 * and sets the charset and the chart text language. StartLocalisationModule makes a core polyglot
 * when none exists, CreateLanguageForm makes the single form kept in QnTranslator, and
 * StopLocalisationModule releases the form, the Qt translators and the core.
 * InstallLocalisationModule registers these with the module and language hooks.
 */
#include "qnlib_translator.h"

#include "bspolyglotun.h"
#include "dialog_pictures.h"
#include "klocales.h"
#include "qninit.h"
#include "qnlib_ini.h"
#include "qnlib_modules.h"
#include "qnlib_str.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTranslator>
#include <QVBoxLayout>

#include <memory>
#include <vector>

// The single language form; null before CreateLanguageForm and after it is destroyed.
TQnTranslator* QnTranslator = nullptr;
// The LCID in force; 0 until a language is set, and 0 again when the native row is chosen.
qint32 CurrentLCID = 0;
qint32 CurrentCharset = ANSI_CHARSET;

namespace {

// Settings key of the language to start with.
const QString LanguageSection = QStringLiteral("PROGRAMM");
const QString LanguageKey = QStringLiteral("Language");

const QString GlobalSection = QStringLiteral("Global");

// The folder and language the window definition gives its manager, before FormCreate moves
// the folder to the resource folder. Spelled like the shipped folder, since letter case counts
// here: a folder that is not found would drop the language in force.
const QString StoredLangsDir = QStringLiteral("Resource/");
// The same number as GermanLCID, as text.
const QString StoredCurrentLang = QStringLiteral("1031");
// Where the core looks before the language form exists (relative to the working folder).
const QString CoreStartLangsDir = QStringLiteral("./Resource/");
const QString CoreStartLang = QStringLiteral("1031");

constexpr qint32 GermanLCID = 1031;
// Only the low 16 bits pick a locale here: 0x10407 & 0xFFFF gives 0x0407, which is 1031.
constexpr qint32 LowWordMask = 0xFFFF;
// LCID % 1024 gives the primary language number that the chart table is keyed by.
constexpr qint32 PrimaryLanguageModulus = 1024;

const QString NativeLanguage = QStringLiteral("native");
const QString NativeRowName = QStringLiteral("Native");

constexpr int FormWidth = 504;
constexpr int FormHeight = 242;
constexpr int FormFontPixels = 11;
constexpr int GridFontPixels = 11;
const QString FormFontName = QStringLiteral("MS Sans Serif");
const QString GridFontName = QStringLiteral("Tahoma");
// Widths per column, in header order; the last column also stretches.
constexpr int ColumnWidths[LocalesColumnCount] = {95, 38, 32, 56, 63, 207};
const char* const ColumnHeaders[LocalesColumnCount] = {"Sprache(Land)", "LCID",    "Lng",
                                                       "Charset",       "Währung", "Codepage"};

// One chart language: the primary number P it matches, its name, the Qt language and script for
// it, and a TreeEditorTexts flag passed on unchanged.
struct ChartLanguageRow {
    qint32 P;
    const char* Language;
    QLocale::Language QtLanguage;
    QLocale::Script QtScript;
    bool TreeEditorTexts;
};

const ChartLanguageRow ChartLanguages[] = {
    {1, "Arabic", QLocale::Arabic, QLocale::AnyScript, false},
    {3, "Catalan", QLocale::Catalan, QLocale::AnyScript, true},
    {4, "Chinese (simplified)", QLocale::Chinese, QLocale::SimplifiedHanScript, true},
    {6, "Danish", QLocale::Danish, QLocale::AnyScript, true},
    {8, "Greek", QLocale::Greek, QLocale::AnyScript, false},
    {9, "English", QLocale::English, QLocale::AnyScript, true},
    {10, "Spanish", QLocale::Spanish, QLocale::AnyScript, true},
    {11, "Finnish", QLocale::Finnish, QLocale::AnyScript, false},
    {12, "French", QLocale::French, QLocale::AnyScript, true},
    {13, "Hebrew", QLocale::Hebrew, QLocale::AnyScript, false},
    {14, "Hungarian", QLocale::Hungarian, QLocale::AnyScript, true},
    {16, "Italian", QLocale::Italian, QLocale::AnyScript, true},
    {17, "Japanese", QLocale::Japanese, QLocale::AnyScript, true},
    {18, "Korean", QLocale::Korean, QLocale::AnyScript, false},
    {19, "Dutch", QLocale::Dutch, QLocale::AnyScript, true},
    {20, "Norwegian", QLocale::NorwegianBokmal, QLocale::AnyScript, true},
    {21, "Polish", QLocale::Polish, QLocale::AnyScript, true},
    {22, "Portuguese", QLocale::Portuguese, QLocale::AnyScript, true},
    {24, "Romanian", QLocale::Romanian, QLocale::AnyScript, false},
    {25, "Russian", QLocale::Russian, QLocale::AnyScript, true},
    {26, "Serbian", QLocale::Serbian, QLocale::AnyScript, false},
    {27, "Slovak", QLocale::Slovak, QLocale::AnyScript, false},
    {29, "Swedish", QLocale::Swedish, QLocale::AnyScript, true},
    {31, "Turkish", QLocale::Turkish, QLocale::AnyScript, true},
    {33, "Indonesian", QLocale::Indonesian, QLocale::AnyScript, false},
    {34, "Ukrainian", QLocale::Ukrainian, QLocale::AnyScript, false},
    {36, "Slovenian", QLocale::Slovenian, QLocale::AnyScript, true},
    {41, "Farsi", QLocale::Persian, QLocale::AnyScript, false},
};

// German until the first SetLanguage.
TChartTextLanguage currentChartLanguage = ChartTextLanguageFor(GermanLCID);

// Holds a core only when StartLocalisationModule made one; released in StopLocalisationModule.
std::unique_ptr<TbsCorePolyglot> moduleCore;

// Qt's own texts (standard buttons, file dialog, print preview, port errors), in the catalogues
// of the Qt modules the program uses.
const char* const QtCatalogues[] = {"qtbase", "qtserialport"};
const QString QtCatalogueSeparator = QStringLiteral("_");
// Owns the installed Qt translators; destroying one takes it out of the application.
std::vector<std::unique_ptr<QTranslator>> qtTranslators;
QString qtTranslationsLocale; // name of the locale they were loaded for

const TLocaleEntry* supportedLocale(qint32 LCID) {
    // Looked up by the low word only.
    return FindLocale(LCID & LowWordMask);
}

void setCell(QTableWidget* grid, int row, int column, const QString& text) {
    grid->setItem(row, column, new QTableWidgetItem(text));
}

// The language of the language file in force; without a file of a known language the program
// speaks its own German.
QLocale languageFileLocale() {
    TbsCorePolyglot* core = TbsCorePolyglot::GetCorePolyglot();
    bool isNumber = false;
    // The language file's name without extension is read as an LCID, so a file named 1031 gives
    // 1031; a name that is no number, an unknown LCID or no core falls back to German.
    const qint32 lcid = core ? FileNameWithoutExt(core->LangFileName()).toInt(&isNumber) : 0;
    const TLocaleEntry* entry = isNumber ? supportedLocale(lcid) : nullptr;
    if (!entry)
        entry = supportedLocale(GermanLCID);
    return QLocale(entry->Language, entry->Script, entry->Territory);
}

// Qt's own texts follow the language file: the translators of the last language give way to
// those of the new one. A language Qt has no translation for keeps Qt's English texts.
void loadQtTranslations() {
    if (!QCoreApplication::instance())
        return;
    const QLocale locale = languageFileLocale();
    // Nothing is reloaded while the locale is unchanged and translators are in place; when none
    // loaded last time, the next call tries again.
    if (locale.name() == qtTranslationsLocale && !qtTranslators.empty())
        return;
    qtTranslators.clear(); // a translator leaves the application when it is destroyed
    qtTranslationsLocale = locale.name();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : QtCatalogues) {
        auto translator = std::make_unique<QTranslator>();
        // load looks in Qt's translations folder for files named from the catalogue, "_" and the
        // locale's names. A translator is kept only if it both loaded and installed, so a missing
        // catalogue is skipped without affecting the other.
        if (translator->load(locale, QString::fromLatin1(catalogue), QtCatalogueSeparator,
                             folder) &&
            QCoreApplication::installTranslator(translator.get()))
            qtTranslators.push_back(std::move(translator));
    }
}

void unloadQtTranslations() {
    qtTranslators.clear();
    // Clearing the name forces a full load next time.
    qtTranslationsLocale.clear();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Chart text language

TChartTextLanguage ChartTextLanguageFor(qint32 LCID) {
    TChartTextLanguage result;
    // 1031 % 1024 = 7, which no row lists, so Language stays "German" and the Qt fields keep their
    // defaults; 1033 gives 9, the English row.
    result.PrimaryLanguage = LCID % PrimaryLanguageModulus;
    result.Language = QStringLiteral("German");
    // The loop does not stop at a match, but the P values are distinct, so at most one row
    // applies.
    for (const auto& row : ChartLanguages)
        if (row.P == result.PrimaryLanguage) {
            result.Language = QString::fromLatin1(row.Language);
            result.QtLanguage = row.QtLanguage;
            result.QtScript = row.QtScript;
            result.TreeEditorTexts = row.TreeEditorTexts;
        }
    return result;
}

TChartTextLanguage CurrentChartTextLanguage() {
    return currentChartLanguage;
}

// ---------------------------------------------------------------------------------------------
// Language form

TQnTranslator::TQnTranslator()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("QnTranslator"));
    setWindowTitle(QStringLiteral("Sprachauswahl"));
    resize(FormWidth, FormHeight);
    QFont formFont(FormFontName);
    formFont.setPixelSize(FormFontPixels);
    setFont(formFont);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setIcon(ButtonPicture(ButtonPictureKind::Ok));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    ESCBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    ESCBtn->setObjectName(QStringLiteral("ESCBtn"));
    ESCBtn->setIcon(ButtonPicture(ButtonPictureKind::Cancel));
    connect(ESCBtn, &QPushButton::clicked, this, &QDialog::reject);

    Localesview = new QTableWidget(0, LocalesColumnCount, this);
    Localesview->setObjectName(QStringLiteral("Localesview"));
    QStringList headers;
    for (const char* header : ColumnHeaders)
        headers << QString::fromUtf8(header);
    Localesview->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < LocalesColumnCount; ++c)
        Localesview->setColumnWidth(c, ColumnWidths[c]);
    // The last column takes whatever width is left.
    Localesview->horizontalHeader()->setStretchLastSection(true);
    Localesview->verticalHeader()->hide();
    Localesview->setWordWrap(false);
    // With word wrap off, rows fit their single line of content.
    Localesview->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Localesview->setSelectionBehavior(QAbstractItemView::SelectRows);
    Localesview->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click chooses the row, so editing starts by typing or F2.
    Localesview->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    QFont gridFont(GridFontName);
    gridFont.setPixelSize(GridFontPixels);
    Localesview->setFont(gridFont);
    // A double click accepts the dialog through the OK button.
    connect(Localesview, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { LocalesviewDblClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(ESCBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Localesview);
    layout->addLayout(buttons);

    LangManager = new TbsPolyglotManager(this);
    LangManager->setObjectName(QStringLiteral("LangManager"));
    // The manager gets the stored folder and language only when a core exists; FormCreate then
    // moves the folder to the resource folder.
    if (TbsCorePolyglot::GetCorePolyglot()) {
        LangManager->SetLangsDir(StoredLangsDir);
        LangManager->SetCurrentLang(StoredCurrentLang);
        LangManager->SetTranslateResourceStrings(true);
    }
    Translator = new TbsPolyglotTranslator(this);
    Translator->setObjectName(QStringLiteral("Translator"));
    Translator->SetManager(LangManager);
    // The translator is bound to the manager before FormCreate fills the table.
    Translator->Loaded();
    FormCreate();
}

TQnTranslator::~TQnTranslator() {
    // FormDestroy empties the grid; the global is cleared only while it still points at this form.
    FormDestroy();
    if (QnTranslator == this)
        QnTranslator = nullptr;
}

void TQnTranslator::FormCreate() {
    TbsCorePolyglot* core = TbsCorePolyglot::GetCorePolyglot();
    // Without a core the table stays empty and the dialog offers no language.
    if (!core)
        return;
    // Languages are listed from ResourcePath; every name gets a row, including names that match no
    // locale, which stay blank.
    LangManager->SetLangsDir(ResourcePath + '/');
    const int count = LangManager->LanguagesCount();
    Localesview->clearContents();
    Localesview->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const QString name = LangManager->Languages(row);
        // "native", in any letter case, gets a row with LCID 0, so choosing it sets language 0.
        if (name.compare(NativeLanguage, Qt::CaseInsensitive) == 0) {
            setCell(Localesview, row, ColSprache, NativeRowName);
            setCell(Localesview, row, ColLCID, QStringLiteral("0"));
            continue;
        }
        const TLocaleEntry* locale = nullptr;
        // Names are matched against supported LCIDs as decimal text, e.g. "1031"; if several
        // match, the last one wins.
        for (const TLocaleEntry& entry : SupportedLocales())
            if (QString::number(entry.LCID) == name)
                locale = &entry;
        if (!locale)
            continue;
        const qint32 lcid = locale->LCID;
        // The remaining columns come from the locale tables through the Lcid helpers below.
        setCell(Localesview, row, ColSprache, LcidToLanguageName(this, lcid));
        setCell(Localesview, row, ColLCID, QString::number(lcid));
        setCell(Localesview, row, ColLng, LcidToAbbreviation(this, lcid));
        setCell(Localesview, row, ColCharset, QString::number(LcidToCharset(this, lcid)));
        setCell(Localesview, row, ColWaehrung, LcidToCurrency(this, lcid));
        setCell(Localesview, row, ColCodepage, QString::number(LcidToCodePage(this, lcid)));
    }
}

void TQnTranslator::FormDestroy() {
    Localesview->setRowCount(0);
}

void TQnTranslator::LocalesviewDblClick() {
    // The click emits clicked, which accepts the dialog as OK would.
    OKBtn->click();
}

// ---------------------------------------------------------------------------------------------
// Locale columns

qint32 LcidToCharset(TQnTranslator*, qint32 LCID) {
    // Each helper uses only the LCID's low word and ignores the form; an unsupported LCID gives
    // ANSI_CHARSET here, and empty text or 0 in the others.
    return supportedLocale(LCID) ? LocaleToCharset(LCID & LowWordMask) : qint32(ANSI_CHARSET);
}

QString LcidToLanguageName(TQnTranslator*, qint32 LCID) {
    return supportedLocale(LCID) ? GetLocaleInfoStr(LCID & LowWordMask, LOCALE_SLANGUAGE)
                                 : QString();
}

QString LcidToAbbreviation(TQnTranslator*, qint32 LCID) {
    return supportedLocale(LCID) ? GetLocaleInfoStr(LCID & LowWordMask, LOCALE_SABBREVLANGNAME)
                                 : QString();
}

QString LcidToCurrency(TQnTranslator*, qint32 LCID) {
    return supportedLocale(LCID) ? GetLocaleInfoStr(LCID & LowWordMask, LOCALE_SCURRENCY)
                                 : QString();
}

qint32 LcidToCodePage(TQnTranslator*, qint32 LCID) {
    return supportedLocale(LCID) ? LocaleToCodePage(LCID & LowWordMask) : 0;
}

// ---------------------------------------------------------------------------------------------
// Translation and language

QString TranslateText(const QString& Text, bool AddIfMissing) {
    // Text comes back unchanged while the form, its manager or the core is missing, e.g. before
    // CreateLanguageForm.
    if (Text.isEmpty() || !QnTranslator || !QnTranslator->LangManager ||
        !TbsCorePolyglot::GetCorePolyglot())
        return Text;
    const QString key = MakeTextKey(Text);
    // A text of only dropped characters has no key; a line without one would spoil the file.
    if (key.isEmpty())
        return Text;
    // An entry stored as empty counts as missing and, with AddIfMissing, is written again.
    const QString translated = QnTranslator->LangManager->ReadString(GlobalSection, key, QString());
    if (!translated.isEmpty())
        return translated;
    // Stored so that reading it back gives the text itself (line breaks, apostrophes, "#").
    if (AddIfMissing)
        QnTranslator->LangManager->WriteString(GlobalSection, key, EncodeQuotedValue(Text));
    // Without a translation, the original text is what the caller shows.
    return Text;
}

void SetLanguage(TQnTranslator* Form, qint32 LCID) {
    const qint32 charset = LcidToCharset(Form, LCID);
    // CurrentLCID is set even without a form, as ApplyStartLanguage may call this before the form
    // exists.
    CurrentLCID = LCID;
    // The manager's language is the LCID in decimal, e.g. "1031", which names the language file.
    if (Form && Form->LangManager && TbsCorePolyglot::GetCorePolyglot())
        Form->LangManager->SetCurrentLang(QString::number(LCID));
    // This has to come after the manager switches, since Qt's texts follow the language file in
    // force rather than the LCID.
    loadQtTranslations();
    // Qt fonts carry no character set; the choice is kept for whoever draws 8-bit texts.
    CurrentCharset = charset;
    // The chart language follows the LCID itself: 1031 gives German.
    currentChartLanguage = ChartTextLanguageFor(LCID);
}

qint32 ShowLanguageDialog(TQnTranslator* Form) {
    qint32 result = CurrentLCID;
    if (!Form)
        return result;
    QTableWidget* grid = Form->Localesview;
    // Preselects the row whose LCID cell equals the current LCID; with single selection, the last
    // such row wins.
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem* cell = grid->item(row, ColLCID);
        bool ok = false;
        if (cell && cell->text().trimmed().toInt(&ok) == CurrentLCID && ok)
            grid->selectRow(row);
    }
    // Cancel returns the current LCID, so the caller sees no change.
    if (Form->exec() != QDialog::Accepted)
        return result;
    // The current row counts, not the selection; -1 means none, and the current LCID is kept.
    const int row = grid->currentRow();
    const QTableWidgetItem* cell = row >= 0 ? grid->item(row, ColLCID) : nullptr;
    // An edited cell that holds no number chooses nothing.
    bool ok = false;
    const qint32 chosen = cell ? cell->text().trimmed().toInt(&ok) : 0;
    // The native row gives 0, which is a valid choice.
    return ok ? chosen : result;
}

void ChooseLanguage() {
    if (!QnTranslator)
        return;
    const qint32 old = CurrentLCID;
    const qint32 chosen = ShowLanguageDialog(QnTranslator);
    // An unchanged choice applies nothing and saves nothing.
    if (chosen == old)
        return;
    SetLanguage(QnTranslator, chosen);
    // Saved under PROGRAMM/Language for the next start.
    WriteSettingInteger(LanguageSection, LanguageKey, CurrentLCID);
}

// ---------------------------------------------------------------------------------------------
// Module

void CreateLanguageForm() {
    // Only one form is made; later calls keep it.
    if (!QnTranslator)
        QnTranslator = new TQnTranslator();
}

void ApplyStartLanguage(qint32 LCID) {
    // The form may still be null; SetLanguage then sets the globals, the Qt translators and the
    // chart language only.
    SetLanguage(QnTranslator, LCID);
}

void StartLocalisationModule() {
    // A core that already exists is left alone and is not owned here.
    if (TbsCorePolyglot::GetCorePolyglot())
        return;
    moduleCore = std::make_unique<TbsCorePolyglot>();
    // The folder is relative to the working folder; the language is "1031" until SetLanguage picks
    // another.
    moduleCore->SetLangsDir(CoreStartLangsDir);
    moduleCore->InitLanguage(CoreStartLang);
    moduleCore->Hook().Enable();
    // The start-up's own message boxes already show Qt's buttons in the program's language.
    loadQtTranslations();
}

void StopLocalisationModule() {
    // The form is a widget: it can only go while the application object still exists.
    if (QnTranslator && QCoreApplication::instance())
        delete QnTranslator;
    // If no application object exists any more, the form is left undeleted; the Qt translators go
    // before the core.
    unloadQtTranslations();
    moduleCore.reset(); // the language file is written back when texts were added
}

void InstallLocalisationModule() {
    // The start routine always reports success.
    SetModuleRoutines(ProgramModule::LocalisationCore,
                      ModuleRoutines{[] {
                                         StartLocalisationModule();
                                         return true;
                                     },
                                     [] { StopLocalisationModule(); }});
    // The language hooks make the form and apply the start language.
    SetLanguageHooks(CreateLanguageForm, ApplyStartLanguage);
}
