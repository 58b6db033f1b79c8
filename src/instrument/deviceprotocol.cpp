#include "deviceprotocol.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr char FieldSeparator = ',';
constexpr char ErrorLetter = 'E';
constexpr char ParameterLetter = 'G';
constexpr char CalibrationLetter = 'K';

// The value text of a parameter or calibration answer: after its letter and the one character
// that follows the letter (the device's separator, which the protocol does not fix).
QByteArray ValueText(const QByteArray& Line, char Letter) {
    const qsizetype At = Line.indexOf(Letter);
    if (At < 0)
        return QByteArray();
    return Line.mid(At + 2);
}

bool IsDigitByte(char C) {
    return C >= '0' && C <= '9';
}

bool IsAnswerLetter(char C) {
    return C == ErrorLetter || C == ParameterLetter || C == CalibrationLetter;
}

bool IsValueByte(char C) {
    return IsDigitByte(C) || C == '+' || C == '-' || C == FieldSeparator;
}

bool IsPrintable(char C) {
    return C >= ' ' && C <= '~';
}

// What may stand in an answer after its letter and the character that follows the letter. An
// error report or a calibration holds only values: it shows a message or overwrites the ranges,
// so anything else there is noise. A parameter answer spoilt on the way ("?" for a digit) is
// still the device's answer, and the pulse waiting for it names it unreadable, not missing.
bool MayStandIn(char Letter, char C) {
    return Letter == ParameterLetter ? IsPrintable(C) : IsValueByte(C);
}

// Where the last answer of Text begins: at its last letter, or at the "E" right before that
// letter (line breaks between them count for nothing), since whatever follows an "E" is its
// report's second character: "EG#" and "EK#" are error reports, not a parameter or calibration
// answer after noise. -1 when Text holds no letter.
qsizetype LastAnswerStart(QByteArrayView Text) {
    for (qsizetype At = Text.size() - 1; At >= 0; --At) {
        if (!IsAnswerLetter(Text.at(At)))
            continue;
        qsizetype Before = At - 1;
        while (Before >= 0 && (Text.at(Before) == CR || Text.at(Before) == LF))
            --Before;
        return Before >= 0 && Text.at(Before) == ErrorLetter ? Before : At;
    }
    return -1;
}

// Where the answer of a line (its "#" last, line breaks removed) begins; -1 when the line holds
// none.
qsizetype AnswerStart(const QByteArray& Line) {
    const qsizetype At = LastAnswerStart(Line);
    if (At < 0)
        return -1;
    const qsizetype End = Line.endsWith(AnswerEnd) ? Line.size() - 1 : Line.size();
    for (qsizetype Next = At + 2; Next < End; ++Next)
        if (!MayStandIn(Line.at(At), Line.at(Next)))
            return -1;
    return At;
}

qsizetype NoiseBytes(QByteArrayView Text) {
    return std::count_if(Text.begin(), Text.end(), [](char C) { return C != CR && C != LF; });
}

// The first byte from At on that is no line break; Text's size when there is none.
qsizetype NextNonBreak(QByteArrayView Text, qsizetype At) {
    while (At < Text.size() && (Text.at(At) == CR || Text.at(At) == LF))
        ++At;
    return At;
}

// Where the byte Index of Text with its line breaks removed stands in Text.
qsizetype RawIndex(QByteArrayView Text, qsizetype Index) {
    qsizetype At = NextNonBreak(Text, 0);
    for (; Index > 0; --Index)
        At = NextNonBreak(Text, At + 1);
    return At;
}

// The first "E" before Limit with an upper-case letter right after it (line breaks count for
// nothing), which the noise rule would drop with that letter: the device reported an error, and
// a letter names none it knows. An "E" after it may begin a report of its own, so only another
// letter is taken. -1 when there is none.
qsizetype FirstReportingE(QByteArrayView Text, qsizetype Limit) {
    for (qsizetype At = 0; At < Limit; ++At) {
        if (Text.at(At) != ErrorLetter)
            continue;
        const qsizetype Own = NextNonBreak(Text, At + 1);
        if (Own < Text.size() && Text.at(Own) >= 'A' && Text.at(Own) <= 'Z' &&
            Text.at(Own) != ErrorLetter)
            return At;
    }
    return -1;
}

} // namespace

