/*
 * Maps keys from per-language INI files onto the properties of live Qt objects, so that windows
 * and resource strings follow the chosen language. A single core object, held in an atomic
 * pointer, scans a folder for language files, keeps the current one open and, when the language
 * changes, asks every registered manager to translate. Each manager asks its translators, and each
 * translator hands its parent object back to the core through the manager. The core reads the
 * section named after that object's class and resolves each key as a dotted path through aliases,
 * meta-properties, fonts, columns and child objects, recording every value it replaces. The next
 * translation puts those values back first, and an optional hook answers numbered resource-string
 * lookups from the current file.
 */
#include "bspolyglotun.h"

#include "bsinifile.h"
#include "qnlib_codec.h"
#include "qnlib_resstr.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QQueue>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>

#include <atomic>
#include <cstdlib>
#include <limits>

// ---------------------------------------------------------------------------------------------
// Errors and small routines

EPolyglotError::EPolyglotError(const QString& Message)
    : std::runtime_error(Message.toStdString()) {}

// Gives back the text handed to the constructor by converting what() from its std::string form
// into a QString again.
QString EPolyglotError::Message() const {
    return QString::fromStdString(what());
}

// Returns the whole text when the separator is absent. For example, "Font.Size" gives "Font" and
// "Caption" gives "Caption".
QString CopyBefore(const QString& Separator, const QString& Text) {
    const qsizetype at = Text.indexOf(Separator);
    return at < 0 ? Text : Text.left(at);
}

// Returns an empty string when the separator is absent, so a path without a dot has no rest. For
// example, "Font.Size" gives "Size".
QString CopyAfter(const QString& Separator, const QString& Text) {
    const qsizetype at = Text.indexOf(Separator);
    return at < 0 ? QString() : Text.mid(at + Separator.size());
}

// Cuts the file name at its last dot. For example, "langs/de.lng" gives "de" and "a.b.lng" gives
// "a.b"; a name with no dot gives an empty string.
QString FileNameWithoutExt(const QString& Path) {
    const QString name = QFileInfo(Path).fileName();
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.left(dot);
}

