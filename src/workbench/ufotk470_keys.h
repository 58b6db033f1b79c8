#pragma once

// Sections, keys and defaults of the main window's settings, in the order the window's creation
// reads them; the exit writes a part of them back.

#include <QString>
#include <QtCore/qnamespace.h>

namespace tk470keys {

inline const QString SectionProgramm = QStringLiteral("Programm");
inline const QString SectionBetriebsart = QStringLiteral("Betriebsart");
inline const QString SectionCharteinstellungen = QStringLiteral("Charteinstellungen");
inline const QString SectionFehlercodes = QStringLiteral("Fehlercodes");
inline const QString SectionCOMPort = QStringLiteral("COMPort");
inline const QString SectionADC_A = QStringLiteral("ADC_A");
inline const QString SectionADC_V = QStringLiteral("ADC_V");
inline const QString SectionADC_VG = QStringLiteral("ADC_VG");
inline const QString SectionKalibrierwerte = QStringLiteral("Kalibrierwerte");

// Programm
inline const QString KeyLetzterVersuchsPfad = QStringLiteral("LetzterVersuchsPfad");
// Written by the save button only; nothing reads it back.
inline const QString KeyLetzteVersuchsNr = QStringLiteral("LetzteVersuchsNr");
inline const QString KeyUse_Risetime = QStringLiteral("Use_Risetime");
inline constexpr bool DefaultUse_Risetime = true;
inline const QString KeySpeichernalsJPG = QStringLiteral("SpeichernalsJPG");
inline constexpr bool DefaultSpeichernalsJPG = true;
inline const QString KeySpeichernSofort = QStringLiteral("SpeichernSofort");
inline constexpr bool DefaultSpeichernSofort = true;
inline const QString KeyKommentareingeben = QStringLiteral("Kommentareingeben");
inline constexpr bool DefaultKommentareingeben = true;
inline const QString KeyUseCursor = QStringLiteral("UseCursor");
inline constexpr bool DefaultUseCursor = true;
inline const QString KeyAutoloeschen = QStringLiteral("Autoloeschen");
inline constexpr bool DefaultAutoloeschen = true;
inline const QString KeyEndeOhneSpeichern = QStringLiteral("EndeOhneSpeichern");
inline constexpr bool DefaultEndeOhneSpeichern = false;
inline const QString KeyFullscreen = QStringLiteral("Fullscreen");
inline constexpr bool DefaultFullscreen = false;
inline const QString KeyAutoTraceInc = QStringLiteral("AutoTraceInc");
inline constexpr bool DefaultAutoTraceInc = false;

// Betriebsart
inline const QString KeyKennliniennamenspeichern = QStringLiteral("Kennliniennamenspeichern");
inline constexpr bool DefaultKennliniennamenspeichern = false;
inline const QString KeyMaximalStrom = QStringLiteral("MaximalStrom");
inline constexpr double DefaultMaximalStrom = 5000.0;
inline const QString KeyGatespannung = QStringLiteral("Gatespannung");
inline const QString KeyGateStrom = QStringLiteral("GateStrom");
inline const QString KeyLastStrom = QStringLiteral("LastStrom");
inline const QString KeyLastdauer = QStringLiteral("Lastdauer");
inline const QString KeyAnstiegdauer = QStringLiteral("Anstiegdauer");
inline const QString KeyIniWertebeiStart = QStringLiteral("IniWertebeiStart");
inline constexpr bool DefaultIniWertebeiStart = true;
inline const QString KeyTriggerOffset = QStringLiteral("TriggerOffset");
inline const QString KeyTriggerMode = QStringLiteral("TriggerMode");
inline const QString KeyTriggersource = QStringLiteral("Triggersource");
inline const QString KeyTriggerSourceWritten = QStringLiteral("TriggerSource");
inline const QString KeyADCResolution = QStringLiteral("ADCResolution");
inline const QString KeySampleTime_ns = QStringLiteral("SampleTime_ns");
inline const QString KeySampleTimeFaktor = QStringLiteral("SampleTimeFaktor");
inline constexpr double DefaultSampleTimeFaktor = 1.6;
inline const QString KeySamplerate_Hz = QStringLiteral("Samplerate_Hz");
inline const QString KeyOversampling = QStringLiteral("Oversampling");
inline const QString KeyOversamplingWritten = QStringLiteral("oversampling");
inline const QString KeyMesspunkt_Offset = QStringLiteral("Messpunkt_Offset");
inline const QString KeyBetriebsart = QStringLiteral("Betriebsart");
inline const QString KeyVerstelldelay = QStringLiteral("Verstelldelay");
inline const QString KeyTimerdelay = QStringLiteral("Timerdelay");
inline const QString KeyAutomatik_autoinc = QStringLiteral("Automatik_autoinc");
inline const QString KeyAutomatik_IncWert = QStringLiteral("Automatik_IncWert");
inline const QString KeyAutomatik_StartWert = QStringLiteral("Automatik_StartWert");
inline const QString KeyAutomatik_MaxStrom = QStringLiteral("Automatik_MaxStrom");
inline const QString KeyTransfer_IncWert = QStringLiteral("Transfer_IncWert");
inline const QString KeyTransfer_StartWert = QStringLiteral("Transfer_StartWert");
inline const QString KeyTransfer_MaxStrom = QStringLiteral("Transfer_MaxStrom");
inline const QString KeyTransfer_Spannung = QStringLiteral("Transfer_Spannung");
inline const QString KeyMessbereichV = QStringLiteral("MessbereichV");

// Charteinstellungen
inline const QString KeyNamePrefix = QStringLiteral("Name_");
inline const QString KeyFarbePrefix = QStringLiteral("Farbe_");
inline const QString KeyTransfer_abbrechen_STrom = QStringLiteral("Transfer_abbrechen_STrom");
inline constexpr bool DefaultTransfer_abbrechen_STrom = false;
inline const QString KeyFarbeCursor = QStringLiteral("FarbeCursor");
inline constexpr qint32 DefaultFarbeCursor = 65535; // yellow
inline const QString KeyFarbeansteigend = QStringLiteral("Farbeansteigend");
inline const QString KeyFarbeabfallend = QStringLiteral("Farbeabfallend");
inline const QString KeyFarbeVSkala = QStringLiteral("FarbeVSkala");
inline const QString KeyFarbeVgSkala = QStringLiteral("FarbeVgSkala");
inline const QString KeyFarbeASkala = QStringLiteral("FarbeASkala");
inline const QString KeyFarbeTSkala = QStringLiteral("FarbeTSkala");
inline constexpr qint32 DefaultAxisAndTraceColor = 0; // black
inline const QString KeyFarbescope = QStringLiteral("Farbescope");
inline constexpr qint32 DefaultFarbescope = 0xFFFFFF; // the back wall of the window definition
inline const QString KeyFarbeWall = QStringLiteral("FarbeWall");
inline constexpr qint32 DefaultFarbeWall = 0x808080; // the chart's grey
inline const QString KeySchussanzeige_manuell = QStringLiteral("Schussanzeige_manuell");
inline const QString KeySchussanzeige_oc = QStringLiteral("Schussanzeige_oc");
inline const QString KeySchussanzeige_tc = QStringLiteral("Schussanzeige_tc");
inline constexpr bool DefaultSchussanzeige = false;
// The operator's own axis scaling, in A and V; Ticks is the increment.
inline const QString KeyUser_Imax = QStringLiteral("User_Imax");
inline const QString KeyUser_Imin = QStringLiteral("User_Imin");
inline const QString KeyUser_ITicks = QStringLiteral("User_ITicks");
inline const QString KeyUser_Umax = QStringLiteral("User_Umax");
inline const QString KeyUser_Umin = QStringLiteral("User_Umin");
inline const QString KeyUser_UTicks = QStringLiteral("User_UTicks");
inline const QString KeyFarbeaKennlinie = QStringLiteral("FarbeaKennlinie");

// Fehlercodes
inline const QString KeyFehlertextPrefix = QStringLiteral("Fehlertext_");

// COMPort
inline const QString KeyPort = QStringLiteral("Port");
inline const QString KeyBaudrate = QStringLiteral("Baudrate");
inline const QString KeyDatenbits = QStringLiteral("Datenbits");
inline const QString KeyStopbits = QStringLiteral("Stopbits");
inline const QString KeyParity = QStringLiteral("Parity");
inline const QString KeyMGAdresse = QStringLiteral("MGAdresse");

// ADC_A, ADC_V, ADC_VG
inline const QString KeyDC = QStringLiteral("DC");
inline const QString KeyScalePrefix = QStringLiteral("Scale_");

// The data folder, chosen in the folder chooser (read at start with the program's folders)
inline const QString SectionPATH = QStringLiteral("PATH");
inline const QString KeyDataPath = QStringLiteral("DataPath");

// Window bounds
inline const QString FormKeyFoTk470 = QStringLiteral("FoTk470");

// "Name_07", "Farbe_12": a series key with its index in two digits.
inline QString SeriesKey(const QString& Prefix, int Index) {
    return Prefix + QString::number(Index).rightJustified(2, u'0');
}

// The main window's keyboard commands: what a key does wherever the focus is.
enum class TKeyCommand {
    None,
    ToggleTrace, // F1
    RawView,     // F2
    Save,        // F3
    Print,       // F4
    Setup,       // F5
    StoreCurve,  // Insert
    StartStop,   // Space
    Exit,        // End
    Clear,       // Ctrl+Delete
    Pause,       // P in the series modes
};

struct TKeyAction {
    TKeyCommand Command = TKeyCommand::None;
    // The key stops at the window: the focused control does not get it.
    bool Handled = false;
};

// A blank or a letter: in a field the operator types text into, these keys are that text.
inline bool IsTextKey(int Key) {
    return Key == Qt::Key_Space || (Key >= Qt::Key_A && Key <= Qt::Key_Z);
}

// The command of a key. In a text field a blank or a letter is text, never a command: a key meant
// as a letter must not fire a pulse, start, stop or pause a series. Other modifiers than Ctrl with
// Delete make no difference.
inline TKeyAction KeyAction(int Key, Qt::KeyboardModifiers Shift, bool SeriesMode,
                            bool InTextField) {
    if (InTextField && IsTextKey(Key))
        return {};
    switch (Key) {
    case Qt::Key_F1:
        return {TKeyCommand::ToggleTrace, true};
    // The x-t view leaves the key to the focused control as well.
    case Qt::Key_F2:
        return {TKeyCommand::RawView, false};
    case Qt::Key_F3:
        return {TKeyCommand::Save, true};
    case Qt::Key_F4:
        return {TKeyCommand::Print, true};
    case Qt::Key_F5:
        return {TKeyCommand::Setup, true};
    case Qt::Key_Insert:
        return {TKeyCommand::StoreCurve, true};
    case Qt::Key_Space:
        return {TKeyCommand::StartStop, true};
    case Qt::Key_End:
        return {TKeyCommand::Exit, true};
    case Qt::Key_Delete:
        if (Shift.testFlag(Qt::ControlModifier))
            return {TKeyCommand::Clear, true};
        return {};
    case Qt::Key_P:
        if (SeriesMode)
            return {TKeyCommand::Pause, true};
        return {};
    default:
        return {};
    }
}

} // namespace tk470keys
