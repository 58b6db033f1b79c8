// Bytes from the TK470's serial line, which may be noisy or broken, cut into answers and parsed.
//
// Input: one byte that chooses how the stream is cut into receive pieces and which well-formed
// answer follows it, then the stream.
//
// Properties:
// - the answers do not depend on how the bytes arrive: the stream in pieces gives the same
//   answers, drops the same noise and leaves the same unfinished rest as the stream in one piece;
// - an answer begins at its letter, holds no other letter (but for the character right after an
//   "E", which is the report's own, letter or not) and no line break, and ends with its "#";
//   after its letter and the character that follows it, an error report or a calibration answer
//   holds only digits, signs and commas, a parameter answer only printable characters;
// - a well-formed answer after any stream is taken exactly as it was sent, after the stream's own
//   answers; before it comes the error report of an "E" and a capital letter (not an "E") that
//   the stream still holds at its end, where the noise rule would otherwise drop them; only an
//   "E" still waiting at the stream's end may take the answer's letter as its own second
//   character, and then the two are one answer, or the error report of that "E" and letter;
// - a parameter answer is taken only when it has all its values, each a whole decimal number
//   within 32 bits followed by a comma, and a current range from 0 to 3; a calibration answer
//   never has more than its eighteen values, and each value read is the number that stands there.

#include "deviceprotocol.h"
#include "fuzz_check.h"

#include <QRegularExpression>

#include <vector>

namespace {

QString show(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toPercentEncoding());
}

struct Received {
    std::vector<QByteArray> answers;
    qsizetype noise = 0;
    QByteArray rest;
    bool operator==(const Received&) const = default;
};

// The stream as the link takes it: answers after each piece, then the noise before the answer
// still coming dropped.
Received cut(const QByteArray& stream, quint8 pattern) {
    Received got;
    qsizetype at = 0;
    int step = 0;
    while (at < stream.size()) {
        // Piece lengths from 1 to 8 in a pattern the first byte chooses; 0 means all at once.
        const qsizetype length =
            pattern == 0 ? stream.size() : 1 + ((pattern >> (step % 3)) + step) % 8;
        ++step;
        got.rest.append(stream.mid(at, length));
        at += length;
        while (const std::optional<QByteArray> answer = TakeAnswer(got.rest, got.noise))
            got.answers.push_back(*answer);
        got.noise += DropNoiseBeforeAnswer(got.rest);
    }
    return got;
}

bool isLetter(char c) {
    return c == 'E' || c == 'G' || c == 'K';
}

void checkForm(const QByteArray& answer) {
    FUZZ_REQUIRE(answer.size() >= 2 && isLetter(answer.front()) && answer.endsWith('#'),
                 show(answer));
    for (qsizetype i = 1; i < answer.size(); ++i)
        FUZZ_REQUIRE((!isLetter(answer[i]) || (i == 1 && answer.front() == 'E')) &&
                         answer[i] != '\r' && answer[i] != '\n' &&
                         (answer[i] != '#' || i == answer.size() - 1),
                     show(answer));
    for (qsizetype i = 2; i < answer.size() - 1; ++i) {
        const char c = answer[i];
        const bool value = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == ',';
        FUZZ_REQUIRE(answer.front() == 'G' ? (c >= ' ' && c <= '~') : value, show(answer));
    }
}

// Answers the device sends, each of a kind, with a line break after it as the device writes.
const QByteArray wellFormed[] = {
    "G:123,400,300,250,1250,1,#\r\n",
    "G,123,400,250,1250,3,#\r\n",
    "K:20012,-480,40021,350,100037,-220,200054,500,1003,-20,2006,15,4011,-12,8019,18,200043,-100,"
    "#\r\n",
    "E3#\r\n",
    // Error reports whose second character is no digit: a letter, answer letters included.
    "EG#\r\n",
    "EK#\r\n",
    "EA#\r\n",
    "E#\r\n",
};

// Whether the text still waiting for its "#" at the end of Stream ends with an "E" (line breaks
// are no part of an answer).
bool waitsWithE(const QByteArray& stream) {
    QByteArray waiting = stream.mid(stream.lastIndexOf('#') + 1);
    waiting.replace('\r', QByteArray()).replace('\n', QByteArray());
    return waiting.endsWith('E');
}

// The error report that the rest a stream leaves waiting holds, when an answer's start after it
// makes it noise: an "E" and a capital letter other than "E". The rest begins at its answer's
// start; only that and the character after it may be an "E" ("EEN" holds the report "EN#").
std::optional<QByteArray> restReport(QByteArray rest) {
    rest.replace('\r', QByteArray()).replace('\n', QByteArray());
    const auto capital = [](char c) { return c >= 'A' && c <= 'Z' && c != 'E'; };
    for (qsizetype at = 0; at + 1 < rest.size() && at < 2 && rest[at] == 'E'; ++at)
        if (capital(rest[at + 1]))
            return QByteArray("E") + rest[at + 1] + '#';
    return std::nullopt;
}

