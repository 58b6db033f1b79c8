/*
 * Implements the text input, yes-or-no and notice dialogs on one dialog class. Each free function
 * creates the dialog, sets its captions, which controls are visible, its wanted position and its
 * barcode port, and then runs it with exec. On the first show, FormActivate sizes the window to
 * its text or edit line, moves the buttons by their stored relative centres and keeps the frame on
 * the primary screen. After each paint, FormPaint places the on-screen keyboard under the window
 * and opens the barcode reader. An event filter on the edit line and buttons routes Enter and
 * Escape to the visible default or cancel button, and done closes the keyboard and reader before
 * the dialog ends.
 */
#include "qnlib_eingabe.h"

#include "dialog_pictures.h"
#include "qnlib_codec.h"
#include "qnlib_delay.h"
#include "qnlib_keyboard.h"
#include "qnlib_logging.h"
#include "qnlib_msg.h"
#include "qnlib_translator.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSerialPort>
#include <QTimer>

#include <memory>

// Set by FormActivate and cleared by FormClose and the destructor.
TFoEingabe* FoEingabe = nullptr;

namespace {

// The client size the places below are measured in; placeButton turns the button places into
// fractions of it.
constexpr int DesignClientWidth = 472;
constexpr int DesignClientHeight = 154;
// Smallest outer size; the tool window's frame is taken off to get the client's.
constexpr int MinOuterWidth = 476;
constexpr int MinOuterHeight = 120;
constexpr int ToolFrameWidth = 4;
constexpr int ToolFrameHeight = 22;
constexpr int FontPixels = 16;
const char* const FontFamily = "Arial";

// Only the top-left corner is used; the label's size comes from adjustSize.
const QRect Label1Place(11, 10, 0, 0);
const QRect ESCBtnPlace(213, 113, 119, 35);
const QRect OKBtnPlace(340, 113, 119, 35);
const QRect StrEditPlace(6, 51, 454, 26);
// Right margin of the edit line in the design: 472 − (6 + 454 − 1) − 1 = 12 pixels. layoutButtons
// keeps this margin when the window's width changes.
const int StrEditRightMargin = DesignClientWidth - StrEditPlace.right() - 1;

// First-activation sizing.
constexpr int EditExtraWidth = 22;
constexpr int EditGapBelowLabel = 16;
constexpr int SpaceBelowEdit = 100;
// As much room right of a question's text as left of it.
constexpr int LabelRightMargin = 11;
constexpr int SpaceBelowLabel = 60;
constexpr int ButtonsExtraWidth = 30;
constexpr int ButtonBottomMargin = 10;

// Used with 8 data bits, no parity, one stop bit and no flow control, set in the constructor.
constexpr qint32 BarcodeBaudRate = 9600;
constexpr quint16 BarcodeConfirmDelay = 500;
const char* const BarcodeEnd = "\r\n";

const char* const LogSource = "DLG";
const char* const HtmlLineBreak = "<BR>";
const char* const LineBreak = "\r\n";

// Only "\r\n" pairs become rich-text breaks; a lone "\r" or "\n" is left as it is.
QString htmlLineBreaks(const QString& text) {
    return QString(text).replace(LineBreak, HtmlLineBreak);
}

// Places the window's outer frame at Position; the frame size is known only once it is shown.
void moveFrameTo(QWidget* window, const QPoint& Position) {
    window->move(Position);
    // miss is the distance between where the frame should be and where it landed. Example:
    // Position (100,50) with the frame at (96,28) gives miss (4,22), and the second move shifts
    // the frame onto Position.
    const QPoint miss = Position - window->frameGeometry().topLeft();
    if (!miss.isNull())
        window->move(window->pos() + miss);
}

// The dialog and DialogFileName share this font, so a file name measured for the label matches its
// width on screen.
QFont dialogFont() {
    QFont font(FontFamily);
    font.setPixelSize(FontPixels);
    return font;
}

// The widest line of text a dialog can show: the screen's width less the window's frame and the
// margins beside its text. Window is null before a dialog exists.
int widestDialogLine(const QWidget* Window) {
    // Without a screen, the design width 472 is used as the screen width.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : DesignClientWidth;
    // The frame is known only once the window is shown; until then the tool window's is assumed.
    const int frame = Window
                          ? qMax(Window->frameGeometry().width() - Window->width(), ToolFrameWidth)
                          : ToolFrameWidth;
    // Example: a 1920-pixel screen with a 4-pixel frame gives 1920 − 4 − 11 − 11 = 1894. qMax
    // keeps the result at least 1, so the label is never wrapped at zero or negative width.
    return qMax(1, screenWidth - frame - Label1Place.x() - LabelRightMargin);
}

// The caller's unique_ptr owns the dialog, so it is deleted when the caller returns, after exec
// has finished.
std::unique_ptr<TFoEingabe> createDialog(const QString& Caption) {
    auto dialog = std::make_unique<TFoEingabe>();
    dialog->setWindowTitle(TranslateText(Caption));
    return dialog;
}

// setDefault marks the button that Enter clicks in StrEditKeyDown. Turning autoDefault off keeps
// the focused button from taking over that role.
void setButton(QPushButton* button, const QString& caption, bool isDefault) {
    button->setText(TranslateText(caption));
    button->setDefault(isDefault);
    button->setAutoDefault(false);
}

} // namespace

