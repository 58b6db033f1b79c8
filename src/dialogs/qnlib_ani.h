#pragma once

// A small stay-on-top window for a busy animation, with a timer that steps the mouse cursor
// through a table of ten animated cursors. Cursor pictures that the program does not carry leave
// their table entry empty; such an entry shows the default cursor.

#include <QCursor>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class TThreadedTimer;

inline constexpr int AnimatedCursorCount = 10;
inline constexpr int BlankCursorNumber = 11;

class TANIForm : public QWidget {
    Q_OBJECT
public:
    TANIForm();
    ~TANIForm() override;

    TThreadedTimer* Cursortimer = nullptr;
    QLabel* Player = nullptr;
    int CursorCounter = 0;

    // One tick: the next of the ten cursors becomes the program's cursor.
    void CursorTimerTimer();
};

// Cursor table entries 1 to 11, read from the resources ":/cursors/CURSOR_1" ... "CURSOR_10"
// and ":/cursors/Blanc_Cursor"; empty where a resource is missing.
const std::optional<QCursor>& ScreenCursor(int Number);
// Sets the program's cursor to entry Number; an empty entry gives the default cursor.
void SetScreenCursor(int Number);
// The number last set by SetScreenCursor (0: none).
int ScreenCursorNumber();

// Null until CreateANIForm; the program never shows it.
extern TANIForm* ANIForm;
TANIForm* CreateANIForm();
void FreeANIForm();
// Registers the window's creation and freeing in the program's module order.
void InstallAnimationFormModule();
