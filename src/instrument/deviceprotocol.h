#pragma once

// The TK470's text protocol as pure functions: commands closed by ";", answers closed by "#",
// every value of an answer followed by a comma. No port, no window, no state.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

inline constexpr char CommandEnd = ';';
inline constexpr char AnswerEnd = '#';

// Commands the program sends (without their ";").
inline const QString CmdVersion = QStringLiteral("V");
inline const QString CmdParameters = QStringLiteral("G");
inline const QString CmdCalibration = QStringLiteral("K");
inline const QString CmdShot = QStringLiteral("S");
inline const QString CmdSetpoints = QStringLiteral("P");

// Units of the values on the line: the load current in 0.1 A, the gate voltage in 10 mV.
inline constexpr qint32 CurrentUnitsPerAmpere = 10;
inline constexpr qint32 GateUnitsPerVolt = 100;

// The bisection of the transfer characteristic starts in the middle of this gate interval.
inline constexpr double TransferVgLowStart = 0.0;   // V
inline constexpr double TransferVgHighStart = 20.0; // V

inline constexpr int ReportedRangeCount = 4; // current ranges the device can report
inline constexpr int CalibrationValueCount = 18;

// Value x Factor rounded to the nearest whole number, halves to even: every setpoint the program
// sends or compares. The product is formed in extended precision, so 12.25 A gives 122 and
// 12.35 A (stored as 12.3499...) gives 123. A result beyond 32 bits, which no edit can give, is
// held at the nearest 32-bit value instead of wrapping, so a step beyond a limit still exceeds it.
qint32 RoundScaled(double Value, qint32 Factor);

// The setpoint command without its ";": P<I>,<tp>,[<tr>,]<Ig>,<UG>.
struct TSetpointCommandValues {
    qint32 SetpointI = 0;  // 0.1 A
    qint32 Lastdauer = 0;  // µs
    qint32 Anstieg = 0;    // µs, only with rise time
    qint32 GateStrom = 0;  // mA
    qint32 SetpointUG = 0; // 10 mV
};
QString SetpointCommand(const TSetpointCommandValues& Values, bool Use_Risetime);

// Cuts every complete answer ("#" included) off the front of Buffer, CR and LF removed. A "#"
// with nothing before it yields nothing; text without its "#" stays in Buffer.
std::optional<QByteArray> TakeAnswerLine(QByteArray& Buffer);

// The next answer cut off the front of Buffer, from its letter to its "#", CR and LF removed.
// An answer begins at its letter "E", "G" or "K"; a later letter begins another, except the
// character right after an "E", which is always that error report's own ("EG#"). After the
// letter come one character of the device's choice, then digits, signs and commas (in a
// parameter answer any printable character: one spoilt on the way is still taken, and found
// unreadable). What stands before an answer, and text up to a "#" that holds none, is line
// noise: dropped, its bytes (line breaks aside) added to Noise. Text without its "#" stays.
// An "E" with an answer letter right after it is never dropped as noise: it comes as the error
// report "E" + that letter + "#" (an unknown error), also where it stands before the last
// answer's start in text still waiting for its "#"; a "G" or "K" after it goes with it.
std::optional<QByteArray> TakeAnswer(QByteArray& Buffer, qsizetype& Noise);
// Drops what stands before the last answer's start in the text that still waits for its "#":
// it can belong to no answer any more. An error report TakeAnswer would cut from it, and what
// follows that, stays. Returns the bytes dropped, line breaks aside.
qsizetype DropNoiseBeforeAnswer(QByteArray& Buffer);

enum class TAnswerKind { Ignored, Error, Parameters, Calibration };
// By the letters the line contains anywhere: "E" before "G" before "K".
TAnswerKind ClassifyAnswer(const QByteArray& Line);

// Digit 0..9 after the first "E"; nothing when another character or none follows it.
std::optional<int> ErrorDigit(const QByteArray& Line);

// A field is a whole decimal number (optional sign, then digits) that fits 32 bits.
std::optional<qint32> ParseField(const QByteArray& Field);
// Field Index (from 1) between commas; the last field runs to the end of the text.
QByteArray CommaField(const QByteArray& Text, int Index);

// A parameter answer as read from the line, in the units of the line.
struct TParameterAnswer {
    qint32 Current = 0;     // 0.1 A
    qint32 Lastdauer = 0;   // µs
    qint32 Anstieg = 0;     // µs, 0 without rise time
    qint32 GateStrom = 0;   // mA
    qint32 GateVoltage = 0; // 10 mV
    qint32 RangeA = 0;      // 0..3
};
// Nothing when a field is missing or invalid, or the range lies outside 0..3.
std::optional<TParameterAnswer> ParseParameterAnswer(const QByteArray& Line, bool Use_Risetime);

// The values of a calibration answer in the order they stand, up to the first missing or invalid
// one; the answer is complete with all 18.
struct TCalibrationAnswer {
    std::vector<qint32> Values;
    bool complete() const { return Values.size() == CalibrationValueCount; }
};
TCalibrationAnswer ParseCalibrationAnswer(const QByteArray& Line);
// Scales of the calibration values: voltages in 0.1 mV, currents in 0.1 A.
inline constexpr double CalibrationVoltsPerUnit = 1.0 / 10000.0;
inline constexpr double CalibrationAmperesPerUnit = 1.0 / 10.0;
