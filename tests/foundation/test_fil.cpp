/*
 * Checks CopyFileLZ, which copies a plain file byte for byte but expands data that starts with the
 * SZDD header. It also checks DeleteFileForced, which removes a file in stages and adds a notice
 * for each stage that fails. szddHeader and szddEncode build compressed input either by hand or
 * with an encoder written here, so the expander is checked against data it did not produce. Folder
 * macros such as $WORK resolve through variables set with SetVariable. The last test pins down how
 * fileAttributes and setFileAttributes map onto write permissions.
 */
#include "test_ini_fixture.h"

#include <QFile>
#include <QRandomGenerator>

namespace {

// The fixed first nine bytes of every compressed input, given with their length so the array takes
// exactly these bytes.
const QByteArray SzddHeaderStart("SZDD\x88\xF0\x27\x33"
                                 "A",
                                 9);

// Builds the 14-byte header: the nine fixed bytes, the byte in missing, then length as four bytes
// lowest first, so a length of 9 gives 09 00 00 00.
QByteArray szddHeader(char missing, quint32 length) {
    QByteArray header = SzddHeaderStart;
    header.append(missing);
    for (int i = 0; i < 4; ++i)
        header.append(static_cast<char>((length >> (8 * i)) & 0xFF));
    return header;
}

// A small greedy LZSS encoder in the old compression tool's format, so the expansion is checked
// against data it has never seen. It models the 4096-byte window that starts filled with
// blanks and is written from position 4080, including matches that overlap what they write.
QByteArray szddEncode(const QByteArray& data) {
    constexpr int window = 4096;
    constexpr int mask = window - 1;
    constexpr int maxMatch = 18;
    constexpr int minMatch = 3;
    // The window starts as all blanks, so a match can copy blanks that were never written; the
    // "blank window" case relies on this.
    QByteArray ring(window, ' ');
    // Writing starts at 4080, 16 bytes before the end, the same position the expander must start
    // from for offsets to agree.
    int pos = window - 16;
    QByteArray out = szddHeader('x', static_cast<quint32>(data.size()));
    qsizetype i = 0;
    while (i < data.size()) {
        // Each group of up to eight items is led by one control byte, filled in once the group is
        // done: a set bit marks a literal, a clear bit a match.
        const qsizetype controlAt = out.size();
        out.append('\0');
        unsigned control = 0;
        for (int bit = 0; bit < 8 && i < data.size(); ++bit) {
            int bestLength = 0;
            int bestOffset = 0;
            // Tries all 4096 window positions and keeps the first one with the longest match, up
            // to 18 bytes, because the length test is strictly greater.
            for (int offset = 0; offset < window; ++offset) {
                int length = 0;
                while (length < maxMatch && i + length < data.size()) {
                    const int index = (offset + length) & mask;
                    // ahead is how far index lies past the write position; below length, the
                    // expander will already have written that byte during this same match, so it
                    // comes from data. Example: after ABC, pos is 4083, so offset 4080 at length 3
                    // reads index 4083, ahead 0, data[i].
                    const int ahead = (index - pos) & mask;
                    const char c = ahead < length ? data[i + ahead] : ring[index];
                    if (c != data[i + length])
                        break;
                    ++length;
                }
                if (length > bestLength) {
                    bestLength = length;
                    bestOffset = offset;
                }
            }
            // Matches shorter than three bytes would take as much room as literals, so they are
            // written as one literal instead.
            if (bestLength >= minMatch) {
                out.append(static_cast<char>(bestOffset & 0xFF));
                // The first byte holds the offset's low eight bits; the second holds its top four
                // bits in the high nibble and length minus 3 below. Offset 4080 with length 6
                // gives F0 F3, the pair in the overlapping-match case.
                out.append(static_cast<char>(((bestOffset >> 4) & 0xF0) | (bestLength - minMatch)));
            } else {
                control |= 1u << bit;
                bestLength = 1;
                out.append(data[i]);
            }
            // Puts the emitted bytes into the window exactly as the expander will, so later
            // offsets point at the same content.
            for (int k = 0; k < bestLength; ++k) {
                ring[pos] = data[i + k];
                pos = (pos + 1) & mask;
            }
            i += bestLength;
        }
        out[controlAt] = static_cast<char>(control);
    }
    return out;
}

} // namespace

using CopyFile = SettingsFixture;

TEST_F(CopyFile, PlainFilesAreCopiedByteForByte) {
    // 200 KiB of random bytes from a fixed seed, so every run copies the same data. The other
    // samples are an empty file, text holding a high byte, and a bare "SZDD" far shorter than a
    // header, which must still come out unchanged.
    QByteArray large(200 * 1024, '\0');
    QRandomGenerator random(47);
    for (char& c : large)
        c = static_cast<char>(random.bounded(256));
    const QByteArray samples[] = {QByteArray(), QByteArray("[S]\r\nk=\x80\r\n"), large,
                                  QByteArray("SZDD")};
    for (const QByteArray& bytes : samples) {
        const QString source = dir.filePath("src.bin");
        const QString dest = dir.filePath("out/dst.bin");
        ASSERT_TRUE(testutil::writeBytes(source, bytes));
        // Runs in every round; mkpath also succeeds when the folder is already there.
        ASSERT_TRUE(QDir().mkpath(dir.filePath("out")));
        EXPECT_TRUE(CopyFileLZ(source, dest)) << bytes.size();
        EXPECT_EQ(testutil::readBytes(dest), bytes) << bytes.size();
    }
}

