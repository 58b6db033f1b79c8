#pragma once

// Message boxes of the foundation (start-up and settings store). The foundation has no widgets:
// the dialogs floor installs a handler that shows a real box; until then the text goes to
// standard error and the default answer is taken.

#include <QString>

#include <functional>

enum class MsgBoxIcon { None, Question, Information, Warning, Critical };

enum class MsgBoxButtons { Ok, AbortIgnore };

enum class MsgBoxResult { Ok, Abort, Ignore };

struct MsgBoxRequest {
    QString caption; // empty: the application's title
    QString text;
    MsgBoxIcon icon = MsgBoxIcon::None;
    MsgBoxButtons buttons = MsgBoxButtons::Ok;
};

using MsgBoxHandler = std::function<MsgBoxResult(const MsgBoxRequest&)>;

// Installs the handler that shows foundation message boxes; an empty handler restores the
// standard-error fallback. Returns the handler that was installed before.
MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler);

// Shows a box and returns the answer. Without a handler: Ok, or Abort for Abort/Ignore boxes, so
// an unattended start without a settings file ends rather than running with an empty store.
MsgBoxResult ShowMsgBox(const MsgBoxRequest& request);
