/*
 * Turns stored language-file values into text and back. DecodeQuotedValue reads the value once
 * from left to right. It switches between plain and quoted parts and turns each #-code into a
 * character through the codec. EncodeQuotedValue keeps a text as it is when decoding that text
 * gives it back unchanged; otherwise it builds the quoted form, so decoding always returns the
 * original text.
 */
#include "bspolyglotun.h"

#include "qnlib_codec.h"

#include <limits>

// Stored values of language files, kept apart from the window machinery so the fuzz target
// needs nothing but the codec.

namespace {

constexpr QChar Quote = '\'';
constexpr QChar CodeMark = '#';
constexpr qint64 UnreadableCode = 255;
constexpr int LowByteMask = 0xFF;
// Values shorter than two characters decode as empty, so EncodeQuotedValue stores a one-character
// text such as a as 'a'.
constexpr int MinDecodableLength = 2;
constexpr char16_t FirstPrintable = 32;

// Only the low byte of the code counts: #300 gives the character of 44. When the codec yields
// nothing, the byte value itself becomes the character.
QChar charOfCode(int code) {
    const QString text = fromCp1252(QByteArray(1, char(code & LowByteMask)));
    return text.isEmpty() ? QChar(code & LowByteMask) : text.at(0);
}

} // namespace

QString DecodeQuotedValue(const QString& Value) {
    const qsizetype n = Value.size();
    if (n < MinDecodableLength)
        return QString();
    QString result;
    bool inQuotes = false;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Value.at(i);
        if (c == Quote) {
            if (i == 0) {
                inQuotes = true;
                ++i;
                continue;
            }
            const bool hasNext = i + 1 < n;
            // Inside quotes a doubled quote stands for one apostrophe; outside quotes it is
            // dropped. Example: 'It''s'#13 decodes to It's followed by a carriage return.
            if (hasNext && Value.at(i + 1) == Quote) {
                if (inQuotes)
                    result += Quote;
                i += 2;
                continue;
            }
            // A quote that closes a quoted part must end the value or be followed by a code;
            // anything else makes the whole value empty.
            if (inQuotes && hasNext && Value.at(i + 1) != CodeMark)
                return QString(); // a lone quote inside a quoted part
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        if (c == CodeMark && !inQuotes) {
            qsizetype j = i + 1;
            qint64 code = 0;
            bool overflow = false;
            while (j < n && Value.at(j) >= '0' && Value.at(j) <= '9') {
                if (!overflow) {
                    code = code * 10 + (Value.at(j).unicode() - '0');
                    overflow = code > std::numeric_limits<qint32>::max();
                }
                ++j;
            }
            // A mark with no digits, or with digits beyond the 32-bit range, gives the character
            // of 255. Its digits are consumed either way.
            if (j == i + 1 || overflow)
                code = UnreadableCode;
            result += charOfCode(int(code));
            i = j;
            continue;
        }
        result += c;
        ++i;
    }
    // An unclosed quoted part makes the whole value empty.
    return inQuotes ? QString() : result;
}

QString EncodeQuotedValue(const QString& Text) {
    // Leading or trailing blanks, control characters, or a text that would decode differently all
    // force the quoted form.
    const bool survivesTrim = Text == Text.trimmed();
    bool hasControl = false;
    for (QChar c : Text)
        hasControl = hasControl || c.unicode() < FirstPrintable;
    if (survivesTrim && !hasControl && DecodeQuotedValue(Text) == Text)
        return Text;
    QString out;
    bool open = false;
    for (QChar c : Text) {
        // Control characters are written outside the quotes as codes: a tab followed by ab becomes
        // #9'ab'.
        if (c.unicode() < FirstPrintable) {
            if (open)
                out += Quote;
            open = false;
            out += CodeMark + QString::number(c.unicode());
            continue;
        }
        // After a code, a quote that opens a part followed by a doubled quote would read as
        // one pair, so an apostrophe there is written as its code.
        if (!open && c == Quote && !out.isEmpty()) {
            out += CodeMark + QString::number(c.unicode());
            continue;
        }
        if (!open)
            out += Quote;
        open = true;
        out += c;
        if (c == Quote)
            out += Quote;
    }
    if (open)
        out += Quote;
    return out;
}
