// A curve family measured on the virtual bench: two output characteristics at different gate
// voltages stored as curves 1 and 2, saved with F3 as text files and images, and printed from the
// print preview into a PDF file.

#include "bench_window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <deque>
#include <tuple>

#include "answer_queue.h"
#include "qnlib_str.h"
#include "tk470_widgets.h"
#include "typing.h"
#include "ufotrace.h"

namespace {

using benchwindow::SeriesMs;
using benchwindow::waitFor;

constexpr double FirstGateVoltage = 15.0;
constexpr double SecondGateVoltage = 9.0;
constexpr int PointsPerCurve = 3;
// Colours the operator gave the two curves, far from the chart's own colours.
const QColor FirstCurveColor(255, 0, 255);
const QColor SecondCurveColor(0, 0, 255);
constexpr int CurvePenWidth = 4;
constexpr int ModalPollMs = 20;

struct Point {
    double X;
    double Y;
};

QVector<Point> PointsOf(const QCPCurve* Series) {
    QVector<Point> Result;
    for (auto Item = Series->data()->constBegin(); Item != Series->data()->constEnd(); ++Item)
        Result.append({Item->key, Item->value});
    return Result;
}

// The text a curve file must hold for the points, put together here from Qt's fixed-point
// formatting: three decimals, "," and ";", CR LF after every line, single-byte characters.
QByteArray ExpectedFile(const QVector<Point>& Points) {
    QString Text;
    for (const Point& P : Points)
        Text += QString::number(P.X, 'f', 3).replace(u'.', u',') + u';' +
                QString::number(P.Y, 'f', 3).replace(u'.', u',') + QStringLiteral("\r\n");
    return Text.toLatin1();
}

// Pixels within Tolerance of Color in every channel: JPEG and scaling blur the exact colours.
int PixelsNear(const QImage& Image, const QColor& Color, int Tolerance = 60) {
    const QImage Plain = Image.convertToFormat(QImage::Format_RGB32);
    int Count = 0;
    for (int Y = 0; Y < Plain.height(); ++Y) {
        const auto* Line = reinterpret_cast<const QRgb*>(Plain.constScanLine(Y));
        for (int X = 0; X < Plain.width(); ++X)
            Count += std::abs(qRed(Line[X]) - Color.red()) <= Tolerance &&
                             std::abs(qGreen(Line[X]) - Color.green()) <= Tolerance &&
                             std::abs(qBlue(Line[X]) - Color.blue()) <= Tolerance
                         ? 1
                         : 0;
    }
    return Count;
}

using testutil::PressKey;

// The JPEG pictures a PDF file embeds, decoded.
QVector<QImage> JpegImagesIn(const QByteArray& Pdf) {
    QVector<QImage> Images;
    qsizetype From = 0;
    while ((From = Pdf.indexOf("/DCTDecode", From)) >= 0) {
        const qsizetype Begin = Pdf.indexOf("stream", From);
        const qsizetype End = Pdf.indexOf("endstream", Begin);
        if (Begin < 0 || End < 0)
            break;
        qsizetype DataStart = Begin + int(sizeof("stream")) - 1;
        while (DataStart < End && (Pdf[DataStart] == '\r' || Pdf[DataStart] == '\n'))
            ++DataStart;
        Images.append(QImage::fromData(Pdf.mid(DataStart, End - DataStart), "JPEG"));
        From = End;
    }
    return Images;
}

// Runs Action, which opens a modal dialog of type Dialog; once the dialog is shown, Inspect sees
// it and the dialog is accepted. False when no such dialog came up; any other modal window that
// stays open too long is closed, so the test fails instead of hanging.
template <class Dialog>
bool acceptingModal(const std::function<void()>& Action,
                    const std::function<void(Dialog&)>& Inspect = {}) {
    bool Seen = false;
    QElapsedTimer Clock;
    Clock.start();
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        QWidget* Modal = QApplication::activeModalWidget();
        auto* Shown = qobject_cast<Dialog*>(Modal);
        if (Shown == nullptr || !Shown->isVisible()) {
            if (Modal != nullptr && Clock.elapsed() > benchwindow::StartMs)
                Modal->close();
            return;
        }
        Seen = true;
        if (Inspect)
            Inspect(*Shown);
        Shown->accept();
    });
    Poll.start(ModalPollMs);
    Action();
    return Seen;
}

