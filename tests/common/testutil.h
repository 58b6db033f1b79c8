#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testutil {

// Reads a whole file as raw bytes; empty when it cannot be read.
QByteArray readBytes(const QString& path);
// Writes raw bytes, creating missing parent folders.
bool writeBytes(const QString& path, const QByteArray& bytes);

} // namespace testutil
