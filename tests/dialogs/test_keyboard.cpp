/*
 * Exercises the on-screen keyboard widget, its window, the settings-driven show and hide calls,
 * and the animation form. A fixture links a seven-key layout to a line edit and records every
 * reported value and every change of the Shift, Caps and AltGr states. Table-driven cases click
 * keys by their index in the layout, then compare the typed text and the level left behind. Layout
 * files are written with TKeyCollection::SaveToFile and read back by the widget. Tests that touch
 * the global settings (KeyboardEnabled, KeyboardLayout1, ResourcePath) run inside a
 * SettingsSandbox and restore those globals before they return.
 */
#include "test_msg_support.h"

#include "keyboard.h"
#include "qninit.h"
#include "qnlib_ani.h"
#include "qnlib_dialogs_init.h"
#include "qnlib_ini.h"
#include "qnlib_keyboard.h"
#include "qnlib_modules.h"
#include "qnlib_msgbox.h"
#include "safesave.h"
#include "thdtimer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds a key whose typed Values equal its Captions, so what a button shows is what it types; the
// three entries are the normal, shift and AltGr levels, and Left is the key's horizontal position
// in layout units.
TKey key(TKeyKind kind, QString normal, QString shifted = {}, QString altGr = {}, int left = 0) {
    TKey k;
    k.Kind = kind;
    k.Captions = {normal, shifted, altGr};
    k.Values = k.Captions;
    k.Left = left;
    return k;
}

// A small layout: one letter with all three levels, the level keys and a few control keys.
std::vector<TKey> smallLayout() {
    // The keys sit 8 units apart in one row; their order here is the order the K enumeration below
    // relies on.
    return {key(TKeyKind::Character, "a", "A", "@", 0),  key(TKeyKind::Shift, "Shift", {}, {}, 8),
            key(TKeyKind::CapsLock, "Caps", {}, {}, 16), key(TKeyKind::AltGr, "AltGr", {}, {}, 24),
            key(TKeyKind::Backspace, "<-", {}, {}, 32),  key(TKeyKind::Left, "Links", {}, {}, 40),
            key(TKeyKind::Character, "xy", "XY", "", 48)};
}

// Indices into smallLayout's vector, so KeyClick(Letter) clicks the first key; any reordering of
// that vector must be mirrored here.
enum K { Letter = 0, ShiftKey, CapsKey, AltGrKey, BackKey, LeftKey, TwoChars };

// Each instance owns its own line edit and keyboard, so a case starts with no level key held down.
struct KeyboardOnALine {
    KeyboardOnALine() {
        keyboard.SetKeys(smallLayout());
        keyboard.setLinkedControl(&line);
        // Records the level as its number and the value, for example "2:" for an AltGr click with
        // an empty value or "0:A" for the letter at the normal level under upper case.
        keyboard.OnKey = [this](TKeyboard*, const TKey&, TKeyLevel level, const QString& value) {
            reported.append(QString::number(static_cast<int>(level)) + ":" + value);
        };
        // The three state handlers append to one list, so the test can check the order in which
        // the states switch as well as which states switch.
        keyboard.OnShiftStateChange = [this](TKeyboard*, bool on) {
            changes.append(on ? "shift+" : "shift-");
        };
        keyboard.OnCapsStateChange = [this](TKeyboard*, bool on) {
            changes.append(on ? "caps+" : "caps-");
        };
        keyboard.OnAltGrStateChange = [this](TKeyboard*, bool on) {
            changes.append(on ? "altgr+" : "altgr-");
        };
    }
    // Clicks the given keys one after another by index, with the same effect as clicking each
    // button in turn.
    void press(std::initializer_list<int> keys) {
        for (int k : keys)
            keyboard.KeyClick(static_cast<std::size_t>(k));
    }
    QLineEdit line;
    TKeyboard keyboard;
    QStringList reported;
    QStringList changes;
};

} // namespace

