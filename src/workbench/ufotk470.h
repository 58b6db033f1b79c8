#pragma once

// The main window: operating parameters, the X-Y chart with the shot trajectory, the
// characteristic points and the curve family, and the life of the program from its creation to
// the exit that stores the settings.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <array>
#include <bitset>
#include <functional>
#include <memory>

#include "curvefile.h"
#include "curveslots.h"
#include "devicelink.h"
#include "qnlib_delay.h"
#include "seriesadapters.h"
#include "seriescontroller.h"
#include "seriesview.h"
#include "shotcurve.h"
#include "tschuss.h"
#include "uhs4dll.h"

class QCheckBox;
class QComboBox;
class QCPAxis;
class QCPCurve;
class QCPItemLine;
class QCPItemStraightLine;
class QCPItemTracer;
class QCPLayer;
class QCustomPlot;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPrinter;
class QPrintPreviewDialog;
class QSlider;
class QSpinBox;
class QToolButton;
class TArrow;
class TButtonEdit;
class TChartListBox;

class TCheckLed;
class TPathLabel;
class TThreadedTimer;
class TValueDisplay;
class TbsPolyglotTranslator;
class TFoTrace;
class QCPTextElement;

// Tools of the chart that follow the mouse (cross-hair cursor, nearest-point mark); the cursor
// read-out moves them.
class TChartTool : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool Active = false;
    QColor PenColor;
    bool DrawLine = false;
};

// While it lives, the chart leaves out the tools that follow the mouse (the cross-hair, the
// nearest-point mark and its line), so that images and printed pages show the curves alone. The
// screen keeps its picture, and the tools are drawn again as they were.
class TCursorHidden {
public:
    explicit TCursorHidden(QCustomPlot* Chart);
    ~TCursorHidden();
    TCursorHidden(const TCursorHidden&) = delete;
    TCursorHidden& operator=(const TCursorHidden&) = delete;

private:
    QCPLayer* Layer = nullptr;
    bool WasVisible = false;
};

// Chart dialogs held by the window: the chart editor and the print preview.
class TChartDialogComponent : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QCustomPlot* Chart = nullptr;
    QString Title;
};

inline constexpr int ChartSeriesCount = 18;
inline constexpr int FirstCurveSeries = 2;
inline constexpr int CurveSlotCount = 16;
inline constexpr qint32 ModeManual = 0;
inline constexpr qint32 ModeOutput = 1;
inline constexpr qint32 ModeTransfer = 2;

// Colours as the settings file stores them: red in bits 0..7, green 8..15, blue 16..23.
qint32 ColorToSetting(const QColor& Color);
QColor ColorFromSetting(qint32 Value);

struct TRect;
// Window bounds as the settings store keeps them: right and bottom lie just outside the window.
TRect BoundsRect(const QRect& Geometry);
QRect RectFromBounds(const TRect& Bounds);

class TFoTK470 : public QWidget, public TSeriesView {
    Q_OBJECT
public:
    // The window works the oscilloscope through HS4 and the device through Link, which must
    // outlive it.
    TFoTK470(THS4Binding& HS4, TDeviceLink& Link, QWidget* Parent = nullptr);
    ~TFoTK470() override;

    // The question of the exit path; AskYesNo unless a test answers it.
    using ExitQuestion = std::function<bool(const QString& Text)>;
    static void SetExitQuestionHandler(ExitQuestion Handler);
    // The window's pauses (the exit's settling time) go through this wait.
    TWaitFunction Wait = Delay;

    // TSeriesView
    qint32 GetBetriebsart() const override;
    void AddDebugLine(const QString& Text) override;
    void ClearShotAndKennwerte() override;
    TSeriesControls SeriesControls() const override;
    void DrawShot(const TSchuss& Schuss) override;
    void ShowRawIfVisible(TSchuss& Schuss) override;
    void AddKennwert(double X, double Y) override;
    void ShowKennwerte(double Ic, double Vce, double Vge) override;
    void ShowSeriesMessage(const QString& Text) override;
    void MarkUnsaved() override;
    void SetDeviceStatus(quint8 Status) override;
    bool ProgtimerEnabled() const override;
    void SetProgtimer(bool Enabled) override;
    void SetADCTimer(bool Enabled) override;
    TOperatingParameters GetOperatingParameters() const override;
    void SetOperatingParameters(const TOperatingParameters& Values) override;
    double GetStartwert(qint32 Mode) const override;
    void SetBetriebsart(qint32 Mode) override;

