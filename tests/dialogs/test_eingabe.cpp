/*
 * Tests of the input, question and notice dialogs, which share TFoEingabe. Each dialog call blocks
 * until its window closes, so every test arranges its answer first with whenReady and then opens
 * the dialog. The tests check the result and value that keys, buttons and closing give, along with
 * captions, button texts and focus. They also check sizing around long prompts and file names, a
 * wanted position, reselection on repaint, and a barcode reader fed through a pseudo-terminal.
 * Several check that the global FoEingabe is null again once a dialog has closed.
 */
#include "test_msg_support.h"

#include "qnlib_eingabe.h"
#include "qnlib_msg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSerialPort>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <vector>

#include <pty.h>
#include <unistd.h>

namespace {

// The designed places of the buttons: ESCBtn's left and width, OKBtn's width, and a margin.
constexpr int ButtonsWidth = 213 + 119 + 119 + 30;

// The visibility check keeps a step from running before the dialog is shown.
bool dialogOpen() {
    return FoEingabe && FoEingabe->isVisible();
}

enum class Operation { Input, Question, Notice };

// Opens the dialog of Operation and runs Answer inside it; returns the dialog's result (always
// true for a notice, which has no answer).
bool runDialog(Operation op, const QString& text, QString& value,
               const std::function<void(TFoEingabe*)>& answer) {
    // The answer is arranged before the call because none of the calls below returns until the
    // dialog has closed.
    whenReady(dialogOpen, [answer] { answer(FoEingabe); });
    switch (op) {
    case Operation::Input:
        return InputText(text, value);
    case Operation::Question:
        return AskYesNo(text);
    case Operation::Notice:
        ShowNotice(text);
        return true;
    }
    return false;
}

} // namespace

TEST(InputDialogs, KeysAndButtonsGiveTheExpectedAnswer) {
    SettingsSandbox sandbox;
    struct Case {
        const char* name;
        Operation op;
        std::function<void(TFoEingabe*)> answer;
        bool result;
        QString value; // Value afterwards (starts as "alt")
    };
    // Builds an answer that types "neu" and then presses key. Return and keypad Enter accept the
    // text, while Escape cancels it and leaves "alt".
    const auto typeAndPress = [](int key) {
        return [key](TFoEingabe* d) {
            // Typing replaces the text, which the dialog selects on showing.
            pressKey(d, Qt::Key_N, "n");
            pressKey(d, Qt::Key_E, "e");
            pressKey(d, Qt::Key_U, "u");
            pressKey(d, key);
        };
    };
    const std::vector<Case> cases = {
        {"input, Enter", Operation::Input, typeAndPress(Qt::Key_Return), true, "neu"},
        {"input, keypad Enter", Operation::Input, typeAndPress(Qt::Key_Enter), true, "neu"},
        {"input, Escape", Operation::Input, typeAndPress(Qt::Key_Escape), false, "alt"},
        {"input, ESC button", Operation::Input,
         [](TFoEingabe* d) {
             // Text set without keys and then cancelled shows that the value is taken over only on
             // confirming.
             d->StrEdit->setText("neu");
             d->ESCBtn->click();
         },
         false, "alt"},
        {"input, title bar close", Operation::Input,
         [](TFoEingabe* d) {
             d->StrEdit->setText("neu");
             // Closing as the title bar's close button does counts as a "no" answer.
             d->close();
         },
         false, "alt"},
        {"question, Enter", Operation::Question, [](TFoEingabe* d) { pressKey(d, Qt::Key_Return); },
         true, "alt"},
        {"question, Escape", Operation::Question,
         [](TFoEingabe* d) { pressKey(d, Qt::Key_Escape); }, false, "alt"},
        {"question, no button", Operation::Question, [](TFoEingabe* d) { d->ESCBtn->click(); },
         false, "alt"},
        {"question, title bar close", Operation::Question, [](TFoEingabe* d) { d->close(); }, false,
         "alt"},
    };
    // Each case starts from "alt", so a cancelled dialog shows up as an unchanged value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString value = "alt";
        EXPECT_EQ(runDialog(c.op, "Wert?", value, c.answer), c.result);
        EXPECT_EQ(value, c.value);
        // Each closing must clear the global, or the next case's dialogOpen would see a stale
        // pointer.
        EXPECT_EQ(FoEingabe, nullptr);
    }
}

