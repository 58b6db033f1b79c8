#include "ufooriginal.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>

#include <qcustomplot.h>

#include <cmath>
#include <functional>

#include "bspolyglotun.h"
#include "chartaxes.h"
#include "charteditor.h"
#include "qninit.h"
#include "qnlib_ini.h"
#include "qnlib_str.h"
#include "qnlib_translator.h"
#include "tk470_widgets.h"
#include "tschuss.h"
#include "ufotk470.h"
#include "ufotk470_scales.h"

using namespace urwertkeys;

TFoOriginal* FoOriginal = nullptr;

namespace {

const QRect DesignBounds(864, 59, 1056, 991);
const QColor ChannelAColor(128, 255, 255);
const QColor ChannelVColor(Qt::red);
const QColor ChannelVgColor(255, 128, 64);
const QColor GridColor(Qt::black);
const QColor DesignChartColor(Qt::white);
constexpr int MarkerPixels = 2;
constexpr int AxisLabelPixels = 12;
constexpr int CheckBoxBottomGap = 2;
// Left edges of the check boxes on the chart's bottom edge: gate and voltage at the left, the
// current at the right (measured from the right edge of the designed window).
constexpr int InvertVgLeft = 5;
constexpr int MarksVgLeft = 45;
constexpr int InvertVLeft = 115;
constexpr int MarksVLeft = 155;
constexpr int MarksAFromRight = 1056 - 944;
constexpr int InvertAFromRight = 1056 - 994;
// The time axis reaches this far beyond both ends of the record, in ms.
constexpr double TimeAxisOverhang = 0.0505;
constexpr int TimeAxisDivisions = 10;
constexpr double GateAxisOverhang = 1.1; // increments below zero and above the full scale

// The designed axes, shown until the first shot.
constexpr double DesignTimeMin = -0.002;
constexpr double DesignTimeMax = 10.002;
constexpr double DesignTimeStep = 1.0;
constexpr double DesignVoltageMax = 400.0;
constexpr double DesignCurrentMin = 17.0;
constexpr double DesignCurrentMax = 285.0;
constexpr double DesignGateMax = 20.0;
const QString DesignTimeFormat = QStringLiteral("#,##0.000");
const QString DesignVoltageFormat = QStringLiteral("#0.00");
const QString DesignCurrentFormat = QStringLiteral("#0.0");
const QString DesignGateFormat = QStringLiteral("#,##0.00");

// Share of the chart's length left free before the start and after the end of every axis.
constexpr double AxisInset = 0.05;
// Labels an axis gets before a shot has set its increment.
constexpr double DesignLabelCount = 10.0;
constexpr int TimeAxisMinorTicks = 4;

// A round increment that gives about Count labels over Span: 1, 2 or 5 times a power of ten.
double RoundIncrement(double Span, double Count) {
    const double Raw = Span / Count;
    if (!(Raw > 0.0) || !std::isfinite(Raw))
        return 1.0;
    const double Decade = std::pow(10.0, std::floor(std::log10(Raw)));
    for (const double Factor : {1.0, 2.0, 5.0})
        if (Raw <= Factor * Decade)
            return Factor * Decade;
    return 10.0 * Decade;
}

// The decimals a label needs to tell multiples of Step apart (0.5: 1, 0.02: 2, 5: 0).
int StepDecimals(double Step) {
    if (!(Step > 0.0) || !std::isfinite(Step))
        return 0;
    // A step computed as a power of ten may miss it by a rounding error.
    constexpr double Slack = 1e-9;
    return std::max(0, static_cast<int>(std::ceil(-std::log10(Step) - Slack)));
}

// A display format showing at least Decimals decimals ("#,##0.000" with 4: "#,##0.0000").
QString WithDecimals(const QString& Format, int Decimals) {
    const int Shown = DisplayFormatDecimals(Format);
    if (Shown >= Decimals)
        return Format;
    int PatternEnd = 0;
    while (PatternEnd < Format.size() && QStringLiteral("#0,.").contains(Format.at(PatternEnd)))
        ++PatternEnd;
    QString Added(Decimals - Shown, u'0');
    if (!Format.left(PatternEnd).contains(u'.'))
        Added.prepend(u'.');
    return Format.left(PatternEnd) + Added + Format.mid(PatternEnd);
}

// Ticks at the multiples of the increment, labelled in a display format, only inside the axis's
// own range: the chart shows that range on its middle 90 %, so the curves keep clear of its
// edges and the labels stop where the axis ends. While the axis shows another range than the
// drawing gave it (a zoom), its ticks are round steps that fit the range shown.
class TInsetTicker : public TFormatTicker {
public:
    const QCPAxis* Axis = nullptr;
    QCPRange Limits;
    // What the drawing gave the axis: its range, increment and label format.
    QCPRange Drawn;
    double DrawnStep = 1.0;
    QString DrawnFormat;
    int MinorTicks = -1; // -1: as many as suit the increment

