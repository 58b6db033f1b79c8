/*
 * Paints the panel as ColorSteps horizontal bands, each filled with BandColor. A translucent
 * caption label that lets clicks through lies over the whole panel. Each colour or band setter
 * stores its value and schedules a repaint.
 */
#include "gradient_panel.h"

#include <QLabel>
#include <QPainter>

TGradientPanel::TGradientPanel(QWidget* parent) : QWidget(parent) {
    captionLabel = new QLabel(this);
    captionLabel->setObjectName("CaptionLabel");
    captionLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    captionLabel->setAttribute(Qt::WA_TranslucentBackground);
    captionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TGradientPanel::setStartColor(const QColor& color) {
    startColor = color;
    update();
}

void TGradientPanel::setEndColor(const QColor& color) {
    endColor = color;
    update();
}

void TGradientPanel::setColorSteps(int steps) {
    // At least one band, so BandColor and paintEvent never divide by zero.
    colorSteps = qMax(1, steps);
    update();
}

QColor TGradientPanel::BandColor(int Index) const {
    if (colorSteps <= 1)
        return startColor;
    const auto mix = [&](int from, int to) {
        // Integer interpolation, truncated: red from 0 to 255 over 4 bands gives 0, 85, 170, 255.
        // Alpha is not mixed.
        return from + (to - from) * Index / (colorSteps - 1);
    };
    return QColor(mix(startColor.red(), endColor.red()), mix(startColor.green(), endColor.green()),
                  mix(startColor.blue(), endColor.blue()));
}

void TGradientPanel::setCaption(const QString& text) {
    captionLabel->setText(text);
}

QString TGradientPanel::Caption() const {
    return captionLabel->text();
}

void TGradientPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int h = height();
    for (int i = 0; i < colorSteps; ++i) {
        // Integer band edges so that the bands cover the height exactly, the last one included.
        const int top = h * i / colorSteps;
        const int bottom = h * (i + 1) / colorSteps;
        painter.fillRect(0, top, width(), bottom - top, BandColor(i));
    }
    // The label spans the panel, and its alignment puts the caption at the top centre.
    captionLabel->setGeometry(0, 0, width(), h);
}
