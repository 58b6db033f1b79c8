/*
 * An on-screen keyboard. A key list loads from and saves to a JSON file holding an Items array. A
 * widget makes one button per key, places the buttons on a grid stretched to its own size and
 * types into a linked control. A click goes from a key's button to KeyClick. KeyClick either
 * changes the Shift, Caps Lock or AltGr state, or takes the key's value at the current level,
 * reports it through OnKey and sends matching key events to the linked control. The three state
 * flags are shared by KeyClick, KeyLevel and showLevel. Each setter calls showLevel to repaint
 * captions and highlights. GermanKeyLayout builds a default key list in grid units.
 */
#include "keyboard.h"

#include "safesave.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

// Size the keyboard starts with until its owner resizes it.
constexpr int DefaultWidth = 400;
constexpr int DefaultHeight = 80;
// Grid units kept free around the keys.
constexpr int SpareGridWidth = 4;
constexpr int SpareGridHeight = 2;
// ArrangeKeys spreads the extra room as pixels per this many grid units.
constexpr int GridUnitsPerShare = 8;

const char* const ItemsName = "Items";
const char* const LayoutFailureText = "Tastaturbelegung konnte nicht gespeichert werden";
const char* const NotFoundText = "File %1 not found!";
// Bits of the stored FontStyle number: bold with underline stores 5.
constexpr int FontBold = 1;
constexpr int FontItalic = 2;
constexpr int FontUnderline = 4;
constexpr int FontStrikeOut = 8;

// Sent as the event text of Enter, Tab and Backspace.
const QChar CarriageReturn(13);
const QChar TabChar(9);
const QChar BackspaceChar(8);

// Keys 8 to 17 press these keys on the linked control.
Qt::Key movementKey(TKeyKind kind) {
    switch (kind) {
    case TKeyKind::Insert:
        return Qt::Key_Insert;
    case TKeyKind::Delete:
        return Qt::Key_Delete;
    case TKeyKind::Home:
        return Qt::Key_Home;
    case TKeyKind::End:
        return Qt::Key_End;
    case TKeyKind::PageUp:
        return Qt::Key_PageUp;
    case TKeyKind::PageDown:
        return Qt::Key_PageDown;
    case TKeyKind::Left:
        return Qt::Key_Left;
    case TKeyKind::Right:
        return Qt::Key_Right;
    case TKeyKind::Up:
        return Qt::Key_Up;
    case TKeyKind::Down:
        return Qt::Key_Down;
    // Any other kind gives an unknown key.
    default:
        return Qt::Key_unknown;
    }
}

void sendKey(QWidget* target, int key, const QString& text = QString()) {
    // Press and release are delivered synchronously, so the target has handled both before sendKey
    // returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

bool isLevelKey(TKeyKind kind) {
    return kind == TKeyKind::Shift || kind == TKeyKind::CapsLock || kind == TKeyKind::AltGr;
}

QJsonArray texts(const std::array<QString, KeyLevelCount>& list) {
    QJsonArray out;
    for (const QString& t : list)
        out.append(t);
    return out;
}

// Reads at most KeyLevelCount texts; missing entries stay empty and extra ones are ignored.
std::array<QString, KeyLevelCount> textsOf(const QJsonValue& value) {
    std::array<QString, KeyLevelCount> out;
    const QJsonArray array = value.toArray();
    for (int i = 0; i < KeyLevelCount && i < array.size(); ++i)
        out[i] = array[i].toString();
    return out;
}

// A character key types what it shows: its values start as copies of its captions.
TKey characterKey(const QString& normal, const QString& shifted, const QString& altGr, int left,
                  int top) {
    TKey key;
    key.Captions = {normal, shifted, altGr};
    key.Values = key.Captions;
    key.Left = left;
    key.Top = top;
    return key;
}

// A control key shows the same caption at every level; its width must fit the 8-bit field.
TKey controlKey(TKeyKind kind, const QString& caption, int left, int top, int width) {
    TKey key;
    key.Kind = kind;
    key.Captions = {caption, caption, caption};
    key.Left = left;
    key.Top = top;
    key.Width = static_cast<quint8>(width);
    return key;
}

} // namespace

