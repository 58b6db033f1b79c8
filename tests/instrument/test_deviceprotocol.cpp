// The device protocol without a port: cutting answers, their kinds, the fields of parameter and
// calibration answers with either separator after the letter, the setpoint command and its
// rounding.

#include <gtest/gtest.h>

#include <QList>

#include "deviceprotocol.h"

namespace {

// The character after "G" and "K" is the device's choice; every answer is tried with both.
const char Separators[] = {':', ','};

QByteArray WithSeparator(QByteArray Line, char Separator) {
    for (char Letter : {'G', 'K'}) {
        const qsizetype At = Line.indexOf(Letter);
        if (At >= 0 && At + 1 < Line.size() && Line.at(At + 1) == ':')
            Line[At + 1] = Separator;
    }
    return Line;
}

} // namespace

TEST(DeviceProtocol, AnswersAreCutAtEachHash) {
    struct Case {
        QByteArray Received;
        QList<QByteArray> Lines;
        QByteArray Left;
    };
    const Case Cases[] = {
        {"G:1,2,#K:3,#", {"G:1,2,#", "K:3,#"}, ""},
        {"G:1,2", {}, "G:1,2"},
        {"G:1,#K:2", {"G:1,#"}, "K:2"},
        {"#", {}, ""},
        {"G:1,##K:2,#", {"G:1,#", "K:2,#"}, ""},
        {"E3#\r\nG:1,#\r\n", {"E3#", "G:1,#"}, "\r\n"},
        {"\r\n#\r\nE5#", {"E5#"}, ""},
        {"G:1\r\n,2,#", {"G:1,2,#"}, ""},
    };
    for (const Case& Row : Cases) {
        QByteArray Buffer = Row.Received;
        QList<QByteArray> Lines;
        while (const std::optional<QByteArray> Line = TakeAnswerLine(Buffer))
            Lines << *Line;
        EXPECT_EQ(Lines, Row.Lines) << Row.Received.toStdString();
        EXPECT_EQ(Buffer, Row.Left) << Row.Received.toStdString();
    }
}