TFoEingabe::TFoEingabe(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName("FoEingabe");
    setFont(dialogFont());
    // The minimum client size is the outer minimum less the tool frame: 472 × 98.
    setMinimumSize(MinOuterWidth - ToolFrameWidth, MinOuterHeight - ToolFrameHeight);
    // Must come before placeButton, which divides by width() and height() to get each button's
    // relative centre.
    resize(DesignClientWidth, DesignClientHeight);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->move(Label1Place.topLeft());
    Label1->setTextFormat(Qt::RichText);
    // The label is painted without filling its background, so the window colour shows behind the
    // text.
    Label1->setAttribute(Qt::WA_TranslucentBackground);

    ESCBtn = new QPushButton(this);
    ESCBtn->setObjectName("ESCBtn");
    ESCBtn->setToolTip("abbrechen");
    ESCBtn->setIcon(ButtonPicture(ButtonPictureKind::Cancel));
    connect(ESCBtn, &QPushButton::clicked, this, &QDialog::reject);

    OKBtn = new QPushButton(this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setToolTip("Daten übernehmen");
    OKBtn->setIcon(ButtonPicture(ButtonPictureKind::Ok));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    for (QPushButton* button : {ESCBtn, OKBtn}) {
        // Right to left puts the picture to the right of the caption.
        button->setLayoutDirection(Qt::RightToLeft);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        // Filtering the buttons as well as the edit line sends Enter and Escape through
        // StrEditKeyDown whichever control has focus.
        button->installEventFilter(this);
    }
    placeButton(ESCBtn, ESCBtnPlace);
    placeButton(OKBtn, OKBtnPlace);

    StrEdit = new QLineEdit(this);
    StrEdit->setObjectName("StrEdit");
    StrEdit->setGeometry(StrEditPlace);
    StrEdit->setFrame(false);
    // An opaque edit line keeps its caret from repainting the window (and re-selecting the text).
    StrEdit->setAutoFillBackground(true);
    StrEdit->installEventFilter(this);

    BCReader = new QSerialPort(this);
    BCReader->setObjectName("BCReader");
    BCReader->setBaudRate(BarcodeBaudRate);
    BCReader->setParity(QSerialPort::NoParity);
    BCReader->setDataBits(QSerialPort::Data8);
    BCReader->setStopBits(QSerialPort::OneStop);
    BCReader->setFlowControl(QSerialPort::NoFlowControl);
    connect(BCReader, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // A reader that was unplugged still reports "open"; only closing frees the device.
        if (e == QSerialPort::ResourceError && BCReader->isOpen())
            BCReader->close();
    });

    // Centres the design-sized window on the primary screen; FormActivate later resizes it and may
    // move it.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect s = screen->geometry();
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    }
    // Leaves the edit line hidden. InputText shows it again, and FormActivate chooses between edit
    // sizing and text sizing by its visibility.
    FormCreate();
}

TFoEingabe::~TFoEingabe() {
    if (FoEingabe == this)
        FoEingabe = nullptr;
}

void TFoEingabe::FormCreate() {
    StrEdit->hide();
    FirstActivation = true;
}

