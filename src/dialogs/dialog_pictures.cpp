/*
 * Draws the message and button pictures with QPainter on pixmaps filled transparent first, so only
 * the drawn shapes cover the window. MessagePicture draws a red warning triangle with an
 * exclamation mark or a green disc with an i, on a 48 by 64 pixmap. ButtonPicture draws a red
 * cross or a green tick on a 20 by 20 icon.
 */
#include "dialog_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int ButtonPictureSize = 20;
constexpr double SymbolPenWidth = 5.0;
const QColor ErrorColor(205, 30, 30);
const QColor NoticeColor(20, 140, 60);
const QColor CancelColor(200, 40, 40);
const QColor OkColor(30, 150, 50);

QPixmap transparentPixmap(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap MessagePicture(MessagePictureKind Kind) {
    QPixmap pixmap = transparentPixmap(MessagePictureWidth, MessagePictureHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double margin = 2.0;
    // The disc is as wide as the picture less a margin on both sides and is centred vertically: 48
    // − 4 = 44 pixels, from y 10 to 54, centre (24, 32), radius 22.
    const double size = MessagePictureWidth - 2 * margin;
    const QRectF disc(margin, (MessagePictureHeight - size) / 2, size, size);
    const QPointF c = disc.center();
    const double r = size / 2;
    QPen symbol(Qt::white, SymbolPenWidth, Qt::SolidLine, Qt::RoundCap);
    if (Kind == MessagePictureKind::Error) {
        // A warning triangle tells the error apart even for operators who do not see red.
        QPainterPath triangle;
        triangle.moveTo(c.x(), disc.top());
        // The triangle's base sits 15% of the radius above the disc's bottom, 3.3 pixels here,
        // while its apex touches the top.
        triangle.lineTo(disc.right(), disc.bottom() - r * 0.15);
        triangle.lineTo(disc.left(), disc.bottom() - r * 0.15);
        triangle.closeSubpath();
        p.setPen(QPen(ErrorColor.darker(130), 2));
        p.setBrush(ErrorColor);
        p.drawPath(triangle);
        p.setPen(symbol);
        // The mark's stroke runs from 7.7 pixels above the centre to 5.5 below it, and its dot
        // sits 13.2 below.
        p.drawLine(QPointF(c.x(), c.y() - r * 0.35), QPointF(c.x(), c.y() + r * 0.25));
        p.drawPoint(QPointF(c.x(), c.y() + r * 0.6));
    } else {
        p.setPen(QPen(NoticeColor.darker(130), 2));
        p.setBrush(NoticeColor);
        p.drawEllipse(disc);
        p.setPen(symbol);
        // The i is a dot 11 pixels above the centre over a stroke from 2.2 above to 12.1 below.
        p.drawPoint(QPointF(c.x(), c.y() - r * 0.5));
        p.drawLine(QPointF(c.x(), c.y() - r * 0.1), QPointF(c.x(), c.y() + r * 0.55));
    }
    return pixmap;
}

QIcon ButtonPicture(ButtonPictureKind Kind) {
    QPixmap pixmap = transparentPixmap(ButtonPictureSize, ButtonPictureSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Both button symbols stay inside the inner 60% of the icon, from 4 to 16 pixels.
    const double a = ButtonPictureSize * 0.2;
    const double b = ButtonPictureSize * 0.8;
    if (Kind == ButtonPictureKind::Cancel) {
        p.setPen(QPen(CancelColor, 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(a, a), QPointF(b, b));
        p.drawLine(QPointF(a, b), QPointF(b, a));
    } else {
        p.setPen(QPen(OkColor, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        // The tick runs from (4, 11) down to (8.4, 16) and up to (16, 4).
        tick.moveTo(a, ButtonPictureSize * 0.55);
        tick.lineTo(ButtonPictureSize * 0.42, b);
        tick.lineTo(b, a);
        p.drawPath(tick);
    }
    return QIcon(pixmap);
}
