#include "shotcurve.h"

#include <cmath>
#include <limits>
#include <vector>

#include "vectorstate.h"

namespace {

// Lines are cut this many plot sizes outside the plot: the painter then never sees coordinates
// far beyond the widget, and the cut is outside the visible part.
constexpr double ClipMargin = 1.0;
// A plain one-pixel pen lights the pixel a point rounds to.
constexpr double PixelShift = 0.5;
// Larger than any distance of the clip area from pixel 0.
constexpr int PixelBias = 1 << 24;

// Cuts the segment A-B to Clip (Liang-Barsky); false when nothing of it lies inside.
bool clipSegment(const QRectF& Clip, QPointF& A, QPointF& B) {
    double Enter = 0.0;
    double Leave = 1.0;
    const double Dx = B.x() - A.x();
    const double Dy = B.y() - A.y();
    const double P[4] = {-Dx, Dx, -Dy, Dy};
    const double Q[4] = {A.x() - Clip.left(), Clip.right() - A.x(), A.y() - Clip.top(),
                         Clip.bottom() - A.y()};
    for (int Edge = 0; Edge < 4; ++Edge) {
        if (P[Edge] == 0.0) {
            if (Q[Edge] < 0.0)
                return false;
            continue;
        }
        const double T = Q[Edge] / P[Edge];
        if (P[Edge] < 0.0)
            Enter = std::max(Enter, T);
        else
            Leave = std::min(Leave, T);
    }
    if (Enter > Leave)
        return false;
    const QPointF From = A;
    A = From + QPointF(Dx * Enter, Dy * Enter);
    B = From + QPointF(Dx * Leave, Dy * Leave);
    return true;
}

// The device pixel a plain one-pixel pen lights for a point.
// Rounds by truncating a value made positive: inside the clip area this equals rounding half up,
// without a call into the maths library per sample.
int pixelCoordinate(double Value) {
    return static_cast<int>(Value + PixelShift + PixelBias) - PixelBias;
}

// Collects each lit pixel of the plot once.
class DotSet {
public:
    DotSet(const QRect& Plot, QVector<QPoint>& Dots)
        : Left(Plot.left()), Top(Plot.top()), Width(std::max(0, Plot.width())),
          Height(std::max(0, Plot.height())), Dots(Dots),
          Lit(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0) {}

    // Most pixels of a record are lit already: that case costs one look-up.
    void add(int X, int Y) {
        const auto Column = static_cast<unsigned>(X - Left);
        const auto Row = static_cast<unsigned>(Y - Top);
        if (Column >= static_cast<unsigned>(Width) || Row >= static_cast<unsigned>(Height))
            return;
        quint8& Cell = Lit[static_cast<size_t>(Row) * static_cast<size_t>(Width) + Column];
        if (Cell != 0)
            return;
        Cell = 1;
        Dots.append(QPoint(X, Y));
    }

private:
    int Left;
    int Top;
    int Width;
    int Height;
    QVector<QPoint>& Dots;
    std::vector<quint8> Lit;
};

} // namespace

TAxisPixels AxisPixels(const QCPAxis* Axis) {
    const QCPRange Range = Axis->range();
    TAxisPixels Map;
    Map.Lower = Range.lower;
    Map.Origin = Axis->coordToPixel(Range.lower);
    Map.Factor = (Axis->coordToPixel(Range.upper) - Map.Origin) / Range.size();
    return Map;
}

TTrajectoryPaint TrajectoryPaint(const double* X, const double* Y, qint32 First, qint32 Last,
                                 const TAxisPixels& ToX, const TAxisPixels& ToY,
                                 const QRect& Plot) {
    TTrajectoryPaint Paint;
    const QRectF Clip(Plot.left() - ClipMargin * Plot.width(),
                      Plot.top() - ClipMargin * Plot.height(), (1 + 2 * ClipMargin) * Plot.width(),
                      (1 + 2 * ClipMargin) * Plot.height());
    const double Left = Clip.left();
    const double Right = Clip.right();
    const double Top = Clip.top();
    const double Bottom = Clip.bottom();
    // False for a missing (NaN) value as well.
    auto Inside = [=](double PointX, double PointY) {
        return PointX >= Left && PointX <= Right && PointY >= Top && PointY <= Bottom;
    };
    DotSet Dots(Plot, Paint.Dots);
    if (Last <= First)
        return Paint;
    // The chart has just filled its background.
    ClearUpperVectorState();
    double PreviousX = ToX(X[First]);
    double PreviousY = ToY(Y[First]);
    bool PreviousInside = Inside(PreviousX, PreviousY);
    int PixelX = PreviousInside ? pixelCoordinate(PreviousX) : 0;
    int PixelY = PreviousInside ? pixelCoordinate(PreviousY) : 0;
    for (qint32 Index = First + 1; Index <= Last; ++Index) {
        const double PointX = ToX(X[Index]);
        const double PointY = ToY(Y[Index]);
        const bool PointInside = Inside(PointX, PointY);
        if (PointInside && PreviousInside) {
            const int NextX = pixelCoordinate(PointX);
            const int NextY = pixelCoordinate(PointY);
            // A stay on one pixel, or a line between neighbouring pixels, lights just those.
            if (std::abs(NextX - PixelX) <= 1 && std::abs(NextY - PixelY) <= 1) {
                Dots.add(PixelX, PixelY);
                Dots.add(NextX, NextY);
            } else {
                Paint.Lines.append(QLineF(PreviousX, PreviousY, PointX, PointY));
            }
            PixelX = NextX;
            PixelY = NextY;
        } else {
            QPointF A(PreviousX, PreviousY);
            QPointF B(PointX, PointY);
            const bool Finite = std::isfinite(PreviousX) && std::isfinite(PreviousY) &&
                                std::isfinite(PointX) && std::isfinite(PointY);
            if (Finite && clipSegment(Clip, A, B))
                Paint.Lines.append(QLineF(A, B));
            if (PointInside) {
                PixelX = pixelCoordinate(PointX);
                PixelY = pixelCoordinate(PointY);
            }
        }
        PreviousX = PointX;
        PreviousY = PointY;
        PreviousInside = PointInside;
    }
    return Paint;
}

