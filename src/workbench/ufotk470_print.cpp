// Printing the curve family: an optional title, the legend, and the chart's print preview, from
// which the operator prints to paper or to a PDF file.

#include "ufotk470.h"

#include <QCheckBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <qcustomplot.h>

#include "qnlib_translator.h"
#include "tk470_widgets.h"

namespace {

const QString PrintTitlePrompt = QStringLiteral("Titel für Ausdruck");
// Margin of the chart on every side of the page, as a part of the page.
constexpr double PrintMargin = 0.05;
constexpr int TitlePointSize = 14;
// Pixels of the printed picture per pixel of the chart on the screen.
constexpr double PrintScale = 4.0;
// The size a chart that is not on the screen is printed at.
const QSize UnshownChartSize(800, 600);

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

    auto* Preview = new QPrintPreviewDialog(this);
    Preview->setObjectName(QStringLiteral("ChartPreviewer1"));
    Preview->setAttribute(Qt::WA_DeleteOnClose);
    Preview->setWindowTitle(ChartPreviewer1->Title);
    Preview->printer()->setPageOrientation(QPageLayout::Landscape);
    connect(Preview, &QPrintPreviewDialog::paintRequested, this, &TFoTK470::PrintChart);
    connect(Preview, &QDialog::finished, this, &TFoTK470::EndPrint);
    PrintPreview = Preview;
    // The preview runs beside the message loop; EndPrint restores the chart when it closes.
    Preview->open();
}

void TFoTK470::PrintChart(QPrinter* Printer) {
    QPainter Painter(Printer);
    if (!Painter.isActive())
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
