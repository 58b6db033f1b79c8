#include "numberfields.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "qnlib_str.h"

namespace {

bool isDecimalPoint(QChar C) {
    return C == u'.' || C == u',' || C == DecimalSeparator;
}

// The typed part of a field's text: without its prefix and suffix and the blanks around it.
QStringView typedPart(const QString& Text, const QString& Prefix, const QString& Suffix) {
    QStringView Body(Text);
    if (!Prefix.isEmpty() && Body.startsWith(Prefix))
        Body = Body.mid(Prefix.size());
    if (!Suffix.isEmpty() && Body.endsWith(Suffix))
        Body.chop(Suffix.size());
    return Body.trimmed();
}

// The number of a field that shows its thousands grouped, without the grouping. Before the
// decimal separator every grouping character groups. Without a decimal separator they group when
// two or more stand each before three digits (the last group may still be being typed); a lone
// one, or one between other digits ("1.2.3"), is the decimal point the operator typed.
QString withoutGrouping(QStringView Number, QChar Group) {
    const qsizetype Point = Number.indexOf(DecimalSeparator);
    if (Point >= 0)
        return Number.left(Point).toString().remove(Group).append(Number.mid(Point));
    const QList<QStringView> Groups = Number.split(Group);
    constexpr qsizetype GroupDigits = 3;
    bool Grouped = Groups.size() > 2;
    for (qsizetype At = 1; Grouped && At < Groups.size(); ++At) {
        const QStringView Digits = Groups.at(At);
        const bool Last = At == Groups.size() - 1;
        Grouped = (Last ? Digits.size() <= GroupDigits : Digits.size() == GroupDigits) &&
                  std::all_of(Digits.begin(), Digits.end(), IsDigit);
    }
    return Grouped ? Number.toString().remove(Group) : Number.toString();
}

// The arrows step from the number typed, held within the range, not from the value it had
// before the operator typed: on a number beyond the range they take the bound first.
QAbstractSpinBox::StepEnabled stepsFrom(double Value, double Minimum, double Maximum) {
    QAbstractSpinBox::StepEnabled Steps = QAbstractSpinBox::StepNone;
    if (Value < Maximum)
        Steps |= QAbstractSpinBox::StepUpEnabled;
    if (Value > Minimum)
        Steps |= QAbstractSpinBox::StepDownEnabled;
    return Steps;
}

struct TFieldNumber {
    QValidator::State State = QValidator::Invalid;
    // The typed number rounded to the field's decimals and held within its range.
    std::optional<double> Held;
};

// What a field's text holds. Out of range is only a step on the way while typing ("5" on the way
// to "50" is fine, and so is "50" in a field up to 20): Intermediate, and leaving the field holds
// it at the bound.
TFieldNumber readField(const QString& Text, const QString& Prefix, const QString& Suffix,
                       int Decimals, double Minimum, double Maximum, QChar Group = QChar()) {
    const QStringView Body = typedPart(Text, Prefix, Suffix);
    const QString Number = Group.isNull() ? Body.toString() : withoutGrouping(Body, Group);
    double Typed = 0.0;
    TFieldNumber Read{ReadTypedNumber(Number, Typed), std::nullopt};
    if (Read.State != QValidator::Acceptable)
        return Read;
    const double Rounded = RoundToDecimals(Typed, Decimals);
    Read.Held = std::clamp(Rounded, Minimum, Maximum);
    if (*Read.Held != Rounded)
        Read.State = QValidator::Intermediate;
    return Read;
}

QChar groupOf(const QAbstractSpinBox& Field) {
    return Field.isGroupSeparatorShown() ? GroupingSeparator(DecimalSeparator) : QChar();
}

TFieldNumber heldNumber(const TNumberSpinEdit& Field, const QString& Text) {
    return readField(Text, Field.prefix(), Field.suffix(), Field.decimals(), Field.minimum(),
                     Field.maximum(), groupOf(Field));
}

// A whole-number field reads a typed decimal rounded to a whole number.
TFieldNumber heldNumber(const TIntegerSpinEdit& Field, const QString& Text) {
    return readField(Text, Field.prefix(), Field.suffix(), 0, Field.minimum(), Field.maximum());
}

} // namespace