    void generate(const QCPRange& Range, const QLocale& Locale, QChar FormatChar, int Precision,
                  QVector<double>& Ticks, QVector<double>* SubTicks,
                  QVector<QString>* TickLabels) override {
        const QCPRange Inside(std::max(Range.lower, Limits.lower),
                              std::min(Range.upper, Limits.upper));
        if (Inside.lower > Inside.upper) {
            Ticks.clear();
            if (SubTicks != nullptr)
                SubTicks->clear();
            if (TickLabels != nullptr)
                TickLabels->clear();
            return;
        }
        if (Axis != nullptr && !(Axis->range() == Drawn)) {
            const double Step = RoundIncrement(Inside.size(), ZoomedDivisions);
            setTickStep(Step);
            setFormat(WithDecimals(DrawnFormat, StepDecimals(Step)));
        } else {
            setTickStep(DrawnStep);
            setFormat(DrawnFormat);
        }
        TFormatTicker::generate(Inside, Locale, FormatChar, Precision, Ticks, SubTicks, TickLabels);
    }

    // A zoomed axis is divided as often as the time axis of a whole shot.
    static constexpr double ZoomedDivisions = TimeAxisDivisions;

protected:
    int getSubTickCount(double TickStep) override {
        return MinorTicks >= 0 ? MinorTicks : TFormatTicker::getSubTickCount(TickStep);
    }
};

// A chart that lays itself out once more when an axis had to be moved after the first pass.
class TUrwertPlot : public QCustomPlot {
public:
    using QCustomPlot::QCustomPlot;
    std::function<bool()> PlaceAxes; // true when it moved an axis

protected:
    void updateLayout() override {
        QCustomPlot::updateLayout();
        if (PlaceAxes && PlaceAxes())
            QCustomPlot::updateLayout();
    }

