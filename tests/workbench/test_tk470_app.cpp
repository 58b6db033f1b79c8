// The main routine: six windows in order, the message loop until the main window's exit, and
// every window gone again when it returns. The application's dispatch: whatever a handler or a
// paint leaves in the vector registers, the next handler finds them clean.

#include "tk470_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <csignal>
#include <functional>
#include <optional>

#include <unistd.h>

#include "qninit.h"
#include "qnlib_delay.h"
#include "qnlib_dialogs_init.h"
#include "qnlib_msg.h"
#include "sessionend.h"
#include "thdtimer.h"
#include "tk470_app.h"
#include "ufoaxis.h"
#include "ufooriginal.h"
#include "ufoscopesetup.h"
#include "ufotrace.h"
#include "vectorstate_probe.h"

namespace {

// The caption the window system shows: Qt's platform windows append the application's display
// name, once one is set, to every window title that does not already end with it.
QString ShownCaption(QWidget& Window) {
    QString Caption = Window.windowHandle() ? Window.windowHandle()->title() : QString();
    const QString DisplayName = QGuiApplication::applicationDisplayName();
    if (DisplayName != QCoreApplication::applicationName() && !Caption.endsWith(DisplayName))
        Caption += QString::fromUtf8(" \u2014 ") + DisplayName;
    return Caption;
}

} // namespace

TEST_F(MainWindowFixture, MainRoutineRunsTheWindowsUntilTheExit) {
    writeSettings({});
    const QString SavedInfo = ProductInfo;
    ProductInfo = QStringLiteral("TK470 Kennlinienschreiber (build 2.1.0 velmarck elektronik)");
    struct Seen {
        bool AllCreated = false;
        bool OthersHidden = false;
        bool MainShown = false;
        QString Caption;
        QString Title;
    } Inside;
    QTimer::singleShot(0, [this, &Inside] {
        Inside.AllCreated = FoTK470 != nullptr && FoOriginal != nullptr && FoTrace != nullptr &&
                            FoAxisSetup != nullptr && FoScopeSetup != nullptr && FoMsg != nullptr;
        if (!Inside.AllCreated)
            return QApplication::quit();
        Inside.OthersHidden = !FoOriginal->isVisible() && !FoTrace->isVisible() &&
                              !FoAxisSetup->isVisible() && !FoScopeSetup->isVisible();
        Inside.MainShown = FoTK470->isVisible();
        Inside.Caption = ShownCaption(*FoTK470);
        Inside.Title = ApplicationTitleText();
        FoTK470->Wait = recordingWait();
        // Calibrated, so the exit writes the calibration too: the sign that it ran.
        FoTK470->HS4.DeviceCalibrated = true;
        FoTK470->ExitBtn->click();
    });
    RunMainRoutine(*qApp);
    ProductInfo = SavedInfo;
    EXPECT_TRUE(Inside.AllCreated);
    EXPECT_TRUE(Inside.OthersHidden);
    EXPECT_TRUE(Inside.MainShown);
    EXPECT_EQ(Inside.Caption.toStdString(),
              "TK470 Kennlinienschreiber (build 2.1.0 velmarck elektronik)");
    // The application's title goes to the message boxes only.
    EXPECT_EQ(Inside.Title, "TK 470");
    EXPECT_TRUE(ProgramClosing);
    for (const void* Window :
         {static_cast<const void*>(FoTK470), static_cast<const void*>(FoOriginal),
          static_cast<const void*>(FoTrace), static_cast<const void*>(FoAxisSetup),
          static_cast<const void*>(FoScopeSetup), static_cast<const void*>(FoMsg)})
        EXPECT_EQ(Window, nullptr);
    EXPECT_TRUE(onDisk("Kalibrierwerte", "ADC_V0_Fullrange").has_value());
}

namespace {

QWidget* OpenModalWindow() {
    QWidget* Open = QApplication::activePopupWidget();
    return Open != nullptr ? Open : QApplication::activeModalWidget();
}

// Runs Then once a menu or a modal dialog is up.
void WhenModalShown(std::function<void()> Then) {
    auto* Poll = new QTimer;
    QObject::connect(Poll, &QTimer::timeout, [Poll, Then] {
        if (OpenModalWindow() == nullptr || !OpenModalWindow()->isVisible())
            return;
        Poll->stop();
        Poll->deleteLater();
        Then();
    });
    Poll->start(5);
}

void EndTheSession() {
    ::kill(::getpid(), SIGTERM);
}

} // namespace

