#include "qnlib_dialogs_init.h"

#include "qnlib_eingabe.h"
#include "qnlib_fil.h"
#include "qnlib_modules.h"
#include "qnlib_msg.h"
#include "qnlib_translator.h"

#include <QApplication>
#include <QMessageBox>

namespace {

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

} // namespace

MsgBoxResult ShowMessageBoxDialog(const MsgBoxRequest& Request) {
    QMessageBox box;
    box.setObjectName("MsgBox");
    box.setWindowTitle(Request.caption.isEmpty() ? QApplication::applicationDisplayName()
                                                 : Request.caption);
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
    if (Request.buttons == MsgBoxButtons::AbortIgnore)
        return box.clickedButton() == box.button(QMessageBox::Ignore) ? MsgBoxResult::Ignore
                                                                      : MsgBoxResult::Abort;
    return MsgBoxResult::Ok;
}

void InstallDialogsModule() {
    SetMsgBoxHandler(ShowMessageBoxDialog);
    SetNoticeHandler([](const QString& Text) { ShowNotice(Text); });
    SetDeleteConfirmHandler([](const QString& FileName) {
        return AskYesNo(FileName + "\r\n" + TranslateText("Datei endgültig löschen?"));
    });
    ModuleRoutines routines;
    routines.Startup = [] {
        InitMessageSettings();
        return true;
    };
    // Normally the window is gone with the message loop; a start that never reached it
    // must still end the window's timer thread.
    routines.Shutdown = [] { FreeMessageForm(); };
    SetModuleRoutines(ProgramModule::MessageWindow, routines);
}
