// Printing the curve family: the print title, what the chart shows while the preview is open, the
// chart as it was once the preview closes, and a print into a PDF file that replaces an existing
// one only when it is whole.

#include "curve_fixture.h"

#include <QCheckBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "childrun.h"
#include "safesave.h"
#include "safesave_syscalls.h"

namespace {

// The texts of the text elements in the chart's layout.
QStringList TitleTexts(QCustomPlot* Chart) {
    QStringList Texts;
    for (QCPLayoutElement* Element : Chart->plotLayout()->elements(true))
        if (auto* Text = qobject_cast<QCPTextElement*>(Element))
            Texts.append(Text->text());
    return Texts;
}

QStringList FilesIn(const QString& Folder) {
    return QDir(Folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// A PDF file as an earlier print left it.
const QByteArray OldPdf = "%PDF-1.4\n% alter Ausdruck\ntrailer\n<< >>\n%%EOF\n";
const QString PrintFailed = QStringLiteral("Ausdruck konnte nicht gespeichert werden");

// Prints into PDF files with the window's stored curve, its temporary folder of its own, and the
// failed saves' reports recorded.
class PdfPrintFixture : public CurveFixture {
protected:
    void SetUp() override {
        CurveFixture::SetUp();
        tempFolder = dir.filePath("tmp");
        ASSERT_TRUE(QDir().mkpath(tempFolder));
        savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tempFolder));
        previousReport = SetSaveFailureHandler(
            [this](const TSaveFailure& Failure) { reports.append(SaveFailureText(Failure)); });
        pdfFolder = dir.filePath("Ausdrucke");
        ASSERT_TRUE(QDir().mkpath(pdfFolder));
        open({"[Programm]", "Kommentareingeben=false"});
        addPoints({{1, 1}, {2, 3}});
        store(0, "a");
    }

    void TearDown() override {
        SetSaveFailureHandler(previousReport);
        qputenv("TMPDIR", savedTemp);
        CurveFixture::TearDown();
    }

    // The print the preview's print button makes with a printer set to a PDF file.
    void printInto(const QString& FileName) {
        QPrinter Printer(QPrinter::HighResolution);
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(FileName);
        window->PrintChart(&Printer);
        // The printer still names the operator's file for the next print.
        EXPECT_EQ(Printer.outputFileName(), FileName);
    }

    QString tempFolder;
    QString pdfFolder;
    QStringList reports;

private:
    QByteArray savedTemp;
    SaveFailureHandler previousReport;
};

// A folder of PDF files that refuses new files while the PDF in it may be written: as root, a
// child running as "nobody" prints over a PDF "nobody" owns in a folder root owns; otherwise the
// folder's write permission is taken away. The temporary folder lies where that child may write.
class RefusingPdfFolder : public PdfPrintFixture {
protected:
    void SetUp() override {
        // A memory file system where there is one, reachable for the unprivileged child.
        const QString Memory = QStringLiteral("/dev/shm");
        shared = std::make_unique<QTemporaryDir>(QFileInfo(Memory).isWritable()
                                                     ? Memory + "/tk470-XXXXXX"
                                                     : QDir::tempPath() + "/tk470-XXXXXX");
        ASSERT_TRUE(shared->isValid());
        ASSERT_TRUE(testutil::OpenToOthers(shared->path()));
        PdfPrintFixture::SetUp();
        if (HasFatalFailure())
            return;
        pdfFolder = shared->filePath("Ausdrucke");
        ASSERT_TRUE(QDir().mkpath(pdfFolder));
        ASSERT_TRUE(testutil::OpenToOthers(pdfFolder));
        tempFolder = shared->filePath("tmp");
        ASSERT_TRUE(QDir().mkpath(tempFolder));
        ASSERT_EQ(::chmod(QFile::encodeName(tempFolder).constData(), 01777), 0);
        qputenv("TMPDIR", QFile::encodeName(tempFolder));
    }

