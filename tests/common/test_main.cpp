#include <QApplication>
#include <gtest/gtest.h>

#ifdef TK470_WORKBENCH_APPLICATION
#include "tk470_app.h"
using TestApplication = TWorkbenchApplication;
#else
using TestApplication = QApplication;
#endif

#ifdef TK470_UBSAN_OPTIONS
// In the sanitizer build a report of undefined behaviour fails the test instead of scrolling past
// in one that passes. The checks stay recoverable, since only those can be suppressed by name.
extern "C" const char* __ubsan_default_options() {
    return TK470_UBSAN_OPTIONS;
}
#endif

int main(int argc, char** argv) {
#ifdef TK470_UBSAN_OPTIONS
    // The bench and the program a test starts are held to the same rule.
    if (!qEnvironmentVariableIsSet("UBSAN_OPTIONS"))
        qputenv("UBSAN_OPTIONS", TK470_UBSAN_OPTIONS);
#endif
    // Tests never need a real screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
