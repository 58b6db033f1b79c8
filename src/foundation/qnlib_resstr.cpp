/*
 * Keeps numbered built-in texts in a static hash, plus an optional translation callback.
 * LoadResString asks the callback first and falls back to the hash. An unknown number gives the
 * empty text of a default Entry.
 */
#include "qnlib_resstr.h"

#include <QHash>

namespace {

struct Entry {
    QString name;
    QString text;
};

QHash<int, Entry>& table() {
    static QHash<int, Entry> entries;
    return entries;
}

ResourceStringLookup& lookupSlot() {
    static ResourceStringLookup lookup;
    return lookup;
}

} // namespace

void RegisterResourceString(int Number, const QString& Name, const QString& Text) {
    // The first registration wins; a plain QHash::insert would overwrite it.
    if (!table().contains(Number))
        table().insert(Number, Entry{Name, Text});
}

QString BuiltInResourceString(int Number) {
    return table().value(Number).text;
}

QString ResourceStringName(int Number) {
    return table().value(Number).name;
}

void SetResourceStringLookup(ResourceStringLookup lookup) {
    lookupSlot() = std::move(lookup);
}

QString LoadResString(int Number) {
    QString text;
    if (lookupSlot() && lookupSlot()(Number, text))
        return text;
    return BuiltInResourceString(Number);
}
