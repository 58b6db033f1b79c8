// The cursor read-out: the trajectory sample nearest to the mouse, shown as current and voltage,
// and the chart's cross-hair and nearest-point mark that follow the mouse.

#include "ufotk470.h"

#include <QCheckBox>

#include <qcustomplot.h>

#include "nearestpoint.h"
#include "shotcurve.h"
#include "tk470_widgets.h"

namespace {

const QString CursorLayer = QStringLiteral("overlay");
constexpr double NearestMarkRadius = 4.0;
const QColor CurrentReadOutColor(Qt::red);
const QColor VoltageReadOutColor(Qt::blue);

void SetTextColor(QWidget* Display, const QColor& Color) {
    QPalette Colors = Display->palette();
    Colors.setColor(QPalette::Text, Color);
    Display->setPalette(Colors);
}

} // namespace

void TFoTK470::CreateCursorItems() {
    // The tools live on a layer of their own, so a mouse move redraws them without the curves.
    XYChart->layer(CursorLayer)->setMode(QCPLayer::lmBuffered);
    CursorHorizontal = new QCPItemStraightLine(XYChart);
    CursorVertical = new QCPItemStraightLine(XYChart);
    NearestMark = new QCPItemEllipse(XYChart);
    NearestLine = new QCPItemLine(XYChart);
    for (QCPAbstractItem* Item : std::initializer_list<QCPAbstractItem*>{
             CursorHorizontal, CursorVertical, NearestMark, NearestLine}) {
        Item->setLayer(CursorLayer);
        Item->setSelectable(false);
        Item->setVisible(false);
        for (QCPItemPosition* Position : Item->positions())
            Position->setType(QCPItemPosition::ptAbsolute);
    }
}

void TFoTK470::usecursorChange() {
    xyCursor->Active = usecursor->isChecked();
    Nearestpoint->Active = usecursor->isChecked();
    if (!usecursor->isChecked() && CursorHorizontal != nullptr) {
        // The axis update comes here with every shot; hidden tools need no drawing.
        bool Shown = false;
        for (QCPAbstractItem* Item : std::initializer_list<QCPAbstractItem*>{
                 CursorHorizontal, CursorVertical, NearestMark, NearestLine}) {
            Shown = Shown || Item->visible();
            Item->setVisible(false);
        }
        if (Shown)
            XYChart->layer(CursorLayer)->replot();
    }
}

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

void TFoTK470::xychartMouseMove(const QPoint& Position) {
    if (!usecursor->isChecked() || !ShotShown || !XYChart->axisRect()->rect().contains(Position))
        return;
    qint32 Distance = 0;
    qint32 PixelX = 0;
    qint32 PixelY = 0;
    qint32 Index = -1;
    NearestPoint(SerieSchuss, Position.x(), Position.y(), Distance, PixelX, PixelY, Index);
    ShowCursorItems(Position, Index >= 0, QPoint(PixelX, PixelY));
    if (Index < 0)
        return;
    CursorI = SerieSchuss->YValues().at(Index);
    CursorV = SerieSchuss->XValues().at(Index);
    Stromcursor->setValue(CursorI);
    Spannungcursor->setValue(CursorV);
    SetTextColor(Stromcursor, CurrentReadOutColor);
    SetTextColor(Spannungcursor, VoltageReadOutColor);
}

void TFoTK470::ShowCursorItems(const QPoint& Mouse, bool PointFound, const QPoint& Point) {
    const bool Cross = xyCursor->Active;
    const bool Mark = Nearestpoint->Active && PointFound;
    CursorHorizontal->setVisible(Cross);
    CursorVertical->setVisible(Cross);
    NearestMark->setVisible(Mark);
    NearestLine->setVisible(Mark && Nearestpoint->DrawLine);
    const QPen CrossPen(xyCursor->PenColor);
    const QPen MarkPen(Nearestpoint->PenColor, 0, Qt::DotLine);
    CursorHorizontal->setPen(CrossPen);
    CursorVertical->setPen(CrossPen);
    NearestMark->setPen(MarkPen);
    NearestLine->setPen(MarkPen);
    CursorHorizontal->point1->setCoords(Mouse.x(), Mouse.y());
    CursorHorizontal->point2->setCoords(Mouse.x() + 1, Mouse.y());
    CursorVertical->point1->setCoords(Mouse.x(), Mouse.y());
    CursorVertical->point2->setCoords(Mouse.x(), Mouse.y() + 1);
    NearestMark->topLeft->setCoords(Point.x() - NearestMarkRadius, Point.y() - NearestMarkRadius);
    NearestMark->bottomRight->setCoords(Point.x() + NearestMarkRadius,
                                        Point.y() + NearestMarkRadius);
    NearestLine->start->setCoords(Mouse.x(), Mouse.y());
    NearestLine->end->setCoords(Point.x(), Point.y());
    XYChart->layer(CursorLayer)->replot();
}
