/*
 * Shows a frameless, stay-on-top on-screen keyboard linked to one control, normally the input
 * dialog's edit line, without taking focus from it. ShowKeyboard replaces any open keyboard, sizes
 * the new one from the settings for the configured layout, and places it below the given point or,
 * when there is no room, above the control. It then loads the layout file, and a failure leaves
 * the built-in German layout in use. Esc, Enter and Backspace, from the on-screen keys or the
 * physical keyboard, act on the owning window's ESCBtn or OKBtn or on the line's text. The window
 * deletes itself when it closes.
 */
#include "qnlib_keyboard.h"

#include "keyboard.h"
#include "qninit.h"
#include "qnlib_ini.h"
#include "qnlib_msg.h"
#include "qnlib_str.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

TFoKb* FoKb = nullptr;

namespace {

constexpr int ClientWidth = 604;
constexpr int ClientHeight = 255;
const QRect KBPlace(0, 26, 621, 228);
constexpr int BorderWidth = 2;
constexpr int HintHeight = 24;
constexpr int HintFontPixels = 16;
constexpr int ScreenGap = 2;
const QColor WindowColour(0x00, 0x00, 0xFF);
const QString HintCaption = QStringLiteral(" Hinweis");
const char* const EscButtonName = "ESCBtn";
const char* const OkButtonName = "OKBtn";

// Finds the button by object name in the control's top-level window; returns null when there is no
// control or no such button.
QAbstractButton* ownerButton(QWidget* control, const char* name) {
    QWidget* owner = control ? control->window() : nullptr;
    return owner ? owner->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
}

// Only line edits are changed; any other control is left as it is.
void setControlText(QWidget* control, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->setText(text);
}

} // namespace

// Being a tool window shown without activating keeps the keyboard focus in the dialog being typed
// into.
TFoKb::TFoKb() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setObjectName(QStringLiteral("FoKb"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, WindowColour);
    setPalette(palette);
    setAutoFillBackground(true);
    resize(ClientWidth, ClientHeight);

    Hinweis = new QLabel(HintCaption, this);
    Hinweis->setObjectName(QStringLiteral("Hinweis"));
    Hinweis->setFrameShape(QFrame::Box);
    QFont bold = Hinweis->font();
    bold.setBold(true);
    bold.setPixelSize(HintFontPixels);
    Hinweis->setFont(bold);
    Hinweis->setAutoFillBackground(true);

    KB = new TKeyboard(this);
    KB->setObjectName(QStringLiteral("KB"));
    KB->setGeometry(KBPlace);
    KB->setCursor(Qt::PointingHandCursor);
    KB->BeepOnKeyPressed = true;
    KB->HighlightColor = Qt::red;
    FormCreate();
}

TFoKb::~TFoKb() {
    if (FoKb == this)
        FoKb = nullptr;
}

// The German layout is the key set shown until LoadFromFile replaces it.
void TFoKb::FormCreate() {
    KB->SetKeys(GermanKeyLayout());
    KB->OnKey = [this](TKeyboard* Sender, const TKey& Key, TKeyLevel Level, const QString& Value) {
        KbKey(Sender, Key, Level, Value);
    };
}

void TFoKb::FormShow() {
    // Sized first, so the built-in keys fit the window when the layout file is missing.
    KB->setGeometry(KB->x(), KB->y(), width() - 2 * BorderWidth, height() - KB->y() - BorderWidth);
    KB->LoadFromFile(LayoutFile);
}

void TFoKb::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The hint label spans the full width and is 24 pixels high.
    Hinweis->setGeometry(0, 0, width(), HintHeight);
}

// ESC is clicked first, which ends the dialog; then the line is cleared and the keyboard closes.
void TFoKb::escape() {
    QWidget* control = KB->LinkedControl();
    if (QAbstractButton* button = ownerButton(control, EscButtonName))
        button->click();
    setControlText(control, QString());
    close();
}

// OK is clicked first; the control is then unlinked, so no later key reaches it.
void TFoKb::enter() {
    QWidget* control = KB->LinkedControl();
    if (QAbstractButton* button = ownerButton(control, OkButtonName))
        button->click();
    KB->setLinkedControl(nullptr);
    close();
}

void TFoKb::backspace() {
    // The keyboard's own keystroke removes the character; it lands at the end of the text.
    if (auto* line = qobject_cast<QLineEdit*>(KB->LinkedControl()))
        line->end(false);
}

