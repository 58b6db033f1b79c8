/*
 * Checks the global message window FoMsg as shown by ShowErrorMessage, ShowInfoMessage and
 * ShowSystemNotice: its picture, header gradient, caption, text colour and log line for each kind.
 * It also covers line-break markers, wrapping of long words, and how long a message stays up, set
 * by Fehlermeldezeit through Timer1. Further tests cover sticky messages, stacking against the
 * question dialog that AskYesNo opens, placement from the FehlerAnzeige keys, defaults written
 * back to the settings file, and behaviour while ProgramClosing is set. Each test runs inside a
 * SettingsSandbox with its program keys, and helpers such as waitUntil, processFor and whenReady
 * drive the event loop.
 */
#include "test_msg_support.h"

#include "gradient_panel.h"
#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_eingabe.h"
#include "qnlib_ini.h"
#include "qnlib_msg.h"
#include "thdtimer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// One row per message kind. logSource is padded to ten characters, so "Info" appears in the log as
// "Info" followed by six blanks.
struct KindCase {
    const char* name;
    std::function<void(const QString&)> show;
    int picture;
    QColor start;
    QColor end;
    QString caption;
    QColor text;
    QString logSource; // padded to the log's 10 characters
};

// The header's top band has the start colour and its bottom band the end colour.
void expectHeaderColours(TGradientPanel* panel, const QColor& start, const QColor& end) {
    EXPECT_EQ(panel->StartColor(), start);
    EXPECT_EQ(panel->EndColor(), end);
    const QImage image = panel->grab().toImage();
    const int x = 2; // left of the centred caption
    EXPECT_EQ(QColor(image.pixel(x, 0)), start);
    EXPECT_EQ(QColor(image.pixel(x, image.height() - 1)), end);
}

} // namespace

// Each kind is shown in turn on the same window. The log is checked afterwards for a line that
// holds the padded source followed by the message text.
TEST(MessageWindow, KindsShowTheirPictureColoursCaptionAndLogSource) {
    SettingsSandbox sandbox;
    const std::vector<KindCase> cases = {
        {"error", [](const QString& t) { ShowErrorMessage(t); }, 0, QColor(255, 128, 128),
         QColor(255, 0, 0), " F e h l e r ", QColor(255, 0, 0), "ErrInfo   "},
        {"notice", [](const QString& t) { ShowInfoMessage(t); }, 1, QColor(0, 255, 128),
         QColor(0, 255, 0), " H i n w e i s ", QColor(0, 0, 0), "Info      "},
        {"system notice", [](const QString& t) { ShowSystemNotice(t); }, 1, QColor(255, 255, 255),
         QColor(0, 255, 255), " S Y S T E M - H i n w e i s ", QColor(0, 0, 0), "SysInfo   "},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString("Meldung der Art ") + c.name;
        c.show(text);
        ASSERT_NE(FoMsg, nullptr);
        EXPECT_TRUE(FoMsg->isVisible());
        EXPECT_EQ(FoMsg->PictureIndex(), c.picture);
        EXPECT_EQ(FoMsg->Bild->pixmap().toImage(), FoMsg->ImageList.at(c.picture).toImage());
        expectHeaderColours(FoMsg->Cappanel, c.start, c.end);
        EXPECT_EQ(FoMsg->Cappanel->Caption(), c.caption);
        EXPECT_EQ(FoMsg->MsgLabel->text(), text);
        EXPECT_EQ(FoMsg->MsgLabel->palette().color(QPalette::WindowText), c.text);
    }
    // The two pictures differ, so the picture comparison in the loop can tell index 0 from index
    // 1.
    EXPECT_NE(FoMsg->ImageList.at(0).toImage(), FoMsg->ImageList.at(1).toImage());
    const QString log = sandbox.logText();
    for (const KindCase& c : cases)
        EXPECT_TRUE(log.contains(";" + c.logSource + ";Meldung der Art " + c.name))
            << log.toStdString();
}

// The marker is found whatever its case and becomes "\n" in the label, giving exactly the two
// lines "Erste" and "Zweite".
TEST(MessageWindow, LineBreakMarkerInAnyCaseBreaksTheLineAndReachesTheLog) {
    SettingsSandbox sandbox;
    const QStringList markers = {"<BR>", "<br>", "<Br>"};
    for (const QString& marker : markers) {
        SCOPED_TRACE(marker.toStdString());
        ShowErrorMessage("Erste" + marker + "Zweite");
        ASSERT_NE(FoMsg, nullptr);
        const QStringList lines = FoMsg->MsgLabel->text().split('\n');
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines.at(0), "Erste");
        EXPECT_EQ(lines.at(1), "Zweite");
    }
    // The log keeps the break, which its lines show as two blanks.
    const QString log = sandbox.logText();
    EXPECT_TRUE(log.contains(";ErrInfo   ;Erste  Zweite")) << log.toStdString();
    EXPECT_FALSE(log.contains("<BR>", Qt::CaseInsensitive));
}