    void mousePressEvent(QMouseEvent* Event) override {
        QCustomPlot::mousePressEvent(Event);
        // Only the left button draws a zoom rectangle. The right one opens the menu, which takes
        // the release, so a rectangle begun here would hang on the chart.
        if (Event->button() != Qt::LeftButton && selectionRect() != nullptr &&
            selectionRect()->isActive())
            selectionRect()->cancel();
    }
};

TInsetTicker& InsetTicker(QCPAxis* Axis) {
    auto Ticker = Axis->ticker().dynamicCast<TInsetTicker>();
    if (Ticker.isNull()) {
        Ticker = QSharedPointer<TInsetTicker>::create();
        Ticker->Axis = Axis;
        Axis->setTicker(Ticker);
    }
    return *Ticker;
}

// The axis shows Minimum to Maximum on the middle 90 % of the chart, labelled at the multiples of
// Increment (0 or below: a round one) in the display format.
void SetAxis(QCPAxis* Axis, double Minimum, double Maximum, double Increment,
             const QString& Format) {
    TInsetTicker& Ticker = InsetTicker(Axis);
    Ticker.Limits = QCPRange(Minimum, Maximum);
    Ticker.DrawnFormat = Format;
    Ticker.setFormat(Format);
    const double Room = (Maximum - Minimum) * AxisInset / (1.0 - 2.0 * AxisInset);
    Axis->setRange(Minimum - Room, Maximum + Room);
    const double Wanted = Increment > 0.0 && std::isfinite(Increment)
                              ? Increment
                              : RoundIncrement(Maximum - Minimum, DesignLabelCount);
    // Ticks stand where the axis's limits and the range it took overlap, and there only as many
    // as the chart can draw.
    const QCPRange Taken = Axis->range();
    Ticker.Drawn = Taken;
    Ticker.DrawnStep =
        BoundedTickStep(std::max(Taken.lower, Minimum), std::min(Taken.upper, Maximum), Wanted);
    Ticker.setTickStep(Ticker.DrawnStep);
}

void StyleAxis(QCPAxis* Axis) {
    Axis->setBasePen(Qt::NoPen);
    Axis->grid()->setPen(QPen(GridColor, 0, Qt::DotLine));
    Axis->grid()->setVisible(true);
    QFont Font = Axis->tickLabelFont();
    Font.setPixelSize(AxisLabelPixels);
    Axis->setTickLabelFont(Font);
    Axis->setLabelFont(Font);
    Axis->setVisible(true);
}

void ColourAxis(QCPAxis* Axis, const QColor& Color) {
    Axis->setLabelColor(Color);
    Axis->setTickLabelColor(Color);
    // The axis line keeps its colour but stays hidden.
    QPen Line(Color);
    Line.setStyle(Qt::NoPen);
    Axis->setBasePen(Line);
    Axis->setTickPen(QPen(Color));
    Axis->setSubTickPen(QPen(Color));
}

void ColourBox(QCheckBox* Box, const QColor& Color) {
    QPalette Palette = Box->palette();
    Palette.setColor(QPalette::WindowText, Color);
    Box->setPalette(Palette);
}

QCPGraph* AddMarker(QCustomPlot* Chart, QCPAxis* Value, const QString& Name, const QString& Title) {
    auto* Marker = new QCPGraph(Chart->xAxis, Value);
    Marker->setObjectName(Name);
    Marker->setName(Title);
    Marker->setLineStyle(QCPGraph::lsNone);
    Marker->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, MarkerPixels));
    return Marker;
}

// Gives a curve Count samples of a time-ordered record. A record of the length the curve holds
// already is written over its points, which saves allocating and faulting in megabytes per shot.
void SetChannelData(QCPGraph* Channel, const QVector<double>& Time, const QVector<double>& Values,
                    qint32 Count) {
    const QSharedPointer<QCPGraphDataContainer> Data = Channel->data();
    if (Data->size() != Count) {
        QVector<QCPGraphData> Points(Count);
        for (qint32 Index = 0; Index < Count; ++Index)
            Points[Index] = QCPGraphData(Time[Index], Values[Index]);
        Data->set(Points, true);
        return;
    }
    auto Point = Data->begin();
    for (qint32 Index = 0; Index < Count; ++Index, ++Point) {
        Point->key = Time[Index];
        Point->value = Values[Index];
    }
}

} // namespace

