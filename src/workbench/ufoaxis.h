#pragma once

// The axis-scale dialog of the main chart. Its fields come with the axis scaling; until then it is
// an empty dialog.

#include <QDialog>

class TbsPolyglotTranslator;

class TFoAxisSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFoAxisSetup(QWidget* Parent = nullptr);
    ~TFoAxisSetup() override;

    TbsPolyglotTranslator* bsPolyglotTranslator = nullptr;
};

// The one instance; null until the main routine creates it.
extern TFoAxisSetup* FoAxisSetup;
