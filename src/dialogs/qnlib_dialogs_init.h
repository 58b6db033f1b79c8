#pragma once

// Wires the dialogs floor into the foundation: message boxes of the start-up and the settings
// store become real boxes, the file routines' notices become ShowNotice dialogs, failed saves
// become errors in the message window, and the message window's settings are read as a module
// start-up step. main() calls this once, before the start-up.

#include "qnlib_msgbox.h"

class QApplication;

void InstallDialogsModule();

// Applies the start-up's tooltip time to the application's widgets (installed by
// InstallDialogsModule when an application exists).
void InstallTooltipTime(QApplication& App);

// The handler installed for the foundation's message boxes (a modal QMessageBox).
MsgBoxResult ShowMessageBoxDialog(const MsgBoxRequest& Request);

// The application's title: the caption of a message box that names none. Until it is set, the
// program's name. It is not Qt's display name, which the window system would append to every
// window's caption.
void SetApplicationTitle(const QString& Title);
QString ApplicationTitleText();
