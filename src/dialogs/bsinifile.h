#pragma once

// A language file held in memory. Texts added while the program runs are written back when the
// file is freed: the changes the program made are applied to the file as it is on the disk then,
// so what another window or program wrote to it meanwhile stays. A read-only file keeps its
// content and the operator is told, like of every failed save, once per file and cause.

#include "qnlib_inifile.h"

#include <optional>
#include <vector>

class TbsINIFile : public TMemIniFile {
public:
    explicit TbsINIFile(const QString& FileName);
    // Writes the changes back: when the file exists and was modified (a read-only or unreadable
    // file is reported and the changes are lost), or when it no longer exists and the store holds
    // any line (then the whole store).
    ~TbsINIFile() override;

    bool Modified() const { return !FChanges.empty(); }

    void WriteString(const QString& Section, const QString& Ident, const QString& Value) override;
    void EraseSection(const QString& Section) override;
    void DeleteKey(const QString& Section, const QString& Ident) override;
    void Clear() override;
    void SetStrings(const QStringList& Lines) override;
    // Applies this store's changes to the file as it is now and writes it; the store then holds
    // what the file holds. A value changed on the disk since it was read here keeps that change.
    // A file that is gone is written whole from the store. False when the file could not be read
    // or written (the operator is told) or is read-only.
    bool UpdateFile() override;

private:
    struct Change {
        enum class Kind { Write, EraseSection, DeleteKey, Clear, SetStrings };
        Kind kind;
        QString section;
        QString ident;
        QString value;
        // A write: the value it replaced here (none: the key was absent).
        std::optional<QString> replaced;
        QStringList lines;
    };
    void applyTo(TMemIniFile& File) const;

    std::vector<Change> FChanges;
};

// The operator's report when the write-back fails, and the causes this file adds to those of the
// save itself.
inline const char* const LanguageFileFailureText = "Sprachdatei konnte nicht gespeichert werden";
inline const char* const ReadOnlyCause = "schreibgeschützt";
inline const char* const ReadFailedCause = "nicht lesbar, die hinzugefügten Texte gehen verloren";

// True when the file carries no write permission at all (the read-only attribute).
bool IsReadOnlyFile(const QString& FileName);
