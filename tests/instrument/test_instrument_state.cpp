// Measuring ranges, the scale choice of the current axis, the port settings and the parts of the
// device link that the exit uses.

#include <gtest/gtest.h>

#include "devicelink.h"
#include "seriescontroller.h"
#include "uhs4dll.h"

namespace {

// Each test gets a fresh binding holding its built-in range tables.
class InstrumentState : public ::testing::Test {
protected:
    THS4Binding HS4;
};

} // namespace

// The voltage ranges are 2, 4, 10 and 20 with sensitivities 1, 2, 4 and 8 and scales 1 to 4. The
// current ranges are 100 to 800 A, all at sensitivity 8, with scales 8, 9, 11 and 11. Every range
// starts with a zero offset and zero counts.
TEST_F(InstrumentState, BuiltInRangesAndTheirDefaultScales) {
    struct Case {
        // A reference, so each row checks the binding's own table entry.
        const TMessbereich& Range;
        double Sens;
        qint32 ScaleIndex;
        double Fullrange;
    };
    for (const Case& Row :
         {Case{HS4.RangeV[0], 1.0, 1, 2.0}, Case{HS4.RangeV[1], 2.0, 2, 4.0},
          Case{HS4.RangeV[2], 4.0, 3, 10.0}, Case{HS4.RangeV[3], 8.0, 4, 20.0},
          Case{HS4.RangeA[0], 8.0, 8, 100.0}, Case{HS4.RangeA[1], 8.0, 9, 200.0},
          Case{HS4.RangeA[2], 8.0, 11, 400.0}, Case{HS4.RangeA[3], 8.0, 11, 800.0}}) {
        EXPECT_DOUBLE_EQ(Row.Range.Sens, Row.Sens);
        EXPECT_EQ(Row.Range.ScaleIndex, Row.ScaleIndex);
        EXPECT_DOUBLE_EQ(Row.Range.Fullrange, Row.Fullrange);
        EXPECT_EQ(Row.Range.ZeroCounts, 0);
        EXPECT_DOUBLE_EQ(Row.Range.Offset, 0.0);
    }
    EXPECT_DOUBLE_EQ(HS4.ActiveRangeVg.Sens, 8.0);
    EXPECT_DOUBLE_EQ(HS4.ActiveRangeVg.Fullrange, 20.0);
}

// The offset and zero counts are changed first, so the test shows they are copied from the chosen
// range instead of kept from defaults.
TEST_F(InstrumentState, ActiveRangeTakesAllFourValues) {
    HS4.RangeA[1].Offset = 0.5;
    HS4.RangeA[1].ZeroCounts = -3;
    HS4.ActiveRangeA.takeFrom(HS4.RangeA[1]);
    EXPECT_DOUBLE_EQ(HS4.ActiveRangeA.Sens, 8.0);
    EXPECT_DOUBLE_EQ(HS4.ActiveRangeA.Offset, 0.5);
    EXPECT_EQ(HS4.ActiveRangeA.ZeroCounts, -3);
    EXPECT_DOUBLE_EQ(HS4.ActiveRangeA.Fullrange, 200.0);
}

// While the axes are dirty, the scale is the chosen current range's ScaleIndex. When they are
// clean, or the range index falls outside 0 to 3, the shown scale of 3 is kept.
TEST_F(InstrumentState, CurrentAxisScaleFollowsTheRangeOnlyWhileDirty) {
    TSeriesController Series;
    Series.ShownScaleA = 3;
    struct Case {
        bool Dirty;
        qint32 Range;
        qint32 Scale;
    };
    for (const Case& Row : {Case{true, 0, 8}, Case{true, 1, 9}, Case{true, 3, 11},
                            Case{false, 0, 3}, Case{false, 3, 3},
                            // A range the tables do not hold keeps the shown scale.
                            Case{true, 4, 3}, Case{true, -1, 3}}) {
        Series.AxesDirty = Row.Dirty;
        EXPECT_EQ(Series.GetScaleAIndex(HS4.RangeA, Row.Range), Row.Scale)
            << Row.Dirty << " " << Row.Range;
    }
}