    // The one way to end the program: asks when measured data are unsaved, stops the
    // instrument, stores the settings and closes the window. The system's end of the session
    // (a signal) runs it without the question: nobody is there to answer it.
    enum class TExitQuestion { Ask, Skip };
    void StoreSettingsAndClose(TExitQuestion Question = TExitQuestion::Ask);
    // True when the exit or "neu" would throw away measured data that were not saved: a drawn
    // shot, characteristic points or a stored curve, unless the operator chose to end without
    // saving.
    bool UnsavedDataShown() const;

    // Handlers bound in the window definition.
    void FormCreate();
    void ExitBtnClick();
    bool FormCloseQuery();
    void FormClose();
    // Returns true when the key is handled and must not reach the focused control.
    virtual bool FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void Editchange();
    void ParamTimerTimer();
    void MessbereichVChange();
    void EditBetriebsartChange();
    void testpfadChange();
    void testpfadButtonClick();
    void StatusLedClick();
    void OriginalBtnClick();
    void SetupBtnClick();
    void IniDatei1Click();
    void EditSpannung_TChange();
    void StartuptimerTimer();
    void InputTimerTimer();
    void ADCTimerTimer();
    void ProgtimerTimer();
    void EditStartwertChange();
    void usecursorChange();
    // Both return true when the key is taken away from the range box.
    bool MessbereichVKeyDown(int& Key);
    bool MessbereichVKeyPress(QChar& Key);
    void UTrackerChange();
    void ITrackerChange();
    void xychartClickAxis(QCPAxis* Axis);
    void xychartMouseMove(const QPoint& Position);
    void Grafiksetup1Click();

    // The chart's own editor dialog on the main chart (modal).
    void ShowChartEditor();
    // The axis-scale dialog for the current axis ('I') or the voltage axis ('U').
    void EditAxisScales(QChar Axis);
    // The trajectory point nearest to the mouse: Index stays as the caller set it when none is
    // nearer than the start distance or the series is absent.
    void NearestPoint(const TShotCurve* Series, qint32 X, qint32 Y, qint32& Distance,
                      qint32& PixelX, qint32& PixelY, qint32& Index) const;

    // Called back by the series and the start sequence: the controls of the operating mode, the
    // axes of both charts, the arming of the oscilloscope and the operating parameters sent.
    void ApplyBetriebsart() override;
    void UpdateAxes() override;
    void ArmScope();
    void SendParameters() override;
    // The operator's start/stop command: the space key and a click on the status light.
    void StartStopSeries();
    qint32 GetScaleAIndex() const;
    // The setup dialog: acquisition settings, colours and shot display, applied and stored.
    void RunSetup();

    // Curve family: the characteristic points stored as numbered curves in slots 1 .. 16 (chart
    // series 2 .. 17), the curve list and its number and title edits.
    // Insert key and menu "Kennlinie speichern": stores the points as one curve.
    void StoreTrace();
    void Speichern1Click();
    void ChartListBox1Click();
    void EditKennlinienNrChange();
    void EditKennlinientitleChange();
    void ChartListBox1OtherItemsChange();
    void DatenloeschenClick();
    void NeueMessreiheClick();
    void KLScharChange();
    void SchussbildChange();
    void Legende1Click();
    void Kennlinie1Click();
    void loeschenbeimstartChange();
    // The points of the characteristic-point series, or of curve slot 1 .. 16, in their order.
    QVector<TCurvePoint> SeriesPoints(int Slot) const;

