// Ending the program: the question about an unsaved shot, the refused close box, the close
// handler.

#include "curve_fixture.h"
#include "tk470_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <map>

#include <qcustomplot.h>

#include "safesave_syscalls.h"
#include "testpty.h"
#include "thdtimer.h"
#include "typing.h"
#include "ufotk470_keys.h"

namespace {

using testutil::PressKey;

using testutil::waitFor;

// A disk without room left: reserving and writing a file's content fail.
TSaveSystemCalls FullDisk() {
    TSaveSystemCalls Calls = SaveSystemCalls();
    Calls.Fallocate = [](int, off_t, off_t) { return ENOSPC; };
    Calls.Pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    return Calls;
}

} // namespace

TEST_F(MainWindowFixture, ExitAsksOnlyForADrawnUnsavedShot) {
    struct Case {
        bool ShotShown;
        bool Saved;
        bool EndeOhneSpeichern;
        bool Asked;
    };
    for (const Case& Run : {Case{false, false, false, false}, Case{true, true, false, false},
                            Case{true, false, true, false}, Case{true, false, false, true}}) {
        writeSettings({"[Programm]", QStringLiteral("EndeOhneSpeichern=") +
                                         (Run.EndeOhneSpeichern ? "true" : "false")});
        create();
        window->show();
        window->ShotShown = Run.ShotShown;
        window->Saved = Run.Saved;
        questions.clear();
        exitAnswer = true;
        window->ExitBtn->click();
        SCOPED_TRACE(testing::Message() << Run.ShotShown << Run.Saved << Run.EndeOhneSpeichern);
        EXPECT_EQ(questions.size(), Run.Asked ? 1 : 0);
        if (Run.Asked) {
            EXPECT_EQ(questions.front(), "Beenden ohne Speichern ?");
        }
        EXPECT_TRUE(ProgramClosing);
        EXPECT_FALSE(window->isVisible());
        ProgramClosing = false;
    }
}

TEST_F(MainWindowFixture, ExitAsksForUnsavedPointsOrCurvesWithoutADrawnShot) {
    // With the shot display off (the default) no trajectory is drawn; measured characteristic
    // points or a stored curve that are not saved still make the exit ask.
    for (const char* Kind : {"points", "curve"}) {
        SCOPED_TRACE(Kind);
        writeSettings({});
        create();
        window->show();
        if (QByteArray(Kind) == "points")
            window->SerieKennwerte->addData(1.5, 100.0);
        else
            window->UsedCurves.set(3);
        window->Saved = false;
        ASSERT_FALSE(window->ShotShown);
        questions.clear();
        exitAnswer = false;
        window->ExitBtn->click();
        EXPECT_EQ(questions, QStringList({"Beenden ohne Speichern ?"}));
        EXPECT_FALSE(ProgramClosing);
        EXPECT_TRUE(window->isVisible());
        exitAnswer = true;
        window->ExitBtn->click();
        EXPECT_TRUE(ProgramClosing);
        ProgramClosing = false;
    }
}

TEST_F(MainWindowFixture, NoToTheExitQuestionKeepsTheProgramRunning) {
    writeSettings({});
    create();
    window->show();
    window->ShotShown = true;
    window->Saved = false;
    exitAnswer = false;
    PressKey(window.get(), Qt::Key_End);
    ASSERT_EQ(questions, QStringList({"Beenden ohne Speichern ?"}));
    EXPECT_FALSE(ProgramClosing);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->Schuss, nullptr);
    EXPECT_TRUE(window->Startuptimer->Enabled());
    EXPECT_TRUE(static_cast<bool>(window->ADCTimer->OnTimer));
    EXPECT_TRUE(static_cast<bool>(window->Progtimer->OnTimer));
    EXPECT_FALSE(onDisk("Kalibrierwerte", "ADC_V0_Fullrange"));
    EXPECT_FALSE(onDisk("Forms", "FoTk470.bounds"));
}