// ---- key list ----

void TKeyCollection::LoadFromFile(const QString& FileName) {
    QFile file(FileName);
    // A missing file and one that cannot be opened both raise the not-found error. A parse error,
    // or a top level that is not an object, raises the parser's message with the file name.
    if (!QFileInfo(FileName).isFile())
        throw std::runtime_error(QString::fromLatin1(NotFoundText).arg(FileName).toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QString::fromLatin1(NotFoundText).arg(FileName).toStdString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(FileName, error.errorString()).toStdString());
    // Keys are gathered apart, so Items change only after the whole file has been read.
    std::vector<TKey> loaded;
    for (const QJsonValue& item : document.object().value(QLatin1String(ItemsName)).toArray()) {
        const QJsonObject o = item.toObject();
        TKey key;
        // Kind numbers outside the enum are clamped into 0 to Down: -3 gives kind 0.
        key.Kind = static_cast<TKeyKind>(
            std::clamp(o.value("Kind").toInt(), 0, static_cast<int>(TKeyKind::Down)));
        key.Captions = textsOf(o.value("Captions"));
        key.Values = textsOf(o.value("Values"));
        key.Left = o.value("Left").toInt();
        key.Top = o.value("Top").toInt();
        // Sizes default to DefaultKeySize and are clamped to 1..255 to fit the 8-bit fields.
        key.Width = static_cast<quint8>(std::clamp(o.value("Width").toInt(DefaultKeySize), 1, 255));
        key.Height =
            static_cast<quint8>(std::clamp(o.value("Height").toInt(DefaultKeySize), 1, 255));
        // Keys are visible and enabled unless the file says otherwise.
        key.Visible = o.value("Visible").toBool(true);
        key.Enabled = o.value("Enabled").toBool(true);
        if (o.contains("FontName"))
            key.Font.setFamily(o.value("FontName").toString());
        // A missing or non-positive size keeps the font's own size.
        if (o.value("FontSize").toInt() > 0)
            key.Font.setPointSize(o.value("FontSize").toInt());
        // A missing colour reads as 0, which gives opaque black because fromRgb ignores the alpha
        // byte.
        key.FontColor = QColor::fromRgb(static_cast<QRgb>(o.value("FontColor").toInteger(0)));
        const int style = o.value("FontStyle").toInt();
        key.Font.setBold(style & FontBold);
        key.Font.setItalic(style & FontItalic);
        key.Font.setUnderline(style & FontUnderline);
        key.Font.setStrikeOut(style & FontStrikeOut);
        loaded.push_back(key);
    }
    Items = std::move(loaded);
}

bool TKeyCollection::SaveToFile(const QString& FileName) const {
    QJsonArray items;
    for (const TKey& key : Items) {
        const int style = (key.Font.bold() ? FontBold : 0) | (key.Font.italic() ? FontItalic : 0) |
                          (key.Font.underline() ? FontUnderline : 0) |
                          (key.Font.strikeOut() ? FontStrikeOut : 0);
        // The colour is written as its unsigned RGB number widened to 64 bits, so it reads back
        // through toInteger.
        items.append(QJsonObject{{"Kind", static_cast<int>(key.Kind)},
                                 {"Captions", texts(key.Captions)},
                                 {"Values", texts(key.Values)},
                                 {"Left", key.Left},
                                 {"Top", key.Top},
                                 {"Width", key.Width},
                                 {"Height", key.Height},
                                 {"Visible", key.Visible},
                                 {"Enabled", key.Enabled},
                                 {"FontName", key.Font.family()},
                                 {"FontSize", key.Font.pointSize()},
                                 {"FontColor", static_cast<qint64>(key.FontColor.rgb())},
                                 {"FontStyle", style}});
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{QLatin1String(ItemsName), items}}).toJson();
    // Returns whether SaveFileWhole reported success.
    return SaveFileWhole(FileName, bytes, {QString::fromUtf8(LayoutFailureText)}).Ok;
}

// ---- keyboard ----