// Example: ESC at (213,113,119,35) in 472 × 154 gives centreX (213 + 59.5) / 472 ≈ 0.577 and
// centreY (113 + 17.5) / 154 ≈ 0.847.
void TFoEingabe::placeButton(QPushButton* Button, const QRect& Geometry) {
    Button->setGeometry(Geometry);
    RelativePlace& place = Button == ESCBtn ? escPlace : okPlace;
    place.centreX = (Geometry.x() + Geometry.width() / 2.0) / width();
    place.centreY = (Geometry.y() + Geometry.height() / 2.0) / height();
}

// Example: at width 600, ESC's centre falls at 0.577 × 600 ≈ 346.4, and its left edge at
// qRound(346.4 − 59.5) = 287.
void TFoEingabe::layoutButtons() {
    // The buttons keep their centres at the same share of the window's size.
    for (QPushButton* button : {ESCBtn, OKBtn}) {
        const RelativePlace& place = button == ESCBtn ? escPlace : okPlace;
        const int w = button->width();
        const int h = button->height();
        button->move(qRound(place.centreX * width() - w / 2.0),
                     qRound(place.centreY * height() - h / 2.0));
    }
    // Keeps the 12-pixel right margin: at width 600 the edit line becomes 600 − 6 − 12 = 582 wide.
    StrEdit->resize(width() - StrEdit->x() - StrEditRightMargin, StrEdit->height());
}

void TFoEingabe::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutButtons();
}

// Runs on every show but does its work only on the first. It also sets FoEingabe, which a dialog
// opened on top of this one takes over.
void TFoEingabe::FormActivate() {
    if (!FirstActivation)
        return;
    FirstActivation = false;
    FoEingabe = this;
    Label1->adjustSize();

    int clientWidth = width();
    int clientHeight = height();
    if (!StrEdit->isHidden()) {
        // The edit line sits 16 pixels below the label, with 100 pixels below it for the buttons.
        // With the 454-wide design edit line, the window is at least 476 wide.
        clientWidth = qMax(StrEdit->width(), Label1->width()) + EditExtraWidth;
        StrEdit->move(StrEdit->x(), Label1->y() + Label1->height() + EditGapBelowLabel);
        clientHeight = StrEdit->y() + StrEdit->height() + SpaceBelowEdit;
    } else {
        // A question or notice grows to show its whole text, up to the screen's width, and
        // wraps its lines beyond that.
        const int widestLine = widestDialogLine(this);
        // Only a label wider than the widest line is wrapped; its height then comes from
        // heightForWidth at that width.
        if (Label1->width() > widestLine) {
            Label1->setWordWrap(true);
            Label1->resize(widestLine, Label1->heightForWidth(widestLine));
        }
        clientWidth = Label1->x() + Label1->width() + LabelRightMargin;
        clientHeight = Label1->y() + Label1->height() + SpaceBelowLabel;
    }
    // With the buttons at their design places this is 213 + 119 + 119 + 30 = 481, so even a short
    // question gets a window wide enough for both buttons.
    const int buttonsWidth = ESCBtn->x() + ESCBtn->width() + OKBtn->width() + ButtonsExtraWidth;
    if (clientWidth < buttonsWidth)
        clientWidth = buttonsWidth;
    resize(clientWidth, clientHeight);
    // Called directly, so the button positions are current before the bottom check below reads
    // them.
    layoutButtons();

    // Below a text of many lines the buttons go to the bottom as well, clear of the text.
    if (height() < OKBtn->y() + OKBtn->height() + ButtonBottomMargin || Label1->wordWrap()) {
        for (QPushButton* button : {ESCBtn, OKBtn}) {
            QRect g = button->geometry();
            g.moveBottom(height() - 1 - ButtonBottomMargin);
            placeButton(button, g);
        }
    }

    // The wanted place is applied only when a coordinate is above zero, and then both coordinates
    // are used: (0, 200) puts the frame at the left edge, while (0, 0) keeps the centred place.
    if (WantedLeft > 0 || WantedTop > 0)
        moveFrameTo(this, QPoint(WantedLeft, WantedTop));

    // Pulls the frame back inside the screen's size, measured from 0,0. Example: a 500-wide frame
    // at x 1600 on a 1920-wide screen moves to x 1420.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->geometry().size();
        QRect frame = frameGeometry();
        int left = qMax(0, frame.x());
        int top = qMax(0, frame.y());
        if (left + frame.width() > s.width())
            left = s.width() - frame.width();
        if (top + frame.height() > s.height())
            top = s.height() - frame.height();
        moveFrameTo(this, QPoint(left, top));
    }
    update();
    raise();
    // A notice shown just before, such as the answer to the last question, stays readable.
    RaiseShownNotice();
}

