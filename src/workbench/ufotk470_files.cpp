// Curve files and chart images of a test: one folder per test below the data folder, a text file
// and an image per curve, each existing file replaced only after a question.

#include "ufotk470.h"

#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSpinBox>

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

constexpr int JpegWidth = 800;
constexpr int JpegHeight = 600;
constexpr int JpegQuality = 90;
// The BMP writer ignores the quality.
constexpr int BmpQuality = -1;
const QString JpegExtension = QStringLiteral(".jpg");
const QString BmpExtension = QStringLiteral(".bmp");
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
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Runs a function when it goes out of scope.
template <class Action> class TOnExit {
public:
    explicit TOnExit(Action Run) : Run(std::move(Run)) {}
    ~TOnExit() { Run(); }
    TOnExit(const TOnExit&) = delete;
    TOnExit& operator=(const TOnExit&) = delete;

private:
    Action Run;
};

// The chart drawn at Width x Height into an image first filled with white, without the cursor.
QImage RenderChart(QCustomPlot* Chart, int Width, int Height) {
    const TCursorHidden Hidden(Chart);
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(Qt::white);
    QCPPainter Painter(&Image);
    Chart->toPainter(&Painter, Width, Height);
    Painter.end();
    return Image;
}

} // namespace

void TFoTK470::ShowFolderError(const QString& Folder, const QString& Reason) {
    Prompts.ShowErrorMessage(TranslateText(FolderWord) + u' ' + Folder + u' ' +
                             TranslateText(FolderNotCreated) + u' ' + TranslateText(Reason));
}

void TFoTK470::EnsureTestName() {
    if (editTestname->text().isEmpty())
        editTestname->setText(TestNameOfDay(QDate::currentDate()));
}

QString TFoTK470::TestFolder() const {
    return TestFolderName(DataPath, editTestname->text());
}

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

TFoTK470::TSaveResult TFoTK470::SaveBmpChecked(QCustomPlot* Chart, const QString& Folder,
                                               const QString& Name) {
    const QString FileName = Folder + u'/' + Name + BmpExtension;
    return WriteChecked(*this, FileName, Name, [&](QString& Error) {
        return WriteImageWhole(FileName, RenderChart(Chart, Chart->width(), Chart->height()), "BMP",
                               BmpQuality, Error);
    });
}

bool TFoTK470::MakeTestFolder(QString& Folder) {
    EnsureTestName();
    Folder = TestFolder();
    QString Error;
    if (MakeFolder(Folder, Error))
        return true;
    ShowFolderError(Folder, Error);
    return false;
}

bool TFoTK470::SaveEveryCurve(bool (TFoTK470::*Save)(int)) {
    if (!KLSchar->isChecked())
        return (this->*Save)(0);
    for (int Slot = FirstCurveSlot; Slot <= LastCurveSlot; ++Slot)
        if (SlotInUse(UsedCurves, Slot) && !(this->*Save)(Slot))
            return false;
    return true;
}

bool TFoTK470::SaveKennlinieCsv(int Slot) {
    const TBusyCursor Busy;
    QString Folder;
    if (!MakeTestFolder(Folder))
        return false;
    const QVector<TCurvePoint> Points = SeriesPoints(KLSchar->isChecked() ? Slot : 0);
    return SaveStringsChecked(CurveFileLines(Points, DecimalSeparator, ListSeparator), Folder,
                              CurveName(Slot)) != TSaveResult::Failed;
}

bool TFoTK470::SaveAllKennlinienCsv() {
    return SaveEveryCurve(&TFoTK470::SaveKennlinieCsv);
}

bool TFoTK470::SaveKennlinieImage(int Slot) {
    const TBusyCursor Busy;
    QString Folder;
    if (!MakeTestFolder(Folder))
        return false;
    const TOnExit Restore([this] { ShowSeriesAsStored(); });
    for (int Index = 0; Index < ChartSeriesCount; ++Index)
        ChartSeries(Index)->setVisible(false);
    if (KLSchar->isChecked())
        ChartSeries(Slot + 1)->setVisible(true);
    else
        SerieKennwerte->setVisible(true);
    RefreshLegend();

    const QString Name = CurveName(Slot);
    if (!SpeichernalsJPG)
        return SaveBmpChecked(XYChart, Folder, Name) != TSaveResult::Failed;
    *JpegImage = RenderChart(XYChart, JpegWidth, JpegHeight);
    return SaveJpegChecked(*JpegImage, Folder, Name) != TSaveResult::Failed;
}

bool TFoTK470::SaveAllKennlinienImages() {
    return SaveEveryCurve(&TFoTK470::SaveKennlinieImage);
}

bool TFoTK470::SaveAllKennlinien() {
    if (!SaveAllKennlinienCsv() || !SaveAllKennlinienImages())
        return false;
    Saved = true;
    return true;
}

void TFoTK470::SaveallBtnClick() {
    EnsureTestName();
    if (KLSchar->isChecked() && QFileInfo::exists(TestFolder()) &&
        !Prompts.AskYesNo(TranslateText(SeriesQuestion)))
        return;
    if (!SaveAllKennlinien())
        return;
    WriteSettingString(SectionProgramm, KeyLetzterVersuchsPfad, TestFolder());
    WriteSettingInteger(SectionProgramm, KeyLetzteVersuchsNr, EditKennlinienNr->value());
}
