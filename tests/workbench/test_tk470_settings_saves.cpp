// The main window's creation and exit save the settings file once each, and leave the file that
// a save after every single key would leave.

#include "tk470_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTimer>
#include <QToolButton>

#include "tk470_app.h"
#include "ufotk470_keys.h"

namespace {

// The store as it was before batches: the whole file saved after every write. The file it leaves
// is what the window must leave with one save.
class SavingEveryWrite : public TMemIniFile {
public:
    using TMemIniFile::TMemIniFile;
    void WriteString(const QString& Section, const QString& Ident, const QString& Value) override {
        TMemIniFile::WriteString(Section, Ident, Value);
        UpdateFile();
    }
};

// Values other than the defaults, with keys missing in every section, so that the creation both
// reads stored values and writes back defaults.
const QStringList OtherValues = {"[Programm]",
                                 "UseCursor=nein",
                                 "AutoTraceInc=ja",
                                 "[Betriebsart]",
                                 "Kennliniennamenspeichern=ja",
                                 "TriggerOffset=20",
                                 "Oversampling=3",
                                 "Betriebsart=1",
                                 "Automatik_StartWert=12,5",
                                 "MessbereichV=2",
                                 "[Charteinstellungen]",
                                 "Name_02=Kurve eins",
                                 "Farbe_03=255",
                                 "FarbeCursor=16711680",
                                 "[Scale_A]",
                                 "Range_03=zehn Ampere",
                                 "[Kalibrierwerte]",
                                 "ADC_V0_Fullrange=2,5000"};

} // namespace

class WindowSettingsSaves : public MainWindowFixture {
protected:
    // Creates the window on the seed with the given store (null: the store loads as usual), then
    // changes values in the window and leaves through the exit. Gives the file after the creation
    // and after the exit, and the saves of each.
    struct Run {
        QByteArray created;
        QByteArray ended;
        quint64 creationSaves = 0;
        quint64 exitSaves = 0;
    };

    Run run(const QStringList& Seed, bool EveryWrite) {
        Run Result;
        writeSettings(Seed);
        window.reset();
        IniFile.reset();
        if (EveryWrite)
            IniFile = std::make_unique<SavingEveryWrite>(IniFileName);
        quint64 Before = SettingsSaveCount();
        window = std::make_unique<TFoTK470>(*hs4, *link);
        window->Wait = recordingWait();
        Result.creationSaves = SettingsSaveCount() - Before;
        Result.created = testutil::readBytes(IniFileName);

        window->show();
        window->EditStartwert_A->setValue(17.5);
        window->KLSchar->setChecked(false);
        window->FarbeCursor = 32768;
        window->ChartSeries(3)->setName(QStringLiteral("Kurve zwei"));
        if (EveryWrite)
            IniFile = std::make_unique<SavingEveryWrite>(IniFileName);
        Before = SettingsSaveCount();
        window->ExitBtn->click();
        Result.exitSaves = SettingsSaveCount() - Before;
        Result.ended = testutil::readBytes(IniFileName);
        EXPECT_TRUE(ProgramClosing);
        ProgramClosing = false;
        return Result;
    }
};

TEST_F(WindowSettingsSaves, CreationAndExitSaveOnceEachAndLeaveTheFileOfASaveForEveryKey) {
    for (const auto& [Name, Seed] :
         {std::pair{"empty file", QStringList()}, std::pair{"other values", OtherValues}}) {
        SCOPED_TRACE(Name);
        const Run EveryWrite = run(Seed, true);
        const Run Batched = run(Seed, false);
        EXPECT_EQ(fromCp1252(Batched.created).toStdString(),
                  fromCp1252(EveryWrite.created).toStdString());
        EXPECT_EQ(fromCp1252(Batched.ended).toStdString(),
                  fromCp1252(EveryWrite.ended).toStdString());
        EXPECT_EQ(Batched.creationSaves, 1u);
        // The settings and calibration at once, then the window's place when it closes.
        EXPECT_EQ(Batched.exitSaves, 2u);
        // The values changed in the window reached the file under their keys.
        const QString Ended = fromCp1252(Batched.ended);
        for (const char* Line : {"Automatik_StartWert=17,50", "AutoTraceInc=false",
                                 "FarbeCursor=32768", "FOTK470.bounds=", "TriggerSource="})
            EXPECT_TRUE(Ended.contains(QLatin1String(Line))) << Line;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowSettingsSaves, TheMainRoutineCreatesItsSixWindowsWithOneSave) {
    writeSettings({});
    const quint64 Before = SettingsSaveCount();
    std::optional<quint64> SavesWhenTheLoopRuns;
    QTimer::singleShot(0, [this, &SavesWhenTheLoopRuns, Before] {
        SavesWhenTheLoopRuns = SettingsSaveCount() - Before;
        if (!FoTK470)
            return QApplication::quit();
        FoTK470->Wait = recordingWait();
        FoTK470->ExitBtn->click();
    });
    RunMainRoutine(*qApp);
    EXPECT_EQ(SavesWhenTheLoopRuns, 1u);
    EXPECT_TRUE(ProgramClosing);
}