TEST(DeviceProtocol, AnAnswerBeginsAtItsLetterAndHoldsWhatItsKindHolds) {
    struct Case {
        QByteArray Received;
        QList<QByteArray> Answers;
        qsizetype Noise; // bytes dropped, line breaks aside
        QByteArray Left;
    };
    const Case Cases[] = {
        {"G:1,2,#K,-3,#E3#E#EX#", {"G:1,2,#", "K,-3,#", "E3#", "E#", "EX#"}, 0, ""},
        // An "E" inside another answer makes it an error report, read from the "E".
        {"K:200,E,7,#", {"E,7,#"}, 6, ""},
        {"G:250,E2,#", {"E2,#"}, 6, ""},
        {"xxE9#", {"E9#"}, 2, ""},
        // Noise before an answer, letters in it, goes; the answer stays as it stands.
        {"E\x01junkG:1,#", {"G:1,#"}, 6, ""},
        {"zzGK:-5,#", {"K:-5,#"}, 3, ""},
        {"G:250,1E3#", {"E3#"}, 7, ""},
        {"\xff\xfe#\x80#E5#", {"E5#"}, 5, ""},
        // Text up to a "#" that no answer of its kind holds is noise as a whole.
        {"E3,x#", {}, 5, ""},
        {"K:1,x,#", {}, 7, ""},
        {"K: 1,#", {}, 6, ""},
        {"G:2\x01,#", {}, 6, ""},
        {"V1.2#", {}, 5, ""},
        // A parameter answer spoilt in printable characters is still the device's answer.
        {"G:2?5,#", {"G:2?5,#"}, 0, ""},
        // Line breaks are no noise, wherever they stand.
        {"\r\nG:1\r\n,#\r\n", {"G:1,#"}, 0, "\r\n"},
        {"\r\n#\r\nE5#", {"E5#"}, 0, ""},
        // Text still waiting for its "#" keeps only what the last letter begins.
        {"xxE\x01yyG:25", {}, 6, "G:25"},
        {"E3#zz", {"E3#"}, 0, "zz"},
        {"E3#\r\nzzK", {"E3#"}, 2, "K"},
        {"E3#G:1,2\r\n", {"E3#"}, 0, "G:1,2\r\n"},
        // A letter right after an "E" is that report's own second character.
        {"EG#EK#EE#", {"EG#", "EK#", "EE#"}, 0, ""},
        {"xxEG#", {"EG#"}, 2, ""},
        {"EEG#", {"EG#"}, 1, ""},
        {"EK,1,2,#", {"EK,1,2,#"}, 0, ""},
        {"zzEG", {}, 2, "EG"},
        {"zzE", {}, 2, "E"},
        // An "E" with a letter after it stays an error report where the rest would be noise;
        // its letter goes with it.
        {"EG:1,2,#", {"EG#"}, 6, ""},
        {"EG:1,2,#K:5,#", {"EG#", "K:5,#"}, 6, ""},
        {"xxEKjunkG:1,#", {"EK#", "G:1,#"}, 6, ""},
        {"E\r\nG:1,2,#", {"EG#"}, 6, ""},
        {"EAx#", {"EA#"}, 2, ""},
        // The last capital letter as much as the first.
        {"EZx#", {"EZ#"}, 2, ""},
        {"xxEZjunkG:1,#", {"EZ#", "G:1,#"}, 6, ""},
        {"EEx#", {"EE#"}, 2, ""},
        {"EEG:1,x#", {"EG#"}, 6, ""},
        {"EGzz", {}, 0, "EGzz"},
        {"EGzzK:1", {"EG#"}, 2, "K:1"},
        // An "E" before anything else, or before the "E" of a report kept, is still noise.
        {"xEx,G:1,#", {"G:1,#"}, 4, ""},
        {"E\x01G:1,#", {"G:1,#"}, 2, ""},
    };
    for (const Case& Row : Cases) {
        QByteArray Buffer = Row.Received;
        QList<QByteArray> Answers;
        qsizetype Noise = 0;
        while (const std::optional<QByteArray> Answer = TakeAnswer(Buffer, Noise))
            Answers << *Answer;
        Noise += DropNoiseBeforeAnswer(Buffer);
        const std::string Received = Row.Received.toPercentEncoding().toStdString();
        EXPECT_EQ(Answers, Row.Answers) << Received;
        EXPECT_EQ(Noise, Row.Noise) << Received;
        EXPECT_EQ(Buffer, Row.Left) << Received;
        // Byte by byte as the link takes them: the same answers, noise and rest.
        QByteArray Waiting;
        QList<QByteArray> ByteAnswers;
        qsizetype ByteNoise = 0;
        for (char Byte : Row.Received) {
            Waiting += Byte;
            while (const std::optional<QByteArray> Answer = TakeAnswer(Waiting, ByteNoise))
                ByteAnswers << *Answer;
            ByteNoise += DropNoiseBeforeAnswer(Waiting);
        }
        EXPECT_EQ(ByteAnswers, Row.Answers) << Received << " byte by byte";
        EXPECT_EQ(ByteNoise, Row.Noise) << Received << " byte by byte";
        EXPECT_EQ(Waiting, Row.Left) << Received << " byte by byte";
    }
}