    // Curve files, chart images and printing. The writers return false when a file or folder
    // could not be written: the error is shown and the command stops there. A file the operator
    // chose not to overwrite does not stop the command, but leaves the data unsaved.
    // Ordered from best to worst: a command's result is the worst of its files'.
    enum class TSaveResult { Written, Kept, Failed };
    void EnsureTestName();
    QString TestFolder() const;
    // Curve name of slot n in curve-family mode, of the characteristic points otherwise.
    QString CurveName(int Slot) const;
    TSaveResult SaveStringsChecked(const QStringList& Lines, const QString& Folder,
                                   const QString& Name);
    TSaveResult SaveJpegChecked(const QImage& Image, const QString& Folder, const QString& Name);
    TSaveResult SaveBmpChecked(const QImage& Image, const QString& Folder, const QString& Name);
    bool SaveKennlinieCsv(int Slot);
    bool SaveAllKennlinienCsv();
    bool SaveKennlinieImage(int Slot);
    bool SaveAllKennlinienImages();
    // The key F3: every curve's file and image, each from the points the save found when it
    // began; `Saved` only when every file was written and nothing was measured meanwhile. No
    // series question, and the last test folder in the settings stays as it is.
    bool SaveAllKennlinien();
    // The save button: F3's files after the series question, and the test folder remembered.
    void SaveallBtnClick();
    // The key F4 and the print button: print title, then the print preview of the family.
    void PrintKennlinien();
    void printallBtnClick();
    // Draws the chart on a printer page: 5 % margins on every side, stretched to the rest.
    void PrintChart(QPrinter* Printer);

    // What the curve commands ask and tell the operator; a test answers them instead.
    struct TOperatorPrompts {
        std::function<bool(const QString& Text)> AskYesNo;
        std::function<bool(const QString& Prompt, QString& Value)> InputText;
        std::function<void(const QString& Text)> ShowInfoMessage;
        std::function<void(const QString& Text)> ShowErrorMessage;
        // Shows the curve-slot dialog modally near the mouse; true on OK.
        std::function<bool(TFoTrace& Dialog, const QPoint& TopLeft)> ShowTraceDialog;
    };
    TOperatorPrompts Prompts;
    // The open print preview; null when none is open.
    QPointer<QPrintPreviewDialog> PrintPreview;

    // Components, by their names in the window definition.
    QWidget* RightPanel = nullptr;
    QWidget* Panel2 = nullptr;
    QToolButton* OriginalBtn = nullptr;
    QToolButton* SaveallBtn = nullptr;
    QToolButton* printallBtn = nullptr;
    QToolButton* SetupBtn = nullptr;
    QToolButton* ExitBtn = nullptr;
    QWidget* Panel1 = nullptr;
    QComboBox* EditBetriebsart = nullptr;
    QGroupBox* Einstellungen = nullptr;
    QSpinBox* EditGateStrom = nullptr;
    QDoubleSpinBox* EditGateSpannung = nullptr;
    QDoubleSpinBox* editlaststrom = nullptr;
    QSpinBox* editLastdauer = nullptr;
    QSpinBox* EditAnstieg = nullptr;
    QLabel* LabelAnstieg = nullptr;
    QLabel* LabelAnstiegEinheit = nullptr;
    QComboBox* MessbereichV = nullptr;
    QCheckBox* loeschenbeimstart = nullptr;
    QGroupBox* outputbox = nullptr;
    QCheckBox* Autoinc_A = nullptr;
    QDoubleSpinBox* EditIncwert_A = nullptr;
    QDoubleSpinBox* EditStartwert_A = nullptr;
    QDoubleSpinBox* EditMaxStrom_A = nullptr;
    QGroupBox* transferbox = nullptr;
    QDoubleSpinBox* EditIncwert_T = nullptr;
    QDoubleSpinBox* EditStartwert_T = nullptr;
    QDoubleSpinBox* EditMaxStrom_T = nullptr;
    QDoubleSpinBox* EditSpannung_T = nullptr;
    QGroupBox* Tracebox = nullptr;
    TButtonEdit* testpfad = nullptr;
    QLineEdit* editTestname = nullptr;
    QSpinBox* EditKennlinienNr = nullptr;
    QLineEdit* EditKennlinientitle = nullptr;
    QCheckBox* KLSchar = nullptr;
    TChartListBox* ChartListBox1 = nullptr;
    QCheckBox* Schussbild = nullptr;
    QToolButton* Datenloeschen = nullptr;
    QToolButton* NeueMessreihe = nullptr;
    QWidget* LeftPanel = nullptr;
    QWidget* Panel5 = nullptr;
    TValueDisplay* Stromcursor = nullptr;
    TValueDisplay* Spannungcursor = nullptr;
    TValueDisplay* StromKPunkt = nullptr;
    TValueDisplay* SpannungKPunkt = nullptr;
    TValueDisplay* GatespannungKpunkt = nullptr;
    TCheckLed* StatusLed = nullptr;
    QCheckBox* usecursor = nullptr;
    TPathLabel* Pfadanzeige = nullptr;
    std::array<QLabel*, 3> HTMLabels{};
    QCustomPlot* XYChart = nullptr;
    TShotCurve* SerieSchuss = nullptr;
    QCPCurve* SerieKennwerte = nullptr;
    std::array<QCPCurve*, CurveSlotCount> CurveSeries{}; // Series1 .. Series16
    TChartTool* xyCursor = nullptr;
    TChartTool* Nearestpoint = nullptr;
    QSlider* UTracker = nullptr;
    QSlider* ITracker = nullptr;
    TArrow* OverV = nullptr;
    TArrow* OverA = nullptr;
    QPlainTextEdit* Debugmemo = nullptr;
    QFrame* Pausenpanel = nullptr;
    TThreadedTimer* ADCTimer = nullptr;
    TThreadedTimer* Progtimer = nullptr;
    TThreadedTimer* ParamTimer = nullptr;
    TThreadedTimer* Startuptimer = nullptr;
    TThreadedTimer* InputTimer = nullptr;
    QMenu* Chartpopup = nullptr;
    QAction* Speichern1 = nullptr;
    QAction* Kennlinie1 = nullptr;
    QAction* Grafiksetup1 = nullptr;
    QAction* Legende1 = nullptr;
    QAction* IniDatei1 = nullptr;
    TChartDialogComponent* ChartEditor = nullptr;
    TChartDialogComponent* ChartPreviewer1 = nullptr;
    TbsPolyglotTranslator* bsPolyglotTranslator = nullptr;

