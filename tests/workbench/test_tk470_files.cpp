// Curve files and chart images: the test folder, file names and contents, the overwrite and
// series questions, the save button against the key F3, images showing only their curve, and
// folders that cannot be written.

#include "curve_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>

#include "childrun.h"
#include "qnlib_codec.h"
#include "qnlib_translator.h"
#include "typing.h"

#include <map>

namespace {

// Three pure colours, one per series, let PixelsOf tell by exact match which curve reached an
// image; a blended edge pixel matches none of them.
const QColor ShotColor(255, 0, 0);
const QColor PointsColor(0, 0, 255);
const QColor SlotColor(0, 160, 0);
// A 6-pixel pen drawn across most of a 600-pixel-wide chart gives thousands of matching pixels,
// far above the threshold of 100 checked below.
constexpr int LineWidth = 6;

// Pixels of exactly that colour.
int PixelsOf(const QImage& Image, const QColor& Color) {
    // Counts only exact matches, so a pixel of (254, 0, 0) does not count as ShotColor; lossy JPEG
    // colours would therefore mostly miss, which is why the image test below saves BMP.
    int Count = 0;
    // Converting to RGB32 gives every loaded image one opaque pixel format, so pixelColor compares
    // like with like whatever format the file was read in.
    const QImage Plain = Image.convertToFormat(QImage::Format_RGB32);
    for (int Y = 0; Y < Plain.height(); ++Y)
        for (int X = 0; X < Plain.width(); ++X)
            Count += Plain.pixelColor(X, Y) == Color ? 1 : 0;
    return Count;
}

QStringList FilesIn(const QString& Folder) {
    // Plain files only, sorted by name, so expected lists are written in alphabetical order; a
    // folder that does not exist yields an empty list.
    return QDir(Folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// In curve-family mode the file is sorted by its first column and rounded to three decimals:
// 12.3456 becomes "12,346" and moves last, after -0,250 and 2,000. Slot 3 gives the prefix "K03",
// and "Ugate = 15 V" loses spaces and '=' and is uppercased to "UGATE15V"; "Probe 1" likewise
// becomes the folder PROBE1.
TEST_F(CurveFixture, CurveFileHoldsOneLinePerPointWithTheProgramsSeparators) {
    TFoTK470& W = open();
    addPoints({{12.3456, 1.5}, {-0.25, 1200}, {2, 0}});
    store(3, "Ugate = 15 V");
    W.editTestname->setText("Probe 1");
    ASSERT_TRUE(W.SaveKennlinieCsv(3));
    const QString Folder = testFolder("PROBE1");
    EXPECT_EQ(testutil::readBytes(Folder + "/K03 (UGATE15V).csv"),
              "-0,250;1200,000\r\n2,000;0,000\r\n12,346;1,500\r\n");

    // Separators and extension are read when a file is written, so changing them between the two
    // saves changes only the second file.
    DecimalSeparator = u'.';
    ListSeparator = u'\t';
    CsvExtension = ".txt";
    // With KLSchar unchecked the file is named by the uppercased title alone, with no K-number,
    // and the points keep the order they were added in, unsorted.
    W.KLSchar->setChecked(false);
    W.EditKennlinientitle->setText("Einzelmessung");
    ASSERT_TRUE(W.SaveKennlinieCsv(0));
    EXPECT_EQ(testutil::readBytes(Folder + "/EINZELMESSUNG.txt"),
              "12.346\t1.500\r\n-0.250\t1200.000\r\n2.000\t0.000\r\n");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CurveFixture, StoredCurveIsWrittenAtOnceAsImageAndFile) {
    // open takes the settings as INI lines; with SpeichernSofort=true, storing a curve writes its
    // text file and its image at once, with no save command.
    TFoTK470& W = open({"[Programm]", "SpeichernSofort=true"});
    addPoints({{1, 1}, {2, 2}});
    W.editTestname->setText("Reihe");
    store(3, "Ugate = 15 V");
    // Images default to JPEG; no question is expected because neither file existed before.
    EXPECT_EQ(FilesIn(testFolder("REIHE")),
              QStringList({"K03 (UGATE15V).csv", "K03 (UGATE15V).jpg"}));
    EXPECT_EQ(testutil::readBytes(testFolder("REIHE") + "/K03 (UGATE15V).csv"),
              "1,000;1,000\r\n2,000;2,000\r\n");
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(CurveFixture, EmptyTestNameBecomesTodayBeforeAnythingIsWritten) {
    TFoTK470& W = open();
    W.editTestname->clear();
    W.KLSchar->setChecked(false);
    W.EditKennlinientitle->setText("x");
    // Today's date is taken before the save so the check below can accept it or the date after the
    // save.
    const QString Today = QDate::currentDate().toString("yyyyMMdd");
    ASSERT_TRUE(W.SaveKennlinieCsv(0));
    // Around midnight the date may have moved on while the test ran.
    const QString Name = W.editTestname->text();
    EXPECT_TRUE(Name == Today || Name == QDate::currentDate().toString("yyyyMMdd"))
        << Name.toStdString();
    // The title "x" is uppercased to the file name X.csv inside the folder named by the date.
    EXPECT_TRUE(QFileInfo::exists(testFolder(Name) + "/X.csv"));
}

TEST_F(CurveFixture, NewSeriesMakesTheNextSaveUseTodaysDate) {
    TFoTK470& W = open();
    W.editTestname->setText("Alt");
    addPoints({{1, 1}});
    store(0, "a");
    // After the click the stored curve "a" is gone and numbering starts again, so "b" becomes K01
    // and is the only curve saved.
    W.NeueMessreihe->click();
    addPoints({{2, 2}});
    store(0, "b");
    ASSERT_TRUE(W.SaveAllKennlinien());
    // The empty test name is filled with today's date in yyyyMMdd form, which then names the
    // folder.
    const QString Today = QDate::currentDate().toString("yyyyMMdd");
    EXPECT_EQ(W.editTestname->text(), Today);
    EXPECT_EQ(FilesIn(testFolder(Today)), QStringList({"K01 (B).csv", "K01 (B).jpg"}));
    // Storing without SpeichernSofort writes nothing, so the old series never got a folder.
    EXPECT_FALSE(QFileInfo::exists(testFolder("ALT")));
}

TEST_F(CurveFixture, ImagesShowOnlyTheirCurve) {
    // BMP is lossless, so the exact pen colours survive into the file and PixelsOf can count them.
    TFoTK470& W = open({"[Programm]", "SpeichernalsJPG=false"});
    W.resize(900, 700);
    // The BMP image has the chart's size (checked below), so this resize fixes its pixel count.
    W.XYChart->resize(600, 400);
    // Fixed ranges keep every point from 1 to 9 inside the plot, so no line is clipped away.
    W.XYChart->xAxis->setRange(0, 10);
    W.XYChart->yAxis->setRange(0, 10);
    for (auto [Series, Color] :
         {std::pair<QCPCurve*, QColor>{W.SerieSchuss, ShotColor},
          std::pair{W.SerieKennwerte, PointsColor}, std::pair{W.ChartSeries(2), SlotColor}}) {
        Series->setPen(QPen(Color, LineWidth));
        // Without scatter symbols only the lines colour pixels.
        Series->setScatterStyle(QCPScatterStyle::ssNone);
    }
    // The shot line lies at y = 9, the stored slot at y = 5 and the live points at y = 2, so each
    // series has its own height.
    W.SerieSchuss->setValues({1, 9}, {9, 9}, 2);
    addPoints({{1, 5}, {9, 5}});
    // Slot 1 is drawn by ChartSeries(2), as the visibility checks below show.
    store(1, "a");
    // The live points are replaced after storing, so the single-curve image and the slot image
    // show different lines.
    W.SerieKennwerte->data()->clear();
    addPoints({{1, 2}, {9, 2}});
    W.editTestname->setText("Bild");

    // Single curve: the characteristic points only, even with a stored slot and a shot.
    W.KLSchar->setChecked(false);
    W.EditKennlinientitle->setText("Punkte");
    ASSERT_TRUE(W.SaveKennlinieImage(0));
    const QImage Points(testFolder("BILD") + "/PUNKTE.bmp");
    // No scaling: one chart pixel is one image pixel.
    ASSERT_EQ(Points.size(), W.XYChart->size());
    EXPECT_GT(PixelsOf(Points, PointsColor), 100);
    EXPECT_EQ(PixelsOf(Points, SlotColor), 0);
    EXPECT_EQ(PixelsOf(Points, ShotColor), 0);

    // Curve family: the slot only.
    W.KLSchar->setChecked(true);
    ASSERT_TRUE(W.SaveKennlinieImage(1));
    const QImage Slot(testFolder("BILD") + "/K01 (A).bmp");
    EXPECT_GT(PixelsOf(Slot, SlotColor), 100);
    EXPECT_EQ(PixelsOf(Slot, PointsColor), 0);
    EXPECT_EQ(PixelsOf(Slot, ShotColor), 0);

    // Afterwards the chart shows what it showed before; the shot follows its check box.
    EXPECT_TRUE(W.SerieSchuss->visible());
    EXPECT_TRUE(W.SerieKennwerte->visible());
    EXPECT_TRUE(W.ChartSeries(2)->visible());
    EXPECT_FALSE(W.ChartSeries(3)->visible());
    // After a save the shot's visibility follows the Schussbild box, not the state it had before
    // the save.
    W.Schussbild->setChecked(false);
    ASSERT_TRUE(W.SaveKennlinieImage(1));
    EXPECT_FALSE(W.SerieSchuss->visible());
}

TEST_F(CurveFixture, JpegIsAnEightHundredBySixHundredBaselineImage) {
    // The test needs ImageMagick's identify to read the JPEG's header and is skipped without it.
    const QString Identify = QStandardPaths::findExecutable("identify");
    if (Identify.isEmpty())
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    TFoTK470& W = open();
    addPoints({{1, 1}, {2, 2}});
    store(2, "Bild");
    W.editTestname->setText("jpeg");
    ASSERT_TRUE(W.SaveKennlinieImage(2));
    QProcess Process;
    // The format asks for the file type, width, height, interlace mode and quality estimate;
    // "None" means a baseline, not a progressive, JPEG.
    Process.start(Identify,
                  {"-format", "%m %w %h %[interlace] %Q", testFolder("JPEG") + "/K02 (BILD).jpg"});
    // Waits up to 30 seconds for identify to finish.
    ASSERT_TRUE(Process.waitForFinished(30000));
    EXPECT_EQ(QString::fromLatin1(Process.readAllStandardOutput()).trimmed(),
              "JPEG 800 600 None 90");
    // The JPEG is 800 by 600 whatever size the chart widget has.
    EXPECT_EQ(W.JpegImage->size(), QSize(800, 600));
}

TEST_F(CurveFixture, SeriesQuestionOnlyForAnExistingFolderInCurveFamilyMode) {
    struct Case {
        bool Family;
        bool FolderExists;
        bool Asked;
    };
    // Only the first case, curve-family mode with the folder already present, expects the series
    // question.
    for (const Case& Run : {Case{true, true, true}, Case{true, false, false},
                            Case{false, true, false}, Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << Run.Family << Run.FolderExists);
        questions.clear();
        // A preset LetzterVersuchsPfad lets the "No" case check that the setting is left
        // untouched.
        TFoTK470& W = open({"[Programm]", "LetzterVersuchsPfad=/alt/ALT",
                            Run.Family ? "AutoTraceInc=true" : "AutoTraceInc=false"});
        // arg writes each bool as 0 or 1, so a name like "Reihe10" gives the folder REIHE10, a
        // separate one for each case.
        const QString Name = QStringLiteral("Reihe%1%2").arg(Run.Family).arg(Run.FolderExists);
        W.editTestname->setText(Name);
        if (Run.FolderExists) {
            ASSERT_TRUE(QDir().mkpath(testFolder(Name.toUpper())));
        }
        addPoints({{1, 1}});
        store(0, "a");
        // Saved is cleared so the button's effect on it can be seen.
        W.Saved = false;
        // The only answer, "No", goes to the first question asked.
        answers = {false};
        W.SaveallBtn->click();
        EXPECT_EQ(questions.size(), Run.Asked ? 1 : 0);
        if (Run.Asked) {
            EXPECT_EQ(questions.front(),
                      "Messreihe existiert bereits,<BR>Vorhandene Daten überschreiben ?");
            // "No" writes nothing and keeps the settings.
            EXPECT_TRUE(FilesIn(testFolder(Name.toUpper())).isEmpty());
            EXPECT_FALSE(W.Saved);
            EXPECT_EQ(onDisk("Programm", "LetzterVersuchsPfad"), "/alt/ALT");
            EXPECT_FALSE(onDisk("Programm", "LetzteVersuchsNr"));
        } else {
            // Without the question the button writes the curve's text file and its image.
            EXPECT_EQ(FilesIn(testFolder(Name.toUpper())).size(), 2);
            EXPECT_TRUE(W.Saved);
        }
    }
}

TEST_F(CurveFixture, SaveButtonRemembersTheTestFolderAndF3DoesNot) {
    // Preset values show that the direct call leaves the remembered folder and number unchanged.
    TFoTK470& W = open({"[Programm]", "LetzterVersuchsPfad=/alt/ALT", "LetzteVersuchsNr=9"});
    addPoints({{1, 1}});
    store(0, "Ugate = 15 V");
    store(0, "Ugate = 12 V");
    // The folder name is uppercased, ä becomes AE, and spaces, dots, dashes and parentheses are
    // dropped: "Test-Nr. 5 (ä)" gives TESTNR5AE.
    W.editTestname->setText("Test-Nr. 5 (ä)");
    W.Saved = false;
    // SaveAllKennlinien is the same call the F3 cases elsewhere in this file use; it asks nothing
    // here because the folder and files are new.
    ASSERT_TRUE(W.SaveAllKennlinien());
    const QString Folder = testFolder("TESTNR5AE");
    const QStringList Expected = {"K01 (UGATE15V).csv", "K01 (UGATE15V).jpg", "K02 (UGATE12V).csv",
                                  "K02 (UGATE12V).jpg"};
    EXPECT_EQ(FilesIn(Folder), Expected);
    EXPECT_TRUE(W.Saved);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(onDisk("Programm", "LetzterVersuchsPfad"), "/alt/ALT");
    EXPECT_EQ(onDisk("Programm", "LetzteVersuchsNr"), "9");

    // The save button asks for the existing folder, then every file asks for itself.
    W.Saved = false;
    W.SaveallBtn->click();
    // One question for the existing folder, then one for each of the four existing files.
    EXPECT_EQ(questions.size(), 1 + 4);
    EXPECT_EQ(questions[1], "Datei " + Folder +
                                "/K01 (UGATE15V).csv<BR>existiert bereits, "
                                "überschreiben ?");
    EXPECT_EQ(FilesIn(Folder), Expected);
    EXPECT_TRUE(W.Saved);
    // Only the button records the folder, and records the number 2, which here is both the count
    // and the highest number of the stored curves.
    EXPECT_EQ(onDisk("Programm", "LetzterVersuchsPfad"), Folder);
    EXPECT_EQ(onDisk("Programm", "LetzteVersuchsNr"), "2");
}

TEST_F(CurveFixture, NoToAnOverwriteKeepsTheOldFileAndTheNextFilesAreWritten) {
    TFoTK470& W = open();
    addPoints({{1, 1}});
    store(0, "a");
    store(0, "b");
    W.editTestname->setText("T");
    const QString Folder = testFolder("T");
    // writeBytes creates the folder T, so the save finds an existing K01 text file.
    ASSERT_TRUE(testutil::writeBytes(Folder + "/K01 (A).csv", "alt\r\n"));
    answers = {false};
    // Refusing one file does not fail the command: it still returns true and goes on to the next
    // files.
    ASSERT_TRUE(W.SaveAllKennlinien());
    EXPECT_EQ(questions.size(), 1);
    // The refused curve's name is reported so the operator can rename it.
    EXPECT_EQ(infos, QStringList({"K01 (A) bitte umbenennen!"}));
    EXPECT_EQ(testutil::readBytes(Folder + "/K01 (A).csv"), "alt\r\n");
    EXPECT_EQ(testutil::readBytes(Folder + "/K02 (B).csv"), "1,000;1,000\r\n");
    // The kept K01 text file, K01's image and both K02 files.
    EXPECT_EQ(FilesIn(Folder).size(), 4);

    // This time "Yes" lets the single save overwrite the old content.
    answers = {true};
    questions.clear();
    ASSERT_TRUE(W.SaveKennlinieCsv(1));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(testutil::readBytes(Folder + "/K01 (A).csv"), "1,000;1,000\r\n");
}

// The questions for a curve's text file and its image name the file whole, so they can be told
// apart; a path wider than the screen loses the middle of its folders, never the file's name.
TEST_F(CurveFixture, OverwriteQuestionsNameTheWholeFileAlsoBelowALongFolder) {
    struct Case {
        const char* Name;
        int Depth; // folders between the data folder and the test's
    };
    for (const Case& Run : {Case{"short path", 0}, Case{"path wider than the screen", 20}}) {
        SCOPED_TRACE(Run.Name);
        // Each "/IGBTRUEFUNG1" adds 13 characters, so a depth of 20 makes the folder 260
        // characters longer than the short case.
        DataPath = dir.filePath(QStringLiteral("Daten")) +
                   QStringLiteral("/IGBTRUEFUNG1").repeated(Run.Depth);
        TFoTK470& W = open();
        addPoints({{1, 1}});
        store(0, "Ugate = 15 V");
        W.editTestname->setText("T");
        const QString Folder = DataPath + QStringLiteral("/T");
        ASSERT_TRUE(QDir().mkpath(Folder));
        ASSERT_TRUE(testutil::writeBytes(Folder + "/K01 (UGATE15V).csv", "alt\r\n"));
        ASSERT_TRUE(testutil::writeBytes(Folder + "/K01 (UGATE15V).jpg", "alt"));
        questions.clear();
        // One answer for the text file's question and one for the image's, asked in that order, as
        // the loop below takes them.
        answers = {false, false};
        ASSERT_TRUE(W.SaveAllKennlinien());
        ASSERT_EQ(questions.size(), 2);
        for (const QString& Extension : {QStringLiteral(".csv"), QStringLiteral(".jpg")}) {
            const QString Question = questions.takeFirst();
            // "<BR>" right after the file name shows the name stands whole where the question
            // breaks its line.
            const QString File = "/K01 (UGATE15V)" + Extension + "<BR>";
            EXPECT_TRUE(Question.contains(File)) << Question.toStdString();
            // The path's beginning stays.
            EXPECT_TRUE(Question.startsWith("Datei " + dir.path().left(12)))
                << Question.toStdString();
            // Only the short path stands whole.
            EXPECT_EQ(Question.contains(Folder), Run.Depth == 0) << Question.toStdString();
        }
    }
}

TEST_F(CurveFixture, FolderThatCannotBeWrittenIsReportedAndNothingCountsAsSaved) {
    TFoTK470& W = open({"[Programm]", "LetzterVersuchsPfad=/alt/ALT", "SpeichernSofort=true"});
    // A plain file where the data folder should be: no one can create folders below it.
    ASSERT_TRUE(testutil::writeBytes(DataPath, "kein Ordner"));
    addPoints({{1, 1}});
    W.editTestname->setText("T");
    // With SpeichernSofort the store itself tries to write and so reports the folder.
    store(0, "a");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Ordner " + DataPath + "/T kann nicht angelegt werden: "))
        << errors[0].toStdString();
    // A cause follows the fixed headline, so the message is longer than it.
    EXPECT_GT(errors[0].size(), ("Ordner " + DataPath + "/T kann nicht angelegt werden: ").size());
    // The curve is stored all the same, and the synchronisation works again.
    EXPECT_TRUE(W.UsedCurves.test(1));
    // Updating being false again shows the store finished its update despite the error.
    EXPECT_FALSE(W.Updating);
    EXPECT_TRUE(W.ChartSeries(2)->visible());

    errors.clear();
    W.Saved = false;
    // The button reports the same folder failure once and neither marks the data saved nor records
    // the folder.
    W.SaveallBtn->click();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(W.Saved);
    EXPECT_EQ(onDisk("Programm", "LetzterVersuchsPfad"), "/alt/ALT");
    EXPECT_TRUE(W.ChartSeries(2)->visible());
    // The blocking file is left as it was.
    EXPECT_EQ(testutil::readBytes(DataPath), "kein Ordner");
}

// The folder message names its cause in German, never in the system's words.
TEST_F(CurveFixture, AFolderThatCannotBeCreatedIsReportedWithItsCauseInGerman) {
    struct Case {
        const char* Name;
        QString TestName;
        bool FileInTheDataFoldersPlace;
        QString Cause;
    };
    const Case Cases[] = {
        {"a 300-character test name", QString(300, QLatin1Char('Z')), false, "Name zu lang"},
        {"a file where the data folder should be", "T", true, "Datei statt Ordner im Pfad"},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        // Removes whichever of a file or a folder the previous case left at DataPath;
        // removeRecursively also succeeds when nothing is there.
        QFile::remove(DataPath);
        ASSERT_TRUE(QDir(DataPath).removeRecursively());
        if (Run.FileInTheDataFoldersPlace) {
            ASSERT_TRUE(testutil::writeBytes(DataPath, "kein Ordner"));
        }
        TFoTK470& W = open();
        addPoints({{1, 1}});
        store(0, "a");
        W.editTestname->setText(Run.TestName);
        errors.clear();
        W.Saved = false;
        EXPECT_FALSE(W.SaveAllKennlinien());
        // The whole text of all errors must equal one message, so exactly one error with the
        // German cause is expected.
        EXPECT_EQ(errors.join('\n').toStdString(), ("Ordner " + DataPath + '/' + Run.TestName +
                                                    " kann nicht angelegt werden: " + Run.Cause)
                                                       .toStdString());
        EXPECT_FALSE(W.Saved);
    }
}

TEST_F(CurveFixture, FileThatCannotBeWrittenIsNamedWithItsReason) {
    TFoTK470& W = open();
    addPoints({{1, 1}});
    store(0, "a");
    W.editTestname->setText("T");
    // A folder in the place of the file.
    ASSERT_TRUE(QDir().mkpath(testFolder("T") + "/K01 (A).csv"));
    W.Saved = false;
    EXPECT_FALSE(W.SaveAllKennlinien());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Datei " + testFolder("T") +
                                     "/K01 (A).csv kann nicht geschrieben werden: "))
        << errors[0].toStdString();
    // The command stopped there: no image, nothing saved.
    EXPECT_EQ(FilesIn(testFolder("T")), QStringList());
    EXPECT_FALSE(W.Saved);
}

namespace {

// The window with a language file that words the causes of failed folders and files its own way.
class TranslatedCauseFixture : public CurveFixture {
protected:
    // Writes a language file for language 1031 into a private Resource folder and loads it before
    // each test; the three calls after the write run in this order: start the module, create the
    // form, apply the language.
    void SetUp() override {
        CurveFixture::SetUp();
        savedResourcePath = ResourcePath;
        ResourcePath = dir.filePath("Resource");
        // Lines under [Global], each keyed by MakeTextKey of the German cause, separated by CRLF
        // and encoded as CP1252.
        QString Language = "[Global]\r\n";
        for (const auto& [Cause, Translation] : Translations)
            Language += MakeTextKey(Cause) + '=' + Translation + "\r\n";
        ASSERT_TRUE(testutil::writeBytes(ResourcePath + "/1031.lng", toCp1252(Language)));
        StartLocalisationModule();
        CreateLanguageForm();
        ApplyStartLanguage(1031);
    }
    // Restores ResourcePath after the module stops, so later tests read the normal resources.
    void TearDown() override {
        CurveFixture::TearDown();
        StopLocalisationModule();
        ResourcePath = savedResourcePath;
    }

    // Each translation differs from its German key, so a passing check proves the language file's
    // wording was used.
    const std::map<QString, QString> Translations = {
        {"Datei statt Ordner im Pfad", "Im Pfad steht eine Datei"},
        {"Name zu lang", "Der Name ist zu lang"},
        {"Ordner statt Datei", "An der Stelle der Datei steht ein Ordner"},
    };

private:
    // ResourcePath as it was before SetUp.
    QString savedResourcePath;
};

} // namespace

// Every cause of a failed folder or file reaches the operator in the words of the language file.
TEST_F(TranslatedCauseFixture, TheCauseOfAFolderOrFileThatFailedIsTranslated) {
    struct Case {
        const char* Name;
        QString TestName;
        // Runs after DataPath is cleared and before the window opens, so the obstacle is already
        // there when saving starts.
        std::function<void()> Block; // what stands in the way
        // The headline stays untranslated here; only the cause after it comes from the language
        // file.
        QString Headline;            // the message before its cause
        QString Cause;
    };
    const Case Cases[] = {
        {"a file where the data folder should be", "T",
         [this] { ASSERT_TRUE(testutil::writeBytes(DataPath, "kein Ordner")); },
         "Ordner " + DataPath + "/T kann nicht angelegt werden: ", "Datei statt Ordner im Pfad"},
        {"a 300-character test name", QString(300, QLatin1Char('Z')), [] {},
         "Ordner " + DataPath + '/' + QString(300, QLatin1Char('Z')) +
             " kann nicht angelegt werden: ",
         "Name zu lang"},
        {"a folder in the place of the file", "T",
         [this] { ASSERT_TRUE(QDir().mkpath(testFolder("T") + "/K01 (A).csv")); },
         "Datei " + testFolder("T") + "/K01 (A).csv kann nicht geschrieben werden: ",
         "Ordner statt Datei"},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        QFile::remove(DataPath);
        ASSERT_TRUE(QDir(DataPath).removeRecursively());
        Run.Block();
        TFoTK470& W = open();
        addPoints({{1, 1}});
        store(0, "a");
        W.editTestname->setText(Run.TestName);
        errors.clear();
        // Each obstacle makes the command fail with one error: the headline followed by the
        // translated cause, looked up with at().
        EXPECT_FALSE(W.SaveAllKennlinien());
        EXPECT_EQ(errors.join('\n').toStdString(),
                  (Run.Headline + Translations.at(Run.Cause)).toStdString());
    }
}

TEST_F(CurveFixture, NoToAnImageOverwriteKeepsTheOldImageAndTheRestIsStillWritten) {
    struct Case {
        const char* Name;
        QStringList Settings;
        std::function<void(TFoTK470&)> Command;
        QStringList Written; // files with new content
    };
    const Case Cases[] = {
        {"F3 with two curves",
         {},
         [](TFoTK470& W) {
             W.Saved = false;
             EXPECT_TRUE(W.SaveAllKennlinien());
             // The kept image does not show the curve: the data are not saved.
             EXPECT_FALSE(W.Saved);
         },
         {"K01 (A).csv", "K02 (B).csv", "K02 (B).jpg"}},
        // The stored curve's image comes first, its text file after it.
        {"storing a curve at once",
         {"[Programm]", "SpeichernSofort=true"},
         [this](TFoTK470&) { store(1, "a"); },
         {"K01 (A).csv"}},
        {"images as BMP",
         {"[Programm]", "SpeichernalsJPG=false"},
         [](TFoTK470& W) { EXPECT_TRUE(W.SaveAllKennlinien()); },
         {"K01 (A).csv", "K02 (B).bmp", "K02 (B).csv"}},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        questions.clear();
        infos.clear();
        TFoTK470& W = open(Run.Settings);
        addPoints({{1, 1}});
        // Which image file exists already depends on the image format the case sets.
        const bool Bmp = Run.Settings.contains("SpeichernalsJPG=false");
        const QString Image = Bmp ? "K01 (A).bmp" : "K01 (A).jpg";
        // Run.Name uppercased without spaces names the folder, e.g. "images as BMP" gives
        // IMAGESASBMP.
        const QString Folder = testFolder(QString::fromLatin1(Run.Name).toUpper().remove(' '));
        W.editTestname->setText(QString::fromLatin1(Run.Name));
        // With SpeichernSofort the store itself is the command, so it must run after the old image
        // is in place, inside Command.
        if (!W.SpeichernSofort) {
            store(1, "a");
            store(2, "b");
        }
        // The old image makes the only overwrite question, answered "No".
        ASSERT_TRUE(testutil::writeBytes(Folder + "/" + Image, "altes Bild"));
        answers = {false};
        Run.Command(W);
        EXPECT_EQ(questions.size(), 1);
        EXPECT_EQ(infos, QStringList({"K01 (A) bitte umbenennen!"}));
        EXPECT_EQ(testutil::readBytes(Folder + "/" + Image), "altes Bild");
        // New files plus the kept old image, sorted to match FilesIn's name order.
        QStringList Expected = Run.Written;
        Expected.append(Image);
        Expected.sort();
        EXPECT_EQ(FilesIn(Folder), Expected);
        EXPECT_TRUE(errors.isEmpty());
    }
}

// On a full disk (the child may not let a file grow beyond the limit) every curve file and
// image keeps its old content, the command fails, and one error names the file and the cause.
TEST_F(CurveFixture, OnAFullDiskEveryFileKeepsItsOldContentAndOneErrorNamesIt) {
    struct Case {
        const char* Name;
        QStringList Settings;
        const char* Extension;
        std::function<bool(TFoTK470&)> Save;
    };
    const Case Cases[] = {
        {"curve file", {}, ".csv", [](TFoTK470& W) { return W.SaveKennlinieCsv(1); }},
        {"JPEG image", {}, ".jpg", [](TFoTK470& W) { return W.SaveKennlinieImage(1); }},
        {"BMP image",
         {"[Programm]", "SpeichernalsJPG=false"},
         ".bmp",
         [](TFoTK470& W) { return W.SaveKennlinieImage(1); }},
    };
    for (const Case& Run : Cases) {
        // A limit of 0 allows no byte; a limit of 10 is below the 12 bytes of "alter Inhalt" and
        // of any new file.
        for (const qint64 Limit : {qint64(0), qint64(10)}) {
            SCOPED_TRACE(std::string(Run.Name) + ", limit " + std::to_string(Limit));
            TFoTK470& W = open(Run.Settings);
            addPoints({{1, 1}, {2, 3}});
            store(0, "a");
            // mid(1) drops the dot, so each case and limit has its own folder, e.g. "T10" + "jpg"
            // gives T10JPG.
            const QString Test = QStringLiteral("T%1").arg(Limit) + QString(Run.Extension).mid(1);
            W.editTestname->setText(Test);
            const QString File = testFolder(Test.toUpper()) + "/K01 (A)" + Run.Extension;
            ASSERT_TRUE(testutil::writeBytes(File, "alter Inhalt"));
            // "Yes" to the overwrite, so the write is tried and meets the limit.
            answers = {true};
            errors.clear();
            QString Error;
            const auto Lines = testutil::RunInChild(
                {Limit, false},
                [&] {
                    // The child returns the command's result as its first line and the errors
                    // after it.
                    QStringList Out{Run.Save(W) ? "true" : "false"};
                    return Out + errors;
                },
                &Error);
            ASSERT_TRUE(Lines) << Error.toStdString();
            EXPECT_EQ(Lines->value(0).toStdString(), "false");
            EXPECT_EQ(testutil::readBytes(File), "alter Inhalt");
            // Only the old file is left: a failed write leaves no partial or extra file beside it.
            EXPECT_EQ(FilesIn(QFileInfo(File).path()), QStringList({QFileInfo(File).fileName()}));
            EXPECT_EQ(
                Lines->mid(1).join('\n').toStdString(),
                ("Datei " + File + " kann nicht geschrieben werden: Datei zu groß").toStdString());
        }
    }
}

namespace {

using testutil::PressKey;

} // namespace

// A save writes each curve's text file and image from the points it found when it began: pulses
// measured while one of its questions is open are in neither file, stay in the chart, and leave
// the data unsaved, so End asks. Before, the text file was built before the question and the
// image after it, and F3 counted the new points as saved.
TEST_F(MeasuringCurveFixture, PointsMeasuredWhileASaveAsksAreInNeitherFileAndLeaveTheDataUnsaved) {
    struct Case {
        const char* Name;
        QStringList Settings;
        bool Family;
        QStringList Existing; // files of the test before the command, by extension
        std::function<void(TFoTK470&)> Command;
    };
    // PressKey sends F3 to the window as a key event, as an operator would.
    const auto F3 = [](TFoTK470& W) { PressKey(&W, Qt::Key_F3); };
    const Case Cases[] = {
        {"F3 asking for the text file", {}, false, {".csv"}, F3},
        {"F3 asking for the BMP image",
         {"[Programm]", "SpeichernalsJPG=false"},
         false,
         {".bmp"},
         F3},
        {"F3 asking for the files of a stored curve", {}, true, {".csv", ".jpg"}, F3},
        {"the save button asking for the test folder",
         {},
         true,
         {".csv", ".jpg"},
         [](TFoTK470& W) { W.SaveallBtn->click(); }},
    };
    // Two points before the command and three more during its question; their sum, five, is what
    // the chart must hold afterwards.
    constexpr int MeasuredBefore = 2;
    constexpr int MeasuredWhileAsked = 3;
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        // The End key at the end of each case may change ProgramClosing, so every case starts with
        // it false.
        ProgramClosing = false;
        QStringList Settings = Run.Settings;
        if (!Run.Family)
            Settings << "AutoTraceInc=false";
        TFoTK470& W = openMeasuring(Settings);
        const QString Test = QString::fromLatin1(Run.Name).remove(' ');
        W.editTestname->setText(Test);
        W.EditKennlinientitle->setText("Kurve");
        // Every point of the series in sight, 10 A apart.
        W.XYChart->xAxis->setRange(0, 5);
        W.XYChart->yAxis->setRange(0, 100);
        measure(MeasuredBefore);
        const QVector<TCurvePoint> Before = points(W.SerieKennwerte);
        ASSERT_EQ(Before.size(), MeasuredBefore);
        const QString Name = Run.Family ? "K01 (KURVE)" : "KURVE";
        if (Run.Family)
            store(1, "Kurve");
        const QString Folder = W.TestFolder();
        // The existing files make the command ask before writing them.
        for (const QString& Extension : Run.Existing)
            ASSERT_TRUE(testutil::writeBytes(Folder + '/' + Name + Extension, "alt"));
        questions.clear();
        // The fixture measures this many pulses while a question is open and counts down to zero.
        pulsesWhileAsking = MeasuredWhileAsked;
        Run.Command(W);
        // Zero shows that a question was asked and all three pulses came during it.
        ASSERT_EQ(pulsesWhileAsking, 0) << "a question was asked";
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

        // Nothing measured is lost: the chart holds every point.
        const QVector<TCurvePoint> All = points(W.SerieKennwerte);
        ASSERT_EQ(All.size(), MeasuredBefore + MeasuredWhileAsked);
        EXPECT_EQ(All.mid(0, MeasuredBefore), Before);
        // The text file holds the points of the save's beginning...
        EXPECT_EQ(testutil::readBytes(Folder + '/' + Name + CsvExtension).toStdString(),
                  TextFileBytes(CurveFileLines(Before, u',', u';')).toStdString());
        // ... and the image shows exactly them: it equals the image of those points alone.
        const QString Image = Name + (W.SpeichernalsJPG ? ".jpg" : ".bmp");
        // A second image of exactly those points, in the folder VERGLEICH, serves as reference.
        W.editTestname->setText("Vergleich");
        // In family mode the stored slot already holds only the early points; for a single curve
        // the live points are replaced by them.
        if (!Run.Family) {
            W.SerieKennwerte->data()->clear();
            addPoints(Before);
        }
        ASSERT_TRUE(W.SaveKennlinieImage(Run.Family ? 1 : 0));
        const QImage Written(Folder + '/' + Image);
        const QImage Expected(testFolder("VERGLEICH") + '/' + Image);
        ASSERT_FALSE(Written.isNull());
        // QImage equality compares the pixels, so any point drawn beyond the two early ones would
        // differ.
        EXPECT_TRUE(Written == Expected) << "the image shows other points than the text file";

        questions.clear();
        // "No" to the exit question keeps the window open, so ProgramClosing must stay false.
        exitAnswer = false;
        PressKey(&W, Qt::Key_End);
        // Being asked to quit without saving shows the late points left the data unsaved.
        EXPECT_EQ(questions.join(" | ").toStdString(), "Beenden ohne Speichern ?");
        EXPECT_FALSE(ProgramClosing);
    }
}
