#pragma once

// File routines that the settings store uses to archive its update file. Both expand "$" folder
// macros in the names they receive.

#include "safesave.h"

#include <QString>

#include <functional>

// Deletes a file, escalating: plain delete; then the read-only attribute cleared and delete
// again; then, after the operator confirmed, a delete that ignores the attribute. Each failed
// stage shows a notice. True as soon as one stage deleted the file.
bool DeleteFileForced(const QString& FileName);

// Copies Source to Dest (replacing Dest through the safe save); a source compressed with the old
// "SZDD" tool is expanded on the way. False on any failure, and Dest then stays as it was; Result,
// when given, tells why. Nothing is reported to the operator here.
bool CopyFileLZ(const QString& Source, const QString& Dest, TFileSaveResult* Result = nullptr);

// The dialogs floor shows the notices of DeleteFileForced ("<BR>" marks a line break); until a
// handler is installed they go to standard error. Returns the handler installed before.
using NoticeHandler = std::function<void(const QString& Text)>;
NoticeHandler SetNoticeHandler(NoticeHandler handler);

// Asks the operator to confirm the last deletion stage for FileName; until a handler is
// installed the answer is yes. Returns the handler installed before.
using DeleteConfirmHandler = std::function<bool(const QString& FileName)>;
DeleteConfirmHandler SetDeleteConfirmHandler(DeleteConfirmHandler handler);

// Windows-style attribute word of a file: read-only (bit 0) when the owner may not write,
// directory (bit 4), normal (bit 7) otherwise; hidden and system read as clear. 0xFFFF when
// the file cannot be examined.
quint16 fileAttributes(const QString& fileName);
// Sets or clears the read-only attribute (the write bits); false when it could not be changed.
bool setFileAttributes(const QString& fileName, quint16 attributes);
