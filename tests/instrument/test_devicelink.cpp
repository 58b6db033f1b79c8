// The device link on a port played by the test: opening, sending, receiving in any number of
// pieces, and what each kind of answer changes.

#include "linkfixture.h"

#include <deque>

namespace {

const QByteArray ParameterAnswer = "G:250,100,150,100,1500,2,#\r\n";
const QByteArray OtherParameters = "G:123,400,300,250,1250,1,#\r\n";

QByteArray CalibrationAnswer(int Count, char Separator = ':') {
    QByteArray Line = QByteArray("K") + Separator;
    for (int Index = 0; Index < Count; ++Index) {
        const qint32 Value = Index % 2 == 0 ? 20000 + 100 * Index : -(Index * 10 + 5);
        Line += QByteArray::number(Value) + ',';
    }
    return Line + "#\r\n";
}

// A link of its own for each row of a table: its port, oscilloscope tables and messages.
struct OwnLink {
    OwnLink() {
        Link.View = &View;
        Link.Wait = [](quint16) {};
        Link.ShowError = [this](const QString& Text) { Errors << Text; };
        Link.ShowInfo = [this](const QString& Text) { Infos << Text; };
    }
    THS4Binding HS4;
    ScriptedPort Port;
    LinkView View;
    TDeviceLink Link{Port, HS4};
    QStringList Errors;
    QStringList Infos;
};

} // namespace

TEST_F(LinkFixture, FirstCommandOpensThePortAndSendsVFirst) {
    Link.SendCmd(QStringLiteral("G"));
    EXPECT_EQ(Port.Written, "V;G;");
    EXPECT_EQ(View.Trace, QStringList({"Open ttyTK", "-> V;", "-> G;"}));
    EXPECT_EQ(Waits, QList<quint16>({200}));
    Link.SendCmd(QStringLiteral("S"));
    EXPECT_EQ(Port.Written, "V;G;S;");
}

TEST_F(LinkFixture, PortThatCannotOpenDropsEveryCommand) {
    Port.RefuseOpen = true;
    Link.SendCmd(QStringLiteral("G"));
    Link.SendParameters();
    EXPECT_TRUE(Link.EnsurePortOpen());
    EXPECT_FALSE(Link.OpenPort());
    EXPECT_TRUE(Port.Written.isEmpty());
    EXPECT_EQ(View.Trace.count("Open Error"), View.Trace.size());
    EXPECT_GE(View.Trace.size(), 4);
    // Once it can be opened, the next command gets through, "V" first.
    Port.RefuseOpen = false;
    Link.SendCmd(QStringLiteral("K"));
    EXPECT_EQ(Port.Written, "V;K;");
}

TEST_F(LinkFixture, CommandsStayOffTheLineDuringReadOutAndClosing) {
    OpenQuietly();
    bool Reading = true;
    Link.InAcquisition = [&Reading] { return Reading; };
    Link.SendCmd(QStringLiteral("S"));
    ProgramClosing = true;
    Reading = false;
    Link.SendCmd(QStringLiteral("S"));
    EXPECT_FALSE(Link.OpenPort());
    EXPECT_TRUE(Port.Written.isEmpty());
    EXPECT_TRUE(View.Trace.isEmpty());
    ProgramClosing = false;
    Link.SendCmd(QStringLiteral("S"));
    EXPECT_EQ(Port.Written, "S;");
}

TEST_F(LinkFixture, ClosingTracesAndWaits) {
    OpenQuietly();
    Waits.clear();
    EXPECT_TRUE(Link.ClosePort());
    EXPECT_FALSE(Port.isOpen());
    EXPECT_EQ(View.Trace, QStringList({"Close ttyTK"}));
    EXPECT_EQ(Waits, QList<quint16>({200}));
}

TEST_F(LinkFixture, ReceivedBytesAreTracedWithTheirControlCharacters) {
    OpenQuietly();
    Port.Deliver("E1#\r\n");
    ASSERT_FALSE(View.Trace.isEmpty());
    EXPECT_EQ(View.Trace.first(), "<- " + EscapeControlChars("E1#\r\n"));
    EXPECT_NE(View.Trace.first().indexOf("<13>"), -1) << View.Trace.first().toStdString();
    // The CR LF after the "#" wait in the buffer for the next line.
    EXPECT_EQ(Link.RxBuffer, "\r\n");
}

TEST_F(LinkFixture, NothingIsReadWhileTheProgramCloses) {
    OpenQuietly();
    ProgramClosing = true;
    Port.Deliver(ParameterAnswer);
    EXPECT_TRUE(Link.RxBuffer.isEmpty());
    EXPECT_TRUE(View.Trace.isEmpty());
    EXPECT_FALSE(Link.GAnswered);
}

