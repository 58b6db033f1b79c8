#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include "qnlib_str.h"

namespace testutil {

// A text as the test framework prints it.
inline std::string str(const QString& text) {
    return text.toStdString();
}

// Reads a whole file as raw bytes; empty when it cannot be read.
QByteArray readBytes(const QString& path);
// Writes raw bytes, creating missing parent folders.
bool writeBytes(const QString& path, const QByteArray& bytes);
// The built program: <TK470_BUILD_DIR>/bin/TK470, or beside the test programs when run by hand.
QString programFile();
// The environment a test starts the program in: temporary files in TempFolder, the offscreen
// platform, and neither of the program's test switches (TK470_UNATTENDED, TK470_EXIT_AT_ONCE),
// which the caller adds as it needs them.
QProcessEnvironment programEnvironment(const QString& TempFolder);
// Waits up to TimeoutMs for Process to end; a process still running then is killed, the test
// fails, and the result is false.
bool finishOrKill(QProcess& Process, int TimeoutMs);
// Processes events until Condition holds or TimeoutMs has passed; whether it holds then.
bool waitFor(const std::function<bool()>& Condition, int TimeoutMs = 10000);

// Sets the program's decimal separator for the life of the object and puts the old one back.
class SeparatorScope {
public:
    explicit SeparatorScope(QChar Separator) : Saved(DecimalSeparator) {
        DecimalSeparator = Separator;
    }
    ~SeparatorScope() { DecimalSeparator = Saved; }
    SeparatorScope(const SeparatorScope&) = delete;
    SeparatorScope& operator=(const SeparatorScope&) = delete;

private:
    QChar Saved;
};

} // namespace testutil
