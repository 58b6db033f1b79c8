/*
 * Checks the locale lookups keyed by Windows LCID: the abbreviated name, the default ANSI code
 * page, the currency symbol, the language name and the charset. One parameterised table covers
 * seven locales, and each row is printed and named by its LCID. Separate tests cover LCID 0 and
 * unknown information types, the code page to charset mapping with its system fallback, and column
 * routines that use only the low 16 bits of an LCID.
 */
#include "klocales.h"
#include "qnlib_translator.h"

#include <gtest/gtest.h>

namespace {

struct LocaleCase {
    qint32 lcid;
    const char* abbreviation;
    qint32 codePage;
    qint32 charset;
    const char* currency;
};

// Prints only the LCID, so a failing row appears in gtest output as, for example, 1049 rather than
// as raw bytes.
void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.lcid;
}

class LocaleTable : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTable, InformationCodePageAndCharset) {
    const LocaleCase& c = GetParam();
    EXPECT_EQ(GetLocaleInfoStr(c.lcid, LOCALE_SABBREVLANGNAME), c.abbreviation);
    EXPECT_EQ(GetLocaleInfoStr(c.lcid, LOCALE_IDEFAULTANSICODEPAGE), QString::number(c.codePage));
    EXPECT_EQ(GetLocaleInfoStr(c.lcid, LOCALE_SCURRENCY), QString::fromUtf8(c.currency));
    EXPECT_FALSE(GetLocaleInfoStr(c.lcid, LOCALE_SLANGUAGE).isEmpty());
    EXPECT_EQ(LocaleToCodePage(c.lcid), c.codePage);
    EXPECT_EQ(LocaleToCharset(c.lcid), c.charset);
}

// The generated names use the LCID, so the instances are called
// Table/LocaleTable.InformationCodePageAndCharset/1031 and so on.
INSTANTIATE_TEST_SUITE_P(Table, LocaleTable,
                         ::testing::Values(LocaleCase{1031, "DEU", 1252, ANSI_CHARSET, "€"},
                                           LocaleCase{1036, "FRA", 1252, ANSI_CHARSET, "€"},
                                           LocaleCase{1049, "RUS", 1251, RUSSIAN_CHARSET, "₽"},
                                           LocaleCase{1045, "PLK", 1250, EASTEUROPE_CHARSET, "zł"},
                                           LocaleCase{1032, "ELL", 1253, GREEK_CHARSET, "€"},
                                           LocaleCase{1041, "JPN", 932, SHIFTJIS_CHARSET, "￥"},
                                           LocaleCase{2057, "ENG", 1252, ANSI_CHARSET, "£"}),
                         [](const auto& info) { return std::to_string(info.param.lcid); });

// LCID 0 and an unknown information type give empty text, while the code page for LCID 0 falls
// back to the system's ANSI code page.
TEST(Locales, UnsupportedLocaleFallsBackToTheSystemCodePage) {
    EXPECT_EQ(GetLocaleInfoStr(0, LOCALE_SLANGUAGE), "");
    EXPECT_EQ(GetLocaleInfoStr(1031, 0x7777), "");
    EXPECT_EQ(LocaleToCodePage(0), SystemAnsiCodePage);
    EXPECT_EQ(LocaleToCharset(0), ANSI_CHARSET);
}

TEST(Locales, UnknownCodePageTakesTheSystemsCharset) {
    EXPECT_EQ(CodePageToCharset(1251), RUSSIAN_CHARSET);
    // Code page 65001 has no charset of its own and maps to whatever charset the system's code
    // page maps to.
    EXPECT_EQ(CodePageToCharset(65001), CodePageToCharset(SystemAnsiCodePage));
}

TEST(Locales, LanguageNameIsLocalised) {
    EXPECT_TRUE(GetLocaleInfoStr(1031, LOCALE_SLANGUAGE).startsWith("Deutsch"));
    EXPECT_TRUE(GetLocaleInfoStr(1036, LOCALE_SLANGUAGE).startsWith("Français"));
}

// The bit 0x00010000 lies above the low word, so 0x00010000 | 1049 is still read as 1049 and gives
// Russian. For LCID 0 these routines give 0 or empty text, not the system fallback that
// LocaleToCodePage uses.
TEST(Locales, ColumnRoutinesUseTheLowWordOfTheLcid) {
    constexpr qint32 SortBitsAbove = 0x00010000;
    EXPECT_EQ(LcidToCharset(nullptr, SortBitsAbove | 1049), RUSSIAN_CHARSET);
    EXPECT_EQ(LcidToCodePage(nullptr, SortBitsAbove | 1049), 1251);
    EXPECT_EQ(LcidToAbbreviation(nullptr, SortBitsAbove | 1031), "DEU");
    EXPECT_EQ(LcidToCharset(nullptr, 0), 0);
    EXPECT_EQ(LcidToCodePage(nullptr, 0), 0);
    EXPECT_EQ(LcidToCurrency(nullptr, 0), "");
    EXPECT_EQ(LcidToLanguageName(nullptr, 0), "");
}

} // namespace
