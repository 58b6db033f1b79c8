#pragma once

// Header strip whose background runs in even colour bands from a start colour at the top to an
// end colour at the bottom, with a caption centred at its top edge.

#include <QColor>
#include <QWidget>

class QLabel;

class TGradientPanel : public QWidget {
    Q_OBJECT
public:
    explicit TGradientPanel(QWidget* parent = nullptr);

    void setStartColor(const QColor& color);
    void setEndColor(const QColor& color);
    QColor StartColor() const { return startColor; }
    QColor EndColor() const { return endColor; }
    void setColorSteps(int steps);
    int ColorSteps() const { return colorSteps; }
    // The colour of band Index (0 = top) of ColorSteps() bands.
    QColor BandColor(int Index) const;

    void setCaption(const QString& text);
    QString Caption() const;
    QLabel* CaptionLabel() const { return captionLabel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor startColor = Qt::white;
    QColor endColor = Qt::white;
    int colorSteps = 1;
    QLabel* captionLabel = nullptr;
};
