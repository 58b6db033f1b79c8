// The main window's keys: every key reaches the window's key handler once, before the focused
// control; handled keys stop there, the others go on to the control.

#include "curve_fixture.h"
#include "tk470_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include <qcustomplot.h>

#include "pathlabel.h"
#include "qnlib_msg.h"
#include "qnlib_pfaddlg.h"
#include "series_fakes.h"
#include "thdtimer.h"
#include "tk470_widgets.h"
#include "typing.h"
#include "ufooriginal.h"
#include "ufoscopesetup.h"

#include <functional>
#include <vector>

namespace {

// A main window that records every call of its key handler.
class KeyCountingWindow : public TFoTK470 {
public:
    using TFoTK470::TFoTK470;
    std::vector<int> Seen;
    bool FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override {
        Seen.push_back(Key);
        return TFoTK470::FormKeyDown(Key, Shift);
    }
};

using testutil::PressKey;

class KeyDeliveryTest : public MainWindowFixture {
protected:
    KeyCountingWindow& createCounting() {
        writeSettings({});
        window.reset();
        IniFile.reset();
        auto* Window = new KeyCountingWindow(*hs4, *link);
        window.reset(Window);
        Window->show();
        return *Window;
    }
};

} // namespace

TEST_F(KeyDeliveryTest, EveryKeyReachesTheKeyHandlerOnceWhereverItIsSent) {
    KeyCountingWindow& Window = createCounting();
    // Keys the focused control ignores travel up its parents; keys it takes stop there.
    struct Case {
        const char* Name;
        QWidget* Target;
        int Key;
        const char* Text;
    };
    for (const Case& Run :
         {Case{"F7 in the test-name edit", Window.editTestname, Qt::Key_F7, ""},
          Case{"typed letter in the test-name edit", Window.editTestname, Qt::Key_A, "a"},
          Case{"F7 in the curve-title edit", Window.EditKennlinientitle, Qt::Key_F7, ""},
          Case{"F7 on the chart", Window.XYChart, Qt::Key_F7, ""},
          Case{"F7 at the window", &Window, Qt::Key_F7, ""}}) {
        SCOPED_TRACE(Run.Name);
        Window.Seen.clear();
        Run.Target->setFocus();
        PressKey(Run.Target, Run.Key, Qt::NoModifier, QString::fromLatin1(Run.Text));
        EXPECT_EQ(Window.Seen, std::vector<int>{Run.Key});
    }
}

TEST_F(KeyDeliveryTest, AnUnhandledKeyReachesTheFocusedControlOnce) {
    KeyCountingWindow& Window = createCounting();
    Window.editTestname->setFocus();
    Window.editTestname->setText(QStringLiteral("ab"));
    Window.editTestname->setCursorPosition(0);
    PressKey(Window.editTestname, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(Window.editTestname->text(), "xab");
    Window.editTestname->setCursorPosition(0);
    PressKey(Window.editTestname, Qt::Key_Delete);
    EXPECT_EQ(Window.editTestname->text(), "ab");
}

namespace {

// Records the key presses that reach a control past the window's key handler.
class KeyProbe : public QObject {
public:
    explicit KeyProbe(QWidget* Control) { Control->installEventFilter(this); }
    QList<int> Reached;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::KeyPress)
            Reached.append(static_cast<QKeyEvent*>(Event)->key());
        return false;
    }
};

class KeyTableTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        savedDebug = DebugModus;
        DebugModus = true;
        writeSettings({});
        start();
    }
    // The window created anew from the settings file, as at a start of the program.
    void start() {
        create().show();
        // The instrument's start would put its own messages beside the commands' under a slow
        // test; these tests are about the keys alone.
        window->Startuptimer->setEnabled(false);
        // The commands behind the keys ask nothing here: every question is answered no.
        window->Prompts.AskYesNo = [](const QString&) { return false; };
        window->Prompts.InputText = [](const QString&, QString&) { return false; };
        window->Prompts.ShowInfoMessage = [](const QString&) {};
        window->Prompts.ShowErrorMessage = [this](const QString& Text) { errors.append(Text); };
        window->Prompts.ShowTraceDialog = [](TFoTrace&, const QPoint&) { return false; };
    }
    QStringList errors;
    void TearDown() override {
        DebugModus = savedDebug;
        MainWindowFixture::TearDown();
    }
    // The key's trace line comes before whatever its command writes.
    QString lastTrace() const { return window->Debugmemo->toPlainText().split(u'\n').value(0); }
    // The files a save wrote into TestDir, removed; Save run again (after a restart) must write
    // the same files into the same folder.
    void expectWrittenAgain(const QDir& TestDir, const QStringList& Written,
                            const std::function<void()>& Save) {
        for (const QString& File : Written)
            ASSERT_TRUE(QFile::remove(TestDir.filePath(File)));
        Save();
        EXPECT_EQ(TestDir.entryList(QDir::Files, QDir::Name).join(u' ').toStdString(),
                  Written.join(u' ').toStdString());
    }
    bool savedDebug = false;
};

} // namespace

