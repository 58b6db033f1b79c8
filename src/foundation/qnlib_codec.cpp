#include "qnlib_codec.h"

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

} // namespace

QString fromCp1252(const QByteArray& bytes) {
    QString out;
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= kHighFirst && b < kHighFirst + kHighCount && kHighTable[b - kHighFirst] != 0)
            dst[i] = QChar(kHighTable[b - kHighFirst]);
        else
            dst[i] = QChar(b);
    }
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

bool readCp1252File(const QString& fileName, QString& text) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    text = fromCp1252(bytes);
    return true;
}

bool writeCp1252FileAtomic(const QString& fileName, const QString& text) {
    return SaveFileWhole(fileName, toCp1252(text)).Ok;
}
