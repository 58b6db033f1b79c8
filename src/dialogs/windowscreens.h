#pragma once

// A window's stored place checked against the screens there are now (see PlaceOnScreens).

#include <QRect>

class QWidget;

// Bounds, or the place on the nearest screen where Bounds would leave Window's caption out of
// reach. The primary screen comes first on a tie; Window's frame counts where it is known.
QRect PlaceWindowOnScreens(const QWidget& Window, const QRect& Bounds);
