// Curve files without a window: test folder and curve names, the line format, the proposals of
// the curve-slot dialog and the order a slot keeps its points in.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "curvefile.h"
#include "curveslots.h"
#include "testutil.h"

TEST(CurveNames, TestFolderAndCurveNamesUseKeyNames) {
    // The day becomes a four-digit year followed by a two-digit month and day; the folder name
    // keeps only the title's letters and digits in upper case, spells Ö as OE and drops the text
    // in angle brackets together with its brackets.
    EXPECT_EQ(TestNameOfDay(QDate(2026, 3, 7)), "20260307");
    EXPECT_EQ(TestFolderName("/daten", "Test 1: Ölpumpe <alt>"), "/daten/TEST1OELPUMPE");

    struct Case {
        int Slot;
        QString Title;
        QString Name;
    };
    // The slot number is two digits with a leading zero, and the brackets hold the title's letters
    // and digits in upper case, so "Uce = 7,5 V" loses its blanks, "=" and comma, while a title
    // with neither letters nor digits leaves the brackets empty.
    for (const Case& Run :
         {Case{3, "Ugate = 15 V", "K03 (UGATE15V)"}, Case{16, "Uce = 7,5 V", "K16 (UCE75V)"},
          Case{3, "", "K03 ()"}, Case{1, "= ?", "K01 ()"}}) {
        EXPECT_EQ(FamilyCurveName(Run.Slot, Run.Title), Run.Name) << Run.Title.toStdString();
    }
}

TEST(CurveNames, SingleCurveWithoutLettersIsNamedAfterItsSeries) {
    EXPECT_EQ(SingleCurveName("Ugate = 15 V", "Kennwerte"), "UGATE15V");
    // A name of the extension alone would hide the file.
    EXPECT_EQ(SingleCurveName("", "Kennwerte"), "KENNWERTE");
    EXPECT_EQ(SingleCurveName("= ?", "Kennwerte"), "KENNWERTE");
    // An underscore counts as a name character, so this name is kept and does not fall back to the
    // series.
    EXPECT_EQ(SingleCurveName("_", "Kennwerte"), "_");
}

TEST(CurveFileFormat, LinesCarryThreeDecimalsAndTheProgramsSeparators) {
    struct Case {
        TCurvePoint Point;
        QChar Decimal;
        QChar List;
        QString Line;
    };
    // Each number is rounded to three decimals, so 12.3456 gives 12,346, and 0.0004 gives 0,000
    // with no minus sign; both separators come from the call.
    for (const Case& Run : {Case{{12.3456, 1.5}, u',', u';', "12,346;1,500"},
                            Case{{12.3456, 1.5}, u'.', u',', "12.346,1.500"},
                            Case{{-0.5, 1200.25}, u',', u'\t', "-0,500\t1200,250"},
                            Case{{0.0, 0.0004}, u',', u';', "0,000;0,000"}}) {
        EXPECT_EQ(CurveFileLine(Run.Point, Run.Decimal, Run.List), Run.Line);
    }
}

TEST(CurveFileFormat, EveryLineEndsWithCrLfInWindows1252) {
    const QStringList Lines =
        CurveFileLines({{1.0, 2.0}, {3.0, 4.0}}, QChar(u','), QChar(u'\u00A7'));
    // The § list separator becomes the single byte A7, and the last line ends with CR LF as well;
    // no lines give no bytes at all.
    EXPECT_EQ(TextFileBytes(Lines), QByteArray("1,000\xA7"
                                               "2,000\r\n3,000\xA7"
                                               "4,000\r\n"));
    EXPECT_EQ(TextFileBytes({}), QByteArray());
}