TKeyControl::TKeyControl(TKeyboard* Owner, std::size_t Index) : QToolButton(Owner), index(Index) {
    // With no focus policy, clicking a key does not take the focus from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    // Each button keeps the index it was created with, so the buttons must be rebuilt whenever the
    // key list changes, as SetKeys does.
    connect(this, &QToolButton::clicked, Owner, [Owner, Index] { Owner->KeyClick(Index); });
}

TKeyboard::TKeyboard(QWidget* parent) : QWidget(parent) {
    resize(DefaultWidth, DefaultHeight);
}

TKeyboard::~TKeyboard() = default;

void TKeyboard::setLinkedControl(QWidget* Control) {
    // The keyboard never links to itself, so its key events cannot come back into it.
    linked = Control == this ? nullptr : Control;
}

TKeyLevel TKeyboard::KeyLevel() const {
    // Shift and Caps Lock both select the shifted level, and either one wins over AltGr.
    if (shift || caps)
        return TKeyLevel::Shift;
    return altGr ? TKeyLevel::AltGr : TKeyLevel::Normal;
}

void TKeyboard::SetKeys(std::vector<TKey> Keys) {
    // Old buttons are deleted before the list is replaced. New buttons get their list index, then
    // showLevel sets their texts and ArrangeKeys their geometry.
    for (TKey& key : keys.Items)
        delete key.Button;
    keys.Items = std::move(Keys);
    for (std::size_t i = 0; i < keys.Items.size(); ++i) {
        TKey& key = keys.Items[i];
        key.Button = new TKeyControl(this, i);
        key.Button->setFont(key.Font);
        key.Button->setVisible(key.Visible);
        key.Button->setEnabled(key.Enabled);
    }
    showLevel();
    ArrangeKeys();
}

void TKeyboard::LoadFromFile(const QString& FileName) {
    TKeyCollection loaded;
    loaded.LoadFromFile(FileName);
    SetKeys(std::move(loaded.Items));
}

// Returns the first key whose caption at Level matches. The pointer points into the list and stays
// valid only until the next SetKeys.
const TKey* TKeyboard::FindKey(const QString& Caption, TKeyLevel Level) const {
    for (const TKey& key : keys.Items) {
        if (key.Captions[static_cast<int>(Level)] == Caption)
            return &key;
    }
    return nullptr;
}

void TKeyboard::ArrangeKeys() {
    // With no keys there is nothing to measure or place.
    if (keys.Items.empty())
        return;
    // The bounding box of all keys in grid units; keys are then moved so the box starts at 0, 0.
    int minLeft = keys.Items.front().Left;
    int minTop = keys.Items.front().Top;
    int maxRight = minLeft;
    int maxBottom = minTop;
    for (const TKey& key : keys.Items) {
        minLeft = std::min(minLeft, key.Left);
        minTop = std::min(minTop, key.Top);
        maxRight = std::max(maxRight, key.Left + key.Width);
        maxBottom = std::max(maxBottom, key.Top + key.Height);
    }
    // At least one unit, so the division in share stays defined.
    const int spanWidth = std::max(1, maxRight - minLeft);
    const int spanHeight = std::max(1, maxBottom - minTop);
    // Spare pixels per 8 grid units, so the keys grow with the keyboard.
    const auto share = [](int pixels, int spare, int span) {
        return static_cast<int>(
            std::trunc(static_cast<double>(pixels / KeyGridPixels - spare - span) /
                       (static_cast<double>(span) / GridUnitsPerShare) * KeyGridPixels));
    };
    const int spareX = share(width(), SpareGridWidth, spanWidth);
    const int spareY = share(height(), SpareGridHeight, spanHeight);
    for (const TKey& key : keys.Items) {
        const int left = key.Left - minLeft;
        const int top = key.Top - minTop;
        // Position and size in units are scaled by KeyGridPixels, plus each key's part of the
        // spare pixels: a key 8 units from the left edge moves right by exactly spareX.
        key.Button->setGeometry(left * KeyGridPixels + spareX * left / GridUnitsPerShare,
                                top * KeyGridPixels + spareY * top / GridUnitsPerShare,
                                key.Width * KeyGridPixels + spareX * key.Width / GridUnitsPerShare,
                                key.Height * KeyGridPixels +
                                    spareY * key.Height / GridUnitsPerShare);
    }
}

