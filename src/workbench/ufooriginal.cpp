#include "ufooriginal.h"

#include "bspolyglotun.h"

TFoOriginal* FoOriginal = nullptr;

TFoOriginal::TFoOriginal(QWidget* Parent) : QWidget(Parent), Instance(FoOriginal, this) {
    bsPolyglotTranslator = SetUpForm(this, QStringLiteral("FoOriginal"), QStringLiteral("XY-Zeit"));
    bsPolyglotTranslator->Loaded();
}

// The waveforms over time come with this window's chart.
void TFoOriginal::ShowShot(TSchuss&) {}

void TFoOriginal::TakeAxes(const TAxisSettings& Voltage, const TAxisSettings& Current) {
    VoltageAxis = Voltage;
    CurrentAxis = Current;
}
