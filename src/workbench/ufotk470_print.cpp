// Printing the curve family: an optional title, the legend, and the chart's print preview, from
// which the operator prints to paper or to a PDF file.

#include "ufotk470.h"

#include <QCheckBox>
#include <QFile>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <memory>

#include "qnlib_translator.h"
#include "safesave.h"
#include "tk470_widgets.h"

namespace {

const QString PrintTitlePrompt = QStringLiteral("Titel für Ausdruck");
const QString PrintFailureText = QStringLiteral("Ausdruck konnte nicht gespeichert werden");
// Margin of the chart on every side of the page, as a part of the page.
constexpr double PrintMargin = 0.05;
constexpr int TitlePointSize = 14;
// Pixels of the printed picture per pixel of the chart on the screen.
constexpr double PrintScale = 4.0;
// The size a chart that is not on the screen is printed at.
const QSize UnshownChartSize(800, 600);
// The file the PDF engine writes into, inside a temporary folder of its own. Without the ".pdf"
// suffix the printer's output format stays as the operator chose it.
const QString PaintedPdfName = QStringLiteral("Ausdruck");
// A PDF written in place over a longer one ends in line ends until it is cut to its length;
// readers take them for blank space after the end mark.
constexpr char PdfInPlaceFill = '\n';

// A print into a PDF file: Qt's PDF engine empties the chosen file as soon as painting begins and
// does not tell when a write fails. So the engine writes into a temporary folder of the user's own,
// and only a whole PDF replaces the chosen file, through the checked writer, which also keeps the
// old file's owner and mode and reports a failure. The private folder rather than a file beside
// the chosen one: a print cut short by a crash leaves nothing half-written among the operator's
// files. In a folder that refuses new files, an existing PDF the operator may write is written
// over in place, as a settings file is. Preview pages and prints on a printer are painted as
// before.
class TPdfFileOutput {
public:
    explicit TPdfFileOutput(QPrinter* Printer) : Printer(Printer) {}
    ~TPdfFileOutput() { NameChosenFile(); }
    TPdfFileOutput(const TPdfFileOutput&) = delete;
    TPdfFileOutput& operator=(const TPdfFileOutput&) = delete;

    // Begins Painter on the printer; false when there is nothing to paint on (a print into a PDF
    // file that cannot begin has been reported).
    bool Begin(QPainter& Painter);
    // Ends Painter; a print into a PDF file then replaces the chosen file or reports why not.
    void End(QPainter& Painter);

private:
    // The printer names the operator's file again, for the next print from the same preview.
    void NameChosenFile();
    void ReportFailure() const;

    QPrinter* Printer;
    // The chosen PDF file while the engine writes into the temporary folder; empty otherwise.
    QString FileName;
    std::unique_ptr<QTemporaryDir> Folder;
};

bool TPdfFileOutput::Begin(QPainter& Painter) {
    // The preview paints its pages through an engine of its own, even for a printer set to a file.
    const bool IntoPdfFile = Printer->outputFormat() == QPrinter::PdfFormat &&
                             !Printer->outputFileName().isEmpty() &&
                             Printer->paintEngine()->type() == QPaintEngine::Pdf;
    if (!IntoPdfFile)
        return Painter.begin(Printer);
    FileName = Printer->outputFileName();
    // Each print is the operator's own request: its failure is told even when the last one failed
    // the same way.
    ForgetSaveFailure(FileName);
    Folder = std::make_unique<QTemporaryDir>();
    if (Folder->isValid()) {
        Printer->setOutputFileName(Folder->filePath(PaintedPdfName));
        if (Painter.begin(Printer))
            return true;
    }
    NameChosenFile();
    Folder.reset();
    ReportFailure();
    return false;
}

void TPdfFileOutput::End(QPainter& Painter) {
    const bool Ended = Painter.end();
    if (FileName.isEmpty())
        return;
    const QString PaintedName = Printer->outputFileName();
    NameChosenFile();
    QByteArray Bytes;
    QFile Painted(PaintedName);
    if (Ended && Painted.open(QIODevice::ReadOnly))
        Bytes = Painted.readAll();
    Painted.close();
    Folder.reset();
    // The engine does not report a failed write: a PDF cut short lacks its end mark.
    const bool Whole =
        Bytes.startsWith("%PDF-") && QByteArrayView(Bytes).trimmed().endsWith("%%EOF");
    if (Whole)
        SaveFileWhole(FileName, Bytes, {PrintFailureText, PdfInPlaceFill});
    else
        ReportFailure();
}

void TPdfFileOutput::NameChosenFile() {
    if (!FileName.isEmpty() && Printer->outputFileName() != FileName)
        Printer->setOutputFileName(FileName);
}

void TPdfFileOutput::ReportFailure() const {
    ReportSaveFailure({FileName, PrintFailureText, QString()});
}

// The preview's toolbar shows the orientation its printer has when the preview is made, and
// never looks again: the page is turned to landscape before. The printer is a base, so it is
// there before the preview and outlives every part of it.
struct TLandscapePrinter {
    TLandscapePrinter() { Printer.setPageOrientation(QPageLayout::Landscape); }
    QPrinter Printer;
};

class TChartPreview : private TLandscapePrinter, public QPrintPreviewDialog {
public:
    explicit TChartPreview(QWidget* Parent) : QPrintPreviewDialog(&Printer, Parent) {}
};

} // namespace

