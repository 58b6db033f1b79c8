// The number fields every window uses: "." and "," alike are the decimal point and never
// grouping, keys that cannot make a number are refused, and a number beyond the range is held at
// the nearest bound once the field is left or confirmed.

#include <gtest/gtest.h>

#include <QDialog>
#include <QVBoxLayout>

#include <cmath>

#include "numberfields.h"
#include "qnlib_str.h"
#include "testutil.h"
#include "typing.h"

namespace {

using testutil::SeparatorScope;

// The program's separator in a text written with ",".
QString withSeparator(const char* Text) {
    return QString::fromUtf8(Text).replace(u',', DecimalSeparator);
}

} // namespace

TEST(TypedNumber, EitherSeparatorIsTheDecimalPointAndNothingIsGrouping) {
    struct Case {
        const char* Text;
        QValidator::State State;
        double Value;
    };
    const Case Cases[] = {
        {"12.34", QValidator::Acceptable, 12.34},   {"12,34", QValidator::Acceptable, 12.34},
        {"1.000", QValidator::Acceptable, 1.0},     {"1,000", QValidator::Acceptable, 1.0},
        {" -0,25 ", QValidator::Acceptable, -0.25}, {"+7.", QValidator::Acceptable, 7.0},
        {",5", QValidator::Acceptable, 0.5},        {"", QValidator::Intermediate, 0.0},
        {"-", QValidator::Intermediate, 0.0},       {"+.", QValidator::Intermediate, 0.0},
        {"1.2.3", QValidator::Invalid, 0.0},        {"1,2,3", QValidator::Invalid, 0.0},
        {"1.2,3", QValidator::Invalid, 0.0},        {"1 000", QValidator::Invalid, 0.0},
        {"1e3", QValidator::Invalid, 0.0},          {"12a", QValidator::Invalid, 0.0},
        {"5-", QValidator::Invalid, 0.0},           {"--5", QValidator::Invalid, 0.0},
    };
    for (const QChar Separator : {u',', u'.'}) {
        const SeparatorScope Scope(Separator);
        for (const Case& Run : Cases) {
            SCOPED_TRACE(std::string("separator ") + char(Separator.unicode()) + ", " + Run.Text);
            double Value = 0.0;
            ASSERT_EQ(ReadTypedNumber(QString::fromUtf8(Run.Text), Value), Run.State);
            if (Run.State == QValidator::Acceptable) {
                EXPECT_DOUBLE_EQ(Value, Run.Value);
            }
        }
    }
    // Another configured separator is read as well, since the fields show it.
    const SeparatorScope Scope(u';');
    double Value = 0.0;
    EXPECT_EQ(ReadTypedNumber(u"7;5", Value), QValidator::Acceptable);
    EXPECT_DOUBLE_EQ(Value, 7.5);
    // A number beyond a double is still a number: the field holds it at its bound.
    EXPECT_EQ(ReadTypedNumber(QString(400, u'9'), Value), QValidator::Acceptable);
    EXPECT_TRUE(std::isinf(Value) && Value > 0);
}

