/*
 * Builds the modal setup dialog for acquisition values and chart colours, and moves a
 * TScopeSetupValues record into and out of its fields. ExecuteScopeSetup sets the order of calls:
 * Fill converts the stored nanoseconds and hertz into the milliseconds and megahertz the spin
 * edits show, and selects each colour box. exec then runs the dialog, and only on Accepted does
 * Take convert back with round-half-to-even and write every field. TColorBox is a combo box whose
 * items carry colours as the packed integers of ColorToSetting, so colours pass through
 * setSelected and Selected unconverted. The dialog is reached through the global FoScopeSetup,
 * which the constructor hands to its Instance member together with this.
 */
#include "ufoscopesetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <cmath>

#include "bspolyglotun.h"
#include "numberfields.h"
#include "qnlib_translator.h"
#include "ufotk470.h"

// Null until a dialog exists; ExecuteScopeSetup returns at once while it is null.
TFoScopeSetup* FoScopeSetup = nullptr;

namespace {

// Size the dialog opens at; SmallestSize below is the floor the user can shrink it to.
const QSize DesignSize(754, 247);
const QSize SmallestSize(640, 240);
// Edge length in pixels of the square icon each list entry shows.
constexpr int SwatchPixels = 12;
// Width of the swatch a closed colour box shows, and its distance from the box's frame.
constexpr int ClosedSwatchWidth = 32;
constexpr int ClosedSwatchInset = 3;
constexpr int ColorRows = 3;
// TScopeSetupValues keeps the time base in nanoseconds, but the field shows milliseconds, so
// 2500000 ns appears as 2.5.
constexpr double NanosecondsPerMillisecond = 1000000.0;
// The sample rate is stored in hertz and shown in megahertz, so 12500000 Hz appears as 12.5.
constexpr double HertzPerMegahertz = 1000000.0;

// Bounds and arrow-key step handed to MakeSpin; a value Fill sets outside the bounds is clamped by
// the spin box.
struct TSpinRange {
    double Minimum;
    double Maximum;
    double Step;
};
constexpr TSpinRange TBaseRange{1, 100, 1};
// The field is in megahertz, so 1 to 20 means 1000000 to 20000000 Hz once Take converts it.
constexpr TSpinRange SampleRateRange{1, 20, 1};
constexpr TSpinRange TriggeroffsetRange{1, 10, 5};
constexpr TSpinRange OversampleRange{1, 10, 1};
constexpr int TimeDecimals = 3;
constexpr int RateDecimals = 3;
// A decimal field, though only its whole-number part is taken at OK.
constexpr int PercentDecimals = 2;

// One pick-list entry: the English display name and its RGB value.
struct TNamedColor {
    const char* Name;
    QColor Color;
};

// The standard and extended colours of the pick lists.
const TNamedColor FixedColors[] = {
    {"Black", QColor(0, 0, 0)},
    {"Maroon", QColor(128, 0, 0)},
    {"Green", QColor(0, 128, 0)},
    {"Olive", QColor(128, 128, 0)},
    {"Navy", QColor(0, 0, 128)},
    {"Purple", QColor(128, 0, 128)},
    {"Teal", QColor(0, 128, 128)},
    {"Gray", QColor(128, 128, 128)},
    {"Silver", QColor(192, 192, 192)},
    {"Red", QColor(255, 0, 0)},
    {"Lime", QColor(0, 255, 0)},
    {"Yellow", QColor(255, 255, 0)},
    {"Blue", QColor(0, 0, 255)},
    {"Fuchsia", QColor(255, 0, 255)},
    {"Aqua", QColor(0, 255, 255)},
    {"White", QColor(255, 255, 255)},
    {"Money Green", QColor(192, 220, 192)},
    {"Sky Blue", QColor(166, 202, 240)},
    {"Cream", QColor(255, 251, 240)},
    {"Medium Gray", QColor(160, 160, 164)},
};

// The system colours, as the desktop's palette gives them now.
struct TSystemColor {
    const char* Name;
    // Read from the application palette's Active group each time a box is built, so these entries
    // carry whatever colour that palette holds at that moment.
    QPalette::ColorRole Role;
};
const TSystemColor SystemColors[] = {
    {"Window", QPalette::Window},
    {"Window Text", QPalette::WindowText},
    {"Button Face", QPalette::Button},
    {"Button Text", QPalette::ButtonText},
    {"Highlight", QPalette::Highlight},
    {"Highlight Text", QPalette::HighlightedText},
    {"Info Background", QPalette::ToolTipBase},
    {"Info Text", QPalette::ToolTipText},
};

// Item text of the single entry that holds a colour matching none of the listed ones; setSelected
// finds and replaces that entry by this text.
const QString CustomColorName = QStringLiteral("Benutzerdefiniert");

// Icon of a list entry: a filled square with a one-pixel black border, drawn at size minus one so
// the border stays inside the pixmap.
QIcon Swatch(const QColor& Color) {
    QPixmap Pixmap(SwatchPixels, SwatchPixels);
    Pixmap.fill(Color);
    QPainter Painter(&Pixmap);
    Painter.setPen(Qt::black);
    Painter.drawRect(0, 0, SwatchPixels - 1, SwatchPixels - 1);
    return QIcon(Pixmap);
}

// Creates a named spin edit of type Spin as a child of Parent, with Range's bounds and step; the
// caller sets its decimals.
template <typename Spin>
Spin* MakeSpin(QWidget* Parent, const QString& Name, const TSpinRange& Range) {
    auto* Edit = new Spin(Parent);
    Edit->setObjectName(Name);
    Edit->setRange(Range.Minimum, Range.Maximum);
    Edit->setSingleStep(Range.Step);
    return Edit;
}

// Nearest whole number, halves to the even neighbour, computed in extended precision.
qint32 RoundEven(long double Value) {
    // The result is already whole when it is cast. Example: 0.001 ms is not exact in binary, so
    // its product with 1000000 can land just off 1000; rounding gives 1000, where truncation could
    // give 999.
    return static_cast<qint32>(std::nearbyint(Value));
}

} // namespace

