#include "ufoaxis.h"

#include "bspolyglotun.h"
#include "qnlib_translator.h"

TFoAxisSetup* FoAxisSetup = nullptr;

TFoAxisSetup::TFoAxisSetup(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("FoAxisSetup"));
    setWindowTitle(QStringLiteral("Achsenskalen einstellen"));
    bsPolyglotTranslator = new TbsPolyglotTranslator(this);
    bsPolyglotTranslator->setObjectName(QStringLiteral("bsPolyglotTranslator"));
    if (QnTranslator != nullptr)
        bsPolyglotTranslator->SetManager(QnTranslator->LangManager);
    bsPolyglotTranslator->Loaded();
    FoAxisSetup = this;
}

TFoAxisSetup::~TFoAxisSetup() {
    if (FoAxisSetup == this)
        FoAxisSetup = nullptr;
}
