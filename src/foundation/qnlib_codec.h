#pragma once

// Every file the program reads or writes (settings, update, language, log, curve files) is
// 8-bit Windows-1252 text; inside the program texts are QString. A settings-type file (settings,
// update, language file, value catalogue) that an editor saved as UTF-8 with its byte-order mark
// is read as UTF-8 and written back that way; one that takes a text Windows-1252 cannot hold is
// written as UTF-8 with the mark from then on, never with a "?" in its place.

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

// How a settings-type file is stored on the disk.
enum class TTextEncoding {
    Cp1252,  // 8-bit Windows-1252, no mark
    Utf8Bom, // UTF-8 behind the byte-order mark EF BB BF
};

inline constexpr char Utf8ByteOrderMark[] = "\xEF\xBB\xBF";

// The text of a settings-type file and how it was stored: behind the UTF-8 mark the text is
// UTF-8 without the mark (a byte that is no part of a UTF-8 character is read as Windows-1252, so
// nothing of the file is lost), otherwise Windows-1252.
QString decodeTextFile(const QByteArray& bytes, TTextEncoding& encoding);
// The bytes of Text stored as Encoding (with the mark for UTF-8).
QByteArray encodeTextFile(const QString& text, TTextEncoding encoding);
// How a settings-type file stored as Encoding is written with Text so that Text reads back
// whole: Windows-1252 while it holds every character, otherwise UTF-8 with the mark; UTF-8 stays.
TTextEncoding encodingToWrite(const QString& text, TTextEncoding encoding);
// Reads a whole settings-type file as decodeTextFile does. False when it cannot be opened or read.
bool readTextFile(const QString& fileName, QString& text, TTextEncoding& encoding);
