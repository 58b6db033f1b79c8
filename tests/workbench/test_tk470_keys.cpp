// The main window's keys: every key reaches the window's key handler once, before the focused
// control; handled keys stop there, the others go on to the control.

#include "tk470_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <qcustomplot.h>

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

bool PressKey(QWidget* Target, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier,
              const QString& Text = {}) {
    QKeyEvent Press(QEvent::KeyPress, Key, Modifiers, Text);
    QApplication::sendEvent(Target, &Press);
    return Press.isAccepted();
}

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