TEST_F(MainWindowFixture, SecondEndDuringTheExitNeitherAsksAgainNorRunsTheExitTwice) {
    writeSettings({});
    create();
    window->show();
    window->ShotShown = true;
    window->Saved = false;
    exitAnswer = true;
    int ClosedCount = 0;
    QObject::connect(window.get(), &TFoTK470::Closed, [&ClosedCount] { ++ClosedCount; });
    // Delivered while the exit waits for pending events, as a held or repeated End key would be.
    QTimer::singleShot(0, window.get(), [this] { PressKey(window.get(), Qt::Key_End); });
    PressKey(window.get(), Qt::Key_End);
    EXPECT_EQ(questions, QStringList({"Beenden ohne Speichern ?"}));
    EXPECT_EQ(ClosedCount, 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowFixture, CloseBoxIsRefusedUntilTheExitHasRun) {
    writeSettings({});
    create();
    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->Schuss, nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowFixture, ExitStopsTheTimersClosesAndStoresTheBounds) {
    writeSettings({});
    create();
    window->show();
    window->setGeometry(30, 40, 700, 500);
    const TRect Expected = BoundsRect(window->geometry());
    bool Closed = false;
    QObject::connect(window.get(), &TFoTK470::Closed, [&Closed] { Closed = true; });
    // The pause comes after the timers have stopped and before anything is stored.
    struct {
        bool TimersStopped = false;
        bool NothingStored = false;
    } AtPause;
    onWait = [this, &AtPause] {
        AtPause.TimersStopped = !window->ADCTimer->Enabled() && !window->Progtimer->Enabled() &&
                                !window->ADCTimer->OnTimer && !window->Progtimer->OnTimer;
        AtPause.NothingStored = !onDisk("Kalibrierwerte", "ADC_V0_Fullrange").has_value();
    };
    window->StoreSettingsAndClose();
    EXPECT_EQ(waits, std::vector<quint16>({500}));
    EXPECT_TRUE(AtPause.TimersStopped);
    EXPECT_TRUE(AtPause.NothingStored);
    EXPECT_TRUE(Closed);
    EXPECT_TRUE(ProgramClosing);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->ADCTimer->Enabled());
    EXPECT_FALSE(window->Progtimer->Enabled());
    EXPECT_FALSE(static_cast<bool>(window->ADCTimer->OnTimer));
    EXPECT_FALSE(static_cast<bool>(window->Progtimer->OnTimer));
    EXPECT_EQ(window->Schuss, nullptr);
    EXPECT_EQ(window->JpegImage, nullptr);
    IniFile.reset();
    EXPECT_EQ(LoadFormBounds(tk470keys::FormKeyFoTk470, TRect{}), Expected);
}

TEST_F(MainWindowFixture, EndKeyReachesTheWindowBeforeTheFocusedEdit) {
    writeSettings({});
    create();
    window->show();
    window->activateWindow();
    window->editTestname->setFocus();
    window->editTestname->setText("Serie");
    window->editTestname->setCursorPosition(0);
    QWidget* Target =
        QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window->editTestname;
    PressKey(Target, Qt::Key_End);
    EXPECT_TRUE(ProgramClosing);
    // Handled by the window: the edit never saw the key.
    EXPECT_EQ(window->editTestname->cursorPosition(), 0);
}

TEST_F(MainWindowFixture, OtherKeysReachTheFocusedControl) {
    writeSettings({});
    create();
    window->show();
    window->editTestname->setText("Serie");
    window->editTestname->setCursorPosition(0);
    window->editTestname->setFocus();
    PressKey(window->editTestname, Qt::Key_Right);
    EXPECT_FALSE(ProgramClosing);
    EXPECT_EQ(window->editTestname->cursorPosition(), 1);
}

namespace {

// What the exit has done at the moment one of its steps is seen.
struct ExitState {
    bool ScopeStopped = false;
    bool TimersStopped = false;
    bool PortOpen = false;
    bool Stored = false;
};

std::function<void()> OnScopeAbort;

std::uint16_t RecordScopeAbort() {
    if (OnScopeAbort)
        OnScopeAbort();
    return 0;
}

} // namespace

