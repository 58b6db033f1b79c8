/*
 * Keeps one slot per program module, indexed by ProgramModule, holding its start-up and shut-down
 * routines and a started flag. The table is built on first use with the foundation's Log, Settings
 * and Application routines filled in; the upper floors fill the other slots through
 * SetModuleRoutines. StartModules walks the slots upward inside one settings batch and StopModules
 * walks them downward, and the started flags keep either from running a module's routine twice in
 * a row. A second static holds the start-up's language and work-area hooks, and each caller skips
 * an empty hook.
 */
#include "qnlib_modules.h"

#include "qninit.h"
#include "qnlib_ini.h"
#include "qnlib_logging.h"

#include <QTextStream>

#include <array>
#include <exception>

namespace {

// Assumes AnimationForm is the last enumerator and the values run from 0 without gaps: here seven
// slots, 0 to 6.
constexpr std::size_t ModuleCount = static_cast<std::size_t>(ProgramModule::AnimationForm) + 1;

struct ModuleSlot {
    ModuleRoutines routines;
    bool started = false;
};

// The foundation's own modules; the upper floors fill the other slots.
std::array<ModuleSlot, ModuleCount> foundationModules() {
    std::array<ModuleSlot, ModuleCount> table;
    // Log has no start-up routine; only its shut-down writes what is queued.
    table[static_cast<std::size_t>(ProgramModule::Log)].routines = {{}, LogModuleShutdown};
    // IniModuleStartup reports nothing, so the wrapper always lets the start-up go on.
    table[static_cast<std::size_t>(ProgramModule::Settings)].routines = {[] {
                                                                             IniModuleStartup();
                                                                             return true;
                                                                         },
                                                                         IniModuleShutdown};
    table[static_cast<std::size_t>(ProgramModule::Application)].routines = {InitApplication,
                                                                            DoneApplication};
    return table;
}

std::array<ModuleSlot, ModuleCount>& moduleTable() {
    // A function-local static is built on the first call, so a floor may install routines before
    // StartModules without depending on the order of static initialisation.
    static std::array<ModuleSlot, ModuleCount> table = foundationModules();
    return table;
}

ModuleSlot& slotOf(ProgramModule module) {
    return moduleTable()[static_cast<std::size_t>(module)];
}

struct StartupHooks {
    CreateLanguageFormHook createLanguageForm;
    SetLanguageHook setLanguage;
    DesktopWorkAreaHook workArea;
};

StartupHooks& hooks() {
    static StartupHooks installed;
    return installed;
}

void reportFailure(const char* what, std::size_t index, const char* detail) {
    QTextStream(stderr) << what << " of module " << index << " failed: " << detail << Qt::endl;
}

} // namespace

ModuleRoutines SetModuleRoutines(ProgramModule Module, ModuleRoutines Routines) {
    ModuleRoutines previous = std::move(slotOf(Module).routines);
    slotOf(Module).routines = std::move(Routines);
    return previous;
}

bool StartModules() {
    bool goOn = true;
    {
        // The settings the modules read (and write back on a first start) are saved once, before
        // a failing start-up shuts the modules down and releases the store.
        const TSettingsBatch settingsBatch;
        // The loop ends at the first start-up that returns false or throws; later slots stay
        // unstarted.
        for (std::size_t index = 0; index < ModuleCount && goOn; ++index) {
            ModuleSlot& slot = moduleTable()[index];
            if (slot.started)
                continue;
            // Marked before it runs, so a module that ends the program still releases what it
            // holds.
            slot.started = true;
            try {
                if (slot.routines.Startup)
                    goOn = slot.routines.Startup();
            } catch (const std::exception& error) {
                reportFailure("Start-up", index, error.what());
                goOn = false;
            } catch (...) {
                reportFailure("Start-up", index, "unknown error");
                goOn = false;
            }
        }
    }
    // Runs after the settings batch has closed, and includes the failing module because its slot
    // was already marked started.
    if (!goOn)
        StopModules();
    return goOn;
}

void StopModules() {
    // The post-decrement counts down without unsigned wrap-around: with ModuleCount 7 the body
    // sees 6, 5, … 0.
    for (std::size_t index = ModuleCount; index-- > 0;) {
        ModuleSlot& slot = moduleTable()[index];
        if (!slot.started)
            continue;
        // Cleared before the call, so a shut-down that throws or calls StopModules again is not
        // run a second time.
        slot.started = false;
        try {
            if (slot.routines.Shutdown)
                slot.routines.Shutdown();
        } catch (const std::exception& error) {
            reportFailure("Shut-down", index, error.what());
        } catch (...) {
            reportFailure("Shut-down", index, "unknown error");
        }
    }
}

bool ModuleStarted(ProgramModule Module) {
    return slotOf(Module).started;
}

void SetLanguageHooks(CreateLanguageFormHook CreateLanguageForm, SetLanguageHook SetLanguage) {
    hooks().createLanguageForm = std::move(CreateLanguageForm);
    hooks().setLanguage = std::move(SetLanguage);
}

void SetDesktopWorkAreaHook(DesktopWorkAreaHook WorkArea) {
    hooks().workArea = std::move(WorkArea);
}

void RunCreateLanguageForm() {
    if (hooks().createLanguageForm)
        hooks().createLanguageForm();
}

void RunSetLanguage(qint32 Language) {
    if (hooks().setLanguage)
        hooks().setLanguage(Language);
}

// Without a hook the work area is 0 x 0.
QSize DesktopWorkArea() {
    return hooks().workArea ? hooks().workArea() : QSize(0, 0);
}
