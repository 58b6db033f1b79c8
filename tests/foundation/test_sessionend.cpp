// The system's end of a session: a signal, wherever it lands, runs the program's end once on the
// main thread; a signal the process was told to ignore stays ignored; the handlers found before
// come back. (A second signal ending the program at once is tested on the program itself.)

#include "sessionend.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

namespace {

std::atomic<int> foreignHandlerCalls{0};

extern "C" void foreignHandler(int) {
    ++foreignHandlerCalls;
}

} // namespace

TEST(SessionEnd, TheFirstSignalRunsTheActionOnceOnTheMainThreadWhereverItLands) {
    struct Case {
        const char* Name;
        std::function<void()> Send;
        bool ActionLater; // the action is set only after the signal came
    };
    const Case Cases[] = {
        {"on the main thread", [] { std::raise(SIGTERM); }, false},
        {"on a worker thread", [] { std::thread([] { std::raise(SIGTERM); }).join(); }, false},
        {"before there is an action", [] { std::raise(SIGINT); }, true},
        {"the terminal's hang-up", [] { std::raise(SIGHUP); }, false},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        TSessionEnd SessionEnd;
        ASSERT_TRUE(SessionEnd.Installed());
        int Runs = 0;
        bool OnMainThread = false;
        const auto Action = [&] {
            ++Runs;
            OnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        };
        if (!Run.ActionLater)
            SessionEnd.SetAction(Action);
        Run.Send();
        EXPECT_TRUE(testutil::waitFor([&] { return SessionEnd.Received() != 0; }, 5000));
        if (Run.ActionLater) {
            EXPECT_EQ(Runs, 0);
            SessionEnd.SetAction(Action);
        }
        EXPECT_TRUE(testutil::waitFor([&] { return Runs > 0; }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(Runs, 1);
        EXPECT_TRUE(OnMainThread);
    }
}

TEST(SessionEnd, ASignalIgnoredFromTheStartStaysIgnoredAndTheHandlersFoundComeBack) {
    // Started under nohup: the terminal's hang-up must not end the program.
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGTERM, foreignHandler);
    foreignHandlerCalls = 0;
    {
        TSessionEnd SessionEnd;
        ASSERT_TRUE(SessionEnd.Installed());
        int Runs = 0;
        SessionEnd.SetAction([&] { ++Runs; });
        std::raise(SIGHUP);
        testutil::waitFor([] { return false; }, 50);
        EXPECT_EQ(SessionEnd.Received(), 0);
        EXPECT_EQ(Runs, 0);
        std::raise(SIGTERM);
        EXPECT_TRUE(testutil::waitFor([&] { return Runs == 1; }, 5000));
        EXPECT_EQ(foreignHandlerCalls, 0);
    }
    std::raise(SIGTERM);
    std::raise(SIGHUP);
    EXPECT_EQ(foreignHandlerCalls, 1);
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}
