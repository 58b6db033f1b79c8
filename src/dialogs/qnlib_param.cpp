/*
 * A dialog that edits ini-style lines as a tree: BuildParamTree turns Lines into section nodes
 * with their key=value children, and TreeLines turns the tree back into lines. Each parameter node
 * picks its kind of editor with ChooseParamLink: a folder, a catalogue list, a number, a toggle or
 * plain text. On OK, done first commits any open editor. ReloadFromFile then merges the window's
 * edits into the file as it is now, using MergeEditedLines against BaseLines. StoreParamTree
 * follows, and the caller's Commit writes the result; when Commit fails, the dialog stays open.
 * The entry points fill Lines and BaseLines and set the Reload and Commit callbacks before exec.
 */
#include "qnlib_param.h"

#include "dialog_pictures.h"
#include "qninit.h"
#include "qnlib_eingabe.h"
#include "qnlib_ini.h"
#include "qnlib_msg.h"
#include "qnlib_param_editors.h"
#include "qnlib_str.h"
#include "qnlib_translator.h"
#include "qnlib_valuecatalog.h"
#include "windowscreens.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The dialog's starting size; screenRect also returns a rectangle of this size when no screen is
// found.
constexpr int DesignWidth = 522;
constexpr int DesignHeight = 423;
constexpr int ControlGap = 2;
constexpr int ScreenBottomMargin = 10;

const QString EditorCaption = QStringLiteral("Velmarck.ini");
const QString BoundsSection = QStringLiteral("FoParams");
const QString BoundsKey = QStringLiteral("Bounds");
const QString IniFileFilter = QStringLiteral("INI (*.ini *.INI);;* (*)");

const QString KeyValueGap = QStringLiteral("  : ");
// Shown for an empty value; TreeLines writes a value that is exactly "?" back as empty.
const QString EmptyParam = QStringLiteral("?");
const QString LineBreak = QStringLiteral("\r\n");
constexpr QChar SectionOpen = QLatin1Char('[');
constexpr QChar SectionClose = QLatin1Char(']');
constexpr QChar KeySeparator = QLatin1Char('=');

// Searched for in the upper-cased "key=value" text, so a key such as "LOGPATH" makes the node a
// folder whatever its value.
const std::array<const char*, 3> FolderWords = {"PATH", "DATABASE", "PFAD"};
// Each is compared with the whole value, ignoring letter case.
const std::array<const char*, 6> ToggleWords = {"JA", "NEIN", "TRUE", "FALSE", "YES", "NO"};

const QString NewVariablePrompt = QStringLiteral("Variablenname:");
const QString NewVariableDefault = QStringLiteral("NeueVariable");
const char* const UnstorableVariableName =
    "Dieser Variablenname kann nicht gespeichert werden: der Name darf nicht leer sein, kein "
    "\"=\" und keinen Zeilenumbruch enthalten und nicht mit \"[\" oder \";\" beginnen";
const QString NewSectionPrompt = QStringLiteral("Sectionname :");
const QString NewSectionDefault = QStringLiteral("NeueSection");
const char* const DeleteQuestion = "Eintrag wirklich löschen?";
const char* const CatalogCaption = "Katalog bearbeiten";

// TRect's Right and Bottom lie outside the rectangle, while QRect's corner points lie inside it.
// For example, Left 10 and Right 20 give a QRect from 10 to 19, which is 10 wide; toTRect turns it
// back into 10 and 20.
QRect toQRect(const TRect& r) {
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

TRect toTRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The file takes the edited lines and is written; when it cannot be, it keeps what it held and
// the operator's edits stay in the window. The save tells the operator why, at every OK.
bool writeEditedLines(TMemIniFile& ini, const QStringList& lines) {
    // The lines held before are kept so that a failed UpdateFile can put the store back as it was.
    const QStringList before = ini.GetStrings();
    ini.SetStrings(lines);
    ForgetSaveFailure(ini.FileName());
    if (ini.UpdateFile())
        return true;
    ini.SetStrings(before);
    return false;
}

bool isSettingsFile(const QString& fileName) {
    // canonicalFilePath is empty for a file that does not exist, so a missing file never counts as
    // the settings file; paths are compared after links and relative parts are resolved.
    const QString file = QFileInfo(fileName).canonicalFilePath();
    return !file.isEmpty() && file == QFileInfo(IniFileName).canonicalFilePath();
}

QRect screenRect(const QWidget* widget) {
    const QScreen* screen =
        widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, DesignWidth, DesignHeight);
}

// The settings store, or nothing when it cannot be loaded.
std::optional<QStringList> settingsLines() {
    // OpenSettings may load the store again; a null IniFile afterwards means no lines are
    // returned.
    OpenSettings();
    if (!IniFile)
        return std::nullopt;
    return IniFile->GetStrings();
}

