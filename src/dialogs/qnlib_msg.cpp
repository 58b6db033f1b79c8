#include "qnlib_msg.h"

#include "dialog_pictures.h"
#include "gradient_panel.h"
#include "qninit.h"
#include "qnlib_eingabe.h"
#include "qnlib_ini.h"
#include "qnlib_logging.h"
#include "qnlib_modules.h"
#include "qnlib_str.h"
#include "qnlib_translator.h"
#include "thdtimer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

TFoMsg* FoMsg = nullptr;

namespace {

const char* const SettingsSection = "programm";
const char* const KeyFehlermeldezeit = "Fehlermeldezeit";
const char* const KeyFehlerAnzeigeX = "FehlerAnzeige_X";
const char* const KeyFehlerAnzeigeY = "FehlerAnzeige_Y";
const char* const KeyFehlerAnzeigeX1 = "FehlerAnzeige_X1";
const char* const KeyFehlerAnzeigeX2 = "FehlerAnzeige_X2";
constexpr qint32 DefaultFehlermeldezeit = 2000;
constexpr qint32 DefaultFehlerAnzeige = 0; // 0 = not set

constexpr int ClientWidth = 739;
constexpr int ClientHeight = 171;
constexpr int FormFontPixels = 13;
constexpr int HeaderHeight = 26;
constexpr int HeaderColorSteps = 15;
constexpr int HeaderFontPixels = 19;
constexpr int PictureAreaWidth = 106;
constexpr int MessageFontPixels = 21;
// The smallest font a message too long for the window is shrunk to.
constexpr int SmallestMessageFontPixels = 8;
constexpr quint32 InitialTimerInterval = 1000;
const char* const FontFamily = "Arial";

const char* const LineBreakMarker = "<BR>";
const char* const LineBreak = "\r\n";

// The closing program waits in steps, so a click on the window ends the wait early.
constexpr quint16 ClosingWaitStep = 50;

TMessageSettings settings{DefaultFehlermeldezeit, DefaultFehlerAnzeige, DefaultFehlerAnzeige,
                          DefaultFehlerAnzeige, DefaultFehlerAnzeige};
QString pendingSystemNotice;
TWaitFunction closingWait;

// Colours of the kinds are Windows colour values $00BBGGRR.
QColor windowsColor(quint32 bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

struct MessageKind {
    MessagePictureKind Picture;
    quint32 StartColor;
    quint32 EndColor;
    const char* Caption;
    quint32 TextColor;
    const char* LogSource;
};

const MessageKind ErrorKind{MessagePictureKind::Error, 0x8080FF, 0x0000FF,
                            " F e h l e r ",           0x0000FF, "ErrInfo"};
const MessageKind NoticeKind{MessagePictureKind::Notice, 0x80FF00, 0x00FF00,
                             " H i n w e i s ",          0x000000, "Info"};
const MessageKind SystemNoticeKind{MessagePictureKind::Notice,      0xFFFFFF, 0xFFFF00,
                                   " S Y S T E M - H i n w e i s ", 0x000000, "SysInfo"};

QFont pixelFont(int pixels) {
    QFont font(FontFamily);
    font.setPixelSize(pixels);
    return font;
}

// The message text, centred: lines break between words, and inside a word too long for a line
// (a folder's path), so no part of it is cut off at the sides. A message still too tall for the
// window is shown in a smaller font rather than without its beginning and end.
class TMessageLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        const QRectF area = contentsRect();
        QString shown = text();
        shown.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(shown, font(), this);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal height = breakLines(layout, area.width());
        for (int pixels = font().pixelSize() - 1;
             height > area.height() && pixels >= SmallestMessageFontPixels; --pixels) {
            QFont smaller = font();
            smaller.setPixelSize(pixels);
            layout.setFont(smaller);
            height = breakLines(layout, area.width());
        }
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        layout.draw(&painter, QPointF(area.left(), area.top() + (area.height() - height) / 2));
    }

private:
    // Lays the text out in lines of Width; returns their height.
    static qreal breakLines(QTextLayout& layout, qreal Width) {
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(Width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }
};

void StopMessageTimer() {
    if (!FoMsg)
        return;
    FoMsg->Timer1->setEnabled(false);
    FoMsg->Timer1->OnTimer = nullptr;
}

void StartMessageTimer() {
    if (!FoMsg)
        return;
    TThreadedTimer* timer = FoMsg->Timer1;
    timer->setEnabled(false);
    timer->OnTimer = [] {
        if (FoMsg)
            FoMsg->Timer1Timer();
    };
    // A negative time means the message stands until it is clicked away or replaced.
    if (settings.Fehlermeldezeit < 0)
        return;
    timer->setInterval(quint32(settings.Fehlermeldezeit));
    timer->setEnabled(true);
}

// Picture, header and text of a kind; returns the text with its line breaks.
QString fillMessage(TFoMsg* form, const MessageKind& kind, const QString& Text) {
    form->ShowPicture(int(kind.Picture));
    form->Cappanel->setEndColor(windowsColor(kind.EndColor));
    form->Cappanel->setStartColor(windowsColor(kind.StartColor));
    form->Cappanel->setCaption(TranslateText(QString::fromUtf8(kind.Caption)));
    const QString text = ReplaceAllText(Text, LineBreakMarker, LineBreak);
    // The label breaks lines at "\n" only; a lone carriage return would show as a glyph.
    form->MsgLabel->setText(QString(text).replace(LineBreak, "\n"));
    QPalette palette = form->MsgLabel->palette();
    palette.setColor(QPalette::WindowText, windowsColor(kind.TextColor));
    form->MsgLabel->setPalette(palette);
    form->MsgLabel->repaint();
    return text;
}

// An open dialog stays above the message and keeps the keyboard.
void raiseOpenDialog() {
    if (FoEingabe) {
        FoEingabe->raise();
        FoEingabe->activateWindow();
    }
}

// The kind the window shows now; a notice stays above every other window while it shows.
const MessageKind* shownKind = nullptr;
// Set by the first sticky notice: from then on the window stays on top for every message.
bool onTopForGood = false;

void keepOnTop(TFoMsg* form, bool On) {
    if (form->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == On)
        return;
    const bool shown = form->isVisible();
    // Changing the flags hides the window; it has to be shown again.
    form->setWindowFlag(Qt::WindowStaysOnTopHint, On);
    if (shown)
        form->show();
}

void showMessage(const MessageKind& kind, const QString& Text, int Position, bool Sticky) {
    if (ProgramClosing)
        return;
    TFoMsg* form = CreateMessageForm();
    PlaceMessageForm(form, Position);
    StopMessageTimer();
    const QString text = fillMessage(form, kind, Text);
    const bool notice = &kind == &NoticeKind;
    if (notice && Sticky)
        onTopForGood = true;
    shownKind = &kind;
    // A notice is read above every window, a dialog that is open or opens later included; an
    // error leaves the open dialog above it.
    keepOnTop(form, notice || onTopForGood);
    if (!notice) {
        form->show();
        form->raise();
        QCoreApplication::processEvents();
        if (!FoMsg)
            return;
        raiseOpenDialog();
    } else {
        if (form->isHidden()) {
            form->show();
            QCoreApplication::processEvents();
            if (!FoMsg)
                return;
        }
        // The open dialog keeps the keyboard below the notice. Asked only when it lost it, since a
        // window system may raise a window it activates.
        if (FoEingabe && QApplication::activeWindow() != FoEingabe)
            FoEingabe->activateWindow();
        form->raise();
    }
    WriteLog(kind.LogSource, text);
    QCoreApplication::processEvents();
    if (!FoMsg)
        return;
    if (!Sticky)
        StartMessageTimer();
}

void showWhileClosing(const QString& Text) {
    TFoMsg* form = CreateMessageForm();
    PlaceMessageForm(form, 0);
    StopMessageTimer();
    const QString text = fillMessage(form, ErrorKind, Text);
    shownKind = &ErrorKind;
    form->show();
    form->raise();
    WriteLog(ErrorKind.LogSource, text);
    QCoreApplication::processEvents();
    const qint32 shownMs =
        settings.Fehlermeldezeit > 0 ? settings.Fehlermeldezeit : DefaultFehlermeldezeit;
    for (qint32 waited = 0; waited < shownMs && FoMsg && FoMsg->isVisible();
         waited += ClosingWaitStep) {
        if (closingWait)
            closingWait(ClosingWaitStep);
        else
            Delay(ClosingWaitStep);
    }
    if (FoMsg)
        FoMsg->hide();
    // After the message loop has ended nothing else frees the window and its timer thread.
    if (!ModuleStarted(ProgramModule::MessageWindow))
        FreeMessageForm();
}

} // namespace

