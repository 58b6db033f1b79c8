#include "ufotrace.h"

#include "bspolyglotun.h"

TFoTrace* FoTrace = nullptr;

TFoTrace::TFoTrace(QWidget* Parent) : QDialog(Parent), Instance(FoTrace, this) {
    bsPolyglotTranslator = SetUpForm(this, QStringLiteral("FoTrace"), QStringLiteral("8"));
    bsPolyglotTranslator->Loaded();
}