// After every paint of an input dialog, the keyboard is placed at the window's left edge, just
// below its frame. If the edit line's text is not fully selected, it is selected again, so typing
// replaces it.
void TFoEingabe::FormPaint() {
    if (!StrEdit->isHidden()) {
        ShowKeyboard(StrEdit, x(), frameGeometry().bottom() + 1);
        if (StrEdit->selectedText() != StrEdit->text())
            StrEdit->selectAll();
    }
    openBarcodeReader();
}

// Without a port, the reader is closed, readyRead is disconnected and the buffer is cleared. A
// failed open is remembered, and this dialog does not try the port again.
void TFoEingabe::openBarcodeReader() {
    if (BarcodePort.isEmpty()) {
        if (BCReader->isOpen())
            BCReader->close();
        disconnect(BCReader, &QSerialPort::readyRead, this, nullptr);
        BarcodeBuffer.clear();
        return;
    }
    // Every paint would reopen the port and drop what a scan already sent; open it once.
    if (BCReader->isOpen() || barcodeOpenFailed)
        return;
    BCReader->setPortName(BarcodePort);
    if (!BCReader->open(QIODevice::ReadOnly)) {
        barcodeOpenFailed = true;
        const QString text = TranslateText("Barcodeleser ") + BarcodePort +
                             TranslateText(" konnte nicht geöffnet werden");
        // Not from inside the paint: showing a message processes events.
        QTimer::singleShot(0, [text] { ShowErrorMessage(text); });
        return;
    }
    // A pseudo terminal has no modem lines; that is no reason to give up the reader.
    if (!BCReader->setDataTerminalReady(false) || !BCReader->setRequestToSend(false))
        BCReader->clearError();
    // UniqueConnection keeps a reopen after a close from connecting the slot twice.
    connect(BCReader, &QSerialPort::readyRead, this, &TFoEingabe::BCReaderRxChar,
            Qt::UniqueConnection);
    BarcodeBuffer.clear();
}

void TFoEingabe::BCReaderRxChar() {
    // Bytes are decoded as Windows-1252 and collected until "\r\n" arrives; a scan may come in
    // several reads.
    BarcodeBuffer += fromCp1252(BCReader->readAll());
    const int end = BarcodeBuffer.indexOf(BarcodeEnd);
    if (end < 0)
        return;
    // Example: a buffer holding "ABC123\r\n" shows "ABC123". Any text after the first "\r\n" stays
    // in the buffer and goes into the line as well.
    BarcodeBuffer.remove(end, int(qstrlen(BarcodeEnd)));
    StrEdit->setText(BarcodeBuffer);
    // QPointer turns null if the dialog is deleted during the wait; after that, no member may be
    // touched.
    QPointer<TFoEingabe> self(this);
    Wait(BarcodeConfirmDelay);
    if (!self)
        return;
    // The operator may have closed the dialog meanwhile; that answer stands.
    if (isVisible())
        OKBtn->click();
    BarcodeBuffer.clear();
}

// Runs on every way out of the dialog, through done. It clears FoEingabe even when a dialog opened
// later holds it.
void TFoEingabe::FormClose() {
    HideKeyboard();
    if (BCReader->isOpen())
        BCReader->close();
    FoEingabe = nullptr;
}

// Enter clicks the visible default button, OK before ESC. Escape clicks ESC only when it is
// visible, so a notice ignores Escape. Both keys are consumed even when nothing is clicked, so
// QDialog never sees Escape and cannot reject by itself.
bool TFoEingabe::StrEditKeyDown(int Key) {
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (OKBtn->isDefault() && OKBtn->isVisible())
            OKBtn->click();
        else if (ESCBtn->isDefault() && ESCBtn->isVisible())
            ESCBtn->click();
        return true;
    case Qt::Key_Escape:
        if (ESCBtn->isVisible())
            ESCBtn->click();
        return true;
    default:
        return false;
    }
}