TFoMsg::TFoMsg(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("FoMsg");
    setWindowTitle("Meldung");
    // The operator keeps typing into the window that had the focus when a message arrives.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(pixelFont(FormFontPixels));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    Timer1 = new TThreadedTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->AllowZero = true;
    Timer1->setThreadPriority(TThreadPriority::tpHigher);
    Timer1->setInterval(InitialTimerInterval);

    ImageList = {MessagePicture(MessagePictureKind::Error),
                 MessagePicture(MessagePictureKind::Notice)};

    Cappanel = new TGradientPanel(this);
    Cappanel->setObjectName("Cappanel");
    Cappanel->setGeometry(0, 0, ClientWidth, HeaderHeight);
    Cappanel->setColorSteps(HeaderColorSteps);
    Cappanel->CaptionLabel()->setFont(pixelFont(HeaderFontPixels));
    QPalette captionPalette = Cappanel->CaptionLabel()->palette();
    captionPalette.setColor(QPalette::WindowText, Qt::black);
    Cappanel->CaptionLabel()->setPalette(captionPalette);

    Bild = new QLabel(this);
    Bild->setObjectName("Bild");
    Bild->setGeometry(0, HeaderHeight, PictureAreaWidth, ClientHeight - HeaderHeight);
    Bild->setAlignment(Qt::AlignCenter);

    MsgLabel = new TMessageLabel(this);
    MsgLabel->setObjectName("MsgLabel");
    MsgLabel->setGeometry(PictureAreaWidth, HeaderHeight, ClientWidth - PictureAreaWidth,
                          ClientHeight - HeaderHeight);
    MsgLabel->setAlignment(Qt::AlignCenter);
    MsgLabel->setWordWrap(true);
    MsgLabel->setTextFormat(Qt::PlainText);
    MsgLabel->setFont(pixelFont(MessageFontPixels));
    for (QWidget* w : std::initializer_list<QWidget*>{Bild, MsgLabel})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

TFoMsg::~TFoMsg() {
    if (FoMsg == this)
        FoMsg = nullptr;
    // A window created later starts as any new one.
    shownKind = nullptr;
    onTopForGood = false;
    // The worker thread must end before the window it reports to is gone.
    delete Timer1;
    Timer1 = nullptr;
}

void TFoMsg::ShowPicture(int Index) {
    if (Index < 0 || Index >= ImageList.size())
        return;
    pictureIndex = Index;
    Bild->setPixmap(ImageList.at(Index));
}

void TFoMsg::FormCreate() {
    PlaceMessageForm(this, 0);
}

void TFoMsg::FormClose() {
    StopMessageTimer();
}

void TFoMsg::FormClick() {
    hide();
}

void TFoMsg::Timer1Timer() {
    Timer1->setEnabled(false);
    if (ProgramClosing) {
        close();
        return;
    }
    if (isVisible())
        hide();
    if (!pendingSystemNotice.isEmpty())
        ShowSystemNotice(pendingSystemNotice);
}

void TFoMsg::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TFoMsg::mousePressEvent(QMouseEvent* event) {
    FormClick();
    event->accept();
}

TFoMsg* CreateMessageForm() {
    if (!FoMsg) {
        FoMsg = new TFoMsg();
        FoMsg->FormCreate();
        // Windows go before the modules shut down, and a timer thread must not outlive Qt.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, FoMsg, [] { FreeMessageForm(); });
    }
    return FoMsg;
}

void FreeMessageForm() {
    TFoMsg* form = FoMsg;
    FoMsg = nullptr;
    delete form;
}

void ShowErrorMessage(const QString& Text, int Position, bool Sticky) {
    showMessage(ErrorKind, Text, Position, Sticky);
}

void ShowInfoMessage(const QString& Text, bool Sticky, int Position) {
    showMessage(NoticeKind, Text, Position, Sticky);
}

void ShowSystemNotice(const QString& Text) {
    if (ProgramClosing)
        return;
    pendingSystemNotice = Text;
    TFoMsg* form = CreateMessageForm();
    StopMessageTimer();
    const QString text = fillMessage(form, SystemNoticeKind, Text);
    shownKind = &SystemNoticeKind;
    keepOnTop(form, onTopForGood);
    if (form->isHidden())
        form->show();
    form->raise();
    raiseOpenDialog();
    WriteLog(SystemNoticeKind.LogSource, text);
    QCoreApplication::processEvents();
}

void ShowSaveFailureMessage(const QString& Text) {
    if (ProgramClosing)
        showWhileClosing(Text);
    else
        ShowErrorMessage(Text);
}

TWaitFunction SetClosingMessageWait(TWaitFunction Wait) {
    TWaitFunction previous = std::move(closingWait);
    closingWait = std::move(Wait);
    return previous;
}

void RaiseShownNotice() {
    if (FoMsg && FoMsg->isVisible() && shownKind == &NoticeKind)
        FoMsg->raise();
}

void InitMessageSettings() {
    pendingSystemNotice.clear();
    settings.Fehlermeldezeit =
        ReadSettingInteger(SettingsSection, KeyFehlermeldezeit, DefaultFehlermeldezeit);
    settings.FehlerAnzeige_X =
        ReadSettingInteger(SettingsSection, KeyFehlerAnzeigeX, DefaultFehlerAnzeige);
    settings.FehlerAnzeige_Y =
        ReadSettingInteger(SettingsSection, KeyFehlerAnzeigeY, DefaultFehlerAnzeige);
    settings.FehlerAnzeige_X1 =
        ReadSettingInteger(SettingsSection, KeyFehlerAnzeigeX1, DefaultFehlerAnzeige);
    settings.FehlerAnzeige_X2 =
        ReadSettingInteger(SettingsSection, KeyFehlerAnzeigeX2, DefaultFehlerAnzeige);
}

TMessageSettings MessageSettings() {
    return settings;
}

void PlaceMessageForm(QWidget* Form, int Position) {
    if (!Form)
        return;
    const QRect frame = Form->frameGeometry();
    int left = frame.x();
    int top = frame.y();
    switch (Position) {
    case 0:
        if (settings.FehlerAnzeige_X == 0 && settings.FehlerAnzeige_Y == 0) {
            QScreen* screen = QGuiApplication::primaryScreen();
            const QSize screenSize = screen ? screen->geometry().size() : QSize();
            top = screenSize.height() / 2 - frame.height() / 2;
            left = screenSize.width() / 2 - frame.width() / 2;
        } else {
            if (settings.FehlerAnzeige_X != 0)
                left = settings.FehlerAnzeige_X;
            if (settings.FehlerAnzeige_Y != 0)
                top = settings.FehlerAnzeige_Y;
        }
        break;
    case 1:
        left = settings.FehlerAnzeige_X1;
        break;
    case 2:
        left = settings.FehlerAnzeige_X2;
        break;
    default:
        return;
    }
    Form->move(left, top);
}
