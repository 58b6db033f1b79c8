#pragma once

// An on-screen keyboard whose keys are data: each key has a kind, a caption and a value per
// level (normal, shift, alt gr), a place and a size on a grid of 4-pixel units. Clicking a key
// types its value into the linked control or changes the level. Layouts are kept in files.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

enum class TKeyKind : quint8 {
    Character = 0,
    Shift = 1,
    CapsLock = 2,
    Esc = 3,
    AltGr = 4,
    Enter = 5,
    Tab = 6,
    Backspace = 7,
    Insert = 8,
    Delete = 9,
    Home = 10,
    End = 11,
    PageUp = 12,
    PageDown = 13,
    Left = 14,
    Right = 15,
    Up = 16,
    Down = 17,
};

enum class TKeyLevel { Normal = 0, Shift = 1, AltGr = 2 };
enum class TCharCase { Normal, Upper, Lower };

inline constexpr int KeyLevelCount = 3;
inline constexpr int KeyGridPixels = 4;
inline constexpr quint8 DefaultKeySize = 8;

class TKeyControl;

struct TKey {
    std::array<QString, KeyLevelCount> Captions;
    TKeyKind Kind = TKeyKind::Character;
    std::array<QString, KeyLevelCount> Values;
    TKeyControl* Button = nullptr;
    qint32 Top = 0;
    qint32 Left = 0;
    quint8 Width = DefaultKeySize;
    quint8 Height = DefaultKeySize;
    bool Visible = true;
    bool Enabled = true;
    QFont Font;
    QColor FontColor = Qt::black;
};

// The key list as a layout file holds it.
class TKeyCollection {
public:
    std::vector<TKey> Items;

    // Throws std::runtime_error("File <name> not found!") for a missing file and a plain
    // runtime_error for a file that is no layout.
    void LoadFromFile(const QString& FileName);
    // Through the safe save; a failure is reported to the operator and gives false.
    bool SaveToFile(const QString& FileName) const;
};

class TKeyboard;

// The button that shows one key.
class TKeyControl : public QToolButton {
    Q_OBJECT
public:
    TKeyControl(TKeyboard* Owner, std::size_t Index);
    std::size_t KeyIndex() const { return index; }

private:
    std::size_t index;
};

class TKeyboard : public QWidget {
    Q_OBJECT
public:
    explicit TKeyboard(QWidget* parent = nullptr);
    ~TKeyboard() override;

    TCharCase CharCase = TCharCase::Normal;
    bool BeepOnKeyPressed = false;
    QColor HighlightColor = Qt::red;

    QWidget* LinkedControl() const { return linked; }
    // Linking the keyboard to itself unlinks it.
    void setLinkedControl(QWidget* Control);

    bool ShiftState() const { return shift; }
    bool CapsState() const { return caps; }
    bool AltGrState() const { return altGr; }
    TKeyLevel KeyLevel() const;

    const std::vector<TKey>& Keys() const { return keys.Items; }
    // Takes a new key list and lays it out.
    void SetKeys(std::vector<TKey> Keys);
    void LoadFromFile(const QString& FileName);
    // The key whose caption at Level equals Caption, or null.
    const TKey* FindKey(const QString& Caption, TKeyLevel Level) const;
    // Places the buttons on the grid, sharing out the spare room.
    void ArrangeKeys();
    // What a click on the key does.
    void KeyClick(std::size_t Index);

    std::function<void(TKeyboard* Sender, const TKey& Key, TKeyLevel Level, const QString& Value)>
        OnKey;
    std::function<void(TKeyboard* Sender, bool State)> OnShiftStateChange;
    std::function<void(TKeyboard* Sender, bool State)> OnCapsStateChange;
    std::function<void(TKeyboard* Sender, bool State)> OnAltGrStateChange;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setShift(bool on);
    void setCaps(bool on);
    void setAltGr(bool on);
    void showLevel();
    void sendToLinked(const TKey& key, const QString& value);

    TKeyCollection keys;
    QPointer<QWidget> linked;
    bool shift = false;
    bool caps = false;
    bool altGr = false;
};

// The built-in German layout: digits, letters, umlauts and the control keys.
std::vector<TKey> GermanKeyLayout();
