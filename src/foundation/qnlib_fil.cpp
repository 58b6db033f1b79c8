/*
 * Deletes files in escalating stages, reporting each failure through a notice handler that can be
 * replaced and, at the last stage, asking through a confirm handler. File attributes are mapped
 * onto permissions: read-only is the absence of owner write permission, and directories are
 * reported from the file info. CopyFileLZ reads a whole source file, expands it when it starts
 * with the SZDD header, and hands the bytes to SaveFileWhole.
 */
#include "qnlib_fil.h"

#include "filecause.h"
#include "qnlib_str.h"
#include "qnlib_vars.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace {

// When this is empty, notices go to standard error.
NoticeHandler noticeHandler;
// When this is empty, the last delete stage goes ahead without asking.
DeleteConfirmHandler confirmHandler;

// fileAttributes ever reports only Directory and ReadOnly, or Normal when neither applies; it
// gives AttrUnknown for a missing file.
constexpr quint16 AttrReadOnly = 0x0001;
constexpr quint16 AttrHidden = 0x0002;
constexpr quint16 AttrSystem = 0x0004;
constexpr quint16 AttrDirectory = 0x0010;
constexpr quint16 AttrNormal = 0x0080;
constexpr quint16 AttrUnknown = 0xFFFF;
// All write bits; setting the read-only attribute clears every one of them.
constexpr QFileDevice::Permissions WriteBits = QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                               QFileDevice::WriteGroup | QFileDevice::WriteOther;

// %1 is the file name and %2 the attribute word as given by WordToBits.
const QString NoticeV1 = QStringLiteral("%1<BR>konnte nicht gelöscht werden:(V1)<BR>Attributs: %2");
const QString NoticeV2 = QStringLiteral("%1<BR>konnte nicht gelöscht werden(V2):<BR>Attributs: %2");
const QString NoticeV3 = QStringLiteral("%1<BR>konnte nicht gelöscht werden(V3)");
const QString NoticeFinalError = QStringLiteral("Fehler beim Löschen von %1<BR>%2");

// The old compression tool's format: magic, mode 'A', the missing last character of the
// name, the expanded length (32 bits, little endian), then LZSS data.
constexpr char SzddMagic[] = {'S', 'Z', 'D', 'D', '\x88', '\xF0', '\x27', '\x33'};
constexpr int SzddMagicSize = sizeof(SzddMagic);
// The mode byte is at offset 8, the expanded length occupies offsets 10 to 13, and the compressed
// data start at offset 14.
constexpr int SzddModeOffset = 8;
constexpr char SzddModeA = 'A';
constexpr int SzddLengthOffset = 10;
constexpr int SzddHeaderSize = 14;
constexpr int LzWindowSize = 4096;
constexpr int LzWindowMask = LzWindowSize - 1;
// Writing into the window starts 16 bytes before its end, at 4080.
constexpr int LzStartPosition = LzWindowSize - 16;
constexpr int LzMinMatch = 3;
// Each control byte announces at most 8 items of at most 18 bytes.
constexpr qint64 LzMaxExpansion = 8 * (0x0F + LzMinMatch);

const QString SourceUnreadable = QStringLiteral("Quelle nicht lesbar");
const QString SourceDamaged = QStringLiteral("komprimierte Quelle beschädigt");

void showNotice(const QString& text) {
    if (noticeHandler) {
        noticeHandler(text);
        return;
    }
    // Without a handler, the text goes to standard error in the local 8-bit encoding.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Only owner write permission is checked.
bool isReadOnly(const QString& fileName) {
    return !(QFile::permissions(fileName) & QFileDevice::WriteOwner);
}

// The plain delete: like the original platform, a read-only file is not deleted.
bool plainDelete(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists() || info.isDir() || isReadOnly(fileName))
        return false;
    return QFile::remove(fileName);
}

// A file shorter than the header, or one without the magic, is copied unchanged.
bool isSzdd(const QByteArray& head) {
    return head.size() >= SzddHeaderSize && head.startsWith(QByteArray(SzddMagic, SzddMagicSize));
}