class CurvesOnBench : public benchwindow::BenchWindowTest {
protected:
    void SetUp() override {
        BenchWindowTest::SetUp();
        // The number formats the start-up gives the program on a fresh settings file.
        saved = {DecimalSeparator, ListSeparator, CsvExtension};
        DecimalSeparator = u',';
        ListSeparator = u';';
        CsvExtension = QStringLiteral(".csv");
    }

    void startFamily() {
        start({},
              {QStringLiteral("Betriebsart=1"),
               QStringLiteral("Gatespannung=") +
                   QString::number(FirstGateVoltage).replace(u'.', u','),
               QStringLiteral("Automatik_StartWert=100"), QStringLiteral("Automatik_IncWert=100"),
               QStringLiteral("Automatik_MaxStrom=") + QString::number(100 * PointsPerCurve),
               QStringLiteral("Automatik_autoinc=ja")});
        // The operator's choices in the window and its setup: curve family, points cleared at
        // every start, files written only on F3, JPEG images and a print title.
        window->KLSchar->setChecked(true);
        window->loeschenbeimstart->setChecked(true);
        window->SpeichernSofort = false;
        window->SpeichernalsJPG = true;
        window->Kommentareingeben = true;
        TFoTK470::TOperatorPrompts& Prompts = window->Prompts;
        Prompts.AskYesNo = [this](const QString& Text) {
            return AnswerFromQueue(questions, answers, Text);
        };
        Prompts.InputText = [this](const QString& Prompt, QString& Value) {
            inputs.append(Prompt);
            Value = PrintTitle;
            return true;
        };
        Prompts.ShowInfoMessage = [this](const QString& Text) { infos.append(Text); };
        Prompts.ShowErrorMessage = [this](const QString& Text) { errors.append(Text); };
        trace = std::make_unique<TFoTrace>();
    }

    void TearDown() override {
        BenchWindowTest::TearDown();
        trace.reset();
        DecimalSeparator = std::get<0>(saved);
        ListSeparator = std::get<1>(saved);
        CsvExtension = std::get<2>(saved);
    }

    // Presses Insert; the operator takes what the curve-slot dialog proposes with OK.
    void storeAsProposed() {
        EXPECT_TRUE(acceptingModal<TFoTrace>([this] { PressKey(window.get(), Qt::Key_Insert); },
                                             [this](TFoTrace& Dialog) {
                                                 proposals.append({Dialog.edittracenr->value(),
                                                                   Dialog.edittracename->text(),
                                                                   Dialog.Label1->text()});
                                             }));
    }

    // Runs one output characteristic at the gate voltage and returns its points.
    QVector<Point> measure(double GateVoltage) {
        window->EditGateSpannung->setValue(GateVoltage);
        const qsizetype Pulses = bench->logEntries(QStringLiteral("PULSE")).size();
        window->StartStopSeries();
        const bool Over =
            waitFor([this] { return seriesOver() && points() == PointsPerCurve; }, SeriesMs);
        EXPECT_TRUE(Over) << points() << " points; " << messages.join(" | ").toStdString();
        EXPECT_EQ(bench->logEntries(QStringLiteral("PULSE")).size(), Pulses + PointsPerCurve);
        return PointsOf(window->SerieKennwerte);
    }

    struct Proposal {
        int Nr;
        QString Title;
        QString Notice;
    };
    const QString PrintTitle = QStringLiteral("Familie auf dem Prüfstand");
    QVector<Proposal> proposals;
    std::unique_ptr<TFoTrace> trace;
    std::tuple<QChar, QChar, QString> saved;
    std::deque<bool> answers; // empty: Yes
    QStringList inputs;
    QStringList infos;
    QStringList errors;
};

} // namespace

