/*
 * Builds the main measurement window. On the left are read-outs, a path label and the QCustomPlot
 * chart with controls floating over it; on the right is a fixed-width panel of tool buttons, mode
 * selector and parameter groups. Construction follows a fixed order: widgets, then signal and
 * timer bindings, then the device link, the translator's load, FormCreate and the series bindings.
 * Colours move between widgets and settings as integers packed by ColorToSetting. An
 * application-wide event filter settles typed numbers on mouse presses, repositions the overlays
 * on chart resizes and passes key presses through FormKeyDown before controls get them.
 */
#include "ufotk470.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "bspolyglotun.h"
#include "charteditor.h"
#include "numberfields.h"
#include "pathlabel.h"
#include "qnlib_ini.h"
#include "qnlib_str.h"
#include "qnlib_translator.h"
#include "shotcurve.h"
#include "thdtimer.h"
#include "tk470_forms.h"
#include "tk470_widgets.h"
#include "ufotk470_keys.h"

// Set by the constructor; the destructor clears it only while it still points at that window.
TFoTK470* FoTK470 = nullptr;

namespace {

// Window definition.
const QString DesignCaption = QStringLiteral("XY- Datenvisualisierung");
const QString WindowFontFamily = QStringLiteral("Arial");
constexpr int WindowFontPixels = 12;
// Fixed width of the right panel in pixels; its groups scroll vertically instead of widening it.
constexpr int RightPanelWidth = 201;
constexpr int ToolButtonSize = 32;
const QColor ModeSelectorColor(0, 255, 0); // lime

// Spin edits: range, step and initial value.
struct SpinDefinition {
    double Minimum;
    double Maximum;
    double Step;
    double Initial;
};
constexpr SpinDefinition GateStromEdit{1, 500, 1, 100};
constexpr SpinDefinition GateSpannungEdit{1, 20, 0.1, 1.0};
constexpr SpinDefinition LaststromEdit{1, 5000, 0.1, 10};
constexpr SpinDefinition LastdauerEdit{100, 5000, 10, 100};
constexpr SpinDefinition AnstiegEdit{100, 5000, 10, 100};
constexpr SpinDefinition IncwertAEdit{1, 5000, 1, 10};
constexpr SpinDefinition StartwertAEdit{1, 5000, 0.1, 10};
constexpr SpinDefinition MaxStromAEdit{1, 5000, 1, 10};
constexpr SpinDefinition IncwertTEdit{1, 500, 1, 5};
constexpr SpinDefinition StartwertTEdit{1, 5000, 0.1, 100};
constexpr SpinDefinition MaxStromTEdit{10, 5000, 1, 400};
constexpr SpinDefinition SpannungTEdit{1, 20, 0.1, 1.0};
constexpr SpinDefinition KennlinienNrEdit{0, 16, 1, 1};
// One decimal for currents and times; voltage fields get two.
constexpr int FloatEditDecimals = 1;
constexpr int VoltageEditDecimals = 2;

// Chart.
const QColor GridColor(0, 128, 0);        // green, dotted
const QColor SchussColor(255, 0, 0);      // red
const QColor KennwerteColor(255, 255, 0); // yellow
const QColor CurveColor(0, 255, 0);       // lime
constexpr int KennwerteMarkerSize = 3;
// UTracker has 5 positions (0 to 4) and ITracker 12 (0 to 11); both start at position 4.
constexpr int UTrackerMaximum = 4;
constexpr int ITrackerMaximum = 11;
constexpr int TrackerInitial = 4;
constexpr int TrackerThickness = 24;
constexpr int TrackerLength = 120;
// Gap in pixels between the chart's edge and the overlays PlaceChartOverlays moves.
constexpr int OverlayMargin = 4;
const QString DebugFontFamily = QStringLiteral("Courier New");
constexpr int PauseTextPointSize = 16;

// Timers: interval in ms.
constexpr quint32 ADCTimerInterval = 55;
constexpr quint32 ProgtimerInterval = 200;
constexpr quint32 ParamTimerInterval = 500;
constexpr quint32 StartuptimerInterval = 1000;
constexpr quint32 InputTimerInterval = 20;

// Packing layout: red in the lowest byte, green in the next and blue in the third, with the top
// byte left zero.
constexpr quint32 ColorRedShift = 0;
constexpr quint32 ColorGreenShift = 8;
constexpr quint32 ColorBlueShift = 16;
constexpr quint32 ColorByte = 0xFF;

// Creates a named, right-aligned spin edit with range, step and start value. The value is set
// after the range, so it is checked against this range and not the one the edit had before;
// GateStromEdit's 100 relies on the upper bound of 500.
template <class Spin>
Spin* MakeSpin(QWidget* Parent, const QString& Name, const SpinDefinition& Definition) {
    auto* Edit = new Spin(Parent);
    Edit->setObjectName(Name);
    Edit->setRange(Definition.Minimum, Definition.Maximum);
    Edit->setSingleStep(Definition.Step);
    Edit->setValue(Definition.Initial);
    Edit->setAlignment(Qt::AlignRight);
    return Edit;
}

// Decimals are set before range and value, because a QDoubleSpinBox rounds both to its decimals; a
// step and start of 0.1 would otherwise be rounded away.
QDoubleSpinBox* MakeFloatSpin(QWidget* Parent, const QString& Name,
                              const SpinDefinition& Definition, int Decimals = FloatEditDecimals) {
    auto* Edit = new TFloatSpinEdit(Parent);
    Edit->setObjectName(Name);
    Edit->setDecimals(Decimals);
    Edit->setRange(Definition.Minimum, Definition.Maximum);
    Edit->setSingleStep(Definition.Step);
    Edit->setValue(Definition.Initial);
    Edit->setAlignment(Qt::AlignRight);
    return Edit;
}

QLabel* MakeLabel(QWidget* Parent, const QString& Name, const QString& Text) {
    auto* Label = new QLabel(Text, Parent);
    Label->setObjectName(Name);
    return Label;
}

// The icon comes from the parent's style, so it follows the platform theme. The button is fixed at
// 32 by 32 pixels and flat until hovered.
QToolButton* MakeToolButton(QWidget* Parent, const QString& Name, QStyle::StandardPixmap Glyph,
                            const QString& Hint) {
    auto* Button = new QToolButton(Parent);
    Button->setObjectName(Name);
    Button->setIcon(Parent->style()->standardIcon(Glyph));
    Button->setToolTip(Hint);
    Button->setFixedSize(ToolButtonSize, ToolButtonSize);
    Button->setAutoRaise(true);
    return Button;
}

// One line of a group: caption, edit, unit.
void AddRow(QGridLayout* Grid, QWidget* Caption, QWidget* Edit, QLabel* Unit = nullptr) {
    // Appends below whatever the grid already holds, so rows appear in call order.
    const int Row = Grid->rowCount();
    if (Caption != nullptr)
        Grid->addWidget(Caption, Row, 0);
    // Without a unit the edit spans columns 1 and 2 and reaches the group's right edge.
    Grid->addWidget(Edit, Row, 1, 1, Unit != nullptr ? 1 : 2);
    if (Unit != nullptr)
        Grid->addWidget(Unit, Row, 2);
}

// Compact grid for one group; column 1, where the edits sit, takes all spare width.
QGridLayout* MakeGrid(QWidget* Group) {
    auto* Grid = new QGridLayout(Group);
    Grid->setContentsMargins(4, 2, 4, 2);
    Grid->setHorizontalSpacing(4);
    Grid->setVerticalSpacing(2);
    Grid->setColumnStretch(1, 1);
    return Grid;
}

} // namespace

