// The main window's settings: what its creation reads (and writes back when absent) and what its
// exit stores.

#include "tk470_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <map>

#include <qcustomplot.h>

#include "pathlabel.h"
#include "thdtimer.h"
#include "tk470_widgets.h"
#include "typing.h"

namespace {

// One expected setting: Section as written in the list, while lookups in FileLines use it
// upper-cased. Key and Value are text.
struct Expected {
    const char* Section;
    QString Key;
    QString Value;
};

// Numbers compare by value (the store may write 1,6 or 1.6); everything else as text.
bool SameValue(const QString& Actual, const QString& Wanted) {
    bool ActualIsNumber = false;
    bool WantedIsNumber = false;
    const double A = QString(Actual).replace(u',', u'.').toDouble(&ActualIsNumber);
    const double W = QString(Wanted).replace(u',', u'.').toDouble(&WantedIsNumber);
    if (ActualIsNumber && WantedIsNumber)
        return qFuzzyCompare(A + 1.0, W + 1.0);
    // When either side is not a number, such as "COM1" or "true", the texts must be equal, so "ja"
    // does not match "true" here.
    return Actual == Wanted;
}

// The lines of each section of a settings file, exactly as they stand. Sections are found
// regardless of case, as the store finds them (it creates them in capitals).
std::map<QString, QStringList> FileLines(const QString& FileName) {
    // Lines that stand before any section header are collected under the empty section name.
    std::map<QString, QStringList> Sections;
    QString Current;
    const QString Text = fromCp1252(testutil::readBytes(FileName));
    for (QString Line : Text.split(u'\n')) {
        // On "\r\n" files, splitting at '\n' leaves a '\r' on every line. It is chopped so that
        // "[Programm]\r" is still seen as a header and values compare without it.
        if (Line.endsWith(u'\r'))
            Line.chop(1);
        // A header such as "[Betriebsart]" becomes the key "BETRIEBSART". Other non-empty lines
        // are kept verbatim and in order, so a key written twice shows up twice.
        if (Line.startsWith(u'[') && Line.endsWith(u']'))
            Current = Line.mid(1, Line.size() - 2).toUpper();
        else if (!Line.isEmpty())
            Sections[Current] << Line;
    }
    return Sections;
}

using testutil::PressKey;

// Every key an empty settings file should hold after creation, with the value expected there. The
// last test path ends in the current date as yyyyMMdd, so the expected value changes from day to
// day.
std::vector<Expected> CreationDefaults() {
    const QString Today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    std::vector<Expected> Keys = {
        {"Programm", "LetzterVersuchsPfad", DataPath + "/" + Today},
        {"Programm", "Use_Risetime", "true"},
        {"Programm", "SpeichernalsJPG", "true"},
        {"Programm", "SpeichernSofort", "true"},
        {"Programm", "Kommentareingeben", "true"},
        {"Programm", "UseCursor", "true"},
        {"Programm", "Autoloeschen", "true"},
        {"Programm", "EndeOhneSpeichern", "false"},
        {"Programm", "Fullscreen", "false"},
        {"Programm", "AutoTraceInc", "false"},
        {"Betriebsart", "Kennliniennamenspeichern", "false"},
        {"Betriebsart", "MaximalStrom", "5000"},
        {"Betriebsart", "Gatespannung", "1"},
        {"Betriebsart", "GateStrom", "100"},
        {"Betriebsart", "LastStrom", "10"},
        {"Betriebsart", "Lastdauer", "100"},
        {"Betriebsart", "Anstiegdauer", "100"},
        {"Betriebsart", "IniWertebeiStart", "true"},
        {"Betriebsart", "TriggerOffset", "10"},
        {"Betriebsart", "TriggerMode", "0"},
        {"Betriebsart", "Triggersource", "4"},
        {"Betriebsart", "ADCResolution", "12"},
        {"Betriebsart", "SampleTime_ns", "10000000"},
        {"Betriebsart", "SampleTimeFaktor", "1.6"},
        {"Betriebsart", "Samplerate_Hz", "50000000"},
        {"Betriebsart", "Oversampling", "1"},
        {"Betriebsart", "Messpunkt_Offset", "10"},
        {"Betriebsart", "Betriebsart", "0"},
        {"Betriebsart", "Verstelldelay", "500"},
        {"Betriebsart", "Timerdelay", "200"},
        {"Betriebsart", "Automatik_autoinc", "false"},
        {"Betriebsart", "Automatik_IncWert", "10"},
        {"Betriebsart", "Automatik_StartWert", "10"},
        {"Betriebsart", "Automatik_MaxStrom", "10"},
        {"Betriebsart", "Transfer_IncWert", "5"},
        {"Betriebsart", "Transfer_StartWert", "100"},
        {"Betriebsart", "Transfer_MaxStrom", "400"},
        {"Betriebsart", "Transfer_Spannung", "1"},
        {"Betriebsart", "MessbereichV", "3"},
        {"Charteinstellungen", "Farbe_00", "255"},
        {"Charteinstellungen", "Farbe_01", "65535"},
        {"Charteinstellungen", "Transfer_abbrechen_STrom", "false"},
        {"Charteinstellungen", "FarbeCursor", "65535"},
        {"Charteinstellungen", "Farbeansteigend", "0"},
        {"Charteinstellungen", "Farbeabfallend", "0"},
        {"Charteinstellungen", "FarbeVSkala", "0"},
        {"Charteinstellungen", "FarbeVgSkala", "0"},
        {"Charteinstellungen", "FarbeASkala", "0"},
        {"Charteinstellungen", "FarbeTSkala", "0"},
        {"Charteinstellungen", "Farbescope", "16777215"},
        {"Charteinstellungen", "FarbeWall", "8421504"},
        {"Charteinstellungen", "Schussanzeige_manuell", "false"},
        {"Charteinstellungen", "Schussanzeige_oc", "false"},
        {"Charteinstellungen", "Schussanzeige_tc", "false"},
        {"Charteinstellungen", "FarbeaKennlinie", "65535"},
        {"COMPort", "Port", "COM1"},
        {"COMPort", "Baudrate", "57600"},
        {"COMPort", "Datenbits", "8"},
        {"COMPort", "Stopbits", "1"},
        {"COMPort", "Parity", "n"},
        {"COMPort", "MGAdresse", "a"},
        {"ADC_A", "DC", "1"},
        {"ADC_A", "Scale_00", "8"},
        {"ADC_A", "Scale_01", "9"},
        {"ADC_A", "Scale_02", "11"},
        {"ADC_A", "Scale_03", "11"},
        {"ADC_V", "DC", "1"},
        {"ADC_V", "Scale_00", "1"},
        {"ADC_V", "Scale_01", "2"},
        {"ADC_V", "Scale_02", "3"},
        {"ADC_V", "Scale_03", "4"},
        {"ADC_VG", "DC", "1"},
    };
    // Farbe_00 and Farbe_01 are listed above with their own values. This loop starts at 2 and adds
    // the remaining series colours with two-digit numbers, so index 7 gives Farbe_07 = 65280.
    for (int Index = 2; Index < ChartSeriesCount; ++Index)
        Keys.push_back({"Charteinstellungen",
                        QStringLiteral("Farbe_%1").arg(Index, 2, 10, QChar(u'0')), "65280"});
    // Each error digit gets "E" plus its digit as its default text; digit 3 gives Fehlertext_3 =
    // E3.
    for (int Digit = 0; Digit < DeviceErrorDigits; ++Digit)
        Keys.push_back(
            {"Fehlercodes", "Fehlertext_" + QString::number(Digit), "E" + QString::number(Digit)});
    // Each scale row adds five keys that share one suffix. Rows of the A and V tables use "_00",
    // "_01" and so on. The single Vg row uses an empty suffix, so its keys are plain "Range",
    // "SkalaMax" and so on.
    auto AddScale = [&Keys](const char* Section, const QString& Suffix, const TSkala& Row) {
        Keys.push_back({Section, "Range" + Suffix, Row.Name});
        // SkalaMax and Ticks are turned into text with QString::number. SameValue still matches a
        // file that writes them with a decimal comma.
        Keys.push_back({Section, "SkalaMax" + Suffix, QString::number(Row.SkalaMax)});
        Keys.push_back({Section, "Einheit" + Suffix, Row.Einheit});
        Keys.push_back({Section, "Ticks" + Suffix, QString::number(Row.Ticks)});
        Keys.push_back({Section, "Format" + Suffix, Row.Format});
    };
    const auto A = BuiltInScaleA();
    for (int Row = 0; Row < ScaleACount; ++Row)
        AddScale("Scale_A", QStringLiteral("_%1").arg(Row, 2, 10, QChar(u'0')), A[Row]);
    const auto V = BuiltInScaleV();
    for (int Row = 0; Row < ScaleVCount; ++Row)
        AddScale("Scale_V", QStringLiteral("_%1").arg(Row, 2, 10, QChar(u'0')), V[Row]);
    AddScale("Scale_Vg", QString(), BuiltInScaleVg());
    return Keys;
}

} // namespace

