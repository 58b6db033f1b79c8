#pragma once

// Blocking dialogs that ask the operator for a line of text, a yes-or-no answer or an
// acknowledgement. Each call creates its own window, logs the question, shows it modally and
// frees it before returning; the window stays above the message window while it is open.

#include <QDialog>
#include <QString>

#include "qnlib_delay.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSerialPort;

class TFoEingabe : public QDialog {
    Q_OBJECT
public:
    explicit TFoEingabe(QWidget* parent = nullptr);
    ~TFoEingabe() override;

    QLabel* Label1 = nullptr;
    QPushButton* ESCBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QLineEdit* StrEdit = nullptr;
    QSerialPort* BCReader = nullptr;

    bool FirstActivation = true;
    int WantedLeft = 0;
    int WantedTop = 0;
    QString BarcodePort;
    QString BarcodeBuffer;
    // The pause that shows a scanned code before it is confirmed; tests replace it.
    TWaitFunction Wait = Delay;

    void FormCreate();
    void FormActivate();
    void FormPaint();
    void FormClose();
    // True when the key was used (Enter or Escape) and must not reach the focused control.
    bool StrEditKeyDown(int Key);
    void BCReaderRxChar();

    // Moves a button so that it keeps its place relative to the window when the window resizes.
    void placeButton(QPushButton* Button, const QRect& Geometry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void done(int result) override;

private:
    void openBarcodeReader();
    void layoutButtons();

    struct RelativePlace {
        double centreX = 0;
        double centreY = 0;
    };
    RelativePlace escPlace;
    RelativePlace okPlace;
    bool barcodeOpenFailed = false;
};

// Set while an activated dialog is open; nested dialogs take it over and clear it on closing.
extern TFoEingabe* FoEingabe;

// True and the edited text in Value on OK; False with Value unchanged otherwise. A barcode reader
// on BarcodePort fills the line and confirms it with the carriage return and line feed it sends.
bool InputText(const QString& Prompt, QString& Value, int Left = 0, int Top = 0,
               const QString& BarcodePort = QString());
// True exactly when the operator answers with the yes button (or Enter).
bool AskYesNo(const QString& Text);
// Waits until the operator confirms; Escape does not close it.
void ShowNotice(const QString& Text);
// A file's name as a question or notice shows it (marked up for its rich-text label): whole while
// it fits on one line of the widest dialog the screen holds, else with the middle of its folders
// left out; the file's own name is never cut.
QString DialogFileName(const QString& FileName);
