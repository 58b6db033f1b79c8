#include "ufoscopesetup.h"

#include "bspolyglotun.h"
#include "qnlib_translator.h"

TFoScopeSetup* FoScopeSetup = nullptr;

TFoScopeSetup::TFoScopeSetup(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("FoScopeSetup"));
    setWindowTitle(QStringLiteral("TK815 Setup"));
    bsPolyglotTranslator = new TbsPolyglotTranslator(this);
    bsPolyglotTranslator->setObjectName(QStringLiteral("bsPolyglotTranslator"));
    if (QnTranslator != nullptr)
        bsPolyglotTranslator->SetManager(QnTranslator->LangManager);
    bsPolyglotTranslator->Loaded();
    FoScopeSetup = this;
}

TFoScopeSetup::~TFoScopeSetup() {
    if (FoScopeSetup == this)
        FoScopeSetup = nullptr;
}