// The file starts empty, the window is created, and End is pressed on the shown window. Only after
// ProgramClosing confirms the close is the file read. A missing key stops the loop at once, while
// a wrong value is reported and the loop goes on. Kennliniennamenspeichern defaults to false here,
// and no series may get a Name_NN key.
TEST_F(MainWindowFixture, FreshSettingsFileGetsEveryKeyTheWindowReads) {
    writeSettings({});
    create();
    window->show();
    PressKey(window.get(), Qt::Key_End);
    ASSERT_TRUE(ProgramClosing);
    for (const Expected& Key : CreationDefaults()) {
        const auto Value = onDisk(Key.Section, Key.Key);
        ASSERT_TRUE(Value.has_value()) << Key.Section << "/" << Key.Key.toStdString();
        EXPECT_TRUE(SameValue(*Value, Key.Value))
            << Key.Section << "/" << Key.Key.toStdString() << " = " << Value->toStdString()
            << ", wanted " << Key.Value.toStdString();
    }
    for (int Index = 0; Index < ChartSeriesCount; ++Index)
        EXPECT_FALSE(
            onDisk("Charteinstellungen", QStringLiteral("Name_%1").arg(Index, 2, 10, QChar(u'0'))))
            << Index;
}

// Here the values are compared as exact text, not through SameValue, so the format counts. Series
// values carry two decimals after a comma (10 is written "10,00"). V and Vg calibration values
// carry four decimals, A values one. TriggerSource and oversampling are spelt as the exit writes
// them, which differs in case from the keys creation writes.
TEST_F(MainWindowFixture, ExitStoresSeriesValuesAndCalibrationWithTheirDecimals) {
    writeSettings({});
    create();
    window->show();
    // The device's calibration answer came, and left the built-in values.
    hs4->DeviceCalibrated = true;
    PressKey(window.get(), Qt::Key_End);
    ASSERT_TRUE(ProgramClosing);
    const std::vector<Expected> Written = {
        {"Betriebsart", "Automatik_IncWert", "10,00"},
        {"Betriebsart", "Automatik_StartWert", "10,00"},
        {"Betriebsart", "Automatik_MaxStrom", "10,00"},
        {"Betriebsart", "Transfer_IncWert", "5,00"},
        {"Betriebsart", "Transfer_StartWert", "100,00"},
        {"Betriebsart", "Transfer_MaxStrom", "400,00"},
        {"Betriebsart", "Transfer_Spannung", "1,00"},
        {"Kalibrierwerte", "ADC_V0_Fullrange", "2,0000"},
        {"Kalibrierwerte", "ADC_V0_Offset", "0,0000"},
        {"Kalibrierwerte", "ADC_V3_Fullrange", "20,0000"},
        {"Kalibrierwerte", "ADC_A0_Fullrange", "100,0"},
        {"Kalibrierwerte", "ADC_A3_Fullrange", "800,0"},
        {"Kalibrierwerte", "ADC_A3_Offset", "0,0"},
        {"Kalibrierwerte", "ADC_Vg_Fullrange", "20,0000"},
        {"Kalibrierwerte", "ADC_Vg_Offset", "0,0000"},
        {"Betriebsart", "TriggerSource", "4"},
        {"Betriebsart", "oversampling", "1"},
        {"Betriebsart", "MessbereichV", "3"},
        {"Programm", "AutoTraceInc", "false"},
        {"Charteinstellungen", "FarbeaKennlinie", "65535"},
    };
    // value_or("<absent>") turns a missing key into a readable failure instead of dereferencing an
    // empty optional.
    for (const Expected& Key : Written)
        EXPECT_EQ(onDisk(Key.Section, Key.Key).value_or("<absent>"), Key.Value)
            << Key.Section << "/" << Key.Key.toStdString();
    for (int Index = 0; Index < ChartSeriesCount; ++Index)
        EXPECT_FALSE(
            onDisk("Charteinstellungen", QStringLiteral("Name_%1").arg(Index, 2, 10, QChar(u'0'))));
}