// Control byte 07 marks three literals and then a match. In the blank case, 02 marks a match
// followed by a literal, and the pair 00 01 decodes to offset 0 with length 1 + 3 = 4.
TEST_F(CopyFile, ExpandsHandAssembledSzddData) {
    struct Case {
        const char* what;
        QByteArray packed;
        QByteArray expected;
    } cases[] = {
        // Three literals, then six bytes from window position 4080 while writing at 4083.
        {"overlapping match",
         szddHeader('t', 9) + QByteArray("\x07"
                                         "ABC\xF0\xF3",
                                         6),
         "ABCABCABC"},
        // Four bytes from the blank-filled window, then a literal.
        {"blank window", szddHeader('t', 5) + QByteArray("\x02\x00\x01X", 4), "    X"},
        {"empty", szddHeader('t', 0), ""},
    };
    for (const auto& c : cases) {
        const QString source = dir.filePath("packed.in_");
        const QString dest = dir.filePath("plain.ini");
        ASSERT_TRUE(testutil::writeBytes(source, c.packed));
        EXPECT_TRUE(CopyFileLZ(source, dest)) << c.what;
        EXPECT_EQ(testutil::readBytes(dest), c.expected) << c.what;
    }
}

TEST_F(CopyFile, ExpandsWhatTheEncoderPacked) {
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "        [PROGRAMM]\r\nKey" + QByteArray::number(i % 17) + "=Größe\r\n";
    const QByteArray packed = szddEncode(text);
    // Less than half the size proves the encoder produced matches, not just literals, so the
    // expander's match path is exercised.
    ASSERT_LT(packed.size(), text.size() / 2);
    const QString source = dir.filePath("update.in_");
    ASSERT_TRUE(testutil::writeBytes(source, packed));
    EXPECT_TRUE(CopyFileLZ(source, dir.filePath("update.ini")));
    EXPECT_EQ(testutil::readBytes(dir.filePath("update.ini")), text);
}

TEST_F(CopyFile, ReplacesAnExistingDestination) {
    const QString dest = dir.filePath("dest.txt");
    ASSERT_TRUE(testutil::writeBytes(dest, "old content that is longer"));
    ASSERT_TRUE(testutil::writeBytes(dir.filePath("src.txt"), "new"));
    EXPECT_TRUE(CopyFileLZ(dir.filePath("src.txt"), dest));
    EXPECT_EQ(testutil::readBytes(dest), "new");
}

TEST_F(CopyFile, FailuresCreateAndChangeNothing) {
    const QString dest = dir.filePath("dest.txt");
    EXPECT_FALSE(CopyFileLZ(dir.filePath("missing"), dest));
    EXPECT_FALSE(QFileInfo::exists(dest));

    // Truncated or foreign compressed data leaves an existing destination as it was.
    ASSERT_TRUE(testutil::writeBytes(dest, "keep"));
    // Three inputs that must fail: a match pair cut off after its first byte, a header promising
    // 100000 bytes with only eight literals behind it, and a header whose ninth byte differs from
    // SzddHeaderStart.
    const QByteArray broken[] = {
        szddHeader('t', 9) + QByteArray("\x07"
                                        "ABC\xF0",
                                        5),
        szddHeader('t', 100000) + QByteArray("\xFF"
                                             "ABCDEFGH",
                                             9),
        QByteArray("SZDD\x88\xF0\x27\x33"
                   "B"
                   "t\x01\x00\x00\x00\xFF"
                   "A",
                   16),
    };
    for (const QByteArray& bytes : broken) {
        ASSERT_TRUE(testutil::writeBytes(dir.filePath("bad.in_"), bytes));
        EXPECT_FALSE(CopyFileLZ(dir.filePath("bad.in_"), dest));
        // Each failed expansion must leave the existing destination exactly as it was.
        EXPECT_EQ(testutil::readBytes(dest), "keep");
    }
    // A destination in a missing folder.
    ASSERT_TRUE(testutil::writeBytes(dir.filePath("src.txt"), "x"));
    EXPECT_FALSE(CopyFileLZ(dir.filePath("src.txt"), dir.filePath("no/such/folder/x")));
}

TEST_F(CopyFile, NamesMayHoldFolderMacros) {
    SetVariable("PATH.Work", dir.path(), true, 0);
    ASSERT_TRUE(testutil::writeBytes(dir.filePath("a.txt"), "macro"));
    // Macro names match in any case: $WORK and $work both resolve to the folder set as PATH.Work.
    EXPECT_TRUE(CopyFileLZ("$WORK/a.txt", "$work/b.txt"));
    EXPECT_EQ(testutil::readBytes(dir.filePath("b.txt")), "macro");
}

using DeleteFile = SettingsFixture;

