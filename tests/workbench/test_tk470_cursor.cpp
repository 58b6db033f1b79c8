// The cursor tools (cross-hair, nearest-point mark and its line) belong to the screen: stored
// images and printed pages show the curves without them, the screen shows them again afterwards,
// and clearing the trajectory takes the mark and its line away with it.

#include "curve_fixture.h"
#include "typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolButton>

#include <functional>

namespace {

// The colour is written into the chart settings by openWithShot, and CursorTinted picks it out:
// for (0, 200, 200), green minus red is 200 and green minus blue is 0.
const QColor CursorColor(0, 200, 200);

// Every sample of the shot, and the sample the mouse is put near.
TSchuss MakeShot() {
    // The fourth sample, at index 3, is (6.0, 8.0), the pair SampleV and SampleI name; MPIndex is
    // set to that same index.
    TSchuss Shot;
    Shot.V = {0.5, 2.0, 4.0, 6.0, 8.0, 9.0};
    Shot.I = {1.0, 3.0, 6.0, 8.0, 5.0, 2.0};
    Shot.Count = static_cast<qint32>(Shot.V.size());
    Shot.MPIndex = 3;
    return Shot;
}
// moveMouseNearSample asserts that the window's cursor values equal these two exactly, so they
// must stay equal to a sample of MakeShot.
constexpr double SampleV = 6.0;
constexpr double SampleI = 8.0;
// The mouse stands this far from the sample: the cross-hair passes clear of the mark.
const QPoint MouseOffset(14, 12);

// The cursor colour, also where it is blended with the white of the plot area at the edges of
// thin or dotted lines: no other line of the chart is tinted that way.
bool CursorTinted(const QColor& Color) {
    // Example: halfway between the cursor colour and white gives about (127, 227, 227): green
    // minus red is 100 > 40 and green minus blue is 0 < 40, so it counts. Pure white gives 0 and
    // does not count.
    return Color.green() - Color.red() > 40 && std::abs(Color.green() - Color.blue()) < 40;
}

int CursorPixels(const QImage& Image, const QRect& Area) {
    // Converting to RGB32 first makes every pixel read the same way, whatever format grab() or the
    // loaded file produced.
    const QImage Plain = Image.convertToFormat(QImage::Format_RGB32);
    int Count = 0;
    // Clipping to the image lets a square near the chart's edge be passed without reading outside
    // the image.
    const QRect Inside = Area.intersected(Plain.rect());
    for (int Y = Inside.top(); Y <= Inside.bottom(); ++Y)
        for (int X = Inside.left(); X <= Inside.right(); ++X)
            Count += CursorTinted(Plain.pixelColor(X, Y)) ? 1 : 0;
    return Count;
}

// Pixels in which two images of the same size differ.
int DifferentPixels(const QImage& A, const QImage& B) {
    // A size mismatch counts every pixel of A, so differing sizes can never pass as zero
    // differences.
    if (A.size() != B.size())
        return A.width() * A.height();
    const QImage PlainA = A.convertToFormat(QImage::Format_RGB32);
    const QImage PlainB = B.convertToFormat(QImage::Format_RGB32);
    int Count = 0;
    for (int Y = 0; Y < PlainA.height(); ++Y)
        for (int X = 0; X < PlainA.width(); ++X)
            Count += PlainA.pixel(X, Y) != PlainB.pixel(X, Y) ? 1 : 0;
    return Count;
}

using testutil::PressKey;

// A printer whose page is painted into an image, so that the test sees what is printed.
class ImagePrinter : public QPrinter {
public:
    // Members are built in declaration order, Page first, so the image exists before the two
    // engines take references to it.
    explicit ImagePrinter(const QSize& PageSize)
        : Page(PageSize, QImage::Format_RGB32), Printing(Page), Painting(Page) {
        // Filling with white makes anything the chart does not paint compare equal to the blank
        // page in the printing test.
        Page.fill(Qt::white);
        setEngines(&Printing, &Painting);
    }
    QImage Page;

private:
    // Reports the page image's size and resolution to QPrinter and leaves every other job a no-op,
    // so a single page is all there is.
    class PrintEngine : public QPrintEngine {
    public:
        explicit PrintEngine(const QImage& Page) : Page(Page) {}
        void setProperty(PrintEnginePropertyKey, const QVariant&) override {}
        QVariant property(PrintEnginePropertyKey) const override { return {}; }
        bool newPage() override { return false; }
        bool abort() override { return false; }
        QPrinter::PrinterState printerState() const override { return QPrinter::Idle; }
        // Size, millimetres and dpi all come from the image, so QPrinter measures the page exactly
        // as the image is. A pixel ratio of 1 is reported both plain and in the fixed-point scaled
        // form, and any metric not listed here gives 0.
        int metric(QPaintDevice::PaintDeviceMetric Metric) const override {
            switch (Metric) {
            case QPaintDevice::PdmWidth:
                return Page.width();
            case QPaintDevice::PdmHeight:
                return Page.height();
            case QPaintDevice::PdmWidthMM:
                return Page.widthMM();
            case QPaintDevice::PdmHeightMM:
                return Page.heightMM();
            case QPaintDevice::PdmDpiX:
            case QPaintDevice::PdmPhysicalDpiX:
                return Page.logicalDpiX();
            case QPaintDevice::PdmDpiY:
            case QPaintDevice::PdmPhysicalDpiY:
                return Page.logicalDpiY();
            case QPaintDevice::PdmDepth:
                return Page.depth();
            case QPaintDevice::PdmNumColors:
                return Page.colorCount();
            case QPaintDevice::PdmDevicePixelRatio:
                return 1;
            case QPaintDevice::PdmDevicePixelRatioScaled:
                return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            default:
                return 0;
            }
        }

