#include "ufotrace.h"

#include "bspolyglotun.h"
#include "qnlib_translator.h"

TFoTrace* FoTrace = nullptr;

TFoTrace::TFoTrace(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("FoTrace"));
    setWindowTitle(QStringLiteral("8"));
    bsPolyglotTranslator = new TbsPolyglotTranslator(this);
    bsPolyglotTranslator->setObjectName(QStringLiteral("bsPolyglotTranslator"));
    if (QnTranslator != nullptr)
        bsPolyglotTranslator->SetManager(QnTranslator->LangManager);
    bsPolyglotTranslator->Loaded();
    FoTrace = this;
}

TFoTrace::~TFoTrace() {
    if (FoTrace == this)
        FoTrace = nullptr;
}
