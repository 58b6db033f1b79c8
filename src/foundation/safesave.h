#pragma once

// Every whole file the program writes goes through SaveFileWhole: the content goes to a temporary
// file beside the old one, every write and the sync are checked, and a rename puts it in the old
// file's place. The temporary file takes the old file's owner and mode before its first byte is
// written, so a private file's content is never readable by others; a new file gets the mode the
// umask gives. On any failure the temporary file is removed, the old file stays as it was, and
// the result says why.
//
// A failed save that names a FailureText is reported to the operator once per file and cause,
// through the handler the dialogs floor installs; a later successful save of that file clears it.

#include <QByteArray>
#include <QString>

#include <functional>

struct TFileSaveResult {
    bool Ok = true;
    // errno of the step that failed; 0 when the cause is not a system error.
    int Code = 0;
    // The reason in the operator's words ("Datenträger voll"); empty when Ok.
    QString Cause;

    static TFileSaveResult Failed(int Code);
    static TFileSaveResult Failed(const QString& Cause);
};

struct TSaveOptions {
    // The headline of the operator's report ("Einstellungen konnten nicht gespeichert werden");
    // empty when the caller reports the failure itself.
    QString FailureText;
    // Files that stay readable with blank bytes at their end (settings files, a printed PDF): when
    // the folder refuses the temporary file but the file itself is writable, the file is rewritten
    // in place, and a shorter content is first padded with this byte up to the old length, so the
    // file is never shorter than a whole content. 0: never in place.
    char InPlaceFill = 0;
};

TFileSaveResult SaveFileWhole(const QString& FileName, const QByteArray& Bytes,
                              const TSaveOptions& Options = {});

// The reason of a failed system call of a save in the operator's words (FileErrorCause, with a
// missing file's folder named as such).
QString SaveFailureCause(int Code);

// ---- reports ----

struct TSaveFailure {
    QString FileName;
    QString FailureText;
    QString Cause;
};

// Until a handler is installed, reports go to standard error. Returns the handler installed
// before.
using SaveFailureHandler = std::function<void(const TSaveFailure& Failure)>;
SaveFailureHandler SetSaveFailureHandler(SaveFailureHandler Handler);

// Hands a failure to the handler unless the same file failed for the same cause since its last
// successful save.
void ReportSaveFailure(const TSaveFailure& Failure);
// The next failure of FileName is reported again: after a successful save, or when the operator
// asks for the save himself.
void ForgetSaveFailure(const QString& FileName);
// The operator's text: headline, cause and the file's name on a line of its own ("<BR>").
QString SaveFailureText(const TSaveFailure& Failure);