    private:
        // Refers to ImagePrinter::Page, which therefore has to outlive this engine.
        const QImage& Page;
    };

    // Hands every drawing on to a painter on the page.
    class PaintEngine : public QPaintEngine {
    public:
        // AllFeatures tells QPainter that the engine handles everything itself. Drawing calls that
        // are not overridden here pass through QPaintEngine's default implementations, which route
        // them on to drawPath or drawPolygon.
        explicit PaintEngine(QImage& Page) : QPaintEngine(AllFeatures), Page(Page) {}
        // Each begin of the printer's painter opens the inner painter on the image, and the
        // matching end closes it.
        bool begin(QPaintDevice*) override { return Painter.begin(&Page); }
        bool end() override { return Painter.end(); }
        Type type() const override { return User; }
        // Only the transform, render hints, pen and brush are carried over to the inner painter;
        // other state changes are not applied to it.
        void updateState(const QPaintEngineState& State) override {
            const DirtyFlags Dirty = State.state();
            if (Dirty.testFlag(DirtyTransform))
                Painter.setTransform(State.transform());
            if (Dirty.testFlag(DirtyHints))
                Painter.setRenderHints(State.renderHints());
            if (Dirty.testFlag(DirtyPen))
                Painter.setPen(State.pen());
            if (Dirty.testFlag(DirtyBrush))
                Painter.setBrush(State.brush());
        }
        void drawPixmap(const QRectF& Target, const QPixmap& Picture,
                        const QRectF& Source) override {
            Painter.drawPixmap(Target, Picture, Source);
        }
        void drawImage(const QRectF& Target, const QImage& Picture, const QRectF& Source,
                       Qt::ImageConversionFlags Flags) override {
            Painter.drawImage(Target, Picture, Source, Flags);
        }
        void drawPath(const QPainterPath& Path) override { Painter.drawPath(Path); }
        void drawPolygon(const QPointF* Points, int Count, PolygonDrawMode) override {
            Painter.drawPolygon(Points, Count);
        }

    private:
        QImage& Page;
        // This second painter is the one that really draws into the page image.
        QPainter Painter;
    };

    // Declared after Page, so both engines are built once the image already exists.
    PrintEngine Printing;
    PaintEngine Painting;
};

class CursorFixture : public CurveFixture {
protected:
    // The window with the Programm settings given, a shot drawn on axes up to 10 V and 10 A,
    // characteristic points, and the cursor ticked.
    TFoTK470& openWithShot(const QStringList& Programm) {
        // The Programm lines a case passes go first under their own section header, and the chart
        // settings follow them.
        QStringList Lines = QStringList{"[Programm]"} + Programm;
        Lines +=
            {"[Charteinstellungen]", "Schussanzeige_manuell=ja", "Schussanzeige_oc=ja",
             "Schussanzeige_tc=ja", "FarbeCursor=" + QString::number(ColorToSetting(CursorColor))};
        TFoTK470& W = open(Lines);
        // A fixed window size keeps the chart's pixel layout, and with it the pixel counts below,
        // the same on every run.
        W.resize(900, 700);
        W.show();
        // Events are processed so the window is laid out before the axes are changed and pixels
        // are mapped.
        QApplication::processEvents();
        W.Series.AxesDirty = false;
        W.ITracker->setValue(3);
        W.UTracker->setValue(3);
        // The cursor is switched on before the shot is drawn.
        W.usecursor->setChecked(true);
        W.DrawShot(MakeShot());
        addPoints({{1, 1}, {4, 3}, {7, 4}});
        QApplication::processEvents();
        // The test name "Mit" puts the saved files in the MIT folder; later the name "Ohne" sends
        // the reference into OHNE.
        W.editTestname->setText("Mit");
        return W;
    }