TEST_F(LinkFixture, AnswersInOnePieceOrManyAreHandledInOrder) {
    OpenQuietly();
    SignalLog Answered(Link, &TDeviceLink::ParameterAnswered);
    Port.Deliver("E3#" + ParameterAnswer);
    EXPECT_EQ(Errors, QStringList({"E3"}));
    EXPECT_EQ(Answered.count(), 1);

    // Split anywhere, even inside a value: handled once its "#" has come.
    const QByteArray Whole = OtherParameters;
    for (qsizetype At = 0; At < Whole.size() - 3; ++At)
        Port.Deliver(Whole.mid(At, 1));
    EXPECT_EQ(Answered.count(), 1);
    Port.Deliver(Whole.right(3));
    EXPECT_EQ(Answered.count(), 2);
    EXPECT_DOUBLE_EQ(View.Edits.LastStrom, 12.3);
    EXPECT_EQ(View.Edits.Lastdauer, 400);
}

TEST_F(LinkFixture, EmptyAnswersAndLineBreaksDisturbNothing) {
    OpenQuietly();
    Port.Deliver("#\r\n#" + ParameterAnswer + "\r\n\r\n#E#");
    EXPECT_TRUE(Link.GAnswered);
    EXPECT_EQ(View.EditWrites, 1);
    EXPECT_EQ(Errors, QStringList({"Unbekannter Fehler"}));
}

TEST_F(LinkFixture, ErrorReportsShowTheConfiguredTextOfTheirDigit) {
    Link.DeviceErrorTexts[3] = QStringLiteral("Übertemperatur");
    OpenQuietly();
    SignalLog Reported(Link, &TDeviceLink::DeviceErrorReported);
    // A letter after the "E", the answer letters included, is no digit: an error all the same.
    Port.Deliver("E3#E4#E#EA#EG#EK#");
    const QString Unknown = QStringLiteral("Unbekannter Fehler");
    EXPECT_EQ(Errors, QStringList({"Übertemperatur", "E4", Unknown, Unknown, Unknown, Unknown}));
    EXPECT_EQ(Reported, QList<int>({3, 4, -1, -1, -1, -1}));
    // The series names the same text in its notice.
    EXPECT_EQ(Reported.Texts, Errors);
    // Byte by byte, after noise: the "E" that waits makes the letter after it its own, also
    // across a line break.
    for (char Byte : QByteArray("zzEG#\r\nxEK#yE\r\nG#"))
        Port.Deliver(QByteArray(1, Byte));
    EXPECT_EQ(Errors.mid(6), QStringList({Unknown, Unknown, Unknown}));
    EXPECT_FALSE(Link.GAnswered || Link.GAnswerDropped);
    EXPECT_FALSE(HS4.DeviceCalibrated);
    EXPECT_TRUE(Infos.isEmpty());
}

TEST_F(LinkFixture, AnEWithALetterAfterItIsReportedWhereNoiseWouldHideIt) {
    const QString Unknown = QStringLiteral("Unbekannter Fehler");
    struct Case {
        const char* Name;
        QByteArray Received;
        int Reports; // "Unbekannter Fehler" shown
        bool Parameters;
    };
    const Case Cases[] = {
        {"the rest of the line no report's", "EG:1,2,#", 1, false},
        {"the same before an answer", "EG:1,2,#\r\n" + ParameterAnswer, 1, true},
        {"another answer begins before its #", "xEKjunk" + ParameterAnswer, 1, true},
        {"a line break between", "E\r\nG:1,#", 1, false},
        {"another letter", "EAx#", 1, false},
        {"two E", "EEx#", 1, false},
        // Without a letter after the "E" it is noise, as any other.
        {"an E before other text", "xEx,9" + ParameterAnswer, 0, true},
        {"an E before a control character", "E\x01" + ParameterAnswer, 0, true},
    };
    for (const Case& Row : Cases)
        for (const bool Bytewise : {false, true}) {
            SCOPED_TRACE(std::string(Row.Name) + (Bytewise ? ", byte by byte" : ", whole"));
            OwnLink Own;
            ASSERT_TRUE(Own.Link.OpenPort());
            SignalLog Reported(Own.Link, &TDeviceLink::DeviceErrorReported);
            if (Bytewise) {
                for (char Byte : Row.Received)
                    Own.Port.Deliver(QByteArray(1, Byte));
            } else {
                Own.Port.Deliver(Row.Received);
            }
            EXPECT_EQ(Own.Errors.join('|').toStdString(),
                      QStringList(QList<QString>(Row.Reports, Unknown)).join('|').toStdString());
            EXPECT_EQ(Reported, QList<int>(Row.Reports, -1));
            EXPECT_EQ(Own.Link.GAnswered, Row.Parameters);
            EXPECT_FALSE(Own.Link.GAnswerDropped);
            EXPECT_TRUE(Own.Infos.isEmpty());
        }
}

TEST_F(LinkFixture, CalibrationLineWithAnEIsOnlyAnError) {
    OpenQuietly();
    QByteArray Line = CalibrationAnswer(18);
    Line.insert(Line.indexOf(',') + 1, "E,");
    Port.Deliver(Line);
    EXPECT_EQ(Errors, QStringList({"Unbekannter Fehler"}));
    EXPECT_DOUBLE_EQ(HS4.RangeV[0].Fullrange, BuiltInRangeV()[0].Fullrange);
    EXPECT_FALSE(HS4.DeviceCalibrated);
    EXPECT_TRUE(Infos.isEmpty());
}

