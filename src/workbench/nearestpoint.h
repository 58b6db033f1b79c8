#pragma once

// The sample of a trajectory nearest to the mouse, measured in whole screen pixels.

#include <QtGlobal>

#include "shotcurve.h"

struct TNearestPoint {
    qint32 Index = -1; // -1: no point nearer than the start distance
    qint32 Distance = 0;
    qint32 X = 0; // pixel position of the point
    qint32 Y = 0;
};

// Distance the search starts from: a point must lie nearer to be found.
inline constexpr qint32 NearestPointStartDistance = 10000;

// Every point is placed on its nearest whole pixel and its distance to the mouse is rounded to a
// whole pixel (halves to even); of equal distances the earlier point wins.
TNearestPoint FindNearestPoint(const double* X, const double* Y, qint32 Count,
                               const TAxisPixels& ToX, const TAxisPixels& ToY, qint32 MouseX,
                               qint32 MouseY);
