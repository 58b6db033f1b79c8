#include "ufoscopesetup.h"

#include "bspolyglotun.h"

TFoScopeSetup* FoScopeSetup = nullptr;

TFoScopeSetup::TFoScopeSetup(QWidget* Parent) : QDialog(Parent), Instance(FoScopeSetup, this) {
    bsPolyglotTranslator =
        SetUpForm(this, QStringLiteral("FoScopeSetup"), QStringLiteral("TK815 Setup"));
    bsPolyglotTranslator->Loaded();
}