    // The chart series by index: 0 trajectory, 1 characteristic points, 2..17 curve slots.
    QCPCurve* ChartSeries(int Index) const;
    // A series' colour as the settings store it.
    qint32 SeriesColor(int Index) const;
    void SetSeriesColor(int Index, qint32 Color);

    // State of the window.
    THS4Binding& HS4;         // the oscilloscope: ranges, acquisition settings, driver
    TDeviceLink& Link;        // the device port and its link state
    TSeriesController Series; // the measurement series
    // The link and the oscilloscope as the series uses them.
    TLinkSeriesDevice SeriesDevice{Link, HS4};
    TBindingSeriesScope SeriesScope{HS4};
    // Where the series' stop messages go: the message window unless a test listens.
    std::function<void(const QString&)> ShowMessage;
    std::unique_ptr<TSchuss> Schuss;
    std::unique_ptr<QImage> JpegImage;
    double CursorV = 0.0;
    double CursorI = 0.0;
    qint32 FarbeCursor = 0;
    bool IniWertebeiStart = false;
    bool Fullscreen = false;
    bool Kennliniennamenspeichern = false;
    qint32 Farbeansteigend = 0;
    qint32 Farbeabfallend = 0;
    qint32 FarbeVSkala = 0;
    qint32 FarbeVgSkala = 0;
    qint32 FarbeASkala = 0;
    qint32 FarbeTSkala = 0;
    qint32 Farbescope = 0;
    qint32 FarbeWall = 0;
    bool UserScaling = false;
    std::array<double, 6> UserScale{}; // Imax, Imin, ITicks, Umax, Umin, UTicks
    qint32 CurveNr = 0;
    bool Transfer_abbrechen_STrom = false;
    bool Schussanzeige_manuell = false;
    bool Schussanzeige_oc = false;
    bool Schussanzeige_tc = false;
    bool Updating = false;
    bool ShotShown = false;
    bool EndeOhneSpeichern = false;
    qint32 ScopeStatus = 0;
    bool Saved = true;
    bool Use_Risetime = false;
    bool Kommentareingeben = false;
    bool SpeichernSofort = false;
    bool SpeichernalsJPG = false;
    bool TrackerUpdating = false;
    TUsedCurves UsedCurves; // slots 1..16
    double MaximalStrom = 0.0;

signals:
    // The window has closed through the exit path: the program's message loop ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    static ExitQuestion& ExitQuestionHandler();
    // The key press on its way up from the control it was sent to, and where it is now: the
    // key handler has seen it.
    QEvent* KeyInDelivery = nullptr;
    QPointer<QWidget> KeyReceiver;
    void CreateComponents();
    QWidget* CreateRightPanel();
    QWidget* CreateLeftPanel();
    void CreateChart(QWidget* Parent);
    void CreateTimers();
    void CreatePopupMenu();
    void BindEvents();
    void BindLink();
    void BindSeries();
    void BindCommandEvents();
    void PlaceChartOverlays();
    void CreateCursorItems();
    // Places the tools at the mouse's and the found point's chart values (volts, amperes).
    void ShowCursorItems(const QPointF& Mouse, bool PointFound, const QPointF& Point);
    // The mark and its line go with the trajectory they point into.
    void HideNearestMark();
    void ApplyChartColors();
    void ApplyReadOutFormats();
    // After the paint that shows a drawn shot: its time in the debug trace.
    void TraceShotPaint();
    bool ShotPaintPending = false;
    // The main chart is painted with the next pass of the event loop, but not before the poll's
    // handler has ended: its pause after the setpoint command would otherwise wait for it.
    void QueueChartPaint();
    bool InPoll = false;
    bool ChartPaintDeferred = false;