TEST(DeviceProtocol, LinesAreKnownByTheirLetters) {
    struct Case {
        QByteArray Line;
        TAnswerKind Kind;
        std::optional<int> Digit;
    };
    const Case Cases[] = {
        {"E3#", TAnswerKind::Error, 3},
        {"E#", TAnswerKind::Error, std::nullopt},
        {"EX#", TAnswerKind::Error, std::nullopt},
        {"EG#", TAnswerKind::Error, std::nullopt},
        {"EK#", TAnswerKind::Error, std::nullopt},
        {"xxE9#", TAnswerKind::Error, 9},
        {"K:200,E,7,#", TAnswerKind::Error, std::nullopt},
        {"G:250,E2,#", TAnswerKind::Error, 2},
        {"G:250,#", TAnswerKind::Parameters, std::nullopt},
        {"K:1,#", TAnswerKind::Calibration, std::nullopt},
        {"G:1,K,#", TAnswerKind::Parameters, std::nullopt},
        {"V1.2#", TAnswerKind::Ignored, std::nullopt},
        {"g:1,#", TAnswerKind::Ignored, std::nullopt},
    };
    for (const Case& Row : Cases) {
        EXPECT_EQ(ClassifyAnswer(Row.Line), Row.Kind) << Row.Line.toStdString();
        EXPECT_EQ(ErrorDigit(Row.Line), Row.Digit) << Row.Line.toStdString();
    }
}

