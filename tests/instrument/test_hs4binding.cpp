// Opening the oscilloscope, arming a capture and the state the poll sees, on a driver stub of the
// tests' own and through the system's library loader.

#include <gtest/gtest.h>

#include <QFile>

#include "hs4stub.h"
#include "qninit.h"

namespace {

using hs4stub::Fixture;

// Each row gives sample rate, capture time in ns and pre-trigger percentage. The capture count is
// rate times time, capped at 250000, and the pre-trigger count is that percentage of it, rounded
// half to even. For example, 1 ms at 50 MHz is 50000 samples, and 5 % of that is 2500, so the
// record holds 55000 samples and 52500 come after the trigger.
TEST(CaptureGeometry, RecordHoldsPreTriggerCaptureAndPreTriggerAgain) {
    struct Case {
        quint32 Samplerate;
        quint32 SampleTime_ns;
        quint32 TriggerOffset;
        qint32 N;
        qint32 Pre;
    };
    for (const Case& Row : {
             // 10 ms at 50 MHz asks for 500000 samples: capped at 250000.
             Case{50000000, 10000000, 10, 250000, 25000},
             Case{50000000, 5000000, 10, 250000, 25000},
             Case{50000000, 1000000, 5, 50000, 2500},
             // 25 samples, 10 %: 2.5 goes to the even 2; 35 samples: 3.5 goes to 4.
             Case{50000000, 500, 10, 25, 2},
             Case{50000000, 700, 10, 35, 4},
             // 1 ms at 1 MHz: dt 1000 ns.
             Case{1000000, 1000000, 1, 1000, 10},
             // A pre-trigger part that would overrun the raw buffers is held where it fits.
             Case{50000000, 10000000, 200, 250000, (524288 - 250000) / 2},
             Case{50000000, 10000000, 0, 250000, 0},
         }) {
        const TCaptureGeometry G =
            CaptureGeometry(Row.Samplerate, Row.SampleTime_ns, Row.TriggerOffset);
        EXPECT_EQ(G.CaptureSamples, Row.N) << Row.SampleTime_ns << " " << Row.TriggerOffset;
        EXPECT_EQ(G.PreTriggerSamples, Row.Pre) << Row.SampleTime_ns << " " << Row.TriggerOffset;
        // The record holds the pre-trigger part, the capture, and the pre-trigger length once more
        // after it.
        EXPECT_EQ(G.RecordLength, quint32(Row.N + 2 * Row.Pre));
        // Post-trigger samples are everything after the first pre-trigger part: the capture plus
        // the trailing pre-trigger length.
        EXPECT_EQ(G.PostSamples, quint32(Row.N + Row.Pre));
        // In the 200 % row the held pre-trigger part is 137144, so 250000 + 2 * 137144 = 524288
        // fills the raw buffers exactly.
        EXPECT_LE(G.RecordLength, quint32(RawBufferSamples));
    }
}

// The stub records each driver call as a string, so the list fixes both which calls the open makes
// and their order. The library name is expected to be the fixture's stub.so.
TEST_F(Fixture, StartOpensTheInstrumentAndSetsItsFixedConfiguration) {
    driver.CalDate = {5, 11, 2024};
    driver.Serial = 123456;
    DebugModus = false;
    EXPECT_TRUE(HS4->HS4Init());
    EXPECT_TRUE(HS4->HS4Found);
    EXPECT_EQ(driver.LoadedName, "stub.so");
    EXPECT_EQ(driver.Calls,
              QStringList({"InitInstrument 0", "GetCalibrationDate", "GetSerialNumber",
                           "SetInstrumentConfig 0", "SetMeasureMode 7", "GetAvailableResolutions",
                           "GetAvailableSensitivities"}));
    EXPECT_EQ(HS4->HS4SerialNumber, 123456u);
    // A successful start without debug mode says nothing at all.
    EXPECT_TRUE(errors.isEmpty() && stickyErrors.isEmpty() && infos.isEmpty());
    // After a successful open the entry table is filled, so later reads can call through it.
    EXPECT_NE(HS4->HS4Entries.GetOneMeasurementRaw, nullptr);
}

// 3000000001 lies above the signed 32-bit maximum of 2147483647, so the info text shows that the
// serial number is printed unsigned.
TEST_F(Fixture, DebugModeShowsSerialNumberAndCalibrationDate) {
    driver.CalDate = {5, 11, 2024};
    driver.Serial = 3000000001u;
    const bool Saved = DebugModus;
    DebugModus = true;
    EXPECT_TRUE(HS4->HS4Init());
    // The saved debug flag is restored before the checks, so a failed expectation cannot leave
    // debug mode on for later tests.
    DebugModus = Saved;
    EXPECT_EQ(infos, QStringList{"HS4 sn: 3000000001 Cal.date: 5.11.2024"});
}

// The [Programm] section exists but has no Handyscope_dll key. The open falls back to HS4.DLL and
// stores that name, and a separate TMemIniFile reading the file sees it there.
TEST_F(Fixture, LibraryNameComesFromTheSettingsAndIsWrittenBackWhenMissing) {
    ASSERT_TRUE(testutil::writeBytes(IniFileName, "[Programm]\r\nSonstwas=1\r\n"));
    // This drops the cached settings so the open rereads the file just written.
    IniFile.reset();
    HS4->HS4Init();
    EXPECT_EQ(driver.LoadedName, "HS4.DLL");
    TMemIniFile Ini(IniFileName);
    EXPECT_EQ(Ini.ReadString("Programm", "Handyscope_dll", "absent"), "HS4.DLL");
}

// There are three ways the open can fail. An unloadable library names the file, and an
// InitInstrument status of 1 reports that no instrument was found. Status 7 fails silently, with
// no sticky message.
TEST_F(Fixture, FailuresToOpenTellTheOperatorAndLeaveNoInstrument) {
    struct Case {
        bool Loadable;
        std::uint16_t Status;
        const char* Sticky; // nullptr: nothing shown
    };
    for (const Case& Row : {Case{false, 0, "stub.so nicht gefunden"},
                            Case{true, 1, "Kein HS4 gefunden."}, Case{true, 7, nullptr}}) {
        driver.Loadable = Row.Loadable;
        driver.InitStatus = Row.Status;
        // The fixture lives across all rows, so the collected messages and the call log are
        // cleared for each one.
        stickyErrors.clear();
        logLines.clear();
        driver.Calls.clear();
        EXPECT_FALSE(HS4->HS4Init());
        EXPECT_FALSE(HS4->HS4Found);
        EXPECT_EQ(stickyErrors, Row.Sticky ? QStringList{Row.Sticky} : QStringList()) << Row.Status;
        EXPECT_TRUE(errors.isEmpty());
        // Without an instrument nothing reaches the driver any more.
        const qsizetype CallsAfterInit = driver.Calls.size();
        EXPECT_FALSE(HS4->HS4Start());
        EXPECT_EQ(HS4->HS4Status(), HS4StateAbsent);
        HS4->HS4Abort();
        // An unchanged call count shows that Start, Status and Abort all stayed away from the
        // driver after the failed open.
        EXPECT_EQ(driver.Calls.size(), CallsAfterInit);
    }
}

// Each of these names is an entry point the program calls. Leaving any one out makes the open
// fail, with one sticky message that starts with the library name and ends with the missing name.
TEST_F(Fixture, MissingCalledEntryPointMeansNoInstrumentAndNamesIt) {
    for (const char* Name : {"InitInstrument", "ADC_GetDataCh", "GetSerialNumber"}) {
        driver.Missing = {Name};
        stickyErrors.clear();
        EXPECT_FALSE(HS4->HS4Init()) << Name;
        EXPECT_FALSE(HS4->HS4Found) << Name;
        ASSERT_EQ(stickyErrors.size(), 1) << Name;
        EXPECT_TRUE(stickyErrors[0].startsWith("stub.so: ")) << stickyErrors[0].toStdString();
        EXPECT_TRUE(stickyErrors[0].endsWith(Name)) << stickyErrors[0].toStdString();
        EXPECT_FALSE(HS4->HS4Start());
        EXPECT_EQ(HS4->HS4Status(), HS4StateAbsent);
    }
    // Entry points the program never calls may be missing.
    driver.Missing = {"ExitInstrument", "SetTriggerTimeOut", "ADC_ForceTrig"};
    stickyErrors.clear();
    EXPECT_TRUE(HS4->HS4Init());
    EXPECT_TRUE(stickyErrors.isEmpty());
    // A missing uncalled entry point is left null instead of failing the open, while the others
    // are still resolved.
    EXPECT_EQ(HS4->HS4Entries.ExitInstrument, nullptr);
    EXPECT_NE(HS4->HS4Entries.ADC_Abort, nullptr);
}

// The name table holds 69 distinct entries, 26 of them flagged as called. The first and last names
// pin both ends of its order.
TEST(HS4EntryTable, LooksUpAllSixtyNineNamesOnce) {
    EXPECT_EQ(HS4EntryCount, 69);
    std::set<std::string> Names;
    int Called = 0;
    for (const THS4EntryName& Entry : HS4EntryNames) {
        Names.insert(Entry.Name);
        Called += Entry.Called ? 1 : 0;
    }
    EXPECT_EQ(Names.size(), 69u);
    EXPECT_EQ(Called, 26);
    EXPECT_STREQ(HS4EntryNames.front().Name, "InitInstrument");
    EXPECT_STREQ(HS4EntryNames.back().Name, "SetTriggerTimeOut");
}

// initialised() brings the fixture to an opened instrument. Channel 1 takes the voltage range's
// sensitivity and DC level, and channel 2 takes the current range's sensitivity and coupling.
// Channel 3 gets coupling 1, sensitivity 8 and DC level 1.0. Post samples are set to 0 before the
// record length and set for real afterwards. The record of 300000 and pre-trigger of 25000 match
// the first geometry row: 250000 + 2 * 25000.
TEST_F(Fixture, ArmingConfiguresEverythingInItsOrder) {
    initialised();
    HS4->ActiveRangeV.Sens = 2.0;
    HS4->ActiveRangeA.Sens = 8.0;
    HS4->DcLevelV = 3;
    HS4->CouplingA = 2;
    HS4->Triggersource = 5;
    HS4->TriggerMode = 2;
    EXPECT_TRUE(HS4->HS4Start());
    EXPECT_EQ(driver.Calls, QStringList({"ADC_Abort",
                                         "SetTriggerSource 5",
                                         "SetTriggerMode 2",
                                         "SetAutoRanging 1 0",
                                         "SetAutoRanging 2 0",
                                         "SetAutoRanging 3 0",
                                         "SetCoupling 1 1",
                                         "SetCoupling 2 2",
                                         "SetCoupling 3 1",
                                         "SetSensitivity 1 2",
                                         "SetSensitivity 2 8",
                                         "SetSensitivity 3 8",
                                         "SetDcLevel 1 3.0",
                                         "SetDcLevel 2 1.0",
                                         "SetDcLevel 3 1.0",
                                         "GetMaxSampleFrequency",
                                         "SetSampleFrequency 50000000",
                                         "GetSampleFrequency",
                                         "SetPostSamples 0",
                                         "SetRecordLength 300000",
                                         "SetPostSamples 275000",
                                         "GetRecordLength",
                                         "SetResolution 12",
                                         "GetResolution",
                                         "ADC_Start"}));
    EXPECT_EQ(HS4->RecordSamples, 300000);
    EXPECT_EQ(HS4->PreTriggerSamples, 25000);
}

// A rate above the driver's maximum is replaced by the maximum. A GetSampleFrequency answer of 0
// keeps the rate that was set, and a nonzero answer replaces it, as the third row's 20 MHz shows.
TEST_F(Fixture, ArmingTakesTheDriversValuesBack) {
    initialised();
    struct Case {
        quint32 Asked;
        std::uint32_t Max;
        std::uint32_t Used;
        quint32 Set;    // what SetSampleFrequency is given
        quint32 Stored; // Samplerate_Hz afterwards
    };
    // A rate above the maximum is lowered to it and stays lowered.
    for (const Case& Row : {Case{100000000, 50000000, 0, 50000000, 50000000},
                            Case{50000000, 50000000, 0, 50000000, 50000000},
                            Case{25000000, 50000000, 20000000, 25000000, 20000000}}) {
        driver.MaxSamplerate = Row.Max;
        driver.UsedSamplerate = Row.Used;
        HS4->Samplerate_Hz = Row.Asked;
        driver.Calls.clear();
        EXPECT_TRUE(HS4->HS4Start());
        EXPECT_EQ(driver.callsOf("SetSampleFrequency"),
                  QStringList{QStringLiteral("SetSampleFrequency %1").arg(Row.Set)});
        EXPECT_EQ(HS4->Samplerate_Hz, Row.Stored);
    }
    // At 20 MHz the 10 ms ask for 200000 samples.
    EXPECT_EQ(HS4->PreTriggerSamples, 20000);
    EXPECT_EQ(HS4->RecordSamples, 240000);

    // The driver's resolution and record length answers are taken as they are, but the pre-trigger
    // count stays as computed.
    driver.UsedResolution = 14;
    driver.RecordAnswer = 299990;
    EXPECT_TRUE(HS4->HS4Start());
    EXPECT_EQ(HS4->ADCResolution, 14);
    EXPECT_EQ(HS4->RecordSamples, 299990);
    EXPECT_EQ(HS4->PreTriggerSamples, 20000); // not recomputed from the driver's answer

    // A driver that claims a longer record than the buffers hold is read only as far as they go.
    driver.RecordAnswer = 1000000;
    EXPECT_TRUE(HS4->HS4Start());
    // The record length the driver claims is cut down to the size of the raw buffers.
    EXPECT_EQ(HS4->RecordSamples, RawBufferSamples);

    // A nonzero status from ADC_Start makes arming fail.
    driver.StartStatus = 3;
    EXPECT_FALSE(HS4->HS4Start());
    // A driver without a usable sample rate leaves the capture unarmed.
    driver.StartStatus = 0;
    // With both the maximum and the reported rate at 0, arming stops before ADC_Start is ever
    // called.
    driver.MaxSamplerate = 0;
    driver.UsedSamplerate = 0;
    driver.Calls.clear();
    EXPECT_FALSE(HS4->HS4Start());
    EXPECT_TRUE(driver.callsOf("ADC_Start").isEmpty());
}

// Only a running flag of exactly 1 counts as running, and only then is ADC_Ready asked. A ready
// flag of exactly 1 gives Ready, and any other value keeps Running. Before an open the state is
// Absent.
TEST_F(Fixture, StatusAsksReadyOnlyWhileRunning) {
    EXPECT_EQ(HS4->HS4Status(), HS4StateAbsent);
    initialised();
    struct Case {
        std::uint16_t Running;
        std::uint16_t Ready;
        qint32 State;
        bool ReadyAsked;
    };
    for (const Case& Row : {Case{0, 1, HS4StateIdle, false}, Case{2, 1, HS4StateIdle, false},
                            Case{1, 0, HS4StateRunning, true}, Case{1, 2, HS4StateRunning, true},
                            Case{1, 1, HS4StateReady, true}}) {
        driver.Running = Row.Running;
        driver.Ready = Row.Ready;
        driver.Calls.clear();
        EXPECT_EQ(HS4->HS4Status(), Row.State) << Row.Running << Row.Ready;
        EXPECT_EQ(driver.callsOf("ADC_Ready").size(), Row.ReadyAsked ? 1 : 0);
    }
}

// Before an open, Abort makes no driver call at all.
TEST_F(Fixture, AbortReachesTheDriverOnlyWithAnInstrument) {
    HS4->HS4Abort();
    EXPECT_TRUE(driver.Calls.isEmpty());
    initialised();
    HS4->HS4Abort();
    EXPECT_EQ(driver.Calls, QStringList{"ADC_Abort"});
}

// The system's loader: a missing file is named to the operator, the loader's reason goes to the
// daily log; a name without a folder is found in the start folder.
class SharedLibraryLoad : public ::testing::Test {
protected:
    // The settings file name and start folder are globals, so they are saved here and pointed at a
    // temporary folder. Only sticky errors are collected.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        saved = {IniFileName, AppPath};
        IniFileName = dir.filePath("VELMARCK.INI");
        IniFile.reset();
        HS4.ShowError = [this](const QString& Text, bool Sticky) {
            if (Sticky)
                stickyErrors << Text;
        };
        HS4.Log = [this](const QString& Text) { logLines << Text; };
    }
    // The globals are restored and the settings cache dropped, so later tests do not read the
    // temporary file.
    void TearDown() override {
        IniFile.reset();
        IniFileName = saved[0];
        AppPath = saved[1];
    }
    // This writes a settings file naming only the driver library and drops the cache, so the next
    // open reads it.
    void useLibrary(const QString& Name) {
        ASSERT_TRUE(testutil::writeBytes(IniFileName,
                                         "[Programm]\r\nHandyscope_dll=" + Name.toUtf8() + "\r\n"));
        IniFile.reset();
    }

