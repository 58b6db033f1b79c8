// The cursor read-out: the trajectory sample nearest to the mouse, shown as current and voltage,
// and the chart's cross-hair and nearest-point mark that follow the mouse.

#include "ufotk470.h"

#include <QCheckBox>

#include <qcustomplot.h>

#include "nearestpoint.h"
#include "shotcurve.h"
#include "tk470_widgets.h"

namespace {

// The cursor tools all sit on this layer. CreateCursorItems switches it to buffered mode, so
// replotting just this layer redraws the cross-hair and the mark without redrawing the curves.
const QString CursorLayer = QStringLiteral("overlay");
// The radius is in pixels. The tracer is given twice this as its size, a circle 8 pixels across.
constexpr double NearestMarkRadius = 4.0;
const QColor CurrentReadOutColor(Qt::red);
const QColor VoltageReadOutColor(Qt::blue);

// Copies the widget's palette and changes only its Text role before setting it back, so every
// other role keeps its value.
void SetTextColor(QWidget* Display, const QColor& Color) {
    QPalette Colors = Display->palette();
    Colors.setColor(QPalette::Text, Color);
    Display->setPalette(Colors);
}

} // namespace

// If the chart has no layer of that name, Layer stays null, WasVisible is never read, and the
// destructor does nothing.
TCursorHidden::TCursorHidden(QCustomPlot* Chart) : Layer(Chart->layer(CursorLayer)) {
    // Only the tools live on their layer. A hidden layer is left out of the pictures drawn from
    // the chart; the screen goes on showing the layer's buffer, which this does not touch.
    if (Layer == nullptr)
        return;
    // The earlier state is kept so that the destructor restores it rather than forcing the layer
    // visible. An already hidden layer stays hidden.
    WasVisible = Layer->visible();
    Layer->setVisible(false);
}

TCursorHidden::~TCursorHidden() {
    if (Layer != nullptr)
        Layer->setVisible(WasVisible);
}

// This reads SerieSchuss's axes, so that series must exist first. It must run before
// ShowCursorItems, which uses the four items without a null check.
void TFoTK470::CreateCursorItems() {
    // The tools live on a layer of their own, so a mouse move redraws them without the curves.
    XYChart->layer(CursorLayer)->setMode(QCPLayer::lmBuffered);
    CursorHorizontal = new QCPItemStraightLine(XYChart);
    CursorHorizontal->setObjectName(QStringLiteral("CursorHorizontal"));
    CursorVertical = new QCPItemStraightLine(XYChart);
    CursorVertical->setObjectName(QStringLiteral("CursorVertical"));
    NearestMark = new QCPItemTracer(XYChart);
    NearestMark->setObjectName(QStringLiteral("NearestMark"));
    NearestMark->setStyle(QCPItemTracer::tsCircle);
    NearestMark->setSize(2 * NearestMarkRadius);
    NearestLine = new QCPItemLine(XYChart);
    NearestLine->setObjectName(QStringLiteral("NearestLine"));
    // Each tool is kept off the selection so that clicks reach the chart. It starts hidden until a
    // mouse move shows it. It is clipped to the trajectory's axis rect and placed in that series'
    // plot coordinates.
    for (QCPAbstractItem* Item : std::initializer_list<QCPAbstractItem*>{
             CursorHorizontal, CursorVertical, NearestMark, NearestLine}) {
        Item->setLayer(CursorLayer);
        Item->setSelectable(false);
        Item->setVisible(false);
        Item->setClipAxisRect(SerieSchuss->keyAxis()->axisRect());
        for (QCPItemPosition* Position : Item->positions()) {
            Position->setAxes(SerieSchuss->keyAxis(), SerieSchuss->valueAxis());
            Position->setType(QCPItemPosition::ptPlotCoords);
        }
    }
    // A straight line needs two points: the second one lies a pixel along the line.
    CursorHorizontal->point1->setTypeX(QCPItemPosition::ptAbsolute);
    CursorHorizontal->point2->setTypeX(QCPItemPosition::ptAbsolute);
    CursorVertical->point1->setTypeY(QCPItemPosition::ptAbsolute);
    CursorVertical->point2->setTypeY(QCPItemPosition::ptAbsolute);
}

// Both tool switches follow the check box. The CursorHorizontal test covers a call before
// CreateCursorItems has made the items.
void TFoTK470::usecursorChange() {
    xyCursor->Active = usecursor->isChecked();
    Nearestpoint->Active = usecursor->isChecked();
    if (!usecursor->isChecked() && CursorHorizontal != nullptr) {
        // The axis update comes here with every shot; hidden tools need no drawing.
        bool Shown = false;
        for (QCPAbstractItem* Item : std::initializer_list<QCPAbstractItem*>{
                 CursorHorizontal, CursorVertical, NearestMark, NearestLine}) {
            // Shown records whether any tool was visible before being hidden. Unticking the box
            // while all tools are already hidden then costs no layer replot.
            Shown = Shown || Item->visible();
            Item->setVisible(false);
        }
        if (Shown)
            XYChart->layer(CursorLayer)->replot();
    }
}

