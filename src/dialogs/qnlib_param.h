#pragma once

// The settings-file editor: a sectioned settings file shown as a tree, one header per section and
// one parameter per key=value line, each parameter with an editor that fits its value (folder,
// choice from the value catalogue, number, yes/no, text). OK writes the whole file back at once
// (sorted, without comments and blank lines); Cancel leaves it untouched. What another window
// wrote to the file while the editor was open stays, unless this editor changed the same value.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QToolButton;
class QTreeWidget;
class QWidget;

// How a parameter's value is edited, chosen from its line in this order (the plain text form
// is only set by "Bearbeiten als Text" and by dependent values).
enum class TParamLink {
    Dir,    // key or value mentions PATH, DATABASE or PFAD
    List,   // the value catalogue has a section for the key
    Spin,   // only "+", "-" and digits
    Toggle, // JA, NEIN, TRUE, FALSE, YES, NO (any case)
    Edit,   // any other value
    PlainEdit,
};

// True when a file stores a key of this name as entered: not blank, no "=" or line break in it,
// no "[" or ";" at its start.
bool IsStorableKeyName(const QString& Name);
// True when Text consists only of "+", "-" and digits.
bool IsNumberText(const QString& Text);
// The editor of a parameter of settings section Section; CatalogSection receives the catalogue
// section of a list parameter.
TParamLink ChooseParamLink(const QString& Section, const QString& Key, const QString& Value,
                           QString* CatalogSection = nullptr);

// Current with the edits applied that turn Base into Edited: values set, keys and sections added
// or deleted. Sections and keys match ignoring case; the n-th copy of a key written twice matches
// its n-th copy. A section deleted in Edited keeps the keys of Current that Base did not have.
QStringList MergeEditedLines(const QStringList& Base, const QStringList& Edited,
                             const QStringList& Current);

// One node of the tree: a section header or a parameter. Parameters hold their key as written
// left of "=" and their stored value; a list parameter shows the catalogue text of its value.
class TParamNode : public QTreeWidgetItem {
public:
    static TParamNode* Section(const QString& Name);
    static TParamNode* Parameter(const QString& SectionName, const QString& Key,
                                 const QString& Value);

    bool IsSection() const { return section; }
    // The section name, or the parameter's key as written.
    const QString& Name() const { return name; }
    // The key without the blanks around it (NodeKey).
    QString NodeKey() const;
    const QString& Value() const { return value; }
    TParamLink Link() const { return link; }
    const QString& CatalogSection() const { return catalogSection; }
    // The section this parameter belongs to; empty before the first section.
    QString SectionName() const;

    // The value as shown: the catalogue text of a list value, "?" for an empty one.
    QString ShownValue() const;
    void SetValue(const QString& Value);
    // Chooses the editor again from the value and the catalogue (not for the plain text form).
    void ChooseLink();
    void SetPlainEdit();

    bool operator<(const QTreeWidgetItem& other) const override;

private:
    TParamNode(bool IsSection, const QString& Name, const QString& Value);
    void updateText();

    bool section;
    QString name;
    QString value;
    QString parentSection; // for parameters not yet in the tree
    TParamLink link = TParamLink::Edit;
    QString catalogSection;
};

class TFoParams : public QDialog {
    Q_OBJECT
public:
    explicit TFoParams(QWidget* parent = nullptr);
    ~TFoParams() override;

    QTreeWidget* ParamTreeview1 = nullptr;
    QToolButton* openbtn = nullptr;
    QWidget* Platzhalter = nullptr;
    QToolButton* ESCBtn = nullptr;
    QToolButton* OKBtn = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* NeueVariable1 = nullptr;
    QAction* NeuerAbschnitt1 = nullptr;
    QAction* Katalog1 = nullptr;
    QAction* AlsText1 = nullptr;
    QAction* Loeschen1 = nullptr;

    // The working copy of the edited lines: filled before showing, final after closing.
    QStringList Lines;
    // Runs on OK with the final lines; when it returns false the window stays open.
    std::function<bool(const QStringList&)> Commit;
    // The file's lines as this window last took them over, and what the file holds now (nothing
    // when it cannot be read). With Reload set, the window takes over what others wrote to the
    // file when a window opened over it closes and again on OK, keeping its own edits on top.
    QStringList BaseLines;
    std::function<std::optional<QStringList>()> Reload;

    void BuildParamTree();
    void StoreParamTree();
    // The lines the tree would write back now.
    QStringList TreeLines() const;
    // Shows what the file holds now with this window's own edits on top.
    void ReloadFromFile();
    // Adds the dependent values of a list parameter whose value was just chosen.
    void ParamEditDone(TParamNode* Node, const QString& ChosenText);

    void NeueVariable1Click();
    void NeuerAbschnitt1Click();
    void Katalog1Click();
    void AlsText1Click();
    void Loeschen1Click();
    void openbtnClick();

    // The node a command acts on: the selected one, or null.
    TParamNode* SelectedNode() const;
    TParamNode* FindNode(const QString& Section, const QString& Key) const;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshLinks();
    void commitOpenEditor();
    void rebuildKeepingView();
    bool built = false;
};

// Edits the program's settings file ("Velmarck.ini"); true when OK wrote it.
bool EditSettingsFile();
// Edits any INI file; true when OK wrote it. The window's place is kept in "FoParams"/"Bounds".
bool EditIniFile(const QString& FileName);

enum class TEditTextPosition {
    Designed,     // right of Control, kept on the screen
    ScreenCenter, // in the middle of the screen
};
// Edits a multi-line text in the editor; true and the edited lines in Text on OK, Text unchanged
// otherwise.
bool EditTextDialog(QWidget* Control, QString& Text, const QString& Caption,
                    TEditTextPosition Position = TEditTextPosition::Designed);