namespace {

// The message's text as the label draws it: the pixels of the error's red and the rectangle
// around them.
struct Ink {
    QRect Box;
    int Pixels = 0;
};

// Converts the grab to RGB32 and then collects every strongly red pixel, with red above 128 and
// green and blue below 128, counting them and growing the box to enclose them.
Ink inkOf(QLabel* Label) {
    const QImage Image = Label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    Ink Found;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            const QRgb Pixel = Image.pixel(X, Y);
            if (qRed(Pixel) > 128 && qGreen(Pixel) < 128 && qBlue(Pixel) < 128) {
                Found.Box |= QRect(X, Y, 1, 1);
                ++Found.Pixels;
            }
        }
    return Found;
}

} // namespace

// A folder's name wider than the window wraps: no part of the message is cut off at the window's
// sides, nor at its top and bottom when it takes many lines.
TEST(MessageWindow, ALongFolderNameWrapsInsideTheWindow) {
    // The first two names contain no blank, so they can only be broken inside the word; the third
    // is 286 letters "K" long.
    SettingsSandbox sandbox;
    const QString Name = "KENNLINIENMESSUNGIGBTMODUL1200VCHARGE42UNDCHARGE43BIS47";
    const QString Folder = "/home/labor/Messdaten/" + Name;
    const QString Longest(286, QLatin1Char('K'));
    struct Case {
        const char* Name;
        QString Text;
        QString Word;    // the folder's name, wider than a line
        bool FitsAsItIs; // the wrapped text fits the window in its own font
    };
    const Case Cases[] = {
        {"inside a sentence", "Ordner " + Folder + " kann nicht angelegt werden: Datenträger voll",
         Name, true},
        {"on a line of its own",
         "Datei konnte nicht gespeichert werden: Datenträger voll<BR>" + Folder + "/K01.csv", Name,
         true},
        {"the longest test folder",
         "Ordner /home/labor/Messdaten/" + Longest + " kann nicht angelegt werden: Name zu lang",
         Longest, false},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        // The third argument makes the error sticky, so it stays up while the label is grabbed.
        ShowErrorMessage(Run.Text, 0, true);
        QLabel* Label = FoMsg->MsgLabel;
        // Precondition: the word alone is wider than the label, so an unwrapped line would be cut
        // off.
        ASSERT_GT(QFontMetrics(Label->font()).horizontalAdvance(Run.Word), Label->width());
        const Ink Shown = inkOf(Label);
        ASSERT_GT(Shown.Pixels, 0);
        // The red must keep at least one pixel clear of every edge of the label.
        EXPECT_GT(Shown.Box.left(), 0);
        EXPECT_LT(Shown.Box.right(), Label->width() - 1);
        EXPECT_GT(Shown.Box.top(), 0);
        EXPECT_LT(Shown.Box.bottom(), Label->height() - 1);
        if (Run.FitsAsItIs) {
            // Every letter is drawn: as much red as in a label wide enough for the longest line
            // (antialiasing at other positions makes a little difference, a cut-off name 8 %).
            const QRect Window = Label->geometry();
            // A 4000-pixel label is taken as wide enough to show every line of these texts in
            // full, which gives the reference count of red pixels.
            constexpr int Wide = 4000;
            Label->resize(Wide, Window.height());
            const Ink Whole = inkOf(Label);
            // Puts the label back to its window geometry after the measurement.
            Label->setGeometry(Window);
            // 4 % lies between the small differences from antialiasing and the 8 % lost when the
            // name is cut off.
            constexpr double Tolerance = 0.04;
            EXPECT_NEAR(Shown.Pixels, Whole.Pixels, Whole.Pixels * Tolerance);
        }
    }
}

