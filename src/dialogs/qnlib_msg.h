#pragma once

// The one message window: errors and notices reach the operator here without blocking the caller.
// A message is shown above the other windows, logged, and hidden again after "Fehlermeldezeit"
// milliseconds unless the caller asks for a sticky one.

#include "qnlib_delay.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;
class TGradientPanel;
class TThreadedTimer;

class TFoMsg : public QWidget {
    Q_OBJECT
public:
    explicit TFoMsg(QWidget* parent = nullptr);
    ~TFoMsg() override;

    TThreadedTimer* Timer1 = nullptr;
    QList<QPixmap> ImageList; // 0: error picture, 1: notice picture
    QLabel* Bild = nullptr;
    TGradientPanel* Cappanel = nullptr;
    QLabel* MsgLabel = nullptr;

    // The picture of ImageList that Bild shows now; -1 before the first message.
    int PictureIndex() const { return pictureIndex; }
    void ShowPicture(int Index);

    void FormCreate();
    void FormClose();
    void FormClick();
    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int pictureIndex = -1;
};

// Nullptr until the main routine or the first message creates the window.
extern TFoMsg* FoMsg;

// Position 0: the configured place or the screen centre; 1 and 2: left edge "FehlerAnzeige_X1"
// or "FehlerAnzeige_X2"; any other value leaves the window where it is.
void ShowErrorMessage(const QString& Text, int Position = 0, bool Sticky = false);
void ShowInfoMessage(const QString& Text, bool Sticky = false, int Position = 0);
// Shown at once and again after every later message that closes by time.
void ShowSystemNotice(const QString& Text);
// A dialog that opens while a notice shows calls this, so the notice stays above it.
void RaiseShownNotice();

// A save that failed: an error like any other while the program runs. While it closes, when no
// other message is shown any more, the error still shows and the exit goes on after
// "Fehlermeldezeit" (its default when the setting would keep it standing) or a click on it.
void ShowSaveFailureMessage(const QString& Text);
// The pause of the closing program while such an error shows, in steps; a test puts in one that
// does not sit the time out. Returns the pause installed before (empty: Delay).
TWaitFunction SetClosingMessageWait(TWaitFunction Wait);

// Creates FoMsg when it does not exist yet (the main routine creates it last of its windows).
// The window is destroyed when the application's message loop ends, or by FreeMessageForm.
TFoMsg* CreateMessageForm();
void FreeMessageForm();

// Module start: forgets the pending system notice and reads the window's five settings.
void InitMessageSettings();

// The settings as read by InitMessageSettings.
struct TMessageSettings {
    qint32 Fehlermeldezeit;
    qint32 FehlerAnzeige_X;
    qint32 FehlerAnzeige_Y;
    qint32 FehlerAnzeige_X1;
    qint32 FehlerAnzeige_X2;
};
TMessageSettings MessageSettings();

void PlaceMessageForm(QWidget* Form, int Position);
