#pragma once

// What every window of the workbench does when it is created: its name, its caption, the
// translator that follows the program's language, and the global pointer through which the
// other windows reach it while it exists.

#include <QString>

class QWidget;
class TbsPolyglotTranslator;

// Names the window, sets its caption and gives it a translator bound to the program's language
// manager. The window calls Loaded() on the translator once its controls exist.
TbsPolyglotTranslator* SetUpForm(QWidget* Form, const QString& Name, const QString& Caption);

// Publishes a window in its global pointer for as long as the window exists.
template <class Form> class TFormInstance {
public:
    TFormInstance(Form*& Global, Form* Self) : global(Global), self(Self) { global = self; }
    ~TFormInstance() {
        if (global == self)
            global = nullptr;
    }
    TFormInstance(const TFormInstance&) = delete;
    TFormInstance& operator=(const TFormInstance&) = delete;

private:
    Form*& global;
    Form* self;
};