// Alpha is dropped. Example: QColor(255, 128, 0) packs to 255 + 128*256 = 33023, that is 0x0080FF.
qint32 ColorToSetting(const QColor& Color) {
    return static_cast<qint32>((static_cast<quint32>(Color.red()) << ColorRedShift) |
                               (static_cast<quint32>(Color.green()) << ColorGreenShift) |
                               (static_cast<quint32>(Color.blue()) << ColorBlueShift));
}

// Inverse of ColorToSetting. The top byte is ignored and the result is opaque, so 33023 gives back
// (255, 128, 0).
QColor ColorFromSetting(qint32 Value) {
    const auto Bits = static_cast<quint32>(Value);
    return QColor(static_cast<int>((Bits >> ColorRedShift) & ColorByte),
                  static_cast<int>((Bits >> ColorGreenShift) & ColorByte),
                  static_cast<int>((Bits >> ColorBlueShift) & ColorByte));
}

// Right and Bottom lie one past QRect's right() and bottom(), so a 10x5 rectangle at (2, 3) gives
// (2, 3, 12, 8).
TRect BoundsRect(const QRect& Geometry) {
    return TRect{Geometry.left(), Geometry.top(), Geometry.left() + Geometry.width(),
                 Geometry.top() + Geometry.height()};
}

QRect RectFromBounds(const TRect& Bounds) {
    // Width and height are the differences of the edges, so (2, 3, 12, 8) gives back 10x5 at (2,
    // 3).
    return QRect(Bounds.Left, Bounds.Top, Bounds.Right - Bounds.Left, Bounds.Bottom - Bounds.Top);
}

TFoTK470::TFoTK470(THS4Binding& HS4, TDeviceLink& Link, QWidget* Parent)
    : QWidget(Parent), HS4(HS4), Link(Link) {
    // Assigned first, so the global already refers to this window while the steps below run.
    FoTK470 = this;
    CreateComponents();
    // BindEvents connects the widget pointers that CreateComponents set, so it must come after it.
    BindEvents();
    BindLink();
    bsPolyglotTranslator->Loaded();
    FormCreate();
    BindSeries();
}

TFoTK470::~TFoTK470() {
    // Removed first, so no event reaches eventFilter while members are being torn down.
    qApp->removeEventFilter(this);
    // The link outlives the window: it must not reach back into it.
    Link.disconnect(this);
    Link.View = nullptr;
    Link.InAcquisition = nullptr;
    // The timers' workers hand ticks to this window: stop them before the window goes.
    for (TThreadedTimer* Timer : {ADCTimer, Progtimer, ParamTimer, Startuptimer, InputTimer}) {
        Timer->OnTimer = nullptr;
        Timer->setEnabled(false);
    }
    // The global may point at another window by now; only a pointer to this one is cleared.
    if (FoTK470 == this)
        FoTK470 = nullptr;
}

void TFoTK470::CreateComponents() {
    // The translator is set up before any child exists. The window font is set before the children
    // are created, so they inherit it.
    bsPolyglotTranslator = SetUpForm(this, QStringLiteral("FoTK470"), DesignCaption);
    QFont WindowFont(WindowFontFamily);
    WindowFont.setPixelSize(WindowFontPixels);
    setFont(WindowFont);

    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    // Stretch 1 sends every width change to the left panel; the right panel keeps its fixed width.
    Layout->addWidget(CreateLeftPanel(), 1);
    Layout->addWidget(CreateRightPanel());
    CreateTimers();
    // CreatePopupMenu connects to XYChart, which CreateLeftPanel creates, so the panels must be
    // built first.
    CreatePopupMenu();

    ChartEditor = new TChartDialogComponent(this);
    ChartEditor->setObjectName(QStringLiteral("ChartEditor"));
    // Editor and print preview both work on the one chart.
    ChartEditor->Chart = XYChart;
    ChartPreviewer1 = new TChartDialogComponent(this);
    ChartPreviewer1->setObjectName(QStringLiteral("ChartPreviewer1"));
    ChartPreviewer1->Chart = XYChart;
    ChartPreviewer1->Title = QStringLiteral("Druckvorschau - Durchlasskennlinie");

    // Keys reach the window's key handler before the focused control.
    qApp->installEventFilter(this);
}