TFoOriginal::TFoOriginal(QWidget* Parent) : QWidget(Parent), Instance(FoOriginal, this) {
    bsPolyglotTranslator = SetUpForm(this, QStringLiteral("FoOriginal"), QStringLiteral("XY-Zeit"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setGeometry(DesignBounds);
    CreateChart();
    CreateCheckBoxes();
    CreatePopupMenu();
    bsPolyglotTranslator->Loaded();
    FormCreate();
}

void TFoOriginal::CreateChart() {
    auto* Chart = new TUrwertPlot(this);
    Chart->PlaceAxes = [this] { return PlaceGateAxis(); };
    UrwertChart = Chart;
    UrwertChart->setObjectName(QStringLiteral("UrwertChart"));
    UrwertChart->setCursor(Qt::CrossCursor);
    UrwertChart->legend->setVisible(false);
    SetChartBackground(UrwertChart, DesignChartColor);
    UrwertChart->setPlottingHint(QCP::phFastPolylines, true);
    UrwertChart->setContextMenuPolicy(Qt::CustomContextMenu);
    // A rectangle drawn with the mouse zooms in; "100 %" undoes it.
    UrwertChart->setSelectionRectMode(QCP::srmZoom);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(UrwertChart);

    QCPAxisRect* Area = UrwertChart->axisRect();
    GateAxis = Area->addAxis(QCPAxis::atLeft);
    // A second axis on one side gets bars at its ends; with the axis line hidden they would
    // stand alone.
    GateAxis->setLowerEnding(QCPLineEnding::esNone);
    GateAxis->setUpperEnding(QCPLineEnding::esNone);
    for (QCPAxis* Axis : {UrwertChart->xAxis, UrwertChart->yAxis, UrwertChart->yAxis2, GateAxis})
        StyleAxis(Axis);
    // The zoom rectangle sets every value axis to its own values at the rectangle's edges, so the
    // three curves stay in register.
    Area->setRangeZoomAxes({UrwertChart->xAxis},
                           {UrwertChart->yAxis, UrwertChart->yAxis2, GateAxis});
    UrwertChart->xAxis2->setVisible(false);
    UrwertChart->xAxis->setTickLabelRotation(90);
    UrwertChart->xAxis->setLabel(QStringLiteral("ms"));
    InsetTicker(UrwertChart->xAxis).MinorTicks = TimeAxisMinorTicks;
    SetAxis(UrwertChart->xAxis, DesignTimeMin, DesignTimeMax, DesignTimeStep, DesignTimeFormat);
    UrwertChart->yAxis->setLabel(QStringLiteral("V"));
    SetAxis(UrwertChart->yAxis, 0.0, DesignVoltageMax, 0.0, DesignVoltageFormat);
    UrwertChart->yAxis2->setLabel(QStringLiteral("A"));
    SetAxis(UrwertChart->yAxis2, DesignCurrentMin, DesignCurrentMax, 0.0, DesignCurrentFormat);
    GateAxis->setLabel(QStringLiteral("mV"));
    SetAxis(GateAxis, 0.0, DesignGateMax, 0.0, DesignGateFormat);
    ColourAxis(GateAxis, ChannelVgColor);

    auto AddChannel = [this](QCPAxis* Value, const QString& Name, const QString& Title,
                             const QColor& Color) {
        auto* Channel = new QCPGraph(UrwertChart->xAxis, Value);
        Channel->setObjectName(Name);
        Channel->setName(Title);
        Channel->setPen(QPen(Color));
        // Time-ordered samples: the graph thins a long record out to what the pixels show.
        // Smoothed edges would cost more than the thinning saves on a record this long.
        Channel->setAdaptiveSampling(true);
        Channel->setAntialiased(false);
        return Channel;
    };
    ChannelA = AddChannel(UrwertChart->yAxis2, QStringLiteral("ChannelA"),
                          QStringLiteral("ChannelA"), ChannelAColor);
    ChannelV = AddChannel(UrwertChart->yAxis, QStringLiteral("ChannelV"),
                          QStringLiteral("ChannelV"), ChannelVColor);
    ChannelVg = AddChannel(GateAxis, QStringLiteral("ChannelVg"), QStringLiteral("ChannelGate"),
                           ChannelVgColor);
    MPA =
        AddMarker(UrwertChart, UrwertChart->yAxis2, QStringLiteral("MPA"), QStringLiteral("MP A"));
    MPV = AddMarker(UrwertChart, UrwertChart->yAxis, QStringLiteral("MPV"), QStringLiteral("MP V"));
    MPVg = AddMarker(UrwertChart, GateAxis, QStringLiteral("MPVg"), QStringLiteral("MP Gate"));

    auto AddLabel = [this](QCPAxis* Value) {
        auto* Label = new QCPItemText(UrwertChart);
        Label->position->setAxes(UrwertChart->xAxis, Value);
        Label->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
        Label->setVisible(false);
        return Label;
    };
    MarkLabelA = AddLabel(UrwertChart->yAxis2);
    MarkLabelV = AddLabel(UrwertChart->yAxis);
    MarkLabelVg = AddLabel(GateAxis);

    connect(UrwertChart, &QCustomPlot::mouseDoubleClick, this,
            [this](QMouseEvent*) { UrwertChartDblClick(); });
    UrwertChart->installEventFilter(this);
    RememberRanges();
}

void TFoOriginal::CreateCheckBoxes() {
    auto Make = [this](const QString& Name, const QString& Text) {
        auto* Box = new QCheckBox(Text, UrwertChart);
        Box->setObjectName(Name);
        Box->installEventFilter(this);
        Box->adjustSize();
        return Box;
    };
    Invert_Vg = Make(QStringLiteral("Invert_Vg"), QStringLiteral("Inv"));
    Marks_Vg = Make(QStringLiteral("Marks_Vg"), QStringLiteral("Mark"));
    Invert_V = Make(QStringLiteral("Invert_V"), QStringLiteral("Inv."));
    Marks_V = Make(QStringLiteral("Marks_V"), QStringLiteral("Mark"));
    marks_A = Make(QStringLiteral("marks_A"), QStringLiteral("Mark"));
    Invert_A = Make(QStringLiteral("Invert_A"), QStringLiteral("Inv."));
    for (QCheckBox* Box : {Invert_V, Marks_V})
        connect(Box, &QCheckBox::toggled, this, &TFoOriginal::Invert_VChange);
    for (QCheckBox* Box : {Invert_A, marks_A})
        connect(Box, &QCheckBox::toggled, this, &TFoOriginal::Invert_AChange);
    for (QCheckBox* Box : {Invert_Vg, Marks_Vg})
        connect(Box, &QCheckBox::toggled, this, &TFoOriginal::Invert_VgChange);
    PlaceCheckBoxes();
}

void TFoOriginal::CreatePopupMenu() {
    Chartpopup = new QMenu(this);
    Chartpopup->setObjectName(QStringLiteral("Chartpopup"));
    Grafiksetup1 = Chartpopup->addAction(QStringLiteral("Grafik setup"));
    Grafiksetup1->setObjectName(QStringLiteral("Grafiksetup1"));
    Chartpopup->addSeparator()->setObjectName(QStringLiteral("N1"));
    N1001 = Chartpopup->addAction(QStringLiteral("100 %"));
    N1001->setObjectName(QStringLiteral("N1001"));
    N1001->setCheckable(true);
    Chartpopup->addSeparator()->setObjectName(QStringLiteral("N2"));
    ZeigStrom = Chartpopup->addAction(QStringLiteral("Strom"));
    ZeigStrom->setObjectName(QStringLiteral("ZeigStrom"));
    ZeigStrom->setCheckable(true);
    ZeigStrom->setChecked(true);
    ZeigSpannung = Chartpopup->addAction(QStringLiteral("Spannung"));
    ZeigSpannung->setObjectName(QStringLiteral("ZeigSpannung"));
    ZeigSpannung->setCheckable(true);
    ZeigSpannung->setChecked(true);
    // The menu items toggle their check mark themselves: the handlers only follow it.
    connect(Grafiksetup1, &QAction::triggered, this, &TFoOriginal::Grafiksetup1Click);
    connect(N1001, &QAction::triggered, this, &TFoOriginal::N1001Click);
    connect(ZeigStrom, &QAction::triggered, this, &TFoOriginal::ZeigStromClick);
    connect(ZeigSpannung, &QAction::triggered, this, &TFoOriginal::ZeigSpannungClick);
    connect(UrwertChart, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { Chartpopup->popup(UrwertChart->mapToGlobal(At)); });
}

void TFoOriginal::PlaceCheckBoxes() {
    const int Bottom = UrwertChart->height() - CheckBoxBottomGap;
    const int Right = UrwertChart->width();
    auto Place = [Bottom](QCheckBox* Box, int Left) { Box->move(Left, Bottom - Box->height()); };
    Place(Invert_Vg, InvertVgLeft);
    Place(Marks_Vg, MarksVgLeft);
    Place(Invert_V, InvertVLeft);
    Place(Marks_V, MarksVLeft);
    Place(marks_A, Right - MarksAFromRight);
    Place(Invert_A, Right - InvertAFromRight);
}

void TFoOriginal::FormCreate() {
    const int Bottom = ReadSettingInteger(SectionUrwertchart, KeyRand_Unten, DefaultRand_Unten);
    const int Left = ReadSettingInteger(SectionUrwertchart, KeyRand_Links, DefaultRand_Links);
    const int Right = ReadSettingInteger(SectionUrwertchart, KeyRand_Rechts, DefaultRand_Rechts);
    const int Top = ReadSettingInteger(SectionUrwertchart, KeyRand_Oben, DefaultRand_Oben);
    UrwertChart->axisRect()->setMinimumMargins(QMargins(Left, Top, Right, Bottom));
    GateAxisPosition =
        ReadSettingInteger(SectionUrwertchart, KeyPos_Gateachse, DefaultPos_Gateachse);
    EmptySeries();
    UrwertChart->setEnabled(true);
}

void TFoOriginal::EmptySeries() {
    for (QCPGraph* Series : {ChannelA, ChannelV, ChannelVg, MPV, MPA, MPVg})
        Series->data()->clear();
    UpdateMarkLabels();
}

void TFoOriginal::EmptyMarkers() {
    for (QCPGraph* Series : {MPV, MPA, MPVg})
        Series->data()->clear();
    UpdateMarkLabels();
}

void TFoOriginal::SetMarker(QCPGraph* Marker, QCPItemText* Label, double Time, double Value,
                            const QString& Format) {
    Marker->addData(Time, Value);
    Label->position->setCoords(Time, Value);
    Label->setText(FormatDisplayValue(Value, Format, DecimalSeparator));
}

void TFoOriginal::UpdateMarkLabels() {
    MarkLabelA->setVisible(marks_A->isChecked() && MPA->visible() && !MPA->data()->isEmpty());
    MarkLabelV->setVisible(Marks_V->isChecked() && MPV->visible() && !MPV->data()->isEmpty());
    MarkLabelVg->setVisible(Marks_Vg->isChecked() && MPVg->visible() && !MPVg->data()->isEmpty());
}

void TFoOriginal::ShowShot(const TSchuss& Schuss) {
    if (!isVisible())
        return;
    const TFoTK470* Main = FoTK470;
    if (Main != nullptr) {
        const QColor ColorA = ColorFromSetting(Main->FarbeASkala);
        const QColor ColorV = ColorFromSetting(Main->FarbeVSkala);
        const QColor ColorVg = ColorFromSetting(Main->FarbeVgSkala);
        const QColor ColorT = ColorFromSetting(Main->FarbeTSkala);
        auto Paint = [](QCPGraph* Channel, QCPGraph* Marker, QCPAxis* Axis,
                        std::initializer_list<QCheckBox*> Boxes, const QColor& Color) {
            Channel->setPen(QPen(Color));
            QCPScatterStyle Pointer = Marker->scatterStyle();
            Pointer.setBrush(Color);
            Pointer.setPen(QPen(Color));
            Marker->setScatterStyle(Pointer);
            ColourAxis(Axis, Color);
            for (QCheckBox* Box : Boxes)
                ColourBox(Box, Color);
        };
        Paint(ChannelA, MPA, UrwertChart->yAxis2, {marks_A, Invert_A}, ColorA);
        Paint(ChannelV, MPV, UrwertChart->yAxis, {Marks_V, Invert_V}, ColorV);
        Paint(ChannelVg, MPVg, GateAxis, {Marks_Vg, Invert_Vg}, ColorVg);
        UrwertChart->xAxis->setLabelColor(ColorT);
        UrwertChart->xAxis->setTickLabelColor(ColorT);
        SetChartBackground(UrwertChart, ColorFromSetting(Main->FarbeWall));
        UrwertChart->axisRect()->setBackground(ColorFromSetting(Main->Farbescope));
    }

    // The curves are filled anew below, each over its old points where the lengths agree.
    EmptyMarkers();
    FormatVg = ScaleVg.Format;
    if (Main != nullptr) {
        FormatV =
            ScaleV.at(std::clamp<qint32>(Main->Series.ShownScaleV, 0, ScaleVCount - 1)).Format;
        FormatA =
            ScaleA.at(std::clamp<qint32>(Main->Series.ShownScaleA, 0, ScaleACount - 1)).Format;
    }
    const qint32 Count = std::min<qint32>(
        Schuss.Count, static_cast<qint32>(std::min(
                          {Schuss.t.size(), Schuss.V.size(), Schuss.I.size(), Schuss.Vg.size()})));
    const qint32 Point = Schuss.MPIndex;
    if (Point > 0 && Point < Count) {
        SetMarker(MPVg, MarkLabelVg, Schuss.t[Point], Schuss.Vg[Point], FormatVg);
        SetMarker(MPV, MarkLabelV, Schuss.t[Point], Schuss.V[Point], FormatV);
        SetMarker(MPA, MarkLabelA, Schuss.t[Point], Schuss.I[Point], FormatA);
    }
    SetChannelData(ChannelA, Schuss.t, Schuss.I, Count);
    SetChannelData(ChannelV, Schuss.t, Schuss.V, Count);
    SetChannelData(ChannelVg, Schuss.t, Schuss.Vg, Count);

    if (Main != nullptr && Main->XYChart != nullptr)
        TakeMainAxes(*Main->XYChart);
    GateAxis->setLabel(ScaleVg.Einheit);
    SetAxis(GateAxis, -GateAxisOverhang * ScaleVg.Ticks,
            ScaleVg.SkalaMax + GateAxisOverhang * ScaleVg.Ticks, ScaleVg.Ticks, ScaleVg.Format);
    SetAxis(UrwertChart->xAxis, -TimeAxisOverhang, Schuss.LastTime + TimeAxisOverhang,
            Schuss.LastTime / TimeAxisDivisions, DesignTimeFormat);

    ChannelA->setVisible(true);
    ChannelV->setVisible(true);
    ChannelVg->setVisible(true);
    UpdateMarkLabels();
    RememberRanges();
    N1001->setChecked(true);
    StayOnTop(true);
    // One drawing also when the main window has just handed on its axes.
    UrwertChart->replot(QCustomPlot::rpQueuedReplot);
}

void TFoOriginal::TakeMainAxes(const QCustomPlot& MainChart) {
    auto Settings = [](const QCPAxis* From) {
        TAxisSettings Axis{From->label(), From->range().lower, From->range().upper, 0.0, {}};
        if (const auto Ticker = From->ticker().dynamicCast<TFormatTicker>()) {
            Axis.Increment = Ticker->tickStep();
            Axis.Format = Ticker->Format();
        }
        return Axis;
    };
    ApplyMainAxes(Settings(MainChart.xAxis), Settings(MainChart.yAxis));
}

void TFoOriginal::ApplyMainAxes(const TAxisSettings& Voltage, const TAxisSettings& Current) {
    auto Apply = [](QCPAxis* To, const TAxisSettings& From) {
        To->setLabel(From.Title);
        SetAxis(To, From.Minimum, From.Maximum, From.Increment, From.Format);
    };
    Apply(UrwertChart->yAxis, Voltage);
    Apply(UrwertChart->yAxis2, Current);
    RememberRanges();
}

bool TFoOriginal::PlaceGateAxis() {
    // Without room of its own the voltage axis's labels and title end where the gate axis stands;
    // more room moves the gate axis to its position left of the chart area.
    QCPAxis* Voltage = UrwertChart->yAxis;
    const int Beside = GateAxis->offset() - Voltage->padding();
    const int Room = std::max(0, -GateAxisPosition - Beside);
    if (Voltage->padding() == Room)
        return false;
    Voltage->setPadding(Room);
    return true;
}

QCPRange TFoOriginal::AxisLimits(const QCPAxis* Axis) const {
    if (const auto Ticker = Axis->ticker().dynamicCast<TInsetTicker>())
        return Ticker->Limits;
    return Axis->range();
}

void TFoOriginal::RememberRanges() {
    int Slot = 0;
    for (const QCPAxis* Axis :
         {UrwertChart->xAxis, UrwertChart->yAxis, UrwertChart->yAxis2, GateAxis}) {
        DrawnRanges[Slot++] = Axis->range().lower;
        DrawnRanges[Slot++] = Axis->range().upper;
    }
}

void TFoOriginal::StayOnTop(bool On) {
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == On)
        return;
    const bool Shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, On);
    // Changing the window's style hides it.
    if (Shown)
        show();
}