TEST(InputDialogs, CaptionsButtonsAndFocusPerOperation) {
    SettingsSandbox sandbox;
    struct Case {
        Operation op;
        QString caption;
        QString esc; // empty: hidden
        QString ok;
        const char* focus;
    };
    // Only the input dialog puts the focus in its edit line; questions and notices put it on the
    // OK button.
    const std::vector<Case> cases = {
        {Operation::Input, "Eingabe", "ESC", "OK", "StrEdit"},
        {Operation::Question, "Frage", "&Nein", "&Ja", "OKBtn"},
        {Operation::Notice, "Hinweis", "", "&Weiter", "OKBtn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        QString value = "x";
        // The checks run inside the open dialog, and clicking OK ends it so that the loop can go
        // on.
        runDialog(c.op, "Text", value, [&](TFoEingabe* d) {
            EXPECT_EQ(d->windowTitle(), c.caption);
            EXPECT_EQ(d->ESCBtn->isVisible(), !c.esc.isEmpty());
            if (!c.esc.isEmpty()) {
                EXPECT_EQ(d->ESCBtn->text(), c.esc);
            }
            EXPECT_EQ(d->OKBtn->text(), c.ok);
            // OK is the default button in every operation, so Return confirms.
            EXPECT_TRUE(d->OKBtn->isDefault());
            EXPECT_FALSE(d->ESCBtn->isDefault());
            EXPECT_EQ(d->StrEdit->isVisible(), c.op == Operation::Input);
            ASSERT_NE(d->focusWidget(), nullptr);
            EXPECT_EQ(d->focusWidget()->objectName(), c.focus);
            d->OKBtn->click();
        });
    }
}

TEST(InputDialogs, NoticeIgnoresEscapeAndClosesOnEnter) {
    SettingsSandbox sandbox;
    bool openAfterEscape = false;
    whenReady(dialogOpen, [&] {
        pressKey(FoEingabe, Qt::Key_Escape);
        // The pause gives the dialog time to close if Escape were taken, before it is checked that
        // the dialog is still open.
        processFor(200);
        openAfterEscape = dialogOpen();
        pressKey(FoEingabe, Qt::Key_Return);
    });
    ShowNotice("Bitte lesen");
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(FoEingabe, nullptr);
}

TEST(InputDialogs, PromptLineBreaksShowAsTwoLinesAndTheLogKeepsThem) {
    SettingsSandbox sandbox;
    QString value;
    QString labelText;
    int twoLineHeight = 0;
    // The spaces around the prompt are dropped and the CR LF becomes <BR>, which gives "Zeile
    // eins<BR>Zeile zwei" in the label.
    runDialog(Operation::Input, "  Zeile eins\r\nZeile zwei  ", value, [&](TFoEingabe* d) {
        labelText = d->Label1->text();
        twoLineHeight = d->Label1->height();
        d->OKBtn->click();
    });
    EXPECT_EQ(labelText, "Zeile eins<BR>Zeile zwei");
    int oneLineHeight = 0;
    runDialog(Operation::Question, "Zeile eins", value, [&](TFoEingabe* d) {
        oneLineHeight = d->Label1->height();
        d->OKBtn->click();
    });
    // The label must be more than one and a half single lines tall, so that the break is really
    // shown as a second line.
    EXPECT_GT(twoLineHeight, oneLineHeight * 3 / 2);
    const QString log = sandbox.logText();
    // The log keeps the caption and the whole prompt on one line, without the break.
    EXPECT_TRUE(log.contains(";DLG       ;Eingabe   Zeile eins  Zeile zwei")) << log.toStdString();
    EXPECT_TRUE(log.contains(";DLG       ;Frage Zeile eins")) << log.toStdString();
}

TEST(InputDialogs, InputWindowSizesItselfAroundALongPromptAndStaysOnTheScreen) {
    SettingsSandbox sandbox;
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Prompts built to a pixel width: narrower than the design, wider than the centred window
    // can be without passing the screen's right edge, and wider than the screen.
    const QFontMetrics metrics = [] {
        TFoEingabe probe;
        return QFontMetrics(probe.font());
    }();
    const QString word = "Wort ";
    const auto promptOfWidth = [&](int pixels) {
        // Repeats the word to about the wanted width, at least once. With 100 pixels and a word 40
        // pixels wide, this gives two words.
        return word.repeated(qMax(1, pixels / metrics.horizontalAdvance(word)));
    };
    struct Case {
        const char* name;
        int promptWidth;
    };
    for (const Case& c : {Case{"short", 100}, Case{"wider than the design", screen.width() - 120},
                          Case{"wider than the screen", screen.width() * 2}}) {
        SCOPED_TRACE(c.name);
        QString value = "Wert";
        runDialog(Operation::Input, promptOfWidth(c.promptWidth), value, [&](TFoEingabe* d) {
            const int labelWidth = d->Label1->width();
            // The width is the label's width, at least 454, plus 22, but never less than the
            // button row. A label 300 wide gives max(476, 481) = 481, while one 1000 wide gives
            // 1022.
            EXPECT_EQ(d->width(), qMax(qMax(454, labelWidth) + 22, ButtonsWidth));
            // The edit line sits 16 pixels below the label, and the window ends 100 pixels below
            // the edit line.
            EXPECT_EQ(d->StrEdit->y(), d->Label1->y() + d->Label1->height() + 16);
            EXPECT_EQ(d->height(), d->StrEdit->y() + d->StrEdit->height() + 100);
            EXPECT_EQ(d->StrEdit->x() + d->StrEdit->width(), d->width() - 12);
            const QRect frame = d->frameGeometry();
            EXPECT_GE(frame.top(), 0);
            // A frame that fits lies wholly on the screen; a wider one cannot, so only its left
            // side is checked.
            if (frame.width() <= screen.width()) {
                EXPECT_GE(frame.left(), 0);
                EXPECT_LE(frame.right() + 1, screen.width());
            } else {
                // Held against the right edge, so its left part lies beyond the screen.
                EXPECT_LT(frame.left(), 0);
            }
            d->OKBtn->click();
        });
    }
}

TEST(InputDialogs, QuestionWindowGrowsToItsLineUpToTheScreenAndLiftsItsButtons) {
    SettingsSandbox sandbox;
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    // One word keeps the window at its designed width, while 120 words are wider than the screen.
    for (int words : {1, 120}) {
        SCOPED_TRACE(words);
        QString value;
        runDialog(Operation::Question, QString("Frage ").repeated(words), value,
                  [&](TFoEingabe* d) {
                      if (words == 1) {
                          EXPECT_EQ(d->width(), ButtonsWidth);
                      } else {
                          // As wide as the screen allows, the text wrapped inside it.
                          EXPECT_LE(d->frameGeometry().width(), screenWidth);
                          // The window is within 20 pixels of the screen width, leaving room for
                          // the frame.
                          EXPECT_GT(d->width(), screenWidth - 20);
                          // More than two lines tall shows that the text has wrapped.
                          EXPECT_GT(d->Label1->height(), d->Label1->fontMetrics().height() * 2);
                      }
                      EXPECT_LE(d->Label1->geometry().right(), d->width() - 1);
                      for (QPushButton* b : {d->ESCBtn, d->OKBtn})
                          EXPECT_EQ(b->geometry().bottom(), d->height() - 1 - 10);
                      d->OKBtn->click();
                  });
    }
}

// The overwrite question of a curve file or image names the file whole, extension included, and
// the window shows it whole: grown up to the screen's width, a longer path cut in its folders.
TEST(InputDialogs, OverwriteQuestionShowsTheWholeFileNameInsideItsWindow) {
    SettingsSandbox sandbox;
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    const QFontMetrics metrics = [] {
        TFoEingabe probe;
        return QFontMetrics(probe.font());
    }();
    const QString start = "/home/pruefer/run/Data";
    // Appends folder names until the path is at least the given number of pixels wide in the
    // dialog's font.
    const auto foldersOfWidth = [&](int pixels) {
        QString folders = start;
        while (metrics.horizontalAdvance(folders) < pixels)
            folders += "/IGBTRUEFUNG1";
        return folders;
    };
    struct Case {
        const char* name;
        int folderPixels;
        QString file;
        bool cut; // the path is wider than the screen
    };
    for (const Case& c :
         {Case{"wider than the designed window", 500, "K01 (UGATE15V).csv", false},
          Case{"the image beside it", 500, "K01 (UGATE15V).jpg", false},
          Case{"a name with markup characters", 400, "K02 (A&B <1>).csv", false},
          Case{"wider than the screen", 2 * screenWidth, "K01 (UGATE15V).csv", true}}) {
        SCOPED_TRACE(c.name);
        const QString fileName = foldersOfWidth(c.folderPixels) + "/" + c.file;
        QString value;
        runDialog(Operation::Question,
                  "Datei " + DialogFileName(fileName) + "<BR>existiert bereits, überschreiben ?",
                  value, [&](TFoEingabe* d) {
                      QLabel* label = d->Label1;
                      // The text as the label lays it out in its own width.
                      QTextDocument shown;
                      shown.setDocumentMargin(0);
                      shown.setDefaultFont(label->font());
                      shown.setHtml(label->text());
                      shown.setTextWidth(label->width());
                      const QString read = shown.toPlainText();
                      EXPECT_TRUE(read.contains("/" + c.file)) << read.toStdString();
                      if (c.cut) {
                          // A cut path keeps its first folders and the file name, with an ellipsis
                          // between them.
                          EXPECT_TRUE(read.startsWith("Datei " + start)) << read.toStdString();
                          EXPECT_TRUE(read.contains(QChar(0x2026))) << read.toStdString();
                      } else {
                          EXPECT_TRUE(read.contains(fileName)) << read.toStdString();
                      }
                      // The laid-out text must fit the label in width and height, so nothing is
                      // clipped.
                      EXPECT_LE(shown.idealWidth(), label->width());
                      EXPECT_LE(shown.size().height(), label->height());
                      EXPECT_GE(label->x(), 0);
                      EXPECT_LE(label->geometry().right(), d->width() - 1);
                      // The label must end above the buttons.
                      EXPECT_LT(label->geometry().bottom(), d->OKBtn->geometry().top());
                      EXPECT_LE(d->frameGeometry().width(), screenWidth);
                      d->OKBtn->click();
                  });
    }
}

TEST(InputDialogs, WantedPositionMovesTheWindow) {
    SettingsSandbox sandbox;
    QPoint shownAt;
    whenReady(dialogOpen, [&] {
        shownAt = FoEingabe->pos();
        FoEingabe->OKBtn->click();
    });
    QString value;
    // The two numbers are the position wanted for the window, which the test expects as its place
    // on the screen.
    InputText("Wo?", value, 50, 60);
    EXPECT_EQ(shownAt, QPoint(50, 60));
}

TEST(InputDialogs, RepaintSelectsTheWholeTextAgainWithoutChangingIt) {
    SettingsSandbox sandbox;
    QString selectedAfterRepaint;
    QString textAfterRepaint;
    whenReady(dialogOpen, [&] {
        QLineEdit* edit = FoEingabe->StrEdit;
        // The cursor is moved so that the selection is gone before the repaint, which must select
        // the whole text again.
        edit->setCursorPosition(2);
        EXPECT_FALSE(edit->hasSelectedText());
        FoEingabe->update();
        waitUntil([edit] { return edit->hasSelectedText(); }, 3000);
        selectedAfterRepaint = edit->selectedText();
        textAfterRepaint = edit->text();
        FoEingabe->OKBtn->click();
    });
    QString value = "Messreihe 7";
    EXPECT_TRUE(InputText("Name", value));
    EXPECT_EQ(selectedAfterRepaint, "Messreihe 7");
    EXPECT_EQ(textAfterRepaint, "Messreihe 7");
    // The value is unchanged because OK confirmed the same text.
    EXPECT_EQ(value, "Messreihe 7");
}

TEST(InputDialogs, BarcodeReaderFillsTheLineAndConfirmsIt) {
    SettingsSandbox sandbox;
    int master = -1;
    int slave = -1;
    char name[256] = {};
    // The slave's device name is given to the dialog as the barcode port, and the test writes the
    // scan on the master.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    std::vector<quint16> pauses;
    QString shownInThePause;
    whenReady([] { return dialogOpen() && FoEingabe->BCReader->isOpen(); },
              [&, master] {
                  // Wait is replaced so that the pause is recorded instead of slept, and so the
                  // line's text is taken at that moment.
                  FoEingabe->Wait = [&](quint16 Milliseconds) {
                      pauses.push_back(Milliseconds);
                      shownInThePause = FoEingabe->StrEdit->text();
                  };
                  // The scan ends in CR LF, and the expected value has neither.
                  const char scan[] = "4711-A\r\n";
                  ASSERT_EQ(::write(master, scan, sizeof scan - 1), ssize_t(sizeof scan - 1));
              });
    QString value = "alt";
    const bool result = InputText("Scannen", value, 0, 0, QString::fromLocal8Bit(name));
    ::close(slave);
    ::close(master);
    EXPECT_TRUE(result);
    EXPECT_EQ(value, "4711-A");
    // The code stands in the line for half a second before it is confirmed.
    EXPECT_EQ(pauses, std::vector<quint16>{500});
    EXPECT_EQ(shownInThePause, "4711-A");
}

TEST(InputDialogs, UnopenableBarcodePortIsReportedAndTheDialogStillWorks) {
    SettingsSandbox sandbox;
    // A path in the sandbox that does not exist, so the port cannot be opened.
    const QString port = sandbox.path() + "/kein-port";
    bool reported = false;
    whenReady(dialogOpen, [&] {
        // The message window must name the port; it is awaited for up to three seconds before
        // Return confirms.
        reported = waitUntil(
            [&] { return FoMsg && FoMsg->isVisible() && FoMsg->MsgLabel->text().contains(port); },
            3000);
        pressKey(FoEingabe, Qt::Key_Return);
    });
    QString value = "bleibt";
    EXPECT_TRUE(InputText("Scannen", value, 0, 0, port));
    EXPECT_TRUE(reported);
    // Nothing was typed, so the confirmed value stays as it was.
    EXPECT_EQ(value, "bleibt");
}

TEST(InputDialogs, NestedDialogTakesTheGlobalOverAndClearsItOnClosing) {
    SettingsSandbox sandbox;
    TFoEingabe* outer = nullptr;
    TFoEingabe* inner = nullptr;
    // A non-null start value, never dereferenced, shows whether the assignment below happened; a
    // plain null would pass without it.
    TFoEingabe* afterInner = reinterpret_cast<TFoEingabe*>(1);
    whenReady(dialogOpen, [&] {
        outer = FoEingabe;
        // The inner dialog is told apart from the outer one by the global pointing elsewhere.
        whenReady([&] { return dialogOpen() && FoEingabe != outer; },
                  [&] {
                      inner = FoEingabe;
                      FoEingabe->OKBtn->click();
                  });
        ShowNotice("innen");
        // Once the inner dialog has closed, the global is null, even though the outer dialog is
        // still open.
        afterInner = FoEingabe;
        outer->OKBtn->click();
    });
    // The outer question is answered with OK, so AskYesNo gives true.
    EXPECT_TRUE(AskYesNo("außen"));
    EXPECT_NE(outer, nullptr);
    EXPECT_NE(inner, nullptr);
    EXPECT_NE(inner, outer);
    EXPECT_EQ(afterInner, nullptr);
}
