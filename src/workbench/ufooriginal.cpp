#include "ufooriginal.h"

#include "bspolyglotun.h"
#include "qnlib_translator.h"

TFoOriginal* FoOriginal = nullptr;

TFoOriginal::TFoOriginal(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("FoOriginal"));
    setWindowTitle(QStringLiteral("XY-Zeit"));
    bsPolyglotTranslator = new TbsPolyglotTranslator(this);
    bsPolyglotTranslator->setObjectName(QStringLiteral("bsPolyglotTranslator"));
    if (QnTranslator != nullptr)
        bsPolyglotTranslator->SetManager(QnTranslator->LangManager);
    bsPolyglotTranslator->Loaded();
    FoOriginal = this;
}

TFoOriginal::~TFoOriginal() {
    if (FoOriginal == this)
        FoOriginal = nullptr;
}