// ---- merging one window's edits into the file as it is now ----

// Marks a line without a key, kept whole, and the lines before the first section: neither can be
// mistaken for a name of the file.
constexpr QChar OpaqueMark = QChar(0x1F);
// Joins the parts of an identity. For example, the second key "Path" in the first "[Main]" gets
// the parts MAIN, 0, PATH and 1.
constexpr QChar IdSeparator = QChar(0x1D);

struct MergeEntry {
    QString key; // the whole line for a line without a key
    QString value;
    bool opaque = false;
    // Entries are only marked removed, never erased, so the indices kept in MergeLines::entryAt
    // stay valid.
    bool removed = false;
    QString id; // section, name and copy; set when indexed
};

struct MergeSection {
    QString name;
    bool header = true; // false for the lines before the first section
    bool removed = false;
    std::vector<MergeEntry> entries;
    QString id;                 // name and copy; set when indexed
    // Keyed by the upper-cased name, or by OpaqueMark plus the whole line for a line without a
    // key.
    QHash<QString, int> copies; // of each key name so far
};

// Lines read as the tree reads them, with an identity for every section and key that holds
// across letter case and counts the copies of a name written twice.
struct MergeLines {
    std::vector<MergeSection> sections;
    // Counts the sections of each upper-cased name, so "[a]" and "[A]" become copies 0 and 1 of
    // the same name.
    QHash<QString, int> sectionCopies;
    QHash<QString, int> sectionAt;
    // Maps an entry's id to its section index and entry index.
    QHash<QString, std::pair<int, int>> entryAt;

    // Index 0 is always the headerless section that holds the lines before the first header. Lines
    // are trimmed, and empty ones are skipped.
    explicit MergeLines(const QStringList& lines) {
        int section = addSection(QString(), false);
        for (const QString& raw : lines) {
            const QString line = trimText(raw);
            if (line.isEmpty())
                continue;
            if (line.front() == SectionOpen) {
                // The first and last characters are dropped, as BuildParamTree does.
                section = addSection(line.mid(1, line.size() - 2), true);
                continue;
            }
            const qsizetype at = line.indexOf(KeySeparator);
            // No "=" gives -1 and a leading "=" gives 0; both lines are kept whole as opaque
            // entries.
            if (at < 1)
                addEntry(section, {line, QString(), true, false, QString()});
            else
                addEntry(section, {trimText(line.left(at)), trimText(line.mid(at + 1)), false,
                                   false, QString()});
        }
    }

    int addSection(const QString& name, bool header) {
        // The headerless section's name is OpaqueMark, so it never shares an id with a real
        // section.
        const QString key = header ? upperAscii(name) : QString(OpaqueMark);
        MergeSection section{name, header, false, {}, QString(), {}};
        section.id = key + IdSeparator + QString::number(sectionCopies[key]++);
        sections.push_back(std::move(section));
        const int index = static_cast<int>(sections.size()) - 1;
        sectionAt.insert(sections.back().id, index);
        return index;
    }

    void addEntry(int index, MergeEntry entry) {
        MergeSection& section = sections[static_cast<size_t>(index)];
        // A keyless line is matched by its whole text, so two identical such lines count as copies
        // 0 and 1.
        const QString name = entry.opaque ? OpaqueMark + entry.key : upperAscii(entry.key);
        entry.id =
            section.id + IdSeparator + name + IdSeparator + QString::number(section.copies[name]++);
        // entryAt must be filled before the push_back, while entries.size() is still the new
        // entry's index.
        entryAt.insert(entry.id, {index, static_cast<int>(section.entries.size())});
        section.entries.push_back(std::move(entry));
    }

    const MergeEntry* find(const QString& id) const {
        const auto it = entryAt.constFind(id);
        if (it == entryAt.cend())
            return nullptr;
        return &sections[static_cast<size_t>(it->first)].entries[static_cast<size_t>(it->second)];
    }
    MergeEntry* find(const QString& id) {
        return const_cast<MergeEntry*>(std::as_const(*this).find(id));
    }

    // Builds the text again. A removed section drops together with all its entries, and the
    // headerless section writes no header.
    QStringList lines() const {
        QStringList out;
        for (const MergeSection& s : sections) {
            if (s.removed)
                continue;
            if (s.header)
                out.append(SectionOpen + s.name + SectionClose);
            for (const MergeEntry& e : s.entries) {
                if (!e.removed)
                    out.append(e.opaque ? e.key : e.key + KeySeparator + e.value);
            }
        }
        return out;
    }
};

} // namespace