TShotCurve::TShotCurve(QCPAxis* KeyAxis, QCPAxis* ValueAxis) : QCPCurve(KeyAxis, ValueAxis) {}

void TShotCurve::setValues(const TChartValues& NewX, const TChartValues& NewY, qint32 Count) {
    X = NewX;
    Y = NewY;
    Points = std::max<qint32>(
        0, std::min<qint32>({Count, static_cast<qint32>(X.size()), static_cast<qint32>(Y.size())}));
}

void TShotCurve::setColorRuns(const QVector<TColorRun>& NewRuns) {
    Runs = NewRuns;
}

void TShotCurve::clearValues() {
    X.clear();
    Y.clear();
    Points = 0;
}

QColor TShotCurve::PointColor(qint32 Index) const {
    QColor Color = pen().color();
    for (const TColorRun& Run : Runs)
        if (Run.First <= Index)
            Color = Run.Color;
    return Color;
}

double TShotCurve::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;
}

QCPRange TShotCurve::ValueRange(const TChartValues& Values, bool& FoundRange,
                                QCP::SignDomain InSignDomain) const {
    QCPRange Range(std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest());
    FoundRange = false;
    for (qint32 Index = 0; Index < Points; ++Index) {
        const double Value = Values[Index];
        if (std::isnan(Value) || (InSignDomain == QCP::sdPositive && Value <= 0) ||
            (InSignDomain == QCP::sdNegative && Value >= 0))
            continue;
        Range.lower = std::min(Range.lower, Value);
        Range.upper = std::max(Range.upper, Value);
        FoundRange = true;
    }
    return FoundRange ? Range : QCPRange();
}

QCPRange TShotCurve::getKeyRange(bool& FoundRange, QCP::SignDomain InSignDomain) const {
    return ValueRange(X, FoundRange, InSignDomain);
}

QCPRange TShotCurve::getValueRange(bool& FoundRange, QCP::SignDomain InSignDomain,
                                   const QCPRange&) const {
    return ValueRange(Y, FoundRange, InSignDomain);
}

void TShotCurve::draw(QCPPainter* Painter) {
    if (Points < 2 || keyAxis() == nullptr || valueAxis() == nullptr)
        return;
    const TAxisPixels ToX = AxisPixels(keyAxis());
    const TAxisPixels ToY = AxisPixels(valueAxis());
    applyDefaultAntialiasingHint(Painter);
    Painter->setBrush(Qt::NoBrush);
    // Each run draws the lines into its points, so it starts at the point before its first.
    QVector<TColorRun> Drawn = Runs;
    if (Drawn.isEmpty() || Drawn.first().First > 0)
        Drawn.prepend({0, pen().color()});
    for (int Run = 0; Run < Drawn.size(); ++Run) {
        const qint32 First = std::max<qint32>(0, Drawn[Run].First - 1);
        const qint32 Last =
            Run + 1 < Drawn.size() ? std::min(Drawn[Run + 1].First - 1, Points - 1) : Points - 1;
        if (Last <= First)
            continue;
        QPen Pen = pen();
        Pen.setColor(Drawn[Run].Color);
        Painter->setPen(Pen);
        const TTrajectoryPaint Paint =
            TrajectoryPaint(X.constData(), Y.constData(), First, Last, ToX, ToY, clipRect());
        if (!Paint.Lines.isEmpty())
            Painter->drawLines(Paint.Lines.constData(), static_cast<int>(Paint.Lines.size()));
        if (!Paint.Dots.isEmpty())
            Painter->drawPoints(Paint.Dots.constData(), static_cast<int>(Paint.Dots.size()));
    }
}
