/*
 * Edits a chart's look in a dialog. The constructor builds three colour swatch buttons and a grid
 * check box, fills them from the chart and ties OK to applyToChart. Colour picks change only the
 * dialog's own copies (ChartFill, WallFill, GridLine) and the swatches; the chart changes only
 * when accepted fires. The outer background colour is stored as a dynamic property beside the
 * brush, which is where ChartBackground reads it back.
 */
#include "charteditor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

namespace {

// Width of each swatch button in pixels.
constexpr int SwatchWidth = 60;
const char* const ChartColorProperty = "ChartColor";

// Every shown axis of the plot area has its grid, extra value axes included.
QList<QCPAxis*> GridAxes(QCustomPlot* Chart) {
    QList<QCPAxis*> Shown;
    for (QCPAxis* Axis : Chart->axisRect()->axes())
        if (Axis->visible())
            Shown << Axis;
    return Shown;
}

} // namespace

// A chart never set through here has no property, and ChartBackground then gives an invalid
// QColor.
void SetChartBackground(QCustomPlot* Chart, const QColor& Color) {
    Chart->setBackground(Color);
    Chart->setProperty(ChartColorProperty, Color);
}

QColor ChartBackground(const QCustomPlot* Chart) {
    return Chart->property(ChartColorProperty).value<QColor>();
}

TChartEditorDialog::TChartEditorDialog(QCustomPlot* Chart, QWidget* Parent)
    : QDialog(Parent), Target(Chart) {
    setObjectName(QStringLiteral("ChartEditorDialog"));
    setWindowTitle(QStringLiteral("Grafik Setup"));
    auto* Layout = new QVBoxLayout(this);
    auto* Form = new QFormLayout();
    // Parented to the dialog, which therefore owns the buttons.
    auto MakeButton = [this](const QString& Name) {
        auto* Button = new QPushButton(this);
        Button->setObjectName(Name);
        Button->setFixedWidth(SwatchWidth);
        return Button;
    };
    ChartColorButton = MakeButton(QStringLiteral("ChartColorButton"));
    WallColorButton = MakeButton(QStringLiteral("WallColorButton"));
    GridColorButton = MakeButton(QStringLiteral("GridColorButton"));
    GridBox = new QCheckBox(QStringLiteral("Gitterlinien"), this);
    GridBox->setObjectName(QStringLiteral("GridBox"));
    Form->addRow(QStringLiteral("Farbe Grafik"), ChartColorButton);
    Form->addRow(QStringLiteral("Farbe Hintergrund"), WallColorButton);
    Form->addRow(GridBox);
    Form->addRow(QStringLiteral("Farbe Gitter"), GridColorButton);
    Layout->addLayout(Form);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Applying hangs on accepted, so only OK changes the chart; Cancel or closing leaves it as it
    // was.
    connect(this, &QDialog::accepted, this, &TChartEditorDialog::applyToChart);
    connect(ChartColorButton, &QPushButton::clicked, this,
            [this] { pick(ChartFill, ChartColorButton); });
    connect(WallColorButton, &QPushButton::clicked, this,
            [this] { pick(WallFill, WallColorButton); });
    connect(GridColorButton, &QPushButton::clicked, this,
            [this] { pick(GridLine, GridColorButton); });

    // Grid colour and visibility are read from the x axis alone, but applied to every shown axis
    // on OK.
    setChartColor(ChartBackground(Target));
    setWallColor(Target->axisRect()->backgroundBrush().color());
    setGridColor(Target->xAxis->grid()->pen().color());
    setGridVisible(Target->xAxis->grid()->visible());
}

void TChartEditorDialog::setChartColor(const QColor& Color) {
    ChartFill = Color;
    showColor(ChartColorButton, Color);
}

void TChartEditorDialog::setWallColor(const QColor& Color) {
    WallFill = Color;
    showColor(WallColorButton, Color);
}

void TChartEditorDialog::setGridColor(const QColor& Color) {
    GridLine = Color;
    showColor(GridColorButton, Color);
}

bool TChartEditorDialog::GridVisible() const {
    return GridBox->isChecked();
}

void TChartEditorDialog::setGridVisible(bool Visible) {
    GridBox->setChecked(Visible);
}

void TChartEditorDialog::applyToChart() const {
    SetChartBackground(Target, ChartFill);
    Target->axisRect()->setBackground(WallFill);
    for (QCPAxis* Axis : GridAxes(Target)) {
        // Only the pen colour is replaced, so each grid keeps its width and style.
        QPen Pen = Axis->grid()->pen();
        Pen.setColor(GridLine);
        Axis->grid()->setPen(Pen);
        Axis->grid()->setVisible(GridVisible());
    }
    Target->replot();
}

void TChartEditorDialog::pick(QColor& Color, QPushButton* Button) {
    const QColor Chosen = QColorDialog::getColor(Color, this);
    // A cancelled colour dialog gives an invalid colour, which leaves the value and the swatch
    // unchanged.
    if (!Chosen.isValid())
        return;
    Color = Chosen;
    showColor(Button, Color);
}

void TChartEditorDialog::showColor(QPushButton* Button, const QColor& Color) {
    // Color.name() gives the #RRGGBB form, so the swatch shows the colour without its alpha.
    Button->setStyleSheet(QStringLiteral("background-color: %1").arg(Color.name()));
}
