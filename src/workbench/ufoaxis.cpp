#include "ufoaxis.h"

#include "bspolyglotun.h"

TFoAxisSetup* FoAxisSetup = nullptr;

TFoAxisSetup::TFoAxisSetup(QWidget* Parent) : QDialog(Parent), Instance(FoAxisSetup, this) {
    bsPolyglotTranslator =
        SetUpForm(this, QStringLiteral("FoAxisSetup"), QStringLiteral("Achsenskalen einstellen"));
    bsPolyglotTranslator->Loaded();
}
