// Printing the curve family: the print title, what the chart shows while the preview is open, and
// the chart as it was once the preview closes.

#include "curve_fixture.h"

#include <QCheckBox>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// The texts of the text elements in the chart's layout.
QStringList TitleTexts(QCustomPlot* Chart) {
    QStringList Texts;
    for (QCPLayoutElement* Element : Chart->plotLayout()->elements(true))
        if (auto* Text = qobject_cast<QCPTextElement*>(Element))
            Texts.append(Text->text());
    return Texts;
}

} // namespace

TEST_F(CurveFixture, PrintShowsTitleLegendAndStoredCurvesUntilThePreviewCloses) {
    TFoTK470& W = open({"[Programm]", "Kommentareingeben=true"});
    addPoints({{1, 1}});
    store(0, "a");
    store(0, "b");
    W.EditKennlinienNr->setValue(2);
    W.Datenloeschen->click();
    W.ChartListBox1->item(1)->setCheckState(Qt::Unchecked); // hidden by the operator
    printTitle = "Probe 7";
    W.PrintKennlinien();
    EXPECT_EQ(inputs, QStringList({"Titel für Ausdruck"}));
    ASSERT_NE(W.PrintPreview, nullptr);
    EXPECT_TRUE(W.PrintPreview->isVisible());
    EXPECT_EQ(W.PrintPreview->windowTitle(), "Druckvorschau - Durchlasskennlinie");
    EXPECT_EQ(TitleTexts(W.XYChart), QStringList({"Probe 7"}));
    EXPECT_TRUE(W.XYChart->legend->visible());
    EXPECT_FALSE(W.SerieSchuss->visible());
    EXPECT_TRUE(W.SerieKennwerte->visible());
    EXPECT_TRUE(W.ChartSeries(2)->visible());
    EXPECT_FALSE(W.ChartSeries(3)->visible());
    // The legend lists the shown series.
    EXPECT_EQ(W.XYChart->legend->itemCount(), 2);

    W.PrintPreview->reject();
    EXPECT_EQ(W.PrintPreview, nullptr);
    EXPECT_TRUE(TitleTexts(W.XYChart).isEmpty());
    EXPECT_EQ(W.XYChart->plotLayout()->rowCount(), 1);
    EXPECT_FALSE(W.XYChart->legend->visible());
    EXPECT_TRUE(W.SerieSchuss->visible());
}

TEST_F(CurveFixture, CancelledPrintTitlePrintsNothing) {
    TFoTK470& W = open({"[Programm]", "Kommentareingeben=true"});
    W.Schussbild->setChecked(false);
    W.PrintKennlinien();
    EXPECT_EQ(inputs.size(), 1);
    EXPECT_EQ(W.PrintPreview, nullptr);
    EXPECT_TRUE(TitleTexts(W.XYChart).isEmpty());
    EXPECT_FALSE(W.XYChart->legend->visible());
    EXPECT_FALSE(W.SerieSchuss->visible());
}

TEST_F(CurveFixture, WithoutCommentsThePreviewOpensAtOnceWithoutTitle) {
    TFoTK470& W = open({"[Programm]", "Kommentareingeben=false"});
    W.printallBtn->click();
    EXPECT_TRUE(inputs.isEmpty());
    ASSERT_NE(W.PrintPreview, nullptr);
    EXPECT_TRUE(TitleTexts(W.XYChart).isEmpty());
    // A second F4 brings the open preview to the front instead of a second one.
    QPrintPreviewDialog* First = W.PrintPreview;
    W.PrintKennlinien();
    EXPECT_EQ(W.PrintPreview, First);
    W.PrintPreview->reject();
    EXPECT_FALSE(W.XYChart->legend->visible());
}

TEST_F(CurveFixture, ChartPrintsIntoAPdfFile) {
    TFoTK470& W = open({"[Programm]", "Kommentareingeben=false"});
    addPoints({{1, 1}, {2, 3}});
    store(0, "a");
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    const QString FileName = dir.filePath("family.pdf");
    Printer.setOutputFileName(FileName);
    W.PrintChart(&Printer);
    EXPECT_TRUE(testutil::readBytes(FileName).startsWith("%PDF"));
    EXPECT_GT(QFileInfo(FileName).size(), 1000);
}