// This hides the mark and its line without a replot, so the screen changes at the next replot.
// NearestLine is made together with NearestMark, so testing one of them covers both.
void TFoTK470::HideNearestMark() {
    if (NearestMark == nullptr)
        return;
    NearestMark->setVisible(false);
    NearestLine->setVisible(false);
}

// The outputs stay untouched when Curve is null or no sample is found (Index below zero), so the
// caller must preset them. xychartMouseMove presets Index to -1 for this.
void TFoTK470::NearestPoint(const TShotCurve* Curve, qint32 X, qint32 Y, qint32& Distance,
                            qint32& PixelX, qint32& PixelY, qint32& Index) const {
    if (Curve == nullptr)
        return;
    const TNearestPoint Found =
        FindNearestPoint(Curve->XValues().constData(), Curve->YValues().constData(), Curve->Count(),
                         AxisPixels(Curve->keyAxis()), AxisPixels(Curve->valueAxis()), X, Y);
    if (Found.Index < 0)
        return;
    Distance = Found.Distance;
    PixelX = Found.X;
    PixelY = Found.Y;
    Index = Found.Index;
}

// Moves outside the axis rect, with the box unticked or with no shot shown, leave the tools where
// they were last drawn.
void TFoTK470::xychartMouseMove(const QPoint& Position) {
    if (!usecursor->isChecked() || !ShotShown || !XYChart->axisRect()->rect().contains(Position))
        return;
    qint32 Distance = 0;
    qint32 PixelX = 0;
    qint32 PixelY = 0;
    qint32 Index = -1;
    NearestPoint(SerieSchuss, Position.x(), Position.y(), Distance, PixelX, PixelY, Index);
    // The mouse is converted to the trajectory's plot coordinates, because the cross-hair follows
    // the mouse even when no sample is found.
    const QPointF Mouse(SerieSchuss->keyAxis()->pixelToCoord(Position.x()),
                        SerieSchuss->valueAxis()->pixelToCoord(Position.y()));
    if (Index < 0) {
        ShowCursorItems(Mouse, false, {});
        return;
    }
    // The trajectory's key is voltage and its value is current, so both read-outs come from the
    // same Index. The point is passed as (voltage, current) to match the chart's key and value
    // order.
    CursorI = SerieSchuss->YValues().at(Index);
    CursorV = SerieSchuss->XValues().at(Index);
    ShowCursorItems(Mouse, true, QPointF(CursorV, CursorI));
    Stromcursor->setValue(CursorI);
    Spannungcursor->setValue(CursorV);
    SetTextColor(Stromcursor, CurrentReadOutColor);
    SetTextColor(Spannungcursor, VoltageReadOutColor);
}

// Visibility is worked out anew on each call, so turning a switch off hides its tool at the next
// move. Without a found point, the mark and line keep their old coordinates but are hidden.
void TFoTK470::ShowCursorItems(const QPointF& Mouse, bool PointFound, const QPointF& Point) {
    const bool Cross = xyCursor->Active;
    const bool Mark = Nearestpoint->Active && PointFound;
    CursorHorizontal->setVisible(Cross);
    CursorVertical->setVisible(Cross);
    NearestMark->setVisible(Mark);
    NearestLine->setVisible(Mark && Nearestpoint->DrawLine);
    const QPen CrossPen(xyCursor->PenColor);
    // Width 0 gives a cosmetic pen, one pixel wide at any scaling. The pens are rebuilt on each
    // call, so a changed colour shows at the next move.
    const QPen MarkPen(Nearestpoint->PenColor, 0, Qt::DotLine);
    CursorHorizontal->setPen(CrossPen);
    CursorVertical->setPen(CrossPen);
    NearestMark->setPen(MarkPen);
    NearestLine->setPen(MarkPen);
    CursorHorizontal->point1->setCoords(0, Mouse.y());
    CursorHorizontal->point2->setCoords(1, Mouse.y());
    CursorVertical->point1->setCoords(Mouse.x(), 0);
    CursorVertical->point2->setCoords(Mouse.x(), 1);
    if (PointFound) {
        NearestMark->position->setCoords(Point);
        NearestLine->start->setCoords(Mouse);
        NearestLine->end->setCoords(Point);
    }
    // Only the buffered cursor layer is replotted. The curves' layers are not redrawn.
    XYChart->layer(CursorLayer)->replot();
}