// Entries go in a fixed order, the fixed colours first and the system colours after them, each
// carrying its packed setting value as item data. setSelected looks entries up by that data, so
// when two entries pack to the same value the first one is chosen.
TColorBox::TColorBox(QWidget* Parent) : QComboBox(Parent) {
    for (const TNamedColor& Entry : FixedColors)
        addItem(Swatch(Entry.Color), QString::fromLatin1(Entry.Name), ColorToSetting(Entry.Color));
    const QPalette Palette = QApplication::palette();
    for (const TSystemColor& Entry : SystemColors) {
        const QColor Color = Palette.color(QPalette::Active, Entry.Role);
        addItem(Swatch(Color), QString::fromLatin1(Entry.Name), ColorToSetting(Color));
    }
    // The closed box shows only the swatch, so the tooltip carries the current name and is
    // refreshed on every change of selection.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { setToolTip(currentText()); });
}

// Preferred size equals the minimum, so layouts keep the box only as wide as its swatch.
QSize TColorBox::sizeHint() const {
    return minimumSizeHint();
}

QSize TColorBox::minimumSizeHint() const {
    QStyleOptionComboBox Option;
    initStyleOption(&Option);
    // Content is the swatch plus its inset on both sides, one text line high; with the constants
    // that is 32 + 2*3 = 38 pixels wide. The style then adds the frame and the arrow.
    const QSize Field(ClosedSwatchWidth + 2 * ClosedSwatchInset, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &Option, Field, this);
}

void TColorBox::showPopup() {
    // The list is as wide as its longest name, not as narrow as the closed box.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() +
                            style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // The minimum width is set before the base class opens the list, so it applies to this
    // opening.
    QComboBox::showPopup();
}

