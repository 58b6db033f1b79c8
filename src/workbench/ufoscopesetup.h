#pragma once

// The oscilloscope and colour setup dialog. Its fields come with the setup; until then it is an
// empty dialog.

#include <QDialog>

#include "tk470_forms.h"

class TbsPolyglotTranslator;

class TFoScopeSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFoScopeSetup(QWidget* Parent = nullptr);

    TbsPolyglotTranslator* bsPolyglotTranslator = nullptr;

private:
    TFormInstance<TFoScopeSetup> Instance;
};

// The one instance; null until the main routine creates it.
extern TFoScopeSetup* FoScopeSetup;