    // The pixel depends on the axis ranges, so a change of range moves it; the clearing test
    // checks that it stays put.
    QPoint samplePixel() const {
        return QPoint(qRound(window->XYChart->xAxis->coordToPixel(SampleV)),
                      qRound(window->XYChart->yAxis->coordToPixel(SampleI)));
    }

    // Moves the mouse over the chart near the sample, as the operator does.
    void moveMouseNearSample() {
        // The cross-hair lines sit 14 pixels right of the sample and 12 below it, both outside the
        // ±8 square that markOnScreen counts.
        const QPoint At = samplePixel() + MouseOffset;
        // A plain move with no button pressed, the same kind of event a hovering mouse sends.
        QMouseEvent Move(QEvent::MouseMove, At, window->XYChart->mapToGlobal(At), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window->XYChart, &Move);
        // Because this helper returns void, a failed ASSERT here ends only the helper; the test
        // goes on running after it.
        ASSERT_DOUBLE_EQ(window->CursorV, SampleV);
        ASSERT_DOUBLE_EQ(window->CursorI, SampleI);
    }

    // grab() renders the whole chart, cursor items included, so counts taken from it show what the
    // operator sees.
    QImage screen() const { return window->XYChart->grab().toImage(); }

    // The cross-hair's pixels on the screen.
    int crossHairOnScreen() const { return CursorPixels(screen(), window->XYChart->rect()); }

    // Pixels of the mark and of the start of its line on the screen: the square around the
    // sample, which the cross-hair does not cross.
    int markOnScreen() const {
        const QPoint At = samplePixel();
        // QRect(topLeft, bottomRight) includes both corners, so this covers 17 by 17 = 289 pixels
        // centred on the sample.
        return CursorPixels(screen(), QRect(At - QPoint(8, 8), At + QPoint(8, 8)));
    }

    // Searches the chart's children recursively by object name and returns null when nothing
    // matches.
    template <class Item> Item* item(const char* Name) const {
        return window->XYChart->findChild<Item*>(QString::fromLatin1(Name));
    }

    // The cursor items that are shown.
    QStringList shownItems() const {
        // Names come out in a fixed order and missing items are skipped, so comparing the result
        // with allItems checks both that each item exists and that it is visible.
        QStringList Shown;
        for (const char* Name :
             {"CursorHorizontal", "CursorVertical", "NearestMark", "NearestLine"})
            if (const QCPAbstractItem* Item = item<QCPAbstractItem>(Name); Item && Item->visible())
                Shown.append(QString::fromLatin1(Name));
        return Shown;
    }

    // Kept in the same order as the loop in shownItems, because the two lists are compared with
    // ==.
    const QStringList allItems{"CursorHorizontal", "CursorVertical", "NearestMark", "NearestLine"};
};

} // namespace

TEST_F(CursorFixture, StoredImagesShowNoCursorAndTheScreenKeepsIt) {
    struct Case {
        const char* Name;
        QStringList Programm;
        bool Family;
        int Key;
        int Slot;
        QString File; // below the test folder
    };
    // Insert runs store slot 1 with the answer "a", which gives the file "K01 (A)". F3 runs save
    // the single curve under the title "Punkte", which gives "PUNKTE".
    const Case Cases[] = {
        {"Insert stores the curve and its JPEG image",
         {"SpeichernSofort=true", "SpeichernalsJPG=true"},
         true,
         Qt::Key_Insert,
         1,
         "K01 (A).jpg"},
        {"Insert stores the curve and its BMP image",
         {"SpeichernSofort=true", "SpeichernalsJPG=false"},
         true,
         Qt::Key_Insert,
         1,
         "K01 (A).bmp"},
        {"F3 saves the single curve as JPEG",
         {"SpeichernalsJPG=true"},
         false,
         Qt::Key_F3,
         0,
         "PUNKTE.jpg"},
        {"F3 saves the single curve as BMP",
         {"SpeichernalsJPG=false"},
         false,
         Qt::Key_F3,
         0,
         "PUNKTE.bmp"},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        TFoTK470& W = openWithShot(Run.Programm);
        // Family decides between curve-family mode and single-curve mode for the key that is
        // pressed.
        W.KLSchar->setChecked(Run.Family);
        W.EditKennlinientitle->setText("Punkte");
        moveMouseNearSample();
        // The tools must be on the screen before saving; otherwise a clean image would prove
        // nothing.
        ASSERT_EQ(shownItems(), allItems);
        const int CrossHair = crossHairOnScreen();
        ASSERT_GT(CrossHair, 100) << "the cross-hair is on the screen";
        ASSERT_GT(markOnScreen(), 10) << "the mark is on the screen";

        // The answer to the slot dialog that Insert opens.
        slotAnswer = SlotAnswer{1, "a"};
        PressKey(W.XYChart, Run.Key);
        const QImage Image(testFolder("MIT") + u'/' + Run.File);
        ASSERT_FALSE(Image.isNull());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

        // The screen shows the tools as before.
        EXPECT_EQ(shownItems(), allItems);
        // An equal count shows that the cross-hair came back at the same place and in full after
        // the save.
        EXPECT_EQ(crossHairOnScreen(), CrossHair);
        EXPECT_GT(markOnScreen(), 10);

        // The image equals the one made with the cursor switched off.
        W.usecursor->setChecked(false);
        ASSERT_TRUE(shownItems().isEmpty());
        W.editTestname->setText("Ohne");
        // Slot 1 for family runs and 0 for single runs, so the file has the same name as in the
        // MIT folder.
        ASSERT_TRUE(W.SaveKennlinieImage(Run.Slot));
        const QImage Reference(testFolder("OHNE") + u'/' + Run.File);
        ASSERT_FALSE(Reference.isNull());
        EXPECT_EQ(Image.size(), Reference.size());
        // Even for JPEG, identical pixels give identical files, so zero differences means the
        // cursor was left out of the saved image.
        EXPECT_EQ(DifferentPixels(Image, Reference), 0);
        // The tint check is made only on BMP, which keeps its pixels unchanged; a JPEG is compared
        // only with its reference.
        if (Run.File.endsWith(".bmp")) {
            EXPECT_EQ(CursorPixels(Image, Image.rect()), 0);
        }
    }
}

