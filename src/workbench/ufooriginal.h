#pragma once

// The raw-value window: the last shot's voltage, current and gate voltage over time, each curve
// on its own vertical axis, with a marker at the measuring point. Its voltage and current axes
// follow the main chart's.

#include <QString>
#include <QWidget>

#include <array>

#include "tk470_forms.h"

class QAction;
class QCheckBox;
class QCPAxis;
class QCPGraph;
class QCPItemText;
class QCPRange;
class QCustomPlot;
class QMenu;
class TSchuss;
class TbsPolyglotTranslator;

namespace urwertkeys {
inline const QString SectionUrwertchart = QStringLiteral("Urwertchart");
inline const QString KeyRand_Unten = QStringLiteral("Rand_Unten");
inline const QString KeyRand_Links = QStringLiteral("Rand_Links");
inline const QString KeyRand_Rechts = QStringLiteral("Rand_Rechts");
inline const QString KeyRand_Oben = QStringLiteral("Rand_Oben");
inline const QString KeyPos_Gateachse = QStringLiteral("Pos_Gateachse");
inline constexpr int DefaultRand_Unten = 10;
inline constexpr int DefaultRand_Links = 65;
inline constexpr int DefaultRand_Rechts = 10;
inline constexpr int DefaultRand_Oben = 10;
inline constexpr int DefaultPos_Gateachse = -60;
} // namespace urwertkeys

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

    // Draws one shot with the main window's colours, scales and axes; does nothing while the
    // window is hidden. The curves keep their own copy of the samples.
    void ShowShot(const TSchuss& Schuss);
    // The voltage axis takes over the main chart's bottom axis, the current axis its left axis.
    void TakeMainAxes(const QCustomPlot& MainChart);
    // The main chart's axes as the main window has just scaled them: its voltage axis and its
    // current axis become the voltage and current axes here at once.
    void TakeAxes(const TAxisSettings& Voltage, const TAxisSettings& Current);
    // The range an axis stands for; the chart shows it on the middle 90 % of its length.
    QCPRange AxisLimits(const QCPAxis* Axis) const;

    // Handlers bound in the window definition.
    void FormCreate();
    void Invert_VChange();
    void Invert_AChange();
    void Invert_VgChange();
    void Grafiksetup1Click();
    void UrwertChartDblClick();
    void ZeigStromClick();
    void ZeigSpannungClick();
    void N1001Click();

    QCustomPlot* UrwertChart = nullptr;
    QCPGraph* ChannelA = nullptr;
    QCPGraph* ChannelV = nullptr;
    QCPGraph* ChannelVg = nullptr;
    QCPGraph* MPA = nullptr;
    QCPGraph* MPV = nullptr;
    QCPGraph* MPVg = nullptr;
    QCPAxis* GateAxis = nullptr; // the chart's custom axis 0
    QCheckBox* Invert_V = nullptr;
    QCheckBox* Invert_A = nullptr;
    QCheckBox* Invert_Vg = nullptr;
    QCheckBox* marks_A = nullptr;
    QCheckBox* Marks_V = nullptr;
    QCheckBox* Marks_Vg = nullptr;
    QMenu* Chartpopup = nullptr;
    QAction* Grafiksetup1 = nullptr;
    QAction* N1001 = nullptr;
    QAction* ZeigStrom = nullptr;
    QAction* ZeigSpannung = nullptr;
    TbsPolyglotTranslator* bsPolyglotTranslator = nullptr;
    TAxisSettings VoltageAxis;
    TAxisSettings CurrentAxis;

    // The value labels of the three markers (shown by the "Mark" boxes).
    QCPItemText* MarkLabelA = nullptr;
    QCPItemText* MarkLabelV = nullptr;
    QCPItemText* MarkLabelVg = nullptr;
    // Position of the gate axis left of the chart area, in pixels (negative: further left); it
    // never stands on the voltage axis's labels.
    int GateAxisPosition = urwertkeys::DefaultPos_Gateachse;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void CreateChart();
    void CreateCheckBoxes();
    void CreatePopupMenu();
    void PlaceCheckBoxes();
    void EmptySeries();
    void EmptyMarkers();
    void SetMarker(QCPGraph* Marker, QCPItemText* Label, double Time, double Value,
                   const QString& Format);
    void UpdateMarkLabels();
    void RememberRanges();
    void ApplyMainAxes(const TAxisSettings& Voltage, const TAxisSettings& Current);
    // Gives the voltage axis the room that puts the gate axis at its position; true when the
    // chart has to be laid out again.
    bool PlaceGateAxis();
    void StayOnTop(bool On);

    QString FormatA;
    QString FormatV;
    QString FormatVg;
    // The ranges the last drawing set, restored by "100 %" after a zoom.
    std::array<double, 8> DrawnRanges{};
    TFormInstance<TFoOriginal> Instance;
};

// The one instance; null until the main routine creates it.
extern TFoOriginal* FoOriginal;