    QTemporaryDir dir;
    std::array<QString, 2> saved;
    THS4Binding HS4;
    QStringList stickyErrors;
    QStringList logLines;
};

// The start folder is empty, so the bare name goes to the system's search and fails. The log line
// carries the name followed by a non-empty loader reason.
TEST_F(SharedLibraryLoad, MissingLibraryIsNamedAndTheLoadersReasonLogged) {
    AppPath = dir.path();
    useLibrary("hs4_nowhere.so");
    EXPECT_FALSE(HS4.HS4Init());
    EXPECT_FALSE(HS4.HS4Found);
    EXPECT_EQ(stickyErrors, QStringList{"hs4_nowhere.so nicht gefunden"});
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines[0].startsWith("hs4_nowhere.so: ")) << logLines[0].toStdString();
    EXPECT_GT(logLines[0].size(), QString("hs4_nowhere.so: ").size());
}

// A bare name that exists in the start folder becomes its full path. A bare name not found there
// is left for the system to search. A path that already has a folder is kept, and an empty start
// folder leaves the name unchanged.
TEST(LibraryPath, StartFolderFirstThenTheSystemsSearch) {
    QTemporaryDir Dir;
    ASSERT_TRUE(testutil::writeBytes(Dir.filePath("here.so"), "x"));
    EXPECT_EQ(LibraryPath("here.so", Dir.path()), Dir.filePath("here.so"));
    EXPECT_EQ(LibraryPath("elsewhere.so", Dir.path()), "elsewhere.so");
    EXPECT_EQ(LibraryPath("/opt/x/here.so", Dir.path()), "/opt/x/here.so");
    EXPECT_EQ(LibraryPath("here.so", QString()), "here.so");
}

TEST_F(SharedLibraryLoad, BareNameIsLoadedFromTheStartFolder) {
    // The simulated driver under another name, only in the start folder: without a bench it
    // loads and reports that no instrument answers.
    AppPath = dir.path();
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(TK470_BENCH_DRIVER), dir.filePath("hs4copy.so")));
    useLibrary("hs4copy.so");
    qputenv("TK470_BENCH_SOCKET", dir.filePath("none.sock").toUtf8());
    // The socket path names a file that does not exist, so the library loads but no instrument
    // answers. Because the load itself worked, nothing is logged.
    EXPECT_FALSE(HS4.HS4Init());
    qunsetenv("TK470_BENCH_SOCKET");
    EXPECT_EQ(stickyErrors, QStringList{"Kein HS4 gefunden."});
    EXPECT_TRUE(logLines.isEmpty());
}

} // namespace
