#pragma once

// The oscilloscope and colour setup dialog "TK815 Setup": time base, sample rate, pre-trigger
// and oversampling, the nine colours of the chart and its cursor, the shot display switches,
// and the language button.

#include <QComboBox>
#include <QDialog>

#include "tk470_forms.h"

#include <array>

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;
class TbsPolyglotTranslator;

// A pick list of named colours (the standard, extended and system colours). A colour that is none
// of them is shown as an entry of its own and returned unchanged. Closed, the box shows the chosen
// colour as a swatch with its name as the tip, so nine boxes fit beside each other; the open list
// shows every name in full.
class TColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* Parent = nullptr);
    // Colours as the settings file stores them.
    void setSelected(qint32 Color);
    qint32 Selected() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

// Everything the setup dialog edits, in and out.
struct TScopeSetupValues {
    qint32 Samplerate_Hz = 0;
    qint32 SampleTime_ns = 0;
    qint32 Oversampling = 0;
    qint32 TriggerOffset = 0;
    qint32 Farbeansteigend = 0;
    qint32 Farbeabfallend = 0;
    qint32 FarbeVSkala = 0;
    qint32 FarbeVgSkala = 0;
    qint32 FarbeASkala = 0;
    qint32 FarbeTSkala = 0;
    qint32 Farbescope = 0;
    qint32 FarbeWall = 0;
    qint32 FarbeCursor = 0;
    bool Schussanzeige_manuell = false;
    bool Schussanzeige_oc = false;
    bool Schussanzeige_tc = false;
};

class TFoScopeSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFoScopeSetup(QWidget* Parent = nullptr);

    // The fields show Values; Take returns what they hold.
    void Fill(const TScopeSetupValues& Values);
    void Take(TScopeSetupValues& Values) const;

    void accept() override;

    void BitBtn1Click();

    QDoubleSpinBox* EditTBase = nullptr;
    QDoubleSpinBox* EditSampleRate = nullptr;
    QDoubleSpinBox* EditTriggeroffset = nullptr;
    QSpinBox* EditOversample = nullptr;
    TColorBox* EDITFarbeansteigend = nullptr;
    TColorBox* EditFarbeabfallend = nullptr;
    TColorBox* EditFarbeScope = nullptr;
    TColorBox* EditFarbecursor = nullptr;
    TColorBox* EditFarbeSkalav = nullptr;
    TColorBox* EditfarbeSkalaa = nullptr;
    TColorBox* EditFarbeSkalavg = nullptr;
    TColorBox* EditFarbeSkalat = nullptr;
    TColorBox* editFarbepanel = nullptr;
    QCheckBox* checkM = nullptr;
    QCheckBox* checkA = nullptr;
    QCheckBox* checkT = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* BitBtn1 = nullptr;
    TbsPolyglotTranslator* bsPolyglotTranslator = nullptr;

private:
    TFormInstance<TFoScopeSetup> Instance;
};

// Shows the dialog modally; on OK every value holds the dialog's, otherwise none changes.
void ExecuteScopeSetup(TScopeSetupValues& Values);

// The one instance; null until the main routine creates it.
extern TFoScopeSetup* FoScopeSetup;
