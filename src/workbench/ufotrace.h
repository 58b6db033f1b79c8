#pragma once

// The curve-slot dialog: number and title under which the characteristic points are stored as a
// curve of the family. A notice warns when the slot already holds a curve.

#include <QDialog>

#include "tk470_forms.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TbsPolyglotTranslator;

class TFoTrace : public QDialog {
    Q_OBJECT
public:
    explicit TFoTrace(QWidget* Parent = nullptr);

    void accept() override;

    QLabel* LabelNr = nullptr;
    QSpinBox* edittracenr = nullptr; // 1 .. 16; a value beyond is held at the nearer limit
    QLabel* LabelBezeichnung = nullptr;
    QLineEdit* edittracename = nullptr;
    QLabel* Label1 = nullptr; // notice "Daten sind vorhanden"
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    TbsPolyglotTranslator* bsPolyglotTranslator = nullptr;

    // The notice follows the number: shown when the main window's slot holds a curve.
    void edittracenrChange();

private:
    TFormInstance<TFoTrace> Instance;
};

// The one instance; null until the main routine creates it.
extern TFoTrace* FoTrace;
