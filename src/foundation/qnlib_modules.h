#pragma once

// The program's modules start in a fixed order before any window exists and shut down in the
// reverse order once the windows are gone. The foundation's own modules are built in; the upper
// floors fill their slots (and the start-up's language and screen hooks) before StartModules.

#include <QSize>

#include <functional>

// A start-up routine returns false when the program must end (it has told the operator why).
using ModuleStartup = std::function<bool()>;
using ModuleShutdown = std::function<void()>;

struct ModuleRoutines {
    ModuleStartup Startup;
    ModuleShutdown Shutdown;
};

// In start-up order.
enum class ProgramModule {
    LocalisationCore, // dialogs floor: creates / frees the localisation core
    Log,              // foundation: creates nothing; at the end writes what is queued and closes
    Settings,         // foundation: registers the user variables; frees the variable registry
    Application,      // foundation: InitApplication / DoneApplication
    MessageWindow,    // dialogs floor: reads the message window's settings
    ValueCatalog,     // dialogs floor: opens / closes the settings editor's value catalogue
    AnimationForm,    // dialogs floor: creates / frees the animation form
};

// Installs the routines of one module (either may be empty) and returns the ones it replaces.
ModuleRoutines SetModuleRoutines(ProgramModule Module, ModuleRoutines Routines);

// Runs the start-up routines in order. When one of them fails, the shut-down routines of the
// modules started so far (the failing one included, so it can release what it already holds)
// run in reverse order and the result is false: the program must end without showing a window.
bool StartModules();

// Runs the shut-down routines of the started modules in reverse order, each once. A failure in
// one of them does not keep the others from running.
void StopModules();

bool ModuleStarted(ProgramModule Module);

// Hooks of the start-up for the floors above: the language form is created and the language
// set while the settings are still open; the desktop's work area is the default of the screen
// size keys. Empty hooks are skipped (the work area then counts as 0 x 0).
using CreateLanguageFormHook = std::function<void()>;
using SetLanguageHook = std::function<void(qint32 Language)>;
using DesktopWorkAreaHook = std::function<QSize()>;

void SetLanguageHooks(CreateLanguageFormHook CreateLanguageForm, SetLanguageHook SetLanguage);
void SetDesktopWorkAreaHook(DesktopWorkAreaHook WorkArea);

// Used by the start-up.
void RunCreateLanguageForm();
void RunSetLanguage(qint32 Language);
QSize DesktopWorkArea();