// With a 2000 ms time and the second message shown 1500 ms after the first, the first one's timer
// would end at 500 ms after the second. The second must still be up at 1850 ms after its own
// display. LoadAllowance only lengthens the wait on a slow machine.
TEST(MessageWindow, EachNonStickyMessageStaysItsFullTimeFromItsOwnDisplay) {
    SettingsSandbox sandbox(ProgramKeys{{"Fehlermeldezeit", "2000"}});
    constexpr int Fehlermeldezeit = 2000;
    constexpr int Gap = 1500;
    // The first message would end 500 ms after the second one; the second must outlive that.
    constexpr int StillVisibleAt = Fehlermeldezeit - 150;
    constexpr int LoadAllowance = 4000;

    ShowInfoMessage("erste");
    processFor(Gap);
    ShowInfoMessage("zweite");
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    ASSERT_TRUE(FoMsg->isVisible());
    const bool hidden =
        waitUntil([] { return !FoMsg->isVisible(); }, Fehlermeldezeit + LoadAllowance);
    const qint64 shownFor = sinceSecond.elapsed();
    EXPECT_TRUE(hidden);
    EXPECT_GE(shownFor, StillVisibleAt);
    EXPECT_EQ(FoMsg->MsgLabel->text(), "zweite");
}

// A sticky error leaves Timer1 off and is still up after a second; a later notice starts the timer
// again and closes the window by time.
TEST(MessageWindow, StickyErrorStandsAndALaterNoticeClosesByTime) {
    SettingsSandbox sandbox(ProgramKeys{{"Fehlermeldezeit", "300"}});
    ShowErrorMessage("bleibt stehen", 0, true);
    EXPECT_FALSE(FoMsg->Timer1->Enabled());
    processFor(1000);
    EXPECT_TRUE(FoMsg->isVisible());

    ShowInfoMessage("geht wieder");
    EXPECT_TRUE(FoMsg->Timer1->Enabled());
    EXPECT_TRUE(waitUntil([] { return !FoMsg->isVisible(); }, 5000));
}

// A time of 0 hides the message at once, and -1 keeps it up through the whole 1500 ms wait.
TEST(MessageWindow, MessageTimeOfZeroHidesAtOnceAndANegativeOneNeverHides) {
    struct Case {
        const char* time;
        bool hides;
    };
    for (const Case& c : {Case{"0", true}, Case{"-1", false}}) {
        SCOPED_TRACE(c.time);
        SettingsSandbox sandbox(ProgramKeys{{"Fehlermeldezeit", c.time}});
        ShowInfoMessage("Zeit");
        const bool hidden = waitUntil([] { return !FoMsg->isVisible(); }, 1500);
        EXPECT_EQ(hidden, c.hides);
    }
}

// A sticky notice sets the stay-on-top flag and stops the timer. A later error keeps the flag,
// while an error after a non-sticky notice has no flag.
TEST(MessageWindow, StickyNoticeMakesTheWindowStayOnTopForGood) {
    SettingsSandbox sandbox;
    // A notice that is not sticky stays on top only while it shows.
    ShowInfoMessage("normal");
    ShowErrorMessage("dazwischen");
    EXPECT_FALSE(FoMsg->windowFlags() & Qt::WindowStaysOnTopHint);
    ShowInfoMessage("oben", true);
    EXPECT_TRUE(FoMsg->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(FoMsg->isVisible());
    EXPECT_FALSE(FoMsg->Timer1->Enabled());
    ShowErrorMessage("danach");
    EXPECT_TRUE(FoMsg->windowFlags() & Qt::WindowStaysOnTopHint);
}

// The operator reads a notice whether a question was open before it came or opens after it; an
// error leaves the open question above it. The dialog keeps the keyboard in every order.
TEST(MessageWindow, ANoticeStaysAboveAQuestionInEitherOrderAnErrorBelowIt) {
    // Records the object name of each top-level window that receives a z-order change, so the last
    // entry is the window raised last. Returning false lets every event go on to its target.
    struct RaiseRecorder : QObject {
        QStringList order;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::ZOrderChange && o->isWidgetType() &&
                static_cast<QWidget*>(o)->isWindow())
                order << o->objectName();
            return false;
        }
    };
    struct Case {
        const char* name;
        bool notice;
        bool beforeTheQuestion;
        const char* onTop;
    };
    // A notice ends above the question in either order, while an error ends below it in either
    // order.
    for (const Case& c : {Case{"notice, then question", true, true, "FoMsg"},
                          Case{"question, then notice", true, false, "FoMsg"},
                          Case{"error, then question", false, true, "FoEingabe"},
                          Case{"question, then error", false, false, "FoEingabe"}}) {
        SCOPED_TRACE(c.name);
        // The message stands until the test has looked, however slow the machine.
        SettingsSandbox sandbox(ProgramKeys{{"Fehlermeldezeit", "-1"}});
        RaiseRecorder recorder;
        qApp->installEventFilter(&recorder);
        const auto showMessage = [&] {
            if (c.notice)
                ShowInfoMessage("K01 (A) bitte umbenennen!");
            else
                ShowErrorMessage("K01 (A) kann nicht geschrieben werden");
        };
        if (c.beforeTheQuestion)
            showMessage();
        QString last;
        bool messageShown = false;
        bool messageStaysOnTop = false;
        bool dialogActive = false;
        // AskYesNo blocks in its own event loop. This callback runs once the question dialog is
        // visible, shows the message if the case wants it there, reads the state and then answers
        // with OK.
        whenReady([] { return FoEingabe && FoEingabe->isVisible(); },
                  [&] {
                      if (!c.beforeTheQuestion)
                          showMessage();
                      // Two rounds of event processing let the raise events queued by showing the
                      // message arrive before the recorder is read.
                      QCoreApplication::processEvents();
                      QCoreApplication::processEvents();
                      last = recorder.order.isEmpty() ? QString() : recorder.order.last();
                      messageShown = FoMsg && FoMsg->isVisible();
                      messageStaysOnTop =
                          FoMsg && FoMsg->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                      dialogActive = QApplication::activeWindow() == FoEingabe;
                      // Clicking OK ends the question with a yes, which the expectation on
                      // AskYesNo checks.
                      FoEingabe->OKBtn->click();
                  });
        EXPECT_TRUE(AskYesNo("Datei K01 (B).jpg<BR>existiert bereits, überschreiben ?"));
        qApp->removeEventFilter(&recorder);
        EXPECT_TRUE(messageShown);
        EXPECT_EQ(last.toStdString(), c.onTop) << recorder.order.join(",").toStdString();
        // Only a window that stays on top can stand above the question, which does.
        EXPECT_EQ(messageStaysOnTop, c.notice);
        EXPECT_TRUE(dialogActive);
    }
}