// Tool buttons go on top, then a scroll area with the mode selector and the parameter, output,
// transfer and trace groups; the trace group takes any spare height.
QWidget* TFoTK470::CreateRightPanel() {
    RightPanel = new QWidget(this);
    RightPanel->setObjectName(QStringLiteral("RightPanel"));
    RightPanel->setFixedWidth(RightPanelWidth);
    auto* Outer = new QVBoxLayout(RightPanel);
    Outer->setContentsMargins(0, 0, 0, 0);
    Outer->setSpacing(0);

    Panel2 = new QWidget(RightPanel);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* Tools = new QHBoxLayout(Panel2);
    Tools->setContentsMargins(2, 2, 2, 2);
    Tools->setSpacing(2);
    OriginalBtn =
        MakeToolButton(Panel2, QStringLiteral("OriginalBtn"), QStyle::SP_FileDialogContentsView,
                       QStringLiteral("(F2) x-t-Darstellung"));
    SaveallBtn = MakeToolButton(Panel2, QStringLiteral("SaveallBtn"), QStyle::SP_DialogSaveButton,
                                QStringLiteral("(F3) Messreihe speichern"));
    printallBtn = MakeToolButton(Panel2, QStringLiteral("printallBtn"), QStyle::SP_FileIcon,
                                 QStringLiteral("(F4) Kennlinien drucken"));
    SetupBtn = MakeToolButton(Panel2, QStringLiteral("SetupBtn"), QStyle::SP_FileDialogDetailedView,
                              QStringLiteral("(F5) Setup"));
    ExitBtn = MakeToolButton(Panel2, QStringLiteral("ExitBtn"), QStyle::SP_DialogCloseButton,
                             QStringLiteral("(End) Programm beenden"));
    for (QToolButton* Button : {OriginalBtn, SaveallBtn, printallBtn, SetupBtn, ExitBtn})
        Tools->addWidget(Button);
    Tools->addStretch();
    Outer->addWidget(Panel2);

    // The groups scroll when the window is lower than the panel needs.
    auto* Scroll = new QScrollArea(RightPanel);
    Scroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the content widget follows the viewport width and only vertical scrolling is
    // needed.
    Scroll->setWidgetResizable(true);
    Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* Content = new QWidget(Scroll);
    auto* Groups = new QVBoxLayout(Content);
    Groups->setContentsMargins(2, 2, 2, 2);
    Groups->setSpacing(4);
    Scroll->setWidget(Content);
    Outer->addWidget(Scroll, 1);

    Panel1 = new QWidget(Content);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* ModeLayout = new QHBoxLayout(Panel1);
    ModeLayout->setContentsMargins(0, 0, 0, 0);
    EditBetriebsart = new QComboBox(Panel1);
    EditBetriebsart->setObjectName(QStringLiteral("EditBetriebsart"));
    EditBetriebsart->addItems({QStringLiteral("manueller Betrieb"),
                               QStringLiteral("output characteristics"),
                               QStringLiteral("transfer characteristics")});
    // Both Button and Base are set, because styles differ in which role fills a closed combo box.
    QPalette ModePalette = EditBetriebsart->palette();
    ModePalette.setColor(QPalette::Button, ModeSelectorColor);
    ModePalette.setColor(QPalette::Base, ModeSelectorColor);
    EditBetriebsart->setPalette(ModePalette);
    EditBetriebsart->setAutoFillBackground(true);
    ModeLayout->addWidget(EditBetriebsart);
    Groups->addWidget(Panel1);

    Einstellungen = new QGroupBox(QStringLiteral("Betriebsparameter"), Content);
    Einstellungen->setObjectName(QStringLiteral("Einstellungen"));
    auto* Params = MakeGrid(Einstellungen);
    EditGateStrom =
        MakeSpin<TIntegerSpinEdit>(Einstellungen, QStringLiteral("EditGateStrom"), GateStromEdit);
    EditGateSpannung = MakeFloatSpin(Einstellungen, QStringLiteral("EditGateSpannung"),
                                     GateSpannungEdit, VoltageEditDecimals);
    editlaststrom = MakeFloatSpin(Einstellungen, QStringLiteral("editlaststrom"), LaststromEdit);
    editLastdauer =
        MakeSpin<TIntegerSpinEdit>(Einstellungen, QStringLiteral("editLastdauer"), LastdauerEdit);
    EditAnstieg =
        MakeSpin<TIntegerSpinEdit>(Einstellungen, QStringLiteral("EditAnstieg"), AnstiegEdit);
    LabelAnstieg =
        MakeLabel(Einstellungen, QStringLiteral("LabelAnstieg"), QStringLiteral("Anstiegsdauer"));
    LabelAnstiegEinheit =
        MakeLabel(Einstellungen, QStringLiteral("LabelAnstiegEinheit"), QStringLiteral("µs"));
    AddRow(Params,
           MakeLabel(Einstellungen, QStringLiteral("LabelGateStrom"), QStringLiteral("Gatestrom")),
           EditGateStrom,
           MakeLabel(Einstellungen, QStringLiteral("LabelGateStromEinheit"), QStringLiteral("mA")));
    AddRow(
        Params,
        MakeLabel(Einstellungen, QStringLiteral("LabelGateSpannung"),
                  QStringLiteral("Gatespannung")),
        EditGateSpannung,
        MakeLabel(Einstellungen, QStringLiteral("LabelGateSpannungEinheit"), QStringLiteral("V")));
    AddRow(Params,
           MakeLabel(Einstellungen, QStringLiteral("LabelLaststrom"), QStringLiteral("Laststrom")),
           editlaststrom,
           MakeLabel(Einstellungen, QStringLiteral("LabelLaststromEinheit"), QStringLiteral("A")));
    AddRow(Params,
           MakeLabel(Einstellungen, QStringLiteral("LabelLastdauer"), QStringLiteral("Lastdauer")),
           editLastdauer,
           MakeLabel(Einstellungen, QStringLiteral("LabelLastdauerEinheit"), QStringLiteral("µs")));
    AddRow(Params, LabelAnstieg, EditAnstieg, LabelAnstiegEinheit);
    MessbereichV = new QComboBox(Einstellungen);
    MessbereichV->setObjectName(QStringLiteral("MessbereichV"));
    MessbereichV->addItems({QStringLiteral("2 V"), QStringLiteral("4 V"), QStringLiteral("10 V"),
                            QStringLiteral("20 V")});
    MessbereichV->setToolTip(QStringLiteral("Messbereich Spannung einstellen"));
    AddRow(Params,
           MakeLabel(Einstellungen, QStringLiteral("LabelMessbereichV"),
                     QStringLiteral("Messbereich")),
           MessbereichV);
    loeschenbeimstart = new QCheckBox(QStringLiteral("Löschen beim Start"), Einstellungen);
    loeschenbeimstart->setObjectName(QStringLiteral("loeschenbeimstart"));
    // Takes its own row below the last field and spans all three columns.
    Params->addWidget(loeschenbeimstart, Params->rowCount(), 0, 1, 3);
    Groups->addWidget(Einstellungen);

    outputbox = new QGroupBox(QStringLiteral("output characteristics"), Content);
    outputbox->setObjectName(QStringLiteral("outputbox"));
    auto* Output = MakeGrid(outputbox);
    Autoinc_A = new QCheckBox(QStringLiteral("&Incremet"), outputbox);
    Autoinc_A->setObjectName(QStringLiteral("Autoinc_A"));
    EditIncwert_A = MakeFloatSpin(outputbox, QStringLiteral("EditIncwert_A"), IncwertAEdit);
    EditStartwert_A = MakeFloatSpin(outputbox, QStringLiteral("EditStartwert_A"), StartwertAEdit);
    EditMaxStrom_A = MakeFloatSpin(outputbox, QStringLiteral("EditMaxStrom_A"), MaxStromAEdit);
    // This row has a check box in the caption column instead of a label, so it is placed by hand
    // in row 0 and not through AddRow.
    Output->addWidget(Autoinc_A, 0, 0);
    Output->addWidget(EditIncwert_A, 0, 1);
    Output->addWidget(
        MakeLabel(outputbox, QStringLiteral("LabelIncwertAEinheit"), QStringLiteral("A")), 0, 2);
    AddRow(Output,
           MakeLabel(outputbox, QStringLiteral("LabelStartwertA"), QStringLiteral("Basiswert")),
           EditStartwert_A,
           MakeLabel(outputbox, QStringLiteral("LabelStartwertAEinheit"), QStringLiteral("A")));
    AddRow(Output,
           MakeLabel(outputbox, QStringLiteral("LabelMaxStromA"), QStringLiteral("Max-Strom")),
           EditMaxStrom_A,
           MakeLabel(outputbox, QStringLiteral("LabelMaxStromAEinheit"), QStringLiteral("A")));
    Groups->addWidget(outputbox);

    transferbox = new QGroupBox(QStringLiteral("transfer characteristics"), Content);
    transferbox->setObjectName(QStringLiteral("transferbox"));
    auto* Transfer = MakeGrid(transferbox);
    EditIncwert_T = MakeFloatSpin(transferbox, QStringLiteral("EditIncwert_T"), IncwertTEdit);
    EditStartwert_T = MakeFloatSpin(transferbox, QStringLiteral("EditStartwert_T"), StartwertTEdit);
    EditMaxStrom_T = MakeFloatSpin(transferbox, QStringLiteral("EditMaxStrom_T"), MaxStromTEdit);
    EditSpannung_T = MakeFloatSpin(transferbox, QStringLiteral("EditSpannung_T"), SpannungTEdit,
                                   VoltageEditDecimals);
    AddRow(Transfer,
           MakeLabel(transferbox, QStringLiteral("LabelIncwertT"), QStringLiteral("Increment")),
           EditIncwert_T,
           MakeLabel(transferbox, QStringLiteral("LabelIncwertTEinheit"), QStringLiteral("A")));
    AddRow(Transfer,
           MakeLabel(transferbox, QStringLiteral("LabelStartwertT"), QStringLiteral("Basiswert")),
           EditStartwert_T,
           MakeLabel(transferbox, QStringLiteral("LabelStartwertTEinheit"), QStringLiteral("A")));
    AddRow(Transfer,
           MakeLabel(transferbox, QStringLiteral("LabelMaxStromT"), QStringLiteral("Max-Strom")),
           EditMaxStrom_T,
           MakeLabel(transferbox, QStringLiteral("LabelMaxStromTEinheit"), QStringLiteral("A")));
    AddRow(Transfer,
           MakeLabel(transferbox, QStringLiteral("LabelSpannungT"), QStringLiteral("Sollspannung")),
           EditSpannung_T,
           MakeLabel(transferbox, QStringLiteral("LabelSpannungTEinheit"), QStringLiteral("V")));
    Groups->addWidget(transferbox);

    Tracebox = new QGroupBox(QStringLiteral("Messreihe"), Content);
    Tracebox->setObjectName(QStringLiteral("Tracebox"));
    auto* Trace = MakeGrid(Tracebox);
    testpfad = new TButtonEdit(Tracebox);
    testpfad->setObjectName(QStringLiteral("testpfad"));
    editTestname = new QLineEdit(Tracebox);
    editTestname->setObjectName(QStringLiteral("editTestname"));
    editTestname->setToolTip(QStringLiteral("Bezeichnung der Messreihe"));
    EditKennlinienNr =
        MakeSpin<TIntegerSpinEdit>(Tracebox, QStringLiteral("EditKennlinienNr"), KennlinienNrEdit);
    EditKennlinientitle = new QLineEdit(Tracebox);
    EditKennlinientitle->setObjectName(QStringLiteral("EditKennlinientitle"));
    KLSchar = new QCheckBox(QStringLiteral("Kennlinienschar"), Tracebox);
    KLSchar->setObjectName(QStringLiteral("KLSchar"));
    ChartListBox1 = new TChartListBox(Tracebox);
    ChartListBox1->setObjectName(QStringLiteral("ChartListBox1"));
    Schussbild = new QCheckBox(QStringLiteral("Schussbild"), Tracebox);
    Schussbild->setObjectName(QStringLiteral("Schussbild"));
    Schussbild->setChecked(true);
    Datenloeschen = new QToolButton(Tracebox);
    Datenloeschen->setObjectName(QStringLiteral("Datenloeschen"));
    Datenloeschen->setText(QStringLiteral("Daten"));
    Datenloeschen->setToolTip(QStringLiteral("Aktuelle Kennlinie löschen"));
    // Both trace buttons start disabled.
    Datenloeschen->setEnabled(false);
    NeueMessreihe = new QToolButton(Tracebox);
    NeueMessreihe->setObjectName(QStringLiteral("NeueMessreihe"));
    NeueMessreihe->setText(QStringLiteral("neu"));
    NeueMessreihe->setToolTip(QStringLiteral("Neue Messreihe beginnen (löscht alle Daten)"));
    NeueMessreihe->setEnabled(false);
    AddRow(Trace, MakeLabel(Tracebox, QStringLiteral("LabelTestpfad"), QStringLiteral("Pfad")),
           testpfad);
    AddRow(Trace, MakeLabel(Tracebox, QStringLiteral("LabelTestname"), QStringLiteral("Test")),
           editTestname);
    auto* Family = new QHBoxLayout();
    Family->addWidget(KLSchar);
    Family->addStretch();
    Family->addWidget(EditKennlinienNr);
    // rowCount here is the row after Test, so the family row sits between Test and Titel.
    Trace->addLayout(Family, Trace->rowCount(), 0, 1, 3);
    AddRow(Trace,
           MakeLabel(Tracebox, QStringLiteral("LabelKennlinientitle"), QStringLiteral("Titel")),
           EditKennlinientitle);
    // The list spans all three columns of its own row.
    Trace->addWidget(ChartListBox1, Trace->rowCount(), 0, 1, 3);
    auto* TraceButtons = new QHBoxLayout();
    TraceButtons->addWidget(Schussbild);
    TraceButtons->addStretch();
    TraceButtons->addWidget(Datenloeschen);
    TraceButtons->addWidget(NeueMessreihe);
    Trace->addLayout(TraceButtons, Trace->rowCount(), 0, 1, 3);
    // Stretch 1 gives the trace group the panel's extra height.
    Groups->addWidget(Tracebox, 1);
    return RightPanel;
}