void TFoTK470::printallBtnClick() {
    PrintKennlinien();
}

void TFoTK470::PrintKennlinien() {
    // One preview at a time: a second F4 brings the open one to the front.
    if (PrintPreview != nullptr) {
        PrintPreview->raise();
        PrintPreview->activateWindow();
        return;
    }
    QString Title;
    if (Kommentareingeben) {
        if (!Prompts.InputText(TranslateText(PrintTitlePrompt), Title))
            return;
        XYChart->plotLayout()->insertRow(0);
        QFont TitleFont = font();
        TitleFont.setPointSize(TitlePointSize);
        TitleFont.setBold(true);
        ChartTitle = new QCPTextElement(XYChart, Title, TitleFont);
        XYChart->plotLayout()->addElement(0, 0, ChartTitle);
    }

    XYChart->legend->setVisible(true);
    SerieSchuss->setVisible(false);
    SerieKennwerte->setVisible(true);
    for (int Slot = FirstCurveSlot; Slot <= LastCurveSlot; ++Slot)
        ChartSeries(Slot + 1)->setVisible(SlotInUse(UsedCurves, Slot));
    ChartListBox1->refreshSeriesState();
    RefreshLegend();
    XYChart->replot();

    auto* Preview = new TChartPreview(this);
    Preview->setObjectName(QStringLiteral("ChartPreviewer1"));
    Preview->setAttribute(Qt::WA_DeleteOnClose);
    Preview->setWindowTitle(ChartPreviewer1->Title);
    connect(Preview, &QPrintPreviewDialog::paintRequested, this, &TFoTK470::PrintChart);
    connect(Preview, &QDialog::finished, this, &TFoTK470::EndPrint);
    PrintPreview = Preview;
    // The preview runs beside the message loop; EndPrint restores the chart when it closes.
    Preview->open();
}

void TFoTK470::PrintChart(QPrinter* Printer) {
    TPdfFileOutput Output(Printer);
    QPainter Painter;
    if (!Output.Begin(Painter))
        return;
    const QRectF Page(0, 0, Printer->width(), Printer->height());
    const QRectF Target = Page.adjusted(Page.width() * PrintMargin, Page.height() * PrintMargin,
                                        -Page.width() * PrintMargin, -Page.height() * PrintMargin);
    // The chart is laid out at its size on the screen and drawn finely enough for paper, then
    // stretched to the page, so its texts keep their size relative to the chart.
    const QSize Size = XYChart->isVisible() ? XYChart->size() : UnshownChartSize;
    const TCursorHidden Hidden(XYChart);
    const QPixmap Picture = XYChart->toPixmap(Size.width(), Size.height(), PrintScale);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Painter.drawPixmap(Target, Picture, QRectF(Picture.rect()));
    Output.End(Painter);
}

void TFoTK470::EndPrint() {
    PrintPreview.clear();
    if (ChartTitle != nullptr) {
        XYChart->plotLayout()->remove(ChartTitle);
        XYChart->plotLayout()->simplify();
        ChartTitle = nullptr;
    }
    XYChart->legend->setVisible(false);
    SerieSchuss->setVisible(Schussbild->isChecked());
    ChartListBox1->refreshSeriesState();
    RefreshLegend();
    XYChart->replot();
}
