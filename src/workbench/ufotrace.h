#pragma once

// The curve-slot dialog: number and title of a curve to store. Its fields come with the curve
// family; until then it is an empty dialog.

#include <QDialog>

#include "tk470_forms.h"

class TbsPolyglotTranslator;

class TFoTrace : public QDialog {
    Q_OBJECT
public:
    explicit TFoTrace(QWidget* Parent = nullptr);

    TbsPolyglotTranslator* bsPolyglotTranslator = nullptr;

private:
    TFormInstance<TFoTrace> Instance;
};

// The one instance; null until the main routine creates it.
extern TFoTrace* FoTrace;
