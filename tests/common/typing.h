#pragma once

// Typing into a field as the operator does: the field takes the focus, Ctrl+A selects what it
// holds, the keys replace it, and Tab leaves it. The window must be the active one, or the focus
// does not move.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

namespace testutil {

// Makes Window the active window, as the operator's click would; false when it does not become
// active.
inline bool activate(QWidget* Window) {
    Window->activateWindow();
    return QTest::qWaitForWindowActive(Window);
}

inline void typeInto(QAbstractSpinBox* Field, const QString& Text) {
    Field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(Field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Field, Text);
}

// Types Text key by key into Field; a letter beyond ASCII (an umlaut) comes as the key of its
// capital with the letter as its text, as a German keyboard sends it.
inline void typeText(QWidget* Field, const QString& Text) {
    for (const QChar Letter : Text) {
        if (Letter.unicode() < 0x80) {
            QTest::keyClick(Field, static_cast<char>(Letter.unicode()));
            continue;
        }
        const QChar Capital = Letter.toUpper();
        const Qt::Key Key =
            Capital.unicode() <= 0xff ? static_cast<Qt::Key>(Capital.unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, Field, Key, QString(Letter), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, Field, Key, QString(Letter), Qt::NoModifier);
    }
}

// One key pressed on Target, as the window system delivers it; true when a handler took it.
inline bool PressKey(QWidget* Target, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier,
                     const QString& Text = {}) {
    QKeyEvent Press(QEvent::KeyPress, Key, Modifiers, Text);
    QApplication::sendEvent(Target, &Press);
    return Press.isAccepted();
}

// Leaves the focused field with Tab; true when the focus has gone elsewhere.
inline bool leaveWithTab(QWidget* Field) {
    QTest::keyClick(Field, Qt::Key_Tab);
    return !Field->hasFocus();
}

} // namespace testutil
