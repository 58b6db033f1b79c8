// Failed saves of the dialogs floor's files on a full disk, saves refused because the file could
// not be read, and how the operator is told of a failed save: in the message window, once, and
// during the program's end without holding it up.

#include "test_msg_support.h"

#include "bspolyglotun.h"
#include "childrun.h"
#include "keyboard.h"
#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_dialogs_init.h"
#include "qnlib_fil.h"
#include "qnlib_msg.h"
#include "qnlib_valuecatalog.h"
#include "safesave.h"
#include "testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testutil::str;

const QString FullDiskCause = QStringLiteral("Datei zu groß");

class DialogFilesOnAFullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = SetSaveFailureHandler(
            [this](const TSaveFailure& failure) { reports << SaveFailureText(failure); });
    }
    void TearDown() override { SetSaveFailureHandler(previous); }

    QTemporaryDir dir;
    QStringList reports;
    SaveFailureHandler previous;
};

} // namespace

TEST_F(DialogFilesOnAFullDisk, EachKeepsItsOldContentAndTellsWhichFileFailed) {
    const QString language = dir.filePath("Resource/1031.lng");
    const QString catalogue = dir.filePath("Defaults/defaults.ini");
    const QString layout = dir.filePath("Tastatur/klein.kbd");
    const QString added(300, QLatin1Char('n'));
    struct Case {
        const char* name;
        QString file;
        QByteArray old;
        std::function<bool()> save; // in the child: true when the caller is told of success
        QString headline;
    };
    const Case cases[] = {
        {"a language file with added texts", language, "[Global]\r\nALT=Alt\r\n",
         [&] {
             auto core = std::make_unique<TbsCorePolyglot>();
             core->SetLangsDir(dir.filePath("Resource"));
             core->WriteString("Global", "NEU", added);
             core.reset();
             // The language file has no caller to tell: only the report says it failed.
             return false;
         },
         "Sprachdatei konnte nicht gespeichert werden"},
        {"a language file in UTF-8 with its mark", language,
         "\xEF\xBB\xBF[TFoTK470]\r\nCaption=Gr\xC3\xB6\xC3\x9F"
         "e\r\n[Global]\r\nALT=Alt\r\n",
         [&] {
             auto core = std::make_unique<TbsCorePolyglot>();
             core->SetLangsDir(dir.filePath("Resource"));
             core->WriteString("Global", "NEU", added);
             core.reset();
             return false;
         },
         "Sprachdatei konnte nicht gespeichert werden"},
        {"the value catalogue", catalogue, "[KAT_Port]\r\nStrings=a,b\r\nValues=1,2\r\n",
         [&] {
             TValueCatalog values(catalogue);
             return values.WriteLines("KAT_Port", {"Strings=" + added, "Values=" + added});
         },
         "Wertekatalog konnte nicht gespeichert werden"},
        {"a keyboard layout", layout, "{\"Items\": []}",
         [&] {
             TKeyCollection keys;
             keys.Items.resize(3);
             return keys.SaveToFile(layout);
         },
         "Tastaturbelegung konnte nicht gespeichert werden"},
    };
    for (const Case& c : cases) {
        for (const qint64 limit : {qint64(0), qint64(100)}) {
            SCOPED_TRACE(std::string(c.name) + ", limit " + std::to_string(limit));
            ASSERT_TRUE(testutil::writeBytes(c.file, c.old));
            QString error;
            const auto lines = testutil::RunInChild(
                {limit, false},
                [&] {
                    QStringList out{c.save() ? "true" : "false"};
                    return out + reports;
                },
                &error);
            ASSERT_TRUE(lines) << str(error);
            EXPECT_EQ(str(lines->value(0)), "false");
            EXPECT_EQ(testutil::readBytes(c.file), c.old);
            EXPECT_EQ(QDir(QFileInfo(c.file).path()).entryList(QDir::Files),
                      QStringList({QFileInfo(c.file).fileName()}));
            EXPECT_EQ(lines->mid(1).join('\n').toStdString(),
                      str(c.headline + ": " + FullDiskCause + "<BR>" + c.file));
        }
    }
}

// ---- files that could not be read ----

namespace {

// A file that exists but cannot be read, as the program meets it: mode 0200 on a file of the
// user the child runs as ("nobody" when the tests run as root), in a folder that user may write,
// so that nothing but the refusal keeps the save from going through.
class UnreadableDialogFiles : public DialogFilesOnAFullDisk {
protected:
    void SetUp() override {
        DialogFilesOnAFullDisk::SetUp();
        ASSERT_TRUE(testutil::OpenToOthers(dir.path()));
    }