// Returning true stops the key at the edit line or button it was meant for.
bool TFoEingabe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (StrEditKeyDown(key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Handles Enter and Escape that reach the dialog itself, when no filtered control has focus.
void TFoEingabe::keyPressEvent(QKeyEvent* event) {
    if (StrEditKeyDown(event->key())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Runs after the base class has handled the show.
void TFoEingabe::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TFoEingabe::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    FormPaint();
}

// accept and reject, and the close button through reject, all end here, so FormClose runs before
// the dialog's result is set.
void TFoEingabe::done(int result) {
    FormClose();
    QDialog::done(result);
}

QString DialogFileName(const QString& FileName) {
    // Uses the dialog font, so measurements match what the label shows.
    const QFontMetrics metrics(dialogFont());
    // A little room for the label laying its text out differently from the plain metrics.
    const int room = widestDialogLine(nullptr) - metrics.averageCharWidth();
    QString shown = FileName;
    const qsizetype slash = FileName.lastIndexOf(u'/');
    // Only a name too wide for one line, with a slash after its first character, is shortened. The
    // part from the last slash on, slash included, is never cut.
    if (metrics.horizontalAdvance(FileName) > room && slash > 0) {
        const QString folders = FileName.left(slash);
        const QString name = FileName.mid(slash);
        const int folderRoom = room - metrics.horizontalAdvance(name);
        const QString ellipsis(QChar(0x2026));
        // Example: "/srv/many/nested/folders/report.txt" becomes something like
        // "/srv/…/folders/report.txt". When not even the ellipsis fits beside the name, only "…"
        // and the name are shown.
        shown = (folderRoom > metrics.horizontalAdvance(ellipsis)
                     ? metrics.elidedText(folders, Qt::ElideMiddle, folderRoom)
                     : ellipsis) +
                name;
    }
    // Escaped because Label1 shows rich text; a name containing "<" or "&" is shown literally.
    return shown.toHtmlEscaped();
}

bool InputText(const QString& Prompt, QString& Value, int Left, int Top,
               const QString& BarcodePort) {
    // Lets pending events run before the dialog opens, and again after it closes.
    QCoreApplication::processEvents();
    auto dialog = createDialog("Eingabe");
    dialog->WantedLeft = Left;
    dialog->WantedTop = Top;
    dialog->BarcodePort = BarcodePort;
    setButton(dialog->ESCBtn, "ESC", false);
    setButton(dialog->OKBtn, "OK", true);
    dialog->StrEdit->show();
    dialog->Label1->setText(htmlLineBreaks(Prompt).trimmed());
    dialog->StrEdit->setText(Value);
    dialog->StrEdit->setFocus();
    WriteLog(LogSource, dialog->windowTitle() + " " + Prompt);
    bool result = false;
    if (dialog->exec() == QDialog::Accepted) {
        // Value changes only when the dialog is accepted, by OK, Enter or a confirmed scan.
        Value = dialog->StrEdit->text();
        result = true;
    }
    QCoreApplication::processEvents();
    // The dialog is deleted before HideKeyboard closes any keyboard window still open.
    dialog.reset();
    HideKeyboard();
    return result;
}

bool AskYesNo(const QString& Text) {
    QCoreApplication::processEvents();
    auto dialog = createDialog("Frage");
    setButton(dialog->ESCBtn, "&Nein", false);
    // Yes is the default button, so Enter answers yes; Escape, Nein and the close button all
    // answer no.
    setButton(dialog->OKBtn, "&Ja", true);
    dialog->Label1->setText(htmlLineBreaks(Text));
    dialog->OKBtn->setFocus();
    WriteLog(LogSource, dialog->windowTitle() + " " + Text);
    const bool result = dialog->exec() == QDialog::Accepted;
    QCoreApplication::processEvents();
    return result;
}

void ShowNotice(const QString& Text) {
    auto dialog = createDialog("Hinweis");
    // With ESC hidden, only Weiter or the window's close button ends the notice, and the result is
    // not used.
    dialog->ESCBtn->hide();
    setButton(dialog->OKBtn, "&Weiter", true);
    dialog->Label1->setText(htmlLineBreaks(Text));
    dialog->OKBtn->setFocus();
    WriteLog(LogSource, dialog->windowTitle() + " " + Text);
    dialog->exec();
    QCoreApplication::processEvents();
}
