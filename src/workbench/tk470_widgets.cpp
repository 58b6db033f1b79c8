/*
 * Paints, sizes and wires the main window's small custom controls and turns numbers into read-out
 * text. The lamp and the arrow draw themselves with QPainter from their few fields, and the button
 * edit re-emits its line edit's and button's signals as its own. The series list keeps each
 * plottable's pointer in its entry's user data and syncs check boxes with visibility both ways. A
 * Refreshing flag tells the list's own updates apart from the operator's clicks. Value read-outs
 * format through FormatDisplayValue and size themselves from the text of WidestReadOutValue, so
 * their width follows the format and not the value shown.
 */
#include "tk470_widgets.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <utility>

#include <qcustomplot.h>

#include "qnlib_str.h"

namespace {

// Pixel sizes: the lamp's diameter and the gap around its caption, the arrow's long and short
// side, and the colour swatch of a series entry.
constexpr int LedDiameter = 14;
constexpr int LedGap = 6;
constexpr int ArrowLength = 28;
constexpr int ArrowWidth = 20;
constexpr int SwatchSize = 10;
// Characters that may make up the number pattern at a format's start; the first other character
// begins the suffix, which is kept as it stands.
const QString NumberPatternChars = QStringLiteral("#0,.");
// A read-out reserves room for a sign and four whole digits: currents reach 5000 A. Digits are
// equally wide in the usual fonts, so eights stand for any value of that length.
constexpr double WidestReadOutValue = -8888.888;
// A line edit keeps two pixels beside its text on each side, and room for its cursor.
constexpr int LineEditTextMargin = 2;
constexpr int LineEditCursorRoom = 2;

} // namespace

// The hand cursor tells the operator the lamp reacts to clicks, through mouseReleaseEvent.
TCheckLed::TCheckLed(QWidget* Parent) : QWidget(Parent) {
    setCursor(Qt::PointingHandCursor);
}

void TCheckLed::setChecked(bool Value) {
    On = Value;
    update();
}

void TCheckLed::setHighColor(const QColor& Value) {
    High = Value;
    update();
}

void TCheckLed::setLowColor(const QColor& Value) {
    Low = Value;
    update();
}

void TCheckLed::setCaption(const QString& Value) {
    Text = Value;
    // The minimum width follows the caption, so a layout never squeezes the text off the lamp.
    setMinimumWidth(sizeHint().width());
    updateGeometry();
    update();
}

QSize TCheckLed::sizeHint() const {
    const QFontMetrics Metrics(font());
    // Width is lamp, gap, text and gap: a caption 40 px wide gives 14 + 6 + 40 + 6 = 66. The
    // height adds 2 * 6 / 2 = 6 to the taller of lamp and font: a font 16 px high gives 22.
    return {LedDiameter + LedGap + Metrics.horizontalAdvance(Text) + LedGap,
            qMax(LedDiameter, Metrics.height()) + 2 * LedGap / 2};
}

void TCheckLed::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    // Centres the lamp vertically; in a 22 px high widget, (22 - 14) / 2 = 4.
    const int Top = (height() - LedDiameter) / 2;
    Painter.setPen(QPen(Qt::black, 1));
    Painter.setBrush(LampColor());
    Painter.drawEllipse(QRect(1, Top, LedDiameter, LedDiameter));
    Painter.setPen(palette().color(QPalette::WindowText));
    Painter.drawText(QRect(LedDiameter + LedGap, 0, width() - LedDiameter - LedGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, Text);
}

void TCheckLed::mouseReleaseEvent(QMouseEvent* Event) {
    // Emits only for a left-button release still inside the widget, so dragging off the lamp
    // before releasing drops the click.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit clicked();
}

TArrow::TArrow(Direction Towards, QWidget* Parent) : QWidget(Parent), Towards(Towards) {
    // Takes its own size at once, so an arrow placed without a layout is not left at zero size.
    resize(sizeHint());
}

QSize TArrow::sizeHint() const {
    return Towards == Direction::Up ? QSize(ArrowWidth, ArrowLength)
                                    : QSize(ArrowLength, ArrowWidth);
}

void TArrow::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath Path;
    // The one-pixel inset keeps the antialiased edges inside the widget. For Up at 20 by 28 the
    // box is 18 by 26: the head spans the top half, and the shaft, 6 wide, fills the lower half.
    const QRectF Box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (Towards == Direction::Up) {
        Path.moveTo(Box.center().x(), Box.top());
        Path.lineTo(Box.right(), Box.center().y());
        Path.lineTo(Box.left(), Box.center().y());
        Path.closeSubpath();
        Path.addRect(Box.center().x() - Box.width() / 6, Box.center().y(), Box.width() / 3,
                     Box.height() / 2);
    } else {
        Path.moveTo(Box.right(), Box.center().y());
        Path.lineTo(Box.center().x(), Box.top());
        Path.lineTo(Box.center().x(), Box.bottom());
        Path.closeSubpath();
        Path.addRect(Box.left(), Box.center().y() - Box.height() / 6, Box.width() / 2,
                     Box.height() / 3);
    }
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Qt::red);
    // simplified() joins head and shaft into one outline, which is then filled red without a pen.
    Painter.drawPath(Path.simplified());
}