// Draws the frame and arrow through the style, then paints the chosen colour itself inside the
// edit field.
void TColorBox::paintEvent(QPaintEvent*) {
    QStylePainter Painter(this);
    QStyleOptionComboBox Option;
    initStyleOption(&Option);
    // Clearing text and icon keeps the style from drawing the name and icon where the swatch goes.
    Option.currentText.clear();
    Option.currentIcon = QIcon();
    Painter.drawComplexControl(QStyle::CC_ComboBox, Option);
    const QRect Field =
        style()
            ->subControlRect(QStyle::CC_ComboBox, &Option, QStyle::SC_ComboBoxEditField, this)
            .adjusted(ClosedSwatchInset, ClosedSwatchInset, -ClosedSwatchInset, -ClosedSwatchInset);
    // The colour comes from the item data, not the icon, so a custom entry shows its exact value.
    Painter.fillRect(Field, ColorFromSetting(Selected()));
    Painter.setPen(palette().color(QPalette::WindowText));
    // Minus one on the right and bottom keeps the outline inside the filled rectangle.
    Painter.drawRect(Field.adjusted(0, 0, -1, -1));
}

void TColorBox::setSelected(qint32 Color) {
    // Exact match on the packed value; the first matching entry wins.
    int Index = findData(Color);
    if (Index < 0) {
        // A colour chosen freely (in the chart editor) is offered as it is and kept.
        const int Custom = findText(CustomColorName);
        // At most one custom entry exists: any earlier one is removed before the new one is
        // appended, so a second free colour replaces the first.
        if (Custom >= 0)
            removeItem(Custom);
        addItem(Swatch(ColorFromSetting(Color)), CustomColorName, Color);
        // The new entry is last, so its index is count minus one.
        Index = count() - 1;
    }
    setCurrentIndex(Index);
}

qint32 TColorBox::Selected() const {
    // Item data of the current entry; with no current entry the variant is invalid and toInt gives
    // 0.
    return currentData().toInt();
}

