/*
 * The whole path is kept apart from the text shown. ShowFitting elides the text again after each
 * new path, resize, font change or style change.
 */
#include "pathlabel.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

TPathLabel::TPathLabel(QWidget* Parent) : QLabel(Parent) {
    // Plain text, so a path containing '<' is never taken for rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void TPathLabel::setPath(const QString& Value) {
    WholePath = Value;
    setToolTip(Value);
    ShowFitting();
}

QSize TPathLabel::minimumSizeHint() const {
    // One line high, and no width of its own: the layout gives it the room there is.
    const int Frame = height() - contentsRect().height();
    return QSize(width() - contentsRect().width() + 2 * margin(),
                 Frame + 2 * margin() + fontMetrics().height());
}

QSize TPathLabel::sizeHint() const {
    return minimumSizeHint();
}

void TPathLabel::resizeEvent(QResizeEvent* Event) {
    QLabel::resizeEvent(Event);
    ShowFitting();
}

void TPathLabel::changeEvent(QEvent* Event) {
    QLabel::changeEvent(Event);
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange)
        ShowFitting();
}

void TPathLabel::ShowFitting() {
    // Clamped at zero: before the first layout the contents can be narrower than the margins, and
    // elidedText would otherwise get a negative width.
    const int Room = std::max(0, contentsRect().width() - 2 * margin());
    const QString Shown = fontMetrics().elidedText(WholePath, Qt::ElideMiddle, Room);
    // The comparison skips setText, and the update it causes, when a resize leaves the elided text
    // unchanged.
    if (Shown != text())
        setText(Shown);
}