TButtonEdit::TButtonEdit(QWidget* Parent)
    : QWidget(Parent), Edit(new QLineEdit(this)), Button(new QToolButton(this)) {
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(Edit);
    Layout->addWidget(Button);
    Button->setText(QStringLiteral("..."));
    // Focus given to the composite goes on to the line edit, so tabbing in or setFocus lands in
    // the text.
    setFocusProxy(Edit);
    // Both signals are re-emitted under the composite's own names, so users never connect to the
    // inner widgets.
    connect(Edit, &QLineEdit::textChanged, this, &TButtonEdit::textChanged);
    connect(Button, &QToolButton::clicked, this, &TButtonEdit::buttonClicked);
}

QString TButtonEdit::text() const {
    return Edit->text();
}

void TButtonEdit::setText(const QString& Value) {
    Edit->setText(Value);
}

TChartListBox::TChartListBox(QWidget* Parent) : QListWidget(Parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    connect(this, &QListWidget::itemChanged, this, &TChartListBox::entryChanged);
}

void TChartListBox::addSeries(const QString& Title, QCPAbstractPlottable* Series) {
    auto* Entry = new QListWidgetItem(Title);
    Entry->setFlags(Entry->flags() | Qt::ItemIsUserCheckable);
    // The series pointer is kept as a void* under Qt::UserRole; seriesAt, showSeriesState and
    // entryChanged cast it back.
    Entry->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(Series)));
    showSeriesState(Entry);
    // Refreshing stays raised while the entry goes in, so itemChanged fired by addItem is not
    // taken for an operator's click. std::exchange restores the previous value, so a flag already
    // raised by a caller stays up.
    const bool Was = std::exchange(Refreshing, true);
    addItem(Entry);
    Refreshing = Was;
}

QCPAbstractPlottable* TChartListBox::seriesAt(int Row) const {
    const QListWidgetItem* Entry = item(Row);
    // A row outside the list gives null rather than a dangling cast.
    if (Entry == nullptr)
        return nullptr;
    return static_cast<QCPAbstractPlottable*>(Entry->data(Qt::UserRole).value<void*>());
}

void TChartListBox::refreshSeriesState() {
    for (int Row = 0; Row < count(); ++Row)
        showSeriesState(item(Row));
}

void TChartListBox::showSeriesState(QListWidgetItem* Entry) {
    const auto* Series =
        static_cast<QCPAbstractPlottable*>(Entry->data(Qt::UserRole).value<void*>());
    const bool Was = std::exchange(Refreshing, true);
    // The check box follows visible(). An entry without a series shows unchecked and gets no
    // swatch.
    Entry->setCheckState(Series != nullptr && Series->visible() ? Qt::Checked : Qt::Unchecked);
    if (Series != nullptr) {
        QPixmap Swatch(SwatchSize, SwatchSize);
        // A 10 by 10 swatch is filled with the series' pen colour.
        Swatch.fill(Series->pen().color());
        Entry->setIcon(QIcon(Swatch));
    }
    Refreshing = Was;
}

void TChartListBox::entryChanged(QListWidgetItem* Entry) {
    // itemChanged fires for any change to an entry, including the list's own check and icon
    // updates, and those are skipped here.
    if (Refreshing)
        return;
    auto* Series = static_cast<QCPAbstractPlottable*>(Entry->data(Qt::UserRole).value<void*>());
    const bool Shown = Entry->checkState() == Qt::Checked;
    // Acts only when the check box disagrees with the series, so a change to the text or the icon
    // emits nothing.
    if (Series == nullptr || Series->visible() == Shown)
        return;
    Series->setVisible(Shown);
    emit seriesVisibilityChanged(Series);
}

void TChartListBox::mousePressEvent(QMouseEvent* Event) {
    // Emitted before the list handles the press, so listeners act before the selection moves.
    emit aboutToPress();
    QListWidget::mousePressEvent(Event);
}

