// Curve files and chart images of a test: one folder per test below the data folder, a text file
// and an image per curve, each existing file replaced only after a question.

#include "ufotk470.h"

#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

#include <qcustomplot.h>

#include "qninit.h"
#include "qnlib_eingabe.h"
#include "qnlib_ini.h"
#include "qnlib_str.h"
#include "qnlib_translator.h"
#include "tk470_widgets.h"
#include "ufotk470_keys.h"

using namespace tk470keys;

namespace {

// JPEG images are drawn at a fixed 800 x 600 with quality 90. BMP images take the chart's size on
// screen.
constexpr int JpegWidth = 800;
constexpr int JpegHeight = 600;
constexpr int JpegQuality = 90;
// The BMP writer ignores the quality.
constexpr int BmpQuality = -1;
const QString JpegExtension = QStringLiteral(".jpg");
const QString BmpExtension = QStringLiteral(".bmp");
// These texts pass through TranslateText and are joined with file names into the messages below.
const QString OverwriteFile = QStringLiteral("Datei");
const QString OverwriteQuestion = QStringLiteral("<BR>existiert bereits, überschreiben ?");
const QString RenameNotice = QStringLiteral("bitte umbenennen!");
const QString SeriesQuestion =
    QStringLiteral("Messreihe existiert bereits,<BR>Vorhandene Daten überschreiben ?");
const QString FileNotWritten = QStringLiteral("kann nicht geschrieben werden:");
const QString FolderWord = QStringLiteral("Ordner");
const QString FolderNotCreated = QStringLiteral("kann nicht angelegt werden:");

// The hourglass for the life of the object.
class TBusyCursor {
public:
    // Qt stacks override cursors, and each destructor removes one, so nested busy cursors balance.
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Runs a function when it goes out of scope.
template <class Action> class TOnExit {
public:
    // WriteCurveImage uses this to restore the display on each of its returns.
    explicit TOnExit(Action Run) : Run(std::move(Run)) {}
    ~TOnExit() { Run(); }
    TOnExit(const TOnExit&) = delete;
    TOnExit& operator=(const TOnExit&) = delete;

private:
    Action Run;
};

// Series shows Points instead of its own for the life of the object. Nothing may run events
// meanwhile: a point measured then would land in the copy shown and be lost.
class TPointsShown {
public:
    // The chart's own container is held by shared pointer, so the destructor puts back the very
    // same data. The copy's t keys are the point indices, so Points are drawn in their given
    // order.
    TPointsShown(QCPCurve* Series, const QVector<TCurvePoint>& Points)
        : Series(Series), Own(Series->data()) {
        auto Shown = QSharedPointer<QCPCurveDataContainer>::create();
        for (int Index = 0; Index < Points.size(); ++Index)
            Shown->add(QCPCurveData(Index, Points[Index].X, Points[Index].Y));
        Series->setData(Shown);
    }
    ~TPointsShown() { Series->setData(Own); }
    TPointsShown(const TPointsShown&) = delete;
    TPointsShown& operator=(const TPointsShown&) = delete;

private:
    QCPCurve* Series;
    QSharedPointer<QCPCurveDataContainer> Own;
};

// The chart drawn at Width x Height into an image first filled with white, without the cursor,
// Series showing Points.
QImage RenderChart(QCustomPlot* Chart, QCPCurve* Series, const QVector<TCurvePoint>& Points,
                   int Width, int Height) {
    // Hidden is built first and destroyed last, and the points copy is undone before the cursor
    // layer shows again. The painter ends before the image is returned, so the drawing is
    // finished.
    const TCursorHidden Hidden(Chart);
    const TPointsShown Shown(Series, Points);
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(Qt::white);
    QCPPainter Painter(&Image);
    Chart->toPainter(&Painter, Width, Height);
    Painter.end();
    return Image;
}

} // namespace

// The reason is translated as well, so library error texts appear in the user's language.
void TFoTK470::ShowFolderError(const QString& Folder, const QString& Reason) {
    Prompts.ShowErrorMessage(TranslateText(FolderWord) + u' ' + Folder + u' ' +
                             TranslateText(FolderNotCreated) + u' ' + TranslateText(Reason));
}

// An empty test name is replaced by the day's name, so the test folder never has an empty name.
void TFoTK470::EnsureTestName() {
    if (editTestname->text().isEmpty())
        editTestname->setText(TestNameOfDay(QDate::currentDate()));
}

QString TFoTK470::TestFolder() const {
    return TestFolderName(DataPath, editTestname->text());
}

// In curve-family mode the file name comes from the slot's series name. Otherwise it comes from
// the title edit and the points series' name, and Slot is not used.
QString TFoTK470::CurveName(int Slot) const {
    if (KLSchar->isChecked())
        return FamilyCurveName(Slot, ChartSeries(Slot + 1)->name());
    return SingleCurveName(EditKennlinientitle->text(), SerieKennwerte->name());
}

namespace {

// The overwrite check shared by the writers: a file that exists is replaced only after "Yes".
template <class Writer>
TFoTK470::TSaveResult WriteChecked(TFoTK470& Window, const QString& FileName, const QString& Name,
                                   Writer Write) {
    // For an existing file, "No" writes nothing, shows a notice and returns Kept. A failed write
    // shows the writer's error and returns Failed. Only a finished write gives Written.
    if (QFileInfo::exists(FileName) &&
        !Window.Prompts.AskYesNo(TranslateText(OverwriteFile) + u' ' + DialogFileName(FileName) +
                                 TranslateText(OverwriteQuestion))) {
        Window.Prompts.ShowInfoMessage(Name + u' ' + TranslateText(RenameNotice));
        return TFoTK470::TSaveResult::Kept;
    }
    QString Error;
    if (!Write(Error)) {
        Window.Prompts.ShowErrorMessage(TranslateText(OverwriteFile) + u' ' + FileName + u' ' +
                                        TranslateText(FileNotWritten) + u' ' +
                                        TranslateText(Error));
        return TFoTK470::TSaveResult::Failed;
    }
    return TFoTK470::TSaveResult::Written;
}

} // namespace

TFoTK470::TSaveResult TFoTK470::SaveStringsChecked(const QStringList& Lines, const QString& Folder,
                                                   const QString& Name) {
    // The path is Folder/Name plus the CSV extension. The lines are turned into bytes and written
    // in one go.
    const QString FileName = Folder + u'/' + Name + CsvExtension;
    return WriteChecked(*this, FileName, Name, [&](QString& Error) {
        return WriteFileWhole(FileName, TextFileBytes(Lines), Error);
    });
}

TFoTK470::TSaveResult TFoTK470::SaveJpegChecked(const QImage& Image, const QString& Folder,
                                                const QString& Name) {
    const QString FileName = Folder + u'/' + Name + JpegExtension;
    return WriteChecked(*this, FileName, Name, [&](QString& Error) {
        return WriteImageWhole(FileName, Image, "JPEG", JpegQuality, Error);
    });
}

TFoTK470::TSaveResult TFoTK470::SaveBmpChecked(const QImage& Image, const QString& Folder,
                                               const QString& Name) {
    const QString FileName = Folder + u'/' + Name + BmpExtension;
    return WriteChecked(*this, FileName, Name, [&](QString& Error) {
        return WriteImageWhole(FileName, Image, "BMP", BmpQuality, Error);
    });
}

// Folder is filled in even on failure, after the error has been shown.
bool TFoTK470::MakeTestFolder(QString& Folder) {
    EnsureTestName();
    Folder = TestFolder();
    QString Error;
    if (MakeFolder(Folder, Error))
        return true;
    ShowFolderError(Folder, Error);
    return false;
}

// A snapshot is taken before any question: the shot count and each curve's points. Shots and
// points arriving while a question is open do not change what is written. Outside curve-family
// mode only slot 0 is saved, and in it only used slots are saved.
TFoTK470::TSaveBegin TFoTK470::BeginSave() const {
    TSaveBegin Begin;
    Begin.ShotsEvaluated = ShotsEvaluated;
    Begin.PointsNotStored = KLSchar->isChecked() && PointsNotStored;
    if (!KLSchar->isChecked()) {
        Begin.Curves.append({0, SeriesPoints(0)});
        return Begin;
    }
    for (int Slot = FirstCurveSlot; Slot <= LastCurveSlot; ++Slot)
        if (SlotInUse(UsedCurves, Slot))
            Begin.Curves.append({Slot, SeriesPoints(Slot)});
    return Begin;
}

// Each curve's result is folded in with std::max, and the loop stops at the first Failed. An empty
// list returns Written.
TFoTK470::TSaveResult
TFoTK470::SaveEveryCurve(const TSaveBegin& Begin,
                         TSaveResult (TFoTK470::*Write)(int, const QVector<TCurvePoint>&)) {
    TSaveResult Result = TSaveResult::Written;
    for (const TCurveToSave& Curve : Begin.Curves) {
        Result = std::max(Result, (this->*Write)(Curve.Slot, Curve.Points));
        if (Result == TSaveResult::Failed)
            break;
    }
    return Result;
}

// The busy cursor covers making the folder, the overwrite question and the write.
TFoTK470::TSaveResult TFoTK470::WriteCurveCsv(int Slot, const QVector<TCurvePoint>& Points) {
    const TBusyCursor Busy;
    QString Folder;
    if (!MakeTestFolder(Folder))
        return TSaveResult::Failed;
    return SaveStringsChecked(CurveFileLines(Points, DecimalSeparator, ListSeparator), Folder,
                              CurveName(Slot));
}

bool TFoTK470::SaveKennlinieCsv(int Slot) {
    // Outside curve-family mode the measured points are read whatever Slot is.
    return WriteCurveCsv(Slot, SeriesPoints(KLSchar->isChecked() ? Slot : 0)) !=
           TSaveResult::Failed;
}

bool TFoTK470::SaveAllKennlinienCsv() {
    return SaveEveryCurve(BeginSave(), &TFoTK470::WriteCurveCsv) != TSaveResult::Failed;
}

// All series are hidden and only the saved one is shown. Restore is made only after the folder
// exists, so it covers every later return.
TFoTK470::TSaveResult TFoTK470::WriteCurveImage(int Slot, const QVector<TCurvePoint>& Points) {
    const TBusyCursor Busy;
    QString Folder;
    if (!MakeTestFolder(Folder))
        return TSaveResult::Failed;
    const TOnExit Restore([this] { ShowSeriesAsStored(); });
    for (int Index = 0; Index < ChartSeriesCount; ++Index)
        ChartSeries(Index)->setVisible(false);
    QCPCurve* Curve = KLSchar->isChecked() ? ChartSeries(Slot + 1) : SerieKennwerte;
    Curve->setVisible(true);
    RefreshLegend();

    // Drawn before the question: the image shows the points its text file holds.
    const QString Name = CurveName(Slot);
    if (!SpeichernalsJPG)
        return SaveBmpChecked(
            RenderChart(XYChart, Curve, Points, XYChart->width(), XYChart->height()), Folder, Name);
    *JpegImage = RenderChart(XYChart, Curve, Points, JpegWidth, JpegHeight);
    return SaveJpegChecked(*JpegImage, Folder, Name);
}

bool TFoTK470::SaveKennlinieImage(int Slot) {
    return WriteCurveImage(Slot, SeriesPoints(KLSchar->isChecked() ? Slot : 0)) !=
           TSaveResult::Failed;
}

bool TFoTK470::SaveAllKennlinienImages() {
    return SaveEveryCurve(BeginSave(), &TFoTK470::WriteCurveImage) != TSaveResult::Failed;
}

bool TFoTK470::SaveAllKennlinien() {
    return SaveAllKennlinienFrom(BeginSave());
}

// First every CSV is written, then every image. The images are skipped when a CSV failed. Kept
// files count as success for the return value but leave Saved unchanged.
bool TFoTK470::SaveAllKennlinienFrom(const TSaveBegin& Begin) {
    TSaveResult Result = SaveEveryCurve(Begin, &TFoTK470::WriteCurveCsv);
    if (Result != TSaveResult::Failed)
        Result = std::max(Result, SaveEveryCurve(Begin, &TFoTK470::WriteCurveImage));
    // A file kept after "Nein" does not hold the data, nor does any file hold a shot evaluated
    // while a question of the save was open, nor, in curve-family mode, a point not stored as a
    // curve.
    if (Result == TSaveResult::Written && ShotsEvaluated == Begin.ShotsEvaluated &&
        !Begin.PointsNotStored)
        Saved = true;
    return Result != TSaveResult::Failed;
}

void TFoTK470::SaveallBtnClick() {
    // The snapshot is taken before the folder question. A shot evaluated while it is open makes
    // the counts differ, and Saved stays false.
    const TSaveBegin Begin = BeginSave();
    EnsureTestName();
    if (KLSchar->isChecked() && QFileInfo::exists(TestFolder()) &&
        !Prompts.AskYesNo(TranslateText(SeriesQuestion)))
        return;
    if (!SaveAllKennlinienFrom(Begin))
        return;
    // The last test path and number are remembered only when no write failed.
    WriteSettingString(SectionProgramm, KeyLetzterVersuchsPfad, TestFolder());
    WriteSettingInteger(SectionProgramm, KeyLetzteVersuchsNr, EditKennlinienNr->value());
}