// The system ends the session while the operator has something open: the exit runs at once, as
// End runs it but without its question, and only once; whatever was open is closed before the
// window, and returns its Cancel to whoever opened it.
TEST_F(MainWindowFixture, SystemEndRunsTheExitOnceWhateverIsOpen) {
    struct Case {
        const char* Name;
        std::function<void(TFoTK470&)> Open;
        // The exit question's answer, when the test gives it; else the real dialog asks.
        TFoTK470::ExitQuestion Answer;
    };
    const auto Unsaved = [](TFoTK470& W) {
        W.ShotShown = true;
        W.Saved = false;
    };
    const Case Cases[] = {
        {"the exit's question",
         [&](TFoTK470& W) {
             Unsaved(W);
             WhenModalShown(EndTheSession);
             W.ExitBtn->click();
         },
         nullptr},
        // The operator's yes and the signal come together: the exit does not run twice.
        {"the exit's question answered yes as the signal comes",
         [&](TFoTK470& W) {
             Unsaved(W);
             W.ExitBtn->click();
         },
         [](const QString&) {
             EndTheSession();
             testutil::waitFor([] { return ProgramClosing.load(); });
             return true;
         }},
        {"the setup dialog",
         [](TFoTK470& W) {
             WhenModalShown(EndTheSession);
             W.SetupBtn->click();
         },
         nullptr},
        {"the chart's menu",
         [](TFoTK470& W) {
             WhenModalShown(EndTheSession);
             W.Chartpopup->exec(W.mapToGlobal(QPoint(20, 20)));
         },
         nullptr},
        {"a wait",
         [](TFoTK470&) {
             EndTheSession();
             Delay(100);
         },
         nullptr},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        writeSettings({"[Betriebsart]", "MessbereichV=9"});
        IniFile.reset();
        ProgramClosing = false;
        waits.clear();
        TFoTK470::SetExitQuestionHandler(Run.Answer);
        TSessionEnd SessionEnd;
        ASSERT_TRUE(SessionEnd.Installed());
        struct Seen {
            bool Returned = false;
            int Closes = 0;
            bool OpenAtClose = false;
        } Inside;
        QTimer::singleShot(0, [&] {
            TFoTK470& W = *FoTK470;
            W.Wait = recordingWait();
            W.Startuptimer->setEnabled(false);
            // Calibrated, so the exit writes the calibration too.
            W.HS4.DeviceCalibrated = true;
            QObject::connect(&W, &TFoTK470::Closed, [&Inside] {
                ++Inside.Closes;
                Inside.OpenAtClose = OpenModalWindow() != nullptr;
            });
            Run.Open(W);
            Inside.Returned = true;
        });
        EXPECT_EQ(RunMainRoutine(*qApp, false, &SessionEnd), 0);
        EXPECT_TRUE(Inside.Returned);
        EXPECT_EQ(Inside.Closes, 1);
        EXPECT_FALSE(Inside.OpenAtClose);
        EXPECT_EQ(SessionEnd.Received(), SIGTERM);
        // The exit's settling pause, once.
        EXPECT_EQ(waits, std::vector<quint16>{500});
        EXPECT_EQ(onDisk("Betriebsart", "MessbereichV").value_or("-").toStdString(), "3");
        EXPECT_TRUE(onDisk("Forms", "FoTk470.bounds").has_value());
        EXPECT_TRUE(onDisk("Kalibrierwerte", "ADC_V0_Fullrange").has_value());
        EXPECT_EQ(FoTK470, nullptr);
    }
}

#if defined(__x86_64__)

namespace {

using namespace vectorprobe;
constexpr int DeliveryTimeoutMs = 5000;

// Whether the handler of the next event the application dispatches finds the upper halves of the
// vector registers in use.
bool inUseInNextEvent() {
    std::optional<bool> Seen;
    QObject Receiver;
    QMetaObject::invokeMethod(
        &Receiver, [&Seen] { Seen = upperHalvesInUse(); }, Qt::QueuedConnection);
    QElapsedTimer Clock;
    Clock.start();
    while (!Seen && Clock.elapsed() < DeliveryTimeoutMs)
        QCoreApplication::processEvents();
    return Seen.value_or(true);
}

// Leaves the upper halves in use at the end of each of its events, as drawing code may.
class DirtyingObject : public QObject {
public:
    bool LeftInUse = false;

protected:
    bool event(QEvent* Event) override {
        if (Event->type() != QEvent::User)
            return QObject::event(Event);
        leaveUpperHalvesInUse();
        LeftInUse = upperHalvesInUse();
        return true;
    }
};

class DirtyingWidget : public QWidget {
public:
    bool LeftInUse = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter Painter(this);
        Painter.fillRect(rect(), Qt::white);
        leaveUpperHalvesInUse();
        LeftInUse = upperHalvesInUse();
    }
};