TEST_F(MainWindowFixture, ExitStopsTheScopeAndTheTimersAndClosesThePortBeforeItStores) {
    testutil::Pty Device(dir.filePath(QStringLiteral("tk470.pty")));
    ASSERT_TRUE(Device.isOpen());
    writeSettings({"[COMPort]", "Port=" + Device.linkPath(), "[Programm]", "UseCursor=true"});
    TFoTK470& W = create();
    W.usecursor->setChecked(false);
    ASSERT_TRUE(link->OpenPort());
    // An instrument is present and a series runs: the poll and the shot timer are on.
    hs4->HS4Found = true;
    hs4->HS4Entries.ADC_Abort = &RecordScopeAbort;
    constexpr quint32 NoTickDuringTheTest = 600000;
    for (TThreadedTimer* Timer : {W.ADCTimer, W.Progtimer}) {
        Timer->setInterval(NoTickDuringTheTest);
        Timer->setEnabled(true);
    }

    bool ScopeStopped = false;
    const auto Now = [&] {
        ExitState State;
        State.ScopeStopped = ScopeStopped;
        State.TimersStopped = !W.ADCTimer->Enabled() && !W.Progtimer->Enabled() &&
                              !W.ADCTimer->OnTimer && !W.Progtimer->OnTimer;
        State.PortOpen = link->tkport().isOpen();
        // The calibration is written only by the exit; the cursor switch is changed below.
        State.Stored = onDisk("Kalibrierwerte", "ADC_V0_Fullrange").has_value() ||
                       onDisk("Programm", "UseCursor") == "false";
        return State;
    };
    std::optional<ExitState> AtScopeStop;
    std::optional<ExitState> AtPortClose;
    OnScopeAbort = [&] {
        AtScopeStop = Now();
        ScopeStopped = true;
    };
    const QMetaObject::Connection PortWatch =
        QObject::connect(&link->tkport(), &QIODevice::aboutToClose, [&] {
            if (!AtPortClose)
                AtPortClose = Now();
        });
    W.StoreSettingsAndClose();
    OnScopeAbort = nullptr;
    QObject::disconnect(PortWatch);

    ASSERT_TRUE(AtScopeStop.has_value()) << "the capture is stopped";
    EXPECT_TRUE(AtScopeStop->PortOpen);
    EXPECT_FALSE(AtScopeStop->Stored);
    ASSERT_TRUE(AtPortClose.has_value()) << "the port is closed";
    EXPECT_TRUE(AtPortClose->ScopeStopped);
    EXPECT_TRUE(AtPortClose->TimersStopped);
    EXPECT_FALSE(AtPortClose->Stored);
    const ExitState AtEnd = Now();
    EXPECT_FALSE(AtEnd.PortOpen);
    EXPECT_TRUE(AtEnd.Stored);
}

namespace {

class ExitTraceTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        savedDebug = DebugModus;
        DebugModus = true;
    }
    void TearDown() override {
        DebugModus = savedDebug;
        MainWindowFixture::TearDown();
    }
    bool savedDebug = false;
};

} // namespace

TEST_F(ExitTraceTest, TheTraceTakesNoLinesOnceTheExitHasBegun) {
    writeSettings({});
    create();
    window->show();
    window->Debugmemo->clear();
    // While the exit waits, a repeated End and a scale change still ask to be traced.
    onWait = [this] {
        PressKey(window.get(), Qt::Key_End);
        window->UTracker->setValue(window->UTracker->value() == 0 ? 1 : 0);
    };
    PressKey(window.get(), Qt::Key_End);
    ASSERT_TRUE(ProgramClosing);
    window->UpdateAxes();
    EXPECT_EQ(window->Debugmemo->toPlainText().toStdString(), "Progend");
}

