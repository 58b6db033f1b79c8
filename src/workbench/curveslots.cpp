/*
 * These slot rules keep no state of their own; only the proposed title depends on the loaded
 * language, through TranslateText.
 */
#include "curveslots.h"

#include <algorithm>

#include "qnlib_translator.h"

namespace {

constexpr int TransferMode = 2;
const QString TransferTitlePrefix = QStringLiteral("Uce = ");
const QString GateTitlePrefix = QStringLiteral("Ugate = ");
const QString VoltUnit = QStringLiteral(" V");

} // namespace

bool SlotInUse(const TUsedCurves& Used, int Slot) {
    // The range check comes first: std::bitset::test throws std::out_of_range past bit 16, and a
    // negative Slot cast to size_t would become a huge position.
    return Slot >= FirstCurveSlot && Slot <= LastCurveSlot && Used.test(static_cast<size_t>(Slot));
}

int ProposedCurveNr(int CurveNr) {
    // Example: 0 or -5 gives 1, 3 gives 4, and 16 gives 17, which the dialog clamps.
    return std::max(CurveNr + 1, FirstCurveSlot);
}

QString ProposedCurveTitle(int Nr, const TUsedCurves& Used, const QString& SlotTitle, int Mode,
                           const QString& TransferVoltageText, const QString& GateVoltageText) {
    if (SlotInUse(Used, Nr))
        return SlotTitle;
    if (Mode >= TransferMode)
        return TranslateText(TransferTitlePrefix) + TransferVoltageText + VoltUnit;
    return TranslateText(GateTitlePrefix) + GateVoltageText + VoltUnit;
}

QVector<TCurvePoint> PointsInSlotOrder(int Slot, QVector<TCurvePoint> Points) {
    if (Slot >= FirstCurveSlot && Slot <= LastSortedCurveSlot)
        std::stable_sort(Points.begin(), Points.end(),
                         [](const TCurvePoint& A, const TCurvePoint& B) { return A.X < B.X; });
    return Points;
}
