#pragma once

// Curve text files and chart images of a test: the test folder, the curve names, the line format
// of a curve file, and writing a file whole or not at all.

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QString>
#include <QVector>

class QImage;

struct TCurvePoint {
    double X = 0.0; // voltage in V
    double Y = 0.0; // current in A
};

// Decimals of the values in a curve file.
inline constexpr int CurveFileDecimals = 3;

// The test name an empty test-name field is given: the day as "yyyymmdd".
QString TestNameOfDay(const QDate& Day);
// DataFolder + "/" + the key name of the test name (upper case, special characters dropped).
QString TestFolderName(const QString& DataFolder, const QString& TestName);
// Name of stored curve Slot: "K03 (UGATE15V)" for slot 3 titled "Ugate = 15 V".
QString FamilyCurveName(int Slot, const QString& Title);
// Name of the one curve of the characteristic points: the key name of the curve title. A title
// without letters or digits would name a file by its extension alone, which hides it, so the
// series' own title names it then.
QString SingleCurveName(const QString& CurveTitle, const QString& SeriesTitle);

// One line of a curve file without its line end: "12,346;1,500" for 12.3456 V and 1.5 A with
// "," as decimal and ";" as list separator.
QString CurveFileLine(const TCurvePoint& Point, QChar Decimal, QChar List);
// The lines of a curve file, one per point in the order given.
QStringList CurveFileLines(const QVector<TCurvePoint>& Points, QChar Decimal, QChar List);
// The bytes of a text file: every line in Windows-1252, each followed by CR LF.
QByteArray TextFileBytes(const QStringList& Lines);

// Creates Folder with its parents; false with the reason in Error when that fails.
bool MakeFolder(const QString& Folder, QString& Error);
// Writes Bytes as the whole content of FileName through the safe save (safesave.h). False with
// the reason in the operator's words in Error; an existing file then keeps its old content. The
// window that saves reports the failure.
bool WriteFileWhole(const QString& FileName, const QByteArray& Bytes, QString& Error);
// The same for an image in Format ("JPEG", "BMP"); Quality applies to JPEG (baseline, not
// progressive).
bool WriteImageWhole(const QString& FileName, const QImage& Image, const char* Format, int Quality,
                     QString& Error);
