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

// Writes a whole text file as Windows-1252 through the safe save (safesave.h), without a report
// to the operator. False on any failure; the old file then stays as it was.
bool writeCp1252FileAtomic(const QString& fileName, const QString& text);