// A three-way merge. Base is what the window loaded, Edited is the tree now, and Current is the
// file now. Only what the operator changed is applied to Current. For example, with base A=1 and
// current A=2, an edited A=1 keeps 2, while an edited A=3 writes 3.
QStringList MergeEditedLines(const QStringList& Base, const QStringList& Edited,
                             const QStringList& Current) {
    const MergeLines base(Base);
    const MergeLines edited(Edited);
    MergeLines merged(Current);
    for (const MergeSection& section : edited.sections) {
        int target = merged.sectionAt.value(section.id, -1);
        const auto ensureSection = [&] {
            if (target < 0)
                target = merged.addSection(section.name, section.header);
            merged.sections[static_cast<size_t>(target)].removed = false;
        };
        for (const MergeEntry& entry : section.entries) {
            // No match in Base means the window added the entry; an equal value means the operator
            // left it alone, so Current's value stands.
            const MergeEntry* was = base.find(entry.id);
            if (was && was->value == entry.value)
                continue;
            // A section missing from Current is appended at its end.
            ensureSection();
            if (MergeEntry* now = merged.find(entry.id)) {
                // Also takes the edited key's letter case.
                now->key = entry.key;
                now->value = entry.value;
                now->removed = false;
            } else {
                // addEntry gives the entry an id that counts copies within the merged section.
                merged.addEntry(target, entry);
            }
        }
        // A section that the operator added is written even when it has no keys.
        if (!base.sectionAt.contains(section.id))
            ensureSection();
    }
    // Deleted here: the keys this window showed; a section goes when nothing else is left in it.
    for (auto it = base.entryAt.cbegin(); it != base.entryAt.cend(); ++it) {
        if (edited.entryAt.contains(it.key()))
            continue;
        if (MergeEntry* now = merged.find(it.key()))
            now->removed = true;
    }
    for (auto it = base.sectionAt.cbegin(); it != base.sectionAt.cend(); ++it) {
        if (edited.sectionAt.contains(it.key()))
            continue;
        const int at = merged.sectionAt.value(it.key(), -1);
        if (at < 0)
            continue;
        MergeSection& now = merged.sections[static_cast<size_t>(at)];
        // all_of is true for a section with no entries, so an empty section that the operator
        // deleted goes too. The headerless section is never dropped.
        if (now.header && std::all_of(now.entries.cbegin(), now.entries.cend(),
                                      [](const MergeEntry& e) { return e.removed; }))
            now.removed = true;
    }
    return merged.lines();
}

bool IsStorableKeyName(const QString& Name) {
    return !trimText(Name).isEmpty() && TMemIniFile::storableKey(Name);
}

// Only signs and digits, in any order, so "1-2" passes. Empty text returns true, which is why
// ChooseParamLink tests for empty first.
bool IsNumberText(const QString& Text) {
    for (const QChar c : Text) {
        if (c != QLatin1Char('+') && c != QLatin1Char('-') && !IsDigit(c))
            return false;
    }
    return true;
}

// The order of the tests decides ties. For example, key "LogPath" with value "5" becomes Dir, not
// Spin. CatalogSection is filled only when List is chosen.
TParamLink ChooseParamLink(const QString& Section, const QString& Key, const QString& Value,
                           QString* CatalogSection) {
    if (CatalogSection)
        CatalogSection->clear();
    const QString line = upperAscii(Key + KeySeparator + Value);
    for (const char* word : FolderWords) {
        if (line.contains(QLatin1String(word)))
            return TParamLink::Dir;
    }
    if (ValueCatalog) {
        const QString catalog = ValueCatalog->SectionFor(Section, Key);
        if (!catalog.isEmpty()) {
            if (CatalogSection)
                *CatalogSection = catalog;
            return TParamLink::List;
        }
    }
    // An empty value counts as "?", which is no number.
    if (!Value.isEmpty() && IsNumberText(Value))
        return TParamLink::Spin;
    for (const char* word : ToggleWords) {
        if (sameTextAscii(Value, QString::fromLatin1(word)))
            return TParamLink::Toggle;
    }
    return TParamLink::Edit;
}

// ---- nodes ----