    void TearDown() override {
        ::chmod(QFile::encodeName(pdfFolder).constData(), 0755);
        PdfPrintFixture::TearDown();
        shared.reset();
    }

    // Writes the old PDF and takes the folder's permission to create files away.
    void seed(const QString& FileName, const QByteArray& Bytes) {
        ASSERT_EQ(::chmod(QFile::encodeName(pdfFolder).constData(), 0755), 0);
        ASSERT_TRUE(testutil::writeBytes(FileName, Bytes));
        ASSERT_TRUE(QFile::setPermissions(FileName, QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ReadGroup | QFile::ReadOther));
        if (testutil::RunningAsRoot())
            ASSERT_EQ(::chown(QFile::encodeName(FileName).constData(), testutil::UnprivilegedId,
                              testutil::UnprivilegedId),
                      0);
        else
            ASSERT_EQ(::chmod(QFile::encodeName(pdfFolder).constData(), 0555), 0);
    }

    // The child reports this when it cannot reach the PDF at all.
    static constexpr const char* Unreachable = "unreachable";

    std::unique_ptr<QTemporaryDir> shared;
};

// The writer's calls on a disk without a free block, the private temporary folder lying on
// another: a file cannot grow, while what it holds may still be written over.
TSaveSystemCalls FullDiskCalls() {
    TSaveSystemCalls Calls = SaveSystemCalls();
    Calls.Fallocate = [](int, off_t, off_t) { return ENOSPC; };
    Calls.Pwrite = [Write = Calls.Pwrite](int Fd, const void* Data, size_t Size, off_t Offset) {
        struct stat Info {};
        if (::fstat(Fd, &Info) != 0)
            return ssize_t(-1);
        const off_t Room = std::max<off_t>(0, Info.st_size - Offset);
        if (Room == 0) {
            errno = ENOSPC;
            return ssize_t(-1);
        }
        return Write(Fd, Data, std::min(Size, size_t(Room)), Offset);
    };
    return Calls;
}

} // namespace

TEST_F(CurveFixture, PrintShowsTitleLegendAndStoredCurvesUntilThePreviewCloses) {
    TFoTK470& W = open({"[Programm]", "Kommentareingeben=true"});
    addPoints({{1, 1}});
    store(0, "a");
    store(0, "b");
    W.EditKennlinienNr->setValue(2);
    W.Datenloeschen->click();
    W.ChartListBox1->item(1)->setCheckState(Qt::Unchecked); // hidden by the operator
    printTitle = "Probe 7";
    W.PrintKennlinien();
    EXPECT_EQ(inputs, QStringList({"Titel für Ausdruck"}));
    ASSERT_NE(W.PrintPreview, nullptr);
    EXPECT_TRUE(W.PrintPreview->isVisible());
    EXPECT_EQ(W.PrintPreview->windowTitle(), "Druckvorschau - Durchlasskennlinie");
    EXPECT_EQ(TitleTexts(W.XYChart), QStringList({"Probe 7"}));
    EXPECT_TRUE(W.XYChart->legend->visible());
    EXPECT_FALSE(W.SerieSchuss->visible());
    EXPECT_TRUE(W.SerieKennwerte->visible());
    EXPECT_TRUE(W.ChartSeries(2)->visible());
    EXPECT_FALSE(W.ChartSeries(3)->visible());
    // The legend lists the shown series.
    EXPECT_EQ(W.XYChart->legend->itemCount(), 2);

    W.PrintPreview->reject();
    EXPECT_EQ(W.PrintPreview, nullptr);
    EXPECT_TRUE(TitleTexts(W.XYChart).isEmpty());
    EXPECT_EQ(W.XYChart->plotLayout()->rowCount(), 1);
    EXPECT_FALSE(W.XYChart->legend->visible());
    EXPECT_TRUE(W.SerieSchuss->visible());
}