TEST_F(DeleteFile, APlainFileGoesWithoutNotices) {
    const QString name = dir.filePath("plain.txt");
    ASSERT_TRUE(testutil::writeBytes(name, "x"));
    EXPECT_TRUE(DeleteFileForced(name));
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(DeleteFile, AReadOnlyFileGoesAfterTheFirstNotice) {
    const QString name = dir.filePath("ro.txt");
    ASSERT_TRUE(testutil::writeBytes(name, "x"));
    ASSERT_TRUE(QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // Bit 1 of the attributes shows the read-only state that removing the write permissions
    // produced.
    EXPECT_EQ(fileAttributes(name) & 1, 1);
    EXPECT_TRUE(DeleteFileForced(name));
    EXPECT_FALSE(QFileInfo::exists(name));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0],
              name + "<BR>konnte nicht gelöscht werden:(V1)<BR>Attributs: " + "1000000000000000");
}

// A missing file fails every stage and yields four notices. fileAttributes gives 0xFFFF for a
// missing name, and the first notice shows sixteen ones.
TEST_F(DeleteFile, AMissingFileRunsThroughAllStages) {
    bool asked = false;
    const auto previous = SetDeleteConfirmHandler([&asked](const QString&) {
        asked = true;
        return true;
    });
    const QString name = dir.filePath("missing.txt");
    EXPECT_FALSE(DeleteFileForced(name));
    // Restores the previous handler so this test's handler does not outlive it.
    SetDeleteConfirmHandler(previous);
    EXPECT_FALSE(asked); // nothing to confirm
    ASSERT_EQ(notices.size(), 4);
    EXPECT_EQ(notices[0],
              name + "<BR>konnte nicht gelöscht werden:(V1)<BR>Attributs: " + QString(16, '1'));
    EXPECT_EQ(notices[1],
              name + "<BR>konnte nicht gelöscht werden(V2):<BR>Attributs: " + "0001111111111111");
    EXPECT_TRUE(notices[2].contains(name));
    EXPECT_EQ(notices[3], name + "<BR>konnte nicht gelöscht werden(V3)");
}

TEST_F(DeleteFile, TheLastStageAsksAndADeclineKeepsTheFile) {
    // A folder cannot be deleted as a file: every stage fails.
    const QString name = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(name));
    QStringList asked;
    const auto previous = SetDeleteConfirmHandler([&asked](const QString& file) {
        asked.append(file);
        return false;
    });
    EXPECT_FALSE(DeleteFileForced(name));
    SetDeleteConfirmHandler(previous);
    // Declining stops at three notices, one fewer than when the same folder is confirmed in the
    // next test; the cause notice appears only after a confirmation.
    EXPECT_EQ(asked, QStringList({name}));
    EXPECT_TRUE(QFileInfo(name).isDir());
    ASSERT_EQ(notices.size(), 3);
    EXPECT_TRUE(notices[0].contains("(V1)"));
    EXPECT_TRUE(notices[1].contains("(V2)"));
    EXPECT_EQ(notices[2], name + "<BR>konnte nicht gelöscht werden(V3)");
}

// The last stage names why the file could not go, in German.
TEST_F(DeleteFile, TheLastStageNamesItsCauseInTheOperatorsWords) {
    // A folder cannot be deleted as a file.
    const QString name = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(name));
    const auto previous = SetDeleteConfirmHandler([](const QString&) { return true; });
    EXPECT_FALSE(DeleteFileForced(name));
    SetDeleteConfirmHandler(previous);
    EXPECT_TRUE(QFileInfo(name).isDir());
    // With the confirmation accepted, a fourth notice naming the cause comes third, before the V3
    // notice.
    ASSERT_EQ(notices.size(), 4);
    EXPECT_EQ(notices[2].toStdString(),
              ("Fehler beim Löschen von " + name + "<BR>Ordner statt Datei").toStdString());
}

TEST_F(DeleteFile, NamesMayHoldFolderMacros) {
    SetVariable("PATH.Work", dir.path(), true, 0);
    ASSERT_TRUE(testutil::writeBytes(dir.filePath("m.txt"), "x"));
    EXPECT_TRUE(DeleteFileForced("$WORK/m.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("m.txt")));
}

TEST_F(DeleteFile, ReadOnlyAttributeIsTheWriteBits) {
    const QString name = dir.filePath("attr.txt");
    ASSERT_TRUE(testutil::writeBytes(name, "x"));
    // A plain writable file reports 0x80, a folder 0x10 and a missing name 0xFFFF. Setting 0x01
    // removes the owner's write permission, and 0x00 gives it back.
    EXPECT_EQ(fileAttributes(name), 0x80);
    EXPECT_TRUE(setFileAttributes(name, 0x01));
    EXPECT_EQ(fileAttributes(name), 0x01);
    EXPECT_FALSE(QFile::permissions(name) & QFileDevice::WriteOwner);
    EXPECT_TRUE(setFileAttributes(name, 0x00));
    EXPECT_TRUE(QFile::permissions(name) & QFileDevice::WriteOwner);
    EXPECT_EQ(fileAttributes(dir.path()), 0x10);
    EXPECT_EQ(fileAttributes(dir.filePath("none")), 0xFFFF);
}