TEST_F(MainWindowFixture, ExitWritesEveryChangedValueUnderItsExactSectionAndKey) {
    // Every value the exit writes starts in the file different from its default, and is changed
    // in the window before the exit: a write left out keeps the seeded line, a key spelt
    // otherwise stands beside the right spelling or replaces it.
    QStringList Seed = {"[Betriebsart]",
                        "Kennliniennamenspeichern=true",
                        "TriggerOffset=20",
                        "TriggerMode=1",
                        "Triggersource=5",
                        "SampleTime_ns=5000000",
                        "Samplerate_Hz=25000000",
                        "Oversampling=2",
                        "Betriebsart=1",
                        "Automatik_autoinc=true",
                        "Automatik_IncWert=20",
                        "Automatik_StartWert=30",
                        "Automatik_MaxStrom=40",
                        "Transfer_IncWert=6",
                        "Transfer_StartWert=110",
                        "Transfer_MaxStrom=410",
                        "Transfer_Spannung=1,5",
                        "MessbereichV=1",
                        "[Programm]",
                        "SpeichernalsJPG=false",
                        "UseCursor=false",
                        "AutoTraceInc=true",
                        "[Charteinstellungen]",
                        "FarbeCursor=255",
                        "Farbeansteigend=1",
                        "Farbeabfallend=2",
                        "FarbeVSkala=3",
                        "FarbeVgSkala=4",
                        "FarbeASkala=5",
                        "FarbeTSkala=6",
                        "Farbescope=7",
                        "FarbeWall=8",
                        "Schussanzeige_manuell=true",
                        "Schussanzeige_oc=true",
                        "Schussanzeige_tc=true"};
    // Every series is seeded with colour 100 + index and name "Vorher NN". The changed values 200
    // + index and "Nachher N" below differ from both, so a skipped write is visible.
    for (int Index = 0; Index < ChartSeriesCount; ++Index) {
        const QString Number = QStringLiteral("%1").arg(Index, 2, 10, QChar(u'0'));
        Seed << "Farbe_" + Number + "=" + QString::number(100 + Index)
             << "Name_" + Number + "=Vorher " + Number;
    }
    writeSettings(Seed);
    TFoTK470& W = create();
    // These checks prove the seeded file was read before anything is changed. Triggersource 5 and
    // Schussanzeige_tc true both differ from their defaults, 4 and false.
    ASSERT_EQ(W.HS4.Triggersource, 5);
    ASSERT_TRUE(W.Schussanzeige_tc);

    W.HS4.TriggerOffset = 30;
    W.HS4.TriggerMode = 2;
    W.HS4.Triggersource = 6;
    W.HS4.SampleTime_ns = 4000000;
    W.HS4.Samplerate_Hz = 12500000;
    W.HS4.Oversampling = 4;
    W.SpeichernalsJPG = true;
    W.usecursor->setChecked(true);
    W.FarbeCursor = 16711680;
    // Choosing ModeTransfer is expected to appear as Betriebsart=2 on disk.
    W.EditBetriebsart->setCurrentIndex(ModeTransfer);
    W.Autoinc_A->setChecked(false);
    W.EditIncwert_A->setValue(12);
    W.EditStartwert_A->setValue(12.5);
    W.EditMaxStrom_A->setValue(250);
    W.EditIncwert_T->setValue(7);
    W.EditStartwert_T->setValue(120.5);
    W.EditMaxStrom_T->setValue(420);
    W.EditSpannung_T->setValue(2.25);
    // Range r gets V full range 2.1234 + r and offset -0.0125 × (r + 1). Range 3 thus gives 5.1234
    // and -0.05, expected as "5,1234" and "-0,0500". A range 3 gives 104.5 and 2.0, written
    // "104,5" and "2,0".
    for (int Range = 0; Range < RangeCount; ++Range) {
        W.HS4.RangeV[Range].Fullrange = 2.1234 + Range;
        W.HS4.RangeV[Range].Offset = -0.0125 * (Range + 1);
        W.HS4.RangeA[Range].Fullrange = 101.5 + Range;
        W.HS4.RangeA[Range].Offset = 0.5 * (Range + 1);
    }
    W.HS4.ActiveRangeVg.Fullrange = 19.8765;
    W.HS4.ActiveRangeVg.Offset = 0.0321;
    W.HS4.DeviceCalibrated = true; // as the device's calibration answer left them
    W.KLSchar->setChecked(false);
    W.Farbeansteigend = 11;
    W.Farbeabfallend = 12;
    W.FarbeVSkala = 13;
    W.FarbeVgSkala = 14;
    W.FarbeASkala = 15;
    W.FarbeTSkala = 16;
    W.Farbescope = 17;
    W.FarbeWall = 18;
    W.Schussanzeige_manuell = false;
    W.Schussanzeige_oc = false;
    W.Schussanzeige_tc = false;
    // Key numbers are padded to two digits, but the new names are not. Series 3 becomes "Nachher
    // 3" under Name_03.
    for (int Index = 0; Index < ChartSeriesCount; ++Index) {
        W.SetSeriesColor(Index, 200 + Index);
        W.ChartSeries(Index)->setName(QStringLiteral("Nachher %1").arg(Index));
    }
    // The window is closed through StoreSettingsAndClose here, not through the End key used by the
    // earlier tests.
    W.StoreSettingsAndClose();
    ASSERT_TRUE(ProgramClosing);

    // FarbeaKennlinie is expected as 201, the colour just given to series 1 (200 + 1).
    std::vector<Expected> Written = {
        {"Betriebsart", "TriggerOffset", "30"},
        {"Betriebsart", "TriggerMode", "2"},
        {"Betriebsart", "TriggerSource", "6"},
        {"Betriebsart", "SampleTime_ns", "4000000"},
        {"Betriebsart", "Samplerate_Hz", "12500000"},
        {"Betriebsart", "oversampling", "4"},
        {"Programm", "SpeichernalsJPG", "true"},
        {"Programm", "UseCursor", "true"},
        {"Charteinstellungen", "FarbeCursor", "16711680"},
        {"Betriebsart", "Betriebsart", "2"},
        {"Betriebsart", "Automatik_autoinc", "false"},
        {"Betriebsart", "Automatik_IncWert", "12,00"},
        {"Betriebsart", "Automatik_StartWert", "12,50"},
        {"Betriebsart", "Automatik_MaxStrom", "250,00"},
        {"Betriebsart", "Transfer_IncWert", "7,00"},
        {"Betriebsart", "Transfer_StartWert", "120,50"},
        {"Betriebsart", "Transfer_MaxStrom", "420,00"},
        {"Betriebsart", "Transfer_Spannung", "2,25"},
        {"Kalibrierwerte", "ADC_V0_Fullrange", "2,1234"},
        {"Kalibrierwerte", "ADC_V0_Offset", "-0,0125"},
        {"Kalibrierwerte", "ADC_V3_Fullrange", "5,1234"},
        {"Kalibrierwerte", "ADC_V3_Offset", "-0,0500"},
        {"Kalibrierwerte", "ADC_A0_Fullrange", "101,5"},
        {"Kalibrierwerte", "ADC_A0_Offset", "0,5"},
        {"Kalibrierwerte", "ADC_A3_Fullrange", "104,5"},
        {"Kalibrierwerte", "ADC_A3_Offset", "2,0"},
        {"Kalibrierwerte", "ADC_Vg_Fullrange", "19,8765"},
        {"Kalibrierwerte", "ADC_Vg_Offset", "0,0321"},
        // The transfer mode holds the 20 V range.
        {"Betriebsart", "MessbereichV", "3"},
        {"Programm", "AutoTraceInc", "false"},
        {"Charteinstellungen", "Farbeansteigend", "11"},
        {"Charteinstellungen", "Farbeabfallend", "12"},
        {"Charteinstellungen", "FarbeVSkala", "13"},
        {"Charteinstellungen", "FarbeVgSkala", "14"},
        {"Charteinstellungen", "FarbeASkala", "15"},
        {"Charteinstellungen", "FarbeTSkala", "16"},
        {"Charteinstellungen", "Farbescope", "17"},
        {"Charteinstellungen", "FarbeWall", "18"},
        {"Charteinstellungen", "FarbeaKennlinie", "201"},
        {"Charteinstellungen", "Schussanzeige_manuell", "false"},
        {"Charteinstellungen", "Schussanzeige_oc", "false"},
        {"Charteinstellungen", "Schussanzeige_tc", "false"},
    };
    for (int Index = 0; Index < ChartSeriesCount; ++Index) {
        const QString Number = QStringLiteral("%1").arg(Index, 2, 10, QChar(u'0'));
        Written.push_back({"Charteinstellungen", "Farbe_" + Number, QString::number(200 + Index)});
        Written.push_back(
            {"Charteinstellungen", "Name_" + Number, QStringLiteral("Nachher %1").arg(Index)});
    }
    // Whole lines are matched, so key case, decimal comma and number of places all count. A
    // missing section stops the test and names that section.
    const std::map<QString, QStringList> File = FileLines(IniFileName);
    for (const Expected& Key : Written) {
        const auto Section = File.find(QString::fromLatin1(Key.Section).toUpper());
        ASSERT_NE(Section, File.end()) << "[" << Key.Section << "]";
        EXPECT_TRUE(Section->second.contains(Key.Key + "=" + Key.Value))
            << "[" << Key.Section << "] " << Key.Key.toStdString() << "=" << Key.Value.toStdString()
            << " not in\n"
            << Section->second.join("\n").toStdString();
    }
}