QWidget* TFoTK470::CreateLeftPanel() {
    LeftPanel = new QWidget(this);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    auto* Layout = new QVBoxLayout(LeftPanel);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);

    Panel5 = new QWidget(LeftPanel);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    // Two rows, the cursor read-out above the characteristic point: so every read-out shows its
    // whole value beside the right panel at the window's design width of 640 pixels.
    auto* Bar = new QVBoxLayout(Panel5);
    Bar->setContentsMargins(4, 2, 4, 2);
    Bar->setSpacing(2);
    auto* CursorRow = new QHBoxLayout();
    auto* PointRow = new QHBoxLayout();
    Bar->addLayout(CursorRow);
    Bar->addLayout(PointRow);
    // Fixed vertical policy keeps the read-out bar at its hint height; the chart takes the rest.
    Panel5->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    StatusLed = new TCheckLed(Panel5);
    StatusLed->setObjectName(QStringLiteral("StatusLed"));
    StatusLed->setCaption(QStringLiteral("Start"));
    StatusLed->setToolTip(QStringLiteral("Start/Stop mit Leertaste"));
    StatusLed->setFocusPolicy(Qt::StrongFocus);
    // Each display gets a fixed size policy, so the rows do not stretch it. Format is handed over
    // unchanged, and the three point displays get an empty one.
    auto MakeDisplay = [this](const QString& Name, const QString& Format) {
        auto* Display = new TValueDisplay(Panel5);
        Display->setObjectName(Name);
        Display->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        Display->setDisplayFormat(Format);
        return Display;
    };
    Stromcursor = MakeDisplay(QStringLiteral("Stromcursor"), QStringLiteral(",0.000 A"));
    Spannungcursor = MakeDisplay(QStringLiteral("Spannungcursor"), QStringLiteral(",0.000 V"));
    StromKPunkt = MakeDisplay(QStringLiteral("StromKPunkt"), QString());
    SpannungKPunkt = MakeDisplay(QStringLiteral("SpannungKPunkt"), QString());
    GatespannungKpunkt = MakeDisplay(QStringLiteral("GatespannungKpunkt"), QString());
    usecursor = new QCheckBox(QStringLiteral("&Cursor"), Panel5);
    usecursor->setObjectName(QStringLiteral("usecursor"));
    Pfadanzeige = new TPathLabel(Panel5);
    Pfadanzeige->setObjectName(QStringLiteral("Pfadanzeige"));
    // Rich-text symbols with subscripts for the point row; the loop indexes this array up to
    // HTMLabels.size(), so it needs at least that many entries.
    const std::array<QString, 3> Symbols = {QStringLiteral("I<sub>C</sub>"),
                                            QStringLiteral("V<sub>CE</sub>"),
                                            QStringLiteral("V<sub>GE</sub>")};
    for (size_t Index = 0; Index < HTMLabels.size(); ++Index) {
        HTMLabels[Index] =
            MakeLabel(Panel5, QStringLiteral("HTMLabel%1").arg(Index + 1), Symbols[Index]);
        HTMLabels[Index]->setTextFormat(Qt::RichText);
    }
    CursorRow->addWidget(StatusLed);
    CursorRow->addWidget(
        MakeLabel(Panel5, QStringLiteral("LabelStromcursor"), QStringLiteral("I")));
    CursorRow->addWidget(Stromcursor);
    CursorRow->addWidget(
        MakeLabel(Panel5, QStringLiteral("LabelSpannungcursor"), QStringLiteral("V")));
    CursorRow->addWidget(Spannungcursor);
    CursorRow->addWidget(usecursor);
    CursorRow->addStretch();
    PointRow->addWidget(HTMLabels[0]);
    PointRow->addWidget(StromKPunkt);
    PointRow->addWidget(HTMLabels[1]);
    PointRow->addWidget(SpannungKPunkt);
    PointRow->addWidget(HTMLabels[2]);
    PointRow->addWidget(GatespannungKpunkt);
    PointRow->addStretch();
    // The path label gets its own row below the bar, with the bar's side margins and none above or
    // below.
    auto* PathRow = new QVBoxLayout();
    Layout->addWidget(Panel5);
    PathRow->setContentsMargins(4, 0, 4, 0);
    PathRow->addWidget(Pfadanzeige);
    Layout->addLayout(PathRow);

    CreateChart(LeftPanel);
    // Stretch 1 gives the chart all the height the bar and path row leave.
    Layout->addWidget(XYChart, 1);
    return LeftPanel;
}

