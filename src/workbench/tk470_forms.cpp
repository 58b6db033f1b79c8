/*
 * Gives each workbench window its object name and caption, plus a translator parented to the
 * window and bound to the language manager when QnTranslator exists.
 */
#include "tk470_forms.h"

#include <QWidget>

#include "bspolyglotun.h"
#include "qnlib_translator.h"

TbsPolyglotTranslator* SetUpForm(QWidget* Form, const QString& Name, const QString& Caption) {
    Form->setObjectName(Name);
    Form->setWindowTitle(Caption);
    auto* Translator = new TbsPolyglotTranslator(Form);
    Translator->setObjectName(QStringLiteral("bsPolyglotTranslator"));
    if (QnTranslator != nullptr)
        Translator->SetManager(QnTranslator->LangManager);
    return Translator;
}
