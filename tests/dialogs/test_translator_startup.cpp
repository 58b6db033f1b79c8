#include "bsinifile.h"
#include "bspolyglotun.h"
#include "childrun.h"
#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_locconst.h"
#include "qnlib_modules.h"
#include "qnlib_resstr.h"
#include "qnlib_translator.h"
#include "safesave.h"
#include "testutil.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The start-up as the module order runs it: the localisation module starts, the start-up's
// language steps create the form and set the language, the module's end writes texts back.
class LocalisationStartup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedResourcePath = ResourcePath;
        ResourcePath = dir.path() + "/Resource";
        ASSERT_TRUE(QDir().mkpath(ResourcePath));
        RegisterLocConstStrings();
        InstallLocalisationModule();
        // Taking the installed routines out leaves the slot as the test found it.
        routines = SetModuleRoutines(ProgramModule::LocalisationCore, {});
        ASSERT_TRUE(routines.Startup && routines.Shutdown);
    }
    void TearDown() override {
        if (TbsCorePolyglot::GetCorePolyglot())
            routines.Shutdown();
        SetLanguageHooks({}, {});
        ResourcePath = savedResourcePath;
    }
    void writeLanguage(const QString& language, const QString& text) {
        ASSERT_TRUE(testutil::writeBytes(ResourcePath + "/" + language + ".lng", toCp1252(text)));
    }

    QTemporaryDir dir;
    QString savedResourcePath;
    ModuleRoutines routines;
};

TEST_F(LocalisationStartup, StartupMessageIsTakenFromTheLanguageFile) {
    writeLanguage("1031", "[ResourceStrings]\n" + QString::number(SFehlerIniFile) +
                              "_SFehlerIniFile='Fehler in der Einstellungsdatei'\n");
    const QString builtIn = BuiltInResourceString(SFehlerIniFile);
    ASSERT_FALSE(builtIn.isEmpty());
    ASSERT_TRUE(routines.Startup());
    RunCreateLanguageForm();
    RunSetLanguage(1031);
    ASSERT_NE(QnTranslator, nullptr);
    EXPECT_EQ(CurrentLCID, 1031);
    EXPECT_EQ(LoadResString(SFehlerIniFile), "Fehler in der Einstellungsdatei");
    // Untranslated numbers keep their own text.
    EXPECT_EQ(LoadResString(SFehlerApphandle), BuiltInResourceString(SFehlerApphandle));
    routines.Shutdown();
    EXPECT_EQ(QnTranslator, nullptr);
    EXPECT_EQ(TbsCorePolyglot::GetCorePolyglot(), nullptr);
    EXPECT_EQ(LoadResString(SFehlerIniFile), builtIn);
}

TEST_F(LocalisationStartup, TextsAddedWhileRunningAreKeptAtTheEnd) {
    writeLanguage("1031", "[Global]\n");
    ASSERT_TRUE(routines.Startup());
    RunCreateLanguageForm();
    RunSetLanguage(1031);
    EXPECT_EQ(TranslateText("Kalibrierung fehlt"), "Kalibrierung fehlt");
    routines.Shutdown();
    const QString text = fromCp1252(testutil::readBytes(ResourcePath + "/1031.lng"));
    EXPECT_TRUE(text.contains("KALIBRIERUNGFEHLT=Kalibrierung fehlt")) << text.toStdString();
}

// The language file edited while the program runs (an operator translating a text in another
// editor), then a new text met: the end writes the new text into the edited file.
TEST_F(LocalisationStartup, AnEditMadeWhileRunningSurvivesTheEndBesideTheAddedText) {
    writeLanguage("1031", "[ResourceStrings]\r\n[Global]\r\nDRUCKEN=Drucken\r\n");
    ASSERT_TRUE(routines.Startup());
    RunCreateLanguageForm();
    RunSetLanguage(1031);
    ASSERT_EQ(TranslateText("Drucken"), "Drucken");
    writeLanguage("1031", "[ResourceStrings]\r\n[Global]\r\nDRUCKEN=Ausdrucken\r\n");
    EXPECT_EQ(TranslateText("Kalibrierung fehlt"), "Kalibrierung fehlt");
    routines.Shutdown();
    const QString text = fromCp1252(testutil::readBytes(ResourcePath + "/1031.lng"));
    EXPECT_TRUE(text.contains("DRUCKEN=Ausdrucken")) << text.toStdString();
    EXPECT_FALSE(text.contains("DRUCKEN=Drucken")) << text.toStdString();
    EXPECT_TRUE(text.contains("KALIBRIERUNGFEHLT=Kalibrierung fehlt")) << text.toStdString();
}

// The language file read at the start and made unreadable while the program runs (its rights
// taken away): the end does not write the texts it added over the file, whose other texts it can
// no longer see; the file keeps what it holds and the operator is told. Run as a user for whom
// the file's rights count, in a folder that user may write, so only the refusal keeps the file.
TEST_F(LocalisationStartup, AFileUnreadableByTheEndIsLeftAsItIsAndTheOperatorIsTold) {
    const QString file = ResourcePath + "/1031.lng";
    const QByteArray old = "[ResourceStrings]\r\n[Global]\r\nDRUCKEN=Ausdrucken\r\n";
    ASSERT_TRUE(testutil::writeBytes(file, old));
    for (const QString& path : {dir.path(), ResourcePath})
        ASSERT_TRUE(testutil::OpenToOthers(path));
    if (testutil::RunningAsRoot()) {
        for (const QString& path : {ResourcePath, file})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), testutil::UnprivilegedId,
                              testutil::UnprivilegedId),
                      0);
    }
    QString error;
    const auto lines = testutil::RunInChild(
        {{}, true},
        [&] {
            QStringList out;
            SetSaveFailureHandler(
                [&out](const TSaveFailure& failure) { out << SaveFailureText(failure); });
            if (!routines.Startup())
                return QStringList{"no start"};
            RunCreateLanguageForm();
            RunSetLanguage(1031);
            out << TranslateText("Drucken");
            // A text the file does not have yet: added, to be written back at the end.
            out << TranslateText("Kalibrierung fehlt");
            out << (::chmod(QFile::encodeName(file).constData(), 0200) == 0 ? "unreadable"
                                                                            : "still readable");
            routines.Shutdown();
            return out;
        },
        &error);
    ASSERT_TRUE(lines) << error.toStdString();
    EXPECT_EQ(lines->join(u'|').toStdString(),
              QStringList({"Ausdrucken", "Kalibrierung fehlt", "unreadable",
                           SaveFailureText({file, QString::fromUtf8(LanguageFileFailureText),
                                            QString::fromUtf8(ReadFailedCause)})})
                  .join(u'|')
                  .toStdString());
    EXPECT_EQ(testutil::readBytes(file).toStdString(), old.toStdString());
    EXPECT_EQ(QDir(ResourcePath).entryList(QDir::Files), QStringList({"1031.lng"}));
}

} // namespace