TEST_F(KeyTableTest, HandledKeysStopAtTheWindowAndUnhandledOnesReachTheControl) {
    struct Case {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Shift;
        qint32 Mode;
        bool Handled;
        const char* Trace; // "" when the key writes no trace line
        // A blank or a letter: in the test-name edit it is text, neither handled nor traced.
        bool Text = false;
    };
    const Qt::KeyboardModifiers None = Qt::NoModifier;
    const Case Cases[] = {
        {"F1", Qt::Key_F1, None, 0, true, ""},
        {"F2", Qt::Key_F2, None, 0, false, ""},
        {"F3", Qt::Key_F3, None, 0, true, "Speichern"},
        {"Ctrl+Shift+F3", Qt::Key_F3, Qt::ControlModifier | Qt::ShiftModifier, 0, true,
         "Speichern"},
        {"F4", Qt::Key_F4, None, 0, true, "Drucken"},
        {"Alt+F4", Qt::Key_F4, Qt::AltModifier, 0, true, "Drucken"},
        {"Insert", Qt::Key_Insert, None, 0, true, "Trace"},
        {"Space", Qt::Key_Space, None, 0, true, "Start/Stop", true},
        {"Space output characteristic", Qt::Key_Space, None, 1, true, "Start/Stop", true},
        {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, 0, true, "Clear"},
        {"Delete", Qt::Key_Delete, None, 0, false, ""},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, 0, false, ""},
        {"P manual", Qt::Key_P, None, 0, false, "", true},
        {"P output characteristic", Qt::Key_P, None, 1, true, "Pause on/off", true},
        {"P transfer characteristic", Qt::Key_P, None, 2, true, "Pause on/off", true},
        {"Shift+P transfer characteristic", Qt::Key_P, Qt::ShiftModifier, 2, true, "Pause on/off",
         true},
        {"F7", Qt::Key_F7, None, 0, false, ""},
        {"letter", Qt::Key_A, None, 0, false, "", true},
    };
    for (const bool InEdit : {true, false}) {
        for (const Case& Run : Cases) {
            SCOPED_TRACE(testing::Message()
                         << Run.Name
                         << (InEdit ? " in the test-name edit" : " on the status light"));
            window->EditBetriebsart->setCurrentIndex(Run.Mode);
            window->Series.Paused = false;
            window->Debugmemo->clear();
            QWidget* Control = InEdit ? static_cast<QWidget*>(window->editTestname)
                                      : static_cast<QWidget*>(window->StatusLed);
            Control->setFocus();
            KeyProbe Probe(Control);
            PressKey(Control, Run.Key, Run.Shift);
            const bool Typed = InEdit && Run.Text;
            EXPECT_EQ(Probe.Reached.size(), Run.Handled && !Typed ? 0 : 1);
            EXPECT_EQ(lastTrace(), Typed ? QString() : QString::fromLatin1(Run.Trace));
            if (FoOriginal != nullptr)
                FoOriginal->hide();
        }
    }
}

