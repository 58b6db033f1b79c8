/*
 * Builds the names, text lines and bytes of curve and image files and writes them. A test gets a
 * folder named after a day, each curve line holds X and Y with the caller's decimal and list
 * separators, and the lines become CRLF-terminated bytes passed through toCp1252. Files are
 * written whole through SaveFileWhole, and failures come back as a cause text in Error rather than
 * an exception.
 */
#include "curvefile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <filesystem>
#include <system_error>

#include "filecause.h"
#include "qnlib_codec.h"
#include "qnlib_str.h"
#include "safesave.h"

namespace {

constexpr int TestNameYearDigits = 4;
constexpr int TestNameDayDigits = 2;
constexpr int SlotNumberDigits = 2;
const QString LineEnd = QStringLiteral("\r\n");
const QString ImageNotEncoded = QStringLiteral("Bild konnte nicht erzeugt werden");

} // namespace

// Year, month and day zero-padded to four, two and two digits, so the names sort by date.
QString TestNameOfDay(const QDate& Day) {
    return IntToStrZero(Day.year(), TestNameYearDigits) +
           IntToStrZero(Day.month(), TestNameDayDigits) +
           IntToStrZero(Day.day(), TestNameDayDigits);
}

QString TestFolderName(const QString& DataFolder, const QString& TestName) {
    return DataFolder + u'/' + MakeKeyName(TestName);
}

// Slot 3 gives the prefix K03, the title follows in parentheses.
QString FamilyCurveName(int Slot, const QString& Title) {
    return u'K' + IntToStrZero(Slot, SlotNumberDigits) + QStringLiteral(" (") + MakeKeyName(Title) +
           u')';
}

// An empty key name from the curve title falls back to the series title.
QString SingleCurveName(const QString& CurveTitle, const QString& SeriesTitle) {
    const QString Name = MakeKeyName(CurveTitle);
    return Name.isEmpty() ? MakeKeyName(SeriesTitle) : Name;
}

QString CurveFileLine(const TCurvePoint& Point, QChar Decimal, QChar List) {
    return FloatToFixedTextSep(Point.X, CurveFileDecimals, Decimal) + List +
           FloatToFixedTextSep(Point.Y, CurveFileDecimals, Decimal);
}

QStringList CurveFileLines(const QVector<TCurvePoint>& Points, QChar Decimal, QChar List) {
    QStringList Lines;
    Lines.reserve(Points.size());
    for (const TCurvePoint& Point : Points)
        Lines.append(CurveFileLine(Point, Decimal, List));
    return Lines;
}

QByteArray TextFileBytes(const QStringList& Lines) {
    QString Text;
    // Every line, the last one included, ends in CR LF.
    for (const QString& Line : Lines)
        Text += Line + LineEnd;
    return toCp1252(Text);
}

bool MakeFolder(const QString& Folder, QString& Error) {
    std::error_code Code;
    // create_directories also creates missing parents and reports no error when the folder exists
    // already.
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(Folder).toStdString()), Code);
    if (Code) {
        // The operator reads the cause in German, never the library's own text.
        Error = FileErrorCause(Code.value());
        return false;
    }
    return true;
}

bool WriteFileWhole(const QString& FileName, const QByteArray& Bytes, QString& Error) {
    const TFileSaveResult Saved = SaveFileWhole(FileName, Bytes);
    if (!Saved.Ok)
        Error = Saved.Cause;
    return Saved.Ok;
}

// The image is encoded in memory first, so a failed encoding writes no file and a good one is
// written in one go.
bool WriteImageWhole(const QString& FileName, const QImage& Image, const char* Format, int Quality,
                     QString& Error) {
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Buffer, Format);
    Writer.setQuality(Quality);
    Writer.setProgressiveScanWrite(false);
    if (!Writer.write(Image)) {
        Error = ImageNotEncoded;
        return false;
    }
    return WriteFileWhole(FileName, Bytes, Error);
}