// The calibration a real device gave in an earlier run stays in the settings until this run has
// received one of its own: an exit before it (or after only a short answer) keeps it.
TEST_F(WindowLinkFixture, ExitKeepsTheStoredCalibrationUntilTheDeviceSentAComplete) {
    // Values of a real device, each unlike the built-in nominal one.
    const QStringList Stored = {
        "ADC_V0_Fullrange=2,0012",  "ADC_V0_Offset=-0,0480",    "ADC_V1_Fullrange=4,0021",
        "ADC_V1_Offset=0,0350",     "ADC_V2_Fullrange=10,0037", "ADC_V2_Offset=-0,0220",
        "ADC_V3_Fullrange=20,0054", "ADC_V3_Offset=0,0500",     "ADC_A0_Fullrange=100,3",
        "ADC_A0_Offset=-2,0",       "ADC_A1_Fullrange=200,6",   "ADC_A1_Offset=1,5",
        "ADC_A2_Fullrange=401,1",   "ADC_A2_Offset=-1,2",       "ADC_A3_Fullrange=801,9",
        "ADC_A3_Offset=1,8",        "ADC_Vg_Fullrange=20,0043", "ADC_Vg_Offset=-0,0100"};
    // This run's device: values unlike both.
    QByteArray Answer = "K:";
    for (int Index = 0; Index < 18; ++Index)
        Answer += QByteArray::number(Index % 2 == 0 ? 30000 + Index : -(Index + 1)) + ',';
    struct Case {
        const char* Name;
        QByteArray Received;
        bool Written;
    };
    const Case Cases[] = {
        {"no calibration answer", "", false},
        {"a short answer", Answer.left(Answer.lastIndexOf(',', Answer.size() - 2) + 1) + "#\r\n",
         false},
        {"a complete answer", Answer + "#\r\n", true},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        ProgramClosing = false;
        hs4 = std::make_unique<THS4Binding>();
        link = std::make_unique<TDeviceLink>(*tkport, *hs4);
        link->Wait = [](quint16) {};
        link->ShowInfo = [](const QString&) {};
        writeSettings(QStringList{"[COMPort]", "Port=" + device->linkPath(), "[Kalibrierwerte]"} +
                      Stored);
        create();
        ASSERT_TRUE(link->OpenPort());
        if (!Row.Received.isEmpty()) {
            bool Answered = false;
            const auto Watch = QObject::connect(link.get(), &TDeviceLink::CalibrationAnswered,
                                                [&Answered] { Answered = true; });
            device->write(Row.Received);
            EXPECT_TRUE(waitFor([&Answered] { return Answered; }));
            QObject::disconnect(Watch);
        }
        EXPECT_EQ(hs4->DeviceCalibrated, Row.Written);
        window->StoreSettingsAndClose();
        ASSERT_TRUE(ProgramClosing);
        for (const QString& Line : Stored) {
            const QString Key = Line.section(u'=', 0, 0);
            const std::optional<QString> Value = onDisk("Kalibrierwerte", Key);
            if (Row.Written)
                EXPECT_NE(Value, Line.section(u'=', 1)) << Key.toStdString();
            else
                EXPECT_EQ(Value, Line.section(u'=', 1)) << Key.toStdString();
        }
        if (Row.Written) {
            EXPECT_EQ(onDisk("Kalibrierwerte", "ADC_V0_Fullrange"), "3,0000");
            EXPECT_EQ(onDisk("Kalibrierwerte", "ADC_A2_Fullrange"), "3001,2");
        }
        window.reset();
    }
}