TParamNode::TParamNode(bool IsSection, const QString& Name, const QString& Value)
    : QTreeWidgetItem(IsSection ? ParamSectionType : ParamParameterType), section(IsSection),
      name(Name), value(Value) {
    // Sections cannot be edited in place; parameters can.
    setFlags(section ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                     : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
}

TParamNode* TParamNode::Section(const QString& Name) {
    auto* node = new TParamNode(true, Name, QString());
    node->setIcon(0, SectionPicture());
    node->updateText();
    return node;
}

TParamNode* TParamNode::Parameter(const QString& SectionName, const QString& Key,
                                  const QString& Value) {
    auto* node = new TParamNode(false, Key, Value);
    // The node has no parent yet, so its section name is remembered; ChooseLink needs it for the
    // catalogue lookup.
    node->parentSection = SectionName;
    node->ChooseLink();
    return node;
}

QString TParamNode::NodeKey() const {
    return trimText(name);
}

QString TParamNode::SectionName() const {
    const auto* owner = dynamic_cast<const TParamNode*>(parent());
    // A top-level parameter has no parent and returns the remembered name, which is empty before
    // the first section.
    return owner ? owner->Name() : parentSection;
}

QString TParamNode::ShownValue() const {
    const QString shown =
        link == TParamLink::List ? CatalogValueToText(catalogSection, value) : value;
    return shown.isEmpty() ? EmptyParam : shown;
}

void TParamNode::SetValue(const QString& Value) {
    value = Value;
    updateText();
}

// Once PlainEdit is chosen it stays, through refreshLinks as well.
void TParamNode::ChooseLink() {
    if (section || link == TParamLink::PlainEdit)
        return;
    link = ChooseParamLink(SectionName(), name, value, &catalogSection);
    updateText();
}

void TParamNode::SetPlainEdit() {
    if (section)
        return;
    link = TParamLink::PlainEdit;
    catalogSection.clear();
    updateText();
}

void TParamNode::updateText() {
    // Parameters show "name  : value", and the value and link kind are also stored on the item.
    setText(0, section ? name : name + KeyValueGap + ShownValue());
    setData(0, ParamValueRole, section ? QString() : ShownValue());
    setData(0, ParamLinkRole, static_cast<int>(link));
    // The value hint: the whole value, which the tree cuts to its width.
    setData(0, Qt::ToolTipRole, section ? QString() : ShownValue());
}

// Parameters come before sections. Names are then compared trimmed and ignoring case, and ties
// fall to exact comparison, so "ABC" sorts before "abc".
bool TParamNode::operator<(const QTreeWidgetItem& other) const {
    const auto* node = dynamic_cast<const TParamNode*>(&other);
    if (!node)
        return QTreeWidgetItem::operator<(other);
    // Lines before the first section stay before it.
    if (section != node->section)
        return !section;
    const int byName = compareTextAscii(trimText(name), trimText(node->name));
    if (byName != 0)
        return byName < 0;
    return name < node->name;
}

// ---- window ----

TFoParams::TFoParams(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FoParams"));
    resize(DesignWidth, DesignHeight);
    // The dialog blocks input to the other windows while it shows.
    setModal(true);

    auto* toolbar = new QWidget(this);
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    const auto makeButton = [toolbar](const char* objectName, const QIcon& icon,
                                      const QString& hint) {
        auto* button = new QToolButton(toolbar);
        button->setObjectName(QLatin1String(objectName));
        button->setIcon(icon);
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(true);
        button->setToolTip(hint);
        return button;
    };
    openbtn = makeButton("openbtn", style()->standardIcon(QStyle::SP_DialogOpenButton), QString());
    Platzhalter = new QWidget(toolbar);
    Platzhalter->setObjectName(QStringLiteral("Platzhalter"));
    Platzhalter->setEnabled(false);
    ESCBtn =
        makeButton("ESCBtn", ButtonPicture(ButtonPictureKind::Cancel), QStringLiteral("abbrechen"));
    OKBtn = makeButton("OKBtn", ButtonPicture(ButtonPictureKind::Ok),
                       QStringLiteral("Daten übernehmen"));
    // The spacer takes all width the buttons leave, so the closing buttons sit at the right.
    bar->addWidget(openbtn);
    bar->addWidget(Platzhalter, 1);
    bar->addWidget(ESCBtn);
    bar->addWidget(OKBtn);

    ParamTreeview1 = new QTreeWidget(this);
    ParamTreeview1->setObjectName(QStringLiteral("ParamTreeview1"));
    SetUpParamTreeView(ParamTreeview1, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(ParamTreeview1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto addItem = [this](const char* objectName, const QString& text,
                                void (TFoParams::*handler)()) {
        QAction* action = PopupMenu1->addAction(text);
        action->setObjectName(QLatin1String(objectName));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    NeueVariable1 =
        addItem("NeueVariable1", QStringLiteral("Neue Variable"), &TFoParams::NeueVariable1Click);
    NeuerAbschnitt1 = addItem("NeuerAbschnitt1", QStringLiteral("Neuer Abschnitt"),
                              &TFoParams::NeuerAbschnitt1Click);
    PopupMenu1->addSeparator();
    Katalog1 = addItem("Katalog1", QStringLiteral("Katalog Erstellen/Bearbeiten"),
                       &TFoParams::Katalog1Click);
    PopupMenu1->addSeparator();
    AlsText1 =
        addItem("AlsText1", QStringLiteral("Bearbeiten als Text"), &TFoParams::AlsText1Click);
    PopupMenu1->addSeparator();
    Loeschen1 = addItem("Loeschen1", QStringLiteral("Eintrag löschen"), &TFoParams::Loeschen1Click);
    ParamTreeview1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the position in viewport coordinates, so it is mapped from the viewport to
    // screen coordinates.
    connect(ParamTreeview1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1->popup(ParamTreeview1->viewport()->mapToGlobal(pos));
    });

    // Both buttons lead into done, which decides whether anything is written.
    connect(ESCBtn, &QToolButton::clicked, this, &QDialog::reject);
    connect(OKBtn, &QToolButton::clicked, this, &QDialog::accept);
    connect(openbtn, &QToolButton::clicked, this, &TFoParams::openbtnClick);
}

TFoParams::~TFoParams() = default;

void TFoParams::showEvent(QShowEvent* event) {
    // The tree is built on the first show only, from the Lines the caller set before exec; later
    // shows keep the edits.
    if (!built)
        BuildParamTree();
    QDialog::showEvent(event);
}

void TFoParams::commitOpenEditor() {
    // Only the editor on the current index is considered. commitData writes its text into the
    // item, and closeEditor removes it.
    if (QWidget* editor = ParamTreeview1->indexWidget(ParamTreeview1->currentIndex())) {
        QAbstractItemDelegate* delegate = ParamTreeview1->itemDelegate();
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor);
    }
}

// Cancel also stores the tree into Lines, but without a reload or a Commit.
void TFoParams::done(int result) {
    // An editor still open hands its value over first.
    commitOpenEditor();
    // OK writes this window's edits, not the values it happens to show from when it opened.
    if (result == QDialog::Accepted)
        ReloadFromFile();
    StoreParamTree();
    if (result == QDialog::Accepted && Commit) {
        // The write failed: the store holds its old lines again and the dialog stays open with the
        // edits.
        if (!Commit(Lines))
            return;
        if (Reload)
            BaseLines = Reload().value_or(BaseLines);
    }
    QDialog::done(result);
}

void TFoParams::ReloadFromFile() {
    if (!Reload)
        return;
    const std::optional<QStringList> current = Reload();
    // Nothing happens without Reload, when the file cannot be read, or when it has not changed
    // since it was loaded.
    if (!current || *current == BaseLines)
        return;
    commitOpenEditor();
    Lines = MergeEditedLines(BaseLines, TreeLines(), *current);
    // Later merges compare against the file as it is now, so edits already merged are not applied
    // twice.
    BaseLines = *current;
    rebuildKeepingView();
}

void TFoParams::rebuildKeepingView() {
    // Nodes are found again by name: the rebuild replaces every one of them.
    const auto place = [](const TParamNode* node) {
        return node->IsSection() ? std::pair(node->Name(), QString())
                                 : std::pair(node->SectionName(), node->Name());
    };
    // The rebuild makes new nodes, so the selection and the PlainEdit choices are remembered by
    // section and key. FindNode restores them at the first case-insensitive match only.
    std::optional<std::pair<QString, QString>> current;
    if (const TParamNode* node = SelectedNode())
        current = place(node);
    std::vector<std::pair<QString, QString>> plainEdits;
    for (QTreeWidgetItemIterator it(ParamTreeview1); *it; ++it) {
        const auto* node = static_cast<const TParamNode*>(*it);
        if (node->Link() == TParamLink::PlainEdit)
            plainEdits.push_back(place(node));
    }
    BuildParamTree();
    for (const auto& [section, key] : plainEdits) {
        if (TParamNode* node = FindNode(section, key))
            node->SetPlainEdit();
    }
    if (current) {
        if (TParamNode* node = FindNode(current->first, current->second))
            ParamTreeview1->setCurrentItem(node);
    }
}

void TFoParams::keyPressEvent(QKeyEvent* event) {
    // Reaches the window only while the tree does not hold the focus.
    if (event->key() == Qt::Key_Escape) {
        ESCBtn->click();
        event->accept();
        return;
    }
    // End, not Enter, accepts the dialog.
    if (event->key() == Qt::Key_End) {
        OKBtn->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFoParams::BuildParamTree() {
    built = true;
    // Sorting is off while nodes are added and is then done once at the end.
    ParamTreeview1->setSortingEnabled(false);
    ParamTreeview1->clear();
    TParamNode* current = nullptr;
    for (const QString& raw : Lines) {
        const QString line = trimText(raw);
        if (line.isEmpty())
            continue;
        if (line.front() == SectionOpen) {
            // The last character goes whatever it is, so "[ABC" names section "AB".
            current = TParamNode::Section(line.mid(1, line.size() - 2));
            ParamTreeview1->addTopLevelItem(current);
            continue;
        }
        const qsizetype at = line.indexOf(KeySeparator);
        // Lines without a key are left out of the tree, and so out of TreeLines too.
        if (at < 1)
            continue;
        // The key keeps its spaces here; NodeKey trims them when the lines are written.
        auto* node = TParamNode::Parameter(current ? current->Name() : QString(), line.left(at),
                                           trimText(line.mid(at + 1)));
        if (current)
            current->addChild(node);
        else
            ParamTreeview1->addTopLevelItem(node);
    }
    ParamTreeview1->setSortingEnabled(true);
    ParamTreeview1->sortItems(0, Qt::AscendingOrder);
    ParamTreeview1->expandAll();
}

// With the tree sorted by TParamNode::operator<, parameters outside any section come out before
// the first header. A node whose trimmed key is empty is dropped.
QStringList TFoParams::TreeLines() const {
    QStringList lines;
    const auto addParameter = [&lines](const TParamNode* node) {
        const QString key = node->NodeKey();
        if (key.isEmpty())
            return;
        const QString value = node->Value() == EmptyParam ? QString() : node->Value();
        lines.append(key + KeySeparator + value);
    };
    for (int i = 0; i < ParamTreeview1->topLevelItemCount(); ++i) {
        const auto* node = static_cast<const TParamNode*>(ParamTreeview1->topLevelItem(i));
        if (!node->IsSection()) {
            addParameter(node);
            continue;
        }
        lines.append(SectionOpen + node->Name() + SectionClose);
        for (int c = 0; c < node->childCount(); ++c)
            addParameter(static_cast<const TParamNode*>(node->child(c)));
    }
    return lines;
}

void TFoParams::StoreParamTree() {
    Lines = TreeLines();
}

TParamNode* TFoParams::SelectedNode() const {
    const QList<QTreeWidgetItem*> selected = ParamTreeview1->selectedItems();
    return selected.isEmpty() ? nullptr : static_cast<TParamNode*>(selected.front());
}

// An empty Section looks for a top-level parameter, and an empty Key returns the section itself.
// Names are trimmed and letter case is ignored, so ("main", "path") finds "PATH " under "[MAIN]".
TParamNode* TFoParams::FindNode(const QString& Section, const QString& Key) const {
    const auto matches = [](const QTreeWidgetItem* item, const QString& name) {
        return sameTextAscii(static_cast<const TParamNode*>(item)->NodeKey(), trimText(name));
    };
    for (int i = 0; i < ParamTreeview1->topLevelItemCount(); ++i) {
        auto* node = static_cast<TParamNode*>(ParamTreeview1->topLevelItem(i));
        if (Section.isEmpty() && !node->IsSection() && matches(node, Key))
            return node;
        if (!node->IsSection() || !matches(node, Section))
            continue;
        if (Key.isEmpty())
            return node;
        for (int c = 0; c < node->childCount(); ++c) {
            if (matches(node->child(c), Key))
                return static_cast<TParamNode*>(node->child(c));
        }
    }
    return nullptr;
}

// The chosen text's position in the catalogue's strings list picks the same field from the list of
// each sibling that has its own entry in that catalogue. For example, with strings a,b,c and a
// sibling Port with 1,2,3, choosing "b" sets Port to "2". A position that is not found gives an
// empty value.
void TFoParams::ParamEditDone(TParamNode* Node, const QString& ChosenText) {
    if (!Node || Node->Link() != TParamLink::List || !ValueCatalog)
        return;
    const QString catalog = Node->CatalogSection();
    const qsizetype position =
        ValueCatalog->ReadList(catalog, QString::fromLatin1(CatalogStringsKey)).indexOf(ChosenText);
    QList<TParamNode*> siblings;
    if (QTreeWidgetItem* owner = Node->parent()) {
        for (int c = 0; c < owner->childCount(); ++c)
            siblings.append(static_cast<TParamNode*>(owner->child(c)));
    } else {
        for (int i = 0; i < ParamTreeview1->topLevelItemCount(); ++i) {
            auto* node = static_cast<TParamNode*>(ParamTreeview1->topLevelItem(i));
            if (!node->IsSection())
                siblings.append(node);
        }
    }
    for (TParamNode* sibling : siblings) {
        if (sibling == Node || sibling->NodeKey().isEmpty())
            continue;
        const QString listText = ValueCatalog->ReadString(catalog, sibling->NodeKey());
        if (trimText(listText).isEmpty())
            continue;
        const QStringList list = CatalogFields(listText);
        // A sibling with a catalogue of its own keeps it, so it still shows its text for the
        // value and stores the value itself.
        if (sibling->Link() != TParamLink::List)
            sibling->SetPlainEdit();
        sibling->SetValue(position >= 0 && position < list.size() ? list[position] : QString());
    }
}

// Run after a catalogue changes, so nodes can turn into lists or back.
void TFoParams::refreshLinks() {
    QTreeWidgetItemIterator it(ParamTreeview1);
    for (; *it; ++it)
        static_cast<TParamNode*>(*it)->ChooseLink();
}

void TFoParams::NeueVariable1Click() {
    TParamNode* target = SelectedNode();
    // The new key goes into the selected section, or into the selected parameter's section, or the
    // top level when that parameter has none. The question is repeated until the name can be
    // stored or the operator cancels.
    if (!target)
        return;
    QString name = NewVariableDefault;
    // The file would give another key back, or none: the operator is asked again with his text.
    for (;;) {
        if (!InputText(NewVariablePrompt, name))
            return;
        if (IsStorableKeyName(name))
            break;
        ShowErrorMessage(TranslateText(UnstorableVariableName));
    }
    TParamNode* owner = target->IsSection() ? target : static_cast<TParamNode*>(target->parent());
    auto* node = TParamNode::Parameter(owner ? owner->Name() : QString(), name, QString());
    if (owner)
        owner->addChild(node);
    else
        ParamTreeview1->addTopLevelItem(node);
    node->ChooseLink();
    ParamTreeview1->setCurrentItem(node);
}

void TFoParams::NeuerAbschnitt1Click() {
    QString name = NewSectionDefault;
    // The name is not checked; a section left without keys is written as a header only.
    if (!InputText(NewSectionPrompt, name))
        return;
    auto* node = TParamNode::Section(name);
    ParamTreeview1->addTopLevelItem(node);
    ParamTreeview1->setCurrentItem(node);
}

void TFoParams::Katalog1Click() {
    TParamNode* target = SelectedNode();
    // Only a parameter inside a section can have a catalogue.
    if (!target || !target->parent() || !ValueCatalog)
        return;
    const QString newSection = TValueCatalog::NewSectionFor(target->NodeKey());
    if (newSection.isEmpty())
        return;
    QString catalog = ValueCatalog->SectionFor(target->SectionName(), target->NodeKey());
    QStringList lines;
    if (catalog.isEmpty()) {
        // Written only when the operator confirms the new catalogue.
        catalog = newSection;
        lines << QString::fromLatin1(CatalogStringsKey) + KeySeparator
              << QString::fromLatin1(CatalogValuesKey) + KeySeparator;
    } else {
        for (const QString& key : ValueCatalog->Keys(catalog))
            lines << key + KeySeparator + ValueCatalog->ReadString(catalog, key);
    }
    // The catalogue is edited as text in another of these dialogs, shown in the middle of the
    // screen.
    QString text = SectionOpen + catalog + SectionClose + LineBreak + lines.join(LineBreak);
    if (!EditTextDialog(this, text, TranslateText(CatalogCaption), TEditTextPosition::ScreenCenter))
        return;
    const QStringList textLines = TMemIniFile::splitLines(text);
    QStringList edited;
    for (const QString& line : textLines) {
        // Every line containing "[" is left out, which removes the header.
        if (!line.contains(SectionOpen))
            edited.append(line);
    }
    // Keys removed in the window stay in the catalogue; only a catalogue emptied down to its
    // header goes.
    // A failed write tells the operator itself.
    ForgetSaveFailure(ValueCatalog->FileName());
    // One line or fewer left, the header alone, erases the catalogue.
    if (textLines.size() <= 1)
        ValueCatalog->EraseSection(catalog);
    else
        ValueCatalog->WriteLines(catalog, edited);
    refreshLinks();
}

void TFoParams::AlsText1Click() {
    TParamNode* target = SelectedNode();
    if (target && !target->IsSection())
        target->SetPlainEdit();
}

void TFoParams::Loeschen1Click() {
    TParamNode* target = SelectedNode();
    if (!target)
        return;
    if (!AskYesNo(TranslateText(DeleteQuestion)))
        return;
    // Deleting a section also deletes its children.
    delete target;
}

void TFoParams::openbtnClick() {
    const QString fileName =
        QFileDialog::getOpenFileName(this, QString(), ConfigPath, IniFileFilter);
    if (fileName.isEmpty())
        return;
    // The other file is edited in a dialog of its own, opened from here.
    EditIniFile(fileName);
    // That window may have written the file shown here, and it stores its place in the settings.
    ReloadFromFile();
}

// ---- entry points ----

bool EditSettingsFile() {
    // Returns false when the store cannot be loaded or the dialog is cancelled.
    const std::optional<QStringList> lines = settingsLines();
    if (!lines)
        return false;
    TFoParams editor;
    editor.setWindowTitle(EditorCaption);
    editor.Lines = editor.BaseLines = *lines;
    editor.Reload = settingsLines;
    // An update file applied meanwhile replaces the store: the one loaded now takes the lines.
    editor.Commit = [](const QStringList& lines) {
        OpenSettings();
        return IniFile && writeEditedLines(*IniFile, lines);
    };
    return editor.exec() == QDialog::Accepted;
}

bool EditIniFile(const QString& FileName) {
    TMemIniFile file(FileName);
    if (file.ReadFailed()) {
        // Saving would replace the unreadable file with an empty one.
        ShowErrorMessage(TranslateText("Fehler beim Lesen von") + QLatin1Char(' ') + FileName);
        return false;
    }
    // The settings file is edited through the store: a store left holding the file as it was
    // would write it back over the edits when it next saves (the window's place, below).
    const bool settingsFile = isSettingsFile(FileName);
    // Chooses the settings store for the settings file and the file loaded here for any other. The
    // lambdas capture locals by reference; they are used only while exec runs.
    const auto target = [&file, settingsFile]() -> TMemIniFile& {
        if (settingsFile) {
            OpenSettings();
            if (IniFile)
                return *IniFile;
        }
        return file;
    };
    TFoParams editor;
    // Until a place is stored, the window opens in the middle of the screen.
    QRect centred(QPoint(), editor.size());
    centred.moveCenter(screenRect(&editor).center());
    editor.setGeometry(centred);
    // The stored place wins over the centred one. PlaceWindowOnScreens is given the window's
    // current rectangle when nothing is stored.
    editor.setGeometry(PlaceWindowOnScreens(
        editor, toQRect(ReadSettingRect(BoundsSection, BoundsKey, toTRect(editor.geometry())))));
    editor.setWindowTitle(QFileInfo(FileName).fileName());
    editor.Lines = editor.BaseLines = target().GetStrings();
    // Another window may have written the file since: it is read again, and a file that cannot
    // be read leaves the window's view as it is.
    editor.Reload = [&file, &target]() -> std::optional<QStringList> {
        TMemIniFile& ini = target();
        // The settings store returns its lines from memory.
        if (&ini != &file)
            return ini.GetStrings();
        if (!QFileInfo::exists(file.FileName()))
            return std::nullopt;
        // Each call reads the file again without changing file.
        const TMemIniFile fresh(file.FileName());
        if (fresh.ReadFailed())
            return std::nullopt;
        return fresh.GetStrings();
    };
    editor.Commit = [&target](const QStringList& lines) {
        return writeEditedLines(target(), lines);
    };
    const bool accepted = editor.exec() == QDialog::Accepted;
    // The place is stored whether or not the dialog was accepted.
    WriteSettingRect(BoundsSection, BoundsKey, toTRect(editor.geometry()));
    return accepted;
}

bool EditTextDialog(QWidget* Control, QString& Text, const QString& Caption,
                    TEditTextPosition Position) {
    // No Reload or Commit is set, so OK only stores the tree's lines for the code below.
    TFoParams editor(Control ? Control->window() : nullptr);
    editor.setWindowTitle(Caption);
    editor.Lines = TMemIniFile::splitLines(Text);
    const QRect screen = screenRect(Control);
    if (Position == TEditTextPosition::ScreenCenter) {
        QRect frame(QPoint(), editor.size());
        frame.moveCenter(screen.center());
        editor.move(frame.topLeft());
    } else if (Control) {
        const QRect place = Control->isWindow()
                                ? Control->frameGeometry()
                                : QRect(Control->mapToGlobal(QPoint()), Control->size());
        // To the right of the control, ControlGap away. For example, with the control's right edge
        // at 1700 on a 1920-wide screen, 1702+522 goes past the edge, so left becomes
        // 1920-2-522=1396.
        int left = place.left() + place.width() + ControlGap;
        if (left + editor.width() > screen.right())
            left = screen.width() - ControlGap - editor.width();
        int top = place.top();
        if (top > screen.bottom())
            top = screen.height() - ScreenBottomMargin;
        editor.move(left, top);
    }
    // A cancelled dialog leaves Text unchanged.
    if (editor.exec() != QDialog::Accepted)
        return false;
    // Each line stays one line of the text, whatever was pasted into its value.
    QStringList lines;
    for (const QString& line : editor.Lines)
        lines.append(TMemIniFile::oneLine(line));
    Text = lines.join(LineBreak);
    return true;
}