// Each run writes a file, creates the window, renames SerieKennwerte, and stores and closes. It
// then creates a second window from the same file. With names stored, the new title returns whole,
// even one Windows-1252 cannot hold. Without names stored, the default "Kennwerte" returns. Series
// 9 keeps "trace08" in every run, and Name_01 is on disk only when names are stored.
TEST_F(MainWindowFixture, SeriesTitlesComeBackOnlyWhenTheyAreStored) {
    struct Case {
        const char* Stored;
        QString Named;
        QString Title1;
        QString Title9;
        bool NameKeys;
    };
    // A title with letters Windows-1252 cannot hold comes back whole as well.
    for (const Case& Run : {Case{"true", "Serie A", "Serie A", "trace08", true},
                            Case{"true", "U_CE ≥ 2 V, 5 Ω", "U_CE ≥ 2 V, 5 Ω", "trace08", true},
                            Case{"false", "Serie A", "Kennwerte", "trace08", false}}) {
        writeSettings({"[Betriebsart]", QStringLiteral("Kennliniennamenspeichern=") + Run.Stored,
                       "[Charteinstellungen]", "Farbe_05=255"});
        create();
        window->SerieKennwerte->setName(Run.Named);
        window->StoreSettingsAndClose();
        // The close set ProgramClosing. It is cleared so the second creation runs as on a fresh
        // start.
        ProgramClosing = false;
        create();
        SCOPED_TRACE(Run.Named.toStdString() + " " + Run.Stored);
        EXPECT_EQ(window->SerieKennwerte->name().toStdString(), Run.Title1.toStdString());
        EXPECT_EQ(window->ChartSeries(9)->name(), Run.Title9);
        EXPECT_EQ(onDisk("Charteinstellungen", "Name_01").has_value(), Run.NameKeys);
        // Colours are restored either way.
        EXPECT_EQ(window->SeriesColor(5), 255);
        // The stored colour 255 comes back as pure red, because its low byte holds the red part.
        EXPECT_EQ(window->ChartSeries(5)->pen().color(), QColor(255, 0, 0));
        EXPECT_EQ(window->ChartListBox1->item(0)->text(), Run.Title1);
        EXPECT_EQ(window->EditKennlinientitle->text(), "trace01");
    }
}

