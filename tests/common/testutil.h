#pragma once

#include <QByteArray>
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
