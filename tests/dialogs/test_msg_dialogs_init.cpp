/*
 * Tests that installing the dialogs module routes the program's message-box, notice,
 * message-window and tooltip hooks into real Qt widgets. Each test that opens a dialog first
 * arranges a whenReady action and then makes the blocking call. The action runs inside the
 * dialog's modal loop, where it reads what the dialog shows and answers it. Most tests then clear
 * the handlers the module installed, so later tests do not open real boxes.
 */
#include "test_msg_support.h"

#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_dialogs_init.h"
#include "qnlib_eingabe.h"
#include "qnlib_fil.h"
#include "qnlib_ini.h"
#include "qnlib_modules.h"
#include "qnlib_msg.h"
#include "qnlib_msgbox.h"
#include "safesave.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {
// Returns the active modal widget only when it is a QMessageBox that is already visible.
// qobject_cast gives null for any other modal window, so the polling condition stays false until
// the box itself is up.
QMessageBox* openBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}
} // namespace

TEST(DialogsModule, FoundationMessageBoxesBecomeRealBoxes) {
    InstallDialogsModule();
    struct Case {
        const char* name;
        MsgBoxButtons buttons;
        QMessageBox::StandardButton press;
        MsgBoxResult expected;
    };
    const std::vector<Case> cases = {
        {"ok", MsgBoxButtons::Ok, QMessageBox::Ok, MsgBoxResult::Ok},
        {"abort", MsgBoxButtons::AbortIgnore, QMessageBox::Abort, MsgBoxResult::Abort},
        {"ignore", MsgBoxButtons::AbortIgnore, QMessageBox::Ignore, MsgBoxResult::Ignore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shownText;
        QString shownCaption;
        // Must be scheduled before ShowMsgBox, which does not return until the box's modal loop
        // ends. The polling timer fires inside that loop, records the text and caption, and clicks
        // the case's button, which ends the loop with that result.
        whenReady([] { return openBox() != nullptr; },
                  [&] {
                      QMessageBox* box = openBox();
                      shownText = box->text();
                      shownCaption = box->windowTitle();
                      // The box must offer the pressed button for this case's MsgBoxButtons;
                      // AbortIgnore, for example, has to provide both Abort and Ignore.
                      ASSERT_NE(box->button(c.press), nullptr);
                      box->button(c.press)->click();
                  });
        // The first field becomes the window caption and the second the box text, as the two
        // checks below show.
        const MsgBoxResult result =
            ShowMsgBox({"Start", "Keine Einstellungsdatei", MsgBoxIcon::Warning, c.buttons});
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(shownText, "Keine Einstellungsdatei");
        EXPECT_EQ(shownCaption, "Start");
    }
    // Removes the handlers InstallDialogsModule set, so later tests do not show real boxes for
    // their messages.
    SetMsgBoxHandler(nullptr);
    SetSaveFailureHandler(nullptr);
}

TEST(DialogsModule, BoxWithoutCaptionShowsTheApplicationsTitle) {
    InstallDialogsModule();
    // The box below has an empty caption, so it must fall back to this application title.
    SetApplicationTitle("TK 470");
    QString shownCaption;
    whenReady([] { return openBox() != nullptr; },
              [&] {
                  shownCaption = openBox()->windowTitle();
                  openBox()->button(QMessageBox::Ok)->click();
              });
    ShowMsgBox({QString(), "Fehler beim Archivieren", MsgBoxIcon::Information, MsgBoxButtons::Ok});
    // Resets the title to empty so it does not leak into later tests.
    SetApplicationTitle(QString());
    SetMsgBoxHandler(nullptr);
    SetSaveFailureHandler(nullptr);
    EXPECT_EQ(shownCaption, "TK 470");
}

TEST(DialogsModule, FileNoticesAreShownAsNoticeDialogs) {
    SettingsSandbox sandbox;
    InstallDialogsModule();
    // SetNoticeHandler swaps in nullptr and returns the handler the module had installed; the test
    // then calls that handler directly.
    const NoticeHandler installed = SetNoticeHandler(nullptr);
    ASSERT_TRUE(installed);
    QString caption;
    QString label;
    // A notice is shown in the FoEingabe input form rather than in a QMessageBox, so readiness is
    // that form existing and being visible.
    whenReady([] { return FoEingabe && FoEingabe->isVisible(); },
              [&] {
                  caption = FoEingabe->windowTitle();
                  label = FoEingabe->Label1->text();
                  FoEingabe->OKBtn->click();
              });
    // The label receives the text unchanged, including the <BR> marker.
    installed("datei.ini<BR>konnte nicht gelöscht werden(V3)");
    EXPECT_EQ(caption, "Hinweis");
    EXPECT_EQ(label, "datei.ini<BR>konnte nicht gelöscht werden(V3)");
    // The notice is also written to the log; logText writes the queued entries before reading the
    // day logs.
    EXPECT_TRUE(sandbox.logText().contains(";DLG       ;Hinweis datei.ini"));
    SetSaveFailureHandler(nullptr);
}

TEST(DialogsModule, MessageWindowModuleReadsItsSettingsAndFreesTheWindow) {
    // The first value is read at sandbox construction; the Startup routine must read 777 from the
    // rewritten file, which shows it rereads the settings rather than keeping 1234.
    SettingsSandbox sandbox(ProgramKeys{{"Fehlermeldezeit", "1234"}});
    ASSERT_EQ(MessageSettings().Fehlermeldezeit, 1234);
    InstallDialogsModule();
    // Passing empty routines takes the MessageWindow routines the module registered out of the
    // table and hands them back, so the test can call them itself.
    const ModuleRoutines routines = SetModuleRoutines(ProgramModule::MessageWindow, {});
    ASSERT_TRUE(routines.Startup);
    // Drops the loaded settings, so Startup has to read the file written on the next line.
    ReleaseSettings();
    ASSERT_TRUE(writeCp1252FileAtomic(IniFileName, "[PROGRAMM]\r\nFehlermeldezeit=777\r\n"));
    EXPECT_TRUE(routines.Startup());
    EXPECT_EQ(MessageSettings().Fehlermeldezeit, 777);

    ASSERT_TRUE(routines.Shutdown);
    // Showing a message creates FoMsg, which gives Shutdown a window to free.
    ShowInfoMessage("vor dem Ende");
    ASSERT_NE(FoMsg, nullptr);
    routines.Shutdown();
    EXPECT_EQ(FoMsg, nullptr);
    SetSaveFailureHandler(nullptr);
}

TEST(DialogsModule, TooltipsShowForTheProgramsTooltipTime) {
    QApplication* app = qApp;
    InstallTooltipTime(*app);
    // HintHidePause is a global; it is saved here and restored after the loop.
    const qint32 saved = HintHidePause;
    struct Case {
        const char* name;
        qint32 hintHidePause;
        int ownDuration;
        int expected;
    } cases[] = {
        {"configured time", 5000, -1, 5000},
        {"platform default left alone", PlatformHintHidePause, -1, -1},
        {"a widget's own time kept", 5000, 700, 700},
    };
    // With HintHidePause at the platform default the widget keeps -1, and a widget's own positive
    // duration, such as 700, wins over a configured 5000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HintHidePause = c.hintHidePause;
        QWidget widget;
        widget.setToolTip("Start/Stop mit Leertaste");
        widget.setToolTipDuration(c.ownDuration);
        // Sending a ToolTip help event synchronously runs the installed handler, which sets the
        // duration before any tooltip would appear.
        QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QApplication::sendEvent(&widget, &event);
        EXPECT_EQ(widget.toolTipDuration(), c.expected);
    }
    HintHidePause = saved;
}