TEST(CurveFileWriting, WritesWholeFilesAndReportsWhatFails) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    QString Error;
    const QString Folder = Dir.filePath("a/b");
    ASSERT_TRUE(MakeFolder(Folder, Error)) << Error.toStdString();
    const QString Name = Folder + "/K01 (X).csv";
    ASSERT_TRUE(WriteFileWhole(Name, "old\r\n", Error));
    ASSERT_TRUE(WriteFileWhole(Name, "new\r\n", Error));
    // The second write replaces the whole content, and only the one file is left in the folder.
    EXPECT_EQ(testutil::readBytes(Name), "new\r\n");
    EXPECT_EQ(QDir(Folder).entryList(QDir::Files), QStringList({"K01 (X).csv"}));

    // A folder below a plain file cannot exist, whoever runs the test.
    ASSERT_TRUE(WriteFileWhole(Dir.filePath("plain"), "x", Error));
    // Each failing call must set its own message, so Error is emptied before each one.
    Error.clear();
    EXPECT_FALSE(MakeFolder(Dir.filePath("plain/sub"), Error));
    EXPECT_FALSE(Error.isEmpty());
    Error.clear();
    EXPECT_FALSE(WriteFileWhole(Dir.filePath("plain/sub/K01.csv"), "x", Error));
    EXPECT_FALSE(Error.isEmpty());
    Error.clear();
    QImage Image(4, 3, QImage::Format_RGB32);
    Image.fill(Qt::white);
    EXPECT_FALSE(WriteImageWhole(Dir.filePath("plain/sub/K01.jpg"), Image, "JPEG", 90, Error));
    EXPECT_FALSE(Error.isEmpty());
    // A file in the way of the target keeps the write from replacing it.
    EXPECT_FALSE(WriteFileWhole(Folder, "x", Error));
    EXPECT_TRUE(QFileInfo(Folder).isDir());
}

TEST(CurveSlots, ProposedNumberFollowsTheLastChosenSlot) {
    // The proposal is the last slot plus one; zero and negative numbers start at slot 1, and 16
    // still gives 17.
    EXPECT_EQ(ProposedCurveNr(0), 1);
    EXPECT_EQ(ProposedCurveNr(-4), 1);
    EXPECT_EQ(ProposedCurveNr(5), 6);
    EXPECT_EQ(ProposedCurveNr(16), 17);
}

TEST(CurveSlots, ProposedTitleIsTheSlotsOwnOrTheSeriesVoltage) {
    TUsedCurves Used;
    Used.set(3);
    struct Case {
        int Nr;
        int Mode;
        QString Title;
    };
    // Slot 3 is in use and proposes its stored title "alt"; a free slot proposes the gate voltage
    // (the second string) in modes 0 and 1 and the collector voltage (the first string) in mode 2.
    for (const Case& Run :
         {Case{3, 1, "alt"}, Case{4, 0, "Ugate = 15,00 V"}, Case{4, 1, "Ugate = 15,00 V"},
          Case{4, 2, "Uce = 7,50 V"}, Case{17, 1, "Ugate = 15,00 V"}}) {
        EXPECT_EQ(ProposedCurveTitle(Run.Nr, Used, "alt", Run.Mode, "7,50", "15,00"), Run.Title)
            << Run.Nr << " " << Run.Mode;
    }
    EXPECT_FALSE(SlotInUse(Used, 17));
    EXPECT_FALSE(SlotInUse(Used, 0));
}

TEST(CurveSlots, FirstFourSlotsSortByVoltageKeepingEqualVoltagesInOrder) {
    const QVector<TCurvePoint> Points = {{2.0, 1.0}, {1.0, 2.0}, {2.0, 3.0}, {0.5, 4.0}};
    auto Currents = [](const QVector<TCurvePoint>& Sorted) {
        QVector<double> Y;
        for (const TCurvePoint& Point : Sorted)
            Y.append(Point.Y);
        return Y;
    };
    // Slots 1 to 4 sort by X: 0.5 (Y 4), 1.0 (Y 2), then the two X of 2.0 in their given order (Y
    // 1, then 3); slots 5 and 0 keep the input order.
    EXPECT_EQ(Currents(PointsInSlotOrder(1, Points)), QVector<double>({4.0, 2.0, 1.0, 3.0}));
    EXPECT_EQ(Currents(PointsInSlotOrder(4, Points)), QVector<double>({4.0, 2.0, 1.0, 3.0}));
    EXPECT_EQ(Currents(PointsInSlotOrder(5, Points)), QVector<double>({1.0, 2.0, 3.0, 4.0}));
    EXPECT_EQ(Currents(PointsInSlotOrder(0, Points)), QVector<double>({1.0, 2.0, 3.0, 4.0}));
}