// Processes events until Done or the time-out.
void processUntil(const std::function<bool()>& Done) {
    QElapsedTimer Clock;
    Clock.start();
    while (!Done() && Clock.elapsed() < DeliveryTimeoutMs)
        QCoreApplication::processEvents();
}

// What the handlers of the deliveries below run on: alive until the check after each delivery,
// so that nothing their destruction runs can clear the state in between.
struct Receivers {
    DirtyingObject Object;
    DirtyingWidget Widget;
    TThreadedTimer Timer;
};

struct Delivery {
    const char* Name;
    // Hands one event to a handler that leaves the upper halves in use; returns whether it did,
    // and whether they were still in use right after a delivery that returns when it is done.
    std::function<std::pair<bool, std::optional<bool>>(Receivers&)> Deliver;
};

TEST(WorkbenchApplication, EveryEventItDispatchesEndsWithTheVectorStateClean) {
    if (!stateReportAvailable())
        GTEST_SKIP() << "this processor does not report its register state";
    ASSERT_NE(dynamic_cast<TWorkbenchApplication*>(QCoreApplication::instance()), nullptr);
    const Delivery Deliveries[] = {
        {"an event posted to an object",
         [](Receivers& R) {
             QCoreApplication::postEvent(&R.Object, new QEvent(QEvent::User));
             processUntil([&] { return R.Object.LeftInUse; });
             return std::pair{R.Object.LeftInUse, std::optional<bool>()};
         }},
        {"an event sent to an object",
         [](Receivers& R) {
             QEvent Event(QEvent::User);
             QCoreApplication::sendEvent(&R.Object, &Event);
             const bool InUseAfter = upperHalvesInUse();
             return std::pair{R.Object.LeftInUse, std::optional<bool>(InUseAfter)};
         }},
        {"a call queued to the main thread",
         [](Receivers& R) {
             bool LeftInUse = false;
             QMetaObject::invokeMethod(
                 &R.Object,
                 [&LeftInUse] {
                     leaveUpperHalvesInUse();
                     LeftInUse = upperHalvesInUse();
                 },
                 Qt::QueuedConnection);
             processUntil([&] { return LeftInUse; });
             return std::pair{LeftInUse, std::optional<bool>()};
         }},
        {"a widget's paint",
         [](Receivers& R) {
             R.Widget.resize(200, 100);
             R.Widget.show();
             processUntil([&] { return R.Widget.LeftInUse; });
             return std::pair{R.Widget.LeftInUse, std::optional<bool>()};
         }},
        {"a widget's paint asked for at once",
         [](Receivers& R) {
             R.Widget.LeftInUse = false;
             R.Widget.repaint();
             const bool InUseAfter = upperHalvesInUse();
             return std::pair{R.Widget.LeftInUse, std::optional<bool>(InUseAfter)};
         }},
        {"a tick handed over by a threaded timer's worker",
         [](Receivers& R) {
             bool LeftInUse = false;
             R.Timer.OnTimer = [&] {
                 R.Timer.setEnabled(false);
                 leaveUpperHalvesInUse();
                 LeftInUse = upperHalvesInUse();
             };
             R.Timer.setInterval(1);
             R.Timer.setEnabled(true);
             processUntil([&] { return LeftInUse; });
             R.Timer.OnTimer = nullptr;
             return std::pair{LeftInUse, std::optional<bool>()};
         }},
    };
    Receivers R;
    for (const Delivery& Case : Deliveries) {
        SCOPED_TRACE(Case.Name);
        const auto [LeftInUse, InUseAfterDelivery] = Case.Deliver(R);
        ASSERT_TRUE(LeftInUse) << "the handler did not run or did not leave the state in use";
        if (InUseAfterDelivery) {
            EXPECT_FALSE(*InUseAfterDelivery) << "right after the delivery returned";
        }
        EXPECT_FALSE(inUseInNextEvent());
    }
}

} // namespace

#endif
