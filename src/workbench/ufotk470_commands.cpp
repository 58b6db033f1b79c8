// The main window's keyboard commands, the status light's click, the raw-value button and the
// data-folder chooser.

#include "ufotk470.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>

#include <qcustomplot.h>

#include "numberfields.h"
#include "qninit.h"
#include "qnlib_ini.h"
#include "qnlib_msg.h"
#include "qnlib_param.h"
#include "qnlib_pfaddlg.h"
#include "qnlib_translator.h"
#include "tk470_widgets.h"
#include "ufooriginal.h"
#include "ufotk470_keys.h"

using namespace tk470keys;

namespace {

const QString TraceSpeichern = QStringLiteral("Speichern");
const QString TraceDrucken = QStringLiteral("Drucken");
const QString TraceSetup = QStringLiteral("Setup");
const QString TraceTrace = QStringLiteral("Trace");
const QString TraceStartStop = QStringLiteral("Start/Stop");
const QString TraceProgend = QStringLiteral("Progend");
const QString TraceClear = QStringLiteral("Clear");
const QString TracePause = QStringLiteral("Pause on/off");
const QString DebugmodeIsOff = QStringLiteral("Debugmode is off");
const QString ChooserCaption = QStringLiteral("Pfad für Datenablage");
const QString FolderErrorStart = QStringLiteral("Pfad ");
const QString FolderErrorEnd = QStringLiteral(" konnte nicht erstellt werden");

} // namespace

// Each handler is wired once here, and the voltage field's valueChanged passes every new value
// straight into Series.TransferTargetVce, so the transfer target follows the field as it is
// edited.
void TFoTK470::BindCommandEvents() {
    connect(StatusLed, &TCheckLed::clicked, this, &TFoTK470::StatusLedClick);
    connect(OriginalBtn, &QToolButton::clicked, this, &TFoTK470::OriginalBtnClick);
    connect(SetupBtn, &QToolButton::clicked, this, &TFoTK470::SetupBtnClick);
    connect(testpfad, &TButtonEdit::buttonClicked, this, &TFoTK470::testpfadButtonClick);
    connect(IniDatei1, &QAction::triggered, this, &TFoTK470::IniDatei1Click);
    connect(EditSpannung_T, &QDoubleSpinBox::valueChanged, this, &TFoTK470::EditSpannung_TChange);
}

// KeyAction turns the key, its modifiers, whether the mode is beyond manual and whether a text
// field holds the focus into a command plus a Handled flag; the flag is what this returns, so the
// caller learns whether the key was used.
bool TFoTK470::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
    auto Trace = [this](const QString& Text) { AddDebugLine(TranslateText(Text)); };
    const TKeyAction Action =
        KeyAction(Key, Shift, GetBetriebsart() > ModeManual, IsTextField(focusWidget()));
    // The command reads the number the field holding the cursor shows once it is left.
    if (Action.Command != TKeyCommand::None)
        TakeFocusedNumber(this);
    // Most commands first write their translated name to the debug list, so the trace shows the
    // command ahead of whatever its action logs.
    switch (Action.Command) {
    case TKeyCommand::ToggleTrace:
        // The debug list toggles its own visibility; when it appears while debug mode is off it
        // gets a note, untranslated, because nothing else will be written to it.
        Debugmemo->setVisible(Debugmemo->isHidden());
        if (!Debugmemo->isHidden() && !DebugModus)
            Debugmemo->appendPlainText(DebugmodeIsOff);
        break;
    case TKeyCommand::RawView:
        OriginalBtnClick();
        break;
    case TKeyCommand::Save:
        Trace(TraceSpeichern);
        SaveAllKennlinien();
        break;
    case TKeyCommand::Print:
        Trace(TraceDrucken);
        PrintKennlinien();
        break;
    case TKeyCommand::Setup:
        Trace(TraceSetup);
        RunSetup();
        break;
    case TKeyCommand::StoreCurve:
        Trace(TraceTrace);
        StoreTrace();
        break;
    case TKeyCommand::StartStop:
        // The chart takes the focus even while the series is paused; only the start or stop itself
        // is skipped then.
        XYChart->setFocus();
        if (!Series.Paused) {
            Trace(TraceStartStop);
            StartStopSeries();
        }
        break;
    case TKeyCommand::Exit:
        Trace(TraceProgend);
        StoreSettingsAndClose();
        break;
    case TKeyCommand::Clear:
        Trace(TraceClear);
        ClearShotAndKennwerte();
        break;
    case TKeyCommand::Pause:
        Trace(TracePause);
        Series.TogglePause();
        break;
    case TKeyCommand::None:
        break;
    }
    // This tests the raw key, not the command, so the pause panel is brought in line with
    // Series.Paused after any P key, including one KeyAction left without a command.
    if (Key == Qt::Key_P)
        Pausenpanel->setVisible(Series.Paused);
    return Action.Handled;
}

void TFoTK470::StatusLedClick() {
    StartStopSeries();
}

// The raw window toggles, and when it opens it is given the current shot at once; the main window
// is raised and activated in every case, also when no raw window exists.
void TFoTK470::OriginalBtnClick() {
    if (FoOriginal != nullptr) {
        if (FoOriginal->isVisible()) {
            FoOriginal->hide();
        } else {
            FoOriginal->show();
            FoOriginal->ShowShot(*Schuss);
        }
    }
    show();
    raise();
    activateWindow();
}

void TFoTK470::SetupBtnClick() {
    RunSetup();
}

void TFoTK470::testpfadButtonClick() {
    QString Folder;
    // SelectFolder fills Folder, starting from the path field's text with DataPath as the other
    // folder it is given.
    SelectFolder(TranslateText(ChooserCaption), testpfad->text(), DataPath, Folder);
    // Cancel returns no folder: the operator changed his mind, which needs no message.
    if (Folder.isEmpty())
        return;
    // A path that is not an existing folder is reported and nothing is stored, so DataPath and the
    // settings keep their old values.
    if (!QFileInfo(Folder).isDir()) {
        ShowErrorMessage(TranslateText(FolderErrorStart) + Folder + TranslateText(FolderErrorEnd),
                         0, false);
        return;
    }
    // DataPath, the path field and the settings file change together, so the next start reads the
    // same folder the session used.
    DataPath = Folder;
    testpfad->setText(Folder);
    WriteSettingString(SectionPATH, KeyDataPath, Folder);
    // The test's folder as the save button names it, so a restart finds the test where its files
    // are.
    WriteSettingString(SectionProgramm, KeyLetzterVersuchsPfad,
                       TestFolderName(Folder, editTestname->text()));
    // The current curve number is stored alongside the test folder.
    WriteSettingInteger(SectionProgramm, KeyLetzteVersuchsNr, EditKennlinienNr->value());
}

void TFoTK470::IniDatei1Click() {
    EditSettingsFile();
}

void TFoTK470::EditSpannung_TChange() {
    Series.TransferTargetVce = EditSpannung_T->value();
}
