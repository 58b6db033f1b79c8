// The string routines that take text from files and devices: the tolerant number parser, the
// settings file's integer conversion, the comma-separated list splitter, the replacement of
// texts, the trace escapes and the key names made from display texts.
//
// Properties:
// - the throwing and the non-throwing number parser agree on every text and give the same value;
// - every integer's decimal text, with blanks around it, converts back to the same integer, and
//   a text that converts gives a number whose decimal text converts to it again;
// - a list without quotes becomes its fields, one per line, exactly;
// - replacing a text by nothing leaves none of it behind;
// - trace escapes leave no control character, and blanking keeps the length;
// - key names consist of capitals, digits and "_" only, so they are always usable as keys.

#include "fuzz_check.h"
#include "qnlib_str.h"

#include <cmath>
#include <cstring>

namespace {

bool plainKeyChar(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

void checkNumbers(const QString& text) {
    double tried = 0.0;
    const bool ok = TryStrToFloatTolerant(text, tried);
    bool threw = false;
    double parsed = 0.0;
    try {
        parsed = StrToFloatTolerant(text);
    } catch (const EConvertError&) {
        threw = true;
    }
    FUZZ_REQUIRE(ok != threw, text);
    if (ok)
        FUZZ_REQUIRE((std::isnan(parsed) && std::isnan(tried)) || parsed == tried, text);

    qint32 value = 0;
    if (tryStrToInt(text, value)) {
        qint32 again = 0;
        FUZZ_REQUIRE(tryStrToInt(QString::number(value), again) && again == value, text);
    }
}

void checkInteger(const uint8_t* data, size_t size) {
    if (size < sizeof(qint32) + 2)
        return;
    qint32 value = 0;
    std::memcpy(&value, data, sizeof value);
    const QString text = QString(data[4] % 4, QLatin1Char(' ')) + QString::number(value) +
                         QString(data[5] % 4, QLatin1Char(' '));
    qint32 back = 0;
    FUZZ_REQUIRE(tryStrToInt(text, back) && back == value, text);
}

void checkCsv(const QString& text) {
    const QString lines = CsvToLines(text);
    if (text.contains(QLatin1Char('"')))
        return;
    QString expected = trimText(text);
    if (expected.endsWith(QLatin1Char(',')))
        expected.chop(1);
    expected.replace(QLatin1Char(','), QStringLiteral("\r\n"));
    FUZZ_REQUIRE(lines == expected, text + QStringLiteral(" -> ") + lines);
}

void checkReplace(const QString& text) {
    // The first character says how long the searched text is; it is taken from the input.
    if (text.size() < 2)
        return;
    const qsizetype length = 1 + text[0].unicode() % 4;
    const QString old = text.mid(1, length);
    const QString rest = text.mid(1 + length);
    const QString removed = ReplaceAllText(rest, old, QString());
    FUZZ_REQUIRE(indexOfTextAscii(removed, old) < 0, old + QStringLiteral(" in ") + rest);
    // A replacement that holds the searched text must still end.
    const QString doubled = ReplaceAllText(rest, old, old + old);
    FUZZ_REQUIRE(doubled.size() >= rest.size(), rest);
}

void checkTraces(const QString& text) {
    const QString escaped = EscapeControlChars(text);
    for (QChar c : escaped)
        FUZZ_REQUIRE(c.unicode() >= 32, escaped);
    const QString blanked = BlankControlChars(text);
    FUZZ_REQUIRE(blanked.size() == text.size(), blanked);
    for (QChar c : blanked)
        FUZZ_REQUIRE(c.unicode() >= 32, blanked);
}

void checkKeys(const QString& text) {
    for (const QString& key : {MakeKeyName(text), MakeTextKey(text)}) {
        for (QChar c : key)
            FUZZ_REQUIRE(plainKeyChar(c), text + QStringLiteral(" -> ") + key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    checkNumbers(text);
    checkInteger(data, size);
    checkCsv(text);
    checkReplace(text);
    checkTraces(text);
    checkKeys(text);
    // Fields of a comma list are what lies between the commas.
    const QStringList fields = text.split(QLatin1Char(','));
    for (qint32 i = 1; i <= fields.size() && i <= 8; ++i)
        FUZZ_REQUIRE(ExtractCommaField(text, i) == fields[i - 1], text);
    FUZZ_REQUIRE(ExtractCommaField(text, qint32(fields.size()) + 1).isEmpty(), text);
    return 0;
}