qint32 RoundScaled(double Value, qint32 Factor) {
    const long double Product = static_cast<long double>(Value) * Factor;
    // The rounding mode of the thread is "to nearest, halves to even" unless someone changed it.
    const long double Rounded = std::nearbyintl(Product);
    constexpr long double Low = std::numeric_limits<qint32>::min();
    constexpr long double High = std::numeric_limits<qint32>::max();
    if (!(Rounded >= Low))
        return std::numeric_limits<qint32>::min();
    if (Rounded > High)
        return std::numeric_limits<qint32>::max();
    return static_cast<qint32>(Rounded);
}

QString SetpointCommand(const TSetpointCommandValues& V, bool Use_Risetime) {
    QString Text = CmdSetpoints + QString::number(V.SetpointI) + FieldSeparator +
                   QString::number(V.Lastdauer) + FieldSeparator;
    if (Use_Risetime)
        Text += QString::number(V.Anstieg) + FieldSeparator;
    Text += QString::number(V.GateStrom) + FieldSeparator + QString::number(V.SetpointUG);
    return Text;
}

std::optional<QByteArray> TakeAnswerLine(QByteArray& Buffer) {
    while (true) {
        const qsizetype End = Buffer.indexOf(AnswerEnd);
        if (End < 0)
            return std::nullopt;
        QByteArray Line = Buffer.left(End + 1);
        Buffer.remove(0, End + 1);
        Line.replace(CR, QByteArray()).replace(LF, QByteArray());
        if (Line.size() > 1)
            return Line;
        // "#" alone (after line breaks were removed): nothing to handle.
    }
}

std::optional<QByteArray> TakeAnswer(QByteArray& Buffer, qsizetype& Noise) {
    while (true) {
        const qsizetype End = Buffer.indexOf(AnswerEnd);
        // What the noise rule drops: before the answer of the first complete line (all of the
        // line when it holds none), or before the last answer's start in text still waiting.
        qsizetype DropEnd = 0;
        qsizetype LineEnd = -1;
        qsizetype Report = -1;
        if (End < 0) {
            DropEnd = std::max<qsizetype>(LastAnswerStart(Buffer), 0);
            Report = FirstReportingE(Buffer, DropEnd);
        } else {
            LineEnd = End + 1;
            QByteArray Line = Buffer.left(LineEnd);
            Line.replace(CR, QByteArray()).replace(LF, QByteArray());
            if (Line.size() > 1) {
                const qsizetype Start = AnswerStart(Line);
                DropEnd = Start < 0 ? LineEnd : RawIndex(Buffer, Start);
                Report = FirstReportingE(Buffer, DropEnd);
                // "EE" and nothing an error report holds after it: the first "E" is the report.
                const qsizetype Spoilt = LastAnswerStart(Line);
                if (Report < 0 && Start < 0 && Spoilt >= 0 && Line.at(Spoilt) == ErrorLetter &&
                    Line.at(Spoilt + 1) == ErrorLetter)
                    Report = RawIndex(Buffer, Spoilt);
            }
        }
        if (Report >= 0) {
            const qsizetype Own = NextNonBreak(Buffer, Report + 1);
            const char Letter = Buffer.at(Own);
            Noise += NoiseBytes(QByteArrayView(Buffer).first(Report));
            Buffer.remove(0, Own + 1);
            return QByteArray(1, ErrorLetter) + Letter + AnswerEnd;
        }
        if (LineEnd < 0)
            return std::nullopt;
        QByteArray Line = Buffer.left(LineEnd);
        Buffer.remove(0, LineEnd);
        Line.replace(CR, QByteArray()).replace(LF, QByteArray());
        if (Line.size() <= 1)
            continue; // "#" alone (after line breaks were removed): nothing to handle
        const qsizetype Start = AnswerStart(Line);
        if (Start < 0) {
            Noise += Line.size();
            continue;
        }
        Noise += Start;
        return Line.mid(Start);
    }
}