QValidator::State ReadTypedNumber(QStringView Text, double& Value) {
    const QStringView Body = Text.trimmed();
    qsizetype At = 0;
    bool Negative = false;
    if (At < Body.size() && (Body[At] == u'+' || Body[At] == u'-')) {
        Negative = Body[At] == u'-';
        ++At;
    }
    QString Plain;
    bool SeenDigit = false;
    bool SeenPoint = false;
    for (; At < Body.size(); ++At) {
        const QChar C = Body[At];
        if (IsDigit(C)) {
            SeenDigit = true;
            Plain.append(C);
        } else if (isDecimalPoint(C) && !SeenPoint) {
            SeenPoint = true;
            Plain.append(u'.');
        } else {
            return QValidator::Invalid;
        }
    }
    if (!SeenDigit)
        return QValidator::Intermediate;
    bool Ok = false;
    double Magnitude = Plain.toDouble(&Ok);
    // Only a number beyond the range of a double fails here.
    if (!Ok)
        Magnitude = std::numeric_limits<double>::infinity();
    Value = Negative ? -Magnitude : Magnitude;
    return QValidator::Acceptable;
}

double RoundToDecimals(double Value, int Decimals) {
    if (!std::isfinite(Value))
        return Value;
    const long double Scale = std::pow(10.0L, Decimals);
    return static_cast<double>(std::nearbyint(static_cast<long double>(Value) * Scale) / Scale);
}

QValidator::State TNumberSpinEdit::validate(QString& Input, int&) const {
    return heldNumber(*this, Input).State;
}

double TNumberSpinEdit::valueFromText(const QString& Text) const {
    return heldNumber(*this, Text).Held.value_or(value());
}

QString TNumberSpinEdit::textFromValue(double Value) const {
    const QString Text = FloatToFixedTextSep(Value, decimals(), DecimalSeparator);
    return isGroupSeparatorShown() ? GroupThousands(Text, groupOf(*this)) : Text;
}

void TNumberSpinEdit::fixup(QString& Input) const {
    if (const std::optional<double> Held = heldNumber(*this, Input).Held)
        Input = prefix() + textFromValue(*Held) + suffix();
}

QAbstractSpinBox::StepEnabled TNumberSpinEdit::stepEnabled() const {
    const std::optional<double> Held = heldNumber(*this, text()).Held;
    if (isReadOnly() || wrapping() || !Held)
        return QDoubleSpinBox::stepEnabled();
    return stepsFrom(*Held, minimum(), maximum());
}

QValidator::State TIntegerSpinEdit::validate(QString& Input, int&) const {
    return heldNumber(*this, Input).State;
}

int TIntegerSpinEdit::valueFromText(const QString& Text) const {
    const std::optional<double> Held = heldNumber(*this, Text).Held;
    return Held ? static_cast<int>(*Held) : value();
}

QString TIntegerSpinEdit::textFromValue(int Value) const {
    return QString::number(Value);
}

void TIntegerSpinEdit::fixup(QString& Input) const {
    if (const std::optional<double> Held = heldNumber(*this, Input).Held)
        Input = prefix() + textFromValue(static_cast<int>(*Held)) + suffix();
}

QAbstractSpinBox::StepEnabled TIntegerSpinEdit::stepEnabled() const {
    const std::optional<double> Held = heldNumber(*this, text()).Held;
    if (isReadOnly() || wrapping() || !Held)
        return QSpinBox::stepEnabled();
    return stepsFrom(*Held, minimum(), maximum());
}

void TakeTypedNumbers(QWidget* Window) {
    for (QAbstractSpinBox* Field : Window->findChildren<QAbstractSpinBox*>())
        Field->interpretText();
}

namespace {

// The number field Widget belongs to: itself or the field whose line it is.
QAbstractSpinBox* numberFieldOf(QWidget* Widget) {
    for (QWidget* At = Widget; At != nullptr && !At->isWindow(); At = At->parentWidget())
        if (auto* Field = qobject_cast<QAbstractSpinBox*>(At))
            return Field;
    return nullptr;
}

} // namespace

void TakeFocusedNumber(QWidget* Window, QWidget* Clicked) {
    QAbstractSpinBox* Field = numberFieldOf(Window->focusWidget());
    if (Field == nullptr || Field->isReadOnly())
        return;
    if (Clicked != nullptr && numberFieldOf(Clicked) == Field)
        return;
    Field->interpretText();
}

bool IsTextField(QWidget* Widget) {
    if (Widget == nullptr || numberFieldOf(Widget) != nullptr)
        return false;
    if (const auto* Line = qobject_cast<const QLineEdit*>(Widget))
        return !Line->isReadOnly();
    if (const auto* Text = qobject_cast<const QPlainTextEdit*>(Widget))
        return !Text->isReadOnly();
    if (const auto* Text = qobject_cast<const QTextEdit*>(Widget))
        return !Text->isReadOnly();
    return false;
}