TEST_F(LinkFixture, ParameterAnswerFillsTheEditsAndTheRange) {
    OpenQuietly();
    struct Case {
        bool Risetime;
        QByteArray Answer;
        bool Applied;
        TOperatingParameters Shown;
        qint32 Range;
    };
    const TOperatingParameters Before{1.0, 200, 190, 7, 3.0};
    const Case Cases[] = {
        {true, "G:250,100,150,100,1500,1,#", true, {25.0, 100, 150, 100, 15.0}, 1},
        {true, "G:250,100,150,100,1500,1#", false, Before, 2},
        {false, "G:123,400,250,1250,3,#", true, {12.3, 400, 190, 250, 12.5}, 3},
        {false, "G:123,400,250,1250,0,9,#", true, {12.3, 400, 190, 250, 12.5}, 0},
        {true, "G:250,100,150,100,1500,4,#", false, Before, 2},
        {true, "G:250,100,150,100,1500,-1,#", false, Before, 2},
        {true, "G,250,100,150,100,1500,1,#", true, {25.0, 100, 150, 100, 15.0}, 1},
    };
    for (const Case& Row : Cases) {
        Link.Use_Risetime = Row.Risetime;
        Link.RangeAIndex = 2;
        Link.GAnswered = false;
        Link.GAnswerDropped = false;
        View.Edits = Before;
        View.Trace.clear();
        SignalLog RangeChanged(Link, &TDeviceLink::RangeAChanged);
        Port.Deliver(Row.Answer);
        const std::string Line = Row.Answer.toStdString();
        EXPECT_EQ(Link.GAnswered, Row.Applied) << Line;
        // Kept for the series: a pulse that waited in vain names the unreadable answer.
        EXPECT_EQ(Link.GAnswerDropped, !Row.Applied) << Line;
        EXPECT_EQ(Link.RangeAIndex, Row.Range) << Line;
        EXPECT_EQ(RangeChanged.count(), Row.Range != 2 ? 1 : 0) << Line;
        EXPECT_DOUBLE_EQ(View.Edits.LastStrom, Row.Shown.LastStrom) << Line;
        EXPECT_EQ(View.Edits.Lastdauer, Row.Shown.Lastdauer) << Line;
        if (Row.Risetime) {
            EXPECT_EQ(View.Edits.Anstieg, Row.Shown.Anstieg) << Line;
        }
        EXPECT_EQ(View.Edits.GateStrom, Row.Shown.GateStrom) << Line;
        EXPECT_DOUBLE_EQ(View.Edits.GateSpannung, Row.Shown.GateSpannung) << Line;
        EXPECT_FALSE(Link.FromDevice);
        // A spoilt answer bothers no operator; the trace tells why nothing changed.
        EXPECT_TRUE(Errors.isEmpty() && Infos.isEmpty()) << Line;
        EXPECT_EQ(View.Trace.contains("Parameterantwort ungültig, verworfen"), !Row.Applied)
            << Line;
    }
}

TEST_F(LinkFixture, AnswerIsWrittenWithFromDeviceSet) {
    OpenQuietly();
    struct Watching : LinkView {
        TDeviceLink* Link = nullptr;
        bool SeenFromDevice = false;
        void SetOperatingParameters(const TOperatingParameters& Values) override {
            SeenFromDevice = Link->FromDevice;
            LinkView::SetOperatingParameters(Values);
        }
    } Watcher;
    Watcher.Link = &Link;
    Link.View = &Watcher;
    Port.Deliver(ParameterAnswer);
    EXPECT_TRUE(Watcher.SeenFromDevice);
    EXPECT_FALSE(Link.FromDevice);
}

TEST_F(LinkFixture, ChangedCurrentSwitchesAnAutomaticModeToManual) {
    OpenQuietly();
    struct Case {
        qint32 Mode;
        qint32 SetpointI;
        QList<qint32> Switches;
    };
    for (const Case& Row : {Case{1, 100, {0}}, Case{2, 100, {0}}, Case{0, 100, {}},
                            Case{1, 250, {}}, Case{2, 250, {}}}) {
        View.Mode = Row.Mode;
        View.ModeSwitches.clear();
        Link.SetpointI = Row.SetpointI;
        Port.Deliver(ParameterAnswer);
        EXPECT_EQ(View.ModeSwitches, Row.Switches) << Row.Mode << " " << Row.SetpointI;
        // The answer never changes the setpoint itself.
        EXPECT_EQ(Link.SetpointI, Row.SetpointI);
    }
}

