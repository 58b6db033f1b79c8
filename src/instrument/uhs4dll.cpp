#include "uhs4dll.h"

namespace {

constexpr double BuiltInVgSens = 8.0;
constexpr double BuiltInVgFullrange = 20.0;

} // namespace

void TActiveRange::takeFrom(const TMessbereich& Range) {
    Sens = Range.Sens;
    Offset = Range.Offset;
    ZeroCounts = Range.ZeroCounts;
    Fullrange = Range.Fullrange;
}

TRangeTable BuiltInRangeV() {
    // Sens, ZeroCounts, ScaleIndex, Offset, Fullrange
    return {{{1.0, 0, 1, 0.0, 2.0},
             {2.0, 0, 2, 0.0, 4.0},
             {4.0, 0, 3, 0.0, 10.0},
             {8.0, 0, 4, 0.0, 20.0}}};
}

TRangeTable BuiltInRangeA() {
    return {{{8.0, 0, 8, 0.0, 100.0},
             {8.0, 0, 9, 0.0, 200.0},
             {8.0, 0, 11, 0.0, 400.0},
             {8.0, 0, 11, 0.0, 800.0}}};
}

TActiveRange BuiltInActiveRangeVg() {
    TActiveRange Range;
    Range.Sens = BuiltInVgSens;
    Range.Fullrange = BuiltInVgFullrange;
    return Range;
}

void THS4Binding::HS4Abort() {
    if (HS4Found && HS4Entries.ADC_Abort != nullptr)
        HS4Entries.ADC_Abort();
}
