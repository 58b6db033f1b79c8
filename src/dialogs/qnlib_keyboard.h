#pragma once

// The on-screen keyboard window: shown below the control being edited with the first keyboard
// layout, it types into that control; Esc and Enter click the "ESCBtn" and "OKBtn" of the
// control's window. Only while the program's settings switch the keyboard on (KeyboardEnabled
// and a first layout name); otherwise ShowKeyboard and HideKeyboard do nothing.

#include <QString>
#include <QWidget>

class QLabel;
struct TKey;
class TKeyboard;
enum class TKeyLevel;

inline constexpr const char* KeyboardLayoutsSection = "KeyboardLayouts";
inline constexpr const char* LayoutWidthSuffix = ".breite";
inline constexpr const char* LayoutHeightSuffix = ".hoehe";

class TFoKb : public QWidget {
    Q_OBJECT
public:
    TFoKb();
    ~TFoKb() override;

    TKeyboard* KB = nullptr;
    QLabel* Hinweis = nullptr;
    QString LayoutFile;

    void FormCreate();
    // Loads LayoutFile into the keyboard; throws std::runtime_error when it is missing.
    void FormShow();
    // A character typed on the physical keyboard while the window has the focus.
    void FormKeyPress(QChar Key);
    void KbKey(TKeyboard* Sender, const TKey& Key, TKeyLevel Level, const QString& Value);
    void FormClose();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void escape();
    void enter();
    void backspace();
};

// The window while it is shown; null otherwise.
extern TFoKb* FoKb;

void ShowKeyboard(QWidget* Control, int Left, int Top, const QString& Hint = QString());
void HideKeyboard();