void TKeyboard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeKeys();
}

void TKeyboard::KeyClick(std::size_t Index) {
    // Indices beyond the list are ignored.
    if (Index >= keys.Items.size())
        return;
    // The key is copied, so the OnKey handler may replace the key list without invalidating it.
    const TKey key = keys.Items[Index];
    if (BeepOnKeyPressed)
        QApplication::beep();
    switch (key.Kind) {
    case TKeyKind::CapsLock:
        // Caps Lock sets Caps and Shift together, and a press while Shift is on clears both.
        if (!shift) {
            setCaps(true);
            setShift(true);
        } else {
            setCaps(false);
            setShift(false);
        }
        return;
    case TKeyKind::Shift:
        // Shift toggles and clears AltGr when it turns on; with Caps on, it clears both Caps and
        // Shift.
        if (!caps) {
            if (!shift)
                setAltGr(false);
            setShift(!shift);
        } else {
            setCaps(false);
            setShift(false);
        }
        return;
    case TKeyKind::AltGr:
        // AltGr clears Shift and Caps and toggles itself. None of the three level keys reaches
        // OnKey or the linked control.
        setShift(false);
        setCaps(false);
        setAltGr(!altGr);
        return;
    default:
        break;
    }
    // The key's value at the current level, converted to CharCase.
    QString value = key.Values[static_cast<int>(KeyLevel())];
    if (CharCase == TCharCase::Upper)
        value = value.toUpper();
    else if (CharCase == TCharCase::Lower)
        value = value.toLower();
    // The handler may close the window this keyboard sits in; the keyboard itself stays until
    // the event loop frees it.
    if (OnKey)
        OnKey(this, key, KeyLevel(), value);
    sendToLinked(key, value);
    // Shift without Caps and AltGr last for one typed key; Caps stays on.
    if (shift && !caps)
        setShift(false);
    if (altGr)
        setAltGr(false);
}

void TKeyboard::sendToLinked(const TKey& key, const QString& value) {
    QWidget* target = linked;
    // Without a linked control the key still reaches OnKey, but nothing is sent.
    if (!target)
        return;
    switch (key.Kind) {
    case TKeyKind::Character:
        // Each character goes as its own press and release, with an unknown key code and the
        // character as text; an empty value sends nothing.
        for (const QChar c : value)
            sendKey(target, Qt::Key_unknown, QString(c));
        break;
    case TKeyKind::Esc:
        sendKey(target, Qt::Key_Escape);
        break;
    case TKeyKind::Enter:
        sendKey(target, Qt::Key_Return, QString(CarriageReturn));
        break;
    case TKeyKind::Tab:
        sendKey(target, Qt::Key_Tab, QString(TabChar));
        break;
    case TKeyKind::Backspace:
        sendKey(target, Qt::Key_Backspace, QString(BackspaceChar));
        break;
    default:
        // Level keys send nothing; the remaining kinds go through movementKey.
        if (!isLevelKey(key.Kind))
            sendKey(target, movementKey(key.Kind));
        break;
    }
}

void TKeyboard::setShift(bool on) {
    // An unchanged state does nothing, so the handler fires only on real changes, after showLevel
    // has updated the buttons.
    if (shift == on)
        return;
    shift = on;
    showLevel();
    if (OnShiftStateChange)
        OnShiftStateChange(this, on);
}

void TKeyboard::setCaps(bool on) {
    if (caps == on)
        return;
    caps = on;
    showLevel();
    if (OnCapsStateChange)
        OnCapsStateChange(this, on);
}

void TKeyboard::setAltGr(bool on) {
    if (altGr == on)
        return;
    altGr = on;
    showLevel();
    if (OnAltGrStateChange)
        OnAltGrStateChange(this, on);
}