TEST_F(LinkFixture, CalibrationAnswerWritesTheRangesAndTracesThem) {
    OpenQuietly();
    for (char Separator : {':', ','}) {
        HS4.RangeV = BuiltInRangeV();
        HS4.RangeA = BuiltInRangeA();
        HS4.ActiveRangeVg = BuiltInActiveRangeVg();
        HS4.DeviceCalibrated = false;
        View.Trace.clear();
        SignalLog Answered(Link, &TDeviceLink::CalibrationAnswered);
        Port.Deliver("K" + QByteArray(1, Separator) +
                     "20012,-480,40021,350,100037,-220,200054,500,"
                     "1003,-20,2006,15,4011,-12,8019,18,200043,-100,#\r\n");
        EXPECT_TRUE(HS4.DeviceCalibrated) << Separator;
        EXPECT_EQ(Answered, QList<int>({1}));
        EXPECT_DOUBLE_EQ(HS4.RangeV[0].Fullrange, 2.0012);
        EXPECT_DOUBLE_EQ(HS4.RangeV[0].Offset, -0.048);
        EXPECT_DOUBLE_EQ(HS4.RangeV[3].Offset, 0.05);
        EXPECT_DOUBLE_EQ(HS4.RangeA[0].Fullrange, 100.3);
        EXPECT_DOUBLE_EQ(HS4.RangeA[0].Offset, -2.0);
        EXPECT_DOUBLE_EQ(HS4.RangeA[3].Fullrange, 801.9);
        EXPECT_DOUBLE_EQ(HS4.ActiveRangeVg.Fullrange, 20.0043);
        EXPECT_DOUBLE_EQ(HS4.ActiveRangeVg.Offset, -0.01);
        // The capture settings in use are untouched until the next arming.
        EXPECT_DOUBLE_EQ(HS4.ActiveRangeA.Offset, 0.0);
        const QStringList Expected = {"<- K" + QString(QChar(Separator)) +
                                          "20012,-480,40021,350,"
                                          "100037,-220,200054,500,1003,-20,2006,15,4011,-12,8019,"
                                          "18,200043,-100,#<13><10>",
                                      "   ADC V 0 2,0012 -0,0480",
                                      "   ADC V 1 4,0021 0,0350",
                                      "   ADC V 2 10,0037 -0,0220",
                                      "   ADC V 3 20,0054 0,0500",
                                      "",
                                      "   ADC A 0 100,3 -2,0",
                                      "   ADC A 1 200,6 1,5",
                                      "   ADC A 2 401,1 -1,2",
                                      "   ADC A 3 801,9 1,8",
                                      "",
                                      "   ADC VG  20,0 0,0"};
        EXPECT_EQ(View.Trace, Expected);
    }
}

TEST_F(LinkFixture, IncompleteCalibrationKeepsWhatItReadAndWaitsForAComplete) {
    OpenQuietly();
    SignalLog Answered(Link, &TDeviceLink::CalibrationAnswered);
    Port.Deliver(CalibrationAnswer(17));
    EXPECT_FALSE(HS4.DeviceCalibrated);
    EXPECT_EQ(Infos, QStringList({"Kalibrierwerte unvollständig"}));
    EXPECT_DOUBLE_EQ(HS4.RangeA[3].Offset, -(15 * 10 + 5) / 10.0);
    EXPECT_DOUBLE_EQ(HS4.ActiveRangeVg.Fullrange, (20000 + 100 * 16) / 10000.0);
    EXPECT_DOUBLE_EQ(HS4.ActiveRangeVg.Offset, BuiltInActiveRangeVg().Offset);
    EXPECT_EQ(Answered, QList<int>({0}));

    Port.Deliver(CalibrationAnswer(18, ','));
    EXPECT_TRUE(HS4.DeviceCalibrated);
    EXPECT_DOUBLE_EQ(HS4.ActiveRangeVg.Offset, -(17 * 10 + 5) / 10000.0);
    // A later incomplete answer does not take the calibration back.
    Port.Deliver("K:#");
    EXPECT_TRUE(HS4.DeviceCalibrated);
    EXPECT_EQ(Infos.size(), 2);
}

TEST_F(LinkFixture, SetpointsOfEachMode) {
    struct Case {
        qint32 Mode;
        bool Risetime;
        double LastStrom;
        double StartwertA;
        double StartwertT;
        QByteArray Command;
        int Resets;
    };
    const Case Cases[] = {
        {0, true, 25.0, 50.0, 60.0, "P250,100,150,100,1500;", 0},
        {0, false, 25.0, 50.0, 60.0, "P250,100,100,1500;", 0},
        {0, true, 12.25, 50.0, 60.0, "P122,100,150,100,1500;", 0},
        {0, true, 12.35, 50.0, 60.0, "P123,100,150,100,1500;", 0},
        {1, true, 25.0, 12.35, 60.0, "P123,100,150,100,1500;", 1},
        // The transfer characteristic starts in the middle of the gate range, whatever the edit.
        {2, true, 25.0, 50.0, 60.0, "P600,100,150,100,1000;", 1},
        {2, false, 25.0, 50.0, 12.25, "P122,100,100,1000;", 1},
    };
    OpenQuietly();
    for (const Case& Row : Cases) {
        Port.Written.clear();
        View.Mode = Row.Mode;
        View.Edits.LastStrom = Row.LastStrom;
        View.StartwertA = Row.StartwertA;
        View.StartwertT = Row.StartwertT;
        Link.Use_Risetime = Row.Risetime;
        SignalLog Reset(Link, &TDeviceLink::SeriesReset);
        Link.SendParameters();
        EXPECT_EQ(Port.Written, Row.Command) << Row.Mode << " " << Row.LastStrom;
        EXPECT_EQ(Reset.count(), Row.Resets);
        if (Row.Resets > 0) {
            EXPECT_EQ(Reset.first(), Row.Mode);
        }
        const QList<QByteArray> Fields = Row.Command.chopped(1).mid(1).split(',');
        EXPECT_EQ(Link.SetpointI, Fields.first().toInt());
        EXPECT_EQ(Link.SetpointUG, Fields.last().toInt());
    }
}

