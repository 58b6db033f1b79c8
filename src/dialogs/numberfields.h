#pragma once

// The number fields of every window. The operator may type "." or "," as the decimal point
// (the program has no thousands separator, so neither is ever read as grouping), and a number
// outside the field's range is held at the nearest bound when the field is left or its dialog
// confirmed. Letters, a second separator or a sign inside the digits are refused as keys.
// A decimal field whose display format groups thousands (setGroupSeparatorShown) shows them
// grouped by GroupingSeparator and reads its own text back: there a grouping character groups
// before the decimal separator, or, without one, where two or more each begin a group of three
// digits.

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QStringView>
#include <QValidator>

// Reads a typed number: an optional sign, digits and at most one decimal point, which may be
// ".", "," or the program's decimal separator; blanks around it are ignored. Acceptable with
// Value set for a number (a number too large for a double reads as an infinity of its sign),
// Intermediate for the beginning of one (nothing, a sign, a point), Invalid otherwise.
QValidator::State ReadTypedNumber(QStringView Text, double& Value);

// Value rounded to Decimals places, halves to the even neighbour, in extended precision as the
// program rounds all its values.
double RoundToDecimals(double Value, int Decimals);

// A decimal field: shows its value with its decimals and the program's decimal separator; a
// typed value with more decimals is rounded to them.
class TNumberSpinEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString& Input, int& Pos) const override;
    double valueFromText(const QString& Text) const override;
    QString textFromValue(double Value) const override;
    void fixup(QString& Input) const override;

protected:
    StepEnabled stepEnabled() const override;
};

// A whole-number field: a typed decimal is rounded to the nearest whole number, halves to the
// even neighbour.
class TIntegerSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

    QValidator::State validate(QString& Input, int& Pos) const override;
    int valueFromText(const QString& Text) const override;
    QString textFromValue(int Value) const override;
    void fixup(QString& Input) const override;

protected:
    StepEnabled stepEnabled() const override;
};

// Takes over what was typed into the number fields inside Window, as leaving each field would:
// a dialog's OK calls it so that it reads the values the fields then hold and show.
void TakeTypedNumbers(QWidget* Window);

// Takes over what was typed into the number field of Window that holds the cursor, as leaving it
// would, so that a command run meanwhile reads, shows and writes the number the program uses. A
// click into that field itself (its arrows) leaves the typing as it is.
void TakeFocusedNumber(QWidget* Window, QWidget* Clicked = nullptr);

// A field the operator types text into (a line or text edit that is not read-only), other than
// the line of a number field. Widget may be null.
bool IsTextField(QWidget* Widget);
