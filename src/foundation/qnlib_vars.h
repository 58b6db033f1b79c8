#pragma once

// Registry of named values: every settings value read is registered as SECTION.Key, and the
// start-up registers its folders. Names holding "PATH." are folder macros: "$" followed by the
// part of the name after "PATH." stands for the value in folder settings and file names.

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TVarObject {
public:
    TVarObject(const QVariant& value, bool flag, quint16 tag)
        : Value(value), Flag(flag), Tag(tag) {}

    QVariant Value;
    bool Flag = false;
    quint16 Tag = 0;
};

// Sorted by name ignoring ASCII case, without duplicates; a name keeps the letters of its
// first registration.
class TVariableList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const QString& Names(int Index) const { return FItems[Index].name; }
    TVarObject* Objects(int Index) const { return FItems[Index].object.get(); }
    // Index of Name (ASCII case ignored), -1 when not registered.
    int IndexOf(const QString& Name) const;

    // Adds Name at its sorted place, or returns the entry already registered under it.
    TVarObject* Add(const QString& Name, const QVariant& Value, bool Flag, quint16 Tag,
                    bool& Existed);

private:
    friend bool ExpandPathMacros(QString& Text);

    struct Item {
        QString name;
        std::unique_ptr<TVarObject> object;
        QString token; // "$..." for folder macros, empty otherwise
    };

    // Position where Name is or would be inserted.
    std::size_t lowerBound(const QString& Name) const;

    std::vector<Item> FItems;
};

// Absent until the first registration; released by IniModuleShutdown.
extern std::unique_ptr<TVariableList> VariableList;

// The user record; its profile is "STANDARD" once the settings module has started.
struct TPersonal {
    QString Name;
    QString Fullname;
    QString Profil;
};
extern TPersonal Personal;

// Registers Name; an existing entry takes Value and Tag but keeps its Flag.
void SetVariable(const QString& Name, const QVariant& Value, bool Flag, quint16 Tag);
// Registers Section + "." + Key with Flag set.
void SetSettingVariable(const QString& Section, const QString& Key, const QVariant& Value,
                        quint16 Tag);
// Replaces the "$" tokens of the folder macros in Text (tokens found ignoring case, the rest
// of Text keeps its letters); true when Text changed. A value holding its own token is
// inserted once, not expanded again.
bool ExpandPathMacros(QString& Text);
// Text after ExpandPathMacros.
QString ExpandMacros(const QString& Text);

// The value as it is inserted for a macro: texts as they are, Booleans "True"/"False", numbers
// in decimal with the current decimal separator.
QString variantText(const QVariant& value);