TEST_F(LinkFixture, ShortCalibrationIsReportedOncePerWait) {
    // K: the calibration is requested, s: a short answer arrives, c: a complete one.
    struct Case {
        const char* Events;
        int Messages;
        bool Calibrated;
    };
    const Case Cases[] = {
        {"Ks", 1, false},
        // The start asks again every few seconds: one wait, however often it asks.
        {"KsKsKsKs", 1, false},
        {"KssKs", 1, false},
        {"KsKsc", 1, true},
        // A request after the complete answer is a new wait.
        {"KscKsKs", 2, true},
        {"KcKsc", 1, true},
        // Answers nobody waits for are each reported, and take back no calibration.
        {"ss", 2, false},
        {"sKs", 2, false},
        {"Kcs", 1, true},
        {"Kcss", 2, true},
    };
    const QByteArray Complete = "K:20012,-480,40021,350,100037,-220,200054,500,"
                                "1003,-20,2006,15,4011,-12,8019,18,200043,-100,#\r\n";
    for (const Case& Row : Cases) {
        OwnLink Own;
        ASSERT_TRUE(Own.Link.OpenPort());
        double LastFullrange = 0.0; // of voltage range 0, as the last answer gave it
        for (const char* Event = Row.Events; *Event != '\0'; ++Event) {
            switch (*Event) {
            case 'K':
                Own.Link.SendCmd(QStringLiteral("K"));
                break;
            case 's':
                Own.Port.Deliver(CalibrationAnswer(17));
                LastFullrange = 2.0;
                break;
            case 'c':
                Own.Port.Deliver(Complete);
                LastFullrange = 2.0012;
                break;
            }
        }
        EXPECT_EQ(Own.Infos.count("Kalibrierwerte unvollständig"), Row.Messages) << Row.Events;
        EXPECT_EQ(Own.Infos.size(), Own.Infos.count("Kalibrierwerte unvollständig")) << Row.Events;
        EXPECT_EQ(Own.HS4.DeviceCalibrated, Row.Calibrated) << Row.Events;
        // Every answer writes what it holds, short or not, reported or not.
        EXPECT_DOUBLE_EQ(Own.HS4.RangeV[0].Fullrange, LastFullrange) << Row.Events;
    }
}

namespace {

const QString NoiseNote = QStringLiteral("Störzeichen auf der Leitung verworfen");
const QString CapNote = QStringLiteral("Empfangspuffer voll: Zeichen ohne \"#\" verworfen");

// Line noise that holds every answer letter and "#" and yet no answer: each letter is followed,
// before the next "#", by something that no answer of its kind holds. 42 bytes a unit.
QByteArray MixedNoise(int Units) {
    const QByteArray Unit = QByteArray("E\x7f"
                                       "junk"             // "E" and junk, no "#"
                                       "G"                // a stray "G" ...
                                       "K:1,\x03"         // ... and a calibration a byte spoils
                                       "#"                // a stray "#"
                                       "G:25,100\x02,#"   // parameters a byte spoils
                                       "\r\n\xfe\xff\x80" // line breaks, bytes above 127
                                       "E3,x#"            // an error report with junk after it
                                       "K\x1b\x1b#"
                                       "GE\x05\x06");
    return Unit.repeated(Units);
}

} // namespace

