#pragma once

// The oscilloscope and colour setup dialog. Its fields come with the setup; until then it is an
// empty dialog.

#include <QDialog>

class TbsPolyglotTranslator;

class TFoScopeSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFoScopeSetup(QWidget* Parent = nullptr);
    ~TFoScopeSetup() override;

    TbsPolyglotTranslator* bsPolyglotTranslator = nullptr;
};

// The one instance; null until the main routine creates it.
extern TFoScopeSetup* FoScopeSetup;