    void seedUnreadable(const QString& file, const QByteArray& bytes) {
        const QString folder = QFileInfo(file).path();
        QFile::remove(file);
        ASSERT_TRUE(testutil::writeBytes(file, bytes));
        ASSERT_TRUE(testutil::OpenToOthers(folder));
        ASSERT_TRUE(setMode(file, 0200));
        if (testutil::RunningAsRoot()) {
            ASSERT_TRUE(setOwner(folder, testutil::UnprivilegedId));
            ASSERT_TRUE(setOwner(file, testutil::UnprivilegedId));
        }
    }

    static bool setMode(const QString& name, mode_t mode) {
        return ::chmod(QFile::encodeName(name).constData(), mode) == 0;
    }
    static bool setOwner(const QString& name, uid_t owner) {
        return ::chown(QFile::encodeName(name).constData(), owner, owner) == 0;
    }

    const QString language = dir.filePath("Resource/1031.lng");
    const QString catalogue = dir.filePath("Defaults/defaults.ini");
    const QByteArray catalogueBytes = "[KAT_Port]\r\nStrings=COM1,COM2\r\nValues=1,2\r\n\r\n"
                                      "[KAT_Modus]\r\nStrings=Aus,Ein\r\nValues=0,1\r\n\r\n";
};

const QString ReadFailedText =
    QStringLiteral("nicht lesbar, die hinzugefügten Texte gehen verloren");

} // namespace

