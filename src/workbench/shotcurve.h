#pragma once

// The chart series of a shot's trajectory: every sample of the shot, voltage against current,
// joined in sample order, each line taking the colour of the point it leads to. A whole
// oscilloscope record is drawn fast: points that fall on the device pixel of the point before
// them add nothing to the picture and are skipped.

#include <QColor>
#include <QVector>

#include <qcustomplot.h>

#include "tschuss.h"

// Colour of the points from First on, up to the next run.
struct TColorRun {
    qint32 First = 0;
    QColor Color;
};

// Pixel position of a value along one axis: Origin + (Value - Lower) * Factor.
struct TAxisPixels {
    double Lower = 0.0;
    double Origin = 0.0;
    double Factor = 0.0;

    double operator()(double Value) const { return Origin + (Value - Lower) * Factor; }
};
TAxisPixels AxisPixels(const QCPAxis* Axis);

class TShotCurve : public QCPCurve {
    Q_OBJECT
public:
    TShotCurve(QCPAxis* KeyAxis, QCPAxis* ValueAxis);

    // Takes the arrays as they are (they are shared, not copied); Count points are shown.
    void setValues(const TChartValues& X, const TChartValues& Y, qint32 Count);
    void setColorRuns(const QVector<TColorRun>& Runs);
    void clearValues();

    qint32 Count() const { return Points; }
    const TChartValues& XValues() const { return X; }
    const TChartValues& YValues() const { return Y; }
    // Colour of a point; the pen's colour before the first run.
    QColor PointColor(qint32 Index) const;
    const QVector<TColorRun>& ColorRuns() const { return Runs; }

    double selectTest(const QPointF& Pos, bool OnlySelectable,
                      QVariant* Details = nullptr) const override;
    QCPRange getKeyRange(bool& FoundRange,
                         QCP::SignDomain InSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& FoundRange, QCP::SignDomain InSignDomain = QCP::sdBoth,
                           const QCPRange& InKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* Painter) override;

private:
    QCPRange ValueRange(const TChartValues& Values, bool& FoundRange,
                        QCP::SignDomain InSignDomain) const;

    TChartValues X;
    TChartValues Y;
    qint32 Points = 0;
    QVector<TColorRun> Runs;
};

// What draws points First..Last of a trajectory inside the plot rectangle Plot: lines between
// points more than a pixel apart, cut where they leave the area around the plot, and each pixel
// that lines between neighbouring pixels light, once. A record of noisy samples mostly moves by
// less than a pixel, so most of it becomes a few lit pixels.
struct TTrajectoryPaint {
    QVector<QLineF> Lines;
    QVector<QPoint> Dots;
};
TTrajectoryPaint TrajectoryPaint(const double* X, const double* Y, qint32 First, qint32 Last,
                                 const TAxisPixels& ToX, const TAxisPixels& ToY, const QRect& Plot);