void TFoTK470::CreateChart(QWidget* Parent) {
    XYChart = new QCustomPlot(Parent);
    XYChart->setObjectName(QStringLiteral("XYChart"));
    // afterReplot fires after every redraw, so TraceShotPaint runs on each replot.
    connect(XYChart, &QCustomPlot::afterReplot, this, &TFoTK470::TraceShotPaint);
    // Starts with the settings' default wall and scope colours.
    SetChartBackground(XYChart, ColorFromSetting(tk470keys::DefaultFarbeWall));
    XYChart->axisRect()->setBackground(ColorFromSetting(tk470keys::DefaultFarbescope));
    XYChart->legend->setVisible(false);
    XYChart->xAxis->setLabel(QStringLiteral("V"));
    // Tick labels are turned 90 degrees.
    XYChart->xAxis->setTickLabelRotation(90);
    XYChart->yAxis->setLabel(QStringLiteral("A"));
    XYChart->xAxis2->setVisible(false);
    XYChart->yAxis2->setVisible(false);
    for (QCPAxis* Axis : {XYChart->xAxis, XYChart->yAxis})
        Axis->grid()->setPen(QPen(GridColor, 0, Qt::DotLine));

    // Series that keep their points in the order given (a trajectory is not sorted by X).
    auto AddSeries = [this](const QString& Name, const QString& Title, const QColor& Color) {
        auto* Series = new QCPCurve(XYChart->xAxis, XYChart->yAxis);
        Series->setObjectName(Name);
        Series->setName(Title);
        Series->setPen(QPen(Color));
        return Series;
    };
    // The shot curve is created before the characteristic points; ChartSeries maps index 0 to it
    // and index 1 to SerieKennwerte.
    SerieSchuss = new TShotCurve(XYChart->xAxis, XYChart->yAxis);
    SerieSchuss->setObjectName(QStringLiteral("SerieSchuss"));
    SerieSchuss->setName(QStringLiteral("Schussbild"));
    SerieSchuss->setPen(QPen(SchussColor));
    // Plain lines as the old chart drew them; they also keep a whole record fast to draw.
    SerieSchuss->setAntialiased(false);
    SerieKennwerte =
        AddSeries(QStringLiteral("SerieKennwerte"), QStringLiteral("Kennwerte"), KennwerteColor);
    SerieKennwerte->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, KennwerteColor, KennwerteMarkerSize));
    // Slots start hidden. Titles are zero-padded to two digits: slot 0 is Series1 titled trace01,
    // slot 9 is Series10 titled trace10.
    for (int Slot = 0; Slot < CurveSlotCount; ++Slot) {
        CurveSeries[Slot] =
            AddSeries(QStringLiteral("Series%1").arg(Slot + 1),
                      QStringLiteral("trace%1").arg(Slot + 1, 2, 10, QChar(u'0')), CurveColor);
        CurveSeries[Slot]->setVisible(false);
    }

    xyCursor = new TChartTool(XYChart);
    xyCursor->setObjectName(QStringLiteral("xyCursor"));
    Nearestpoint = new TChartTool(XYChart);
    Nearestpoint->setObjectName(QStringLiteral("Nearestpoint"));

    // Both sliders are children of the chart and drawn over it; PlaceChartOverlays positions them,
    // not a layout.
    UTracker = new QSlider(Qt::Horizontal, XYChart);
    UTracker->setObjectName(QStringLiteral("UTracker"));
    UTracker->setRange(0, UTrackerMaximum);
    UTracker->setValue(TrackerInitial);
    UTracker->resize(TrackerLength, TrackerThickness);
    ITracker = new QSlider(Qt::Vertical, XYChart);
    ITracker->setObjectName(QStringLiteral("ITracker"));
    ITracker->setRange(0, ITrackerMaximum);
    ITracker->setValue(TrackerInitial);
    ITracker->resize(TrackerThickness, TrackerLength);
    for (QSlider* Tracker : {UTracker, ITracker}) {
        Tracker->setTickPosition(QSlider::TicksBelow);
        Tracker->setTickInterval(1);
        // Page step 1 makes a click on the groove move one tick, as an arrow key does.
        Tracker->setPageStep(1);
    }

    // The overflow arrows start hidden, one at the top edge and one at the right edge.
    OverA = new TArrow(TArrow::Direction::Up, XYChart);
    OverA->setObjectName(QStringLiteral("OverA"));
    OverA->hide();
    OverV = new TArrow(TArrow::Direction::Right, XYChart);
    OverV->setObjectName(QStringLiteral("OverV"));
    OverV->hide();

    // The memo and the pause panel also float over the chart and start hidden; PlaceChartOverlays
    // sizes them to the chart's middle.
    Debugmemo = new QPlainTextEdit(XYChart);
    Debugmemo->setObjectName(QStringLiteral("Debugmemo"));
    Debugmemo->setReadOnly(true);
    Debugmemo->setFont(QFont(DebugFontFamily));
    Debugmemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Debugmemo->hide();

    Pausenpanel = new QFrame(XYChart);
    Pausenpanel->setObjectName(QStringLiteral("Pausenpanel"));
    Pausenpanel->setFrameShape(QFrame::Box);
    Pausenpanel->setAutoFillBackground(true);
    auto* Pause = new QVBoxLayout(Pausenpanel);
    Pause->setContentsMargins(0, 0, 0, 0);
    auto* PauseCaption = MakeLabel(Pausenpanel, QStringLiteral("PausenpanelCaption"),
                                   QStringLiteral("Unterbrechung"));
    PauseCaption->setAlignment(Qt::AlignCenter);
    PauseCaption->setAutoFillBackground(true);
    QPalette CaptionPalette = PauseCaption->palette();
    CaptionPalette.setColor(QPalette::Window, Qt::red);
    CaptionPalette.setColor(QPalette::WindowText, Qt::white);
    PauseCaption->setPalette(CaptionPalette);
    auto* PauseText = MakeLabel(Pausenpanel, QStringLiteral("PausenpanelText"),
                                QStringLiteral("Messreihe durch betätigen der [Pause]-Taste "
                                               "fortsetzen"));
    PauseText->setAlignment(Qt::AlignCenter);
    PauseText->setWordWrap(true);
    QFont PauseFont = PauseText->font();
    PauseFont.setPointSize(PauseTextPointSize);
    PauseText->setFont(PauseFont);
    Pause->addWidget(PauseCaption);
    Pause->addWidget(PauseText, 1);
    Pausenpanel->hide();

    // With a custom policy the chart emits customContextMenuRequested, which CreatePopupMenu
    // connects to the shared menu.
    XYChart->setContextMenuPolicy(Qt::CustomContextMenu);
    CreateCursorItems();
}