TEST_F(KeyTableTest, DeleteWithoutCtrlEditsTheTextAndCtrlDeleteClearsTheShot) {
    window->editTestname->setText(QStringLiteral("abc"));
    window->editTestname->setFocus();
    window->editTestname->setCursorPosition(0);
    window->ShotShown = true;
    PressKey(window->editTestname, Qt::Key_Delete);
    EXPECT_EQ(window->editTestname->text(), "bc");
    EXPECT_TRUE(window->ShotShown);
    PressKey(window->editTestname, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(window->editTestname->text(), "bc");
    EXPECT_FALSE(window->ShotShown);
}

TEST_F(KeyTableTest, PPausesOnlyInTheSeriesModesAndThePanelFollows) {
    auto PanelShown = [this] { return !window->Pausenpanel->isHidden(); };
    QWidget* Light = window->StatusLed;
    window->EditBetriebsart->setCurrentIndex(ModeOutput);
    Light->setFocus();
    PressKey(Light, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
    EXPECT_TRUE(window->Series.Paused);
    EXPECT_TRUE(PanelShown());
    // The pause set in a series mode stays in force in manual mode; P there reaches the control.
    window->EditBetriebsart->setCurrentIndex(ModeManual);
    Light->setFocus();
    KeyProbe Probe(Light);
    PressKey(Light, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
    EXPECT_TRUE(window->Series.Paused);
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(Probe.Reached, QList<int>{Qt::Key_P});
    window->EditBetriebsart->setCurrentIndex(ModeTransfer);
    Light->setFocus();
    PressKey(Light, Qt::Key_P);
    EXPECT_FALSE(window->Series.Paused);
    EXPECT_FALSE(PanelShown());
}

TEST_F(KeyTableTest, SpaceIsABlankInTheNameEditsAndElsewhereStartsOrStopsUnlessPaused) {
    window->editTestname->clear();
    window->EditKennlinientitle->clear();
    struct Case {
        const char* Name;
        QWidget* Control;
        bool Text; // the control takes the blank as text and keeps the focus
    };
    for (const Case& Run : {Case{"test name", window->editTestname, true},
                            Case{"curve title", window->EditKennlinientitle, true},
                            Case{"status light", window->StatusLed, false},
                            Case{"load current", window->editlaststrom, false}}) {
        SCOPED_TRACE(Run.Name);
        for (const bool Paused : {false, true}) {
            window->Series.Paused = Paused;
            window->Debugmemo->clear();
            Run.Control->setFocus();
            PressKey(Run.Control, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            EXPECT_EQ(window->focusWidget() == Run.Control, Run.Text);
            EXPECT_EQ(lastTrace(), Paused || Run.Text ? "" : "Start/Stop");
        }
    }
    EXPECT_EQ(window->editTestname->text(), "  ");
    EXPECT_EQ(window->EditKennlinientitle->text(), "  ");
}

TEST_F(KeyTableTest, F1ShowsTheTraceAndSaysWhenDebugModeIsOff) {
    DebugModus = false;
    PressKey(window.get(), Qt::Key_F1);
    EXPECT_FALSE(window->Debugmemo->isHidden());
    EXPECT_EQ(window->Debugmemo->toPlainText(), "Debugmode is off");
    PressKey(window.get(), Qt::Key_F1);
    EXPECT_TRUE(window->Debugmemo->isHidden());
}

namespace {

// Answers the folder chooser as soon as it is shown.
void WhenChooserShown(std::function<void(TPathdialog&)> Answer) {
    auto* Poll = new QTimer;
    QObject::connect(Poll, &QTimer::timeout, [Poll, Answer] {
        if (Pathdialog == nullptr || !Pathdialog->isVisible())
            return;
        Poll->stop();
        Poll->deleteLater();
        Answer(*Pathdialog);
    });
    Poll->start(5);
}

} // namespace

TEST_F(KeyTableTest, AChosenFolderBecomesTheDataFolderWithTheTestsFolder) {
    const QString Chosen = dir.filePath(QStringLiteral("Messungen"));
    ASSERT_TRUE(QDir().mkpath(Chosen));
    window->editTestname->setText(QStringLiteral("Prüfling 7"));
    window->EditKennlinienNr->setValue(5);
    WhenChooserShown([&](TPathdialog& Chooser) {
        Chooser.SelectTreeFolder(Chosen);
        Chooser.BitBtn1->click();
    });
    window->testpfadButtonClick();
    EXPECT_EQ(DataPath, Chosen);
    EXPECT_EQ(window->testpfad->text(), Chosen);
    EXPECT_EQ(window->Pfadanzeige->Path(), Chosen + "/Prüfling 7");
    EXPECT_EQ(onDisk("PATH", "DataPath"), Chosen);
    // The test's folder is its key name, as the save button stores it.
    EXPECT_EQ(onDisk("Programm", "LetzterVersuchsPfad"), Chosen + "/PRUEFLING7");
    EXPECT_EQ(onDisk("Programm", "LetzteVersuchsNr"), "5");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(KeyTableTest, ATestNameWithASlashKeepsItsFilesInOneFolderAcrossARestart) {
    const QString Chosen = dir.filePath(QStringLiteral("data2"));
    ASSERT_TRUE(QDir().mkpath(Chosen));
    ASSERT_TRUE(testutil::activate(window.get()));
    window->editTestname->clear();
    window->editTestname->setFocus();
    QTest::keyClicks(window->editTestname, QStringLiteral("Serie/A7"));
    QTest::keyClick(window->editTestname, Qt::Key_Tab);
    ASSERT_EQ(window->editTestname->text(), "Serie/A7");
    WhenChooserShown([&](TPathdialog& Chooser) {
        Chooser.SelectTreeFolder(Chosen);
        Chooser.BitBtn1->click();
    });
    window->testpfadButtonClick();
    EXPECT_EQ(onDisk("Programm", "LetzterVersuchsPfad").value_or("-").toStdString(),
              (Chosen + "/SERIEA7").toStdString());
    // Files of the points, as F3 writes them, before and after the restart.
    auto SaveAPoint = [this] {
        window->SerieKennwerte->addData(1.0, 2.0);
        EXPECT_TRUE(window->SaveAllKennlinien());
    };
    SaveAPoint();
    const QDir TestDir(Chosen + "/SERIEA7");
    const QStringList BeforeRestart = TestDir.entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(BeforeRestart.size(), 2);

    // The start-up reads the data folder from the settings file before the window is created.
    DataPath = onDisk("PATH", "DataPath").value_or(QString());
    EXPECT_EQ(DataPath, Chosen);
    start();
    EXPECT_EQ(window->testpfad->text().toStdString(), Chosen.toStdString());
    EXPECT_EQ(window->editTestname->text().toStdString(), "SERIEA7");
    expectWrittenAgain(TestDir, BeforeRestart, SaveAPoint);
    EXPECT_EQ(
        QDir(Chosen).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString(),
        "SERIEA7");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The save button stores the test's folder; after a restart "Test" names that folder again,
// however long its name, and F3 goes on writing into it.
TEST_F(KeyTableTest, ALongTestNameGoesOnInItsOwnFolderAfterARestart) {
    struct Case {
        const char* Name;
        QString Typed;
        QString Folder;
    };
    const Case Cases[] = {
        {"39 characters", "Kennlinienmessung IGBT Modul 1200V Charge 42",
         "KENNLINIENMESSUNGIGBTMODUL1200VCHARGE42"},
        {"30 typed, umlauts make 31", "Müller Müller Müller Müller ä1",
         "MUELLERMUELLERMUELLERMUELLERAE1"},
        // The longest name a folder here may have.
        {"255 in the folder's name", QString(201, u'a') + QString(27, u'ä'),
         QString(201, u'A') + QString("AE").repeated(27)},
    };
    int Run = 0;
    for (const Case& Test : Cases) {
        SCOPED_TRACE(Test.Name);
        DataPath = dir.filePath(QStringLiteral("Daten%1").arg(++Run));
        ASSERT_TRUE(QDir().mkpath(DataPath));
        ASSERT_TRUE(testutil::activate(window.get()));
        window->editTestname->clear();
        window->editTestname->setFocus();
        testutil::typeText(window->editTestname, Test.Typed);
        ASSERT_TRUE(testutil::leaveWithTab(window->editTestname));
        ASSERT_EQ(window->editTestname->text(), Test.Typed);
        window->SerieKennwerte->addData(1.0, 2.0);
        window->SaveallBtn->click();
        const QString TestFolder = DataPath + u'/' + Test.Folder;
        ASSERT_EQ(onDisk("Programm", "LetzterVersuchsPfad").value_or("-").toStdString(),
                  TestFolder.toStdString());
        const QDir TestDir(TestFolder);
        const QStringList Written = TestDir.entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(Written.size(), 2);

        start();
        EXPECT_EQ(window->testpfad->text().toStdString(), DataPath.toStdString());
        EXPECT_EQ(window->editTestname->text().toStdString(), Test.Folder.toStdString());
        expectWrittenAgain(TestDir, Written, [this] {
            window->SerieKennwerte->addData(1.0, 2.0);
            PressKey(window.get(), Qt::Key_F3);
        });
        EXPECT_EQ(QDir(DataPath)
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                      .join(u' ')
                      .toStdString(),
                  Test.Folder.toStdString());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        errors.clear();
    }
}

// A data folder named with letters Windows-1252 cannot hold is stored as it is named: after a
// restart the curve files go into that same folder, and no other folder appears beside it.
TEST_F(KeyTableTest, ADataFolderWithAnyLetterKeepsTheCurveFilesInItAcrossARestart) {
    const QString Chosen = dir.filePath(QStringLiteral("Daten Ω Łódź"));
    ASSERT_TRUE(QDir().mkpath(Chosen));
    const QStringList FoldersBefore = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    window->editTestname->setText(QStringLiteral("Serie"));
    WhenChooserShown([&](TPathdialog& Chooser) {
        Chooser.SelectTreeFolder(Chosen);
        Chooser.BitBtn1->click();
    });
    window->testpfadButtonClick();
    ASSERT_EQ(DataPath, Chosen);
    auto SaveAPoint = [this] {
        window->SerieKennwerte->addData(1.0, 2.0);
        EXPECT_TRUE(window->SaveAllKennlinien());
    };
    SaveAPoint();
    const QDir TestDir(Chosen + "/SERIE");
    const QStringList BeforeRestart = TestDir.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(BeforeRestart.size(), 2);

    // The start-up reads the data folder as the program's start does, before the window.
    IniFile.reset();
    InitPath(DataPath, QStringLiteral("Datapath"), dir.filePath(QStringLiteral("Data")));
    EXPECT_EQ(DataPath.toStdString(), Chosen.toStdString());
    start();
    EXPECT_EQ(window->testpfad->text().toStdString(), Chosen.toStdString());
    EXPECT_EQ(window->editTestname->text().toStdString(), "SERIE");
    expectWrittenAgain(TestDir, BeforeRestart, SaveAPoint);
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(u'|').toStdString(),
        FoldersBefore.join(u'|').toStdString());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(KeyTableTest, CancelOrAMissingFolderChangesNothing) {
    const QString Before = DataPath;
    const QString ShownBefore = window->testpfad->text();
    const QString StoredBefore = onDisk("Programm", "LetzterVersuchsPfad").value_or(QString());
    const QString Missing = dir.filePath(QStringLiteral("gibt es nicht"));
    struct Case {
        const char* Name;
        std::function<void(TPathdialog&)> Answer;
        QString Message;
    };
    const Case Cases[] = {
        {"Cancel", [](TPathdialog& Chooser) { Chooser.BitBtn2->click(); }, QString()},
        {"missing folder",
         [&](TPathdialog& Chooser) {
             Chooser.SelectTreeFolder(dir.path());
             Chooser.EditPath->setText(Missing);
             Chooser.BitBtn1->click();
         },
         "Pfad " + Missing + " konnte nicht erstellt werden"},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        if (FoMsg != nullptr)
            FoMsg->MsgLabel->clear();
        WhenChooserShown(Run.Answer);
        window->testpfadButtonClick();
        EXPECT_EQ(DataPath, Before);
        EXPECT_EQ(window->testpfad->text(), ShownBefore);
        EXPECT_EQ(onDisk("Programm", "LetzterVersuchsPfad").value_or(QString()), StoredBefore);
        EXPECT_FALSE(onDisk("PATH", "DataPath").has_value());
        EXPECT_FALSE(QDir(Missing).exists());
        EXPECT_EQ(FoMsg != nullptr ? FoMsg->MsgLabel->text() : QString(), Run.Message);
    }
    FreeMessageForm();
}

TEST_F(MainWindowFixture, MenuEntryIniDateiOpensTheSettingsEditor) {
    TFoTK470& w = create();
    QString caption;
    // The editor is modal: note what opened, then cancel it.
    QTimer::singleShot(0, [&caption] {
        QWidget* editor = QApplication::activeModalWidget();
        if (editor == nullptr)
            return;
        caption = editor->windowTitle();
        editor->close();
    });
    w.IniDatei1->trigger();
    EXPECT_EQ(caption, "Velmarck.ini");
}

namespace {

// Answers the first modal dialog of the given kind once it is shown; the dialog's own loop runs
// meanwhile. The poll ends with the window it belongs to when no such dialog comes up.
template <class Dialog> void AnswerModal(QObject* Owner, std::function<void(Dialog&)> Answer) {
    auto* Poll = new QTimer(Owner);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Answer] {
        auto* Shown = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (Shown == nullptr || !Shown->isVisible())
            return;
        Poll->stop();
        Poll->deleteLater();
        Answer(*Shown);
    });
    Poll->start(5);
}

// The command keys on a window in curve-family mode with measured points, the operator's
// answers given by the test.
class KeyCommandTest : public CurveFixture {
protected:
    void SetUp() override {
        CurveFixture::SetUp();
        savedDebug = DebugModus;
        DebugModus = true;
        scopeSetup = std::make_unique<TFoScopeSetup>();
    }
    void TearDown() override {
        scopeSetup.reset();
        DebugModus = savedDebug;
        CurveFixture::TearDown();
    }
    bool savedDebug = false;
    std::unique_ptr<TFoScopeSetup> scopeSetup;
};

} // namespace

TEST_F(KeyCommandTest, CommandKeysDoWhatTheyStandFor) {
    const QVector<TCurvePoint> Measured = {{1.5, 2.0}, {3.0, 7.5}};
    const qint32 CursorColor = 0x123456;
    struct Case {
        const char* Name;
        int Key;
        const char* Trace;
        std::function<void()> Prepare;
        std::function<void()> Check;
    };
    const Case Cases[] = {
        {"F3", Qt::Key_F3, "Speichern", [this] { store(1, "Ugate = 15 V"); },
         [this] {
             const QString Folder = testFolder("TASTEN");
             EXPECT_EQ(QDir(Folder).entryList(QDir::Files, QDir::Name),
                       QStringList({"K01 (UGATE15V).csv", "K01 (UGATE15V).jpg"}));
             EXPECT_EQ(testutil::readBytes(Folder + "/K01 (UGATE15V).csv"),
                       "1,500;2,000\r\n3,000;7,500\r\n");
             EXPECT_TRUE(window->Saved);
         }},
        {"F4", Qt::Key_F4, "Drucken", [] {},
         [this] {
             ASSERT_NE(window->PrintPreview, nullptr);
             EXPECT_TRUE(window->PrintPreview->isVisible());
             EXPECT_TRUE(window->XYChart->legend->visible());
             window->PrintPreview->reject();
         }},
        {"F5", Qt::Key_F5, "Setup",
         [this, CursorColor] {
             AnswerModal<TFoScopeSetup>(window.get(), [CursorColor](TFoScopeSetup& Setup) {
                 Setup.EditFarbecursor->setSelected(CursorColor);
                 Setup.OkBtn->click();
             });
         },
         [this, CursorColor] {
             EXPECT_EQ(window->FarbeCursor, CursorColor);
             EXPECT_EQ(onDisk("Charteinstellungen", "FarbeCursor"), QString::number(CursorColor));
         }},
        {"Insert", Qt::Key_Insert, "Trace",
         [this] {
             slotAnswer = SlotAnswer{5, "Kurve"};
         },
         [this, Measured] {
             EXPECT_EQ(dialogsShown, 1);
             EXPECT_TRUE(window->UsedCurves.test(5));
             EXPECT_EQ(points(window->ChartSeries(6)), Measured);
             EXPECT_EQ(window->ChartSeries(6)->name(), "Kurve");
         }},
        // Calibrated, so the exit writes the calibration too: the sign that it ran.
        {"End", Qt::Key_End, "Progend", [this] { hs4->DeviceCalibrated = true; },
         [this] {
             EXPECT_TRUE(ProgramClosing);
             EXPECT_FALSE(window->isVisible());
             EXPECT_TRUE(onDisk("Kalibrierwerte", "ADC_V0_Fullrange").has_value());
         }},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        ProgramClosing = false;
        open({"[Programm]", "Kommentareingeben=false", "SpeichernSofort=false"});
        window->show();
        window->editTestname->setText(QStringLiteral("Tasten"));
        addPoints(Measured);
        Row.Prepare();
        window->Saved = false;
        dialogsShown = 0;
        window->Debugmemo->clear();
        window->editTestname->setFocus();
        KeyProbe Probe(window->editTestname);
        PressKey(window->editTestname, Row.Key);
        EXPECT_TRUE(Probe.Reached.isEmpty());
        EXPECT_EQ(window->Debugmemo->toPlainText().split(u'\n').value(0), Row.Trace);
        Row.Check();
    }
}

namespace {

// The key table's window with a stand-in device and oscilloscope: every setpoint command and
// every pulse fired is recorded, and the parameter answers come when the test gives them.
class StandInKeyTest : public KeyTableTest {
protected:
    void SetUp() override {
        KeyTableTest::SetUp();
        scope.Device = &device;
        scope.Model = [](const seriestest::Pulse&) { return seriestest::ShotValues{}; };
        device.OnPulse = [this] { scope.pulseFired(); };
        attach();
    }
    // The stand-ins wired to the window as it is now.
    void attach() {
        ASSERT_TRUE(testutil::activate(window.get()));
        window->Series.Wait = [](quint16) {};
        window->Series.Attach(window.get(), &device, &scope, window->Schuss.get());
        window->editlaststrom->setValue(25.0);
        window->EditGateSpannung->setValue(15.0);
    }
    // After an exit: the program started again on a fresh settings file, so that the next row
    // does not find the value the exit stored already in its field.
    void restart() {
        ProgramClosing = false;
        writeSettings({});
        start();
        attach();
    }
    // The device answers the parameter request of a firing under way: the pulse is fired.
    void answerFiring() {
        if (device.Unanswered == 0)
            return;
        --device.Unanswered;
        device.Answered = true;
        window->Series.ParameterAnswerParsed();
    }
    // Series ended and timers stopped, so that nothing fires behind the test's back; the
    // oscilloscope drops a capture still coming, so the next firing arms it anew.
    void stopSeries() {
        scope.Status = 1;
        window->SetProgtimer(false);
        window->SetADCTimer(false);
        window->Series.SeriesRunning = false;
        window->Series.Paused = false;
        window->Pausenpanel->hide();
    }
    static std::vector<std::pair<qint32, qint32>> fired(const seriestest::FakeDevice& Device) {
        std::vector<std::pair<qint32, qint32>> Pulses;
        for (const seriestest::Pulse& Pulse : Device.Pulses)
            Pulses.emplace_back(Pulse.I, Pulse.UG);
        return Pulses;
    }
    seriestest::FakeDevice device;
    seriestest::FakeScope scope;
};

} // namespace

// In a text field a blank or a letter is text: typed in every mode into the test name, the curve
// title, the folder field and the curve-slot dialog's title, it fires no pulse, starts, stops or
// pauses no series and clears nothing, and the field holds the text whole. Space and P on the
// chart act.
TEST_F(StandInKeyTest, BlanksAndLettersTypedIntoATextFieldAreTextInEveryMode) {
    TFoTrace Dialog;
    struct Field {
        const char* Name;
        QLineEdit* Edit;
    };
    const Field Fields[] = {{"Test", window->editTestname},
                            {"Titel", window->EditKennlinientitle},
                            {"Pfad", window->testpfad->edit()},
                            {"curve-slot dialog's title", Dialog.edittracename}};
    window->loeschenbeimstart->setChecked(true);
    window->SerieKennwerte->addData(1.0, 2.0);
    for (const qint32 Mode : {ModeManual, ModeOutput, ModeTransfer}) {
        for (const Field& Run : Fields) {
            for (const QString& Text : {QStringLiteral("Kurve 1"), QStringLiteral("Messpunkte"),
                                        QStringLiteral("Los 7")}) {
                SCOPED_TRACE(testing::Message() << "mode " << Mode << ", \"" << Text.toStdString()
                                                << "\" typed into " << Run.Name);
                window->EditBetriebsart->setCurrentIndex(Mode);
                window->Debugmemo->clear();
                device.Sent.clear();
                device.Pulses.clear();
                if (window->SerieKennwerte->data()->isEmpty())
                    window->SerieKennwerte->addData(1.0, 2.0);
                QWidget* Window = Run.Edit->window();
                // The dialog comes up over the window as after Insert on the chart: the window's
                // own focus stays on the chart, where a blank or a letter is a command. Only the
                // window's key handling leaving another window's keys alone keeps them text.
                if (Window != window.get())
                    window->XYChart->setFocus();
                Window->show();
                ASSERT_TRUE(testutil::activate(Window));
                Run.Edit->clear();
                Run.Edit->setFocus();
                QTest::keyClicks(Run.Edit, Text);
                answerFiring();
                EXPECT_EQ(Run.Edit->text().toStdString(), Text.toStdString());
                EXPECT_EQ(device.Sent.join(u' ').toStdString(), "");
                EXPECT_TRUE(device.Pulses.empty());
                EXPECT_FALSE(window->Series.SeriesRunning);
                EXPECT_FALSE(window->Series.Paused);
                EXPECT_TRUE(window->Pausenpanel->isHidden());
                EXPECT_EQ(window->SerieKennwerte->data()->size(), 1);
                EXPECT_EQ(lastTrace().toStdString(), "");
                Dialog.hide();
                stopSeries();
            }
        }
    }
    ASSERT_TRUE(testutil::activate(window.get()));

    // Space on the chart in manual mode: one pulse at the fields' setpoints.
    window->EditBetriebsart->setCurrentIndex(ModeManual);
    window->XYChart->setFocus();
    QTest::keyClick(window->XYChart, Qt::Key_Space);
    answerFiring();
    EXPECT_EQ(fired(device), (std::vector<std::pair<qint32, qint32>>{{250, 1500}}));
    stopSeries();

    // In a series mode Space starts the series (clearing the points) and P pauses it.
    for (const qint32 Mode : {ModeOutput, ModeTransfer}) {
        SCOPED_TRACE(testing::Message() << "mode " << Mode << " on the chart");
        window->EditBetriebsart->setCurrentIndex(Mode);
        window->SerieKennwerte->addData(1.0, 2.0);
        window->XYChart->setFocus();
        QTest::keyClick(window->XYChart, Qt::Key_Space);
        EXPECT_TRUE(window->Series.SeriesRunning);
        EXPECT_TRUE(window->SerieKennwerte->data()->isEmpty());
        QTest::keyClick(window->XYChart, Qt::Key_P);
        EXPECT_TRUE(window->Series.Paused);
        EXPECT_FALSE(window->Pausenpanel->isHidden());
        stopSeries();
    }
}

// A command run while the cursor is still in a number field uses the number the field shows
// once left: a typed value beyond the range is held at the bound before the command reads it,
// whether a key or a click runs the command. Space moves the focus to the chart, which settles
// the field anyway; End, F5, F4 and P leave the focus where it is, so only the settling before
// the command holds their rows.
TEST_F(StandInKeyTest, ACommandSettlesTheNumberStillBeingTyped) {
    struct Case {
        const char* Name;
        qint32 Mode;
        const char* Field; // its object name
        const char* Typed;
        const char* Shown;
        std::function<void()> Command;
        std::function<void()> Check;
    };
    const auto Pulse20V = [this] {
        answerFiring();
        EXPECT_EQ(fired(device), (std::vector<std::pair<qint32, qint32>>{{250, 2000}}));
    };
    QStringList TitlesAsked;
    const auto ExitStored = [this] {
        EXPECT_TRUE(ProgramClosing);
        EXPECT_EQ(onDisk("Betriebsart", "Transfer_MaxStrom").value_or("-").toStdString(), "10,00");
    };
    // First the commands that arm the oscilloscope or wait for nothing: the pulses the rows
    // below fire would hold an arming back.
    const Case Cases[] = {
        {"F5 in the pulse length", ModeManual, "editLastdauer", "9000", "5000",
         [this] { QTest::keyClick(window->editLastdauer, Qt::Key_F5); },
         [this] {
             // The setup ends by arming the oscilloscope with the pulse length in force.
             EXPECT_EQ(window->Series.PulseInFlight().Controls.Lastdauer, 5000.0);
         }},
        {"F4 in the gate voltage", ModeManual, "EditGateSpannung", "25", "20",
         [this, &TitlesAsked] {
             // The print's title is declined: no preview takes the focus out of the field.
             window->Prompts.InputText = [&TitlesAsked](const QString& Prompt, QString&) {
                 TitlesAsked.append(Prompt);
                 return false;
             };
             QTest::keyClick(window->EditGateSpannung, Qt::Key_F4);
         },
         [this, &TitlesAsked] {
             EXPECT_EQ(TitlesAsked.size(), 1);
             EXPECT_EQ(window->EditGateSpannung->value(), 20.0);
             window->Prompts.InputText = [](const QString&, QString&) { return false; };
         }},
        {"P in the gate voltage", ModeOutput, "EditGateSpannung", "25", "20",
         [this] { QTest::keyClick(window->EditGateSpannung, Qt::Key_P); },
         [this] {
             EXPECT_TRUE(window->Series.Paused);
             EXPECT_FALSE(window->Pausenpanel->isHidden());
             EXPECT_EQ(window->EditGateSpannung->value(), 20.0);
         }},
        {"Space in the gate voltage", ModeManual, "EditGateSpannung", "25", "20",
         [this] { QTest::keyClick(window->EditGateSpannung, Qt::Key_Space); }, Pulse20V},
        {"click on the status light", ModeManual, "EditGateSpannung", "25", "20",
         [this] { QTest::mouseClick(window->StatusLed, Qt::LeftButton); }, Pulse20V},
        {"save button", ModeManual, "EditKennlinienNr", "40", "16",
         [this] {
             window->editTestname->setText(QStringLiteral("Knopf"));
             window->SerieKennwerte->addData(1.0, 2.0);
             QTest::mouseClick(window->SaveallBtn, Qt::LeftButton);
         },
         [this] {
             EXPECT_EQ(onDisk("Programm", "LetzteVersuchsNr").value_or("-").toStdString(), "16");
             EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
         }},
        // The exits close the window: the program is started again after each.
        {"End in the maximum current", ModeTransfer, "EditMaxStrom_T", "2", "10",
         [this] { QTest::keyClick(window->EditMaxStrom_T, Qt::Key_End); }, ExitStored},
        {"exit button", ModeTransfer, "EditMaxStrom_T", "2", "10",
         [this] { QTest::mouseClick(window->ExitBtn, Qt::LeftButton); }, ExitStored},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        // The curve number is shown in curve-family mode only.
        window->KLSchar->setChecked(true);
        window->EditBetriebsart->setCurrentIndex(Row.Mode);
        window->EditGateSpannung->setValue(15.0);
        device.Sent.clear();
        device.Pulses.clear();
        // Found by name: the exits start the window anew.
        auto* Field = window->findChild<QAbstractSpinBox*>(QString::fromLatin1(Row.Field));
        ASSERT_NE(Field, nullptr);
        testutil::typeInto(Field, QString::fromLatin1(Row.Typed));
        ASSERT_TRUE(Field->hasFocus());
        Row.Command();
        EXPECT_EQ(Field->text().toStdString(), Row.Shown);
        Row.Check();
        if (ProgramClosing) {
            restart();
            continue;
        }
        stopSeries();
    }
}