// Expands SZDD data; false when the mode is unknown or the data end before the announced length.
bool expandSzdd(const QByteArray& in, QByteArray& out) {
    if (in.at(SzddModeOffset) != SzddModeA)
        return false;
    const auto byteAt = [&in](qsizetype i) { return static_cast<unsigned char>(in.at(i)); };
    quint32 expected = 0;
    // Assembles the little-endian length: the bytes 10 27 00 00 give 0x2710, which is 10000.
    for (int i = 3; i >= 0; --i)
        expected = (expected << 8) | byteAt(SzddLengthOffset + i);
    const qint64 payload = in.size() - SzddHeaderSize;
    // Rejects a length the payload could not produce before reserving memory; 100 payload bytes
    // allow at most 14400 expanded bytes.
    if (qint64(expected) > payload * LzMaxExpansion)
        return false;
    out.clear();
    out.reserve(expected);
    // The window starts filled with spaces, so a match made before enough output exists copies
    // spaces.
    QByteArray window(LzWindowSize, ' ');
    int pos = LzStartPosition;
    qsizetype i = SzddHeaderSize;
    const auto put = [&](char c) {
        out.append(c);
        window[pos] = c;
        pos = (pos + 1) & LzWindowMask;
    };
    while (quint32(out.size()) < expected) {
        if (i >= in.size())
            return false;
        const unsigned control = byteAt(i++);
        for (int bit = 0; bit < 8 && quint32(out.size()) < expected; ++bit) {
            // A set bit means one literal byte follows; a clear bit means a two-byte match.
            if (control & (1u << bit)) {
                if (i >= in.size())
                    return false;
                put(in.at(i++));
            } else {
                // A match needs two more bytes.
                if (i + 1 >= in.size())
                    return false;
                const unsigned b1 = byteAt(i++);
                const unsigned b2 = byteAt(i++);
                // With b1 0x34 and b2 0x12, the offset is 0x34 | 0x100 = 308 and the length is 2 +
                // 3 = 5.
                const int offset = int(b1 | ((b2 & 0xF0u) << 4));
                const int length = int(b2 & 0x0Fu) + LzMinMatch;
                // Copies from the window while writing into it, so a match that overlaps the write
                // position repeats the bytes just written.
                for (int k = 0; k < length; ++k)
                    put(window.at((offset + k) & LzWindowMask));
            }
        }
    }
    // A final match can run past the announced length by up to 17 bytes; the surplus is cut off
    // here.
    out.truncate(expected);
    return true;
}

} // namespace

// Returns the previous handler so that a caller can put it back; an empty handler restores output
// to standard error.
NoticeHandler SetNoticeHandler(NoticeHandler handler) {
    NoticeHandler previous = std::move(noticeHandler);
    noticeHandler = std::move(handler);
    return previous;
}

DeleteConfirmHandler SetDeleteConfirmHandler(DeleteConfirmHandler handler) {
    DeleteConfirmHandler previous = std::move(confirmHandler);
    confirmHandler = std::move(handler);
    return previous;
}

quint16 fileAttributes(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists())
        return AttrUnknown;
    quint16 attributes = 0;
    if (info.isDir())
        attributes |= AttrDirectory;
    if (isReadOnly(fileName))
        attributes |= AttrReadOnly;
    // Normal is reported only when no other bit is set.
    return attributes ? attributes : AttrNormal;
}

// Only the read-only bit has an effect: setting it clears all write bits, clearing it grants owner
// and user write permission. Returns false for a missing file.
bool setFileAttributes(const QString& fileName, quint16 attributes) {
    if (!QFileInfo::exists(fileName))
        return false;
    QFileDevice::Permissions permissions = QFile::permissions(fileName);
    if (attributes & AttrReadOnly)
        permissions &= ~WriteBits;
    else
        permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    return QFile::setPermissions(fileName, permissions);
}

// Stage one is the plain delete. Stage two clears the read-only attribute and tries again. Stage
// three, after confirmation, unlinks the file regardless of its permissions. Each failed stage
// shows a notice.
bool DeleteFileForced(const QString& FileName) {
    const QString fileName = ExpandMacros(FileName);
    if (plainDelete(fileName))
        return true;

    quint16 attributes = fileAttributes(fileName);
    showNotice(NoticeV1.arg(fileName, WordToBits(attributes)));
    // Clearing read-only is what lets setFileAttributes restore write permission before the retry.
    attributes &= ~(AttrReadOnly | AttrHidden | AttrSystem);
    setFileAttributes(fileName, attributes);
    if (plainDelete(fileName))
        return true;

    showNotice(NoticeV2.arg(fileName, WordToBits(attributes)));
    // Last stage: the operator confirms, then the file goes whatever its attribute says.
    if (!QFileInfo::exists(fileName)) {
        showNotice(NoticeFinalError.arg(fileName, QStringLiteral("Datei nicht gefunden")));
    } else if (!confirmHandler || confirmHandler(fileName)) {
        // unlink bypasses plainDelete's read-only check.
        if (::unlink(QFile::encodeName(fileName).constData()) == 0)
            return true;
        showNotice(NoticeFinalError.arg(fileName, FileErrorCause(errno)));
    }
    // Shown after every failed last stage, whether the file was missing, the operator declined, or
    // unlink failed.
    showNotice(NoticeV3.arg(fileName));
    return false;
}

bool CopyFileLZ(const QString& Source, const QString& Dest, TFileSaveResult* Result) {
    const QString sourceName = ExpandMacros(Source);
    const QString destName = ExpandMacros(Dest);
    // Stores the result when the caller passed a pointer and returns its Ok flag, so every exit
    // reports the same way.
    const auto done = [Result](const TFileSaveResult& result) {
        if (Result)
            *Result = result;
        return result.Ok;
    };
    QFile source(sourceName);
    // A directory is rejected before opening, as an unreadable source.
    if (QFileInfo(sourceName).isDir() || !source.open(QIODevice::ReadOnly))
        return done(TFileSaveResult::Failed(SourceUnreadable));
    QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return done(TFileSaveResult::Failed(SourceUnreadable));
    // Only data with the SZDD header are expanded; anything else is saved byte for byte.
    if (isSzdd(bytes)) {
        QByteArray expanded;
        if (!expandSzdd(bytes, expanded))
            return done(TFileSaveResult::Failed(SourceDamaged));
        bytes = std::move(expanded);
    }
    // The destination is written through SaveFileWhole, whose result is passed on to the caller.
    return done(SaveFileWhole(destName, bytes));
}