TEST(TypedNumber, RoundsToTheDecimalsHalvesToEven) {
    EXPECT_DOUBLE_EQ(RoundToDecimals(12.3456, 3), 12.346);
    EXPECT_DOUBLE_EQ(RoundToDecimals(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(RoundToDecimals(3.5, 0), 4.0);
    EXPECT_DOUBLE_EQ(RoundToDecimals(0.125, 2), 0.12);
    // 12.35 is stored a little below 12.35, and so rounds down as the program's setpoints do.
    EXPECT_DOUBLE_EQ(RoundToDecimals(12.35, 1), 12.3);
}

namespace {

// A dialog with a decimal field (1 .. 20, three decimals, a unit) and a whole-number field
// (1 .. 10), each showing 5 before the operator types.
class NumberFieldsTyped : public ::testing::Test {
protected:
    void SetUp() override {
        auto* Layout = new QVBoxLayout(&dialog);
        decimal = new TNumberSpinEdit(&dialog);
        decimal->setRange(1, 20);
        decimal->setDecimals(3);
        decimal->setSuffix(QStringLiteral(" MHz"));
        whole = new TIntegerSpinEdit(&dialog);
        whole->setRange(1, 10);
        Layout->addWidget(decimal);
        Layout->addWidget(whole);
        dialog.show();
        ASSERT_TRUE(testutil::activate(&dialog));
    }

    QDialog dialog;
    TNumberSpinEdit* decimal = nullptr;
    TIntegerSpinEdit* whole = nullptr;
};

} // namespace

TEST_F(NumberFieldsTyped, TheFieldHoldsAndShowsWhatTheOperatorMeant) {
    struct Case {
        bool Decimal;
        const char* Typed;
        const char* WhileTyping; // letters and a second separator are refused as keys
        double Value;            // once the field is left
        const char* Shown;
    };
    const Case Cases[] = {
        {true, "12.34", "12.34 MHz", 12.34, "12,340 MHz"},
        {true, "12,34", "12,34 MHz", 12.34, "12,340 MHz"},
        {true, "1.000", "1.000 MHz", 1.0, "1,000 MHz"},
        {true, "1.2.3", "1.23 MHz", 1.23, "1,230 MHz"},
        {true, "1,2,3", "1,23 MHz", 1.23, "1,230 MHz"},
        {true, "12a,3.4", "12,34 MHz", 12.34, "12,340 MHz"},
        {true, "7.12345", "7.12345 MHz", 7.123, "7,123 MHz"},
        {true, "50", "50 MHz", 20.0, "20,000 MHz"},
        {true, "0.0004", "0.0004 MHz", 1.0, "1,000 MHz"},
        {true, "-5", "-5 MHz", 1.0, "1,000 MHz"},
        {true, "-", "- MHz", 5.0, "5,000 MHz"},
        {false, "7.5", "7.5", 8, "8"},
        {false, "2,5", "2,5", 2, "2"},
        {false, "1.000", "1.000", 1, "1"},
        {false, "1,2,3", "1,23", 1, "1"},
        {false, "15", "15", 10, "10"},
        {false, "0", "0", 1, "1"},
        {false, "9x", "9", 9, "9"},
    };
    for (const QChar Separator : {u',', u'.'}) {
        const SeparatorScope Scope(Separator);
        for (const Case& Run : Cases) {
            SCOPED_TRACE(std::string("separator ") + char(Separator.unicode()) + ", " + Run.Typed);
            QAbstractSpinBox* Field = Run.Decimal ? static_cast<QAbstractSpinBox*>(decimal) : whole;
            decimal->setValue(5);
            whole->setValue(5);
            testutil::typeInto(Field, QString::fromUtf8(Run.Typed));
            EXPECT_EQ(Field->text(), QString::fromUtf8(Run.WhileTyping));
            ASSERT_TRUE(testutil::leaveWithTab(Field));
            if (Run.Decimal)
                EXPECT_DOUBLE_EQ(decimal->value(), Run.Value);
            else
                EXPECT_EQ(whole->value(), static_cast<int>(Run.Value));
            EXPECT_EQ(Field->text(), withSeparator(Run.Shown));
        }
    }
}

TEST_F(NumberFieldsTyped, EnterConfirmsAndTheArrowsStepAsBefore) {
    decimal->setValue(5);
    testutil::typeInto(decimal, QStringLiteral("50"));
    QTest::keyClick(decimal, Qt::Key_Enter);
    EXPECT_DOUBLE_EQ(decimal->value(), 20.0);
    EXPECT_EQ(decimal->text(), QStringLiteral("20,000 MHz"));

    // An arrow on a number beyond the range takes the bound, without a step.
    testutil::typeInto(whole, QStringLiteral("15"));
    QTest::keyClick(whole, Qt::Key_Down);
    EXPECT_EQ(whole->value(), 10);
    QTest::keyClick(whole, Qt::Key_Down);
    EXPECT_EQ(whole->value(), 9);
    QTest::keyClick(whole, Qt::Key_Up);
    QTest::keyClick(whole, Qt::Key_Up);
    EXPECT_EQ(whole->value(), 10);
}

TEST_F(NumberFieldsTyped, TakingTheTypedNumbersHoldsThemAsLeavingWould) {
    whole->setValue(5);
    testutil::typeInto(whole, QStringLiteral("15"));
    ASSERT_TRUE(whole->hasFocus());
    EXPECT_NE(whole->value(), 10);
    TakeTypedNumbers(&dialog);
    EXPECT_EQ(whole->value(), 10);
    EXPECT_EQ(whole->text(), QStringLiteral("10"));
}