// The window is moved to (300, 250) before each message, so a coordinate the settings leave alone
// stays at its start value. Position 1 takes only FehlerAnzeige_X1, so y stays 250 even with
// FehlerAnzeige_Y set. Position 2 takes only FehlerAnzeige_X2, and position 7 leaves the window
// where it was.
TEST(MessageWindow, PlacementFollowsTheSettings) {
    struct Case {
        const char* name;
        ProgramKeys keys;
        int position;
        QPoint expected; // (-1, -1): centred on the screen
    };
    const QPoint start(300, 250);
    const std::vector<Case> cases = {
        {"centred", {}, 0, QPoint(-1, -1)},
        {"left only", {{"FehlerAnzeige_X", "100"}}, 0, QPoint(100, start.y())},
        {"top only", {{"FehlerAnzeige_Y", "80"}}, 0, QPoint(start.x(), 80)},
        {"both", {{"FehlerAnzeige_X", "100"}, {"FehlerAnzeige_Y", "80"}}, 0, QPoint(100, 80)},
        {"position 1",
         {{"FehlerAnzeige_X1", "40"}, {"FehlerAnzeige_Y", "80"}},
         1,
         QPoint(40, start.y())},
        {"position 2", {{"FehlerAnzeige_X2", "520"}}, 2, QPoint(520, start.y())},
        {"other position", {{"FehlerAnzeige_X", "100"}}, 7, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSandbox sandbox(c.keys);
        CreateMessageForm()->move(start);
        ShowErrorMessage("Ort", c.position);
        QPoint expected = c.expected;
        if (expected == QPoint(-1, -1)) {
            // With no coordinates set the window is centred on the primary screen, using integer
            // halves of the screen and window sizes.
            const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
            expected = QPoint(screen.width() / 2 - FoMsg->width() / 2,
                              screen.height() / 2 - FoMsg->height() / 2);
        }
        EXPECT_EQ(FoMsg->pos(), expected);
    }
}

// Missing keys are read as their defaults, 2000 for Fehlermeldezeit and 0 for the coordinates, and
// are written back next to the one given key.
TEST(MessageWindow, SettingsAreReadFromSectionProgrammWithDefaultsWrittenBack) {
    SettingsSandbox sandbox(ProgramKeys{{"FehlerAnzeige_X1", "33"}});
    const TMessageSettings s = MessageSettings();
    EXPECT_EQ(s.Fehlermeldezeit, 2000);
    EXPECT_EQ(s.FehlerAnzeige_X1, 33);
    EXPECT_EQ(s.FehlerAnzeige_X, 0);
    // Closing the settings writes the file, which is then read back as code page 1252.
    CloseSettings();
    QString file;
    ASSERT_TRUE(readCp1252File(IniFileName, file));
    for (const char* key : {"Fehlermeldezeit=2000", "FehlerAnzeige_X=0", "FehlerAnzeige_Y=0",
                            "FehlerAnzeige_X2=0", "FehlerAnzeige_X1=33"})
        EXPECT_TRUE(file.contains(key)) << key;
}

// While ProgramClosing is set, no kind of message creates the window or writes a log line.
TEST(MessageWindow, NothingIsShownOrLoggedWhileTheProgramCloses) {
    SettingsSandbox sandbox;
    FreeMessageForm();
    ProgramClosing = true;
    ShowErrorMessage("zu spät");
    ShowInfoMessage("zu spät");
    ShowSystemNotice("zu spät");
    EXPECT_EQ(FoMsg, nullptr);
    ProgramClosing = false;
    EXPECT_FALSE(sandbox.logText().contains("zu spät"));
}

// A countdown already running hides the window once the program is closing and switches its timer
// off.
TEST(MessageWindow, CountdownRunningWhenTheProgramClosesClosesTheWindow) {
    SettingsSandbox sandbox(ProgramKeys{{"Fehlermeldezeit", "300"}});
    ShowInfoMessage("läuft ab");
    ASSERT_TRUE(FoMsg->isVisible());
    ProgramClosing = true;
    EXPECT_TRUE(waitUntil([] { return !FoMsg->isVisible(); }, 5000));
    EXPECT_FALSE(FoMsg->Timer1->Enabled());
}

TEST(MessageWindow, FirstMessageCreatesTheWindow) {
    SettingsSandbox sandbox;
    FreeMessageForm();
    ASSERT_EQ(FoMsg, nullptr);
    ShowInfoMessage("neu");
    ASSERT_NE(FoMsg, nullptr);
    EXPECT_TRUE(FoMsg->isVisible());
}

// A mouse press on the label hides even a sticky error.
TEST(MessageWindow, ClickHidesTheWindow) {
    SettingsSandbox sandbox;
    ShowErrorMessage("weg damit", 0, true);
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(300, 100), QPointF(300, 100),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(FoMsg->MsgLabel, &click);
    EXPECT_FALSE(FoMsg->isVisible());
}

// A system notice has no timer. An error shown over it closes by time after 300 ms, and the
// pending notice then returns with its text and its own caption.
TEST(MessageWindow, PendingSystemNoticeReturnsAfterAMessageClosesByTime) {
    SettingsSandbox sandbox(ProgramKeys{{"Fehlermeldezeit", "300"}});
    ShowSystemNotice("Netzausfall");
    EXPECT_FALSE(FoMsg->Timer1->Enabled());
    ShowErrorMessage("Zwischendurch");
    ASSERT_TRUE(waitUntil([] { return FoMsg->MsgLabel->text() == "Netzausfall"; }, 5000));
    EXPECT_TRUE(FoMsg->isVisible());
    EXPECT_EQ(FoMsg->Cappanel->Caption(), " S Y S T E M - H i n w e i s ");
}

TEST(MessageWindow, MessageWhileADialogIsOpenStaysBelowIt) {
    SettingsSandbox sandbox;
    // Records the order in which the two windows are raised.
    struct RaiseRecorder : QObject {
        QStringList order;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::ZOrderChange && o->isWidgetType() &&
                static_cast<QWidget*>(o)->isWindow())
                order << o->objectName();
            return false;
        }
    } recorder;
    qApp->installEventFilter(&recorder);
    bool dialogOnTop = false;
    bool dialogActive = false;
    bool messageShown = false;
    // The error is shown while the question is open; the question keeps the stay-on-top flag and
    // the keyboard focus, while the message has no such flag.
    whenReady([] { return FoEingabe && FoEingabe->isVisible(); },
              [&] {
                  recorder.order.clear();
                  ShowErrorMessage("während der Frage");
                  messageShown = FoMsg && FoMsg->isVisible();
                  dialogOnTop = (FoEingabe->windowFlags() & Qt::WindowStaysOnTopHint) &&
                                !(FoMsg->windowFlags() & Qt::WindowStaysOnTopHint);
                  dialogActive = QApplication::activeWindow() == FoEingabe;
                  FoEingabe->OKBtn->click();
              });
    EXPECT_TRUE(AskYesNo("Weiter?"));
    qApp->removeEventFilter(&recorder);
    EXPECT_TRUE(messageShown);
    EXPECT_TRUE(dialogOnTop);
    EXPECT_TRUE(dialogActive);
    ASSERT_FALSE(recorder.order.isEmpty());
    // The question dialog is raised last, after the message window, so it ends above it.
    EXPECT_EQ(recorder.order.last(), "FoEingabe") << recorder.order.join(",").toStdString();
    EXPECT_TRUE(recorder.order.contains("FoMsg"));
}