// Shift acts on the next character only, Caps holds the shift level until pressed again, and Shift
// and AltGr end each other. The last case traces as "a", then "axy", then backspace gives "ax",
// Left puts the cursor before the x, and "a" makes "aax".
TEST(OnScreenKeyboard, LevelsFollowShiftCapsAndAltGr) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        const char* typed;
        TKeyLevel levelAfter;
    };
    const std::vector<Case> cases = {
        {"plain", {Letter, Letter}, "aa", TKeyLevel::Normal},
        {"shift for one key", {ShiftKey, Letter, Letter}, "Aa", TKeyLevel::Normal},
        {"shift twice is off", {ShiftKey, ShiftKey, Letter}, "a", TKeyLevel::Normal},
        {"caps stays", {CapsKey, Letter, Letter}, "AA", TKeyLevel::Shift},
        {"caps then caps", {CapsKey, Letter, CapsKey, Letter}, "Aa", TKeyLevel::Normal},
        {"caps then shift ends both", {CapsKey, ShiftKey, Letter}, "a", TKeyLevel::Normal},
        {"alt gr for one key", {AltGrKey, Letter, Letter}, "@a", TKeyLevel::Normal},
        {"shift ends alt gr", {AltGrKey, ShiftKey, Letter}, "A", TKeyLevel::Normal},
        {"alt gr ends shift", {ShiftKey, AltGrKey, Letter}, "@", TKeyLevel::Normal},
        {"a value of two characters", {TwoChars, ShiftKey, TwoChars}, "xyXY", TKeyLevel::Normal},
        {"backspace and left",
         {Letter, TwoChars, BackKey, LeftKey, Letter},
         "aax",
         TKeyLevel::Normal},
    };
    // A fresh fixture per case keeps a level left over from one case out of the next.
    for (const Case& c : cases) {
        KeyboardOnALine k;
        for (int key : c.keys)
            k.keyboard.KeyClick(static_cast<std::size_t>(key));
        EXPECT_EQ(k.line.text(), c.typed) << c.name;
        EXPECT_EQ(k.keyboard.KeyLevel(), c.levelAfter) << c.name;
    }
}

// Pressing Caps under upper case switches both Caps and Shift on and colours the Caps button red.
// A second Caps press switches both off again and restores black. AltGr then shows "@" on the
// letter. Clicking the two-character key at AltGr reports its empty value at level 2 and ends
// AltGr, which gives the six recorded changes.
TEST(OnScreenKeyboard, EventsCaptionsAndHighlight) {
    KeyboardOnALine k;
    k.keyboard.CharCase = TCharCase::Upper;
    k.press({CapsKey});
    EXPECT_TRUE(k.keyboard.CapsState());
    EXPECT_TRUE(k.keyboard.ShiftState());
    const TKey& letter = k.keyboard.Keys()[Letter];
    EXPECT_EQ(letter.Button->text(), "A");
    EXPECT_EQ(k.keyboard.Keys()[CapsKey].Button->palette().color(QPalette::ButtonText),
              QColor(Qt::red));
    k.press({CapsKey, AltGrKey});
    EXPECT_EQ(letter.Button->text(), "@");
    EXPECT_EQ(k.keyboard.Keys()[CapsKey].Button->palette().color(QPalette::ButtonText),
              QColor(Qt::black));
    k.press({TwoChars});
    EXPECT_EQ(k.changes, QStringList({"caps+", "shift+", "caps-", "shift-", "altgr+", "altgr-"}));
    // The value is reported at its level and in the configured case; alt gr has no "xy".
    EXPECT_EQ(k.reported, QStringList({"2:"}));
    k.press({Letter});
    // Back at the normal level the letter's value "a" is reported as "A" because CharCase is
    // Upper.
    EXPECT_EQ(k.reported.back(), "0:A");
    // FindKey matches a value only at the level it is asked for, so "@" is found at AltGr and not
    // at Normal.
    EXPECT_EQ(k.keyboard.FindKey("@", TKeyLevel::AltGr), &k.keyboard.Keys()[Letter]);
    EXPECT_EQ(k.keyboard.FindKey("@", TKeyLevel::Normal), nullptr);
    // Linking the keyboard to itself leaves no linked control.
    k.keyboard.setLinkedControl(&k.keyboard);
    EXPECT_EQ(k.keyboard.LinkedControl(), nullptr);
}

