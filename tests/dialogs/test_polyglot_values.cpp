/*
 * Tests how values in the language files are decoded from and encoded to their quoted form, and
 * tests a few small string and widget helpers. Decoding is checked against a table of stored forms
 * and expected texts. Encoding is checked two ways: texts that already read back as themselves
 * must stay plain, and every other text must come back unchanged through DecodeQuotedValue as one
 * line with no line breaks. The helper tests cover splitting at a separator, file names without
 * their extension, finding a child widget by name and checking class names up the ancestor chain.
 */
#include "bspolyglotun.h"

#include <QObject>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// One row of the decode table: name is both the printed case and the gtest test name, so it must
// stay a valid identifier.
struct DecodeCase {
    const char* name;
    QString stored;
    QString expected;
};

// Lets gtest print only the case name for a failing row, instead of the raw contents of the
// QString fields.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeQuotedValueTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeQuotedValueTest, DecodesAsStored) {
    EXPECT_EQ(DecodeQuotedValue(GetParam().stored), GetParam().expected);
}

// An unbalanced or stray quote makes the whole result empty. A code with no digits, or one too
// large, gives 0xFF. A code keeps only its low byte: 321 = 256 + 65 gives 'A'. Codes are read as
// Windows-1252, so 128 becomes U+20AC.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeQuotedValueTest,
    ::testing::Values(
        DecodeCase{"QuotedText", "'Hallo Welt'", "Hallo Welt"},
        DecodeCase{"PlainText", "Hallo Welt", "Hallo Welt"},
        DecodeCase{"BlanksKeptInQuotes", "' Fehler '", " Fehler "},
        DecodeCase{"LineBreakCodes", "'Zeile 1'#13#10'Zeile 2'", "Zeile 1\r\nZeile 2"},
        DecodeCase{"DoubledQuote", "'it''s'", "it's"}, DecodeCase{"UnbalancedQuote", "don't", ""},
        DecodeCase{"CodeOutsideQuotes", "Nr #5", QString("Nr ") + QChar(5)},
        DecodeCase{"ShorterThanTwo", "X", ""}, DecodeCase{"Empty", "", ""},
        DecodeCase{"LoneQuoteInsideQuotes", "'a'b'", ""}, DecodeCase{"OnlyTwoQuotes", "''", ""},
        DecodeCase{"CodeWithoutDigitsIs255", "a#", QString("a") + QChar(0xFF)},
        DecodeCase{"CodeOverflowIs255", "#99999999999x", QString(QChar(0xFF)) + "x"},
        DecodeCase{"CodeTakesLowByte", "#321", "A"},
        DecodeCase{"CodeIsWindows1252", "#128", QString(QChar(0x20AC))},
        DecodeCase{"HashInsideQuotesIsText", "'#5'", "#5"},
        DecodeCase{"DoubledQuoteOutsideQuotesAddsNothing", "ab''cd", "abcd"},
        DecodeCase{"QuoteAtLastPositionOpensUnclosed", "ab'", ""},
        DecodeCase{"CodeThenQuotedText", "#65'bc'", "Abc"}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts that decode as themselves are stored exactly as given, without quotes.
TEST(EncodeQuotedValue, TextsThatSurviveStayPlain) {
    for (const QString& text : {QString("Hallo Welt"), QString("Messung läuft (50%)?"),
                                QString("U < 5 V"), QString("ab")})
        EXPECT_EQ(EncodeQuotedValue(text), text) << text.toStdString();
}

// Each of these texts needs quotes or codes: a quote, a '#', a single character, a blank at either
// end, tabs or line breaks.
TEST(EncodeQuotedValue, EveryOtherTextComesBackUnchanged) {
    const QString texts[] = {QString("don't"),
                             QString("Fehler #3"),
                             QString("X"),
                             QString(" Fehler "),
                             QString("Zeile 1\r\nZeile 2"),
                             QString("'"),
                             QString("a'"),
                             QString("\t"),
                             QString("'quoted'"),
                             QString("Ende\n"),
                             QString("\n'¡"),
                             QString("a\r''b")};
    for (const QString& text : texts) {
        const QString stored = EncodeQuotedValue(text);
        EXPECT_EQ(DecodeQuotedValue(stored), text) << stored.toStdString();
        // The stored form is one line that survives the trimming of a loaded line.
        EXPECT_EQ(stored, stored.trimmed()) << stored.toStdString();
        EXPECT_FALSE(stored.contains('\n') || stored.contains('\r'));
    }
}

// The split is at the first separator. Without one, CopyBefore returns the whole text and
// CopyAfter returns an empty string.
TEST(SmallRoutines, CopyBeforeAndAfter) {
    EXPECT_EQ(CopyBefore(".", "Button1.Font.Name"), "Button1");
    EXPECT_EQ(CopyAfter(".", "Button1.Font.Name"), "Font.Name");
    EXPECT_EQ(CopyBefore(".", "Caption"), "Caption");
    EXPECT_EQ(CopyAfter(".", "Caption"), "");
    EXPECT_EQ(CopyBefore("_", "65432_SOKButton"), "65432");
}

// Only the part after the last dot is dropped. A name with no dot at all gives an empty string,
// not the name.
TEST(SmallRoutines, FileNameWithoutExt) {
    EXPECT_EQ(FileNameWithoutExt("/lang/1031.lng"), "1031");
    EXPECT_EQ(FileNameWithoutExt("native.lng"), "native");
    EXPECT_EQ(FileNameWithoutExt("/lang/a.b.lng"), "a.b");
    EXPECT_EQ(FileNameWithoutExt("/lang/README"), "");
}

// Names are compared without regard to case, and only direct children are searched, so the
// grandchild is found only from its own parent.
TEST(SmallRoutines, FindChildControlIgnoresCaseAndLooksOneLevelDeep) {
    QWidget parent;
    auto* child = new QWidget(&parent);
    child->setObjectName("Panel1");
    auto* grandChild = new QWidget(child);
    grandChild->setObjectName("Label3");
    EXPECT_EQ(FindChildControl(&parent, "panel1"), child);
    EXPECT_EQ(FindChildControl(&parent, "Label3"), nullptr);
    EXPECT_EQ(FindChildControl(child, "LABEL3"), grandChild);
}

// The class-name match ignores case and covers the whole ancestor chain up to QObject.
TEST(SmallRoutines, InheritsFromClassNameWalksAncestors) {
    QWidget widget;
    EXPECT_TRUE(InheritsFromClassName(&widget, "qobject"));
    EXPECT_TRUE(InheritsFromClassName(&widget, "QWidget"));
    EXPECT_FALSE(InheritsFromClassName(&widget, "TIWForm"));
}

} // namespace