    // What the cursor tools draw: the cross-hair at the mouse, the mark on the nearest point
    // and its line to the mouse. They sit at chart values, so they follow every axis change.
    QCPItemStraightLine* CursorHorizontal = nullptr;
    QCPItemStraightLine* CursorVertical = nullptr;
    QCPItemTracer* NearestMark = nullptr;
    QCPItemLine* NearestLine = nullptr;

    // Steps of FormCreate that read the settings.
    void ReadTestFolder();
    void ReadSeriesTitlesAndColors();
    void ReadOperatingParameters();
    void ReadProgramSwitches();
    void ReadModeAndSeriesValues();
    void ReadChartSettings();
    void ReadRangeScaleDefaults();
    void FillCurveList();

    // Curve family and printing.
    void BindCurveEvents();
    void CopyPointsToSlot(int Slot);
    // Slots shown exactly when stored, the characteristic points shown, the shot trace following
    // "Schussbild"; the legend lists the shown series.
    void ShowSeriesAsStored();
    void RefreshLegend();
    void EndPrint();
    // Reports a test folder that could not be created.
    void ShowFolderError(const QString& Folder, const QString& Reason);
    // Gives the test a name if it has none and creates its folder; False after reporting a
    // folder that could not be created.
    bool MakeTestFolder(QString& Folder);
    // What a save writes, taken when it begins: the points of every stored curve in
    // curve-family mode, else of the characteristic points (slot 0), and the shots evaluated by
    // then.
    struct TCurveToSave {
        int Slot = 0;
        QVector<TCurvePoint> Points;
    };
    struct TSaveBegin {
        QVector<TCurveToSave> Curves;
        quint64 ShotsEvaluated = 0;
        // Curve-family mode: points on the chart that no stored curve holds, so no file either.
        bool PointsNotStored = false;
    };
    TSaveBegin BeginSave() const;
    // One curve's text file and image of the given points.
    TSaveResult WriteCurveCsv(int Slot, const QVector<TCurvePoint>& Points);
    TSaveResult WriteCurveImage(int Slot, const QVector<TCurvePoint>& Points);
    // Write for every curve of the save; stops at the first failure.
    TSaveResult SaveEveryCurve(const TSaveBegin& Begin,
                               TSaveResult (TFoTK470::*Write)(int, const QVector<TCurvePoint>&));
    // F3's files of a save begun before; sets `Saved` when they hold all that was measured.
    bool SaveAllKennlinienFrom(const TSaveBegin& Begin);
    // Counts every evaluated shot: a save covers the data only when none came while it ran.
    quint64 ShotsEvaluated = 0;
    // A point came since the characteristic points were last stored as a curve or cleared.
    bool PointsNotStored = false;
    QCPTextElement* ChartTitle = nullptr;

    // Steps of the exit that write the settings.
    void WriteExitSettings();
};

// The window object; null until the main routine creates it.
extern TFoTK470* FoTK470;