void TKeyboard::showLevel() {
    const int level = static_cast<int>(KeyLevel());
    for (TKey& key : keys.Items) {
        // Keys without a button are skipped.
        if (!key.Button)
            continue;
        // Only character keys change caption with the level; every other key always shows its
        // first caption.
        const QString caption =
            key.Kind == TKeyKind::Character ? key.Captions[level] : key.Captions[0];
        // "&" would mark a shortcut on a button.
        key.Button->setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // A level key that is on shows its caption in HighlightColor; all others use their font
        // colour.
        const bool active = (key.Kind == TKeyKind::Shift && shift) ||
                            (key.Kind == TKeyKind::CapsLock && caps) ||
                            (key.Kind == TKeyKind::AltGr && altGr);
        QPalette palette = key.Button->palette();
        palette.setColor(QPalette::ButtonText, active ? HighlightColor : key.FontColor);
        key.Button->setPalette(palette);
    }
}

std::vector<TKey> GermanKeyLayout() {
    std::vector<TKey> keys;
    constexpr int Unit = DefaultKeySize;
    // Keys of a row are Unit apart from left. A blank or missing AltGr character gives no AltGr
    // value. shifted must be at least as long as normal.
    const auto row = [&keys](const QString& normal, const QString& shifted, const QString& altGr,
                             int left, int top) {
        for (qsizetype i = 0; i < normal.size(); ++i) {
            const QString alt =
                i < altGr.size() && altGr[i] != QLatin1Char(' ') ? QString(altGr[i]) : QString();
            TKey key = characterKey(QString(normal[i]), QString(shifted[i]), alt,
                                    left + static_cast<int>(i) * Unit, top);
            // Letters with a capital carry it as caption, as on the physical keyboard; "ß" has
            // none and shows itself.
            if (normal[i].toUpper() != normal[i])
                key.Captions[0] = key.Captions[1];
            keys.push_back(key);
        }
    };
    // Esc covers 0 to Unit, and the 11 digit keys from Unit end at 12 × Unit, where Backspace
    // starts.
    keys.push_back(controlKey(TKeyKind::Esc, QStringLiteral("Esc"), 0, 0, Unit));
    row(QStringLiteral("1234567890ß"), QStringLiteral("!\"§$%&/()=?"),
        QStringLiteral(" ²³   {[]}\\"), Unit, 0);
    keys.push_back(controlKey(TKeyKind::Backspace, QStringLiteral("<--"), 12 * Unit, 0, 2 * Unit));
    // Tab is 12 units wide, so the letter row starts at 12, and its 12 keys end at 12 + 12 × Unit,
    // where Enter starts.
    keys.push_back(controlKey(TKeyKind::Tab, QStringLiteral("Tab"), 0, Unit, 12));
    row(QStringLiteral("qwertzuiopü+"), QStringLiteral("QWERTZUIOPÜ*"),
        QStringLiteral("@  €       ~"), 12, Unit);
    keys.push_back(controlKey(TKeyKind::Enter, QStringLiteral("Enter"), 12 + 12 * Unit, Unit, 16));
    // Caps (14) and Shift (10) give the lower rows their offsets; the bottom row's 11 keys end at
    // 10 + 11 × Unit, where the right Shift starts.
    keys.push_back(controlKey(TKeyKind::CapsLock, QStringLiteral("Caps"), 0, 2 * Unit, 14));
    row(QStringLiteral("asdfghjklöä#"), QStringLiteral("ASDFGHJKLÖÄ'"), QString(), 14, 2 * Unit);
    keys.push_back(controlKey(TKeyKind::Shift, QStringLiteral("Shift"), 0, 3 * Unit, 10));
    row(QStringLiteral("<yxcvbnm,.-"), QStringLiteral(">YXCVBNM;:_"), QStringLiteral("|      µ"),
        10, 3 * Unit);
    keys.push_back(
        controlKey(TKeyKind::Shift, QStringLiteral("Shift"), 10 + 11 * Unit, 3 * Unit, 2 * Unit));
    keys.push_back(controlKey(TKeyKind::AltGr, QStringLiteral("Alt Gr"), 8 * Unit, 4 * Unit, 12));
    // Space spans 6 × Unit from 2 × Unit and ends at 8 × Unit, where AltGr starts.
    TKey space = characterKey(QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "),
                              2 * Unit, 4 * Unit);
    space.Width = 6 * Unit;
    keys.push_back(space);
    return keys;
}
