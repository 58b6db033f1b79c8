/*
 * Tests the text helpers of qnlib_str: time stamps, zero-padded and cut numbers, bit texts, and
 * float formatting and tolerant parsing under the decimal separator that SeparatorScope sets. It
 * also covers integer parsing for the settings file, true words, comma fields, case-insensitive
 * replacement, path splitting, control-character escaping, CSV splitting and key names. Each test
 * builds a table of cases and checks each row. The tests that change the globals LocalizedBoolean
 * and LocalBoolWords save them first and put them back by hand.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>

#include "qnlib_str.h"
#include "testutil.h"

namespace {

using testutil::SeparatorScope;

using testutil::str;

} // namespace

TEST(StrTime, TimeAndDateTexts) {
    const QDateTime stamp(QDate(2024, 3, 7), QTime(7, 5, 9, 42));
    // The milliseconds follow a colon and are padded to three digits, so 42 gives "042".
    EXPECT_EQ(TimeToStrMs(stamp), "07:05:09:042");
    EXPECT_EQ(DateToYYYYMMDD(stamp), "20240307");
    EXPECT_EQ(TimeToStrMs(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999))), "23:59:59:999");
}

// Values shorter than the width are padded with zeros on the left. Longer ones keep their first
// width characters, so 1000 at width 3 gives "100". The sign counts as a character, so -5 gives
// "0-5". A width of zero or less gives an empty text.
TEST(StrNumbers, IntToStrZeroPadsOrCuts) {
    struct Case {
        qint32 value;
        int width;
        QString expected;
    } cases[] = {
        {7, 3, "007"}, {1000, 3, "100"}, {5, 0, ""},     {12345, 3, "123"},
        {42, 2, "42"}, {0, 4, "0000"},   {-5, 3, "0-5"}, {1, -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntToStrZero(c.value, c.width), c.expected) << c.value << " width " << c.width;
}

TEST(StrNumbers, PadRightPadsAndCuts) {
    EXPECT_EQ(PadRight("LOG", 10), "LOG       ");
    EXPECT_EQ(PadRight("ABCDEFGHIJKL", 10), "ABCDEFGHIJ");
    EXPECT_EQ(PadRight("abc", 0), "");
    // Even with a width of 1000, the result holds no more than 255 characters.
    EXPECT_EQ(PadRight("x", 1000).size(), 255);
}

TEST(StrNumbers, WordToBitsStartsWithBitZero) {
    // Character i stands for bit i, so 5 (bits 0 and 2) gives "101" followed by zeros, and 0x8000
    // sets only the last character.
    EXPECT_EQ(WordToBits(5), "1010000000000000");
    EXPECT_EQ(WordToBits(0), QString(16, '0'));
    EXPECT_EQ(WordToBits(0xFFFF), QString(16, '1'));
    EXPECT_EQ(WordToBits(0x8000), "0000000000000001");
}

// Values are rounded to the given number of digits. -0.001 at two digits gives "0,00" without a
// minus sign. The later SeparatorScope('.') shows that the separator is read at each call.
TEST(StrNumbers, FloatToFixedTextUsesTheCurrentSeparator) {
    SeparatorScope comma(',');
    struct Case {
        double value;
        qint32 digits;
        QString expected;
    } cases[] = {
        {1234.5, 1, "1234,5"}, {3.14159, 3, "3,142"}, {12, 0, "12"},          {3.14159, 2, "3,14"},
        {-0.25, 2, "-0,25"},   {-0.001, 2, "0,00"},   {1e6, 2, "1000000,00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToFixedText(c.value, c.digits), c.expected) << c.value;
    // The Sep variant uses its own separator, whatever the current one is.
    EXPECT_EQ(FloatToFixedTextSep(3.14159, 2, '.'), "3.14");
    SeparatorScope dot('.');
    EXPECT_EQ(FloatToFixedText(2.5, 1), "2.5");
}

// Either separator is accepted, blanks around the number are trimmed, and trailing unit text is
// dropped. "1.5e3" reads as 1.53, so the e does not start an exponent. An empty text gives 0.
TEST(StrNumbers, StrToFloatTolerantAcceptsBothSeparatorsAndDropsJunk) {
    SeparatorScope comma(',');
    struct Case {
        QString text;
        double expected;
    } cases[] = {
        {"1.5", 1.5},  {"1,5", 1.5},       {" 3,14 ", 3.14}, {"", 0},
        {"12 mV", 12}, {"-0,25 V", -0.25}, {"1.5e3", 1.53},  {"+7", 7},
        {",5", 0.5},   {"-12", -12},       {"0", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StrToFloatTolerant(c.text), c.expected) << str(c.text);
    // inf and nan are accepted, and "INF" gives a positive value.
    EXPECT_TRUE(std::isinf(StrToFloatTolerant("inf")));
    EXPECT_GT(StrToFloatTolerant("INF"), 0);
    EXPECT_TRUE(std::isnan(StrToFloatTolerant("nan")));
}

// The tests reject a second separator, a lone minus, an inner minus, a blank before inf (blanks
// before digits are accepted) and mixed separators. TryStrToFloatTolerant returns false and leaves
// value at 99.
TEST(StrNumbers, StrToFloatTolerantRejectsWhatIsNoNumber) {
    SeparatorScope comma(',');
    for (const QString text : {"abc", "1.2.3", "-", "5-3", " inf", "1,000.5"}) {
        EXPECT_THROW(StrToFloatTolerant(text), EConvertError) << str(text);
        double value = 99;
        EXPECT_FALSE(TryStrToFloatTolerant(text, value)) << str(text);
        EXPECT_EQ(value, 99) << str(text);
    }
}

// With the dot configured as separator, a comma is still read as the decimal separator.
TEST(StrNumbers, StrToFloatTolerantFollowsAConfiguredDotSeparator) {
    SeparatorScope dot('.');
    EXPECT_DOUBLE_EQ(StrToFloatTolerant("1,25"), 1.25);
    EXPECT_DOUBLE_EQ(StrToFloatTolerant("1.25"), 1.25);
}

// E notation appears for 1e20 and 1.5e-6, but 1e-5 is written out in full. 0.1 + 0.2 gives "0,3",
// so the small binary error is rounded away.
TEST(StrNumbers, GeneralTextIsShortestWithTheSeparator) {
    SeparatorScope comma(',');
    struct Case {
        double value;
        QString expected;
    } cases[] = {
        {0.5, "0,5"},      {0, "0"},           {5000, "5000"},     {-2.25, "-2,25"},
        {1e20, "1E20"},    {1.5e-6, "1,5E-6"}, {0.1 + 0.2, "0,3"}, {123456.789, "123456,789"},
        {1e-5, "0,00001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(floatToGeneralText(c.value), c.expected) << c.value;
    EXPECT_EQ(floatToGeneralText(INFINITY), "INF");
}

// Blanks and tabs around the number are allowed; a blank inside it, a decimal point or a value
// past the qint32 range is not. -2147483647 - 1 is written this way because the literal 2147483648
// does not fit in an int.
TEST(StrNumbers, IntegerConversionOfTheSettingsFile) {
    struct Case {
        QString text;
        bool ok;
        qint32 value;
    } cases[] = {
        {"42", true, 42},
        {"-17", true, -17},
        {"007", true, 7},
        {"  8", true, 8},
        {"+3", true, 3},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {"8 ", true, 8},
        {"\t-8\t", true, -8},
        {"  ", false, 0},
        {"8 8", false, 0},
        {"- 8", false, 0},
        {"-", false, 0},
        {"1.5", false, 0},
    };
    // The value is checked only when tryStrToInt reports success.
    for (const auto& c : cases) {
        qint32 value = 0;
        EXPECT_EQ(tryStrToInt(c.text, value), c.ok) << str(c.text);
        if (c.ok) {
            EXPECT_EQ(value, c.value) << str(c.text);
        }
    }
}

// The text is trimmed, including tabs and CR, and matched without regard to case ("YES"). Only
// whole words match, so "jaa" is rejected. "-1" also counts as true.
TEST(StrWords, IsTrueTextKnowsTheTrueWords) {
    struct Case {
        QString text;
        bool expected;
    } cases[] = {
        {" Ja ", true},    {"i.o.", true},  {"YES", true},     {"-1", true}, {"OK", true},
        {"\tein\r", true}, {"aktiv", true}, {"nein", false},   {"2", false}, {"", false},
        {"jaa", false},    {"wahr", true},  {"falsch", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTrueText(c.text), c.expected) << str(c.text);
}

TEST(StrWords, BoolTextFollowsLocalizedBoolean) {
    const bool saved = LocalizedBoolean;
    LocalizedBoolean = false;
    EXPECT_EQ(BoolText(true), "true");
    EXPECT_EQ(BoolText(false), "false");
    LocalizedBoolean = true;
    EXPECT_EQ(BoolText(true), "ja");
    EXPECT_EQ(BoolText(false), "nein");

    // A true word changed to one that is not a true word no longer reads back as True.
    const TWordPair savedWords = LocalBoolWords;
    // BoolText takes the word from LocalBoolWords, but IsTrueText does not accept "jawohl", so the
    // written word no longer reads back as true.
    LocalBoolWords.TrueWord = "jawohl";
    EXPECT_FALSE(IsTrueText(BoolText(true)));
    LocalBoolWords = savedWords;
    LocalizedBoolean = saved;
}

// Fields count from 1; index 0 or an index past the last field gives an empty text. Blanks stay in
// the field, and quotes get no special treatment, so "\"q,r\"" field 1 gives "\"q".
TEST(StrFields, ExtractFieldCountsFromOne) {
    struct Case {
        QString text;
        qint32 index;
        QString expected;
    } cases[] = {
        {"a,,c", 3, "c"}, {"a,,c", 2, ""},     {"a,,c", 0, ""}, {"a,,c", 4, ""},       {"", 1, ""},
        {"a,b", 1, "a"},  {" x ,y", 1, " x "}, {"a,b,", 3, ""}, {"\"q,r\"", 1, "\"q"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractCommaField(c.text, c.index), c.expected)
            << str(c.text) << " field " << c.index;
    EXPECT_EQ(ExtractField(';', 2, "1;2;3"), "2");
}

// A missing field or one that is not a number gives 0.
TEST(StrFields, IntFieldGivesZeroForNonNumbers) {
    EXPECT_EQ(IntField("10,20,x", 1), 10);
    EXPECT_EQ(IntField("10,20,x", 2), 20);
    EXPECT_EQ(IntField("10,20,x", 3), 0);
    EXPECT_EQ(IntField("10,20,x", 4), 0);
    EXPECT_EQ(IntField("-5,7", 1), -5);
}

TEST(StrReplace, ReplaceIgnoresCase) {
    EXPECT_EQ(ReplaceAllText("aXa", "x", "b"), "aba");
    // An empty search text leaves the text unchanged.
    EXPECT_EQ(ReplaceAllText("aXa", "", "b"), "aXa");
    EXPECT_EQ(ReplaceAllText("a-b-c", "-", ""), "abc");
    EXPECT_EQ(ReplaceFirstText("xAxA", "a", "b"), "xbxA");
    EXPECT_EQ(ReplaceFirstText("xyz", "q", "b"), "xyz");
    // An occurrence formed by a replacement with the text around it is replaced as well.
    EXPECT_EQ(ReplaceAllText("aabb", "ab", ""), "");
    EXPECT_EQ(ReplaceAllText("xaab", "ab", "b"), "xb");
}

TEST(StrReplace, ReplaceAllTextEndsWhenNewHoldsOld) {
    EXPECT_EQ(ReplaceAllText("$X/$x", "$X", "[$X]"), "[$X]/[$X]");
    EXPECT_EQ(ReplaceAllText("ab", "a", "aa"), "aab");
    // Each replacement here forms a new occurrence in front of the inserted text; the chain is
    // cut off after a bounded number of rounds.
    const QString result = ReplaceAllText("aab", "ab", "bbaa");
    EXPECT_TRUE(result.startsWith("bbbbbb"));
    EXPECT_LT(result.size(), 1000);
}

TEST(StrPaths, RemoveCharAndSeparators) {
    EXPECT_EQ(RemoveChar('.', "1.2.3"), "123");
    // The result is 1-based: the last '/' of "/a/b/c" sits at index 4, which gives 5. A text
    // without '/' gives 0.
    EXPECT_EQ(LastBackslash("/a/b/c"), 5);
    EXPECT_EQ(LastBackslash("abc"), 0);
}

TEST(StrPaths, SplitPath) {
    QString folder = "old";
    QString name = "old";
    EXPECT_TRUE(SplitPath("D:/Daten/Serie", folder, name));
    EXPECT_EQ(folder, "D:/Daten");
    EXPECT_EQ(name, "Serie");
    EXPECT_TRUE(SplitPath("D:/Daten/", folder, name));
    EXPECT_EQ(name, "");
    // The name part is cut to 30 characters.
    EXPECT_TRUE(SplitPath("/x/" + QString(40, 'n'), folder, name));
    EXPECT_EQ(name, QString(30, 'n'));
    folder = "keep";
    name = "keep";
    // Without a separator the call returns false and leaves both outputs as they were.
    EXPECT_FALSE(SplitPath("Serie", folder, name));
    EXPECT_EQ(folder, "keep");
    EXPECT_EQ(name, "keep");
}

// CR and LF become their codes in angle brackets or blanks. é and the low quotation mark are
// handled the same way, while umlauts, ß, µ, € and DEL (127) pass through unchanged.
TEST(StrTrace, EscapeAndBlankControlChars) {
    struct Case {
        QString text;
        QString escaped;
        QString blanked;
    } cases[] = {
        {"V\r", "V<13>", "V "},
        {"\r\n", "<13><10>", "  "},
        {"Größe µA", "Größe µA", "Größe µA"},
        {"5 €", "5 €", "5 €"},
        {QString(QChar(127)), QString(QChar(127)), QString(QChar(127))},
        {"é", "<233>", " "},
        {QString(QChar(0x201A)), "<130>", " "}, // the low quotation mark is code 130
        {"ÄÖÜäöüß", "ÄÖÜäöüß", "ÄÖÜäöüß"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeControlChars(c.text), c.escaped) << str(c.text);
        EXPECT_EQ(BlankControlChars(c.text), c.blanked) << str(c.text);
    }
}

// Fields are joined with CRLF, outer quotes are removed, and a comma inside quotes is kept. A
// trailing empty field is dropped, and a text of blanks gives an empty result.
TEST(StrCsv, CsvToLines) {
    struct Case {
        QString line;
        QString expected;
    } cases[] = {
        {"\"a\", \"b,c\"", "a\r\nb,c"}, {"a,b,", "a\r\nb"},
        {"a,b,c", "a\r\nb\r\nc"},       {"  ", ""},
        {"x\",\"y", "x\r\ny"},          {"a\"b,c", "a\"b\r\nc"},
        {"\"a\" ,  \"b\"", "a\r\nb"},   {"single", "single"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvToLines(c.line), c.expected) << str(c.line);
}

// The result is in capitals; umlauts are written out (Ü as UE, ß as SS), HTML tags and separators
// are removed, and a quote becomes '_'. é is dropped. "U < 5 V" keeps only "U", while "x>y" keeps
// both letters.
TEST(StrKeys, MakeKeyName) {
    struct Case {
        QString text;
        QString expected;
    } cases[] = {
        {"Kennlinie <b>Über</b> 1-2", "KENNLINIEUEBER12"},
        {"FoTk470", "FOTK470"},
        {"Mess-Platz", "MESSPLATZ"},
        {"a\"b", "A_B"},
        {"Größe", "GROESSE"},
        {"café_1", "CAF_1"},
        {"U < 5 V", "U"},
        {"x>y", "XY"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeKeyName(c.text), c.expected) << str(c.text);
}

// Symbols become coded groups between underscores, for example "_KL_" for '<' and "_GR_" for '>'.
// A <BR> tag is removed. Some punctuation, such as ",;!#+-=" and quotes, is simply dropped. In
// "x>y<z" the text from '<' on is lost.
TEST(StrKeys, MakeTextKey) {
    struct Case {
        QString text;
        QString expected;
    } cases[] = {
        {"Messung läuft (50%)?", "MESSUNGLAEUFT_KA_50_PR__KZ__FZ_"},
        {"Spannung<BR>zu hoch", "SPANNUNGZUHOCH"},
        {"U < 5 V", "U_KL_5V"},
        {"a > b", "A_GR_B"},
        {"5 € & 3 µA", "5_EUR__UND_3_MUE_A"},
        {"$@[]{}*/", "_DOL__AT__AA__AZ__SA__SZ__AST__DIV_"},
        {"Öl, ß; !#+-='\"\\^|~", "OELSS"},
        {"x>y<z", "X_GR_Y"},
        {"naïve_1", "NAVE_1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeTextKey(c.text), c.expected) << str(c.text);
}

TEST(StrCase, AsciiCaseOnly) {
    // Only ASCII letters change case: ä stays as it is, and ä and Ä do not compare as equal.
    EXPECT_EQ(upperAscii("abcäz"), "ABCäZ");
    EXPECT_TRUE(sameTextAscii(u"Programm", u"PROGRAMM"));
    EXPECT_FALSE(sameTextAscii(u"ä", u"Ä"));
    EXPECT_LT(compareTextAscii(u"abc", u"ABD"), 0);
    EXPECT_EQ(indexOfTextAscii(u"xxAbC", u"abc"), 2);
    EXPECT_EQ(trimText(" \t a b \r\n"), "a b");
    // A no-break space is no blank of the settings file.
    EXPECT_EQ(trimText(QString(QChar(0xA0)) + "a"), QString(QChar(0xA0)) + "a");
}