TEST_F(CurvesOnBench, TwoStoredCharacteristicsGiveTwoFilesAndTwoImagesAndPrintToPdf) {
    startFamily();
    ASSERT_TRUE(window->KLSchar->isChecked());
    window->ChartSeries(2)->setPen(QPen(FirstCurveColor, CurvePenWidth));
    window->ChartSeries(3)->setPen(QPen(SecondCurveColor, CurvePenWidth));

    // Curve 1 at the first gate voltage, stored with the key Insert.
    const QVector<Point> First = measure(FirstGateVoltage);
    ASSERT_EQ(First.size(), PointsPerCurve);
    storeAsProposed();
    ASSERT_EQ(proposals.size(), 1);
    EXPECT_EQ(proposals[0].Nr, 1);
    EXPECT_EQ(proposals[0].Notice, "");
    EXPECT_EQ(proposals[0].Title, "Ugate = " + window->EditGateSpannung->text() + " V");
    const QString FirstTitle = proposals[0].Title;

    // Curve 2 at the second: the start clears the characteristic points of curve 1.
    const QVector<Point> Second = measure(SecondGateVoltage);
    ASSERT_EQ(Second.size(), PointsPerCurve);
    storeAsProposed();
    ASSERT_EQ(proposals.size(), 2);
    EXPECT_EQ(proposals[1].Nr, 2);
    EXPECT_EQ(proposals[1].Notice, "");
    EXPECT_EQ(proposals[1].Title, "Ugate = " + window->EditGateSpannung->text() + " V");
    EXPECT_NE(proposals[1].Title, FirstTitle);
    EXPECT_EQ(window->UsedCurves.to_ulong(), (1u << 1) | (1u << 2));

    // Each curve lies on the bench's transistor at its own gate voltage.
    for (int Index = 0; Index < PointsPerCurve; ++Index) {
        EXPECT_NEAR(First[Index].X, igbtVce(model, First[Index].Y, FirstGateVoltage), 0.05);
        EXPECT_NEAR(Second[Index].X, igbtVce(model, Second[Index].Y, SecondGateVoltage), 0.05);
        // At the same current the lower gate voltage needs clearly more voltage.
        EXPECT_GT(Second[Index].X, First[Index].X + 0.1) << Index;
    }
    // The slots hold the series' points (sorted by voltage, which they already are).
    const QVector<Point> Slot1 = PointsOf(window->ChartSeries(2));
    const QVector<Point> Slot2 = PointsOf(window->ChartSeries(3));
    ASSERT_EQ(Slot1.size(), PointsPerCurve);
    ASSERT_EQ(Slot2.size(), PointsPerCurve);
    for (int Index = 0; Index < PointsPerCurve; ++Index) {
        EXPECT_EQ(Slot1[Index].X, First[Index].X);
        EXPECT_EQ(Slot1[Index].Y, First[Index].Y);
        EXPECT_EQ(Slot2[Index].X, Second[Index].X);
        EXPECT_EQ(Slot2[Index].Y, Second[Index].Y);
    }

    // F3 writes both curves without any question and without remembering the folder.
    // The measured curves are not saved yet: "neu" asks before it empties the family, although
    // no trajectory is drawn with the default display settings.
    EXPECT_FALSE(window->Saved);
    EXPECT_FALSE(window->ShotShown);
    answers = {false};
    window->NeueMessreihe->click();
    EXPECT_EQ(questions, QStringList({"Alle Daten löschen ?"}));
    EXPECT_EQ(window->UsedCurves.count(), 2u);
    questions.clear();

    window->editTestname->setText(QStringLiteral("Prüfstand 1"));
    const auto LastPath = onDisk("Programm", "LetzterVersuchsPfad");
    const auto LastNr = onDisk("Programm", "LetzteVersuchsNr");
    PressKey(window.get(), Qt::Key_F3);
    EXPECT_TRUE(window->Saved);
    EXPECT_TRUE(questions.isEmpty()) << questions.join(" | ").toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
    EXPECT_EQ(onDisk("Programm", "LetzterVersuchsPfad"), LastPath);
    EXPECT_EQ(onDisk("Programm", "LetzteVersuchsNr"), LastNr);
    const QString Folder = DataPath + QStringLiteral("/PRUEFSTAND1");
    const QString Name1 = "K01 (" + MakeKeyName(FirstTitle) + ")";
    const QString Name2 = "K02 (" + MakeKeyName(proposals[1].Title) + ")";
    EXPECT_EQ(Name1, "K01 (UGATE15V)");
    EXPECT_EQ(Name2, "K02 (UGATE9V)");
    EXPECT_EQ(QDir(Folder).entryList(QDir::Files, QDir::Name),
              QStringList({Name1 + ".csv", Name1 + ".jpg", Name2 + ".csv", Name2 + ".jpg"}));
    EXPECT_EQ(testutil::readBytes(Folder + "/" + Name1 + ".csv"), ExpectedFile(Slot1));
    EXPECT_EQ(testutil::readBytes(Folder + "/" + Name2 + ".csv"), ExpectedFile(Slot2));

    // Each image is an 800 x 600 JPEG of its own curve only.
    struct ImageCase {
        QString Name;
        QColor Own;
        QColor Other;
    };
    for (const ImageCase& Run : {ImageCase{Name1, FirstCurveColor, SecondCurveColor},
                                 ImageCase{Name2, SecondCurveColor, FirstCurveColor}}) {
        SCOPED_TRACE(Run.Name.toStdString());
        QImageReader Reader(Folder + "/" + Run.Name + ".jpg");
        EXPECT_EQ(Reader.format(), "jpeg");
        EXPECT_EQ(Reader.size(), QSize(800, 600));
        const QImage Image = Reader.read();
        ASSERT_FALSE(Image.isNull()) << Reader.errorString().toStdString();
        EXPECT_GT(PixelsNear(Image, Run.Own), 40);
        EXPECT_LT(PixelsNear(Image, Run.Other), 10);
    }
    // The chart shows both curves again.
    EXPECT_TRUE(window->ChartSeries(2)->visible());
    EXPECT_TRUE(window->ChartSeries(3)->visible());

    // F4, then the preview's own print button, with the printer set to a PDF file.
    PressKey(window.get(), Qt::Key_F4);
    EXPECT_EQ(inputs, QStringList({"Titel für Ausdruck"}));
    QPointer<QPrintPreviewDialog> Preview = window->PrintPreview;
    ASSERT_NE(Preview, nullptr);
    ASSERT_TRUE(waitFor([&] { return Preview->isVisible(); }, benchwindow::StartMs));
    const QString PdfName = dir.filePath(QStringLiteral("familie.pdf"));
    Preview->printer()->setOutputFormat(QPrinter::PdfFormat);
    Preview->printer()->setOutputFileName(PdfName);
    QAction* Print = nullptr;
    const QString PrintText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* Action : Preview->findChildren<QAction*>())
        if (Action->text() == PrintText)
            Print = Action;
    ASSERT_NE(Print, nullptr);
    // The print button asks for the printer in a modal dialog of its own: take its choice.
    EXPECT_TRUE(acceptingModal<QPrintDialog>([Print] { Print->trigger(); }));
    ASSERT_TRUE(
        waitFor([&] { return Preview.isNull() || !Preview->isVisible(); }, benchwindow::StartMs));
    EXPECT_TRUE(window->PrintPreview.isNull());

    const QByteArray Pdf = testutil::readBytes(PdfName);
    ASSERT_TRUE(Pdf.startsWith("%PDF")) << Pdf.left(20).toStdString();
    // One landscape page.
    static const QRegularExpression PageObject(QStringLiteral("/Type\\s*/Page[^s]"));
    EXPECT_EQ(QString::fromLatin1(Pdf).count(PageObject), 1);
    static const QRegularExpression MediaBox(
        QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    const QRegularExpressionMatch Box = MediaBox.match(QString::fromLatin1(Pdf));
    ASSERT_TRUE(Box.hasMatch());
    EXPECT_GT(Box.captured(1).toDouble(), Box.captured(2).toDouble());
    // The page's picture is the chart with both curves.
    const QVector<QImage> Pictures = JpegImagesIn(Pdf);
    ASSERT_EQ(Pictures.size(), 1);
    EXPECT_GT(PixelsNear(Pictures[0], FirstCurveColor), 100);
    EXPECT_GT(PixelsNear(Pictures[0], SecondCurveColor), 100);

    // Where poppler is at hand, the page as a viewer shows it.
    const QString Pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (!Pdftoppm.isEmpty()) {
        QProcess Render;
        const QString Prefix = dir.filePath(QStringLiteral("seite"));
        Render.start(Pdftoppm, {"-r", "50", "-png", "-singlefile", PdfName, Prefix});
        ASSERT_TRUE(Render.waitForFinished(60000));
        const QImage Page(Prefix + ".png");
        ASSERT_FALSE(Page.isNull());
        EXPECT_GT(Page.width(), Page.height());
        EXPECT_GT(PixelsNear(Page, FirstCurveColor), 20);
        EXPECT_GT(PixelsNear(Page, SecondCurveColor), 20);
    }
    // The chart is back as it was before printing.
    EXPECT_FALSE(window->XYChart->legend->visible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
    EXPECT_TRUE(infos.isEmpty()) << infos.join(" | ").toStdString();

    // Saved: "neu" starts the next family without a question and with an empty test name.
    window->NeueMessreihe->click();
    EXPECT_TRUE(questions.isEmpty()) << questions.join(" | ").toStdString();
    EXPECT_TRUE(window->UsedCurves.none());
    EXPECT_EQ(window->editTestname->text(), "");
    EXPECT_TRUE(window->ChartSeries(2)->data()->isEmpty());
}
