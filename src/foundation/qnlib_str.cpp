/*
 * Text and number conversions built on a few process-wide settings. DecimalSeparator and the
 * Boolean word settings are read on every call, so a change made by the start-up takes effect at
 * once. ASCII-only case folding (upperAsciiChar) underlies comparing, searching, replacing and key
 * building, so non-ASCII letters always compare by their exact code. Number output is produced by
 * QString::number with '.', and the chosen separator is swapped in afterwards. Number input maps
 * both '.' and ',' to the current separator before parsing.
 */
#include "qnlib_str.h"

#include "qnlib_codec.h"

#include <algorithm>
#include <cmath>
#include <limits>

// floatToGeneralText, FloatToFixedText and TryStrToFloatTolerant read this value each time they
// run.
QChar DecimalSeparator = QLatin1Char(',');
QChar ListSeparator = QLatin1Char(';');

// The 14 entries fill TrueWordCount exactly. A shorter list would leave empty strings, which
// IsTrueText never matches because it rejects empty input first. They are compared with ASCII case
// ignored, so "ok" and "i.o." match.
const std::array<QString, TrueWordCount> TrueWords = {
    QStringLiteral("yes"),    QStringLiteral("true"),  QStringLiteral("ja"),
    QStringLiteral("on"),     QStringLiteral("pass"),  QStringLiteral("1"),
    QStringLiteral("-1"),     QStringLiteral("ein"),   QStringLiteral("wahr"),
    QStringLiteral("active"), QStringLiteral("aktiv"), QStringLiteral("IO"),
    QStringLiteral("I.O."),   QStringLiteral("OK")};

// Indexed by bool through TWordPair::operator[]: [false] gives the first word and [true] the
// second.
TWordPair BoolWords{QStringLiteral("false"), QStringLiteral("true")};
TWordPair LocalBoolWords{QStringLiteral("nein"), QStringLiteral("ja")};
TWordPair PassFailWords{QStringLiteral("fail"), QStringLiteral("pass")};
TWordPair ActiveWords{QStringLiteral("inaktiv"), QStringLiteral("aktiv")};
TWordPair OnOffWords{QStringLiteral("aus"), QStringLiteral("ein")};
bool LocalizedBoolean = false;
QString CsvExtension;
qint32 DefaultDecimals = 4;
QString DateTimeFormatText = QStringLiteral("DD.MM.YYYY hh:mm:ss");

EConvertError::EConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

constexpr QChar FolderSeparator = QLatin1Char('/');
// Larger widths requested from PadRight are clamped to this.
constexpr int PadRightMaxWidth = 255;
constexpr int SplitPathNameMax = 30;
constexpr int BitsPerWord = 16;
// ffFixed of the old runtime never printed more than 18 decimals.
constexpr int FixedDigitsMax = 18;
// The number of significant digits in floatToGeneralText, and also the decimal exponent from which
// it switches to E notation.
constexpr int GeneralPrecision = 15;
// Below this magnitude the general format switches to an exponent.
constexpr double GeneralFixedMin = 1e-5;
// Guards ReplaceAllText against replacements that keep forming new occurrences: after this many
// restarts per character of the text the search only goes forward.
constexpr qsizetype ReplaceRestartsPerChar = 4;
// The floor of the ReplaceAllText restart limit, so an empty or short text still gets 64 restarts.
constexpr qsizetype ReplaceRestartsMin = 64;

constexpr int FirstPlainCode = 32;
constexpr int LastPlainCode = 128;                                        // 128 is the euro sign
constexpr int KeptHighCodes[] = {181, 196, 214, 220, 223, 228, 246, 252}; // µ Ä Ö Ü ß ä ö ü

bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// Shifts only 'a'..'z' down by 32; every other code, umlauts included, passes through unchanged.
char16_t upperAsciiChar(char16_t u) {
    return (u >= u'a' && u <= u'z') ? u - (u'a' - u'A') : u;
}

