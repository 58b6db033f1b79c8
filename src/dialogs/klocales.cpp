/*
 * Answers locale questions by Windows locale identifier from one constant table, and maps code
 * pages to font character sets through a second one. FindLocale searches the locale table for an
 * identifier; GetLocaleInfoStr then either reads a field of the found entry or builds a QLocale
 * from its language, script and territory for names and the currency symbol. LocaleToCodePage and
 * CodePageToCharset chain these lookups, falling back first to SystemAnsiCodePage and then to
 * DEFAULT_CHARSET. Both tables are fixed, so the functions share no changing state and may be
 * called in any order.
 */
#include "klocales.h"

#include <algorithm>

// The text is stored as UTF-8 in the std::runtime_error, so what() carries it and Message() turns
// it back into a QString.
ELocalesError::ELocalesError(const QString& Message) : std::runtime_error(Message.toStdString()) {}

QString ELocalesError::Message() const {
    return QString::fromStdString(what());
}

namespace {

using L = QLocale;

// The locales of the languages the chart texts know, plus the German-speaking neighbours and a
// few more the labs meet. Code pages are the Windows defaults of each locale.
const QList<TLocaleEntry> localeTable = {
    {1025, L::Arabic, L::AnyScript, L::SaudiArabia, "ARA", 1256},
    {1026, L::Bulgarian, L::AnyScript, L::Bulgaria, "BGR", 1251},
    {1027, L::Catalan, L::AnyScript, L::Spain, "CAT", 1252},
    {1028, L::Chinese, L::TraditionalHanScript, L::Taiwan, "CHT", 950},
    {1029, L::Czech, L::AnyScript, L::CzechRepublic, "CSY", 1250},
    {1030, L::Danish, L::AnyScript, L::Denmark, "DAN", 1252},
    {1031, L::German, L::AnyScript, L::Germany, "DEU", 1252},
    {1032, L::Greek, L::AnyScript, L::Greece, "ELL", 1253},
    {1033, L::English, L::AnyScript, L::UnitedStates, "ENU", 1252},
    {1034, L::Spanish, L::AnyScript, L::Spain, "ESP", 1252},
    {1035, L::Finnish, L::AnyScript, L::Finland, "FIN", 1252},
    {1036, L::French, L::AnyScript, L::France, "FRA", 1252},
    {1037, L::Hebrew, L::AnyScript, L::Israel, "HEB", 1255},
    {1038, L::Hungarian, L::AnyScript, L::Hungary, "HUN", 1250},
    {1040, L::Italian, L::AnyScript, L::Italy, "ITA", 1252},
    {1041, L::Japanese, L::AnyScript, L::Japan, "JPN", 932},
    {1042, L::Korean, L::AnyScript, L::SouthKorea, "KOR", 949},
    {1043, L::Dutch, L::AnyScript, L::Netherlands, "NLD", 1252},
    {1044, L::NorwegianBokmal, L::AnyScript, L::Norway, "NOR", 1252},
    {1045, L::Polish, L::AnyScript, L::Poland, "PLK", 1250},
    {1046, L::Portuguese, L::AnyScript, L::Brazil, "PTB", 1252},
    {1048, L::Romanian, L::AnyScript, L::Romania, "ROM", 1250},
    {1049, L::Russian, L::AnyScript, L::Russia, "RUS", 1251},
    {1050, L::Croatian, L::AnyScript, L::Croatia, "HRV", 1250},
    {1051, L::Slovak, L::AnyScript, L::Slovakia, "SKY", 1250},
    {1053, L::Swedish, L::AnyScript, L::Sweden, "SVE", 1252},
    {1054, L::Thai, L::AnyScript, L::Thailand, "THA", 874},
    {1055, L::Turkish, L::AnyScript, L::Turkey, "TRK", 1254},
    {1057, L::Indonesian, L::AnyScript, L::Indonesia, "IND", 1252},
    {1058, L::Ukrainian, L::AnyScript, L::Ukraine, "UKR", 1251},
    {1060, L::Slovenian, L::AnyScript, L::Slovenia, "SLV", 1250},
    {1061, L::Estonian, L::AnyScript, L::Estonia, "ETI", 1257},
    {1062, L::Latvian, L::AnyScript, L::Latvia, "LVI", 1257},
    {1063, L::Lithuanian, L::AnyScript, L::Lithuania, "LTH", 1257},
    {1065, L::Persian, L::AnyScript, L::Iran, "FAR", 1256},
    {1066, L::Vietnamese, L::AnyScript, L::Vietnam, "VIT", 1258},
    {2052, L::Chinese, L::SimplifiedHanScript, L::China, "CHS", 936},
    {2055, L::German, L::AnyScript, L::Switzerland, "DES", 1252},
    {2057, L::English, L::AnyScript, L::UnitedKingdom, "ENG", 1252},
    {2058, L::Spanish, L::AnyScript, L::Mexico, "ESM", 1252},
    {2060, L::French, L::AnyScript, L::Belgium, "FRB", 1252},
    {2064, L::Italian, L::AnyScript, L::Switzerland, "ITS", 1252},
    {2067, L::Dutch, L::AnyScript, L::Belgium, "NLB", 1252},
    {2068, L::NorwegianNynorsk, L::AnyScript, L::Norway, "NON", 1252},
    {2070, L::Portuguese, L::AnyScript, L::Portugal, "PTG", 1252},
    {2074, L::Serbian, L::LatinScript, L::Serbia, "SRL", 1250},
    {3079, L::German, L::AnyScript, L::Austria, "DEA", 1252},
    {3082, L::Spanish, L::AnyScript, L::Spain, "ESN", 1252},
    {3084, L::French, L::AnyScript, L::Canada, "FRC", 1252},
    {3098, L::Serbian, L::CyrillicScript, L::Serbia, "SRB", 1251},
    {4103, L::German, L::AnyScript, L::Luxembourg, "DEL", 1252},
    {4108, L::French, L::AnyScript, L::Switzerland, "FRS", 1252},
    {5127, L::German, L::AnyScript, L::Liechtenstein, "DEC", 1252},
};

// Pairs a code page with the font character set that fits it; charsetOf reads these pairs.
struct CodePageCharset {
    qint32 CodePage;
    qint32 Charset;
};

// 1361 has a character set here although no locale entry names it, so CodePageToCharset(1361)
// still finds it directly.
const CodePageCharset codePageCharsets[] = {
    {874, THAI_CHARSET},     {932, SHIFTJIS_CHARSET},    {936, GB2312_CHARSET},
    {949, HANGEUL_CHARSET},  {950, CHINESEBIG5_CHARSET}, {1250, EASTEUROPE_CHARSET},
    {1251, RUSSIAN_CHARSET}, {1252, ANSI_CHARSET},       {1253, GREEK_CHARSET},
    {1254, TURKISH_CHARSET}, {1255, HEBREW_CHARSET},     {1256, ARABIC_CHARSET},
    {1257, BALTIC_CHARSET},  {1258, VIETNAMESE_CHARSET}, {1361, JOHAB_CHARSET},
};

// -1: the code page has no character set of its own.
qint32 charsetOf(qint32 CodePage) {
    // A linear search in table order; the first entry for a code page wins.
    for (const auto& entry : codePageCharsets)
        if (entry.CodePage == CodePage)
            return entry.Charset;
    return -1;
}

QString languageAndCountry(const TLocaleEntry& entry) {
    // Script and territory narrow the QLocale, so that, for example, the two Serbian entries
    // differ only in their script.
    const QLocale locale(entry.Language, entry.Script, entry.Territory);
    QString language = locale.nativeLanguageName();
    const QString country = locale.nativeTerritoryName();
    // When QLocale has no native name for the language, its English name is used instead.
    if (language.isEmpty())
        language = QLocale::languageToString(entry.Language);
    if (!language.isEmpty())
        language[0] = language[0].toUpper();
    // A language X with a territory Y gives "X (Y)"; with no territory name it gives X alone.
    return country.isEmpty() ? language : language + " (" + country + ")";
}

} // namespace

