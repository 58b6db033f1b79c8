#pragma once

// Where a window opens: a stored place is taken as it is while the operator can see and grab the
// window's caption on one of the screens; otherwise (a monitor that is gone, a place far off) the
// window is moved onto the nearest screen and shrunk to it where it is larger.

#include <QList>
#include <QMargins>
#include <QRect>

// The caption strip counts at least this high, also where the frame is not known yet.
inline constexpr int MinCaptionHeight = 20;
// How much of the caption's width must lie on a screen for the operator to grab it (all of it
// for a narrower window).
inline constexpr int MinCaptionGrip = 100;

// Bounds: the window's inner rectangle as stored; Screens: the screens' available areas, the one
// preferred on a tie first; Frame: the window frame around Bounds, its top the caption. Returns
// Bounds when its caption lies on a screen, or when there is no screen; otherwise the inner
// rectangle whose frame lies wholly on the screen nearest to the caption.
QRect PlaceOnScreens(const QRect& Bounds, const QList<QRect>& Screens, const QMargins& Frame = {});
