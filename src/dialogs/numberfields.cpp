#include "numberfields.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

QValidator::State stateWithin(double Value, double Minimum, double Maximum) {
    return Value >= Minimum && Value <= Maximum ? QValidator::Acceptable : QValidator::Intermediate;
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

bool TNumberSpinEdit::heldNumber(const QString& Text, double& Value) const {
    double Typed = 0.0;
    if (ReadTypedNumber(typedPart(Text, prefix(), suffix()), Typed) != QValidator::Acceptable)
        return false;
    Value = std::clamp(RoundToDecimals(Typed, decimals()), minimum(), maximum());
    return true;
}

QValidator::State TNumberSpinEdit::validate(QString& Input, int&) const {
    double Typed = 0.0;
    const QValidator::State State = ReadTypedNumber(typedPart(Input, prefix(), suffix()), Typed);
    if (State != QValidator::Acceptable)
        return State;
    // Out of range is only a step on the way while typing ("5" on the way to "50" is fine, and
    // so is "50" in a field up to 20): leaving the field holds it at the bound.
    return stateWithin(RoundToDecimals(Typed, decimals()), minimum(), maximum());
}

double TNumberSpinEdit::valueFromText(const QString& Text) const {
    double Value = 0.0;
    return heldNumber(Text, Value) ? Value : value();
}

QString TNumberSpinEdit::textFromValue(double Value) const {
    return FloatToFixedTextSep(Value, decimals(), DecimalSeparator);
}

void TNumberSpinEdit::fixup(QString& Input) const {
    double Value = 0.0;
    if (heldNumber(Input, Value))
        Input = prefix() + textFromValue(Value) + suffix();
}

QAbstractSpinBox::StepEnabled TNumberSpinEdit::stepEnabled() const {
    double Value = 0.0;
    if (isReadOnly() || wrapping() || !heldNumber(text(), Value))
        return QDoubleSpinBox::stepEnabled();
    return stepsFrom(Value, minimum(), maximum());
}

bool TIntegerSpinEdit::heldNumber(const QString& Text, int& Value) const {
    double Typed = 0.0;
    if (ReadTypedNumber(typedPart(Text, prefix(), suffix()), Typed) != QValidator::Acceptable)
        return false;
    const double Held = std::clamp(RoundToDecimals(Typed, 0), static_cast<double>(minimum()),
                                   static_cast<double>(maximum()));
    Value = static_cast<int>(Held);
    return true;
}

QValidator::State TIntegerSpinEdit::validate(QString& Input, int&) const {
    double Typed = 0.0;
    const QValidator::State State = ReadTypedNumber(typedPart(Input, prefix(), suffix()), Typed);
    if (State != QValidator::Acceptable)
        return State;
    return stateWithin(RoundToDecimals(Typed, 0), minimum(), maximum());
}

int TIntegerSpinEdit::valueFromText(const QString& Text) const {
    int Value = 0;
    return heldNumber(Text, Value) ? Value : value();
}

QString TIntegerSpinEdit::textFromValue(int Value) const {
    return QString::number(Value);
}

void TIntegerSpinEdit::fixup(QString& Input) const {
    int Value = 0;
    if (heldNumber(Input, Value))
        Input = prefix() + textFromValue(Value) + suffix();
}

QAbstractSpinBox::StepEnabled TIntegerSpinEdit::stepEnabled() const {
    int Value = 0;
    if (isReadOnly() || wrapping() || !heldNumber(text(), Value))
        return QSpinBox::stepEnabled();
    return stepsFrom(Value, minimum(), maximum());
}

void TakeTypedNumbers(QWidget* Window) {
    for (QAbstractSpinBox* Field : Window->findChildren<QAbstractSpinBox*>())
        Field->interpretText();
}
