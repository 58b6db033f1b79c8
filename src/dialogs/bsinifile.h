#pragma once

// A language file held in memory. Texts added while the program runs are written back when the
// file is freed; a read-only file keeps its old content and the operator is told.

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

// Texts of the write-back at freeing; %1 is the file name.
inline const char* const ReadOnlyFileText = "File \"%1\" is read-only";
inline const char* const WriteFailedText = "File \"%1\" could not be written";
inline const char* const ReadFailedText = "File \"%1\" could not be read; the added texts are lost";

// True when the file carries no write permission at all (the read-only attribute).
bool IsReadOnlyFile(const QString& FileName);
