// The main window's stored place at the start: a place on a monitor that is gone brings the window
// onto the screen, a place on the screen is kept.

#include "tk470_fixture.h"

#include <QGuiApplication>
#include <QScreen>

#include "thdtimer.h"

#include <string>

namespace {

// Writes left, top, and left plus width and top plus height, in the same form the setting stores:
// QRect(10, 20, 100, 50) gives "10,20,110,70".
QString boundsText(const QRect& Rect) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(Rect.left())
        .arg(Rect.top())
        .arg(Rect.left() + Rect.width())
        .arg(Rect.top() + Rect.height());
}

TEST_F(MainWindowFixture, StoredPlaceOffTheScreenOpensOnTheScreen) {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    ASSERT_NE(Screen, nullptr);
    const QRect Area = Screen->availableGeometry();
    // Half the available area, so a window moved onto the screen at this size fits with room to
    // spare.
    const QSize Size(Area.width() / 2, Area.height() / 2);
    const struct {
        const char* Name;
        QRect Stored;
        // Whether the stored rectangle must come back unchanged, rather than merely moved.
        bool Kept;
    } Rows[] = {
        {"right of the screen", QRect(Area.topRight() + QPoint(100, 100), Area.size() * 2), false},
        {"left of and above the screen", QRect(QPoint(-5000, -5000), Size), false},
        {"far above the screen", QRect(Area.left() + 10, -5000, Size.width(), Size.height()),
         false},
        {"on the screen", QRect(Area.topLeft() + QPoint(10, 20), Area.size() - QSize(20, 40)),
         true},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        writeSettings({"[PROGRAMM]", "Fullscreen=false", "[Forms]",
                       "FOTK470.bounds=" + boundsText(Row.Stored)});
        TFoTK470& W = create();
        W.Startuptimer->setEnabled(false);
        W.show();
        // Runs the startup tick by hand, with the timer switched off so it cannot fire again.
        W.StartuptimerTimer();
        // The frame geometry includes the window frame, so the whole window, title bar too, must
        // lie in the available area.
        EXPECT_TRUE(Area.contains(W.frameGeometry()))
            << "window at " << boundsText(W.frameGeometry()).toStdString() << ", screen "
            << boundsText(Area).toStdString();
        // Kept rows must match the stored rectangle exactly; moved rows need only a different
        // top-left corner.
        if (Row.Kept)
            EXPECT_EQ(boundsText(W.geometry()), boundsText(Row.Stored));
        else
            EXPECT_NE(W.geometry().topLeft(), Row.Stored.topLeft())
                << "window kept at " << boundsText(W.geometry()).toStdString();
    }
}

} // namespace
