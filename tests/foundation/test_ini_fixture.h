#pragma once

// A settings folder of its own for each test: ConfigPath and IniFileName point into a temporary
// folder, the store and the variable registry start absent, message boxes, notices and reports of
// failed saves are recorded instead of shown.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_fil.h"
#include "qnlib_ini.h"
#include "qnlib_msgbox.h"
#include "qnlib_str.h"
#include "safesave.h"
#include "testutil.h"

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedConfigPath = ConfigPath;
        savedIniFileName = IniFileName;
        ConfigPath = dir.filePath(QStringLiteral("Config"));
        ASSERT_TRUE(QDir().mkpath(ConfigPath));
        IniFileName = ConfigPath + QStringLiteral("/VELMARCK.INI");
        IniFile.reset();
        VariableList.reset();
        LocalizedBoolean = false;
        DecimalSeparator = QLatin1Char(',');
        previousBoxHandler = SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            boxes.push_back(request);
            return MsgBoxResult::Ok;
        });
        previousNoticeHandler =
            SetNoticeHandler([this](const QString& text) { notices.append(text); });
        previousSaveFailureHandler = SetSaveFailureHandler(
            [this](const TSaveFailure& failure) { saveFailures.push_back(failure); });
    }

    void TearDown() override {
        IniFile.reset();
        VariableList.reset();
        LocalizedBoolean = false;
        DecimalSeparator = QLatin1Char(',');
        SetMsgBoxHandler(previousBoxHandler);
        SetNoticeHandler(previousNoticeHandler);
        SetSaveFailureHandler(previousSaveFailureHandler);
        ConfigPath = savedConfigPath;
        IniFileName = savedIniFileName;
    }

    // Writes the settings file as Windows-1252 with CR LF line ends.
    void writeSettings(const QStringList& lines) const {
        ASSERT_TRUE(testutil::writeBytes(IniFileName, toCp1252(lines.join("\r\n") + "\r\n")));
    }

    void writeUpdate(const QStringList& lines) const {
        ASSERT_TRUE(testutil::writeBytes(updateFile(), toCp1252(lines.join("\r\n") + "\r\n")));
    }

    QString updateFile() const { return ConfigPath + QStringLiteral("/UPDATE.INI"); }
    QString archiveFolder() const { return ConfigPath + QStringLiteral("/UPDATES"); }

    static QString fileText(const QString& name) { return fromCp1252(testutil::readBytes(name)); }

    // The settings file's lines as written (CR LF separated, the last line end removed).
    static QStringList fileLines(const QString& name = IniFileName) {
        QString text = fileText(name);
        if (text.endsWith(QStringLiteral("\r\n")))
            text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    // The value a fresh load of the file gives for Section/Key ("<absent>" when missing).
    static QString valueOnDisk(const QString& section, const QString& key) {
        TMemIniFile ini(IniFileName);
        return ini.ReadString(section, key, QStringLiteral("<absent>"));
    }

    QTemporaryDir dir;
    std::vector<MsgBoxRequest> boxes;
    QStringList notices;
    std::vector<TSaveFailure> saveFailures;

private:
    QString savedConfigPath;
    QString savedIniFileName;
    MsgBoxHandler previousBoxHandler;
    NoticeHandler previousNoticeHandler;
    SaveFailureHandler previousSaveFailureHandler;
};
