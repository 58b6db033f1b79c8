#pragma once

// The raw-value window: the last shot's waveforms over time. Its chart comes with its own part of
// the workbench; until then it is an empty window that stays hidden.

#include <QString>
#include <QWidget>

#include "tk470_forms.h"

class TSchuss;
class TbsPolyglotTranslator;

// An axis as the main chart hands it on: title, range, label increment and label format.
struct TAxisSettings {
    QString Title;
    double Minimum = 0.0;
    double Maximum = 0.0;
    double Increment = 0.0;
    QString Format;
};

class TFoOriginal : public QWidget {
    Q_OBJECT
public:
    explicit TFoOriginal(QWidget* Parent = nullptr);

    // Shows the shot's waveforms over time.
    void ShowShot(TSchuss& Schuss);
    // The main chart's axes: its voltage axis becomes this chart's left axis, its current axis
    // the right one.
    void TakeAxes(const TAxisSettings& Voltage, const TAxisSettings& Current);

    TbsPolyglotTranslator* bsPolyglotTranslator = nullptr;
    TAxisSettings VoltageAxis;
    TAxisSettings CurrentAxis;

private:
    TFormInstance<TFoOriginal> Instance;
};

// The one instance; null until the main routine creates it.
extern TFoOriginal* FoOriginal;
