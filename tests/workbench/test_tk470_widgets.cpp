// Display formats of the read-outs and the status lamp.

#include <gtest/gtest.h>

#include "qnlib_str.h"
#include "tk470_widgets.h"

TEST(DisplayFormat, NumberPatternGivesDecimalsAndTheRestStays) {
    struct Case {
        double Value;
        const char* Format;
        QChar Separator;
        const char* Text;
    };
    for (const Case& Row :
         {Case{12.345, "#0.0", u',', "12,3"}, Case{12.345, "#0.00 V", u',', "12,35 V"},
          Case{3.14159, ",0.000 A", u',', "3,142 A"}, Case{1234.5, ",0.000 A", u'.', "1,234.500 A"},
          // A "," before the point groups the thousands.
          Case{1000000.0, ",0.0 A", u',', "1.000.000,0 A"},
          Case{-1234.5, ",0.0 A", u',', "-1.234,5 A"}, Case{999.96, ",0.0 A", u',', "1.000,0 A"},
          Case{999.94, ",0.0 A", u',', "999,9 A"}, Case{12345.678, "#,##0.000", u',', "12.345,678"},
          Case{1234.0, "#,##0", u',', "1.234"}, Case{-0.01, ",0.0", u',', "0,0"},
          Case{1234.5, "#0.0", u',', "1234,5"}, Case{199.6, "#0", u',', "200"},
          Case{0.0, "#0.0 A", u',', "0,0 A"}, Case{-0.01, "#0.0", u',', "0,0"},
          Case{-2.25, "#0.00", u',', "-2,25"}, Case{2.5, "0.0#", u',', "2,5"},
          Case{2.56, "0.0#", u',', "2,56"}})
        EXPECT_EQ(FormatDisplayValue(Row.Value, Row.Format, Row.Separator), Row.Text)
            << Row.Value << " " << Row.Format;
}

TEST(DisplayFormat, ReadOutUsesItsFormatOrItsDecimals) {
    // The read-out takes its decimal separator from this global, so it is set before any text is
    // read.
    DecimalSeparator = QLatin1Char(',');
    TValueDisplay Display;
    EXPECT_TRUE(Display.isReadOnly());
    // Without a display format, the set number of decimals applies; once a format is given, its
    // single decimal and unit replace them.
    Display.setDecimals(2);
    Display.setValue(1.5);
    EXPECT_EQ(Display.text(), "1,50");
    Display.setDisplayFormat("#0.0 A");
    EXPECT_EQ(Display.text(), "1,5 A");
}

TEST(StatusLamp, ShowsTheHighColourOnlyWhileSwitchedOn) {
    TCheckLed Led;
    Led.setHighColor(Qt::green);
    Led.setLowColor(Qt::red);
    // While switched off, the lamp shows the low colour.
    EXPECT_EQ(Led.LampColor(), QColor(Qt::red));
    Led.setChecked(true);
    EXPECT_EQ(Led.LampColor(), QColor(Qt::green));
    // The caption is kept exactly as given, spaces included.
    Led.setCaption("  Online ");
    EXPECT_EQ(Led.Caption(), "  Online ");
}
