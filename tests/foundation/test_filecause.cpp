// The causes the operator reads when a file or folder operation fails: German words of their own,
// a German general wording with the error's number for any other, never the system's own text.

#include "filecause.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

struct CauseRow {
    int Code;
    const char* Cause;
};

const CauseRow CauseRows[] = {
    {ENAMETOOLONG, "Name zu lang"},
    {ENOENT, "Datei oder Ordner nicht vorhanden"},
    {ENOTDIR, "Datei statt Ordner im Pfad"},
    {EISDIR, "Ordner statt Datei"},
    {EROFS, "Datenträger schreibgeschützt"},
    {EMFILE, "zu viele offene Dateien"},
    {ENFILE, "zu viele offene Dateien"},
    {EIO, "Ein-/Ausgabefehler des Datenträgers"},
    {EFBIG, "Datei zu groß"},
    {ENOSPC, "Datenträger voll"},
    {EDQUOT, "Datenträger voll"},
    {EACCES, "Zugriff verweigert"},
    {EPERM, "Zugriff verweigert"},
    {EEXIST, "Datei oder Ordner schon vorhanden"},
    {ENOTEMPTY, "Ordner nicht leer"},
    {EBUSY, "Datei in Gebrauch"},
    {ETXTBSY, "Datei in Gebrauch"},
    {ENOMEM, "zu wenig Arbeitsspeicher"},
    {ELOOP, "Verknüpfungen im Kreis"},
    {EXDEV, "Systemfehler 18"},
    {EINVAL, "Systemfehler 22"},
};

// The words of the system's own text for Code that are English only (longer than four letters:
// "name" is German as well).
QStringList englishWords(int Code) {
    QStringList Words;
    for (const QString& Word : QString::fromLocal8Bit(std::strerror(Code))
                                   .split(QRegularExpression("[^A-Za-z/-]+"), Qt::SkipEmptyParts))
        if (Word.size() > 4)
            Words << Word.toLower();
    return Words;
}

// The cause's words, compared as a whole, whatever their case.
QStringList wordsOf(const QString& Cause) {
    return Cause.toLower().split(QRegularExpression("[^\\w/-]+"), Qt::SkipEmptyParts);
}

} // namespace

TEST(FileErrorCause, EachErrorNumberHasItsGermanText) {
    for (const CauseRow& Row : CauseRows) {
        SCOPED_TRACE(std::string(strerrorname_np(Row.Code)) + " (" + std::strerror(Row.Code) + ")");
        const QString Cause = FileErrorCause(Row.Code);
        EXPECT_EQ(Cause.toStdString(), Row.Cause);
        for (const QString& Word : englishWords(Row.Code))
            EXPECT_FALSE(wordsOf(Cause).contains(Word)) << Word.toStdString();
    }
}

// Whatever error number comes, the operator reads one of the German texts or the general wording
// with its number.
TEST(FileErrorCause, NoErrorNumberGivesTheSystemsText) {
    QSet<QString> German;
    for (const CauseRow& Row : CauseRows)
        German.insert(QString::fromUtf8(Row.Cause));
    constexpr int LastErrorNumber = 200;
    for (int Code = 0; Code <= LastErrorNumber; ++Code) {
        SCOPED_TRACE(Code);
        const QString Cause = FileErrorCause(Code);
        EXPECT_TRUE(German.contains(Cause) || Cause == QStringLiteral("Systemfehler %1").arg(Code))
            << Cause.toStdString();
        EXPECT_FALSE(
            Cause.contains(QString::fromLocal8Bit(std::strerror(Code)), Qt::CaseInsensitive))
            << Cause.toStdString();
    }
}
