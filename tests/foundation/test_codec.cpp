#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "qnlib_codec.h"
#include "testutil.h"

TEST(Codec, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(toCp1252(fromCp1252(all)), all);
}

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

TEST(Codec, UnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(toCp1252(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
    EXPECT_EQ(cp1252Code(QChar(0x4E2D)), -1);
}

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
