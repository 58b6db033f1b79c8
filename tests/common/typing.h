#pragma once

// Typing into a field as the operator does: the field takes the focus, Ctrl+A selects what it
// holds, the keys replace it, and Tab leaves it. The window must be the active one, or the focus
// does not move.

#include <QAbstractSpinBox>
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

// Leaves the focused field with Tab; true when the focus has gone elsewhere.
inline bool leaveWithTab(QWidget* Field) {
    QTest::keyClick(Field, Qt::Key_Tab);
    return !Field->hasFocus();
}

} // namespace testutil