// The data count as saved only when every file of a save was written. After a complete save and
// new points or a new curve, a save that left a file unwritten (the operator's "Nein" to its
// overwrite question, a folder that cannot be created, a full disk) leaves them unsaved: End
// asks, and the old files are as they were. Before, F3 and the save button counted a declined
// file as saved, and a curve stored after a save kept the earlier save's word.
TEST_F(MeasuringCurveFixture, EndAsksWhenASaveLeftAFileUnwritten) {
    struct Case {
        const char* Name;
        QStringList Settings;
        // After the complete save: what the operator does, and what is reported meanwhile.
        std::function<void(TFoTK470&)> Then;
        QStringList Infos;
        const char* Error; // what the one error ends with, or nothing
    };
    const auto MeasureAnd = [this](std::function<void(TFoTK470&)> Save) {
        return [this, Save](TFoTK470& W) {
            measure(2);
            answers = {false, false};
            Save(W);
        };
    };
    const auto Store = [this](std::function<void(TFoTK470&)> Prepare) {
        return [this, Prepare](TFoTK470& W) {
            Prepare(W);
            store(2, "b");
        };
    };
    const char* Single = "AutoTraceInc=false";
    const char* AtOnce = "SpeichernSofort=true";
    const Case Cases[] = {
        {"F3 answered Nein",
         {Single},
         MeasureAnd([](TFoTK470& W) { PressKey(&W, Qt::Key_F3); }),
         {"A bitte umbenennen!", "A bitte umbenennen!"},
         nullptr},
        {"the save button answered Nein",
         {Single},
         MeasureAnd([](TFoTK470& W) { W.SaveallBtn->click(); }),
         {"A bitte umbenennen!", "A bitte umbenennen!"},
         nullptr},
        {"F3 on a full disk",
         {Single},
         [this](TFoTK470& W) {
             measure(2);
             const TSaveSystemCallsSwap Calls(FullDisk());
             PressKey(&W, Qt::Key_F3);
         },
         {},
         "kann nicht geschrieben werden: Datenträger voll"},
        {"a curve stored at once, answered Nein",
         {AtOnce},
         Store([this](TFoTK470&) {
             answers = {false, false};
         }),
         {"K02 (B) bitte umbenennen!", "K02 (B) bitte umbenennen!"},
         nullptr},
        {"a curve stored at once into a folder that cannot be created",
         {AtOnce},
         Store([](TFoTK470& W) { W.editTestname->setText(QString(300, u'Z')); }),
         {},
         "kann nicht angelegt werden: Name zu lang"},
        {"a curve stored at once on a full disk",
         {AtOnce},
         [this](TFoTK470&) {
             const TSaveSystemCallsSwap Calls(FullDisk());
             store(2, "b");
         },
         {},
         "kann nicht geschrieben werden: Datenträger voll"},
        {"a curve stored and not written at once", {}, Store([](TFoTK470&) {}), {}, nullptr},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        ProgramClosing = false;
        TFoTK470& W = openMeasuring(Run.Settings);
        W.editTestname->setText("Reihe");
        W.EditKennlinientitle->setText("a");
        measure(2);
        const QString Folder = W.TestFolder();
        if (W.KLSchar->isChecked()) {
            store(1, "a");
            // Files of an earlier curve 2 in the test's folder.
            for (const char* Extension : {".csv", ".jpg"})
                ASSERT_TRUE(testutil::writeBytes(Folder + "/K02 (B)" + Extension, "alt"));
        }
        // The complete save: every file written.
        answers.clear();
        PressKey(&W, Qt::Key_F3);
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        ASSERT_TRUE(W.Saved);
        std::map<QString, QByteArray> Before;
        for (const QString& File : QDir(Folder).entryList(QDir::Files))
            Before[File] = testutil::readBytes(Folder + '/' + File);

        infos.clear();
        Run.Then(W);
        EXPECT_EQ(infos.join(" | ").toStdString(), Run.Infos.join(" | ").toStdString());
        if (Run.Error != nullptr) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].endsWith(QString::fromUtf8(Run.Error)))
                << errors[0].toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        }
        // The files on the disk are untouched.
        for (const auto& [File, Bytes] : Before)
            EXPECT_EQ(testutil::readBytes(Folder + '/' + File), Bytes) << File.toStdString();

        questions.clear();
        exitAnswer = false;
        PressKey(&W, Qt::Key_End);
        EXPECT_EQ(questions.join(" | ").toStdString(), "Beenden ohne Speichern ?");
        EXPECT_FALSE(ProgramClosing);
        errors.clear();
    }
}

// In curve-family mode F3 writes the stored curves only: points measured after the last store are
// in no file, so End still asks; stored as a curve and saved, they are, and End asks nothing.
TEST_F(MeasuringCurveFixture, PointsNotStoredAsACurveAreNotSavedByF3InTheCurveFamily) {
    TFoTK470& W = openMeasuring();
    ASSERT_TRUE(W.KLSchar->isChecked());
    W.editTestname->setText("Reihe");
    measure(2);
    store(1, "a");
    PressKey(&W, Qt::Key_F3);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_TRUE(W.Saved);

    measure(2);
    questions.clear();
    PressKey(&W, Qt::Key_F3); // the overwrite questions answered "Ja"
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(W.Saved);
    questions.clear();
    exitAnswer = false;
    PressKey(&W, Qt::Key_End);
    EXPECT_EQ(questions.join(" | ").toStdString(), "Beenden ohne Speichern ?");
    ASSERT_FALSE(ProgramClosing);

    store(2, "b");
    PressKey(&W, Qt::Key_F3);
    EXPECT_TRUE(W.Saved);
    EXPECT_TRUE(QFileInfo::exists(W.TestFolder() + "/K02 (B).csv"));
    questions.clear();
    PressKey(&W, Qt::Key_End);
    EXPECT_EQ(questions.join(" | ").toStdString(), "");
    EXPECT_TRUE(ProgramClosing);
}
