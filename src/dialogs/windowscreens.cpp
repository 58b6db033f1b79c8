#include "windowscreens.h"

#include "windowplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Collects the available area of every screen, the primary first so it wins ties. It measures the
// window's frame as the margins between its frame geometry and its client geometry. PlaceOnScreens
// then decides the place from Bounds, those areas and that frame.
QRect PlaceWindowOnScreens(const QWidget& Window, const QRect& Bounds) {
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append(screen->availableGeometry());
    }
    // Before the window is first shown its frame is unknown and both rectangles are the same.
    const QRect outer = Window.frameGeometry();
    const QRect inner = Window.geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    return PlaceOnScreens(Bounds, areas, frame);
}