// Builds three groups side by side above a button bar. The translator is created before any widget
// and told Loaded only after all of them exist.
TFoScopeSetup::TFoScopeSetup(QWidget* Parent) : QDialog(Parent), Instance(FoScopeSetup, this) {
    bsPolyglotTranslator =
        SetUpForm(this, QStringLiteral("FoScopeSetup"), QStringLiteral("TK815 Setup"));
    resize(DesignSize);
    setMinimumSize(SmallestSize);

    auto* Groups = new QHBoxLayout;
    auto* Adc = new QGroupBox(QStringLiteral("ADC"), this);
    Adc->setObjectName(QStringLiteral("ADC"));
    auto* AdcForm = new QFormLayout(Adc);
    EditTBase = MakeSpin<TNumberSpinEdit>(Adc, QStringLiteral("EditTBase"), TBaseRange);
    EditTBase->setDecimals(TimeDecimals);
    EditSampleRate =
        MakeSpin<TNumberSpinEdit>(Adc, QStringLiteral("EditSampleRate"), SampleRateRange);
    EditSampleRate->setDecimals(RateDecimals);
    EditTriggeroffset =
        MakeSpin<TNumberSpinEdit>(Adc, QStringLiteral("EditTriggeroffset"), TriggeroffsetRange);
    EditTriggeroffset->setDecimals(PercentDecimals);
    EditOversample =
        MakeSpin<TIntegerSpinEdit>(Adc, QStringLiteral("EditOversample"), OversampleRange);
    AdcForm->addRow(QStringLiteral("TBase (ms)"), EditTBase);
    AdcForm->addRow(QStringLiteral("Samplerate (MHz)"), EditSampleRate);
    AdcForm->addRow(QStringLiteral("Pretrigger (%)"), EditTriggeroffset);
    AdcForm->addRow(QStringLiteral("&Oversampling"), EditOversample);
    Groups->addWidget(Adc);

    auto* Look = new QGroupBox(QStringLiteral("Darstellung"), this);
    Look->setObjectName(QStringLiteral("Darstellung"));
    auto* LookForm = new QGridLayout(Look);
    // Three columns of three boxes, each under its label: side by side with the other two groups,
    // label and box would not both fit at the dialog's size.
    int Placed = 0;
    auto AddColor = [Look, LookForm, &Placed](const QString& Name, const QString& Label) {
        auto* Box = new TColorBox(Look);
        Box->setObjectName(Name);
        auto* Caption = new QLabel(Label, Look);
        Caption->setBuddy(Box);
        // Fills each column from top to bottom, label row over box row. The fourth colour (Placed
        // 3) lands in rows 0 and 1 of column 1, and the ninth (Placed 8) in rows 4 and 5 of column
        // 2.
        const int Row = Placed % ColorRows * 2;
        const int Column = Placed / ColorRows;
        LookForm->addWidget(Caption, Row, Column);
        LookForm->addWidget(Box, Row + 1, Column);
        ++Placed;
        return Box;
    };
    EDITFarbeansteigend =
        AddColor(QStringLiteral("EDITFarbeansteigend"), QStringLiteral("Linie ansteigend"));
    EditFarbeabfallend =
        AddColor(QStringLiteral("EditFarbeabfallend"), QStringLiteral("Linie abfallend"));
    EditFarbeScope = AddColor(QStringLiteral("EditFarbeScope"), QStringLiteral("Scope"));
    EditFarbecursor = AddColor(QStringLiteral("EditFarbecursor"), QStringLiteral("Cursor"));
    EditFarbeSkalav = AddColor(QStringLiteral("EditFarbeSkalav"), QStringLiteral("Spannung"));
    EditfarbeSkalaa = AddColor(QStringLiteral("EditfarbeSkalaa"), QStringLiteral("Strom"));
    EditFarbeSkalavg = AddColor(QStringLiteral("EditFarbeSkalavg"), QStringLiteral("Gatespannung"));
    EditFarbeSkalat = AddColor(QStringLiteral("EditFarbeSkalat"), QStringLiteral("Zeit"));
    editFarbepanel = AddColor(QStringLiteral("editFarbepanel"), QStringLiteral("Scoperahmen"));
    // Row 6 is the first row below the 2*3 used ones; stretching it keeps the boxes at the top
    // when the group grows taller.
    LookForm->setRowStretch(2 * ColorRows, 1);
    // Stretch factor 1 gives all extra width to the colour group, while ADC and shot display keep
    // their hint widths.
    Groups->addWidget(Look, 1);

    auto* Shot = new QGroupBox(QStringLiteral("Schussanzeige"), this);
    Shot->setObjectName(QStringLiteral("Schussanzeige"));
    auto* ShotColumn = new QVBoxLayout(Shot);
    checkM = new QCheckBox(QStringLiteral("Manueller Betrieb"), Shot);
    checkM->setObjectName(QStringLiteral("checkM"));
    checkA = new QCheckBox(QStringLiteral("output characteristics"), Shot);
    checkA->setObjectName(QStringLiteral("checkA"));
    checkT = new QCheckBox(QStringLiteral("transfer characteristics"), Shot);
    checkT->setObjectName(QStringLiteral("checkT"));
    for (QCheckBox* Box : {checkM, checkA, checkT})
        ShotColumn->addWidget(Box);
    // Keeps the three check boxes at the top of their group.
    ShotColumn->addStretch();
    Groups->addWidget(Shot);

    auto* Bar = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Sprache auswählen"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Not auto-default, so Enter in a field goes to OK, the default button, and not to the
    // language button.
    BitBtn1->setAutoDefault(false);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    Bar->addWidget(BitBtn1);
    Bar->addStretch();
    Bar->addWidget(OkBtn);
    // accept is virtual, so this connection reaches TFoScopeSetup::accept, which settles typed
    // numbers first.
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &TFoScopeSetup::BitBtn1Click);

    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Groups, 1);
    Layout->addLayout(Bar);

    // Called last, once every widget and label exists.
    bsPolyglotTranslator->Loaded();
}