// Stored ranges outside 0..3 are held at the nearest end: 9 and 7 give 3 ("20 V"), while -1 and -5
// give 0 ("2 V"). 1 and 2 are kept as they are. The chosen range decides the shown V scale and the
// active full range, both copied from that range's entry.
TEST_F(MainWindowFixture, VoltageRangeIsHeldInsideTheFourRanges) {
    struct Case {
        int Stored;
        int Range;
        const char* Shown;
    };
    for (const Case& Run : {Case{9, 3, "20 V"}, Case{-1, 0, "2 V"}, Case{7, 3, "20 V"},
                            Case{-5, 0, "2 V"}, Case{1, 1, "4 V"}, Case{2, 2, "10 V"}}) {
        writeSettings({"[Betriebsart]", "MessbereichV=" + QString::number(Run.Stored)});
        create();
        EXPECT_EQ(window->Series.RangeVIndex, Run.Range) << Run.Stored;
        EXPECT_EQ(window->MessbereichV->currentText(), Run.Shown) << Run.Stored;
        EXPECT_EQ(window->Series.ShownScaleV, window->HS4.RangeV[Run.Range].ScaleIndex);
        EXPECT_EQ(window->HS4.ActiveRangeV.Fullrange, window->HS4.RangeV[Run.Range].Fullrange);
        // Setting the box during creation only takes the index: the file keeps the stored text.
        EXPECT_EQ(onDisk("Betriebsart", "MessbereichV"), QString::number(Run.Stored));
    }
}