// Searches only the direct children, takes only widgets, and compares names ignoring case,
// returning the first match. A null parent or an empty name gives nullptr.
QObject* FindChildControl(QObject* Parent, const QString& Name) {
    if (!Parent || Name.isEmpty())
        return nullptr;
    for (QObject* child : Parent->children())
        if (child->isWidgetType() && child->objectName().compare(Name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

// Walks the meta-object chain from the object's own class up to the root, comparing each class
// name ignoring case.
bool InheritsFromClassName(const QObject* Object, const QString& ClassName) {
    if (!Object)
        return false;
    for (const QMetaObject* meta = Object->metaObject(); meta; meta = meta->superClass())
        if (ClassName.compare(QLatin1String(meta->className()), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Translating by property path

namespace {

// Splits a list as the language files write it: items separated by commas or blanks; an item
// in single quotes may hold both, and a doubled quote inside stands for one.
QStringList splitDelimited(const QString& text) {
    // Trace: "a, 'b c', 'it''s'" gives ["a", "b c", "it's"], and "a," gives ["a", ""]. A blank is
    // any code from 1 to 32, so a blank also separates unquoted items: "a b" gives ["a", "b"].
    constexpr QChar Delimiter = ',';
    constexpr QChar Quote = '\'';
    QStringList items;
    const qsizetype n = text.size();
    auto isBlank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= ' '; };
    qsizetype p = 0;
    while (p < n && isBlank(text.at(p)))
        ++p;
    while (p < n) {
        QString item;
        // A quoted item runs to the closing quote. If no closing quote is found, it takes the rest
        // of the text.
        if (text.at(p) == Quote) {
            ++p;
            while (p < n) {
                if (text.at(p) == Quote) {
                    if (p + 1 < n && text.at(p + 1) == Quote) {
                        item += Quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text.at(p++);
            }
        } else {
            // An unquoted item stops at the first blank or comma, and it keeps no quotes.
            const qsizetype start = p;
            while (p < n && text.at(p).unicode() > ' ' && text.at(p) != Delimiter)
                ++p;
            item = text.mid(start, p - start);
        }
        items << item;
        while (p < n && isBlank(text.at(p)))
            ++p;
        if (p < n && text.at(p) == Delimiter) {
            // A comma that ends the text adds one empty final item, so "a," yields two items.
            if (p + 1 == n)
                items << QString();
            do
                ++p;
            while (p < n && isBlank(text.at(p)));
        }
    }
    return items;
}

// Holds where the value of one key lives. The key is the whole path, so every segment reached
// during resolution reads the same value.
struct Context {
    TbsINIFile& file;
    QString section;
    QString key;
    // Told of every value a key changed, with the value it had before.
    std::function<void(TChangedProperty)> changed;

    // A missing key reads as an empty string.
    QString raw() const { return file.ReadString(section, key, QString()); }
    // The value is unquoted by DecodeQuotedValue before it reaches a text setter.
    QString text() const { return DecodeQuotedValue(raw()); }
    // Blanks around the number are ignored, and anything that is not a number reads as 0: " 12 "
    // gives 12 and "abc" gives 0.
    qint32 integer() const {
        bool ok = false;
        const qint32 value = raw().trimmed().toInt(&ok);
        return ok ? value : 0;
    }
    // A comma decimal separator is accepted: "1,5" gives 1.5. Anything that does not parse reads
    // as 0.0.
    double number() const {
        bool ok = false;
        const double value = raw().trimmed().replace(',', '.').toDouble(&ok);
        return ok ? value : 0.0;
    }
};

// Chooses which setter of a Property setPropertyValue calls. None means the name is unknown at
// that node, and the key is then dropped.
enum class Kind { None, Integer, Enumeration, Float, String, StringList, Collection, Object };

class Node;

// One property as the language file sees it.
struct Property {
    // Only the setter that matches kind is filled in, and setPropertyValue calls it without
    // checking it first.
    Kind kind = Kind::None;
    // The object the property belongs to, and its value as a whole, so that what a language
    // file set can be put back.
    QObject* owner = nullptr;
    std::function<QVariant()> read;
    std::function<void(const QVariant&)> write;
    std::function<void(qint32)> setInteger;
    std::function<void(const QString&)> setName; // enumeration element
    std::function<void(double)> setFloat;
    std::function<void(const QString&)> setText;
    std::function<void(const QStringList&)> setLines;
    // count and item are used only for Collection; setPropertyValue checks the index against count
    // before calling item.
    std::function<int()> count;
    std::function<std::unique_ptr<Node>(int)> item;
    // Used only for Object; the returned node may be null, and setPropertyValue then does nothing.
    std::function<std::unique_ptr<Node>()> object;
};

// One level of a property path: property resolves a single segment name against what this node
// stands for.
class Node {
public:
    virtual ~Node() = default;
    virtual Property property(const QString& name) = 0;
};

// Compares a name with a Latin-1 literal, ignoring case.
bool same(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// read and write wrap the getter and setter as QVariant, so a change record can read the value
// afterwards and put the old one back.
Property textProperty(QObject* owner, std::function<QString()> get,
                      std::function<void(const QString&)> set) {
    Property p;
    p.kind = Kind::String;
    p.owner = owner;
    p.read = [get] { return QVariant(get()); };
    p.write = [set](const QVariant& v) { set(v.toString()); };
    p.setText = std::move(set);
    return p;
}

// Same as textProperty, for integer values.
Property integerProperty(QObject* owner, std::function<qint32()> get,
                         std::function<void(qint32)> set) {
    Property p;
    p.kind = Kind::Integer;
    p.owner = owner;
    p.read = [get] { return QVariant(get()); };
    p.write = [set](const QVariant& v) { set(v.toInt()); };
    p.setInteger = std::move(set);
    return p;
}

// Stands for the font of one object, reached through a getter and a setter of the whole font.
class FontNode : public Node {
public:
    FontNode(QObject* owner, std::function<QFont()> get, std::function<void(const QFont&)> set)
        : owner(owner), get(std::move(get)), set(std::move(set)) {}

    Property property(const QString& name) override {
        Property p = part(name);
        // A part of the font is put back by putting back the whole font.
        if (p.kind != Kind::None) {
            // The getters from part only return empty or zero. Replacing read and write here makes
            // the change record compare and restore full fonts.
            p.read = [get = get] { return QVariant(get()); };
            p.write = [set = set](const QVariant& v) { set(v.value<QFont>()); };
        }
        return p;
    }

private:
    Property part(const QString& name) {
        // Read, modify, write: copies the font, applies one edit and sets it back, so the other
        // attributes of the font are kept.
        auto change = [get = get, set = set](auto apply) {
            QFont font = get();
            apply(font);
            set(font);
        };
        auto none = [] { return QString(); };
        auto zero = [] { return qint32(0); };
        if (same(name, "Name"))
            return textProperty(owner, none, [change](const QString& family) {
                change([&](QFont& f) { f.setFamily(family); });
            });
        if (same(name, "Size"))
            return integerProperty(owner, zero, [change](qint32 points) {
                // A size of zero or below is ignored. For example, 0 or -8 leaves the font
                // unchanged.
                if (points > 0)
                    change([&](QFont& f) { f.setPointSize(points); });
            });
        if (same(name, "Height"))
            return integerProperty(owner, zero, [change](qint32 height) {
                // A negative height counts by its absolute value, so -13 gives a pixel size of 13.
                // Zero is ignored.
                if (height != 0)
                    change([&](QFont& f) { f.setPixelSize(std::abs(height)); });
            });
        return {};
    }

    QObject* owner;
    std::function<QFont()> get;
    std::function<void(const QFont&)> set;
};

// One column of a table, tree or list view.
class ColumnNode : public Node {
public:
    ColumnNode(QAbstractItemView* view, int index) : view(view), index(index) {}

    Property property(const QString& name) override {
        // The closures outlive this node: they hold the view and the column themselves.
        QAbstractItemView* v = view;
        const int i = index;
        if (same(name, "Caption"))
            return textProperty(
                v, [v, i] { return caption(v, i); },
                [v, i](const QString& text) { setCaption(v, i, text); });
        // Only table and tree views have column widths; other views read 0 and ignore writes.
        if (same(name, "Width"))
            return integerProperty(
                v,
                [v, i] {
                    if (auto* table = qobject_cast<QTableView*>(v))
                        return table->columnWidth(i);
                    if (auto* tree = qobject_cast<QTreeView*>(v))
                        return tree->columnWidth(i);
                    return 0;
                },
                [v, i](qint32 width) {
                    if (auto* table = qobject_cast<QTableView*>(v))
                        table->setColumnWidth(i, width);
                    else if (auto* tree = qobject_cast<QTreeView*>(v))
                        tree->setColumnWidth(i, width);
                });
        return {};
    }

    // Table and tree widgets are asked directly. Other views use their model's column count, and a
    // view with no model has 0 columns.
    static int count(QAbstractItemView* view) {
        if (auto* table = qobject_cast<QTableWidget*>(view))
            return table->columnCount();
        if (auto* tree = qobject_cast<QTreeWidget*>(view))
            return tree->columnCount();
        return view->model() ? view->model()->columnCount() : 0;
    }

private:
    // A table widget may have no header item at that column; it then reads as empty.
    static QString caption(QAbstractItemView* view, int index) {
        if (auto* table = qobject_cast<QTableWidget*>(view)) {
            const QTableWidgetItem* header = table->horizontalHeaderItem(index);
            return header ? header->text() : QString();
        }
        if (auto* tree = qobject_cast<QTreeWidget*>(view))
            return tree->headerItem()->text(index);
        if (view->model())
            return view->model()->headerData(index, Qt::Horizontal).toString();
        return QString();
    }

    // For a table widget, a missing header item is created so the text has an item to live in. For
    // other models, the result depends on setHeaderData.
    static void setCaption(QAbstractItemView* view, int index, const QString& text) {
        if (auto* table = qobject_cast<QTableWidget*>(view)) {
            QTableWidgetItem* header = table->horizontalHeaderItem(index);
            if (!header) {
                header = new QTableWidgetItem;
                table->setHorizontalHeaderItem(index, header);
            }
            header->setText(text);
        } else if (auto* tree = qobject_cast<QTreeWidget*>(view)) {
            tree->headerItem()->setText(index, text);
        } else if (view->model()) {
            view->model()->setHeaderData(index, Qt::Horizontal, text);
        }
    }

    QAbstractItemView* view;
    int index;
};

class ObjectNode : public Node {
public:
    explicit ObjectNode(QObject* object) : object(object) {}

    // Aliases are tried before Qt's own properties, so "Caption" and the size names are never
    // looked up as meta-properties.
    Property property(const QString& name) override {
        Property p = alias(name);
        if (p.kind != Kind::None)
            return p;
        return metaProperty(name);
    }

private:
    // The names language files use for what Qt calls otherwise.
    Property alias(const QString& name) {
        // widget is null for objects that are not widgets, and the position and size aliases below
        // check it.
        auto* widget = qobject_cast<QWidget*>(object);
        if (same(name, "Caption"))
            return caption(widget);
        // Neither a widget nor an action: the name falls through the later checks, which do not
        // match it, and ends in a meta-property search.
        if (same(name, "Hint")) {
            if (widget)
                return textProperty(
                    widget, [widget] { return widget->toolTip(); },
                    [widget](const QString& t) { widget->setToolTip(t); });
            if (auto* action = qobject_cast<QAction*>(object))
                return textProperty(
                    action, [action] { return action->toolTip(); },
                    [action](const QString& t) { action->setToolTip(t); });
        }
        if (same(name, "Items"))
            return items();
        // read and write handle the whole text as one string, so the change record compares texts
        // and not line lists.
        if (same(name, "Lines")) {
            Property p;
            if (auto* plain = qobject_cast<QPlainTextEdit*>(object)) {
                p.setLines = [plain](const QStringList& l) { plain->setPlainText(l.join('\n')); };
                p.read = [plain] { return QVariant(plain->toPlainText()); };
                p.write = [plain](const QVariant& v) { plain->setPlainText(v.toString()); };
            } else if (auto* edit = qobject_cast<QTextEdit*>(object)) {
                p.setLines = [edit](const QStringList& l) { edit->setPlainText(l.join('\n')); };
                p.read = [edit] { return QVariant(edit->toPlainText()); };
                p.write = [edit](const QVariant& v) { edit->setPlainText(v.toString()); };
            }
            // kind is set only when an editor was found; otherwise the result stays None and
            // metaProperty gets a try.
            if (p.setLines) {
                p.kind = Kind::StringList;
                p.owner = object;
            }
            return p;
        }
        // The collection itself has no owner or read, so it records nothing; its column nodes
        // record their own changes.
        if (same(name, "Columns")) {
            auto* view = qobject_cast<QAbstractItemView*>(object);
            if (!view)
                return {};
            Property p;
            p.kind = Kind::Collection;
            p.count = [view] { return ColumnNode::count(view); };
            p.item = [view](int i) { return std::make_unique<ColumnNode>(view, i); };
            return p;
        }
        // Each position or size alias changes one coordinate and keeps the other, through move or
        // resize.
        if (widget && same(name, "Left"))
            return integerProperty(
                widget, [widget] { return widget->x(); },
                [widget](qint32 v) { widget->move(v, widget->y()); });
        if (widget && same(name, "Top"))
            return integerProperty(
                widget, [widget] { return widget->y(); },
                [widget](qint32 v) { widget->move(widget->x(), v); });
        if (widget && same(name, "Width"))
            return integerProperty(
                widget, [widget] { return widget->width(); },
                [widget](qint32 v) { widget->resize(v, widget->height()); });
        if (widget && same(name, "Height"))
            return integerProperty(
                widget, [widget] { return widget->height(); },
                [widget](qint32 v) { widget->resize(widget->width(), v); });
        return {};
    }

    // Actions come first because they are not widgets. The tab-page test runs before the class
    // tests, so a page that is, for example, a group box gets its tab text and not its title.
    Property caption(QWidget* widget) {
        if (auto* action = qobject_cast<QAction*>(object))
            return textProperty(
                action, [action] { return action->text(); },
                [action](const QString& t) { action->setText(t); });
        if (!widget)
            return {};
        // A page of a tab widget shows its caption on its tab.
        if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                return textProperty(
                    widget,
                    [tabs, widget] {
                        // The index is looked up on every call, so a moved tab is still found; a
                        // page no longer in the tabs reads as empty and ignores writes.
                        const int at = tabs->indexOf(widget);
                        return at >= 0 ? tabs->tabText(at) : QString();
                    },
                    [tabs, widget](const QString& t) {
                        const int at = tabs->indexOf(widget);
                        if (at >= 0)
                            tabs->setTabText(at, t);
                    });
        if (auto* box = qobject_cast<QGroupBox*>(widget))
            return textProperty(
                box, [box] { return box->title(); }, [box](const QString& t) { box->setTitle(t); });
        if (auto* label = qobject_cast<QLabel*>(widget))
            return textProperty(
                label, [label] { return label->text(); },
                [label](const QString& t) { label->setText(t); });
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return textProperty(
                button, [button] { return button->text(); },
                [button](const QString& t) { button->setText(t); });
        if (auto* menu = qobject_cast<QMenu*>(widget))
            return textProperty(
                menu, [menu] { return menu->title(); },
                [menu](const QString& t) { menu->setTitle(t); });
        // A top-level widget that matched none of the classes above takes the caption as its
        // window title.
        if (widget->isWindow())
            return textProperty(
                widget, [widget] { return widget->windowTitle(); },
                [widget](const QString& t) { widget->setWindowTitle(t); });
        // Other widgets have no caption alias, so metaProperty may still match a property named
        // "caption".
        return {};
    }

    Property items() {
        Property p;
        if (auto* combo = qobject_cast<QComboBox*>(object)) {
            // Replacing the texts is no choice of the operator: the window's handlers stay quiet.
            p.setLines = [combo](const QStringList& lines) {
                const QSignalBlocker quiet(combo);
                // The current row is put back only if it still exists. For example, row 2 with 3
                // new lines comes back, but row 5 with 3 lines does not; a current of -1 is passed
                // back as -1.
                const int current = combo->currentIndex();
                combo->clear();
                combo->addItems(lines);
                if (current < lines.size())
                    combo->setCurrentIndex(current);
            };
            p.read = [combo] {
                QStringList lines;
                for (int i = 0; i < combo->count(); ++i)
                    lines << combo->itemText(i);
                return QVariant(lines);
            };
        } else if (auto* list = qobject_cast<QListWidget*>(object)) {
            p.setLines = [list](const QStringList& lines) {
                const QSignalBlocker quiet(list);
                const int current = list->currentRow();
                list->clear();
                list->addItems(lines);
                if (current < lines.size())
                    list->setCurrentRow(current);
            };
            p.read = [list] {
                QStringList lines;
                for (int i = 0; i < list->count(); ++i)
                    lines << list->item(i)->text();
                return QVariant(lines);
            };
        }
        if (p.setLines) {
            p.kind = Kind::StringList;
            p.owner = object;
            // write converts the stored QVariant to a string list and runs the same setter, so a
            // restore also stays quiet.
            p.write = [set = p.setLines](const QVariant& v) { set(v.toStringList()); };
        }
        return p;
    }

    // Takes the first writable property whose name matches, ignoring case; read-only properties
    // are passed over.
    Property metaProperty(const QString& name) {
        const QMetaObject* meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty prop = meta->property(i);
            if (!prop.isWritable() || !same(name, prop.name()))
                continue;
            return fromMeta(prop);
        }
        return {};
    }

    // Leaf kinds get read and write on the same meta-property. Object kinds get none, because the
    // nodes under them record their own changes.
    Property fromMeta(const QMetaProperty& prop) {
        Property p = fromMetaType(prop);
        if (p.kind != Kind::None && p.kind != Kind::Object) {
            QObject* target = object;
            p.owner = target;
            p.read = [target, prop] { return prop.read(target); };
            p.write = [target, prop](const QVariant& v) { prop.write(target, v); };
        }
        return p;
    }

    Property fromMetaType(const QMetaProperty& prop) {
        QObject* target = object;
        Property p;
        if (prop.isFlagType())
            return p; // sets are not translated
        if (prop.isEnumType()) {
            p.kind = Kind::Enumeration;
            // Looks the element up by key name, ignoring case and surrounding blanks. An unknown
            // name leaves the property as it was.
            p.setName = [target, prop](const QString& text) {
                const QMetaEnum meta = prop.enumerator();
                for (int k = 0; k < meta.keyCount(); ++k)
                    if (same(text.trimmed(), meta.key(k))) {
                        prop.write(target, meta.value(k));
                        return;
                    }
            };
            return p;
        }
        switch (prop.metaType().id()) {
        case QMetaType::Bool:
            p.kind = Kind::Enumeration;
            // Only "True" or "False" are accepted, ignoring case; any other text leaves the value
            // unchanged.
            p.setName = [target, prop](const QString& text) {
                if (same(text.trimmed(), "True"))
                    prop.write(target, true);
                else if (same(text.trimmed(), "False"))
                    prop.write(target, false);
            };
            return p;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
            p.kind = Kind::Integer;
            // Every integer property is handed a qint32 inside a QVariant, and
            // QMetaProperty::write converts it to the property's own type.
            p.setInteger = [target, prop](qint32 v) { prop.write(target, v); };
            return p;
        case QMetaType::Double:
        case QMetaType::Float:
            p.kind = Kind::Float;
            p.setFloat = [target, prop](double v) { prop.write(target, v); };
            return p;
        case QMetaType::QString:
            p.kind = Kind::String;
            p.setText = [target, prop](const QString& t) { prop.write(target, t); };
            return p;
        case QMetaType::QStringList:
            p.kind = Kind::StringList;
            p.setLines = [target, prop](const QStringList& l) { prop.write(target, l); };
            return p;
        case QMetaType::QFont:
            p.kind = Kind::Object;
            // A font property is reached as a node; its parts are set through a read-modify-write
            // of the whole font via this meta-property.
            p.object = [target, prop]() -> std::unique_ptr<Node> {
                return std::make_unique<FontNode>(
                    target, [target, prop] { return prop.read(target).value<QFont>(); },
                    [target, prop](const QFont& f) { prop.write(target, f); });
            };
            return p;
        default:
            break;
        }
        // A property that holds a QObject pointer becomes a node for the held object, read at the
        // time of use. A null pointer yields no node, and the rest of the path is dropped.
        if (prop.metaType().flags() & QMetaType::PointerToQObject) {
            p.kind = Kind::Object;
            p.object = [target, prop]() -> std::unique_ptr<Node> {
                QObject* held = prop.read(target).value<QObject*>();
                if (!held)
                    return nullptr;
                return std::make_unique<ObjectNode>(held);
            };
        }
        return p;
    }

    QObject* object;
};

// The index n of a collection item written "Items(n)" or "(n)"; -1 when there is none.
int collectionIndex(const QString& segment) {
    // Uses the last '(' in the segment. "Items(3)" has size 8 and '(' at 5, so mid(6, 1) gives
    // "3"; "(x)" and "Items" both give -1.
    const qsizetype open = segment.lastIndexOf('(');
    if (open < 0 || !segment.endsWith(')'))
        return -1;
    bool ok = false;
    const int n = segment.mid(open + 1, segment.size() - open - 2).toInt(&ok);
    return ok ? n : -1;
}

// name is the segment resolved at this node, and rest is the path after it, which collections and
// objects pass further down.
void setPropertyValue(Node& node, const QString& name, const QString& rest, const Context& ctx) {
    Property p = node.property(name);
    // Runs one setter and tells what it changed.
    auto apply = [&](const auto& set) {
        // A change is recorded only when there is a callback and the property has an owner, a read
        // and a write. The value before is read ahead of the setter, and the value after once it
        // has run.
        const bool told = ctx.changed && p.owner && p.read && p.write;
        const QVariant before = told ? p.read() : QVariant();
        set();
        if (told)
            ctx.changed(TChangedProperty{p.owner, p.read, p.write, before, p.read()});
    };
    switch (p.kind) {
    case Kind::Integer:
        apply([&] { p.setInteger(ctx.integer()); });
        break;
    case Kind::Enumeration:
        apply([&] { p.setName(ctx.raw()); });
        break;
    case Kind::Float:
        apply([&] { p.setFloat(ctx.number()); });
        break;
    case Kind::String:
        apply([&] { p.setText(ctx.text()); });
        break;
    case Kind::StringList:
        // Lists are set only through a trailing ".Strings", as in "ComboBox1.Items.Strings"; any
        // other remainder is ignored.
        if (rest.compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0)
            apply([&] { p.setLines(splitDelimited(ctx.raw())); });
        break;
    case Kind::Collection: {
        // Trace "ListView1.Columns.Items(1).Caption": at the list view, name is "Columns" and rest
        // is "Items(1).Caption". The index is 1, and the column node then gets "Caption" with an
        // empty rest.
        const int n = collectionIndex(CopyBefore(".", rest));
        // Negative or out-of-range indices drop the key. A new column node is made for each key.
        if (n < 0 || n >= p.count())
            break;
        const QString remainder = CopyAfter(".", rest);
        std::unique_ptr<Node> item = p.item(n);
        setPropertyValue(*item, CopyBefore(".", remainder), CopyAfter(".", remainder), ctx);
        break;
    }
    case Kind::Object:
        // Trace "Font.Size": the font node gets name "Size" with an empty rest.
        if (std::unique_ptr<Node> held = p.object())
            setPropertyValue(*held, CopyBefore(".", rest), CopyAfter(".", rest), ctx);
        break;
    // Unknown names are dropped without any notice.
    case Kind::None:
        break;
    }
}

// The component a window owns under that name: any of its descendants, nearest first, without
// looking into other windows it holds.
QObject* findOwnedComponent(QObject* owner, const QString& name) {
    // Breadth-first, so the nearest match wins. A child is compared before the window test, so a
    // window can itself match by name, but its contents are never searched.
    QQueue<QObject*> queue;
    queue.enqueue(owner);
    while (!queue.isEmpty()) {
        QObject* current = queue.dequeue();
        for (QObject* child : current->children()) {
            if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return child;
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || !widget->isWindow())
                queue.enqueue(child);
        }
    }
    return nullptr;
}

// Non-widgets and windows own components found at any depth; an ordinary widget resolves names
// only among its direct children.
bool ownsComponents(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    return !widget || widget->isWindow();
}

// For each segment, three steps are tried in order: a property of the current object, then a
// component it owns, then a direct child widget. Trace "Button1.Caption" on a window: "Button1" is
// no property, is found as a component, and "Caption" is then set on the button. A path that
// resolves nowhere is dropped.
void translatePath(QObject* object, const QString& path, const Context& ctx) {
    const QString head = CopyBefore(".", path);
    const QString rest = CopyAfter(".", path);
    // An empty head, as in an empty path, ends the walk.
    if (head.isEmpty())
        return;
    ObjectNode node(object);
    // The property is resolved here only to test the name; setPropertyValue resolves it again and
    // builds new closures.
    if (node.property(head).kind != Kind::None) {
        setPropertyValue(node, head, rest, ctx);
        return;
    }
    if (ownsComponents(object))
        if (QObject* owned = findOwnedComponent(object, head)) {
            translatePath(owned, rest, ctx);
            return;
        }
    if (object->isWidgetType())
        if (QObject* child = FindChildControl(object, head))
            translatePath(child, rest, ctx);
}

} // namespace

// The context's key is the whole path, because the file stores each value under the full dotted
// key. A null object is ignored.
void TranslatePath(QObject* Object, const QString& Path, TbsINIFile& File, const QString& Section,
                   const std::function<void(TChangedProperty)>& Changed) {
    if (!Object)
        return;
    translatePath(Object, Path, Context{File, Section, Path, Changed});
}

// ---------------------------------------------------------------------------------------------
// Resource-string hook

THook::~THook() {
    // Clearing the lookup on destruction keeps the function from being called once this hook is
    // gone.
    Disable();
}

void THook::Enable() {
    if (enabled)
        return;
    // The function looks up the core on every call, so it answers from whichever core exists and
    // returns false when there is none.
    SetResourceStringLookup([](int Number, QString& Text) {
        TbsCorePolyglot* core = TbsCorePolyglot::GetCorePolyglot();
        return core && core->FindResourceString(Number, Text);
    });
    enabled = true;
}

void THook::Disable() {
    if (!enabled)
        return;
    // Passing an empty function clears the installed lookup.
    SetResourceStringLookup({});
    enabled = false;
}

// ---------------------------------------------------------------------------------------------
// Core

namespace {
// Holds the one live core. It is atomic so that construction can claim it with a compare-exchange
// and readers get a consistent pointer.
std::atomic<TbsCorePolyglot*> coreInstance{nullptr};
} // namespace

TbsCorePolyglot* TbsCorePolyglot::GetCorePolyglot() {
    return coreInstance.load();
}

TbsCorePolyglot::TbsCorePolyglot() {
    TbsCorePolyglot* expected = nullptr;
    // Only the first core claims the slot; a second constructor throws, and the first stays
    // registered.
    if (!coreInstance.compare_exchange_strong(expected, this))
        throw EPolyglotError(QString::fromUtf8(SingleInstanceText));
}

TbsCorePolyglot::~TbsCorePolyglot() {
    {
        // Takes ManagerLock before DataLock, the same order TranslateAll follows when its managers
        // reach TranslateComponent.
        std::lock_guard managers(ManagerLock);
        std::lock_guard data(DataLock);
        LangFile.reset(); // written back when modified
        Languages.clear();
        Managers.clear();
        BuiltIns.clear();
    }
    hook.Disable();
    // Cleared last, so later calls of GetCorePolyglot, including the destroyed handlers and the
    // hook's lookup, find no core from here on.
    coreInstance.store(nullptr);
}

void TbsCorePolyglot::SetLangsDir(const QString& Folder) {
    // An empty folder always rescans, here the working folder, while a non-empty one rescans only
    // when it differs. A trailing slash is added, so "langs" becomes "langs/".
    bool changed = false;
    QString oldLanguage;
    {
        std::lock_guard data(DataLock);
        // The language is saved first because ScanLanguages clears it. InitLanguage then runs
        // outside the lock, since it may end in TranslateAll, which takes ManagerLock.
        oldLanguage = CurrentLangValue;
        if (Folder.isEmpty()) {
            LangsDirValue.clear();
            ScanLanguages();
            changed = true;
        } else {
            QString folder = Folder;
            if (!folder.endsWith('/'))
                folder += '/';
            // Folder names differ by letter case on this file system.
            if (folder != LangsDirValue) {
                LangsDirValue = folder;
                ScanLanguages();
                changed = true;
            }
        }
    }
    if (changed)
        InitLanguage(oldLanguage);
}

void TbsCorePolyglot::ScanLanguages() {
    std::lock_guard data(DataLock);
    // Clearing the current language makes the next SetCurrentLang a change, even for the same
    // name, so the file is reopened from the new folder.
    CurrentLangValue.clear();
    Languages.clear();
    QDir dir(LangsDirValue.isEmpty() ? QStringLiteral(".") : LangsDirValue);
    // Hidden and system files are listed too, sorted by name ignoring case. An empty folder value
    // means the working folder, matching the relative path that LoadLanguageFile then builds.
    const QStringList files =
        dir.entryList({QStringLiteral("*") + LanguageFileExtension},
                      QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files)
        Languages << FileNameWithoutExt(file);
}

// If the requested language did not take, because it is empty or not listed, the first listed
// language is used. For example, "German" with the list [English, French] ends as "English".
void TbsCorePolyglot::InitLanguage(const QString& Language) {
    SetCurrentLang(Language);
    std::unique_lock data(DataLock);
    if (CurrentLangValue.isEmpty() && !Languages.isEmpty()) {
        const QString first = Languages.first();
        // The lock is released before the fallback because SetCurrentLang translates every window.
        data.unlock();
        SetCurrentLang(first);
    }
}

void TbsCorePolyglot::SetCurrentLang(const QString& Language) {
    bool changed = false;
    {
        std::lock_guard data(DataLock);
        // Only an empty name, meaning no language, or a name found in the list ignoring case is
        // accepted. It is kept as given, so "english" after "English" counts as a change and
        // reloads.
        if (Language != CurrentLangValue &&
            (Language.isEmpty() || Languages.contains(Language, Qt::CaseInsensitive))) {
            CurrentLangValue = Language;
            LoadLanguageFile();
            changed = true;
        }
    }
    // Translation runs after DataLock is released, keeping the lock order of ManagerLock before
    // DataLock.
    if (changed)
        TranslateAll();
}

void TbsCorePolyglot::LoadLanguageFile() {
    std::lock_guard data(DataLock);
    // The old file is dropped first, so with no language, or with a listed name whose file is no
    // longer a regular file, no file stays open.
    LangFile.reset();
    if (CurrentLangValue.isEmpty())
        return;
    // The file is named as the folder listing spelled it.
    QString name = CurrentLangValue;
    for (const QString& listed : std::as_const(Languages))
        if (listed.compare(name, Qt::CaseInsensitive) == 0) {
            name = listed;
            break;
        }
    const QString fileName = LangsDirValue + name + LanguageFileExtension;
    if (QFileInfo(fileName).isFile())
        LangFile = std::make_unique<TbsINIFile>(fileName);
}

QString TbsCorePolyglot::ReadString(const QString& Section, const QString& Key,
                                    const QString& Default) {
    std::lock_guard data(DataLock);
    // With no file, Default comes back as given. With a file, a missing key yields Default, which
    // then also passes through DecodeQuotedValue.
    if (!LangFile)
        return Default;
    return DecodeQuotedValue(LangFile->ReadString(Section, Key, Default));
}

void TbsCorePolyglot::WriteString(const QString& Section, const QString& Key,
                                  const QString& Value) {
    std::lock_guard data(DataLock);
    // The value is stored as given, without quoting, and it is dropped when no file is open.
    if (LangFile)
        LangFile->WriteString(Section, Key, Value);
}

// The section is the C++ class name from the meta-object; for example, a window of class
// MainWindow reads [MainWindow]. Restoring happens even when there is no file or no section, so
// the window falls back to its own texts.
void TbsCorePolyglot::TranslateComponent(QObject* Component) {
    if (!Component)
        return;
    std::lock_guard data(DataLock);
    // The window first gets back what the last language file gave it, so a file without its
    // section shows the window's own texts.
    RestoreBuiltIns(Component);
    if (!LangFile)
        return;
    const QString section = QString::fromLatin1(Component->metaObject()->className());
    if (!LangFile->SectionExists(section))
        return;
    std::vector<TChangedProperty> changed;
    for (const QString& key : LangFile->ReadSection(section))
        TranslatePath(Component, key, *LangFile, section, [&changed](TChangedProperty Change) {
            changed.push_back(std::move(Change));
        });
    if (changed.empty())
        return;
    // The window's record goes with the window; one connection per window and core is enough.
    const bool known = BuiltIns.contains(Component);
    // The new record replaces the one that RestoreBuiltIns has just emptied.
    BuiltIns[Component] = std::move(changed);
    if (!known)
        QObject::connect(Component, &QObject::destroyed, [Component] {
            if (TbsCorePolyglot* core = GetCorePolyglot()) {
                std::lock_guard data(core->DataLock);
                core->BuiltIns.remove(Component);
            }
        });
}

void TbsCorePolyglot::RestoreBuiltIns(QObject* Component) {
    // Called while TranslateComponent holds DataLock.
    const auto found = BuiltIns.find(Component);
    if (found == BuiltIns.end())
        return;
    // The entry stays, empty, as long as the window does.
    std::vector<TChangedProperty> changes;
    changes.swap(found.value());
    // Last change first, so two keys on one property end at the value before the first. A value
    // the program has set since stays as it is.
    for (auto change = changes.rbegin(); change != changes.rend(); ++change)
        if (change->Owner && change->Read() == change->After)
            change->Write(change->Before);
}

void TbsCorePolyglot::TranslateAll() {
    std::lock_guard managers(ManagerLock);
    // The loop runs over a copy of the list, taken while ManagerLock is held.
    const QList<TbsPolyglotManager*> list = Managers;
    for (TbsPolyglotManager* manager : list)
        manager->TranslateAll();
}

void TbsCorePolyglot::RegisterManager(TbsPolyglotManager* Manager) {
    std::lock_guard managers(ManagerLock);
    // A manager registered twice appears once.
    if (!Managers.contains(Manager))
        Managers << Manager;
}

void TbsCorePolyglot::UnregisterManager(TbsPolyglotManager* Manager) {
    std::lock_guard managers(ManagerLock);
    Managers.removeAll(Manager);
}

// Scans the keys of the resource-string section in file order, and the first key whose part before
// '_' equals the number, once trimmed, wins. For example, "1024_Caption" matches 1024. Text is
// left untouched when nothing matches or no file is open.
bool TbsCorePolyglot::FindResourceString(int Number, QString& Text) {
    std::lock_guard data(DataLock);
    if (!LangFile)
        return false;
    const QString section = QString::fromLatin1(ResourceStringsSection);
    const QString number = QString::number(Number);
    for (const QString& key : LangFile->ReadSection(section))
        if (CopyBefore("_", key).trimmed() == number) {
            Text = DecodeQuotedValue(LangFile->ReadString(section, key, QString()));
            return true;
        }
    return false;
}

QString TbsCorePolyglot::CurrentLang() {
    std::lock_guard data(DataLock);
    return CurrentLangValue;
}

QString TbsCorePolyglot::LangsDir() {
    std::lock_guard data(DataLock);
    return LangsDirValue;
}

int TbsCorePolyglot::LanguagesCount() {
    std::lock_guard data(DataLock);
    return int(Languages.size());
}

QString TbsCorePolyglot::Language(int Index) {
    std::lock_guard data(DataLock);
    // An index out of range gives an empty string.
    return Index >= 0 && Index < Languages.size() ? Languages.at(Index) : QString();
}

QString TbsCorePolyglot::LangFileName() {
    std::lock_guard data(DataLock);
    return LangFile ? LangFile->FileName() : QString();
}

// ---------------------------------------------------------------------------------------------
// Manager

namespace {

// Throws when no core exists. coreForWriting differs only in the message it throws.
TbsCorePolyglot& coreForReading() {
    TbsCorePolyglot* core = TbsCorePolyglot::GetCorePolyglot();
    if (!core)
        throw EPolyglotError(QString::fromUtf8(CoreNotAssignedText));
    return *core;
}

TbsCorePolyglot& coreForWriting() {
    TbsCorePolyglot* core = TbsCorePolyglot::GetCorePolyglot();
    if (!core)
        throw EPolyglotError(QString::fromUtf8(CoreNotAssignedWriteText));
    return *core;
}

} // namespace

// Registers only if a core exists now; a manager made before the core is not told about language
// changes.
TbsPolyglotManager::TbsPolyglotManager(QObject* Owner) : QObject(Owner) {
    if (TbsCorePolyglot* core = TbsCorePolyglot::GetCorePolyglot())
        core->RegisterManager(this);
}

TbsPolyglotManager::~TbsPolyglotManager() {
    // Works on a copy, because SetManager(nullptr) calls UnregisterTranslator, which removes from
    // translators during the loop.
    const QList<TbsPolyglotTranslator*> list = translators;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        (*it)->SetManager(nullptr);
    if (TbsCorePolyglot* core = TbsCorePolyglot::GetCorePolyglot())
        core->UnregisterManager(this);
}

QString TbsPolyglotManager::LangsDir() const {
    return coreForReading().LangsDir();
}

void TbsPolyglotManager::SetLangsDir(const QString& Folder) {
    // Throws when there is no core. The LangsDirChanging callback sees the current and proposed
    // folders and can veto by setting cancel.
    TbsCorePolyglot& core = coreForWriting();
    bool cancel = false;
    if (LangsDirChanging)
        LangsDirChanging(this, core.LangsDir(), Folder, cancel);
    if (!cancel)
        core.SetLangsDir(Folder);
}

QString TbsPolyglotManager::CurrentLang() const {
    return coreForReading().CurrentLang();
}

void TbsPolyglotManager::SetCurrentLang(const QString& Language) {
    // As with SetLangsDir, CurrentLangChanging can veto the change before the core sees it.
    TbsCorePolyglot& core = coreForWriting();
    bool cancel = false;
    if (CurrentLangChanging)
        CurrentLangChanging(this, core.CurrentLang(), Language, cancel);
    if (!cancel)
        core.SetCurrentLang(Language);
}

bool TbsPolyglotManager::TranslateResourceStrings() const {
    // Throws when there is no core, while the setter below does nothing in that case.
    return coreForReading().Hook().Enabled();
}

void TbsPolyglotManager::SetTranslateResourceStrings(bool On) {
    TbsCorePolyglot* core = TbsCorePolyglot::GetCorePolyglot();
    if (!core)
        return;
    if (On)
        core->Hook().Enable();
    else
        core->Hook().Disable();
}

QString TbsPolyglotManager::ReadString(const QString& Section, const QString& Key,
                                       const QString& Default) const {
    return coreForReading().ReadString(Section, Key, Default);
}

void TbsPolyglotManager::WriteString(const QString& Section, const QString& Key,
                                     const QString& Value) {
    coreForReading().WriteString(Section, Key, Value);
}

int TbsPolyglotManager::LanguagesCount() const {
    return coreForReading().LanguagesCount();
}

QString TbsPolyglotManager::Languages(int Index) const {
    return coreForReading().Language(Index);
}

// Without a core, nothing is translated.
void TbsPolyglotManager::TranslateForm(QObject* Owner) {
    if (TbsCorePolyglot* core = TbsCorePolyglot::GetCorePolyglot())
        core->TranslateComponent(Owner);
}

// Data modules, frames and the form kind below all share the same path through the core.
void TbsPolyglotManager::TranslateDataModule(QObject* Owner) {
    TranslateForm(Owner);
}

void TbsPolyglotManager::TranslateFrame(QObject* Owner) {
    TranslateForm(Owner);
}

void TbsPolyglotManager::TranslateIWForm(QObject* Owner) {
    TranslateForm(Owner);
}

void TbsPolyglotManager::TranslateAll() {
    if (BeforeAllTranslate)
        BeforeAllTranslate(this);
    // The loop runs over a copy, so registrations changed by a translator during the loop do not
    // disturb it.
    const QList<TbsPolyglotTranslator*> list = translators;
    for (TbsPolyglotTranslator* translator : list)
        translator->Translate();
    if (AfterAllTranslate)
        AfterAllTranslate(this);
}

void TbsPolyglotManager::RegisterTranslator(TbsPolyglotTranslator* Translator) {
    // Null translators and translators already registered are ignored.
    if (Translator && !translators.contains(Translator))
        translators << Translator;
}

void TbsPolyglotManager::UnregisterTranslator(TbsPolyglotTranslator* Translator) {
    translators.removeAll(Translator);
}

// ---------------------------------------------------------------------------------------------
// Translator

namespace {
// Matched against every class in the owner's meta-object chain, ignoring case.
constexpr const char* IWFormClassName = "TIWForm";
} // namespace

TbsPolyglotTranslator::TbsPolyglotTranslator(QObject* Owner) : QObject(Owner) {}

TbsPolyglotTranslator::~TbsPolyglotTranslator() {
    if (manager)
        manager->UnregisterTranslator(this);
}

// The old manager is always left first, so setting the same manager again moves this translator to
// the end of its list.
void TbsPolyglotTranslator::SetManager(TbsPolyglotManager* Value) {
    if (manager)
        manager->UnregisterTranslator(this);
    manager = Value;
    if (manager)
        manager->RegisterTranslator(this);
}

// Translates at once, with the current language.
void TbsPolyglotTranslator::Loaded() {
    Translate();
}

// The parent is the object translated: a window goes to TranslateForm, a non-widget to
// TranslateDataModule, a widget inheriting the TIWForm class to TranslateIWForm, and any other
// widget to TranslateFrame. The before and after callbacks run even when there is no parent or no
// manager.
void TbsPolyglotTranslator::Translate() {
    if (BeforeTranslate)
        BeforeTranslate(this);
    QObject* owner = parent();
    if (owner && manager) {
        auto* widget = qobject_cast<QWidget*>(owner);
        if (widget && widget->isWindow())
            manager->TranslateForm(owner);
        else if (!widget)
            manager->TranslateDataModule(owner);
        else if (InheritsFromClassName(owner, QLatin1String(IWFormClassName)))
            manager->TranslateIWForm(owner);
        else
            manager->TranslateFrame(owner);
    }
    if (AfterTranslate)
        AfterTranslate(this);
}