TEST_F(CurveFixture, CancelledPrintTitlePrintsNothing) {
    TFoTK470& W = open({"[Programm]", "Kommentareingeben=true"});
    W.Schussbild->setChecked(false);
    W.PrintKennlinien();
    EXPECT_EQ(inputs.size(), 1);
    EXPECT_EQ(W.PrintPreview, nullptr);
    EXPECT_TRUE(TitleTexts(W.XYChart).isEmpty());
    EXPECT_FALSE(W.XYChart->legend->visible());
    EXPECT_FALSE(W.SerieSchuss->visible());
}

TEST_F(CurveFixture, WithoutCommentsThePreviewOpensAtOnceWithoutTitle) {
    TFoTK470& W = open({"[Programm]", "Kommentareingeben=false"});
    W.printallBtn->click();
    EXPECT_TRUE(inputs.isEmpty());
    ASSERT_NE(W.PrintPreview, nullptr);
    EXPECT_TRUE(TitleTexts(W.XYChart).isEmpty());
    // A second F4 brings the open preview to the front instead of a second one.
    QPrintPreviewDialog* First = W.PrintPreview;
    W.PrintKennlinien();
    EXPECT_EQ(W.PrintPreview, First);
    W.PrintPreview->reject();
    EXPECT_FALSE(W.XYChart->legend->visible());
}