// Each value keeps only its low eight bits. 260 becomes 4, 257 becomes 1, 526 becomes 14 (526 -
// 512), 258 becomes 2, 255 stays, and 256 becomes 0.
TEST_F(MainWindowFixture, ByteSizedValuesKeepTheirLowEightBits) {
    writeSettings({"[Betriebsart]", "Triggersource=260", "TriggerMode=257", "ADCResolution=526",
                   "[ADC_A]", "DC=258", "[ADC_V]", "DC=255", "[ADC_VG]", "DC=256"});
    create();
    EXPECT_EQ(window->HS4.Triggersource, 4);
    EXPECT_EQ(window->HS4.TriggerMode, 1);
    EXPECT_EQ(window->HS4.ADCResolution, 14);
    EXPECT_EQ(window->HS4.DcLevelA, 2);
    EXPECT_EQ(window->HS4.DcLevelV, 255);
    EXPECT_EQ(window->HS4.DcLevelVg, 0);
}

// The values are stored and closed. Then both the window and the binding are replaced, so the
// second creation can learn them only from the file. This round trip shows that what the exit
// writes is what creation reads back.
TEST_F(MainWindowFixture, AcquisitionSettingsSurviveAnExitUnderTheirWrittenKeys) {
    writeSettings({"[Betriebsart]", "Triggersource=7", "Oversampling=3", "TriggerOffset=5",
                   "Samplerate_Hz=25000000", "SampleTime_ns=2000000", "TriggerMode=2"});
    create();
    window->StoreSettingsAndClose();
    // The program starts again: a fresh binding holds only built-in values.
    window.reset();
    hs4 = std::make_unique<THS4Binding>();
    ProgramClosing = false;
    create();
    EXPECT_EQ(window->HS4.Triggersource, 7);
    EXPECT_EQ(window->HS4.Oversampling, 3);
    // TriggerOffset, Samplerate_Hz and SampleTime_ns are compared as unsigned, matching their
    // types in the binding.
    EXPECT_EQ(window->HS4.TriggerOffset, 5u);
    EXPECT_EQ(window->HS4.Samplerate_Hz, 25000000u);
    EXPECT_EQ(window->HS4.SampleTime_ns, 2000000u);
    EXPECT_EQ(window->HS4.TriggerMode, 2);
}

// Only the in-memory table is cut to ten characters. The 16-character Range_03 becomes
// "0123456789", and Format_04 "#0.000 Volt!" becomes "#0.000 Vol", while the file keeps the long
// text. "12,5" is read with its comma as 12.5. Row 2 of the A table, which has no key in the file,
// keeps its built-in name "5 A".
TEST_F(MainWindowFixture, ScaleTextsAreCutToTenCharactersInTheTableOnly) {
    const QString Long = QStringLiteral("0123456789ABCDEF");
    writeSettings({"[Scale_A]", "Range_03=" + Long, "SkalaMax_03=12,5", "Einheit_03=kA",
                   "[Scale_V]", "Format_04=#0.000 Volt!", "[Scale_Vg]", "Ticks=4"});
    create();
    EXPECT_EQ(ScaleA[3].Name, "0123456789");
    EXPECT_DOUBLE_EQ(ScaleA[3].SkalaMax, 12.5);
    EXPECT_EQ(ScaleA[3].Einheit, "kA");
    EXPECT_EQ(ScaleA[3].Decimals, 1);
    EXPECT_EQ(ScaleV[4].Format, "#0.000 Vol");
    EXPECT_DOUBLE_EQ(ScaleVg.Ticks, 4.0);
    EXPECT_EQ(ScaleA[2].Name, "5 A");
    EXPECT_EQ(onDisk("Scale_A", "Range_03"), Long);
}