TEST(DeviceProtocol, FieldsAreWholeDecimalNumbers) {
    struct Case {
        QByteArray Field;
        std::optional<qint32> Value;
    };
    const Case Cases[] = {
        {"250", 250},
        {"+5", 5},
        {"-18", -18},
        {"0", 0},
        {"007", 7},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"2#", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", std::numeric_limits<qint32>::min()},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& Row : Cases)
        EXPECT_EQ(ParseField(Row.Field), Row.Value) << Row.Field.toStdString();
    EXPECT_EQ(CommaField("1,2,3#", 1), "1");
    EXPECT_EQ(CommaField("1,2,3#", 3), "3#");
    EXPECT_EQ(CommaField("1,2,3#", 4), "");
}

TEST(DeviceProtocol, ParameterAnswersWithAndWithoutRiseTime) {
    struct Case {
        const char* Line;
        bool Risetime;
        std::optional<TParameterAnswer> Expected;
    };
    const Case Cases[] = {
        {"G:250,100,150,100,1500,2,#", true, TParameterAnswer{250, 100, 150, 100, 1500, 2}},
        // The sixth value must be followed by its comma to be read.
        {"G:250,100,150,100,1500,2#", true, std::nullopt},
        {"G:250,100,150,100,1500,#", true, std::nullopt},
        {"G:250,100,100,1500,1,#", false, TParameterAnswer{250, 100, 0, 100, 1500, 1}},
        // Without rise time the fifth value is the range and a sixth is not looked at.
        {"G:250,100,100,1500,3,77,#", false, TParameterAnswer{250, 100, 0, 100, 1500, 3}},
        {"G:250,100,100,1500,1#", false, std::nullopt},
        {"G:0,100,150,100,0,0,#", true, TParameterAnswer{0, 100, 150, 100, 0, 0}},
        {"G:-5,100,150,100,1500,1,#", true, TParameterAnswer{-5, 100, 150, 100, 1500, 1}},
        // The current channel has four ranges: any other range spoils the whole answer.
        {"G:250,100,150,100,1500,4,#", true, std::nullopt},
        {"G:250,100,150,100,1500,-1,#", true, std::nullopt},
        {"G:250,100,1x0,100,1500,2,#", true, std::nullopt},
        {"G:250,,150,100,1500,2,#", true, std::nullopt},
        {"G:#", true, std::nullopt},
        {"G#", false, std::nullopt},
    };
    for (char Separator : Separators)
        for (const Case& Row : Cases) {
            const QByteArray Line = WithSeparator(Row.Line, Separator);
            const std::optional<TParameterAnswer> Got = ParseParameterAnswer(Line, Row.Risetime);
            ASSERT_EQ(Got.has_value(), Row.Expected.has_value()) << Line.toStdString();
            if (!Got)
                continue;
            EXPECT_EQ(Got->Current, Row.Expected->Current) << Line.toStdString();
            EXPECT_EQ(Got->Lastdauer, Row.Expected->Lastdauer);
            EXPECT_EQ(Got->Anstieg, Row.Expected->Anstieg);
            EXPECT_EQ(Got->GateStrom, Row.Expected->GateStrom);
            EXPECT_EQ(Got->GateVoltage, Row.Expected->GateVoltage);
            EXPECT_EQ(Got->RangeA, Row.Expected->RangeA) << Line.toStdString();
        }
}

TEST(DeviceProtocol, CalibrationAnswersAreReadUpToTheirFirstBadValue) {
    QByteArray Complete = "K:";
    std::vector<qint32> All;
    for (int Index = 0; Index < CalibrationValueCount; ++Index) {
        All.push_back(Index % 2 == 0 ? 20000 + Index : -(Index * 10));
        Complete += QByteArray::number(All.back()) + ',';
    }
    QByteArray Short = Complete.left(Complete.lastIndexOf(',', Complete.size() - 2) + 1);
    const std::vector<qint32> First17(All.begin(), All.end() - 1);

    struct Case {
        QByteArray Line;
        std::vector<qint32> Values;
        bool Complete;
    };
    const Case Cases[] = {
        {Complete + "#", All, true},
        {Short + "#", First17, false},
        // The last value without its comma is not read.
        {Complete.chopped(1) + "#", First17, false},
        {"K:20012,-7,40021,x,#", {20012, -7, 40021}, false},
        {"K:#", {}, false},
        {"K:,,,#", {}, false},
        {"K", {}, false},
        // Everything before the first digit goes, a sign included.
        {"K: -20012,5,#", {20012, 5}, false},
        {"K:abc20012,5,#", {20012, 5}, false},
    };
    for (char Separator : Separators)
        for (const Case& Row : Cases) {
            const QByteArray Line = WithSeparator(Row.Line, Separator);
            const TCalibrationAnswer Got = ParseCalibrationAnswer(Line);
            EXPECT_EQ(Got.Values, Row.Values) << Line.toStdString();
            EXPECT_EQ(Got.complete(), Row.Complete) << Line.toStdString();
        }
    // More than 18 values: the first 18 make the answer.
    const TCalibrationAnswer Long = ParseCalibrationAnswer(Complete + "99,#");
    EXPECT_EQ(Long.Values, All);
    EXPECT_TRUE(Long.complete());
}

TEST(DeviceProtocol, SetpointValuesRoundLikeTheDevicesExamples) {
    struct Case {
        double Value;
        qint32 Factor;
        qint32 Rounded;
    };
    const Case Cases[] = {
        {12.25, 10, 122}, // half to even
        {12.35, 10, 123}, // 12.3499... in extended precision, not 123.5
        // The stored binary value decides, where plain double arithmetic would not.
        {0.05, 10, 1},
        {0.15, 10, 1},
        {12.345, 100, 1235},
        {1.005, 100, 100},
        {12.45, 10, 124},
        {25.0, 10, 250},
        {15.0, 100, 1500},
        {10.0, 100, 1000},
        {0.125, 100, 12}, // 12.5 exactly: to the even neighbour
        {600.0, 10, 6000},
        {-12.25, 10, -122},
        {1e12, 10, std::numeric_limits<qint32>::max()},
        {-1e12, 10, std::numeric_limits<qint32>::min()},
    };
    for (const Case& Row : Cases)
        EXPECT_EQ(RoundScaled(Row.Value, Row.Factor), Row.Rounded)
            << Row.Value << " x " << Row.Factor;
}

TEST(DeviceProtocol, SetpointCommandCarriesTheRiseTimeOnlyWhenUsed) {
    const TSetpointCommandValues Values{250, 100, 150, 100, 1500};
    EXPECT_EQ(SetpointCommand(Values, true), "P250,100,150,100,1500");
    EXPECT_EQ(SetpointCommand(Values, false), "P250,100,100,1500");
    EXPECT_EQ(SetpointCommand({0, 5000, 5000, 1, 100}, true), "P0,5000,5000,1,100");
}