void TFoTK470::CreateTimers() {
    // Each timer is owned by the window and has AllowZero set. Its callback is attached in
    // BindEvents, and none is enabled in this method.
    auto MakeTimer = [this](const QString& Name, quint32 Interval) {
        auto* Timer = new TThreadedTimer(this);
        Timer->setObjectName(Name);
        Timer->setInterval(Interval);
        Timer->AllowZero = true;
        return Timer;
    };
    ADCTimer = MakeTimer(QStringLiteral("ADCTimer"), ADCTimerInterval);
    // The poll sees a capture at its own pace: the evaluation it runs must not shift its ticks.
    ADCTimer->setFixedRate(true);
    Progtimer = MakeTimer(QStringLiteral("Progtimer"), ProgtimerInterval);
    ParamTimer = MakeTimer(QStringLiteral("ParamTimer"), ParamTimerInterval);
    Startuptimer = MakeTimer(QStringLiteral("Startuptimer"), StartuptimerInterval);
    InputTimer = MakeTimer(QStringLiteral("InputTimer"), InputTimerInterval);
}

void TFoTK470::CreatePopupMenu() {
    Chartpopup = new QMenu(this);
    Chartpopup->setObjectName(QStringLiteral("Chartpopup"));
    auto MakeItem = [this](const QString& Name, const QString& Text) {
        auto* Item = Chartpopup->addAction(Text);
        Item->setObjectName(Name);
        return Item;
    };
    Speichern1 = MakeItem(QStringLiteral("Speichern1"), QStringLiteral("Kennlinie speichern"));
    Kennlinie1 = MakeItem(QStringLiteral("Kennlinie1"), QStringLiteral("Kennlinie löschen"));
    Chartpopup->addSeparator();
    Grafiksetup1 = MakeItem(QStringLiteral("Grafiksetup1"), QStringLiteral("Grafik Setup"));
    Legende1 = MakeItem(QStringLiteral("Legende1"), QStringLiteral("Legende ein/aus"));
    Chartpopup->addSeparator();
    IniDatei1 = MakeItem(QStringLiteral("IniDatei1"), QStringLiteral("Ini-Datei"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    // One menu serves the window and the chart. Each signal gives a position local to its own
    // widget, so the widget that asked maps it to the screen.
    auto ShowPopup = [this](QWidget* Source, const QPoint& Position) {
        Chartpopup->popup(Source->mapToGlobal(Position));
    };
    connect(this, &QWidget::customContextMenuRequested, this,
            [this, ShowPopup](const QPoint& Position) { ShowPopup(this, Position); });
    connect(XYChart, &QWidget::customContextMenuRequested, this,
            [this, ShowPopup](const QPoint& Position) { ShowPopup(XYChart, Position); });
}

void TFoTK470::BindEvents() {
    connect(ExitBtn, &QToolButton::clicked, this, &TFoTK470::ExitBtnClick);
    // The three integer edits and the two decimal edits all feed the same Editchange slot.
    for (QSpinBox* Edit : {EditGateStrom, editLastdauer, EditAnstieg})
        connect(Edit, &QSpinBox::valueChanged, this, &TFoTK470::Editchange);
    for (QDoubleSpinBox* Edit : {EditGateSpannung, editlaststrom})
        connect(Edit, &QDoubleSpinBox::valueChanged, this, &TFoTK470::Editchange);
    connect(MessbereichV, &QComboBox::currentIndexChanged, this, &TFoTK470::MessbereichVChange);
    connect(EditBetriebsart, &QComboBox::currentIndexChanged, this,
            &TFoTK470::EditBetriebsartChange);
    connect(testpfad, &TButtonEdit::textChanged, this, &TFoTK470::testpfadChange);
    // Path and test name share testpfadChange, so editing either one runs it.
    connect(editTestname, &QLineEdit::textChanged, this, &TFoTK470::testpfadChange);
    connect(usecursor, &QCheckBox::toggled, this, &TFoTK470::usecursorChange);
    // Both start values, output and transfer, share EditStartwertChange.
    for (QDoubleSpinBox* Edit : {EditStartwert_A, EditStartwert_T})
        connect(Edit, &QDoubleSpinBox::valueChanged, this, &TFoTK470::EditStartwertChange);
    BindCommandEvents();
    connect(UTracker, &QSlider::valueChanged, this, &TFoTK470::UTrackerChange);
    connect(ITracker, &QSlider::valueChanged, this, &TFoTK470::ITrackerChange);
    // Only the clicked axis is forwarded; the part and the mouse event are dropped.
    connect(
        XYChart, &QCustomPlot::axisClick, this,
        [this](QCPAxis* Axis, QCPAxis::SelectablePart, QMouseEvent*) { xychartClickAxis(Axis); });
    connect(XYChart, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* Event) { xychartMouseMove(Event->position().toPoint()); });
    connect(Grafiksetup1, &QAction::triggered, this, &TFoTK470::Grafiksetup1Click);
    // Callbacks are plain functions capturing this, which is why the destructor clears them.
    ADCTimer->OnTimer = [this] { ADCTimerTimer(); };
    Progtimer->OnTimer = [this] { ProgtimerTimer(); };
    ParamTimer->OnTimer = [this] { ParamTimerTimer(); };
    Startuptimer->OnTimer = [this] { StartuptimerTimer(); };
    InputTimer->OnTimer = [this] { InputTimerTimer(); };
    BindCurveEvents();
}

void TFoTK470::BindLink() {
    Link.View = this;
    // The link gets a back pointer and a query for the acquisition flag; the destructor resets
    // both.
    Link.InAcquisition = [this] { return Series.InAcquisition; };
    // A range change only marks the axes as dirty here.
    connect(&Link, &TDeviceLink::RangeAChanged, this, [this] { Series.AxesDirty = true; });
    connect(&Link, &TDeviceLink::SeriesReset, this,
            [this](qint32 Mode) { Series.ResetSeriesStart(Mode); });
}

void TFoTK470::PlaceChartOverlays() {
    // Guards calls made before CreateChart has set XYChart.
    if (XYChart == nullptr)
        return;
    const QRect Area = XYChart->rect();
    // In chart coordinates: UTracker sits at the bottom right and ITracker at the top left, OverA
    // is centred on the top edge and OverV on the right edge.
    UTracker->move(Area.right() - UTracker->width() - OverlayMargin,
                   Area.bottom() - UTracker->height() - OverlayMargin);
    ITracker->move(OverlayMargin, OverlayMargin);
    OverA->move(Area.center().x() - OverA->width() / 2, OverlayMargin);
    OverV->move(Area.right() - OverV->width() - OverlayMargin,
                Area.center().y() - OverV->height() / 2);
    // Example: an 800x400 chart gives the memo 600x300 at (100, 50) and the pause panel 400x134 at
    // (200, 133), since 400/3 truncates to 133.
    const QRect Inner =
        Area.adjusted(Area.width() / 8, Area.height() / 8, -Area.width() / 8, -Area.height() / 8);
    Debugmemo->setGeometry(Inner);
    Pausenpanel->setGeometry(
        Area.adjusted(Area.width() / 4, Area.height() / 3, -Area.width() / 4, -Area.height() / 3));
}

void TFoTK470::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // Window resizes also move the overlays; resizes of the chart alone are caught in eventFilter.
    PlaceChartOverlays();
}