TEST_F(LinkFixture, NoiseBeforeAnAnswerNeverSpoilsIt) {
    struct NoiseCase {
        const char* Name;
        QByteArray Bytes;
    };
    const QByteArray Mixed = MixedNoise(71);
    const NoiseCase Noises[] = {
        {"an E in filler", QByteArray(2000, 'x') + 'E' + QByteArray(1999, 'x')},
        {"letters and # all through", MixedNoise(95)},
        {"a stray G last", Mixed + 'G'},
        {"a stray K last", Mixed + 'K'},
        {"a stray # last", Mixed + '#'},
        {"E and junk last", Mixed + "E\x01junk"},
        {"E and a digit last", Mixed + "E5"},
        {"a parameter answer cut short last", Mixed + "G:250,100,"},
        {"filler up to the cap", QByteArray(RxBufferLimit - 1, 'x')},
    };
    enum class Kind { Parameters, Calibration, Error };
    struct AnswerCase {
        const char* Name;
        Kind What;
        bool Risetime;
        QByteArray Bytes;
        TOperatingParameters Shown; // parameter answers
        qint32 Range;
    };
    const TOperatingParameters Before{1.0, 200, 190, 7, 3.0};
    const AnswerCase Answers[] = {
        {"parameters with rise time",
         Kind::Parameters,
         true,
         "G:123,400,300,250,1250,1,#\r\n",
         {12.3, 400, 300, 250, 12.5},
         1},
        {"parameters without rise time",
         Kind::Parameters,
         false,
         "G,123,400,250,1250,3,#\r\n",
         {12.3, 400, 0, 250, 12.5},
         3},
        {"calibration", Kind::Calibration, true, CalibrationAnswer(18, ','), Before, 2},
        {"error report", Kind::Error, true, "E3#\r\n", Before, 2},
    };
    enum class Delivery { Whole, Pieces, NoiseThenBytes };
    const std::pair<Delivery, const char*> Deliveries[] = {
        {Delivery::Whole, "in one piece"},
        {Delivery::Pieces, "in pieces of 7 bytes"},
        {Delivery::NoiseThenBytes, "noise, then the answer byte by byte"},
    };
    for (const NoiseCase& Noise : Noises)
        for (const AnswerCase& Answer : Answers)
            for (const auto& [How, HowName] : Deliveries) {
                SCOPED_TRACE(std::string(Noise.Name) + " / " + Answer.Name + " / " + HowName);
                OwnLink Own;
                Own.Link.Use_Risetime = Answer.Risetime;
                Own.Link.DeviceErrorTexts[3] = QStringLiteral("Übertemperatur");
                Own.View.Edits = Before;
                ASSERT_TRUE(Own.Link.OpenPort());
                SignalLog Reported(Own.Link, &TDeviceLink::DeviceErrorReported);
                const QByteArray Stream = Noise.Bytes + Answer.Bytes;
                switch (How) {
                case Delivery::Whole:
                    Own.Port.Deliver(Stream);
                    break;
                case Delivery::Pieces:
                    for (qsizetype At = 0; At < Stream.size(); At += 7)
                        Own.Port.Deliver(Stream.mid(At, 7));
                    break;
                case Delivery::NoiseThenBytes:
                    Own.Port.Deliver(Noise.Bytes);
                    // Noise alone changes nothing and bothers nobody.
                    EXPECT_TRUE(Own.Errors.isEmpty() && Own.Infos.isEmpty());
                    EXPECT_FALSE(Own.Link.GAnswered || Own.Link.GAnswerDropped);
                    EXPECT_FALSE(Own.HS4.DeviceCalibrated);
                    for (char Byte : Answer.Bytes)
                        Own.Port.Deliver(QByteArray(1, Byte));
                    break;
                }
                const bool Parameters = Answer.What == Kind::Parameters;
                EXPECT_EQ(Own.Link.GAnswered, Parameters);
                EXPECT_FALSE(Own.Link.GAnswerDropped);
                EXPECT_DOUBLE_EQ(Own.View.Edits.LastStrom, Answer.Shown.LastStrom);
                EXPECT_EQ(Own.View.Edits.Lastdauer, Answer.Shown.Lastdauer);
                if (Answer.Risetime) {
                    EXPECT_EQ(Own.View.Edits.Anstieg, Answer.Shown.Anstieg);
                }
                EXPECT_EQ(Own.View.Edits.GateStrom, Answer.Shown.GateStrom);
                EXPECT_DOUBLE_EQ(Own.View.Edits.GateSpannung, Answer.Shown.GateSpannung);
                EXPECT_EQ(Own.Link.RangeAIndex, Answer.Range);
                EXPECT_EQ(Own.HS4.DeviceCalibrated, Answer.What == Kind::Calibration);
                if (Answer.What == Kind::Calibration) {
                    EXPECT_DOUBLE_EQ(Own.HS4.RangeV[0].Fullrange, 2.0);
                    EXPECT_DOUBLE_EQ(Own.HS4.RangeV[0].Offset, -0.0015);
                    EXPECT_DOUBLE_EQ(Own.HS4.ActiveRangeVg.Offset, -0.0175);
                }
                EXPECT_EQ(Own.Errors.join('|').toStdString(),
                          Answer.What == Kind::Error ? "Übertemperatur" : "");
                EXPECT_EQ(Reported, Answer.What == Kind::Error ? QList<int>({3}) : QList<int>());
                EXPECT_TRUE(Own.Infos.isEmpty()) << Own.Infos.join('|').toStdString();
                EXPECT_EQ(Own.View.Trace.count(NoiseNote), 1);
                EXPECT_EQ(Own.View.Trace.count(CapNote), 0);
                EXPECT_EQ(Own.Link.RxBuffer, "\r\n");
            }
}