// Every code up to 32 counts as trimmable, including NUL, tab, CR and LF.
bool isBlankOrControl(QChar c) {
    return c.unicode() <= u' ';
}

// Plain 8-bit texts: what EscapeControlChars and BlankControlChars keep as they are.
bool isPlainTraceChar(QChar c) {
    // A character counts as plain when cp1252Code gives 32 to 128 for it, or one of KeptHighCodes.
    const int code = cp1252Code(c);
    if (code >= FirstPlainCode && code <= LastPlainCode)
        return true;
    for (int kept : KeptHighCodes) {
        if (code == kept)
            return true;
    }
    return false;
}

// Shared by FloatToFixedText and FloatToFixedTextSep. It writes with '.' and leaves the separator
// swap to the caller. NaN and the infinities become fixed words whatever digits says.
QString fixedText(double value, qint32 digits) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative digits give 0 decimals; more than 18 give 18.
    const int decimals = std::clamp(digits, 0, FixedDigitsMax);
    QString text = QString::number(value, 'f', decimals);
    // A value that rounds to zero is written without a sign.
    if (text.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('0') && text[i] != QLatin1Char('.')) {
                allZero = false;
                break;
            }
        }
        if (allZero)
            text.remove(0, 1);
    }
    return text;
}

} // namespace

QString upperAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        c = QChar(upperAsciiChar(c.unicode()));
    return out;
}

