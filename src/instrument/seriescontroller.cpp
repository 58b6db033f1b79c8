#include "seriescontroller.h"

#include "uhs4dll.h"

qint32 TSeriesController::GetScaleAIndex(const TRangeTable& RangeA, qint32 RangeAIndex) const {
    if (AxesDirty && RangeAIndex >= 0 && RangeAIndex < RangeCount)
        return RangeA[RangeAIndex].ScaleIndex;
    return ShownScaleA;
}