qsizetype DropNoiseBeforeAnswer(QByteArray& Buffer) {
    const qsizetype Waiting = Buffer.lastIndexOf(AnswerEnd) + 1;
    const QByteArrayView Text = QByteArrayView(Buffer).sliced(Waiting);
    qsizetype Letter = LastAnswerStart(Text);
    // An error report in what would be dropped is left for TakeAnswer.
    if (const qsizetype Report = FirstReportingE(Text, Letter); Report >= 0)
        Letter = Report;
    if (Letter <= 0)
        return 0;
    const qsizetype Noise = NoiseBytes(Text.first(Letter));
    Buffer.remove(Waiting, Letter);
    return Noise;
}

TAnswerKind ClassifyAnswer(const QByteArray& Line) {
    if (Line.contains(ErrorLetter))
        return TAnswerKind::Error;
    if (Line.contains(ParameterLetter))
        return TAnswerKind::Parameters;
    if (Line.contains(CalibrationLetter))
        return TAnswerKind::Calibration;
    return TAnswerKind::Ignored;
}

std::optional<int> ErrorDigit(const QByteArray& Line) {
    const qsizetype At = Line.indexOf(ErrorLetter);
    if (At < 0 || At + 1 >= Line.size() || !IsDigitByte(Line.at(At + 1)))
        return std::nullopt;
    return Line.at(At + 1) - '0';
}

std::optional<qint32> ParseField(const QByteArray& Field) {
    qsizetype At = 0;
    bool Negative = false;
    if (At < Field.size() && (Field.at(At) == '+' || Field.at(At) == '-')) {
        Negative = Field.at(At) == '-';
        ++At;
    }
    if (At >= Field.size())
        return std::nullopt;
    qint64 Value = 0;
    for (; At < Field.size(); ++At) {
        if (!IsDigitByte(Field.at(At)))
            return std::nullopt;
        Value = Value * 10 + (Field.at(At) - '0');
        if (Value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    if (Negative)
        Value = -Value;
    if (Value < std::numeric_limits<qint32>::min() || Value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(Value);
}

QByteArray CommaField(const QByteArray& Text, int Index) {
    qsizetype Start = 0;
    for (int Field = 1; Field < Index; ++Field) {
        const qsizetype Comma = Text.indexOf(FieldSeparator, Start);
        if (Comma < 0)
            return QByteArray();
        Start = Comma + 1;
    }
    const qsizetype End = Text.indexOf(FieldSeparator, Start);
    return End < 0 ? Text.mid(Start) : Text.mid(Start, End - Start);
}

std::optional<TParameterAnswer> ParseParameterAnswer(const QByteArray& Line, bool Use_Risetime) {
    const QByteArray Values = ValueText(Line, ParameterLetter);
    const int Count = Use_Risetime ? 6 : 5;
    std::array<qint32, 6> Fields{};
    for (int Index = 1; Index <= Count; ++Index) {
        const std::optional<qint32> Field = ParseField(CommaField(Values, Index));
        if (!Field)
            return std::nullopt;
        Fields[Index - 1] = *Field;
    }
    TParameterAnswer Answer;
    int Next = 0;
    Answer.Current = Fields[Next++];
    Answer.Lastdauer = Fields[Next++];
    if (Use_Risetime)
        Answer.Anstieg = Fields[Next++];
    Answer.GateStrom = Fields[Next++];
    Answer.GateVoltage = Fields[Next++];
    Answer.RangeA = Fields[Next++];
    if (Answer.RangeA < 0 || Answer.RangeA >= ReportedRangeCount)
        return std::nullopt;
    return Answer;
}

TCalibrationAnswer ParseCalibrationAnswer(const QByteArray& Line) {
    QByteArray Values = ValueText(Line, CalibrationLetter);
    qsizetype FirstDigit = 0;
    while (FirstDigit < Values.size() && !IsDigitByte(Values.at(FirstDigit)))
        ++FirstDigit;
    Values.remove(0, FirstDigit);
    TCalibrationAnswer Answer;
    if (Values.isEmpty())
        return Answer;
    for (int Index = 1; Index <= CalibrationValueCount; ++Index) {
        const std::optional<qint32> Field = ParseField(CommaField(Values, Index));
        if (!Field)
            break;
        Answer.Values.push_back(*Field);
    }
    return Answer;
}