const QRegularExpression& wholeNumber() {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    return pattern;
}

// The number that stands in Field, when it is a whole decimal number within 32 bits.
std::optional<qint32> numberIn(const QByteArray& field) {
    if (!wholeNumber().match(QString::fromLatin1(field)).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = field.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

void checkParameters(const QByteArray& line, bool risetime) {
    const std::optional<TParameterAnswer> answer = ParseParameterAnswer(line, risetime);
    if (!answer)
        return;
    const qsizetype letter = line.indexOf('G');
    FUZZ_REQUIRE(letter >= 0, show(line));
    const QList<QByteArray> fields = line.mid(letter + 2).split(',');
    const int count = risetime ? 6 : 5;
    FUZZ_REQUIRE(fields.size() > count, show(line));
    std::vector<qint32> values;
    for (int i = 0; i < count; ++i) {
        const std::optional<qint32> value = numberIn(fields[i]);
        FUZZ_REQUIRE(value.has_value(), show(line));
        values.push_back(*value);
    }
    std::vector<qint32> parsed{answer->Current, answer->Lastdauer};
    if (risetime)
        parsed.push_back(answer->Anstieg);
    parsed.insert(parsed.end(), {answer->GateStrom, answer->GateVoltage, answer->RangeA});
    FUZZ_REQUIRE(parsed == values, show(line));
    FUZZ_REQUIRE(answer->RangeA >= 0 && answer->RangeA <= 3, show(line));
}

void checkCalibration(const QByteArray& line) {
    const TCalibrationAnswer answer = ParseCalibrationAnswer(line);
    FUZZ_REQUIRE(answer.Values.size() <= CalibrationValueCount, show(line));
    if (answer.Values.empty())
        return;
    QByteArray text = line.mid(line.indexOf('K') + 2);
    while (!text.isEmpty() && !(text[0] >= '0' && text[0] <= '9'))
        text.remove(0, 1);
    const QList<QByteArray> fields = text.split(',');
    FUZZ_REQUIRE(fields.size() > qsizetype(answer.Values.size()), show(line));
    for (size_t i = 0; i < answer.Values.size(); ++i)
        FUZZ_REQUIRE(numberIn(fields[qsizetype(i)]) == answer.Values[i], show(line));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const Received whole = cut(stream, 0);
    FUZZ_REQUIRE(cut(stream, data[0] | 1) == whole, show(stream));

    // Whatever stood before it, a well-formed answer comes through as it was sent.
    const QByteArray& sent = wellFormed[(data[0] >> 1) % std::size(wellFormed)];
    const Received followed = cut(stream + sent, data[0] | 1);
    std::vector<QByteArray> before = followed.answers;
    const QByteArray answer = sent.chopped(2);
    FUZZ_REQUIRE(!before.empty(), show(stream + sent));
    if (waitsWithE(stream)) {
        // The answer comes as it was sent ("E" + "EG#" still ends in "EG#"), with the "E" before
        // it, or as the report of that "E" and the answer's letter.
        const QByteArray report = QByteArray("E") + answer.front() + '#';
        FUZZ_REQUIRE(before.back() == answer || before.back() == 'E' + answer ||
                         before.back() == report,
                     show(stream + sent));
        before.pop_back();
    } else {
        FUZZ_REQUIRE(before.back() == answer, show(stream + sent));
        before.pop_back();
        if (const std::optional<QByteArray> report = restReport(whole.rest)) {
            FUZZ_REQUIRE(!before.empty() && before.back() == *report, show(stream + sent));
            before.pop_back();
        }
    }
    FUZZ_REQUIRE(before == whole.answers, show(stream + sent));

    for (const QByteArray& line : whole.answers) {
        checkForm(line);
        switch (ClassifyAnswer(line)) {
        case TAnswerKind::Error: {
            // The report's digit is its second character; anything else there, a letter
            // included, is an unknown error.
            FUZZ_REQUIRE(line.front() == 'E', show(line));
            const char second = line.at(1);
            FUZZ_REQUIRE(ErrorDigit(line) == (second >= '0' && second <= '9'
                                                  ? std::optional<int>(second - '0')
                                                  : std::nullopt),
                         show(line));
            break;
        }
        case TAnswerKind::Parameters:
            checkParameters(line, false);
            checkParameters(line, true);
            break;
        case TAnswerKind::Calibration:
            checkCalibration(line);
            break;
        case TAnswerKind::Ignored:
            fuzzFail("an answer without its letter", show(line));
            break;
        }
    }
    return 0;
}