// Writing would replace the texts the program never saw with the few it holds.
TEST_F(UnreadableDialogFiles, AreNeverWrittenOverAndTheOperatorIsTold) {
    struct Case {
        const char* name;
        QString file;
        QByteArray old;
        std::function<bool()> save; // in the child: true when the caller is told of success
        QString headline;
    };
    const Case cases[] = {
        {"a language file with added texts", language, "[Global]\r\nALT=Alt\r\n",
         [&] {
             auto core = std::make_unique<TbsCorePolyglot>();
             core->SetLangsDir(dir.filePath("Resource"));
             core->WriteString("Global", "NEU", "Neu");
             core.reset();
             // No caller to tell: only the report says it was refused.
             return false;
         },
         "Sprachdatei konnte nicht gespeichert werden"},
        {"a new catalogue", catalogue, catalogueBytes,
         [&] {
             TValueCatalog values(catalogue);
             return values.WriteLines("KAT_Neu", {"Strings=x", "Values=1"});
         },
         "Wertekatalog konnte nicht gespeichert werden"},
        {"a catalogue erased", catalogue, catalogueBytes,
         [&] {
             TValueCatalog values(catalogue);
             return values.EraseSection("KAT_Port");
         },
         "Wertekatalog konnte nicht gespeichert werden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedUnreadable(c.file, c.old);
        QString error;
        const auto lines = testutil::RunInChild(
            {{}, true},
            [&] {
                QStringList out{c.save() ? "true" : "false"};
                return out + reports;
            },
            &error);
        ASSERT_TRUE(lines) << str(error);
        EXPECT_EQ(str(lines->value(0)), "false");
        EXPECT_EQ(testutil::readBytes(c.file), c.old);
        EXPECT_EQ(QDir(QFileInfo(c.file).path()).entryList(QDir::Files),
                  QStringList({QFileInfo(c.file).fileName()}));
        EXPECT_EQ(lines->mid(1).join('\n').toStdString(),
                  str(c.headline + ": " + ReadFailedText + "<BR>" + c.file));
    }
}

// The catalogue looks again at a file it could not read: once the file can be read, it is
// written with everything it held.
TEST_F(UnreadableDialogFiles, ACatalogueThatCanBeReadAgainIsWrittenAgain) {
    seedUnreadable(catalogue, catalogueBytes);
    QString error;
    const auto lines = testutil::RunInChild(
        {{}, true},
        [&] {
            TValueCatalog values(catalogue);
            const QStringList added{"Strings=x", "Values=1"};
            QStringList out{values.WriteLines("KAT_Neu", added) ? "true" : "false"};
            out << (setMode(catalogue, 0600) ? "readable" : "still unreadable");
            out << (values.WriteLines("KAT_Neu", added) ? "true" : "false");
            out << values.ReadString("KAT_Port", "Strings");
            return out;
        },
        &error);
    ASSERT_TRUE(lines) << str(error);
    EXPECT_EQ(str(lines->join(' ')), "false readable true COM1,COM2");
    EXPECT_EQ(testutil::readBytes(catalogue),
              catalogueBytes + "[KAT_Neu]\r\nStrings=x\r\nValues=1\r\n\r\n");
}

// ---- the message window ----

namespace {

class SaveFailureMessage : public ::testing::Test {
protected:
    void SetUp() override {
        InstallDialogsModule();
        previousWait = SetClosingMessageWait([this](quint16 Milliseconds) {
            waits.push_back(Milliseconds);
            visibleDuringWait = FoMsg && FoMsg->isVisible();
            if (onWait)
                onWait(int(waits.size()));
        });
    }
    void TearDown() override {
        SetClosingMessageWait(previousWait);
        SetSaveFailureHandler(nullptr);
        SetNoticeHandler(nullptr);
        SetMsgBoxHandler(nullptr);
        ProgramClosing = false;
    }

    QString shownText() const { return FoMsg ? FoMsg->MsgLabel->text() : QString(); }

    std::vector<quint16> waits;
    bool visibleDuringWait = false;
    std::function<void(int Wait)> onWait;
    TWaitFunction previousWait;
};

} // namespace

TEST_F(SaveFailureMessage, AFailedSaveIsAnErrorNamingTheFileAndItsCauseShownOnce) {
    SettingsSandbox sandbox;
    const QString file = sandbox.path() + "/fehlt/VELMARCK.INI";
    const TSaveOptions options{QStringLiteral("Einstellungen konnten nicht gespeichert werden")};
    const QString expected =
        "Einstellungen konnten nicht gespeichert werden: Ordner nicht vorhanden\n" + file;

    EXPECT_FALSE(SaveFileWhole(file, "x", options).Ok);
    ASSERT_NE(FoMsg, nullptr);
    EXPECT_TRUE(FoMsg->isVisible());
    EXPECT_EQ(FoMsg->PictureIndex(), 0) << "the error picture";
    EXPECT_EQ(str(shownText()), str(expected));

    // The same failure again is not shown again.
    FoMsg->hide();
    EXPECT_FALSE(SaveFileWhole(file, "x", options).Ok);
    EXPECT_FALSE(FoMsg->isVisible());

    // Once the file was saved, its next failure is shown.
    ASSERT_TRUE(QDir().mkpath(sandbox.path() + "/fehlt"));
    EXPECT_TRUE(SaveFileWhole(file, "x", options).Ok);
    ASSERT_TRUE(QDir(sandbox.path() + "/fehlt").removeRecursively());
    EXPECT_FALSE(SaveFileWhole(file, "x", options).Ok);
    EXPECT_TRUE(FoMsg->isVisible());
    EXPECT_TRUE(waits.empty()) << "a running program never waits for the message";

    const QString log = sandbox.logText();
    EXPECT_TRUE(log.contains("ErrInfo   ;Einstellungen konnten nicht gespeichert werden: Ordner "
                             "nicht vorhanden  " +
                             file))
        << str(log);
}

TEST_F(SaveFailureMessage, WhileTheProgramClosesTheErrorStandsItsTimeAndTheExitGoesOn) {
    struct Case {
        const char* name;
        QString fehlermeldezeit;
        int clickAtWait; // 0: no click
        int expectedWaits;
    };
    constexpr int Step = 50;
    const Case cases[] = {
        {"the configured time", "500", 0, 500 / Step},
        {"a message that would stand until clicked", "-1", 0, 2000 / Step},
        {"a message that would not show at all", "0", 0, 2000 / Step},
        {"a click ends it early", "2000", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSandbox sandbox(ProgramKeys{{"Fehlermeldezeit", c.fehlermeldezeit}});
        waits.clear();
        visibleDuringWait = false;
        onWait = [&c](int wait) {
            if (wait == c.clickAtWait)
                FoMsg->FormClick();
        };
        ProgramClosing = true;
        // An ordinary error is no longer shown at this point; a failed save is.
        ShowErrorMessage("gewöhnlicher Fehler");
        EXPECT_EQ(FoMsg, nullptr);
        const QString file = sandbox.path() + "/fehlt/VELMARCK.INI";
        EXPECT_FALSE(
            SaveFileWhole(file, "x",
                          {QStringLiteral("Einstellungen konnten nicht gespeichert werden")})
                .Ok);
        EXPECT_TRUE(visibleDuringWait);
        EXPECT_EQ(int(waits.size()), c.expectedWaits);
        for (const quint16 wait : waits)
            EXPECT_EQ(wait, Step);
        // The message loop has ended (the modules were not started here): nothing else would
        // free the window and its timer.
        EXPECT_EQ(FoMsg, nullptr);
        ProgramClosing = false;
        ForgetSaveFailure(file);
    }
}