TEST_F(LinkFixture, DroppedNoiseIsNotedOncePerBurst) {
    OpenQuietly();
    const auto Notes = [this] { return View.Trace.count(NoiseNote) + View.Trace.count(CapNote); };
    // Stray letters and "#" all through a burst that comes in many receive events: one line.
    const QByteArray Burst = MixedNoise(95);
    for (qsizetype At = 0; At < Burst.size(); At += 40)
        Port.Deliver(Burst.mid(At, 40));
    EXPECT_EQ(View.Trace.count(NoiseNote), 1);
    EXPECT_EQ(Notes(), 1);
    Port.Deliver(ParameterAnswer);
    EXPECT_TRUE(Link.GAnswered);
    EXPECT_EQ(Notes(), 1);
    // Line breaks and a "#" alone between answers are no noise.
    Port.Deliver("\r\n#E3#\r\n#\r\n" + OtherParameters);
    EXPECT_EQ(Notes(), 1);
    // The next burst is noted again, also when it then outgrows the buffer: still one line.
    Port.Deliver(MixedNoise(12));
    Port.Deliver(QByteArray(2 * RxBufferLimit, 'x'));
    EXPECT_TRUE(Link.RxBuffer.isEmpty());
    EXPECT_EQ(Notes(), 2);
    Port.Deliver("E4#");
    // Noise without a letter waits; it is dropped, and noted, when the next answer begins.
    for (int Piece = 0; Piece < 10; ++Piece)
        Port.Deliver(QByteArray(100, '\x01'));
    EXPECT_EQ(Notes(), 2);
    Port.Deliver("E");
    EXPECT_EQ(Notes(), 3);
    Port.Deliver("5#");
    EXPECT_EQ(Errors, QStringList({"E3", "E4", "E5"}));
    EXPECT_EQ(Notes(), 3);
}

TEST_F(LinkFixture, OnlyAGarbledParameterAnswerIsRecordedAsUnreadable) {
    struct Case {
        QByteArray Received;
        bool Dropped;
    };
    const Case Cases[] = {
        {MixedNoise(95), false},
        {"G:250,1\x01"
         "00,150,100,1500,2,#",
         false},
        {"G:250,100,150,100,1500,2," + QByteArray(1, '\xff') + "#", false},
        // After noise, the answer itself was spoilt: a comma lost, digits spoilt, a bad range.
        {MixedNoise(24) + "G:250,100,150,100,1500,2#", true},
        {MixedNoise(24) + "G:25?0,10?0,15?0,10?0,150?0,?2,#", true},
        {"x\x01G:250,100,150,100,1500,4,#", true},
    };
    for (const Case& Row : Cases) {
        OwnLink Own;
        ASSERT_TRUE(Own.Link.OpenPort());
        Own.Port.Deliver(Row.Received);
        const std::string Line = Row.Received.right(40).toStdString();
        EXPECT_EQ(Own.Link.GAnswerDropped, Row.Dropped) << Line;
        EXPECT_EQ(Own.View.Trace.contains("Parameterantwort ungültig, verworfen"), Row.Dropped)
            << Line;
        EXPECT_FALSE(Own.Link.GAnswered) << Line;
        EXPECT_TRUE(Own.Errors.isEmpty() && Own.Infos.isEmpty()) << Line;
    }
}

TEST_F(LinkFixture, TextWithoutAnswerEndIsCappedAndTheNextAnswerIsRead) {
    OpenQuietly();
    // Letters in the noise begin answers that never end: the buffer holds the last of them only.
    for (int Piece = 0; Piece < 64; ++Piece) {
        Port.Deliver(MixedNoise(24));
        ASSERT_LE(Link.RxBuffer.size(), RxBufferLimit) << Piece;
    }
    // A piece larger than the limit goes as a whole; then an answer arrives on a clean line.
    Port.Deliver(QByteArray(2 * RxBufferLimit, 'x'));
    EXPECT_TRUE(Link.RxBuffer.isEmpty());
    Port.Deliver(OtherParameters);
    EXPECT_TRUE(Link.GAnswered);
    EXPECT_DOUBLE_EQ(View.Edits.LastStrom, 12.3);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
    EXPECT_TRUE(Infos.isEmpty()) << Infos.join('|').toStdString();
    // After an answer, the next burst of noise is noted again.
    Port.Deliver(QByteArray(RxBufferLimit + 1, 'x'));
    EXPECT_EQ(View.Trace.count(CapNote), 1);
    // Up to the limit the text waits for its "#".
    Port.Deliver(QByteArray(RxBufferLimit, 'x'));
    EXPECT_EQ(Link.RxBuffer.size(), RxBufferLimit);
}

namespace {

// The device behind a link, as the line shows it: it takes the commands in the order written,
// and answers each "G" with the setpoints in force when it took the query; the test hands out
// the answers, the oldest first.
struct QueryingDevice {
    explicit QueryingDevice(OwnLink& Own) : Own(Own) {}
    // Takes what the link has written since.
    void Take() {
        const QList<QByteArray> Commands = Own.Port.Written.mid(Read).split(';');
        Read = Own.Port.Written.size();
        for (const QByteArray& Command : Commands) {
            if (Command.startsWith('P'))
                InForce = Command.mid(1).split(',').first().toInt();
            else if (Command == "G")
                Answers.push_back(InForce);
        }
    }
    void AnswerOldest() {
        const qint32 Current = Answers.front();
        Answers.pop_front();
        Own.Port.Deliver("G:" + QByteArray::number(Current) + ",100,150,100,1500,2,#\r\n");
        Take();
    }
    OwnLink& Own;
    qsizetype Read = 0;
    qint32 InForce = 0;
    std::deque<qint32> Answers;
};

// Every order of a query, the setpoint command of a newer run and the device's answers.
void EveryOrder(std::string& Order, bool Asked, bool Set, int Waiting,
                std::vector<std::string>& Orders) {
    if (Asked && Set && Waiting == 0) {
        Orders.push_back(Order);
        return;
    }
    const auto Step = [&](char Event, bool NowAsked, bool NowSet, int NowWaiting) {
        Order.push_back(Event);
        EveryOrder(Order, NowAsked, NowSet, NowWaiting, Orders);
        Order.pop_back();
    };
    if (!Asked)
        Step('G', true, Set, Waiting + 1);
    // A setpoint command while a query is open brings a query of its own with it.
    if (!Set)
        Step('P', Asked, true, Waiting > 0 ? Waiting + 1 : Waiting);
    if (Waiting > 0)
        Step('A', Asked, Set, Waiting - 1);
}

} // namespace