// Scale indices come from the settings. 5 and 7 are taken as they stand, 99 is held at the last
// row, and the V entries 0 and -4 both give 0. ShownScaleV is 0 because the V range follows
// MessbereichV, 3 by default, and Scale_03 of ADC_V was set to 0.
TEST_F(MainWindowFixture, RangesTakeTheirDefaultScalesFromTheSettings) {
    writeSettings({"[ADC_A]", "Scale_00=5", "Scale_02=7", "Scale_03=99", "[ADC_V]", "Scale_03=0",
                   "Scale_01=-4"});
    create();
    EXPECT_EQ(window->HS4.RangeA[0].ScaleIndex, 5);
    EXPECT_EQ(window->HS4.RangeA[2].ScaleIndex, 7);
    // An index beyond the scale table would let the axes read past it: held at its end.
    EXPECT_EQ(window->HS4.RangeA[3].ScaleIndex, ScaleACount - 1);
    EXPECT_EQ(window->HS4.RangeV[1].ScaleIndex, 0);
    EXPECT_EQ(window->HS4.RangeV[3].ScaleIndex, 0);
    // The current range at creation is 2: its default scale is the one shown.
    EXPECT_EQ(window->Series.ShownScaleA, 7);
    EXPECT_EQ(window->Series.ShownScaleV, 0);
    EXPECT_DOUBLE_EQ(window->HS4.ActiveRangeA.Fullrange, 400.0);
}

// "ja" counts as true for Use_Risetime. The window is shown first, since isVisible() is false for
// widgets of an unshown window. The rise-time edit and its two labels follow the switch. The label
// text stays the same, and the load duration edit stays visible either way.
TEST_F(MainWindowFixture, RiseTimeEditIsHiddenWithoutRiseTime) {
    for (const bool Use : {false, true}) {
        writeSettings({"[Programm]", QStringLiteral("Use_Risetime=") + (Use ? "ja" : "false")});
        create();
        window->show();
        EXPECT_EQ(window->Use_Risetime, Use);
        EXPECT_EQ(window->EditAnstieg->isVisible(), Use);
        EXPECT_EQ(window->LabelAnstieg->isVisible(), Use);
        EXPECT_EQ(window->LabelAnstiegEinheit->isVisible(), Use);
        EXPECT_EQ(window->LabelAnstieg->text(), "Anstiegsdauer");
        EXPECT_TRUE(window->editLastdauer->isVisible());
    }
}

// The stored path is trimmed and split at its last slash. "  /data/tk470/Serie 7  " gives
// "/data/tk470" and "Serie 7". A trailing slash leaves the name empty, and a path without a slash
// leaves both empty. A 40-character name is kept whole. The path display is checked only when
// there is a folder.
TEST_F(MainWindowFixture, LastTestFolderIsSplitIntoFolderAndTestName) {
    struct Case {
        QString Stored;
        QString Folder;
        QString Name;
    };
    const QString LongName = QString(40, u'x');
    for (const Case& Run : {Case{"  /data/tk470/Serie 7  ", "/data/tk470", "Serie 7"},
                            Case{"/data/tk470/", "/data/tk470", ""}, Case{"OhneOrdner", "", ""},
                            Case{"/d/" + LongName, "/d", LongName}}) {
        writeSettings({"[Programm]", "LetzterVersuchsPfad=" + Run.Stored});
        create();
        EXPECT_EQ(window->testpfad->text(), Run.Folder) << Run.Stored.toStdString();
        EXPECT_EQ(window->editTestname->text(), Run.Name) << Run.Stored.toStdString();
        if (!Run.Folder.isEmpty()) {
            EXPECT_EQ(window->Pfadanzeige->Path(), Run.Folder + "/" + Run.Name);
        }
    }
}

// Negative delays, including the smallest 32-bit value, fall back to 500 ms for ParamTimer and 200
// ms for Progtimer. 0 and 35 are taken as they are for both timers.
TEST_F(MainWindowFixture, NegativeTimerDelaysFallBackToTheirDefaults) {
    struct Case {
        const char* Stored;
        quint32 Expected; // both timers, on top of their defaults 500 and 200 ms
        bool UseDefault;
    };
    for (const Case& Run : {Case{"-1", 0, true}, Case{"-2147483648", 0, true}, Case{"0", 0, false},
                            Case{"35", 35, false}}) {
        SCOPED_TRACE(Run.Stored);
        writeSettings({"[Betriebsart]", QStringLiteral("Verstelldelay=") + Run.Stored,
                       QStringLiteral("Timerdelay=") + Run.Stored});
        create();
        EXPECT_EQ(window->ParamTimer->Interval(), Run.UseDefault ? 500u : Run.Expected);
        EXPECT_EQ(window->Progtimer->Interval(), Run.UseDefault ? 200u : Run.Expected);
    }
}