TEST_F(CursorFixture, PrintedPageShowsNoCursorAndTheScreenKeepsIt) {
    TFoTK470& W = openWithShot({"Kommentareingeben=false"});
    // Stores the characteristic points as curve 1 titled "a", so the printout has a stored curve
    // to show.
    store(1, "a");
    const QSize PageSize(1100, 800);
    const auto PrintedPage = [&W, PageSize] {
        // F4 opens the print preview. The chart is then printed into an ImagePrinter, and the
        // preview is rejected so that the next call starts fresh.
        PressKey(W.XYChart, Qt::Key_F4);
        // EXPECT rather than ASSERT, because the lambda has to return an image.
        EXPECT_NE(W.PrintPreview, nullptr);
        ImagePrinter Printer(PageSize);
        W.PrintChart(&Printer);
        if (W.PrintPreview != nullptr)
            W.PrintPreview->reject();
        return Printer.Page;
    };

    moveMouseNearSample();
    ASSERT_EQ(shownItems(), allItems);
    const int CrossHair = crossHairOnScreen();
    ASSERT_GT(CrossHair, 100);
    const QImage WithCursor = PrintedPage();
    EXPECT_EQ(shownItems(), allItems);
    EXPECT_EQ(crossHairOnScreen(), CrossHair);
    EXPECT_GT(markOnScreen(), 10);

    W.usecursor->setChecked(false);
    const QImage Reference = PrintedPage();
    QImage Blank(PageSize, QImage::Format_RGB32);
    Blank.fill(Qt::white);
    // More than 1000 differing pixels prove the chart was printed, so the equality below cannot be
    // two blank pages.
    EXPECT_GT(DifferentPixels(Reference, Blank), 1000) << "the chart is printed";
    EXPECT_EQ(DifferentPixels(WithCursor, Reference), 0);
}

TEST_F(CursorFixture, ClearingTheTrajectoryTakesTheMarkAndItsLineAway) {
    struct Case {
        const char* Name;
        std::function<void(TFoTK470&)> Clear;
    };
    const Case Cases[] = {
        {"Ctrl+Del", [](TFoTK470& W) { PressKey(W.XYChart, Qt::Key_Delete, Qt::ControlModifier); }},
        {"neu", [](TFoTK470& W) { W.NeueMessreihe->click(); }},
        {"Kennlinie löschen", [](TFoTK470& W) { W.Kennlinie1->trigger(); }},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        // No extra Programm settings are given here; the shot, points and cursor come from
        // openWithShot.
        TFoTK470& W = openWithShot({});
        store(1, "a");
        moveMouseNearSample();
        ASSERT_EQ(shownItems(), allItems);
        // Remembered so that the mark square checked after clearing is the same one as before.
        const QPoint Sample = samplePixel();
        ASSERT_GT(markOnScreen(), 10);

        Run.Clear(W);
        QApplication::processEvents();
        // Each way of clearing must empty the shot's trajectory.
        ASSERT_EQ(W.SerieSchuss->Count(), 0);
        EXPECT_FALSE(shownItems().contains("NearestMark"));
        EXPECT_FALSE(shownItems().contains("NearestLine"));
        // The axes did not move, so a zero count below means the mark is gone and not somewhere
        // else.
        ASSERT_EQ(samplePixel(), Sample);
        // The cross-hair stays outside the square, so any tinted pixel left there would belong to
        // the mark or its line.
        EXPECT_EQ(markOnScreen(), 0);
    }
}
