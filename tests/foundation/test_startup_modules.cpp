/*
 * Checks the order in which StartModules and StopModules run the seven program modules. The
 * fixture puts a recording start and stop routine into each module slot through SetModuleRoutines
 * and keeps the routines that call returns. TearDown calls StopModules and then puts the kept
 * routines back, so no module stays marked as started and the real routines return for the next
 * test. Each start routine can succeed, fail or throw, and one stop routine can be set to throw. A
 * last test checks that the language and work-area hooks run what was installed and do nothing
 * once cleared.
 */
#include "qnlib_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The tests expect modules to start in this order and to stop in the reverse order.
constexpr std::array<ProgramModule, 7> AllModules = {
    ProgramModule::LocalisationCore, ProgramModule::Log,           ProgramModule::Settings,
    ProgramModule::Application,      ProgramModule::MessageWindow, ProgramModule::ValueCatalog,
    ProgramModule::AnimationForm};

// Entry i names AllModules[i] in the recorded events, so the two arrays must keep the same order
// and length.
const char* const ModuleNames[] = {"core",     "log",       "settings", "application",
                                   "messages", "catalogue", "animation"};

// Runs makes the start routine return true, Fails makes it return false, and Throws makes it throw
// std::runtime_error.
enum class Outcome { Runs, Fails, Throws };

// Replaces every module's routines by recording ones and puts the real ones back afterwards.
class ModuleOrderTest : public ::testing::Test {
protected:
    // The default outcomes array is all Runs, because Runs is the first enumerator and has the
    // value 0. A throwingShutdown of -1 matches no index, so by default no stop routine throws.
    // The name is captured by value because the loop local ends before the routines run.
    void install(std::array<Outcome, AllModules.size()> outcomes = {}, int throwingShutdown = -1) {
        installed = true;
        for (std::size_t i = 0; i < AllModules.size(); ++i) {
            const std::string name = ModuleNames[i];
            const Outcome outcome = outcomes[i];
            const bool shutdownThrows = static_cast<int>(i) == throwingShutdown;
            // SetModuleRoutines returns the routines it replaces, so saved[i] holds what TearDown
            // puts back. The start routine comes first in the pair and the stop routine second.
            saved[i] = SetModuleRoutines(AllModules[i], {[this, name, outcome] {
                                                             events.push_back("start " + name);
                                                             if (outcome == Outcome::Throws)
                                                                 throw std::runtime_error("broken");
                                                             return outcome == Outcome::Runs;
                                                         },
                                                         [this, name, shutdownThrows] {
                                                             events.push_back("stop " + name);
                                                             if (shutdownThrows)
                                                                 throw std::runtime_error("broken");
                                                         }});
        }
    }

    // StopModules runs even when nothing was installed. The installed flag keeps a second call
    // from restoring the same routines twice; this matters because a test that calls TearDown
    // itself is torn down again by gtest.
    void TearDown() override {
        StopModules();
        if (!installed)
            return;
        installed = false;
        for (std::size_t i = 0; i < AllModules.size(); ++i)
            SetModuleRoutines(AllModules[i], std::move(saved[i]));
    }

    // Collects the start and stop events in call order, shared by every recording routine through
    // the captured this.
    std::vector<std::string> events;
    // Holds the routines that were in place before install, indexed like AllModules.
    std::array<ModuleRoutines, AllModules.size()> saved;
    bool installed = false;
};

TEST_F(ModuleOrderTest, StartsInOrderAndStopsInReverse) {
    install();
    ASSERT_TRUE(StartModules());
    EXPECT_TRUE(ModuleStarted(ProgramModule::ValueCatalog));
    StopModules();
    EXPECT_EQ(events, (std::vector<std::string>{
                          "start core", "start log", "start settings", "start application",
                          "start messages", "start catalogue", "start animation", "stop animation",
                          "stop catalogue", "stop messages", "stop application", "stop settings",
                          "stop log", "stop core"}));
    EXPECT_FALSE(ModuleStarted(ProgramModule::LocalisationCore));
}

// Application (index 3) ends the start-up. The later modules never start, and the stop routines
// run for Application itself and then for the earlier modules in reverse order. TearDown inside
// the loop restores the real routines before the next install, so saved never keeps recording
// routines from the previous round.
TEST_F(ModuleOrderTest, AnEndingStartUpStopsTheStartedModulesIncludingItself) {
    for (Outcome ending : {Outcome::Fails, Outcome::Throws}) {
        events.clear();
        install({Outcome::Runs, Outcome::Runs, Outcome::Runs, ending, Outcome::Runs, Outcome::Runs,
                 Outcome::Runs});
        EXPECT_FALSE(StartModules());
        EXPECT_EQ(events, (std::vector<std::string>{"start core", "start log", "start settings",
                                                    "start application", "stop application",
                                                    "stop settings", "stop log", "stop core"}));
        EXPECT_FALSE(ModuleStarted(ProgramModule::Application));
        TearDown();
    }
}

// Index 2 is Settings, so its stop routine throws. Log and Core still stop after it. The second
// StopModules adds no events.
TEST_F(ModuleOrderTest, EachShutDownRunsOnceAndAFailingOneDoesNotStopTheRest) {
    install({}, 2);
    ASSERT_TRUE(StartModules());
    StopModules();
    StopModules();
    EXPECT_EQ(events, (std::vector<std::string>{
                          "start core", "start log", "start settings", "start application",
                          "start messages", "start catalogue", "start animation", "stop animation",
                          "stop catalogue", "stop messages", "stop application", "stop settings",
                          "stop log", "stop core"}));
}

// Clearing MessageWindow replaces its recording routines with an empty slot. saved still holds the
// real routines from install, so TearDown restores them. The 12 events are the full 14 minus the
// start and stop of messages.
TEST_F(ModuleOrderTest, EmptySlotsAreSkipped) {
    install();
    SetModuleRoutines(ProgramModule::MessageWindow, {});
    ASSERT_TRUE(StartModules());
    StopModules();
    EXPECT_EQ(std::count(events.begin(), events.end(), "start messages"), 0);
    EXPECT_EQ(events.size(), 12u);
}

// The lambdas capture calls and language by reference, and both stay alive because the hooks are
// cleared before the test ends.
TEST(StartupHooks, RunWhatTheUpperFloorsInstalled) {
    std::vector<std::string> calls;
    qint32 language = 0;
    SetLanguageHooks([&] { calls.push_back("form"); },
                     [&](qint32 lcid) {
                         calls.push_back("language");
                         language = lcid;
                     });
    SetDesktopWorkAreaHook([] { return QSize(1920, 1040); });
    RunCreateLanguageForm();
    RunSetLanguage(1033);
    EXPECT_EQ(calls, (std::vector<std::string>{"form", "language"}));
    EXPECT_EQ(language, 1033);
    EXPECT_EQ(DesktopWorkArea(), QSize(1920, 1040));

    // Once the hooks are cleared, the Run calls add no entry to calls and DesktopWorkArea gives
    // QSize(0, 0).
    SetLanguageHooks({}, {});
    SetDesktopWorkAreaHook({});
    RunCreateLanguageForm();
    RunSetLanguage(1031);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(DesktopWorkArea(), QSize(0, 0));
}

} // namespace
