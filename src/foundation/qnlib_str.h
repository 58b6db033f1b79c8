#pragma once

// String, number and date routines shared by every floor: fixed-point texts with the current
// decimal separator, tolerant number parsing for settings, key names for settings, windows,
// files and language files, field extraction for device answers, and the settings' true/false
// words. "Letters" are the 52 ASCII letters: case-insensitive comparisons and upper-casing
// leave umlauts and other accented characters as they are. Positions count from 1.

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <stdexcept>

// Process-wide number formats; the start-up replaces them with the configured characters.
extern QChar DecimalSeparator;
extern QChar ListSeparator;

// A False/True pair of words used in the settings file.
struct TWordPair {
    QString FalseWord;
    QString TrueWord;
    const QString& operator[](bool value) const { return value ? TrueWord : FalseWord; }
};

// The texts that read as True (case ignored, blanks trimmed).
inline constexpr int TrueWordCount = 14;
extern const std::array<QString, TrueWordCount> TrueWords;

extern TWordPair BoolWords;      // "false", "true"
extern TWordPair LocalBoolWords; // "nein", "ja"
extern TWordPair PassFailWords;  // "fail", "pass"
extern TWordPair ActiveWords;    // "inaktiv", "aktiv"
extern TWordPair OnOffWords;     // "aus", "ein"
// Set by the start-up from "Localized_Boolean": Booleans are then written with LocalBoolWords.
extern bool LocalizedBoolean;
extern QString CsvExtension;
extern qint32 DefaultDecimals;
extern QString DateTimeFormatText;

// Raised by StrToFloatTolerant when the cleaned text is no number.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message);
};

// "hh:mm:ss:zzz" of the time of day, e.g. "07:05:09:042".
QString TimeToStrMs(const QDateTime& Stamp);
// "yyyymmdd" of the date.
QString DateToYYYYMMDD(const QDateTime& Stamp);
// Decimal text of Value padded with leading "0" to Width, or cut to its first Width characters.
QString IntToStrZero(qint32 Value, int Width);
// Text padded with blanks, then cut, to exactly Width characters (0 to 255).
QString PadRight(const QString& Text, int Width);
// 16 characters "0"/"1", bit 0 first.
QString WordToBits(quint16 Value);
bool IsDigit(QChar C);
// Fixed-point text with exactly Digits decimals and the current decimal separator.
QString FloatToFixedText(double Value, qint32 Digits);
QString FloatToFixedTextSep(double Value, qint32 Digits, QChar Separator);
// The character that groups thousands where a display format asks for grouping (a "," before its
// decimal point). The program sets no thousands separator of its own, so it takes the one that
// cannot be read as its decimal separator: "." beside a decimal comma, "," beside any other.
QChar GroupingSeparator(QChar DecimalSeparator);
// Number, a text as FloatToFixedTextSep gives it, with its whole digits in groups of three.
QString GroupThousands(const QString& Number, QChar Group);
// Accepts "." and "," alike and drops characters that cannot belong to a number
// ("12 mV" is 12). Throws EConvertError when nothing numeric is left.
double StrToFloatTolerant(const QString& Text);
// The same without the exception; false when StrToFloatTolerant would throw.
bool TryStrToFloatTolerant(const QString& Text, double& Value);
// True for one of TrueWords (case ignored, blanks and control characters trimmed).
bool IsTrueText(const QString& Text);
// The False/True word for writing a Boolean into the settings file.
QString BoolText(bool Value);
// The Index-th field (from 1) of Text split at Separator; empty when absent.
QString ExtractField(QChar Separator, qint32 Index, const QString& Text);
QString ExtractCommaField(const QString& Text, qint32 Index);
// The integer in comma field Index, 0 when it holds none.
qint32 IntField(const QString& Text, qint32 Index);
// Replacement of the first / every occurrence of Old, found ignoring case. ReplaceAllText
// also replaces occurrences that a replacement forms with the text around it.
QString ReplaceFirstText(const QString& Text, const QString& Old, const QString& New);
QString ReplaceAllText(const QString& Text, const QString& Old, const QString& New);
QString RemoveChar(QChar C, const QString& Text);
// Position of the last folder separator, 0 when there is none.
int LastBackslash(const QString& Text);
// Splits at the last folder separator (Name cut to 30 characters); false and outputs untouched
// when Text holds no separator.
bool SplitPath(const QString& Text, QString& Folder, QString& Name);
// Control characters and unusual 8-bit characters as "<code>" (device traffic traces).
QString EscapeControlChars(const QString& Text);
// The same characters as single blanks (log lines).
QString BlankControlChars(const QString& Text);
// One line of comma-separated values as one value per line (CR LF between them).
QString CsvToLines(const QString& Text);
// Key name from a display text: tags dropped, letters upper-cased, umlauts spelled out.
QString MakeKeyName(const QString& Text);
// Translation key of a text for the language files.
QString MakeTextKey(const QString& Text);

// Helpers of this program's own.

// Upper-cases the ASCII letters only.
QString upperAscii(const QString& text);
// Comparison ignoring the case of ASCII letters (<0, 0, >0 like QString::compare).
int compareTextAscii(QStringView a, QStringView b);
bool sameTextAscii(QStringView a, QStringView b);
// Index (from 0) of needle in text at or after from, ASCII case ignored; -1 when absent.
qsizetype indexOfTextAscii(QStringView text, QStringView needle, qsizetype from = 0);
// Removes blanks and control characters (codes up to 32) at both ends.
QString trimText(const QString& text);
// The integer conversion of the settings file: optional blanks around an optional sign and
// decimal digits, within signed 32 bits. Anything else is rejected.
bool tryStrToInt(const QString& text, qint32& value);
// Shortest general text of a number (up to 15 significant digits) with the current decimal
// separator, e.g. "0,5", "1E20", "INF".
QString floatToGeneralText(double value);
