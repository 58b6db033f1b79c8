/*
 * Connects the foundation's hooks for message boxes, notices, save failures, delete confirmations
 * and the busy cursor to Qt dialogs and cursors. It also installs a filter that applies the
 * program's tooltip time. It registers the message window's start-up and shutdown steps, then adds
 * the value catalog and animation window modules. A message box takes its caption from the request
 * or, when that is empty, from a stored application title that falls back to Qt's application
 * name.
 */
#include "qnlib_dialogs_init.h"

#include "qninit.h"
#include "qnlib_ani.h"
#include "qnlib_eingabe.h"
#include "qnlib_fil.h"
#include "qnlib_logging.h"
#include "qnlib_modules.h"
#include "qnlib_msg.h"
#include "qnlib_translator.h"
#include "qnlib_valuecatalog.h"
#include "safesave.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QWidget>

namespace {

// Maps the foundation's icon kinds onto Qt's; None falls through to NoIcon.
QMessageBox::Icon boxIcon(MsgBoxIcon icon) {
    switch (icon) {
    case MsgBoxIcon::Question:
        return QMessageBox::Question;
    case MsgBoxIcon::Information:
        return QMessageBox::Information;
    case MsgBoxIcon::Warning:
        return QMessageBox::Warning;
    case MsgBoxIcon::Critical:
        return QMessageBox::Critical;
    case MsgBoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Gives every widget that has no display time of its own the program's tooltip time
// ("Hintdauer") just before its tooltip shows; the platform's own default is left alone.
class TooltipTimeFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Always returns false, so the tooltip event still reaches the widget and shows. A duration
    // below zero means the widget has none of its own; once one is set here, later tooltips leave
    // it untouched, so a later change of HintHidePause does not reach that widget.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::ToolTip && Watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(Watched);
            if (widget->toolTipDuration() < 0 && HintHidePause != PlatformHintHidePause)
                widget->setToolTipDuration(HintHidePause);
        }
        return false;
    }
};

// Created on first use. An empty title, including one set explicitly, makes ApplicationTitleText
// fall back to the application name.
QString& applicationTitle() {
    static QString title;
    return title;
}

} // namespace

void SetApplicationTitle(const QString& Title) {
    applicationTitle() = Title;
}

QString ApplicationTitleText() {
    return applicationTitle().isEmpty() ? QCoreApplication::applicationName() : applicationTitle();
}

// The filter is parented to the application, so Qt deletes it with the application. Installed on
// the application object, it sees the events sent to every object.
void InstallTooltipTime(QApplication& App) {
    App.installEventFilter(new TooltipTimeFilter(&App));
}

// A modal box on the stack; exec blocks until it closes. With AbortIgnore, Abort is both the
// default and the escape button. Every other button choice shows a single OK and returns Ok.
MsgBoxResult ShowMessageBoxDialog(const MsgBoxRequest& Request) {
    QMessageBox box;
    box.setObjectName("MsgBox");
    box.setWindowTitle(Request.caption.isEmpty() ? ApplicationTitleText() : Request.caption);
    box.setText(Request.text);
    box.setIcon(boxIcon(Request.icon));
    if (Request.buttons == MsgBoxButtons::AbortIgnore) {
        box.setStandardButtons(QMessageBox::Abort | QMessageBox::Ignore);
        box.setDefaultButton(QMessageBox::Abort);
        box.setEscapeButton(QMessageBox::Abort);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.exec();
    // Only a click on Ignore yields Ignore; Escape, Enter, the close button and a click on Abort
    // all count as Abort.
    if (Request.buttons == MsgBoxButtons::AbortIgnore)
        return box.clickedButton() == box.button(QMessageBox::Ignore) ? MsgBoxResult::Ignore
                                                                      : MsgBoxResult::Abort;
    return MsgBoxResult::Ok;
}

// The handlers are set first. The tooltip filter is installed only when a widget application
// exists. The module routines are registered last.
void InstallDialogsModule() {
    SetMsgBoxHandler(ShowMessageBoxDialog);
    SetNoticeHandler([](const QString& Text) { ShowNotice(Text); });
    // The failure text and its cause are translated when the message is shown, not when the
    // failure is recorded.
    SetSaveFailureHandler([](const TSaveFailure& Failure) {
        ShowSaveFailureMessage(SaveFailureText(
            {Failure.FileName, TranslateText(Failure.FailureText), TranslateText(Failure.Cause)}));
    });
    SetDeleteConfirmHandler([](const QString& FileName) {
        return AskYesNo(FileName + "\r\n" + TranslateText("Datei endgültig löschen?"));
    });
    // Each busy call pushes a wait cursor and each non-busy call pops one, so calls must come in
    // pairs. An unpaired pop would remove whichever override is on top, such as SetScreenCursor's.
    SetLogBusyCursorHook([](bool Busy) {
        if (Busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        InstallTooltipTime(*app);
    ModuleRoutines routines;
    // Reads the message settings and always lets the start-up continue.
    routines.Startup = [] {
        InitMessageSettings();
        return true;
    };
    // Normally the window is gone with the message loop; a start that never reached it
    // must still end the window's timer thread.
    routines.Shutdown = [] { FreeMessageForm(); };
    SetModuleRoutines(ProgramModule::MessageWindow, routines);
    InstallValueCatalogModule();
    InstallAnimationFormModule();
}
