/*
 * Helpers for tests that start the built program: they locate it, give it an environment, wait for
 * it, and read and write its files. waitFor keeps the event loop turning while it waits, so work
 * in the test's own process goes on.
 */
#include "testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace testutil {

QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    // The result of mkpath is not checked; a folder that cannot be made makes the open below fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure.
    return f.write(bytes) == bytes.size();
}

QString programFile() {
    QString buildDir = qEnvironmentVariable("TK470_BUILD_DIR");
    // Run by hand, the test program lies in <build>/tests.
    if (buildDir.isEmpty())
        buildDir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    return QDir::cleanPath(buildDir + QStringLiteral("/bin/TK470"));
}

QProcessEnvironment programEnvironment(const QString& TempFolder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), TempFolder);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // These switches are removed so that one set in the test runner's environment does not reach
    // every started program.
    environment.remove(QStringLiteral("TK470_EXIT_AT_ONCE"));
    environment.remove(QStringLiteral("TK470_UNATTENDED"));
    return environment;
}

bool finishOrKill(QProcess& Process, int TimeoutMs) {
    if (Process.waitForFinished(TimeoutMs))
        return true;
    Process.kill();
    // Waiting again after the kill lets the process end before the test goes on.
    Process.waitForFinished();
    ADD_FAILURE() << "the program did not end";
    return false;
}

bool waitFor(const std::function<bool()>& Condition, int TimeoutMs) {
    QElapsedTimer Clock;
    Clock.start();
    while (!Condition() && Clock.elapsed() < TimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The condition is checked once more, so the result reflects the state after the last pass of
    // events.
    return Condition();
}

} // namespace testutil