// Position, width, visibility and font style of a key survive a save and load, and loading a
// missing file throws without touching the keys already loaded.
TEST(OnScreenKeyboard, LayoutFilesKeepTheKeysAndAMissingOneIsReported) {
    QTemporaryDir dir;
    TKeyCollection keys;
    keys.Items = smallLayout();
    keys.Items[Letter].Top = 16;
    keys.Items[Letter].Width = 12;
    keys.Items[Letter].Visible = false;
    keys.Items[Letter].Font.setBold(true);
    keys.Items[Letter].Font.setItalic(true);
    const QString file = dir.filePath("klein.kbd");
    ASSERT_TRUE(keys.SaveToFile(file));

    TKeyboard keyboard;
    keyboard.LoadFromFile(file);
    ASSERT_EQ(keyboard.Keys().size(), keys.Items.size());
    const TKey& a = keyboard.Keys()[Letter];
    EXPECT_EQ(a.Captions, keys.Items[Letter].Captions);
    EXPECT_EQ(a.Kind, TKeyKind::Character);
    EXPECT_EQ(a.Top, 16);
    EXPECT_EQ(a.Width, 12);
    EXPECT_FALSE(a.Visible);
    EXPECT_TRUE(a.Font.bold() && a.Font.italic() && !a.Font.underline());
    EXPECT_EQ(keyboard.Keys()[AltGrKey].Kind, TKeyKind::AltGr);

    const QString missing = dir.filePath("fehlt.kbd");
    // The error text names the missing path in full, as "File <path> not found!".
    try {
        keyboard.LoadFromFile(missing);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromStdString(error.what()), "File " + missing + " not found!");
    }
    EXPECT_EQ(keyboard.Keys().size(), keys.Items.size()) << "the keys stay as they were";
}

// The widget is 144 by 40 pixels, that is 4 * 20 + 64 wide, for a row 16 units long. The second
// key is expected at x 64, which is the first key's 32 pixels plus its 32-pixel share of the spare
// room, and it is expected 64 wide, twice its unstretched 32, and 32 high.
TEST(OnScreenKeyboard, KeysShareTheSpareRoom) {
    TKeyboard keyboard;
    // Two keys of 8 units side by side: 16 units span.
    keyboard.SetKeys(
        {key(TKeyKind::Character, "a", "A", "", 0), key(TKeyKind::Character, "b", "B", "", 8)});
    keyboard.resize(4 * (16 + 4) + 64, 4 * (8 + 2));
    keyboard.ArrangeKeys();
    // 16 spare units over a span of 16: 8 spare units (32 pixels) per 8 units of key.
    const TKey& b = keyboard.Keys()[1];
    EXPECT_EQ(b.Button->geometry(), QRect(8 * 4 + 32, 0, 8 * 4 + 32, 8 * 4));
}

