#include "nearestpoint.h"

#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "vectorstate.h"

namespace {

constexpr double PixelLimit = 1e9;

// The nearest whole pixel, halves to even: what lrint gives in the default rounding mode,
// without a call into the maths library for every sample.
long nearestPixel(double Value) {
#if defined(__x86_64__)
    return _mm_cvtsd_si64(_mm_set_sd(Value));
#else
    return std::lrint(Value);
#endif
}

// Rounded distances only grow with the squared distance, so "rounded distance below Best" is
// "squared distance below the least square whose rounded root reaches Best". That bound is
// found once per new best point instead of taking a root for every sample.
std::int64_t firstSquareReaching(qint32 Best) {
    // Half-way from Best - 1 to Best the root rounds to the even neighbour.
    const double Half = Best - 0.5;
    auto Square = static_cast<std::int64_t>(std::floor(Half * Half));
    while (Square > 0 && std::lrint(std::sqrt(static_cast<double>(Square - 1))) >= Best)
        --Square;
    while (std::lrint(std::sqrt(static_cast<double>(Square))) < Best)
        ++Square;
    return Square;
}

} // namespace

TNearestPoint FindNearestPoint(const double* X, const double* Y, qint32 Count,
                               const TAxisPixels& ToX, const TAxisPixels& ToY, qint32 MouseX,
                               qint32 MouseY) {
    TNearestPoint Found;
    qint32 Best = NearestPointStartDistance;
    std::int64_t Bound = firstSquareReaching(Best);
    ClearUpperVectorState();
    for (qint32 Index = 0; Index < Count; ++Index) {
        const double AtX = ToX(X[Index]);
        const double AtY = ToY(Y[Index]);
        // A sample off every sensible pixel (or not a number) is never the nearest.
        if (!(std::fabs(AtX) < PixelLimit && std::fabs(AtY) < PixelLimit))
            continue;
        const long PixelX = nearestPixel(AtX);
        const long PixelY = nearestPixel(AtY);
        const std::int64_t Dx = PixelX - MouseX;
        const std::int64_t Dy = PixelY - MouseY;
        const std::int64_t Square = Dx * Dx + Dy * Dy;
        if (Square >= Bound)
            continue;
        Best = static_cast<qint32>(std::lrint(std::sqrt(static_cast<double>(Square))));
        Bound = firstSquareReaching(Best);
        Found.Index = Index;
        Found.Distance = Best;
        Found.X = static_cast<qint32>(PixelX);
        Found.Y = static_cast<qint32>(PixelY);
    }
    return Found;
}