TValueDisplay::TValueDisplay(QWidget* Parent) : QLineEdit(Parent) {
    setReadOnly(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With no format and 0 decimals the empty field shows "0", built from the pattern "0.".
    refresh();
}

void TValueDisplay::setValue(double Value) {
    Number = Value;
    refresh();
}

void TValueDisplay::setDecimals(qint32 Value) {
    DecimalCount = Value;
    refresh();
    // The widest text, and so the size hint, depends on the decimals, so the layout is asked to
    // measure again.
    updateGeometry();
}

void TValueDisplay::setDisplayFormat(const QString& Value) {
    Format = Value;
    refresh();
    updateGeometry();
}

QString TValueDisplay::textOf(double Value) const {
    // Without a format, the decimals build a pattern: 2 gives "0.00", so 3.14159 shows as "3,14"
    // with a comma separator.
    return Format.isEmpty()
               ? FormatDisplayValue(Value, QStringLiteral("0.") + QString(DecimalCount, u'0'),
                                    DecimalSeparator)
               : FormatDisplayValue(Value, Format, DecimalSeparator);
}

void TValueDisplay::refresh() {
    setText(textOf(Number));
}

QString TValueDisplay::WidestText() const {
    // In "#0.0 A", -8888.888 rounds to "-8888,9 A" with a comma separator, the longest text that
    // format gives a read-out.
    return textOf(WidestReadOutValue);
}

QSize TValueDisplay::minimumSizeHint() const {
    QStyleOptionFrame Option;
    initStyleOption(&Option);
    const QMargins Margins = textMargins();
    const QFontMetrics Metrics(font());
    // The text's advance plus 2 px on each side, 2 px for the cursor and any text margins set on
    // the edit.
    const int TextWidth = Metrics.horizontalAdvance(WidestText()) + 2 * LineEditTextMargin +
                          LineEditCursorRoom + Margins.left() + Margins.right();
    // The style adds its frame around that text area; the height stays the line edit's own
    // minimum.
    const int Width = style()
                          ->sizeFromContents(QStyle::CT_LineEdit, &Option,
                                             QSize(TextWidth, Metrics.height()), this)
                          .width();
    return {Width, QLineEdit::minimumSizeHint().height()};
}

QSize TValueDisplay::sizeHint() const {
    // Asks for no more width than the widest text needs.
    return {minimumSizeHint().width(), QLineEdit::sizeHint().height()};
}

QString FormatDisplayValue(double Value, const QString& Format, QChar DecimalSeparator) {
    int PatternEnd = 0;
    while (PatternEnd < Format.size() && NumberPatternChars.contains(Format.at(PatternEnd)))
        ++PatternEnd;
    const QString Pattern = Format.left(PatternEnd);
    const QString Suffix = Format.mid(PatternEnd);
    const qsizetype Point = Pattern.indexOf(u'.');
    int Required = 0;
    int Optional = 0;
    if (Point >= 0)
        for (QChar Digit : Pattern.mid(Point + 1))
            (Digit == u'0' ? Required : Optional) += 1;
    // "#,##0.0# A" with 1234.5: pattern "#,##0.0#", suffix " A", one required and one optional
    // decimal, so the number starts as "1234.50", sheds its optional zero to "1234.5", and becomes
    // "1.234,5 A" with a comma separator.
    QString Number = QString::number(Value, 'f', Required + Optional);
    // Optional decimals ("#") drop their trailing zeros.
    for (int Dropped = 0; Dropped < Optional && Number.endsWith(u'0'); ++Dropped)
        Number.chop(1);
    // Optional decimals can all drop: 2.0 in "0.##" gives "2.00", then "2.", then "2".
    if (Number.endsWith(u'.'))
        Number.chop(1);
    // A negative value that rounds to zero loses its sign: -0.04 in "0.0" gives "-0.0", every
    // digit after "-0." is a zero, so it shows "0.0".
    if (Number == QStringLiteral("-0") || (Number.startsWith(QStringLiteral("-0.")) &&
                                           Number.mid(3).count(u'0') == Number.size() - 3))
        Number.remove(0, 1);
    Number.replace(u'.', DecimalSeparator);
    // A "," among the whole digits of the pattern asks for thousands in groups.
    if (Pattern.left(Point < 0 ? Pattern.size() : Point).contains(u','))
        Number = GroupThousands(Number, GroupingSeparator(DecimalSeparator));
    return Number + Suffix;
}

int DisplayFormatDecimals(const QString& Format) {
    int PatternEnd = 0;
    while (PatternEnd < Format.size() && NumberPatternChars.contains(Format.at(PatternEnd)))
        ++PatternEnd;
    const qsizetype Point = Format.left(PatternEnd).indexOf(u'.');
    // Counts every pattern character after the ".", "0" and "#" alike: in "#,##0.000 ms" the
    // pattern ends at 9 and the point stands at 5, giving 3. A format without "." gives 0.
    return Point < 0 ? 0 : PatternEnd - static_cast<int>(Point) - 1;
}

QString TFloatSpinEdit::textFromValue(double Value) const {
    QString Text = TNumberSpinEdit::textFromValue(Value);
    // Zeros are stripped only behind a decimal separator, so a whole number such as "150" keeps
    // its zero. "15,250" becomes "15,25", and "15,000" becomes "15".
    if (decimals() > 0 && Text.contains(DecimalSeparator)) {
        while (Text.endsWith(QLatin1Char('0')))
            Text.chop(1);
        if (Text.endsWith(DecimalSeparator))
            Text.chop(1);
    }
    return Text;
}