const QList<TLocaleEntry>& SupportedLocales() {
    return localeTable;
}

// The pointer stays valid for the whole run because it points into the static table, which never
// changes.
const TLocaleEntry* FindLocale(qint32 Locale) {
    auto it = std::find_if(localeTable.begin(), localeTable.end(),
                           [Locale](const TLocaleEntry& e) { return e.LCID == Locale; });
    return it == localeTable.end() ? nullptr : &*it;
}

void GetLocaleInfoStr(qint32 Locale, qint32 LCType, QString& Text) {
    // Clearing the text first makes an unsupported locale, and any kind not handled by the switch,
    // give an empty text.
    Text.clear();
    const TLocaleEntry* entry = FindLocale(Locale);
    if (!entry)
        return;
    switch (LCType) {
    case LOCALE_SLANGUAGE:
        Text = languageAndCountry(*entry);
        break;
    case LOCALE_SABBREVLANGNAME:
        Text = QString::fromLatin1(entry->Abbreviation);
        break;
    case LOCALE_SCURRENCY:
        // Built from the same three fields as the name, so the symbol is the one for that
        // territory; QLocale may give an empty symbol.
        Text = QLocale(entry->Language, entry->Script, entry->Territory).currencySymbol();
        break;
    case LOCALE_IDEFAULTANSICODEPAGE:
        Text = QString::number(entry->AnsiCodePage);
        break;
    default:
        break;
    }
}

QString GetLocaleInfoStr(qint32 Locale, qint32 LCType) {
    QString text;
    GetLocaleInfoStr(Locale, LCType, text);
    return text;
}

qint32 LocaleToCodePage(qint32 Locale) {
    bool ok = false;
    // An unsupported locale gives an empty text, toInt fails, and the system code page is used:
    // FindLocale(9999) is null, the text is "" and the result is 1252.
    const qint32 codePage = GetLocaleInfoStr(Locale, LOCALE_IDEFAULTANSICODEPAGE).toInt(&ok);
    return ok ? codePage : SystemAnsiCodePage;
}

qint32 CodePageToCharset(qint32 CodePage) {
    // For example, 1251 gives RUSSIAN_CHARSET, while 437 is not in the table and takes the
    // character set of the system code page 1252, ANSI_CHARSET.
    qint32 charset = charsetOf(CodePage);
    if (charset < 0)
        charset = charsetOf(SystemAnsiCodePage);
    // DEFAULT_CHARSET is the last resort, used only when the system code page has no character set
    // in the table either.
    return charset < 0 ? DEFAULT_CHARSET : charset;
}

qint32 LocaleToCharset(qint32 Locale) {
    // For example, 1049 gives code page 1251 in the locale table and so RUSSIAN_CHARSET.
    return CodePageToCharset(LocaleToCodePage(Locale));
}
