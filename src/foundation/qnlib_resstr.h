#pragma once

// Resource strings: numbered built-in texts that a language file may replace. The table entries
// are registered by the module that owns the texts; the localisation floor installs the lookup
// that consults the language file.

#include <QString>

#include <functional>

// Registers the built-in text of resource string Number (its optional Name is part of the key
// "Number_Name" that a language file may use). Registering a number twice keeps the first text.
void RegisterResourceString(int Number, const QString& Name, const QString& Text);

// The built-in text of Number and its name; empty when unknown.
QString BuiltInResourceString(int Number);
QString ResourceStringName(int Number);

// Lookup installed by the localisation floor: fills Text and returns true when the language file
// translates Number. An empty function switches translation off.
using ResourceStringLookup = std::function<bool(int Number, QString& Text)>;
void SetResourceStringLookup(ResourceStringLookup lookup);

// The text of Number: the installed lookup's translation when it has one, else the built-in text.
QString LoadResString(int Number);