// The preview opens on a landscape page and its toolbar shows landscape; its orientation buttons
// then turn the page.
TEST_F(CurveFixture, PreviewToolbarShowsThePagesOrientationAndItsButtonsTurnThePage) {
    TFoTK470& W = open({"[Programm]", "Kommentareingeben=false"});
    W.printallBtn->click();
    ASSERT_NE(W.PrintPreview, nullptr);
    auto* Bar = W.PrintPreview->findChild<QToolBar*>();
    auto* Pages = W.PrintPreview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(Bar, nullptr);
    ASSERT_NE(Pages, nullptr);
    const auto ButtonOf = [Bar](const char* Text) -> QAction* {
        const QString Shown = QCoreApplication::translate("QPrintPreviewDialog", Text);
        for (QAction* Action : Bar->actions())
            if (Action->text() == Shown)
                return Action;
        return nullptr;
    };
    QAction* Portrait = ButtonOf("Portrait");
    QAction* Landscape = ButtonOf("Landscape");
    ASSERT_NE(Portrait, nullptr);
    ASSERT_NE(Landscape, nullptr);
    EXPECT_EQ(W.PrintPreview->printer()->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(Pages->orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(Landscape->isChecked());
    EXPECT_FALSE(Portrait->isChecked());
    struct Click {
        QAction* Button;
        QPageLayout::Orientation Page;
    };
    for (const Click& Run :
         {Click{Portrait, QPageLayout::Portrait}, Click{Landscape, QPageLayout::Landscape}}) {
        SCOPED_TRACE(Run.Button->text().toStdString());
        auto* Button = qobject_cast<QToolButton*>(Bar->widgetForAction(Run.Button));
        ASSERT_NE(Button, nullptr);
        Button->click();
        EXPECT_TRUE(Run.Button->isChecked());
        EXPECT_EQ(Pages->orientation(), Run.Page);
        EXPECT_EQ(W.PrintPreview->printer()->pageLayout().orientation(), Run.Page);
    }
    W.PrintPreview->reject();
}

TEST_F(CurveFixture, ChartPrintsIntoAPdfFile) {
    TFoTK470& W = open({"[Programm]", "Kommentareingeben=false"});
    addPoints({{1, 1}, {2, 3}});
    store(0, "a");
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    const QString FileName = dir.filePath("family.pdf");
    Printer.setOutputFileName(FileName);
    W.PrintChart(&Printer);
    EXPECT_TRUE(testutil::readBytes(FileName).startsWith("%PDF"));
    EXPECT_GT(QFileInfo(FileName).size(), 1000);
}

TEST_F(PdfPrintFixture, PrintReplacesAnExistingPdfWithAWholeOneAndLeavesNoTemporaryFile) {
    const QString FileName = pdfFolder + "/familie.pdf";
    ASSERT_TRUE(testutil::writeBytes(FileName, OldPdf));
    ASSERT_TRUE(
        QFile::setPermissions(FileName, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    printInto(FileName);
    const QByteArray Pdf = testutil::readBytes(FileName);
    EXPECT_TRUE(Pdf.startsWith("%PDF-")) << Pdf.left(20).toStdString();
    EXPECT_TRUE(Pdf.trimmed().endsWith("%%EOF")) << Pdf.right(20).toStdString();
    EXPECT_GT(Pdf.size(), 1000);
    EXPECT_EQ(FilesIn(pdfFolder), QStringList({"familie.pdf"}));
    EXPECT_EQ(FilesIn(tempFolder), QStringList());
    struct stat Info {};
    ASSERT_EQ(::stat(QFile::encodeName(FileName).constData(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0640u);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(" | ").toStdString();
}

TEST_F(PdfPrintFixture, FailedPrintKeepsTheOldPdfWholeAndIsReportedOncePerPrint) {
    // The size of the new PDF, to cut it off in its middle and just before its end.
    const QString Probe = dir.filePath("probe.pdf");
    printInto(Probe);
    const qint64 Size = QFileInfo(Probe).size();
    ASSERT_GT(Size, 1000);
    struct Case {
        std::string Name;
        std::optional<qint64> FileSizeLimit; // the disk is full beyond it
        bool FolderInPlace;                  // a folder in the place of the file
        QString Cause;
    };
    const Case Cases[] = {
        {"full disk, nothing fits", 0, false, {}},
        {"full disk, half the PDF fits", Size / 2, false, {}},
        {"full disk, all but the PDF's end fits", Size - 64, false, {}},
        {"a folder in the place of the file", std::nullopt, true, "Ordner statt Datei"},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        const QString FileName = pdfFolder + "/familie.pdf";
        QFile::remove(FileName);
        ASSERT_TRUE(QDir(FileName).removeRecursively());
        if (Run.FolderInPlace)
            ASSERT_TRUE(QDir().mkpath(FileName + "/Inhalt"));
        else
            ASSERT_TRUE(testutil::writeBytes(FileName, OldPdf));
        reports.clear();
        QString Error;
        // Two prints: the second one's failure is told again.
        const auto Reports = testutil::RunInChild(
            {Run.FileSizeLimit, false},
            [&] {
                printInto(FileName);
                QStringList Out = reports;
                Out.append("--");
                printInto(FileName);
                return Out + reports.mid(Out.size() - 1);
            },
            &Error);
        ASSERT_TRUE(Reports) << Error.toStdString();
        const QString Report = SaveFailureText({FileName, PrintFailed, Run.Cause});
        EXPECT_EQ(Reports->join('\n').toStdString(),
                  QStringList({Report, "--", Report}).join('\n').toStdString());
        if (Run.FolderInPlace)
            EXPECT_EQ(FilesIn(FileName), QStringList({"Inhalt"}));
        else
            EXPECT_EQ(testutil::readBytes(FileName), OldPdf);
        EXPECT_EQ(FilesIn(pdfFolder), QStringList({"familie.pdf"}));
        EXPECT_EQ(FilesIn(tempFolder), QStringList());
    }
}

TEST_F(PdfPrintFixture, PreviewPagesLeaveTheChosenPdfAlone) {
    const QString FileName = pdfFolder + "/familie.pdf";
    ASSERT_TRUE(testutil::writeBytes(FileName, OldPdf));
    window->PrintKennlinien();
    ASSERT_NE(window->PrintPreview, nullptr);
    QPrinter* Printer = window->PrintPreview->printer();
    Printer->setOutputFormat(QPrinter::PdfFormat);
    Printer->setOutputFileName(FileName);
    auto* Pages = window->PrintPreview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(Pages, nullptr);
    Pages->updatePreview();
    EXPECT_EQ(Pages->pageCount(), 1);
    EXPECT_EQ(testutil::readBytes(FileName), OldPdf);
    EXPECT_EQ(Printer->outputFileName(), FileName);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(" | ").toStdString();
    window->PrintPreview->reject();
}

// A print over an existing PDF in a folder that refuses new files writes over the PDF in place,
// as a settings file is, over a shorter or a longer one; on a full disk the old PDF stays whole and
// the failure is reported.
TEST_F(RefusingPdfFolder, APrintIsWrittenOverTheOldPdfInPlace) {
    const QString FileName = pdfFolder + "/familie.pdf";
    // Longer than any print of the chart: the new PDF is padded, then cut to its length.
    const QByteArray LongOldPdf = OldPdf + QByteArray(2000000, '%') + "\n%%EOF\n";
    struct Step {
        const char* Name;
        QByteArray Old;
        bool FullDisk;
        QString Cause; // of the failure, when one is expected
    };
    const Step Steps[] = {
        {"over a shorter PDF", OldPdf, false, {}},
        {"over a longer PDF", LongOldPdf, false, {}},
        {"on a full disk", OldPdf, true, "Datenträger voll"},
    };
    for (const Step& Run : Steps) {
        SCOPED_TRACE(Run.Name);
        seed(FileName, Run.Old);
        reports.clear();
        QString Error;
        const auto Lines = testutil::RunInChild(
            {{}, true},
            [&]() -> QStringList {
                if (::access(QFile::encodeName(FileName).constData(), W_OK) != 0)
                    return {Unreachable};
                std::optional<TSaveSystemCallsSwap> Full;
                if (Run.FullDisk)
                    Full.emplace(FullDiskCalls());
                QPrinter Printer(QPrinter::HighResolution);
                Printer.setOutputFormat(QPrinter::PdfFormat);
                Printer.setOutputFileName(FileName);
                window->PrintChart(&Printer);
                return QStringList{Printer.outputFileName()} + reports;
            },
            &Error);
        ASSERT_TRUE(Lines) << Error.toStdString();
        if (Lines->value(0) == Unreachable)
            GTEST_SKIP() << "the unprivileged user cannot reach " << FileName.toStdString();
        const QStringList Expected =
            QStringList{FileName} +
            (Run.Cause.isEmpty()
                 ? QStringList()
                 : QStringList{SaveFailureText({FileName, PrintFailed, Run.Cause})});
        EXPECT_EQ(Lines->join('\n').toStdString(), Expected.join('\n').toStdString());
        const QByteArray Pdf = testutil::readBytes(FileName);
        if (Run.Cause.isEmpty()) {
            EXPECT_TRUE(Pdf.startsWith("%PDF-")) << Pdf.left(20).toStdString();
            // Cut to its own length: nothing of the old file or the padding after its end mark.
            EXPECT_TRUE(Pdf.endsWith("%%EOF\n")) << Pdf.right(20).toStdString();
            EXPECT_GT(Pdf.size(), OldPdf.size());
            EXPECT_LT(Pdf.size(), LongOldPdf.size());
            EXPECT_FALSE(Pdf.contains("alter Ausdruck"));
        } else {
            EXPECT_EQ(Pdf.toStdString(), Run.Old.toStdString());
        }
        struct stat Info {};
        ASSERT_EQ(::stat(QFile::encodeName(FileName).constData(), &Info), 0);
        EXPECT_EQ(Info.st_mode & 0777, 0644u);
        EXPECT_EQ(FilesIn(pdfFolder), QStringList({"familie.pdf"}));
        EXPECT_EQ(FilesIn(tempFolder), QStringList());
    }
}