// In the German layout a letter key shows its capital even at the normal level, while other keys
// show their normal value. After Shift every key shows and types its shifted value.
TEST(OnScreenKeyboard, OnlyLettersWithACapitalShowItAsTheirCaption) {
    QLineEdit line;
    TKeyboard keyboard;
    keyboard.SetKeys(GermanKeyLayout());
    keyboard.setLinkedControl(&line);
    const auto& keys = keyboard.Keys();
    const auto shiftKey = std::find_if(keys.begin(), keys.end(),
                                       [](const TKey& k) { return k.Kind == TKeyKind::Shift; });
    // The Shift key is looked up by kind, not by position, so the test does not depend on where it
    // sits in the layout.
    ASSERT_NE(shiftKey, keys.end());
    struct Case {
        const char* value;        // typed at the normal level
        const char* caption;      // shown at the normal level
        const char* shiftedTyped; // typed, and shown, at the shift level
    };
    const Case cases[] = {
        {"ß", "ß", "?"}, {"ü", "Ü", "Ü"}, {"ö", "Ö", "Ö"}, {"ä", "Ä", "Ä"},
        {"q", "Q", "Q"}, {"1", "1", "!"}, {"0", "0", "="}, {"+", "+", "*"},
        {"#", "#", "'"}, {"<", "<", ">"}, {"-", "-", "_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Finds the character key by the value it types at the normal level, which can differ from
        // its caption, as with "ü" showing "Ü".
        const auto found = std::find_if(keys.begin(), keys.end(), [&c](const TKey& k) {
            return k.Kind == TKeyKind::Character && k.Values[0] == QString(c.value);
        });
        ASSERT_NE(found, keys.end());
        const std::size_t index = static_cast<std::size_t>(found - keys.begin());
        line.clear();
        EXPECT_EQ(found->Button->text(), c.caption);
        keyboard.KeyClick(index);
        EXPECT_EQ(line.text(), c.value);
        // Shift lasts for one character, so the click on the key that follows ends it and the next
        // case starts at the normal level again.
        keyboard.KeyClick(static_cast<std::size_t>(shiftKey - keys.begin()));
        EXPECT_EQ(found->Button->text(), c.shiftedTyped);
        keyboard.KeyClick(index);
        EXPECT_EQ(line.text(), QString(c.value) + c.shiftedTyped);
    }
}

// FormKeyPress looks for a key whose caption at the current level is the typed character. A small
// letter matches its capital's caption, and "?" matches nothing until Shift is down.
TEST(OnScreenKeyboard, ATypedCharacterClicksTheKeyShowingItAtTheCurrentLevel) {
    struct Case {
        const char* name;
        bool shifted;
        QChar typed;
        const char* result;
    };
    const Case cases[] = {
        {"sharp s at the normal level", false, QChar(0xDF), "ß"},
        {"question mark at the normal level: no key shows it", false, QChar('?'), ""},
        {"question mark at the shift level", true, QChar('?'), "?"},
        {"small letter finds its capital", false, QChar('a'), "a"},
        {"small letter at the shift level", true, QChar('a'), "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit line;
        TFoKb window;
        // Switches the beep off before any key is clicked.
        window.KB->BeepOnKeyPressed = false;
        window.KB->setLinkedControl(&line);
        if (c.shifted) {
            const TKey* shift = window.KB->FindKey("Shift", TKeyLevel::Normal);
            ASSERT_NE(shift, nullptr);
            // Clicking the real button goes through the same path as a mouse click and raises the
            // keyboard to the shift level.
            shift->Button->click();
        }
        window.FormKeyPress(c.typed);
        EXPECT_EQ(line.text(), c.result);
    }
}

// With the keyboard switched off, ShowKeyboard creates no window, even with a layout set, and
// HideKeyboard accepts that no window exists.
TEST(OnScreenKeyboard, SwitchedOffByTheSettingsShowsNothing) {
    SettingsSandbox sandbox;
    KeyboardEnabled = false;
    KeyboardLayout1 = "deutsch.kbd";
    QLineEdit line;
    ShowKeyboard(&line, 10, 10);
    EXPECT_EQ(FoKb, nullptr);
    HideKeyboard();
    KeyboardLayout1.clear();
}

// The layout file is written into the sandbox folder and ResourcePath is pointed there, so
// ShowKeyboard loads it by its bare name.
TEST(OnScreenKeyboard, WindowTypesIntoTheControlAndEscClicksItsWindowsButton) {
    SettingsSandbox sandbox;
    const QString savedResource = ResourcePath;
    ResourcePath = sandbox.path();
    TKeyCollection keys;
    // Captions in capitals as on a physical keyboard; the values are what is typed.
    TKey q = key(TKeyKind::Character, "Q", "Q", "@", 0);
    // The captions are capitals while the values are what is typed, so typing "q" has to find the
    // key through its caption "Q".
    q.Values = {"q", "Q", "@"};
    keys.Items = {q, key(TKeyKind::Esc, "Esc", {}, {}, 8), key(TKeyKind::Enter, "Ent", {}, {}, 16),
                  key(TKeyKind::Backspace, "<-", {}, {}, 24)};
    ASSERT_TRUE(keys.SaveToFile(QDir(sandbox.path()).filePath("klein.kbd")));
    KeyboardEnabled = true;
    KeyboardLayout1 = "klein.kbd";

    QDialog owner;
    auto* line = new QLineEdit(&owner);
    auto* esc = new QPushButton(&owner);
    // The Esc key acts on a button of this name in the linked control's window, so the object name
    // must match exactly.
    esc->setObjectName("ESCBtn");
    int escClicks = 0;
    QObject::connect(esc, &QPushButton::clicked, [&] { ++escClicks; });
    ShowKeyboard(line, 10, 20, "  Name eingeben ");
    ASSERT_NE(FoKb, nullptr);
    // The hint "  Name eingeben " is shown as " Name eingeben": of the two leading blanks one
    // remains, and the trailing blank is dropped.
    EXPECT_EQ(FoKb->Hinweis->text(), " Name eingeben");
    EXPECT_EQ(FoKb->KB->Keys().size(), 4u) << "the layout file was loaded";
    EXPECT_EQ(FoKb->y(), 22);
    // Missing sizes are written back under the layout's name.
    EXPECT_TRUE(IniFile->ValueExists("KEYBOARDLAYOUTS", "klein.kbd.breite"));

    FoKb->FormKeyPress(QChar('q'));
    FoKb->FormKeyPress(QChar('q'));
    EXPECT_EQ(line->text(), "qq") << "a typed character finds its key by the capital";
    FoKb->KB->KeyClick(3);
    EXPECT_EQ(line->text(), "q") << "one backspace removes one character";
    // Clicking Esc clicks the owner's Esc button once and empties the line.
    FoKb->KB->KeyClick(1);
    EXPECT_EQ(escClicks, 1);
    EXPECT_EQ(line->text(), "");
    // Delivers pending deleteLater calls before HideKeyboard, so objects queued for deletion are
    // gone first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    HideKeyboard();
    EXPECT_EQ(FoKb, nullptr);

    // A missing layout file is reported; the built-in layout stays.
    KeyboardLayout1 = "fehlt.kbd";
    // With a missing layout file the built-in layout, more than 40 keys, is kept; since no hint is
    // passed, the hint label stays hidden.
    ShowKeyboard(line, 10, 20);
    ASSERT_NE(FoKb, nullptr);
    EXPECT_GT(FoKb->KB->Keys().size(), 40u);
    EXPECT_FALSE(FoKb->Hinweis->isVisible());
    HideKeyboard();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KeyboardEnabled = false;
    KeyboardLayout1.clear();
    ResourcePath = savedResource;
}

// Without cursor pictures the animation form creates its 100 ms cursor timer switched off and
// never sets an override cursor. Each tick still steps the cursor number from 1 to 10 and starts
// again at 1.
TEST(AnimationForm, WithoutCursorPicturesNoCursorChanges) {
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    TANIForm* form = CreateANIForm();
    EXPECT_EQ(form->size(), QSize(335, 79));
    EXPECT_FALSE(form->Cursortimer->Enabled());
    EXPECT_EQ(form->Cursortimer->Interval(), 100u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    for (int n = 1; n <= BlankCursorNumber; ++n)
        EXPECT_FALSE(ScreenCursor(n).has_value()) << n;
    // Ticks count 1 to 10 and round again; empty entries show the default cursor.
    std::vector<int> seen;
    for (int i = 0; i < 12; ++i) {
        form->CursorTimerTimer();
        seen.push_back(ScreenCursorNumber());
    }
    EXPECT_EQ(seen, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    FreeANIForm();
    EXPECT_EQ(ANIForm, nullptr);
}

TEST(AnimationForm, CreatedWhenTheModulesStartAndFreedWhenTheyStop) {
    ASSERT_EQ(ANIForm, nullptr);
    // Swaps in empty routines to capture what InstallDialogsModule registers for the animation
    // form, then puts the previous routines back; the second call returns the installed pair.
    const ModuleRoutines before = SetModuleRoutines(ProgramModule::AnimationForm, {});
    InstallDialogsModule();
    const ModuleRoutines routines = SetModuleRoutines(ProgramModule::AnimationForm, before);
    ASSERT_TRUE(routines.Startup && routines.Shutdown);
    EXPECT_TRUE(routines.Startup());
    ASSERT_NE(ANIForm, nullptr);
    // A QPointer becomes null when the form is deleted, which shows that Shutdown destroys the
    // window and does not merely clear the global.
    const QPointer<TANIForm> form = ANIForm;
    EXPECT_FALSE(form->isVisible()) << "the program never shows it";
    EXPECT_FALSE(form->Cursortimer->Enabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    routines.Shutdown();
    EXPECT_EQ(ANIForm, nullptr);
    EXPECT_TRUE(form.isNull()) << "the window itself is gone";
    // Clears the message-box and save-failure handlers so that none remain set for later tests.
    SetMsgBoxHandler(nullptr);
    SetSaveFailureHandler(nullptr);
}
