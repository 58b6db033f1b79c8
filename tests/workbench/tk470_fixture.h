#pragma once

// A main window on a settings folder of its own: the settings file lives in a temporary folder,
// every global the window reads or changes starts from its built-in value, the oscilloscope
// binding is a fresh one, the exit question is
// answered by the test and message boxes are recorded instead of shown.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSerialPort>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "devicelink.h"
#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_ini.h"
#include "qnlib_msgbox.h"
#include "qnlib_str.h"
#include "testpty.h"
#include "testutil.h"
#include "ufotk470.h"
#include "ufotk470_scales.h"
#include "uhs4dll.h"

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        saved = {ConfigPath, IniFileName, DataPath};
        ConfigPath = dir.filePath(QStringLiteral("Config"));
        ASSERT_TRUE(QDir().mkpath(ConfigPath));
        IniFileName = ConfigPath + QStringLiteral("/VELMARCK.INI");
        DataPath = dir.filePath(QStringLiteral("Daten"));
        IniFile.reset();
        VariableList.reset();
        LocalizedBoolean = false;
        DecimalSeparator = QLatin1Char(',');
        ProgramClosing = false;
        hs4 = std::make_unique<THS4Binding>();
        ScaleA = BuiltInScaleA();
        ScaleV = BuiltInScaleV();
        ScaleVg = BuiltInScaleVg();
        tkport = std::make_unique<QSerialPort>();
        tkport->setObjectName(QStringLiteral("tkport"));
        link = std::make_unique<TDeviceLink>(*tkport, *hs4);
        link->Wait = [](quint16) {};
        previousBoxHandler = SetMsgBoxHandler([this](const MsgBoxRequest& Request) {
            boxes.push_back(Request);
            return MsgBoxResult::Ok;
        });
        TFoTK470::SetExitQuestionHandler([this](const QString& Text) {
            questions.append(Text);
            return exitAnswer;
        });
    }

    void TearDown() override {
        window.reset();
        TFoTK470::SetExitQuestionHandler(nullptr);
        SetMsgBoxHandler(previousBoxHandler);
        IniFile.reset();
        VariableList.reset();
        ProgramClosing = false;
        ConfigPath = saved[0];
        IniFileName = saved[1];
        DataPath = saved[2];
    }

    // Writes the settings file as Windows-1252 with CR LF line ends.
    void writeSettings(const QStringList& Lines) const {
        ASSERT_TRUE(testutil::writeBytes(IniFileName, toCp1252(Lines.join("\r\n") + "\r\n")));
    }

    // Creates the main window as the main routine does; the store is reloaded from the file.
    // Its pauses are recorded and only process pending events.
    TFoTK470& create() {
        window.reset();
        IniFile.reset();
        window = std::make_unique<TFoTK470>(*hs4, *link);
        window->Wait = recordingWait();
        return *window;
    }

    TWaitFunction recordingWait() {
        return [this](quint16 Milliseconds) {
            waits.push_back(Milliseconds);
            if (onWait)
                onWait();
            QCoreApplication::processEvents();
        };
    }

    // The value a fresh load of the file gives, or nothing when the key is absent.
    static std::optional<QString> onDisk(const QString& Section, const QString& Key) {
        const QString Absent = QStringLiteral("\x01absent");
        TMemIniFile Ini(IniFileName);
        const QString Value = Ini.ReadString(Section, Key, Absent);
        if (Value == Absent)
            return std::nullopt;
        return Value;
    }

    QTemporaryDir dir;
    // Declared before the window: they outlive it, as in the main routine.
    std::unique_ptr<THS4Binding> hs4;
    std::unique_ptr<QSerialPort> tkport;
    std::unique_ptr<TDeviceLink> link;
    std::unique_ptr<TFoTK470> window;
    std::vector<MsgBoxRequest> boxes;
    QStringList questions;
    std::vector<quint16> waits;   // the window's pauses, in milliseconds
    std::function<void()> onWait; // runs at the start of each pause
    bool exitAnswer = true;

private:
    std::array<QString, 3> saved;
    MsgBoxHandler previousBoxHandler;
};

// The main window with a pseudo-terminal standing in for the device, for the settings to name as
// its port.
class WindowLinkFixture : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        device = std::make_unique<testutil::Pty>(dir.filePath(QStringLiteral("tk470.pty")));
        ASSERT_TRUE(device->isOpen());
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        device.reset();
    }

    std::unique_ptr<testutil::Pty> device;
};
