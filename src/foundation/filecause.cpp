/*
 * Maps the errno values of failed file and folder operations to fixed German cause texts. Codes
 * with the same meaning share one text, and any code not listed falls back to a general text that
 * carries its number.
 */
#include "filecause.h"

#include <cerrno>

namespace {

const QString CauseFull = QStringLiteral("Datenträger voll");
const QString CauseTooLarge = QStringLiteral("Datei zu groß");
const QString CauseDenied = QStringLiteral("Zugriff verweigert");
const QString CauseReadOnlyDisk = QStringLiteral("Datenträger schreibgeschützt");
const QString CauseIo = QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
const QString CauseMissing = QStringLiteral("Datei oder Ordner nicht vorhanden");
const QString CauseNotFolder = QStringLiteral("Datei statt Ordner im Pfad");
const QString CauseIsFolder = QStringLiteral("Ordner statt Datei");
const QString CauseExists = QStringLiteral("Datei oder Ordner schon vorhanden");
const QString CauseNotEmpty = QStringLiteral("Ordner nicht leer");
const QString CauseNameTooLong = QStringLiteral("Name zu lang");
const QString CauseBusy = QStringLiteral("Datei in Gebrauch");
const QString CauseTooManyFiles = QStringLiteral("zu viele offene Dateien");
const QString CauseNoMemory = QStringLiteral("zu wenig Arbeitsspeicher");
const QString CauseLinkLoop = QStringLiteral("Verknüpfungen im Kreis");
const QString CauseOther = QStringLiteral("Systemfehler %1");

} // namespace

// Paired cases share one text: a full disk and an exhausted quota both read as a full disk.
// Likewise, the per-process and system-wide limits on open files both read as too many open files.
QString FileErrorCause(int Code) {
    switch (Code) {
    case ENOSPC:
    case EDQUOT:
        return CauseFull;
    case EFBIG:
        return CauseTooLarge;
    case EACCES:
    case EPERM:
        return CauseDenied;
    case EROFS:
        return CauseReadOnlyDisk;
    case EIO:
        return CauseIo;
    case ENOENT:
        return CauseMissing;
    case ENOTDIR:
        return CauseNotFolder;
    case EISDIR:
        return CauseIsFolder;
    case EEXIST:
        return CauseExists;
    case ENOTEMPTY:
        return CauseNotEmpty;
    case ENAMETOOLONG:
        return CauseNameTooLong;
    case EBUSY:
    case ETXTBSY:
        return CauseBusy;
    case EMFILE:
    case ENFILE:
        return CauseTooManyFiles;
    case ENOMEM:
        return CauseNoMemory;
    case ELOOP:
        return CauseLinkLoop;
    default:
        // Unknown codes keep their number; for example, Code 42 gives "Systemfehler 42". The text
        // is returned untranslated, and callers pass it through TranslateText.
        return CauseOther.arg(Code);
    }
}
