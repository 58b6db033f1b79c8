/*
 * Keeps named values in a list sorted by ASCII-case-insensitive name, created by the first
 * SetVariable or SetSettingVariable call. Each item holds a macro token precomputed for names
 * containing "PATH.". ExpandPathMacros walks the items in sorted order and replaces each token
 * with the text of the value. Setting an existing name overwrites Value and Tag but keeps the
 * object. Objects sit behind unique_ptr, so their addresses do not move when items are inserted.
 */
#include "qnlib_vars.h"

#include "qnlib_str.h"

std::unique_ptr<TVariableList> VariableList;
TPersonal Personal;

namespace {

const QString MacroMarker = QStringLiteral("PATH.");
constexpr QChar MacroSign = QLatin1Char('$');
constexpr qsizetype MacroTokenMax = 256;

// "$" + the part of the name after its first "PATH.", in capitals; empty for other names.
QString macroToken(const QString& name) {
    // "Dirs.Path.Temp" gives "$TEMP". The name is upper-cased first, so the marker is found in any
    // case, and the token is capped at 256 characters.
    const QString upper = upperAscii(name);
    const qsizetype at = upper.indexOf(MacroMarker);
    if (at < 0)
        return QString();
    return MacroSign + upper.mid(at + MacroMarker.size(), MacroTokenMax);
}

} // namespace

std::size_t TVariableList::lowerBound(const QString& Name) const {
    std::size_t lo = 0;
    std::size_t hi = FItems.size();
    while (lo < hi) {
        // A lower bound under compareTextAscii: the first item whose name is not less than Name,
        // matching the order Add keeps.
        const std::size_t mid = (lo + hi) / 2;
        if (compareTextAscii(FItems[mid].name, Name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int TVariableList::IndexOf(const QString& Name) const {
    const std::size_t at = lowerBound(Name);
    if (at < FItems.size() && compareTextAscii(FItems[at].name, Name) == 0)
        return static_cast<int>(at);
    return -1;
}

TVarObject* TVariableList::Add(const QString& Name, const QVariant& Value, bool Flag, quint16 Tag,
                               bool& Existed) {
    const std::size_t at = lowerBound(Name);
    // Names that differ only in ASCII case are the same variable.
    if (at < FItems.size() && compareTextAscii(FItems[at].name, Name) == 0) {
        Existed = true;
        return FItems[at].object.get();
    }
    Existed = false;
    Item item{Name, std::make_unique<TVarObject>(Value, Flag, Tag), macroToken(Name)};
    // Inserting at the lower bound keeps FItems sorted, which IndexOf and the expansion order
    // need.
    auto it = FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return it->object.get();
}

namespace {

TVarObject* registerVariable(const QString& name, const QVariant& value, bool flag, quint16 tag,
                             bool& existed) {
    if (!VariableList)
        VariableList = std::make_unique<TVariableList>();
    TVarObject* object = VariableList->Add(name, value, flag, tag, existed);
    // Flag is not overwritten for an existing name; SetSettingVariable sets it itself afterwards.
    if (existed) {
        object->Value = value;
        object->Tag = tag;
    }
    return object;
}

} // namespace

void SetVariable(const QString& Name, const QVariant& Value, bool Flag, quint16 Tag) {
    bool existed = false;
    registerVariable(Name, Value, Flag, Tag, existed);
}

void SetSettingVariable(const QString& Section, const QString& Key, const QVariant& Value,
                        quint16 Tag) {
    bool existed = false;
    registerVariable(Section + QLatin1Char('.') + Key, Value, true, Tag, existed)->Flag = true;
}

QString variantText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Floating values go through floatToGeneralText, so 1.5 expands with the current decimal
        // separator.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return floatToGeneralText(value.toDouble());
    default:
        return value.toString();
    }
}

bool ExpandPathMacros(QString& Text) {
    // Text is left untouched, and false returned, when it has no '$' or no variable exists yet.
    if (!Text.contains(MacroSign) || !VariableList)
        return false;
    const QString original = Text;
    // Tokens are applied in the sorted order of the names, so $WINDOWS comes before
    // $WINDOWSTEMP. The letters outside the tokens stay as written: folder names are case
    // sensitive here.
    for (const TVariableList::Item& item : VariableList->FItems) {
        if (item.token.isEmpty())
            continue;
        // ReplaceAllText ignores ASCII case, so "$temp" in Text also matches the token "$TEMP".
        Text = ReplaceAllText(Text, item.token, variantText(item.object->Value));
        // Stops early once no '$' is left to expand.
        if (!Text.contains(MacroSign))
            break;
    }
    return Text != original;
}

QString ExpandMacros(const QString& Text) {
    QString text = Text;
    ExpandPathMacros(text);
    return text;
}
