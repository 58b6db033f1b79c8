/*
 * Keeps one process-wide handler in a function-local static. ShowMsgBox forwards each request to
 * it when one is set. Otherwise it writes "caption: text" to standard error and answers Abort for
 * AbortIgnore boxes and Ok for all others.
 */
#include "qnlib_msgbox.h"

#include <QTextStream>

namespace {
MsgBoxHandler& handlerSlot() {
    static MsgBoxHandler handler;
    return handler;
}
} // namespace

MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler) {
    // The old handler is moved out before the new one is stored, so the caller gets it back
    // intact.
    MsgBoxHandler old = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return old;
}

MsgBoxResult ShowMsgBox(const MsgBoxRequest& request) {
    if (handlerSlot())
        return handlerSlot()(request);
    QTextStream(stderr) << (request.caption.isEmpty() ? QString() : request.caption + ": ")
                        << request.text << Qt::endl;
    return request.buttons == MsgBoxButtons::AbortIgnore ? MsgBoxResult::Abort : MsgBoxResult::Ok;
}
