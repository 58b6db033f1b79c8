#pragma once

// A language file held in memory. Texts added while the program runs are written back when the
// file is freed; a read-only file keeps its old content and the operator is told, like of every
// failed save, once per file and cause.

#include "qnlib_inifile.h"

class TbsINIFile : public TMemIniFile {
public:
    explicit TbsINIFile(const QString& FileName);
    // Writes the file back: when it exists and was modified (a read-only file is reported and
    // the changes are lost), or when it no longer exists and the store holds any line.
    ~TbsINIFile() override;

    bool Modified() const { return FModified; }

    void WriteString(const QString& Section, const QString& Ident, const QString& Value) override;
    void EraseSection(const QString& Section) override;
    void DeleteKey(const QString& Section, const QString& Ident) override;
    void Clear() override;
    void SetStrings(const QStringList& Lines) override;
    // Writes the whole file and clears Modified; false when it could not be written.
    bool UpdateFile() override;

private:
    bool FModified = false;
};

// The operator's report when the write-back fails, and the causes this file adds to those of the
// save itself.
inline const char* const LanguageFileFailureText = "Sprachdatei konnte nicht gespeichert werden";
inline const char* const ReadOnlyCause = "schreibgeschützt";
inline const char* const ReadFailedCause = "nicht lesbar, die hinzugefügten Texte gehen verloren";

// True when the file carries no write permission at all (the read-only attribute).
bool IsReadOnlyFile(const QString& FileName);
