#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testutil {

// Reads a whole file as raw bytes; empty when it cannot be read.
QByteArray readBytes(const QString& path);
// Writes raw bytes, creating missing parent folders.
bool writeBytes(const QString& path, const QByteArray& bytes);
// The built program: <TK470_BUILD_DIR>/bin/TK470, or beside the test programs when run by hand.
QString programFile();

} // namespace testutil