// An answer belongs to the query it answers: one asked before a newer run's setpoint command
// went out tells of setpoints gone, and is not taken as the device's state.
TEST(DeviceLinkOrders, AnswerToAQueryANewerRunOvertookChangesNothing) {
    std::vector<std::string> Orders;
    std::string Order;
    EveryOrder(Order, false, false, 0, Orders);
    ASSERT_EQ(Orders.size(), 3u); // GPAA (with the query the setpoints bring), GAP, PGA
    for (const std::string& Events : Orders) {
        SCOPED_TRACE(Events);
        OwnLink Own;
        QueryingDevice Device(Own);
        Own.View.Mode = 1; // an output series
        ASSERT_TRUE(Own.Link.OpenPort());
        // The run before set 30 A, and the device holds them.
        Own.Link.SendSetpoints(300, 1500);
        Device.Take();
        SignalLog Overtaken(Own.Link, &TDeviceLink::ParameterAnswerOvertaken);
        // What each answer applied found as the setpoint of the run.
        QList<std::pair<double, qint32>> Applied;
        QObject::connect(&Own.Link, &TDeviceLink::ParameterAnswered, [&] {
            Applied.push_back({Own.View.Edits.LastStrom, Own.Link.SetpointI});
        });
        bool Overtook = false;
        for (char Event : Events) {
            switch (Event) {
            case 'G':
                Own.Link.SendCmd(QStringLiteral("G"));
                break;
            case 'P':
                Overtook = !Device.Answers.empty();
                Own.Link.SendSetpoints(100, 1500);
                break;
            case 'A':
                Device.AnswerOldest();
                break;
            }
            Device.Take();
        }
        // The mode stays; every answer taken told of the setpoints in force; the device holds
        // 10 A now, and the edits show what the last answer taken reported.
        EXPECT_TRUE(Own.View.ModeSwitches.isEmpty());
        ASSERT_FALSE(Applied.isEmpty());
        for (const auto& [Shown, Setpoint] : Applied)
            EXPECT_DOUBLE_EQ(Shown * 10, Setpoint);
        EXPECT_TRUE(Own.Link.GAnswered);
        EXPECT_EQ(Overtaken.size(), Overtook ? 1 : 0);
        EXPECT_EQ(Applied.size(), 1);
        // An overtaken query is asked again right after the setpoints that overtook it.
        EXPECT_EQ(Own.Port.Written.count("G;"), Overtook ? 2 : 1);
        if (Overtook) {
            EXPECT_TRUE(Own.Port.Written.endsWith("P100,100,150,100,1500;G;"));
            EXPECT_DOUBLE_EQ(Own.View.Edits.LastStrom, 10.0);
            EXPECT_EQ(Own.View.Trace.count(
                          "Parameterantwort auf eine überholte Abfrage, nicht übernommen"),
                      1);
        }
    }
}

// Queries whose answers can no longer come are not waited for: a port opened anew, or a new
// query after the time a firing gives its answer.
TEST(DeviceLinkOrders, QueriesGivenUpAreNotCountedAgainstLaterAnswers) {
    struct Case {
        const char* Name;
        std::function<void(TDeviceLink&)> GiveUp;
    };
    const Case Cases[] = {
        {"port closed and opened",
         [](TDeviceLink& Link) {
             Link.ClosePort();
             Link.OpenPort();
         }},
        {"a new query", [](TDeviceLink& Link) { Link.ClearGAnswered(); }},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        OwnLink Own;
        Own.View.Mode = 1;
        ASSERT_TRUE(Own.Link.OpenPort());
        Own.Link.SendCmd(QStringLiteral("G")); // its answer is lost on the line
        Row.GiveUp(Own.Link);
        Own.Link.SendSetpoints(100, 1500);
        Own.Link.SendCmd(QStringLiteral("G"));
        Own.Port.Deliver("G:100,100,150,100,1500,2,#");
        EXPECT_TRUE(Own.Link.GAnswered);
        EXPECT_DOUBLE_EQ(Own.View.Edits.LastStrom, 10.0);
        // The setpoints went out with nothing open: no query of their own.
        EXPECT_EQ(Own.Port.Written.count("G;"), 2);
    }
}
