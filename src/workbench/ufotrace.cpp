/*
 * Builds the curve-slot dialog as a fixed-size tool window laid out in one grid. It holds a slot
 * number limited to FirstCurveSlot..LastCurveSlot, a title field, a notice label and OK and Cancel
 * buttons. Whenever the number changes, edittracenrChange asks the main window's UsedCurves
 * whether that slot is taken and then shows or clears the translated notice. OK first commits a
 * number still being typed, then accepts.
 */
#include "ufotrace.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "bspolyglotun.h"
#include "curveslots.h"
#include "numberfields.h"
#include "qnlib_translator.h"
#include "ufotk470.h"

TFoTrace* FoTrace = nullptr;

namespace {

// The dialog keeps this client size; the layout cannot enlarge it.
constexpr int ClientWidth = 241;
constexpr int ClientHeight = 123;
const QString WindowFontFamily = QStringLiteral("Arial");
const QString SlotInUseNotice = QStringLiteral("Daten sind vorhanden");

} // namespace

TFoTrace::TFoTrace(QWidget* Parent) : QDialog(Parent), Instance(FoTrace, this) {
    // The translator is set up before the widgets exist, and Loaded is called only after all of
    // them are created and named.
    bsPolyglotTranslator = SetUpForm(this, QStringLiteral("FoTrace"), QStringLiteral("8"));
    // A tool window without the border icons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Only the family changes; the inherited point size stays.
    setFont(QFont(WindowFontFamily, font().pointSize()));
    setFixedSize(ClientWidth, ClientHeight);

    LabelNr = new QLabel(QStringLiteral("Nr"), this);
    LabelNr->setObjectName(QStringLiteral("LabelNr"));
    edittracenr = new TIntegerSpinEdit(this);
    edittracenr->setObjectName(QStringLiteral("edittracenr"));
    edittracenr->setRange(FirstCurveSlot, LastCurveSlot);
    // Set before valueChanged is connected, so the notice starts empty even when the first slot is
    // taken.
    edittracenr->setValue(FirstCurveSlot);
    LabelNr->setBuddy(edittracenr);
    LabelBezeichnung = new QLabel(QStringLiteral("Bezeichnung"), this);
    LabelBezeichnung->setObjectName(QStringLiteral("LabelBezeichnung"));
    edittracename = new QLineEdit(this);
    edittracename->setObjectName(QStringLiteral("edittracename"));
    LabelBezeichnung->setBuddy(edittracename);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto* Grid = new QGridLayout(this);
    Grid->addWidget(LabelNr, 0, 0);
    Grid->addWidget(edittracenr, 0, 1);
    Grid->addWidget(LabelBezeichnung, 1, 0);
    Grid->addWidget(edittracename, 1, 1);
    Grid->addWidget(Label1, 2, 0, 1, 2);
    auto* Buttons = new QHBoxLayout();
    Buttons->addStretch();
    Buttons->addWidget(OKBtn);
    Buttons->addWidget(CancelBtn);
    Grid->addLayout(Buttons, 3, 0, 1, 2);

    connect(edittracenr, &QSpinBox::valueChanged, this, &TFoTrace::edittracenrChange);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    bsPolyglotTranslator->Loaded();
}

void TFoTrace::accept() {
    // OK takes what is still typed in the number field, as leaving it would.
    TakeTypedNumbers(this);
    QDialog::accept();
}

void TFoTrace::edittracenrChange() {
    // Without a main window the slot counts as free and the notice is cleared.
    const bool InUse = FoTK470 != nullptr && SlotInUse(FoTK470->UsedCurves, edittracenr->value());
    Label1->setText(InUse ? TranslateText(SlotInUseNotice) : QString());
}
