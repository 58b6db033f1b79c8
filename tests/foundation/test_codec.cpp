/*
 * Tests the Windows-1252 conversions and the text-file helpers built on them. toCp1252, fromCp1252
 * and cp1252Code convert single characters and strings. writeCp1252FileAtomic and readCp1252File
 * store and read whole files. For files an editor may have saved, decodeTextFile reports the
 * encoding it found through its out parameter, encodingToWrite picks the encoding for new text
 * from the text and the stored encoding, and encodeTextFile produces the bytes; the tests chain
 * these three to prove that text reads back whole.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "qnlib_codec.h"
#include "testutil.h"

// Decoding all 256 byte values and encoding them again must give the same bytes, so fromCp1252
// gives each byte a character that toCp1252 maps back, including the bytes Windows-1252 leaves
// undefined.
TEST(Codec, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(toCp1252(fromCp1252(all)), all);
}

// The cases cover both directions for characters whose byte differs from their Unicode value (€, ‰
// and Ÿ lie in 0x80–0x9F) and for ones where the two coincide (Ä, µ).
TEST(Codec, WindowsCharactersMapToTheirCodes) {
    struct Case {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("€"), QByteArray("\x80")}, {QStringLiteral("Ä"), QByteArray("\xC4")},
        {QStringLiteral("µ"), QByteArray("\xB5")}, {QStringLiteral("‰"), QByteArray("\x89")},
        {QStringLiteral("Ÿ"), QByteArray("\x9F")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toCp1252(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(fromCp1252(c.bytes), c.text) << c.text.toStdString();
    }
}

// U+4E2D has no Windows-1252 byte: cp1252Code returns -1 for it, and toCp1252 puts '?' in its
// place while keeping the characters around it.
TEST(Codec, UnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(toCp1252(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
    EXPECT_EQ(cp1252Code(QChar(0x4E2D)), -1);
}

// The old file holds 1000 bytes, far more than the new text, so an exact byte match shows that
// none of the old content is left behind the new text.
TEST(Codec, AtomicWriteReplacesTheWholeFile) {
    QTemporaryDir dir;
    const QString name = dir.filePath("x.ini");
    ASSERT_TRUE(testutil::writeBytes(name, QByteArray(1000, 'z')));
    ASSERT_TRUE(writeCp1252FileAtomic(name, QStringLiteral("Größe=5 €\r\n")));
    EXPECT_EQ(testutil::readBytes(name), QByteArray("Gr\xF6\xDF"
                                                    "e=5 \x80\r\n"));
    QString back;
    ASSERT_TRUE(readCp1252File(name, back));
    EXPECT_EQ(back, QStringLiteral("Größe=5 €\r\n"));
}

TEST(Codec, AtomicWriteIntoAMissingFolderFailsAndReportsIt) {
    QTemporaryDir dir;
    EXPECT_FALSE(writeCp1252FileAtomic(dir.filePath("no/such/folder/x.ini"), "a"));
}

// Files an editor saved: behind the UTF-8 mark the text is UTF-8, without it Windows-1252; a byte
// that belongs to no UTF-8 character is read as Windows-1252 rather than lost.
TEST(Codec, ATextFileIsReadAsItWasStored) {
    // Each case gives the stored bytes, the text they must decode to and the encoding reported.
    // For example, "half a mark" has only two of the three mark bytes, so the file counts as
    // Windows-1252 and those two bytes become ordinary characters.
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
        TTextEncoding encoding;
    } cases[] = {
        {"no mark: Windows-1252",
         "[S]\r\nk=Gr\xF6\xDF"
         "e \x80",
         QStringLiteral("[S]\r\nk=Größe €"), TTextEncoding::Cp1252},
        {"UTF-8 behind the mark",
         "\xEF\xBB\xBF[S]\r\nk=M\xC3\xBCller Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x94\x8C",
         QStringLiteral("[S]\r\nk=Müller Größe € \U0001F50C"), TTextEncoding::Utf8Bom},
        {"the mark alone", "\xEF\xBB\xBF", QString(), TTextEncoding::Utf8Bom},
        {"half a mark is Windows-1252", "\xEF\xBB[S]", QStringLiteral("ï»[S]"),
         TTextEncoding::Cp1252},
        {"an 8-bit text added behind the mark", "\xEF\xBB\xBFk=\xC3\xA4 \xE4\xF6 \x80",
         QStringLiteral("k=ä äö €"), TTextEncoding::Utf8Bom},
        {"a character cut at the end", "\xEF\xBB\xBFk=\xE2\x82", QStringLiteral("k=\u00E2\u201A"),
         TTextEncoding::Utf8Bom},
        {"overlong forms and surrogates are no characters", "\xEF\xBB\xBF\xC0\xAF\xED\xA0\x80",
         QStringLiteral("À¯í\u00A0€"), TTextEncoding::Utf8Bom},
        {"a mark inside the text stays", "\xEF\xBB\xBF\xEF\xBB\xBFk", QStringLiteral("\uFEFFk"),
         TTextEncoding::Utf8Bom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The out parameter is preset to the opposite of the expected encoding, so a passing check
        // proves decodeTextFile set it rather than left it unchanged.
        TTextEncoding encoding =
            c.encoding == TTextEncoding::Cp1252 ? TTextEncoding::Utf8Bom : TTextEncoding::Cp1252;
        EXPECT_EQ(decodeTextFile(c.bytes, encoding), c.text);
        EXPECT_EQ(encoding, c.encoding);
        // Written back the same way, it reads back the same.
        TTextEncoding again = TTextEncoding::Cp1252;
        // Encoding with the reported encoding and decoding again must reproduce both the text and
        // the encoding, including the cases where invalid UTF-8 bytes were read as Windows-1252.
        EXPECT_EQ(decodeTextFile(encodeTextFile(c.text, c.encoding), again), c.text);
        EXPECT_EQ(again, c.encoding);
    }
}

TEST(Codec, ATextFileIsWrittenWithTheMarkOnlyAsUtf8) {
    EXPECT_EQ(encodeTextFile(QStringLiteral("k=Größe €"), TTextEncoding::Utf8Bom),
              QByteArray("\xEF\xBB\xBFk=Gr\xC3\xB6\xC3\x9F"
                         "e \xE2\x82\xAC"));
    EXPECT_EQ(encodeTextFile(QStringLiteral("k=Größe €"), TTextEncoding::Cp1252),
              QByteArray("k=Gr\xF6\xDF"
                         "e \x80"));
}

// A file stays Windows-1252, byte for byte, while every text fits; a text the code page cannot
// hold turns it UTF-8 with the mark, and a UTF-8 file stays UTF-8. Either way it reads back whole.
TEST(Codec, ATextFileIsWrittenSoThatItsTextComesBackWhole) {
    // stored is the encoding the file had, and written is what encodingToWrite must choose for the
    // text.
    struct Case {
        const char* name;
        QString text;
        TTextEncoding stored;
        TTextEncoding written;
    } cases[] = {
        {"Windows-1252 letters only", QStringLiteral("[S]\r\nk=Müller Größe € ‰ µ Ÿ\r\n"),
         TTextEncoding::Cp1252, TTextEncoding::Cp1252},
        {"the undefined bytes' characters", QStringLiteral("k=\u0081\u008D\u008F\u0090\u009D"),
         TTextEncoding::Cp1252, TTextEncoding::Cp1252},
        {"omega", QStringLiteral("[PATH]\r\nDatapath=/x/Daten Ω\r\n"), TTextEncoding::Cp1252,
         TTextEncoding::Utf8Bom},
        {"a Polish L", QStringLiteral("k=Łódź"), TTextEncoding::Cp1252, TTextEncoding::Utf8Bom},
        {"greater or equal", QStringLiteral("k=U ≥ 15 V"), TTextEncoding::Cp1252,
         TTextEncoding::Utf8Bom},
        {"a character beyond 16 bits", QStringLiteral("k=\U0001F50C"), TTextEncoding::Cp1252,
         TTextEncoding::Utf8Bom},
        {"the mark's letters at the start", QStringLiteral("ï»¿[S]"), TTextEncoding::Cp1252,
         TTextEncoding::Utf8Bom},
        {"UTF-8 stays UTF-8", QStringLiteral("[S]\r\nk=Müller\r\n"), TTextEncoding::Utf8Bom,
         TTextEncoding::Utf8Bom},
        {"an empty file", QString(), TTextEncoding::Cp1252, TTextEncoding::Cp1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Example: in "omega", Ω has no Windows-1252 byte, so a file stored as Cp1252 is written
        // Utf8Bom. "the mark's letters at the start" does fit the code page, but its bytes would
        // begin with the mark and read back as UTF-8, so it also needs Utf8Bom.
        const TTextEncoding written = encodingToWrite(c.text, c.stored);
        EXPECT_EQ(written, c.written);
        const QByteArray bytes = encodeTextFile(c.text, written);
        // When the code page is kept, the bytes must equal plain toCp1252 output, with no mark
        // added.
        if (c.written == TTextEncoding::Cp1252) {
            EXPECT_EQ(bytes, toCp1252(c.text));
        }
        // The preset value only matters if decodeTextFile leaves it unchanged; the check below
        // requires it to match the chosen encoding.
        TTextEncoding read = TTextEncoding::Cp1252;
        EXPECT_EQ(decodeTextFile(bytes, read), c.text);
        EXPECT_EQ(read, c.written);
    }
}
