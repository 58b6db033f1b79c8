#pragma once

// The value catalogue "defaults.ini" in the defaults folder: per settings key a catalogue
// section whose "Strings" are the texts the settings editor offers and whose "Values" are the
// values stored for them, in the same order. Further keys of a catalogue section are named after
// other keys of the same settings section and hold the value each of them takes when the
// corresponding text is chosen. Every read sees the file as it is now; every write goes to the
// file at once.

#include "qnlib_inifile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

inline constexpr const char* ValueCatalogFileName = "defaults.ini";
inline constexpr const char* ValueCatalogFailureText =
    "Wertekatalog konnte nicht gespeichert werden";
inline constexpr const char* CatalogPrefix = "KAT_";
inline constexpr const char* CatalogStringsKey = "Strings";
inline constexpr const char* CatalogValuesKey = "Values";

class TValueCatalog {
public:
    explicit TValueCatalog(const QString& FileName);

    const QString& FileName() const { return fileName; }

    // The catalogue section that serves key Key of settings section Section, or empty when the
    // catalogue has none. Catalogue files in use name these sections "KAT_" + key + "." +
    // section, "KAT_" + section + "." + key or "KAT_" + key; all three are found, in this order.
    QString SectionFor(const QString& Section, const QString& Key) const;
    // The section a new catalogue for Key gets: "KAT_" + the part of Key after its last ".".
    static QString NewSectionFor(const QString& Key);

    bool Exists(const QString& CatalogSection) const;
    QStringList Keys(const QString& CatalogSection) const;
    QString ReadString(const QString& CatalogSection, const QString& Key) const;
    // The fields of a key's comma-separated list.
    QStringList ReadList(const QString& CatalogSection, const QString& Key) const;

    // Both write the file at once and are false when it could not be written (the file then
    // stays as it was). A file that exists but cannot be read is never written, since it holds
    // catalogues this one never saw: the operator is told and the file stays as it was.
    // WriteLines writes each of Lines ("key=value", split at the first "=") into the section;
    // keys the section holds beyond them stay.
    bool WriteLines(const QString& CatalogSection, const QStringList& Lines);
    bool EraseSection(const QString& CatalogSection);

private:
    // Reloads the file when it changed since the last look, or when it could not be read then.
    void refresh() const;
    // Looks at the file afresh; false, and the operator told, when it exists but cannot be read.
    bool mayWrite();
    // Writes the file and looks at it afresh.
    bool save();

    QString fileName;
    mutable std::unique_ptr<TMemIniFile> ini;
    mutable QDateTime stamp;
    mutable qint64 size = -1;
};

// Open from the module's start-up to its shut-down; null otherwise.
extern std::unique_ptr<TValueCatalog> ValueCatalog;

// Opens DefaultsPath + "/defaults.ini" (a missing file is an empty catalogue).
void OpenValueCatalog();
void CloseValueCatalog();
// Registers the catalogue's start-up and shut-down in the program's module order.
void InstallValueCatalogModule();

// "KAT_" + Name; empty for a blank name.
QString CatalogSectionName(const QString& Name);
// True when the open catalogue's section holds at least one key.
bool CatalogExists(const QString& CatalogSection);
// The "Strings" texts joined with "|".
QString CatalogChoices(const QString& CatalogSection);
// The text at the position of Value in "Values" (case ignored); Value itself when it is not
// listed or "Strings" is shorter.
QString CatalogValueToText(const QString& CatalogSection, const QString& Value);
// The reverse mapping, from "Strings" to "Values".
QString CatalogTextToValue(const QString& CatalogSection, const QString& Text);

// A catalogue list split into its fields: commas separate them, a field between double quotes
// may hold commas, and blanks next to the quotes are dropped. A trailing comma adds no field.
QStringList CatalogFields(const QString& Text);
