#pragma once

// Every file the program reads or writes (settings, update, language, log, curve files) is
// 8-bit Windows-1252 text; inside the program texts are QString.

#include <QByteArray>
#include <QString>

// Decodes Windows-1252 bytes. The five codes that code page leaves undefined map to the
// C1 control characters of the same value, so every byte survives a round trip.
QString fromCp1252(const QByteArray& bytes);

// Encodes to Windows-1252; characters the code page cannot hold become "?".
QByteArray toCp1252(const QString& text);

// The Windows-1252 code of one character, or -1 when the code page cannot hold it.
int cp1252Code(QChar c);

// Reads a whole text file as Windows-1252. Returns false when it cannot be opened or read.
bool readCp1252File(const QString& fileName, QString& text);

// Writes a whole text file as Windows-1252 through a temporary file in the same folder that
// replaces the old file only once it has been written completely, so a failure never leaves a
// half-written file behind. Returns false on any failure (the old file then stays as it was).
bool writeCp1252FileAtomic(const QString& fileName, const QString& text);
// Rewrites an existing file in place, for a folder that refuses the temporary file. False when the
// file is absent or could not be written completely.
bool writeCp1252FileInPlace(const QString& fileName, const QString& text);
