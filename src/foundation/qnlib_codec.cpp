#include "qnlib_codec.h"

#include <optional>

#include "safesave.h"

#include <QFile>

namespace {

// Unicode code points of the bytes 0x80..0x9F; 0 marks the five bytes the code page leaves
// undefined, which decode to the control character of the same value.
constexpr char16_t kHighTable[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr int kHighFirst = 0x80;
constexpr int kHighCount = 32;

QChar cp1252Char(unsigned char b) {
    if (b >= kHighFirst && b < kHighFirst + kHighCount && kHighTable[b - kHighFirst] != 0)
        return QChar(kHighTable[b - kHighFirst]);
    return QChar(b);
}

} // namespace

QString fromCp1252(const QByteArray& bytes) {
    QString out;
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = cp1252Char(static_cast<unsigned char>(bytes[i]));
    return out;
}

int cp1252Code(QChar c) {
    const char16_t u = c.unicode();
    if (u < kHighFirst || (u >= kHighFirst + kHighCount && u <= 0xFF))
        return u;
    for (int i = 0; i < kHighCount; ++i) {
        if (kHighTable[i] == u)
            return kHighFirst + i;
    }
    // The undefined bytes decode to their own control characters; keep them reversible.
    if (u >= kHighFirst && u < kHighFirst + kHighCount && kHighTable[u - kHighFirst] == 0)
        return u;
    return -1;
}

QByteArray toCp1252(const QString& text) {
    QByteArray out;
    out.resize(text.size());
    char* dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = cp1252Code(text[i]);
        dst[i] = static_cast<char>(code < 0 ? '?' : code);
    }
    return out;
}

namespace {

// The whole file, or nothing when it cannot be opened or read to its end.
std::optional<QByteArray> readFileBytes(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

bool readCp1252File(const QString& fileName, QString& text) {
    const std::optional<QByteArray> bytes = readFileBytes(fileName);
    if (!bytes)
        return false;
    text = fromCp1252(*bytes);
    return true;
}

bool writeCp1252FileAtomic(const QString& fileName, const QString& text) {
    return SaveFileWhole(fileName, toCp1252(text)).Ok;
}

namespace {

constexpr qsizetype MarkSize = sizeof(Utf8ByteOrderMark) - 1;

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 character at bytes[at] (overlong forms, surrogates and code
// points beyond U+10FFFF are not), or 0 when there is none.
int utf8CharLength(const QByteArray& bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
    const qsizetype left = bytes.size() - at;
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && isContinuation(byte(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(byte(1)) || !isContinuation(byte(2)))
            return 0;
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(byte(1)) || !isContinuation(byte(2)) ||
            !isContinuation(byte(3)))
            return 0;
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// UTF-8 where it is well-formed, Windows-1252 for every other byte: a file that an older program
// extended with 8-bit texts keeps them.
QString fromUtf8Lenient(const QByteArray& bytes) {
    constexpr char32_t LeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    constexpr int ContinuationShift = 6;
    constexpr char32_t ContinuationBits = 0x3F;
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8CharLength(bytes, i);
        if (length == 0) {
            out.append(cp1252Char(static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        char32_t code = static_cast<unsigned char>(bytes[i]) & LeadBits[length];
        for (int k = 1; k < length; ++k)
            code = (code << ContinuationShift) |
                   (static_cast<unsigned char>(bytes[i + k]) & ContinuationBits);
        if (QChar::requiresSurrogates(code)) {
            out.append(QChar(QChar::highSurrogate(code)));
            out.append(QChar(QChar::lowSurrogate(code)));
        } else {
            out.append(QChar(static_cast<char16_t>(code)));
        }
        i += length;
    }
    return out;
}

} // namespace

QString decodeTextFile(const QByteArray& bytes, TTextEncoding& encoding) {
    if (!bytes.startsWith(Utf8ByteOrderMark)) {
        encoding = TTextEncoding::Cp1252;
        return fromCp1252(bytes);
    }
    encoding = TTextEncoding::Utf8Bom;
    return fromUtf8Lenient(bytes.mid(MarkSize));
}

QByteArray encodeTextFile(const QString& text, TTextEncoding encoding) {
    if (encoding == TTextEncoding::Cp1252)
        return toCp1252(text);
    return QByteArray(Utf8ByteOrderMark) + text.toUtf8();
}

TTextEncoding encodingToWrite(const QString& text, TTextEncoding encoding) {
    if (encoding == TTextEncoding::Utf8Bom)
        return TTextEncoding::Utf8Bom;
    for (const QChar c : text) {
        if (cp1252Code(c) < 0)
            return TTextEncoding::Utf8Bom;
    }
    // Windows-1252 text that begins with the mark's three letters would be read back as UTF-8.
    if (text.startsWith(fromCp1252(Utf8ByteOrderMark)))
        return TTextEncoding::Utf8Bom;
    return TTextEncoding::Cp1252;
}

bool readTextFile(const QString& fileName, QString& text, TTextEncoding& encoding) {
    const std::optional<QByteArray> bytes = readFileBytes(fileName);
    if (!bytes)
        return false;
    text = decodeTextFile(*bytes, encoding);
    return true;
}
