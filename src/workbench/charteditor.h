#pragma once

// A small editor for a chart's look: the colour of the chart around the plot, the colour of the
// plot area (the back wall) and the grid lines. Changes reach the chart only with OK.

#include <QColor>
#include <QDialog>

class QCheckBox;
class QCustomPlot;
class QPushButton;

// The colour of a chart around its plot area. The chart keeps no readable copy of the brush it
// paints there, so the colour is set and read only through these two.
void SetChartBackground(QCustomPlot* Chart, const QColor& Color);
QColor ChartBackground(const QCustomPlot* Chart);

class TChartEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TChartEditorDialog(QCustomPlot* Chart, QWidget* Parent = nullptr);

    QColor ChartColor() const { return ChartFill; }
    void setChartColor(const QColor& Color);
    QColor WallColor() const { return WallFill; }
    void setWallColor(const QColor& Color);
    QColor GridColor() const { return GridLine; }
    void setGridColor(const QColor& Color);
    bool GridVisible() const;
    void setGridVisible(bool Visible);

    // Writes the edited look into the chart and repaints it.
    void applyToChart() const;

    QPushButton* ChartColorButton = nullptr;
    QPushButton* WallColorButton = nullptr;
    QPushButton* GridColorButton = nullptr;
    QCheckBox* GridBox = nullptr;

private:
    void pick(QColor& Color, QPushButton* Button);
    static void showColor(QPushButton* Button, const QColor& Color);

    QCustomPlot* Target;
    QColor ChartFill;
    QColor WallFill;
    QColor GridLine;
};