// Folded units are compared by code. So '_' (95) sorts after every letter, because letters fold to
// 65..90. A text that is a prefix of the other sorts first. TVariableList relies on this order.
int compareTextAscii(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = upperAsciiChar(a[i].unicode());
        const char16_t y = upperAsciiChar(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The length check skips the loop when the texts differ in size.
bool sameTextAscii(QStringView a, QStringView b) {
    return a.size() == b.size() && compareTextAscii(a, b) == 0;
}

// Only the first character is compared before the rest. The loop bound i + n <= size keeps text[i
// + k] in range.
qsizetype indexOfTextAscii(QStringView text, QStringView needle, qsizetype from) {
    if (from < 0)
        from = 0;
    const qsizetype n = needle.size();
    // An empty needle matches at from itself. In a text of length 3, from 3 gives 3 and from 4
    // gives -1.
    if (n == 0)
        return from <= text.size() ? from : -1;
    const char16_t first = upperAsciiChar(needle[0].unicode());
    for (qsizetype i = from; i + n <= text.size(); ++i) {
        if (upperAsciiChar(text[i].unicode()) != first)
            continue;
        qsizetype k = 1;
        while (k < n &&
               upperAsciiChar(text[i + k].unicode()) == upperAsciiChar(needle[k].unicode()))
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

QString trimText(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // A text made only of blanks and control characters gives an empty result.
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool tryStrToInt(const QString& text, qint32& value) {
    // Blanks around the number are taken: an update line "Key=300 // ms" leaves "300 ".
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && isBlankOrControl(text[i]))
        ++i;
    while (end > i && isBlankOrControl(text[end - 1]))
        --end;
    bool negative = false;
    // At most one sign is taken; "+-5" fails at the digit check.
    if (i < end && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= end)
        return false;
    qint64 magnitude = 0;
    // limit is 2147483648, the magnitude of the smallest qint32. It is accepted only after '-', so
    // "-2147483648" parses and "2147483648" fails.
    constexpr qint64 limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    for (; i < end; ++i) {
        const char16_t u = text[i].unicode();
        if (u < u'0' || u > u'9')
            return false;
        magnitude = magnitude * 10 + (u - u'0');
        // Checking after each digit keeps magnitude far from qint64 overflow. A failed call leaves
        // value untouched.
        if (magnitude > limit)
            return false;
    }
    if (!negative && magnitude == limit)
        return false;
    value = static_cast<qint32>(negative ? -magnitude : magnitude);
    return true;
}

QString floatToGeneralText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    QString text;
    const double magnitude = std::fabs(value);
    // The decimal power of the leading digit: 0.5 gives -1, and 1234 gives 3.
    const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    // Values below 1e-5, or with 15 or more whole digits, use E notation; 1e20 has exponent 20.
    if (magnitude < GeneralFixedMin || exponent >= GeneralPrecision) {
        // Mantissa with up to 15 digits and a bare exponent: "1,5E-6", "1E20".
        text = QString::number(value, 'e', GeneralPrecision - 1);
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        QString mantissa = text.left(e);
        // toInt accepts the '+' and the leading zeros of the exponent text, so "e+20" yields 20.
        const int exp = text.mid(e + 1).toInt();
        if (mantissa.contains(QLatin1Char('.'))) {
            while (mantissa.endsWith(QLatin1Char('0')))
                mantissa.chop(1);
            if (mantissa.endsWith(QLatin1Char('.')))
                mantissa.chop(1);
        }
        text = mantissa + QLatin1Char('E') + QString::number(exp);
    } else {
        // The decimals fill up to 15 significant digits: 0.5 (exponent -1) gets 15 and 1234 gets
        // 11. Cutting the trailing zeros then leaves "0.5".
        text = QString::number(value, 'f', std::max(0, GeneralPrecision - 1 - exponent));
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    // At most one '.' can occur, so one swap is enough.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        text[dot] = DecimalSeparator;
    return text;
}

QString TimeToStrMs(const QDateTime& Stamp) {
    return Stamp.time().toString(QStringLiteral("HH:mm:ss:zzz"));
}

QString DateToYYYYMMDD(const QDateTime& Stamp) {
    return Stamp.date().toString(QStringLiteral("yyyyMMdd"));
}

QString IntToStrZero(qint32 Value, int Width) {
    if (Width <= 0)
        return QString();
    QString text = QString::number(Value);
    if (text.size() < Width)
        text.prepend(QString(Width - text.size(), QLatin1Char('0')));
    return text.left(Width);
}

QString PadRight(const QString& Text, int Width) {
    const int width = std::clamp(Width, 0, PadRightMaxWidth);
    // With truncate set, leftJustified both pads and cuts, so the result has exactly width
    // characters.
    return Text.leftJustified(width, QLatin1Char(' '), true);
}

QString WordToBits(quint16 Value) {
    // Bit i lands at index i, so the lowest bit is the leftmost character: 5 gives
    // "1010000000000000".
    QString bits(BitsPerWord, QLatin1Char('0'));
    for (int i = 0; i < BitsPerWord; ++i) {
        if (Value & (1u << i))
            bits[i] = QLatin1Char('1');
    }
    return bits;
}

bool IsDigit(QChar C) {
    return C.unicode() >= u'0' && C.unicode() <= u'9';
}

QString FloatToFixedText(double Value, qint32 Digits) {
    return FloatToFixedTextSep(Value, Digits, DecimalSeparator);
}

QString FloatToFixedTextSep(double Value, qint32 Digits, QChar Separator) {
    QString text = fixedText(Value, Digits);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        text[dot] = Separator;
    return text;
}

QChar GroupingSeparator(QChar DecimalSeparator) {
    return DecimalSeparator == u',' ? QLatin1Char('.') : QLatin1Char(',');
}

// Only the digit run after an optional leading '-' is grouped; decimals stay as they are. For
// "-1234567,5" with '.', end is 8, so the inserts go at 5 and then at 2, giving "-1.234.567,5".
QString GroupThousands(const QString& Number, QChar Group) {
    constexpr qsizetype DigitsPerGroup = 3;
    const qsizetype first = Number.startsWith(u'-') ? 1 : 0;
    qsizetype end = first;
    while (end < Number.size() && IsDigit(Number.at(end)))
        ++end;
    QString grouped = Number;
    // Inserting from right to left keeps the positions still to come from shifting.
    for (qsizetype at = end - DigitsPerGroup; at > first; at -= DigitsPerGroup)
        grouped.insert(at, Group);
    return grouped;
}

// "Inf" and "NaN" are accepted only as the whole text. An empty text counts as 0 and succeeds.
bool TryStrToFloatTolerant(const QString& Text, double& Value) {
    if (sameTextAscii(Text, QStringLiteral("Inf"))) {
        Value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (sameTextAscii(Text, QStringLiteral("NaN"))) {
        Value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (Text.isEmpty()) {
        Value = 0;
        return true;
    }
    // Keep digits and "-", and both "." and "," as the decimal separator.
    QString cleaned;
    cleaned.reserve(Text.size());
    // Every other character is dropped, letters and blanks included. "12 mV" leaves "12", while
    // "1.234,5" leaves two separators and fails below.
    for (QChar c : Text) {
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            cleaned.append(DecimalSeparator);
        else if (IsDigit(c) || c == QLatin1Char('-'))
            cleaned.append(c);
    }
    // The conversion of the current decimal separator: [-]digits[sep digits].
    qsizetype i = 0;
    bool negative = false;
    // Comparing with DecimalSeparator keeps a '-' configured as the separator from being read as a
    // sign.
    if (i < cleaned.size() && cleaned[i] == QLatin1Char('-') && DecimalSeparator != cleaned[i]) {
        negative = true;
        ++i;
    }
    QString plain;
    bool seenDigit = false;
    bool seenSeparator = false;
    for (; i < cleaned.size(); ++i) {
        const QChar c = cleaned[i];
        // A second separator, or a '-' after the start, returns false; "5-3" fails this way.
        if (c == DecimalSeparator && !seenSeparator) {
            seenSeparator = true;
            plain.append(QLatin1Char('.'));
        } else if (IsDigit(c)) {
            seenDigit = true;
            plain.append(c);
        } else {
            return false;
        }
    }
    // A lone sign or separator, such as "-" or ",", has no digit and fails.
    if (!seenDigit)
        return false;
    bool ok = false;
    const double magnitude = plain.toDouble(&ok);
    if (!ok)
        return false;
    Value = negative ? -magnitude : magnitude;
    return true;
}

double StrToFloatTolerant(const QString& Text) {
    double value = 0;
    if (!TryStrToFloatTolerant(Text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Text));
    return value;
}

bool IsTrueText(const QString& Text) {
    const QString word = trimText(Text);
    if (word.isEmpty())
        return false;
    for (const QString& trueWord : TrueWords) {
        if (sameTextAscii(word, trueWord))
            return true;
    }
    return false;
}

QString BoolText(bool Value) {
    return LocalizedBoolean ? LocalBoolWords[Value] : BoolWords[Value];
}

// For "a,b,c", Index 3 skips two separators and returns "c". An empty field between two separators
// also gives an empty text, the same as an absent field.
QString ExtractField(QChar Separator, qint32 Index, const QString& Text) {
    if (Text.isEmpty() || Index < 1)
        return QString();
    qsizetype start = 0;
    for (qint32 field = 1; field < Index; ++field) {
        const qsizetype next = Text.indexOf(Separator, start);
        if (next < 0)
            return QString();
        start = next + 1;
    }
    qsizetype end = Text.indexOf(Separator, start);
    if (end < 0)
        end = Text.size();
    return Text.mid(start, end - start);
}

QString ExtractCommaField(const QString& Text, qint32 Index) {
    return ExtractField(QLatin1Char(','), Index, Text);
}

// Blanks around the field are allowed. An absent, empty or out-of-range field gives 0.
qint32 IntField(const QString& Text, qint32 Index) {
    qint32 value = 0;
    if (!tryStrToInt(ExtractCommaField(Text, Index), value))
        return 0;
    return value;
}

// Case is ignored only when finding Old; New is inserted exactly as given.
QString ReplaceFirstText(const QString& Text, const QString& Old, const QString& New) {
    if (Old.isEmpty())
        return Text;
    const qsizetype at = indexOfTextAscii(Text, Old);
    if (at < 0)
        return Text;
    QString out = Text;
    out.replace(at, Old.size(), New);
    return out;
}

QString ReplaceAllText(const QString& Text, const QString& Old, const QString& New) {
    if (Old.isEmpty())
        return Text;
    // Restarting at the beginning finds occurrences formed across the inserted text. When New
    // holds Old itself that would never end, so the search then goes on after the insertion;
    // the restart limit ends any other chain of ever new occurrences the same way.
    const bool newHoldsOld = indexOfTextAscii(New, Old) >= 0;
    QString out = Text;
    qsizetype from = 0;
    qsizetype restarts = 0;
    // A 10-character text allows 4*10+64 = 104 restarts before the search only moves forward.
    const qsizetype restartLimit = ReplaceRestartsPerChar * Text.size() + ReplaceRestartsMin;
    for (;;) {
        const qsizetype at = indexOfTextAscii(out, Old, from);
        if (at < 0)
            break;
        out.replace(at, Old.size(), New);
        // The restart point lies Old.size()-1 before the insertion, the earliest start of an
        // overlapping occurrence. Replacing "ab" with "b" in "aab" gives "ab" at 0, which is then
        // found again and becomes "b".
        if (newHoldsOld || ++restarts > restartLimit)
            from = at + New.size();
        else
            from = std::max<qsizetype>(0, at - Old.size() + 1);
    }
    return out;
}

QString RemoveChar(QChar C, const QString& Text) {
    QString out = Text;
    // Removes every occurrence of C, matching case exactly.
    out.remove(C);
    return out;
}

int LastBackslash(const QString& Text) {
    // lastIndexOf gives -1 when there is no separator, so +1 yields 0; otherwise the result is the
    // 1-based position of the '/'.
    return static_cast<int>(Text.lastIndexOf(FolderSeparator) + 1);
}

bool SplitPath(const QString& Text, QString& Folder, QString& Name) {
    // Only '/' separates here. A text ending in '/' gives an empty Name.
    const qsizetype at = Text.lastIndexOf(FolderSeparator);
    if (at < 0)
        return false;
    Folder = Text.left(at);
    Name = Text.mid(at + 1, SplitPathNameMax);
    return true;
}

QString EscapeControlChars(const QString& Text) {
    QString out;
    out.reserve(Text.size());
    for (QChar c : Text) {
        if (isPlainTraceChar(c)) {
            out.append(c);
        } else {
            const int code = cp1252Code(c);
            // When cp1252Code gives a negative code, the UTF-16 value is written instead.
            out.append(QLatin1Char('<') + QString::number(code < 0 ? c.unicode() : code) +
                       QLatin1Char('>'));
        }
    }
    return out;
}

QString BlankControlChars(const QString& Text) {
    QString out = Text;
    for (QChar& c : out) {
        if (!isPlainTraceChar(c))
            c = QLatin1Char(' ');
    }
    return out;
}

QString CsvToLines(const QString& Text) {
    static const QString lineBreak = QStringLiteral("\r\n");
    QString line = trimText(Text);
    if (line.isEmpty())
        return QString();
    // The first character decides the treatment. Quoted lines lose blanks next to quotes and
    // switch inside/outside at each quote. Unquoted lines only collapse "," into a plain comma.
    const bool quoted = line[0] == QLatin1Char('"');
    // Repeats until a pass changes nothing, since removing one blank can bring another next to a
    // quote.
    for (;;) {
        const QString before = line;
        if (quoted) {
            line.replace(QStringLiteral("\" "), QStringLiteral("\""));
            line.replace(QStringLiteral(" \""), QStringLiteral("\""));
        } else {
            line.replace(QStringLiteral("\",\""), QStringLiteral(","));
        }
        if (line == before)
            break;
    }
    QString out;
    out.reserve(line.size() + line.size() / 2);
    bool inside = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Quotes are never copied, and commas inside quotes stay as text.
        if (quoted && c == QLatin1Char('"')) {
            inside = !inside;
        } else if (c == QLatin1Char(',') && !inside) {
            // A comma at the very end adds no empty last line: "a,b," gives "a", CR LF, "b".
            if (i + 1 < line.size())
                out.append(lineBreak);
        } else {
            out.append(c);
        }
    }
    return out;
}

namespace {

// Umlauts and sharp s spelled out; empty when c is none of them.
QString spelledUmlaut(QChar c) {
    switch (c.unicode()) {
    case u'Ä':
    case u'ä':
        return QStringLiteral("AE");
    case u'Ö':
    case u'ö':
        return QStringLiteral("OE");
    case u'Ü':
    case u'ü':
        return QStringLiteral("UE");
    case u'ß':
        return QStringLiteral("SS");
    default:
        return QString();
    }
}

bool isKeyChar(QChar c) {
    return isAsciiLetter(c) || IsDigit(c) || c == QLatin1Char('_');
}

// Words that MakeTextKey writes for special characters; empty when the character is dropped.
QString textKeyWord(QChar c) {
    // A character with no word here that is not an umlaut is dropped from the key, for example a
    // blank or '.'.
    switch (c.unicode()) {
    case u'$':
        return QStringLiteral("_DOL_");
    case u'%':
        return QStringLiteral("_PR_");
    case u'&':
        return QStringLiteral("_UND_");
    case u'(':
        return QStringLiteral("_KA_");
    case u')':
        return QStringLiteral("_KZ_");
    case u'*':
        return QStringLiteral("_AST_");
    case u'?':
        return QStringLiteral("_FZ_");
    case u'@':
        return QStringLiteral("_AT_");
    case u'[':
        return QStringLiteral("_AA_");
    case u']':
        return QStringLiteral("_AZ_");
    case u'{':
        return QStringLiteral("_SA_");
    case u'}':
        return QStringLiteral("_SZ_");
    case u'/':
        return QStringLiteral("_DIV_");
    case u'€':
        return QStringLiteral("_EUR_");
    case u'µ':
        return QStringLiteral("_MUE_");
    default:
        return spelledUmlaut(c);
    }
}

} // namespace

QString MakeKeyName(const QString& Text) {
    QString out;
    out.reserve(Text.size());
    // Text between '<' and '>' is skipped, brackets included. An unclosed '<' drops everything
    // after it.
    bool inTag = false;
    for (QChar c : Text) {
        if (c == QLatin1Char('<')) {
            inTag = true;
        } else if (c == QLatin1Char('>')) {
            inTag = false;
        } else if (inTag) {
            continue;
        } else if (isKeyChar(c)) {
            out.append(QChar(upperAsciiChar(c.unicode())));
        } else if (c == QLatin1Char('"')) {
            out.append(QLatin1Char('_'));
        } else {
            // Anything else becomes its umlaut spelling or nothing: "Größe <b>x</b>" gives
            // "GROESSEX".
            out.append(spelledUmlaut(c));
        }
    }
    return out;
}

QString MakeTextKey(const QString& Text) {
    QString out;
    out.reserve(Text.size());
    // Tags are skipped only when the text holds a '>' somewhere. Otherwise each '<' becomes
    // "_KL_", so "a<b" gives "A_KL_B".
    const bool hasClose = Text.contains(QLatin1Char('>'));
    bool inTag = false;
    for (QChar c : Text) {
        if (c == QLatin1Char('<')) {
            if (hasClose)
                inTag = true;
            else
                out.append(QStringLiteral("_KL_"));
        } else if (c == QLatin1Char('>')) {
            // A '>' outside a tag becomes "_GR_", so "a>b" gives "A_GR_B".
            if (inTag)
                inTag = false;
            else
                out.append(QStringLiteral("_GR_"));
        } else if (inTag) {
            continue;
        } else if (isKeyChar(c)) {
            out.append(QChar(upperAsciiChar(c.unicode())));
        } else {
            out.append(textKeyWord(c));
        }
    }
    return out;
}