bool TFoTK470::eventFilter(QObject* Watched, QEvent* Event) {
    // Installed on the application, so this sees events of every object, including the chart's own
    // resizes.
    if (Event->type() == QEvent::Resize && Watched == XYChart)
        PlaceChartOverlays();
    // A button, the status light or the chart's menu reads the number fields at once, and a
    // click does not take the cursor out of the field being typed into: settle that field first.
    if (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick) {
        auto* Widget = qobject_cast<QWidget*>(Watched);
        // Only widgets of this window are handled; dialogs and other windows are left alone.
        if (Widget != nullptr && Widget->window() == this)
            TakeFocusedNumber(this, Widget);
    }
    // Every key press is preceded by its shortcut check: a key seen after it is a new key.
    if (Event->type() == QEvent::ShortcutOverride)
        KeyInDelivery = nullptr;
    if (Event->type() == QEvent::KeyPress) {
        auto* Widget = qobject_cast<QWidget*>(Watched);
        if (Widget != nullptr && Widget->window() == this) {
            // A key the control ignored goes up its parents as the same event: the key handler
            // has seen it already.
            auto* Key = static_cast<QKeyEvent*>(Event);
            // The range box sees a key only after the window's key handler has passed it on.
            auto RangeBoxTakes = [this, Widget, Key] {
                if (Widget != MessbereichV)
                    return false;
                int Code = Key->key();
                QChar Character = Key->text().isEmpty() ? QChar() : Key->text().at(0);
                // Key code first, then the typed character; the character is null for keys without
                // text, such as arrows.
                return MessbereichVKeyDown(Code) || MessbereichVKeyPress(Character);
            };
            // The same event again, now at the parent of the widget that last got it: it was
            // ignored and is moving up, so FormKeyDown is not asked a second time, and only the
            // range box can still take it.
            if (Event == KeyInDelivery && KeyReceiver != nullptr &&
                Widget == KeyReceiver->parentWidget()) {
                // The receiver moves up one level, so the next step of the same propagation
                // matches again.
                KeyReceiver = Widget;
                return RangeBoxTakes();
            }
            // A key the window handles is accepted and stopped before any control sees it.
            // KeyInDelivery is cleared, so no later delivery is taken for propagation.
            if (FormKeyDown(Key->key(), Key->modifiers())) {
                KeyInDelivery = nullptr;
                Key->accept();
                return true;
            }
            // Remembered, so a copy of this event moving up to a parent is recognised.
            KeyInDelivery = Event;
            KeyReceiver = Widget;
            if (RangeBoxTakes())
                return true;
        }
    }
    // Whatever was not consumed above goes on to its target.
    return QWidget::eventFilter(Watched, Event);
}

