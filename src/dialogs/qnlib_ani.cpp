/*
 * Keeps a table of cursor pictures, loaded from Qt resources on first use, and switches the
 * program's override cursor to one of its entries. A stay-on-top window drives an animation with a
 * threaded timer that steps the cursor through the animated entries. SetScreenCursor keeps at most
 * one override of its own on Qt's cursor stack: the first picture shown pushes it, later pictures
 * replace it, and an empty entry pops it. The single ANIForm instance is created and freed by the
 * module routines that InstallAnimationFormModule registers. Creation is skipped when no widget
 * application is running.
 */
#include "qnlib_ani.h"

#include "qnlib_modules.h"
#include "thdtimer.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPixmap>

TANIForm* ANIForm = nullptr;

namespace {

constexpr int ClientWidth = 335;
constexpr int ClientHeight = 79;
constexpr quint32 CursorInterval = 100;
constexpr int FontPixels = 11;
const QColor WindowColour(0x00, 0x00, 0xFF);
const QColor PlayerColour(0x00, 0x80, 0x80); // teal
const QString CursorResourceFolder = QStringLiteral(":/cursors/");
const QString CursorResourcePrefix = QStringLiteral("CURSOR_");
const QString BlankCursorResource = QStringLiteral("Blanc_Cursor");

using CursorTable = std::array<std::optional<QCursor>, BlankCursorNumber + 1>;

// Returns empty when the resource is absent or cannot be read as a picture, so the table entry
// stays empty instead of holding a cursor built from a null pixmap.
std::optional<QCursor> loadCursor(const QString& name) {
    const QString path = CursorResourceFolder + name;
    if (!QFile::exists(path))
        return std::nullopt;
    const QPixmap picture(path);
    if (picture.isNull())
        return std::nullopt;
    return QCursor(picture);
}

// Built once, on first call, as a function-local static, whose initialisation C++ guarantees to
// run once even with several threads. Index 0 is never filled, 1 to 10 hold the animated pictures
// and 11 the blank one, in an array of 12.
const CursorTable& cursorTable() {
    static const CursorTable table = [] {
        CursorTable t;
        for (int n = 1; n <= AnimatedCursorCount; ++n)
            t[n] = loadCursor(CursorResourcePrefix + QString::number(n));
        t[BlankCursorNumber] = loadCursor(BlankCursorResource);
        return t;
    }();
    return table;
}

// currentCursor records the number last requested even when its entry is empty. cursorOverridden
// records whether this code has pushed an override, so it pops only what it pushed.
int currentCursor = 0;
bool cursorOverridden = false;

} // namespace

// Numbers outside 1 to 11, including 0 and negatives, get a reference to a static empty optional,
// so the caller always holds a valid reference.
const std::optional<QCursor>& ScreenCursor(int Number) {
    static const std::optional<QCursor> none;
    if (Number < 1 || Number > BlankCursorNumber)
        return none;
    return cursorTable()[Number];
}

// Example: SetScreenCursor(3) pushes entry 3, SetScreenCursor(4) replaces it with
// changeOverrideCursor, and SetScreenCursor(0) pops once. However many ticks run, Qt's stack grows
// by one entry only.
void SetScreenCursor(int Number) {
    currentCursor = Number;
    const std::optional<QCursor>& cursor = ScreenCursor(Number);
    if (cursor) {
        if (cursorOverridden)
            QApplication::changeOverrideCursor(*cursor);
        else
            QApplication::setOverrideCursor(*cursor);
        cursorOverridden = true;
    } else if (cursorOverridden) {
        // A second empty request finds cursorOverridden false and leaves the cursor stack alone.
        QApplication::restoreOverrideCursor();
        cursorOverridden = false;
    }
}

int ScreenCursorNumber() {
    return currentCursor;
}

// A blue window whose fixed 335×79 size is taken from a hidden teal label. The timer fires every
// 100 ms at raised thread priority and calls CursorTimerTimer.
TANIForm::TANIForm()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("ANIForm"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, WindowColour);
    setPalette(palette);
    setAutoFillBackground(true);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(FontPixels);
    font.setBold(true);
    setFont(font);

    Player = new QLabel(this);
    Player->setObjectName(QStringLiteral("Player"));
    QPalette playerPalette = Player->palette();
    playerPalette.setColor(QPalette::Window, PlayerColour);
    Player->setPalette(playerPalette);
    Player->setAutoFillBackground(true);
    Player->setGeometry(0, 0, ClientWidth, ClientHeight);
    Player->hide();
    // The window takes the player's size.
    setFixedSize(Player->size());

    Cursortimer = new TThreadedTimer(this);
    Cursortimer->setInterval(CursorInterval);
    Cursortimer->setThreadPriority(TThreadPriority::tpHigher);
    Cursortimer->OnTimer = [this] { CursorTimerTimer(); };
}

// Clears the global only when it points at this instance, so deleting another instance leaves
// ANIForm alone.
TANIForm::~TANIForm() {
    if (ANIForm == this)
        ANIForm = nullptr;
}

// The counter wraps from 10 to 1: starting at 0 it runs 1, 2, …, 10, 1. Pending events are then
// processed from inside the tick.
void TANIForm::CursorTimerTimer() {
    CursorCounter = CursorCounter >= AnimatedCursorCount ? 1 : CursorCounter + 1;
    SetScreenCursor(CursorCounter);
    QCoreApplication::processEvents();
}

// Creates at most one window; later calls return the same one.
TANIForm* CreateANIForm() {
    if (!ANIForm)
        ANIForm = new TANIForm;
    return ANIForm;
}

// Deleting a null pointer does nothing, so calling this before creation or twice has no effect.
void FreeANIForm() {
    delete ANIForm;
    ANIForm = nullptr;
}

// The start-up routine reports success even when it skipped creation because the application is a
// plain QCoreApplication.
void InstallAnimationFormModule() {
    SetModuleRoutines(ProgramModule::AnimationForm,
                      {[] {
                           // A window needs the widget application.
                           if (qobject_cast<QApplication*>(QCoreApplication::instance()))
                               CreateANIForm();
                           return true;
                       },
                       FreeANIForm});
}