void TFoOriginal::Invert_VChange() {
    UrwertChart->yAxis->setRangeReversed(Invert_V->isChecked());
    UpdateMarkLabels();
    UrwertChart->replot();
}

void TFoOriginal::Invert_AChange() {
    UrwertChart->yAxis2->setRangeReversed(Invert_A->isChecked());
    UpdateMarkLabels();
    UrwertChart->replot();
}

void TFoOriginal::Invert_VgChange() {
    GateAxis->setRangeReversed(Invert_Vg->isChecked());
    UpdateMarkLabels();
    UrwertChart->replot();
}

void TFoOriginal::ZeigStromClick() {
    ChannelA->setVisible(ZeigStrom->isChecked());
    MPA->setVisible(ZeigStrom->isChecked());
    UpdateMarkLabels();
    UrwertChart->replot();
}

void TFoOriginal::ZeigSpannungClick() {
    ChannelV->setVisible(ZeigSpannung->isChecked());
    MPV->setVisible(ZeigSpannung->isChecked());
    UpdateMarkLabels();
    UrwertChart->replot();
}

void TFoOriginal::N1001Click() {
    N1001->setChecked(true);
    int Slot = 0;
    for (QCPAxis* Axis : {UrwertChart->xAxis, UrwertChart->yAxis, UrwertChart->yAxis2, GateAxis}) {
        Axis->setRange(DrawnRanges[Slot], DrawnRanges[Slot + 1]);
        Slot += 2;
    }
    UrwertChart->replot();
}

void TFoOriginal::Grafiksetup1Click() {
    TChartEditorDialog Editor(UrwertChart, this);
    Editor.exec();
}

void TFoOriginal::UrwertChartDblClick() {
    Grafiksetup1Click();
}

bool TFoOriginal::eventFilter(QObject* Watched, QEvent* Event) {
    // Keys are not meant for the window's controls.
    if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease)
        return true;
    if (Watched == UrwertChart && Event->type() == QEvent::Resize)
        PlaceCheckBoxes();
    return QWidget::eventFilter(Watched, Event);
}

void TFoOriginal::keyPressEvent(QKeyEvent* Event) {
    Event->accept();
}

void TFoOriginal::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    PlaceCheckBoxes();
}

void TFoOriginal::closeEvent(QCloseEvent* Event) {
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    Event->accept();
}

void TFoOriginal::TakeAxes(const TAxisSettings& Voltage, const TAxisSettings& Current) {
    VoltageAxis = Voltage;
    CurrentAxis = Current;
    ApplyMainAxes(Voltage, Current);
    if (isVisible())
        UrwertChart->replot(QCustomPlot::rpQueuedReplot);
}