// MaximalStrom 800 becomes the maximum of five current edits, so the stored Automatik_StartWert
// 900 appears as 800. "7,5" is read with its comma. "ja" sets EndeOhneSpeichern. UseCursor=false
// leaves both cursor tools inactive. Autoloeschen=false goes with loeschenbeimstart unchecked.
// FarbeCursor 255 shows as a red pen on the nearest-point marker.
TEST_F(MainWindowFixture, OperatingParametersAndSwitchesAreRestored) {
    writeSettings({"[Betriebsart]",
                   "Gatespannung=15,5",
                   "GateStrom=250",
                   "LastStrom=120",
                   "Lastdauer=400",
                   "Anstiegdauer=300",
                   "IniWertebeiStart=false",
                   "Verstelldelay=700",
                   "Timerdelay=150",
                   "MaximalStrom=800",
                   "Automatik_StartWert=900",
                   "Transfer_IncWert=7,5",
                   "[Programm]",
                   "UseCursor=false",
                   "Autoloeschen=false",
                   "AutoTraceInc=true",
                   "EndeOhneSpeichern=ja",
                   "Fullscreen=true",
                   "[Charteinstellungen]",
                   "FarbeCursor=255",
                   "Transfer_abbrechen_STrom=true"});
    create();
    TFoTK470& W = *window;
    EXPECT_DOUBLE_EQ(W.EditGateSpannung->value(), 15.5);
    EXPECT_EQ(W.EditGateStrom->value(), 250);
    EXPECT_DOUBLE_EQ(W.editlaststrom->value(), 120.0);
    EXPECT_EQ(W.editLastdauer->value(), 400);
    EXPECT_EQ(W.EditAnstieg->value(), 300);
    EXPECT_FALSE(W.IniWertebeiStart);
    EXPECT_EQ(W.ParamTimer->Interval(), 700u);
    EXPECT_EQ(W.Progtimer->Interval(), 150u);
    EXPECT_DOUBLE_EQ(W.MaximalStrom, 800.0);
    for (QDoubleSpinBox* Edit : {W.editlaststrom, W.EditMaxStrom_A, W.EditMaxStrom_T,
                                 W.EditStartwert_A, W.EditStartwert_T})
        EXPECT_DOUBLE_EQ(Edit->maximum(), 800.0) << Edit->objectName().toStdString();
    // A stored value above the current limit is held at it.
    EXPECT_DOUBLE_EQ(W.EditStartwert_A->value(), 800.0);
    EXPECT_DOUBLE_EQ(W.EditIncwert_T->value(), 7.5);
    EXPECT_FALSE(W.usecursor->isChecked());
    EXPECT_FALSE(W.xyCursor->Active);
    EXPECT_FALSE(W.Nearestpoint->Active);
    EXPECT_EQ(W.Nearestpoint->PenColor, QColor(255, 0, 0));
    EXPECT_FALSE(W.loeschenbeimstart->isChecked());
    EXPECT_TRUE(W.KLSchar->isChecked());
    EXPECT_TRUE(W.Speichern1->isEnabled());
    EXPECT_TRUE(W.EndeOhneSpeichern);
    EXPECT_TRUE(W.Fullscreen);
    EXPECT_TRUE(W.Transfer_abbrechen_STrom);
    // Filling the edits is not an operator's change: nothing is waiting to be sent.
    EXPECT_FALSE(W.ParamTimer->Enabled());
}

// Stored modes 1 and 2 select themselves. 5, beyond the selector's items, and -3 both fall to 0.
// -1 leaves the selector with no current item, so GetBetriebsart returns -1.
TEST_F(MainWindowFixture, StoredModeSelectsTheModeItOnlyWhenTheSelectorHoldsIt) {
    struct Case {
        int Stored;
        int Selected;
    };
    for (const Case& Run : {Case{1, 1}, Case{2, 2}, Case{5, 0}, Case{-1, -1}, Case{-3, 0}}) {
        writeSettings({"[Betriebsart]", "Betriebsart=" + QString::number(Run.Stored)});
        create();
        EXPECT_EQ(window->GetBetriebsart(), Run.Selected) << Run.Stored;
    }
}

// Port settings are taken as written, texts such as "1.5" and "even" included. Fehlertext_3 keeps
// its umlaut whole. Fehlertext_4 is absent from the file and keeps its default "E4".
TEST_F(MainWindowFixture, DevicePortAndErrorTextsComeFromTheirSections) {
    writeSettings({"[COMPort]", "Port=/dev/ttyUSB3", "Baudrate=115200", "Datenbits=7",
                   "Stopbits=1.5", "Parity=even", "MGAdresse=b", "[Fehlercodes]",
                   "Fehlertext_3=Übertemperatur"});
    create();
    EXPECT_EQ(link->DevicePortSettings.Port, "/dev/ttyUSB3");
    EXPECT_EQ(link->DevicePortSettings.Baudrate, 115200);
    EXPECT_EQ(link->DevicePortSettings.Datenbits, 7);
    EXPECT_EQ(link->DevicePortSettings.Stopbits, "1.5");
    EXPECT_EQ(link->DevicePortSettings.Parity, "even");
    EXPECT_EQ(link->DevicePortSettings.MGAdresse, "b");
    EXPECT_EQ(link->DeviceErrorTexts[3], "Übertemperatur");
    EXPECT_EQ(link->DeviceErrorTexts[4], "E4");
}
