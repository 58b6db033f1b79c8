#pragma once

// Localisation core: one core per process knows the languages folder, the languages found there
// and the open language file; managers talk to the core; translators, one on every translated
// window, apply the window's section of the language file to the window's properties.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

class TbsINIFile;
class TbsPolyglotManager;
class TbsPolyglotTranslator;

// Raised for misuse of the core and the managers (second core, no core).
class EPolyglotError : public std::runtime_error {
public:
    explicit EPolyglotError(const QString& Message);
    QString Message() const;
};

inline const char* const SingleInstanceText =
    "Core Multi Lang is single instance class. Please use GetCorePolyglot class function to "
    "obtain an instance.";
inline const char* const CoreNotAssignedText = "Core polyglot is not assigned.";
inline const char* const CoreNotAssignedWriteText = "Core multi lang is not assigned";

inline const char* const ResourceStringsSection = "ResourceStrings";
inline const char* const LanguageFileExtension = ".lng";

// Switches the resource-string loader between the built-in texts and the language file.
class THook {
public:
    ~THook();
    void Enable();
    void Disable();
    bool Enabled() const { return enabled; }

private:
    bool enabled = false;
};

// One value a language file changed: how to read and write it, and what it was before and after.
struct TChangedProperty {
    QPointer<QObject> Owner;
    std::function<QVariant()> Read;
    std::function<void(const QVariant&)> Write;
    QVariant Before;
    QVariant After;
};

class TbsCorePolyglot {
public:
    // The instance, or null before the module has started or after it has ended.
    static TbsCorePolyglot* GetCorePolyglot();

    // Throws EPolyglotError when an instance exists already.
    TbsCorePolyglot();
    ~TbsCorePolyglot();
    TbsCorePolyglot(const TbsCorePolyglot&) = delete;
    TbsCorePolyglot& operator=(const TbsCorePolyglot&) = delete;

    void SetLangsDir(const QString& Folder);
    void ScanLanguages();
    void InitLanguage(const QString& Language);
    void SetCurrentLang(const QString& Language);
    void LoadLanguageFile();
    QString ReadString(const QString& Section, const QString& Key, const QString& Default);
    void WriteString(const QString& Section, const QString& Key, const QString& Value);
    void TranslateComponent(QObject* Component);
    void TranslateAll();
    void RegisterManager(TbsPolyglotManager* Manager);
    void UnregisterManager(TbsPolyglotManager* Manager);
    bool FindResourceString(int Number, QString& Text);

    QString CurrentLang();
    QString LangsDir();
    int LanguagesCount();
    QString Language(int Index);
    // File name of the open language file, empty when none is open.
    QString LangFileName();
    THook& Hook() { return hook; }

private:
    void RestoreBuiltIns(QObject* Component);

    QString CurrentLangValue;
    QStringList Languages;
    std::unique_ptr<TbsINIFile> LangFile;
    std::recursive_mutex DataLock;
    std::recursive_mutex ManagerLock;
    QList<TbsPolyglotManager*> Managers;
    QString LangsDirValue;
    THook hook;
    // What the language file changed per window, to be put back before the next one applies.
    QHash<QObject*, std::vector<TChangedProperty>> BuiltIns;
};

class TbsPolyglotManager : public QObject {
    Q_OBJECT
public:
    explicit TbsPolyglotManager(QObject* Owner = nullptr);
    ~TbsPolyglotManager() override;

    // Views of the core: reading asks it, writing tells it.
    QString LangsDir() const;
    void SetLangsDir(const QString& Folder);
    QString CurrentLang() const;
    void SetCurrentLang(const QString& Language);
    bool TranslateResourceStrings() const;
    void SetTranslateResourceStrings(bool On);

    std::function<void(QObject* Sender, const QString& OldLanguage, const QString& NewLanguage,
                       bool& Cancel)>
        CurrentLangChanging;
    std::function<void(QObject* Sender, const QString& OldFolder, const QString& NewFolder,
                       bool& Cancel)>
        LangsDirChanging;
    std::function<void(QObject* Sender)> AfterAllTranslate;
    std::function<void(QObject* Sender)> BeforeAllTranslate;

    QString ReadString(const QString& Section, const QString& Key, const QString& Default) const;
    void WriteString(const QString& Section, const QString& Key, const QString& Value);
    int LanguagesCount() const;
    QString Languages(int Index) const;

    void TranslateForm(QObject* Owner);
    void TranslateDataModule(QObject* Owner);
    void TranslateFrame(QObject* Owner);
    void TranslateIWForm(QObject* Owner);
    void TranslateAll();

    void RegisterTranslator(TbsPolyglotTranslator* Translator);
    void UnregisterTranslator(TbsPolyglotTranslator* Translator);
    const QList<TbsPolyglotTranslator*>& Translators() const { return translators; }

private:
    QList<TbsPolyglotTranslator*> translators;
};

// Put one on a window (as its child) and point it at the language form's manager; the window
// then takes its texts from the language file's section named by its class name. The window
// calls Loaded() once its controls exist.
class TbsPolyglotTranslator : public QObject {
    Q_OBJECT
public:
    explicit TbsPolyglotTranslator(QObject* Owner);
    ~TbsPolyglotTranslator() override;

    TbsPolyglotManager* Manager() const { return manager; }
    void SetManager(TbsPolyglotManager* Value);

    void Loaded();
    void Translate();

    std::function<void(QObject* Sender)> BeforeTranslate;
    std::function<void(QObject* Sender)> AfterTranslate;

private:
    TbsPolyglotManager* manager = nullptr;
};

// Reads a stored language-file value: plain text passes unchanged; the quoted form allows
// leading or trailing blanks, apostrophes ('') and character codes (#13). Malformed: empty.
QString DecodeQuotedValue(const QString& Value);
// The stored form of a text that DecodeQuotedValue gives back unchanged: the text itself when
// it survives as it is, else its quoted form.
QString EncodeQuotedValue(const QString& Text);

QString CopyBefore(const QString& Separator, const QString& Text);
QString CopyAfter(const QString& Separator, const QString& Text);
QString FileNameWithoutExt(const QString& Path);
QObject* FindChildControl(QObject* Parent, const QString& Name);
bool InheritsFromClassName(const QObject* Object, const QString& ClassName);

// Applies one key of a window's section to the window: a property path such as "Caption",
// "Button1.Hint", "Panel1.Label3.Caption", "ListBox1.Items.Strings" or
// "ListView1.Columns.Items(0).Caption". Unknown paths are ignored. Changed, when given, is told of
// every value the key changed.
void TranslatePath(QObject* Object, const QString& Path, TbsINIFile& File, const QString& Section,
                   const std::function<void(TChangedProperty)>& Changed = {});