// Index 0 is the shot curve and 1 the characteristic points; FirstCurveSeries up to
// ChartSeriesCount minus one are the curve slots. Any other index gives null.
QCPCurve* TFoTK470::ChartSeries(int Index) const {
    if (Index == 0)
        return SerieSchuss;
    if (Index == 1)
        return SerieKennwerte;
    if (Index >= FirstCurveSeries && Index < ChartSeriesCount)
        return CurveSeries[Index - FirstCurveSeries];
    return nullptr;
}

qint32 TFoTK470::SeriesColor(int Index) const {
    // Index must be one ChartSeries maps. The pen colour is packed with ColorToSetting, so its
    // alpha is dropped.
    return ColorToSetting(ChartSeries(Index)->pen().color());
}

// Changes only the pen colour and keeps width and style. The characteristic-points series also
// recolours its markers, whose pen is separate from the line's.
void TFoTK470::SetSeriesColor(int Index, qint32 Color) {
    QCPCurve* Series = ChartSeries(Index);
    QPen Pen = Series->pen();
    Pen.setColor(ColorFromSetting(Color));
    Series->setPen(Pen);
    if (Series == SerieKennwerte) {
        QCPScatterStyle Marker = Series->scatterStyle();
        Marker.setPen(Pen);
        Series->setScatterStyle(Marker);
    }
}