// Every field is written. A colour matching no listed entry creates the custom entry through
// setSelected.
void TFoScopeSetup::Fill(const TScopeSetupValues& Values) {
    EditTBase->setValue(Values.SampleTime_ns / NanosecondsPerMillisecond);
    EditSampleRate->setValue(Values.Samplerate_Hz / HertzPerMegahertz);
    EditOversample->setValue(Values.Oversampling);
    // The whole-number offset goes into a decimal field and shows as, for example, 5.00.
    EditTriggeroffset->setValue(Values.TriggerOffset);
    EDITFarbeansteigend->setSelected(Values.Farbeansteigend);
    EditFarbeabfallend->setSelected(Values.Farbeabfallend);
    EditFarbeScope->setSelected(Values.Farbescope);
    EditFarbecursor->setSelected(Values.FarbeCursor);
    EditFarbeSkalav->setSelected(Values.FarbeVSkala);
    EditfarbeSkalaa->setSelected(Values.FarbeASkala);
    EditFarbeSkalavg->setSelected(Values.FarbeVgSkala);
    EditFarbeSkalat->setSelected(Values.FarbeTSkala);
    editFarbepanel->setSelected(Values.FarbeWall);
    checkM->setChecked(Values.Schussanzeige_manuell);
    checkA->setChecked(Values.Schussanzeige_oc);
    checkT->setChecked(Values.Schussanzeige_tc);
}

// Writes every field, including those the user left alone. A sample rate of 12.5 gives 12500000
// Hz, and a time base of 2.5 gives 2500000 ns.
void TFoScopeSetup::Take(TScopeSetupValues& Values) const {
    Values.Samplerate_Hz =
        RoundEven(static_cast<long double>(EditSampleRate->value()) * HertzPerMegahertz);
    Values.SampleTime_ns =
        RoundEven(static_cast<long double>(EditTBase->value()) * NanosecondsPerMillisecond);
    Values.Oversampling = EditOversample->value();
    // Truncation toward zero drops the fraction, so 7.99 becomes 7.
    Values.TriggerOffset = static_cast<qint32>(std::trunc(EditTriggeroffset->value()));
    Values.Farbeansteigend = EDITFarbeansteigend->Selected();
    Values.Farbeabfallend = EditFarbeabfallend->Selected();
    Values.Farbescope = EditFarbeScope->Selected();
    Values.FarbeCursor = EditFarbecursor->Selected();
    Values.FarbeVSkala = EditFarbeSkalav->Selected();
    Values.FarbeASkala = EditfarbeSkalaa->Selected();
    Values.FarbeVgSkala = EditFarbeSkalavg->Selected();
    Values.FarbeTSkala = EditFarbeSkalat->Selected();
    Values.FarbeWall = editFarbepanel->Selected();
    Values.Schussanzeige_manuell = checkM->isChecked();
    Values.Schussanzeige_oc = checkA->isChecked();
    Values.Schussanzeige_tc = checkT->isChecked();
}

void TFoScopeSetup::accept() {
    // OK takes what is still typed in a field, as leaving it would.
    TakeTypedNumbers(this);
    // Accepted is set only after the fields are settled, so Take in ExecuteScopeSetup reads the
    // final values.
    QDialog::accept();
}

void TFoScopeSetup::BitBtn1Click() {
    ChooseLanguage();
}

void ExecuteScopeSetup(TScopeSetupValues& Values) {
    if (FoScopeSetup == nullptr)
        return;
    // Fill runs on every call, so the dialog never keeps values from an earlier cancelled run.
    FoScopeSetup->Fill(Values);
    if (FoScopeSetup->exec() == QDialog::Accepted)
        FoScopeSetup->Take(Values);
}
