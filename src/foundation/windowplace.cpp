/*
 * Checks whether a stored window can stay where it is, and moves it when it cannot. The caption
 * strip is built from the framed rectangle and tested against each screen. If no screen holds it,
 * the screen nearest to the caption's centre is chosen, and the framed rectangle is shrunk and
 * shifted into that screen. Edges are summed in 64 bits, so rectangles near the int limits do not
 * overflow.
 */
#include "windowplace.h"

#include <algorithm>
#include <limits>

namespace {

// The strip of the frame the operator takes the window by.
QRect captionOf(const QRect& Outer, const QMargins& Frame) {
    return QRect(Outer.left(), Outer.top(), Outer.width(), std::max(Frame.top(), MinCaptionHeight));
}

qint64 rightOf(const QRect& Rect) {
    return qint64(Rect.left()) + Rect.width();
}

qint64 bottomOf(const QRect& Rect) {
    return qint64(Rect.top()) + Rect.height();
}

// The caption must lie wholly within the screen from top to bottom, and enough of its width must
// overlap. For example, a 300-wide caption with 90 pixels on the screen fails, while an 80-wide
// caption lying wholly on it passes, since min(100, 80) = 80.
bool captionOnScreen(const QRect& Caption, const QRect& Screen) {
    if (Caption.top() < Screen.top() || bottomOf(Caption) > bottomOf(Screen))
        return false;
    if (Caption.width() <= 0)
        return Caption.left() >= Screen.left() && Caption.left() < rightOf(Screen);
    const qint64 overlap = std::min(rightOf(Caption), rightOf(Screen)) -
                           std::max<qint64>(Caption.left(), Screen.left());
    return overlap >= std::min(MinCaptionGrip, Caption.width());
}

// Squared distance from the caption's centre to the nearest point of Screen.
double distanceSquared(const QRect& Caption, const QRect& Screen) {
    const qint64 x = qint64(Caption.left()) + Caption.width() / 2;
    const qint64 y = qint64(Caption.top()) + Caption.height() / 2;
    // The screen's last pixel column is rightOf - 1, so a centre inside the screen gives a
    // distance of 0.
    const qint64 dx =
        x < Screen.left() ? Screen.left() - x : std::max<qint64>(0, x - (rightOf(Screen) - 1));
    const qint64 dy =
        y < Screen.top() ? Screen.top() - y : std::max<qint64>(0, y - (bottomOf(Screen) - 1));
    return double(dx) * double(dx) + double(dy) * double(dy);
}

} // namespace

QRect PlaceOnScreens(const QRect& Bounds, const QList<QRect>& Screens, const QMargins& Frame) {
    const QRect outer = Bounds.marginsAdded(Frame);
    const QRect caption = captionOf(outer, Frame);
    if (Screens.isEmpty() ||
        std::any_of(Screens.begin(), Screens.end(),
                    [&caption](const QRect& Screen) { return captionOnScreen(caption, Screen); }))
        return Bounds;

    // The strict comparison keeps the earlier screen on a tie, so the screen listed first wins it.
    const QRect* nearest = &Screens.front();
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (const QRect& Screen : Screens) {
        const double distance = distanceSquared(caption, Screen);
        if (distance < nearestDistance) {
            nearest = &Screen;
            nearestDistance = distance;
        }
    }
    const QRect& screen = *nearest;
    // The size never exceeds the screen's, so each clamp's upper bound stays at or above its lower
    // one. For example, with a screen of 0,0 1920x1080 and an outer rectangle of 2500,100 800x600,
    // left = clamp(2500, 0, 1120) = 1120.
    const int width = std::min(std::max(outer.width(), 0), screen.width());
    const int height = std::min(std::max(outer.height(), 0), screen.height());
    const int left =
        std::clamp(outer.left(), screen.left(), screen.left() + screen.width() - width);
    const int top = std::clamp(outer.top(), screen.top(), screen.top() + screen.height() - height);
    return QRect(left, top, width, height).marginsRemoved(Frame);
}