void TFoKb::KbKey(TKeyboard*, const TKey& Key, TKeyLevel, const QString&) {
    switch (Key.Kind) {
    case TKeyKind::Esc:
        escape();
        break;
    case TKeyKind::Enter:
        enter();
        break;
    case TKeyKind::Backspace:
        backspace();
        break;
    default:
        break;
    }
}

// Control characters map to actions: 8 moves the caret to the end and deletes the last character,
// 13 acts as Enter and 27 as Escape. Any other character is upper-cased, so 'a' finds the 'A' key
// on the current level, and clicking that key's button makes physical typing act like an on-screen
// press.
void TFoKb::FormKeyPress(QChar Key) {
    const QChar upper = Key.toUpper();
    if (upper == QChar(8)) {
        backspace();
        if (auto* line = qobject_cast<QLineEdit*>(KB->LinkedControl()))
            line->backspace();
        return;
    }
    if (upper == QChar(13)) {
        enter();
        return;
    }
    if (upper == QChar(27)) {
        escape();
        return;
    }
    const TKey* key = KB->FindKey(QString(upper), KB->KeyLevel());
    if (key && key->Button)
        key->Button->click();
}

// Keys that give no character, such as arrows, go to QWidget unchanged.
void TFoKb::keyPressEvent(QKeyEvent* event) {
    QChar c;
    if (event->key() == Qt::Key_Backspace)
        c = QChar(8);
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        c = QChar(13);
    else if (event->key() == Qt::Key_Escape)
        c = QChar(27);
    else if (!event->text().isEmpty())
        c = event->text().front();
    if (c.isNull()) {
        QWidget::keyPressEvent(event);
        return;
    }
    FormKeyPress(c);
    event->accept();
}

void TFoKb::FormClose() {
    hide();
}

void ShowKeyboard(QWidget* Control, int Left, int Top, const QString& Hint) {
    // Does nothing while the keyboard is disabled or no layout is configured.
    if (!KeyboardEnabled || KeyboardLayout1.isEmpty())
        return;
    HideKeyboard();
    FoKb = new TFoKb;
    FoKb->setAttribute(Qt::WA_DeleteOnClose);
    FoKb->LayoutFile = ResourcePath + QLatin1Char('/') + KeyboardLayout1;
    const QString section = QString::fromLatin1(KeyboardLayoutsSection);
    // The settings give the size, with the keyboard's current size as the default.
    const int width =
        ReadSettingInteger(section, KeyboardLayout1 + LayoutWidthSuffix, FoKb->KB->width());
    int height =
        ReadSettingInteger(section, KeyboardLayout1 + LayoutHeightSuffix, FoKb->KB->height());

    const QString hint = trimText(Hint);
    // Without a hint, the keyboard moves up to y 2 and the window's height becomes the keyboard's
    // height plus 2, whatever the settings said.
    if (hint.isEmpty()) {
        FoKb->Hinweis->hide();
        FoKb->KB->move(0, ScreenGap);
        height = FoKb->KB->height() + ScreenGap;
    } else {
        FoKb->Hinweis->show();
        FoKb->Hinweis->setText(QLatin1Char(' ') + hint);
        FoKb->KB->move(0, HintHeight + ScreenGap);
    }
    FoKb->resize(width, height);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, width, height);
    int top = Top + ScreenGap;
    // Example: Top 1000 and a window 257 high on a 1080-high screen give 1002 + 257 > 1079, so
    // with a 26-pixel control the keyboard goes to 1000 − 257 − 2 − 26 = 715, and never above 0.
    if (top + FoKb->height() > area.bottom()) {
        const int controlHeight = Control ? Control->height() : 0;
        top = std::max(0, Top - FoKb->height() - ScreenGap - controlHeight);
    }
    int left = Left;
    // Moved left just enough to end at the screen's right edge, but not past 0.
    if (left + FoKb->width() > area.right())
        left = std::max(0, area.right() - FoKb->width());
    FoKb->move(left, top);
    FoKb->KB->setLinkedControl(Control);
    FoKb->show();
    try {
        // Runs after show, so the window already has its final size when the keys are fitted and
        // the file is loaded.
        FoKb->FormShow();
    } catch (const std::exception& error) {
        // The built-in layout stays, so the operator can still type.
        ShowErrorMessage(QString::fromStdString(error.what()));
    }
}

void HideKeyboard() {
    if (!KeyboardEnabled)
        return;
    if (FoKb) {
        // FoKb is cleared before close; with delete-on-close, the destructor then finds FoKb no
        // longer pointing at it.
        TFoKb* window = FoKb;
        FoKb = nullptr;
        window->close();
    }
}
