#pragma once

// Locale information by Windows locale identifier (LCID), from a built-in table of the locales
// the program meets, with QLocale for names and currency symbols.

#include <QList>
#include <QLocale>
#include <QString>

#include <stdexcept>

class ELocalesError : public std::runtime_error {
public:
    explicit ELocalesError(const QString& Message);
    QString Message() const;
};

// Kinds of locale information the program asks for.
enum TLocaleInfoType : qint32 {
    LOCALE_SLANGUAGE = 0x0002,            // localised name of the language (and country)
    LOCALE_SABBREVLANGNAME = 0x0003,      // three-letter abbreviation, e.g. "DEU"
    LOCALE_SCURRENCY = 0x0014,            // currency symbol
    LOCALE_IDEFAULTANSICODEPAGE = 0x1004, // default ANSI code page as decimal text
};

// Character-set numbers of the fonts.
enum TCharset : qint32 {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
};

// The program's 8-bit texts are Windows-1252; it stands for the system's ANSI code page.
inline constexpr qint32 SystemAnsiCodePage = 1252;

struct TLocaleEntry {
    qint32 LCID;
    QLocale::Language Language;
    QLocale::Script Script;
    QLocale::Territory Territory;
    const char* Abbreviation; // three letters
    qint32 AnsiCodePage;
};

// The locales the program supports, in LCID order.
const QList<TLocaleEntry>& SupportedLocales();
// The entry of Locale (compared on all 32 bits); null when unsupported.
const TLocaleEntry* FindLocale(qint32 Locale);

// Text of one kind of information for Locale; empty for an unsupported locale or kind.
void GetLocaleInfoStr(qint32 Locale, qint32 LCType, QString& Text);
QString GetLocaleInfoStr(qint32 Locale, qint32 LCType);
// Default ANSI code page of Locale; the system's when the locale names none.
qint32 LocaleToCodePage(qint32 Locale);
// Character set of a code page; that of the system's code page when unknown, else 1.
qint32 CodePageToCharset(qint32 CodePage);
qint32 LocaleToCharset(qint32 Locale);
