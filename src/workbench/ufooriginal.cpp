#include "ufooriginal.h"

#include "bspolyglotun.h"

TFoOriginal* FoOriginal = nullptr;

TFoOriginal::TFoOriginal(QWidget* Parent) : QWidget(Parent), Instance(FoOriginal, this) {
    bsPolyglotTranslator = SetUpForm(this, QStringLiteral("FoOriginal"), QStringLiteral("XY-Zeit"));
    bsPolyglotTranslator->Loaded();
}