// For the baud rate, 0, negative values and 57601 all give 57600, and other values pass through.
// Data bits outside 5 to 8 become 8. Only "1.5" with a point gives one and a half stop bits.
// Parity is chosen by its first letter in either case, and anything else gives none.
TEST(DevicePortMapping, SettingsValuesGiveThePortParameters) {
    struct BaudCase {
        qint32 Setting;
        qint32 Baud;
    };
    for (const BaudCase& Row :
         {BaudCase{57601, 57600}, BaudCase{9600, 9600}, BaudCase{256000, 256000},
          BaudCase{0, 57600}, BaudCase{110, 110}, BaudCase{-9600, 57600}})
        EXPECT_EQ(BaudRateFromSetting(Row.Setting), Row.Baud) << Row.Setting;

    struct BitsCase {
        qint32 Setting;
        QSerialPort::DataBits Bits;
    };
    for (const BitsCase& Row : {BitsCase{5, QSerialPort::Data5}, BitsCase{6, QSerialPort::Data6},
                                BitsCase{7, QSerialPort::Data7}, BitsCase{8, QSerialPort::Data8},
                                BitsCase{9, QSerialPort::Data8}, BitsCase{4, QSerialPort::Data8}})
        EXPECT_EQ(DataBitsFromSetting(Row.Setting), Row.Bits) << Row.Setting;

    struct StopCase {
        const char* Setting;
        QSerialPort::StopBits Bits;
    };
    for (const StopCase& Row :
         {StopCase{"1", QSerialPort::OneStop}, StopCase{"1.5", QSerialPort::OneAndHalfStop},
          StopCase{"2", QSerialPort::TwoStop}, StopCase{"1,5", QSerialPort::OneStop},
          StopCase{"3", QSerialPort::OneStop}, StopCase{"", QSerialPort::OneStop}})
        EXPECT_EQ(StopBitsFromSetting(Row.Setting), Row.Bits) << Row.Setting;

    struct ParityCase {
        const char* Setting;
        QSerialPort::Parity Parity;
    };
    for (const ParityCase& Row :
         {ParityCase{"even", QSerialPort::EvenParity}, ParityCase{"E", QSerialPort::EvenParity},
          ParityCase{"o", QSerialPort::OddParity}, ParityCase{"Mark", QSerialPort::MarkParity},
          ParityCase{"s", QSerialPort::SpaceParity}, ParityCase{"n", QSerialPort::NoParity},
          ParityCase{"x", QSerialPort::NoParity}, ParityCase{"", QSerialPort::NoParity}})
        EXPECT_EQ(ParityFromSetting(Row.Setting), Row.Parity) << Row.Setting;
}

// The default text for each error digit is E followed by that digit.
TEST(DevicePortMapping, ErrorTextsDefaultToTheirDigit) {
    for (int Digit = 0; Digit < DeviceErrorDigits; ++Digit)
        EXPECT_EQ(DefaultDeviceErrorText(Digit), "E" + QString::number(Digit));
}

// A new link starts closed, on current range index 2, with no answer flags set and an empty
// receive buffer.
TEST(DeviceLinkState, NewLinkIsClosedWithItsStartValues) {
    QSerialPort Port;
    THS4Binding HS4;
    TDeviceLink Link(Port, HS4);
    EXPECT_FALSE(Link.tkport().isOpen());
    EXPECT_EQ(Link.RangeAIndex, 2);
    EXPECT_FALSE(Link.FromDevice);
    EXPECT_FALSE(Link.GAnswered);
    EXPECT_TRUE(Link.RxBuffer.isEmpty());
    EXPECT_EQ(Link.DevicePortSettings.Port, "COM1");
    // Closing a port that never opened succeeds.
    EXPECT_TRUE(Link.ClosePort());
}
