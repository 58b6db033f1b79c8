#pragma once

// The axis-scale dialog of the main chart. Its fields come with the axis scaling; until then it is
// an empty dialog.

#include <QDialog>

#include "tk470_forms.h"

class TbsPolyglotTranslator;

class TFoAxisSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFoAxisSetup(QWidget* Parent = nullptr);

    TbsPolyglotTranslator* bsPolyglotTranslator = nullptr;

private:
    TFormInstance<TFoAxisSetup> Instance;
};

// The one instance; null until the main routine creates it.
extern TFoAxisSetup* FoAxisSetup;
