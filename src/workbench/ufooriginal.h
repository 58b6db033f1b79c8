#pragma once

// The raw-value window: the last shot's waveforms over time. Its chart comes with its own part of
// the workbench; until then it is an empty window that stays hidden.

#include <QWidget>

#include "tk470_forms.h"

class TbsPolyglotTranslator;

class TFoOriginal : public QWidget {
    Q_OBJECT
public:
    explicit TFoOriginal(QWidget* Parent = nullptr);

    TbsPolyglotTranslator* bsPolyglotTranslator = nullptr;

private:
    TFormInstance<TFoOriginal> Instance;
};

// The one instance; null until the main routine creates it.
extern TFoOriginal* FoOriginal;
