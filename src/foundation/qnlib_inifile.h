#pragma once

// An INI file held wholly in memory and written back whole. Section and key names are found
// ignoring the case of ASCII letters; a section created by a write keeps the letters of that
// write. Loading drops comments, empty lines and lines before the first section, so the first
// save writes the file without them. Files are Windows-1252 text, or UTF-8 behind its byte-order
// mark, and are saved as they were read, except that a Windows-1252 file that now holds a text
// the code page cannot hold is saved as UTF-8 with the mark from then on; saving writes CR LF
// lines through the safe save (safesave.h), which replaces the old file only when complete.

#include "qnlib_codec.h"
#include "safesave.h"

#include <QString>
#include <QStringList>

#include <vector>

class TMemIniFile {
public:
    // Loads FileName when it exists; a missing file gives an empty store. Whether a file that
    // exists could be read tells ReadFailed().
    explicit TMemIniFile(const QString& FileName);
    virtual ~TMemIniFile();

    TMemIniFile(const TMemIniFile&) = delete;
    TMemIniFile& operator=(const TMemIniFile&) = delete;

    const QString& FileName() const { return FFileName; }
    // True when the file existed but could not be read; the store is then empty.
    bool ReadFailed() const { return FReadFailed; }
    // How the file is stored: as loaded (Windows-1252 for a new file), or UTF-8 once a save had
    // to write a text Windows-1252 cannot hold.
    TTextEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TTextEncoding Encoding) { FEncoding = Encoding; }

    // The value of Ident, or Default when the key is absent (a present empty value is "").
    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // Default when absent or not an integer.
    qint32 ReadInteger(const QString& Section, const QString& Ident, qint32 Default) const;
    // Replaces the key's line (which then has Ident's letters) or appends it to its section,
    // creating the section at the end when absent. Names are trimmed as loading trims them, and
    // line breaks in Value are stored as blanks; a key containing "=" or starting with ";" or
    // "[", and a key or section name with a line break, are not written.
    virtual void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Ident, qint32 Value);

    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;
    // Section names in file order.
    QStringList ReadSections() const;
    // Key names of a section in order.
    QStringList ReadSection(const QString& Section) const;
    // The lines ("key=value") of a section in order.
    QStringList ReadSectionValues(const QString& Section) const;

    virtual void EraseSection(const QString& Section);
    virtual void DeleteKey(const QString& Section, const QString& Ident);
    virtual void Clear();

    // The whole store as the lines the file would get; SetStrings parses lines as loading does,
    // with each line break inside a line stored as a blank.
    QStringList GetStrings() const;
    virtual void SetStrings(const QStringList& Lines);
    // Takes a new file name; with Reload the store is loaded from it (empty when absent).
    void Rename(const QString& FileName, bool Reload);

    // Writes the whole store to the file, through a temporary file where the folder allows one
    // and in place where the folder refuses new files but the file may be written; false when the
    // file could not be written (the operator is told once, see SetSaveFailureText).
    virtual bool UpdateFile();
    // The headline of the operator's report when a save fails (IniFileFailureText until set);
    // empty: the caller reports.
    void SetSaveFailureText(const QString& Text) { FSaveFailureText = Text; }

    // Splits text at CR LF, LF or CR.
    static QStringList splitLines(const QString& text);
    // Text as one line of the file: each line break (CR LF, LF or CR) becomes a blank.
    static QString oneLine(const QString& Value);
    // False for a key that a load of the file would not find as written: one holding "=" or a
    // line break, or starting with ";" or "[" (after the blanks at its ends, which the file drops).
    static bool storableKey(const QString& Ident);

private:
    struct Section {
        QString name;
        QStringList lines;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    static bool storableName(const QString& Name);
    static qsizetype indexOfName(const QStringList& lines, const QString& ident);
    void load();
    void parseLines(const QStringList& Lines);

    QString FFileName;
    std::vector<Section> FSections;
    bool FReadFailed = false;
    TTextEncoding FEncoding = TTextEncoding::Cp1252;
    QString FSaveFailureText;
};

// How a failed save of an INI file is reported unless its owner names it otherwise.
inline constexpr const char* IniFileFailureText = "Datei konnte nicht gespeichert werden";
