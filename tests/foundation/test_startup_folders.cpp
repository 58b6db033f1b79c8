#include "instancelock.h"
#include "qninit.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct StartFolderCase {
    const char* current;
    const char* programFile;
    const char* expected;
};

void PrintTo(const StartFolderCase& c, std::ostream* os) {
    *os << "current \"" << c.current << "\", program \"" << c.programFile << '"';
}

class StartFolderTest : public ::testing::TestWithParam<StartFolderCase> {};

TEST_P(StartFolderTest, TakesTheCurrentFolderUnlessItIsTheRoot) {
    const StartFolderCase& c = GetParam();
    EXPECT_EQ(StartFolder(QString::fromUtf8(c.current), QString::fromUtf8(c.programFile)),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFolderTest,
    ::testing::Values(
        // Started from its own folder.
        StartFolderCase{"/home/labor/Mess/TK", "/home/labor/Mess/TK/TK470", "/home/labor/Mess/TK"},
        // The current folder wins even when the program file lies elsewhere.
        StartFolderCase{"/home/labor/Serie", "/opt/tk470/TK470", "/home/labor/Serie"},
        // A launcher without working folder starts in the root: the program's folder is used.
        StartFolderCase{"/", "/home/labor/Mess/TK/messplatz", "/home/labor/Mess/TK"},
        // An unknown current folder (deleted under the process) falls back the same way.
        StartFolderCase{"", "/home/labor/Mess/TK/messplatz", "/home/labor/Mess/TK"},
        // Short folder names are no roots.
        StartFolderCase{"/ab", "/opt/tk470/TK470", "/ab"},
        // A program file in the root gives no start folder at all.
        StartFolderCase{"/", "/messplatz", ""}, StartFolderCase{"", "", ""}));

struct ParentCase {
    const char* appPath;
    const char* expected;
};

void PrintTo(const ParentCase& c, std::ostream* os) {
    *os << '"' << c.appPath << '"';
}

class ParentFolderTest : public ::testing::TestWithParam<ParentCase> {};

TEST_P(ParentFolderTest, CutsTheLastFolder) {
    EXPECT_EQ(ParentFolder(QString::fromUtf8(GetParam().appPath)),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ParentFolderTest,
                         ::testing::Values(ParentCase{"/home/labor/Mess/TK", "/home/labor/Mess"},
                                           ParentCase{"/ab/c", "/ab"},
                                           // Fewer than two characters left: the folder itself.
                                           ParentCase{"/a/b", "/a"}, ParentCase{"/TK", "/TK"},
                                           ParentCase{"TK", "TK"}));

struct CreatableCase {
    const char* path;
    bool network;
    bool creatable;
};

void PrintTo(const CreatableCase& c, std::ostream* os) {
    *os << '"' << c.path << '"';
}

class FolderCreationTest : public ::testing::TestWithParam<CreatableCase> {};

TEST_P(FolderCreationTest, CreatesOnlyLocalFolderPaths) {
    const CreatableCase& c = GetParam();
    EXPECT_EQ(IsNetworkPath(QString::fromUtf8(c.path)), c.network);
    EXPECT_EQ(IsCreatableFolder(QString::fromUtf8(c.path)), c.creatable);
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderCreationTest,
                         ::testing::Values(CreatableCase{"/home/labor/Mess/TK/Data", false, true},
                                           CreatableCase{"//server/freigabe/Daten", true, false},
                                           // Only a leading double separator marks a share.
                                           CreatableCase{"/home/labor//Daten", false, true},
                                           CreatableCase{"Daten", false, false},
                                           CreatableCase{"", false, false}));

// However the settings folder is reached (through a linked folder, with dots, through a link to
// the settings file in another folder), a second lock on it is refused while the first is held,
// and taken once the first is given back; another folder has a lock of its own.
TEST(TInstanceLock, EveryWayToTheSettingsFolderMeetsTheSameLock) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString real = root.path() + QStringLiteral("/Labor/TK/Config");
    ASSERT_TRUE(QDir().mkpath(real));
    const QString linkedFolder = root.path() + QStringLiteral("/Verknuepft");
    ASSERT_TRUE(QFile::link(real, linkedFolder));
    const QString otherFolder = root.path() + QStringLiteral("/Anderer");
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    const QString linkedFile = otherFolder + QStringLiteral("/VELMARCK.INI");
    ASSERT_TRUE(QFile::link(real + QStringLiteral("/VELMARCK.INI"), linkedFile));
    const QString onlyFolder = root.path() + QStringLiteral("/Eigener");
    ASSERT_TRUE(QDir().mkpath(onlyFolder));

    struct Way {
        const char* Name;
        QString Path;
    };
    const Way ways[] = {
        {"the folder as it is", real + QStringLiteral("/VELMARCK.INI")},
        {"with dots", real + QStringLiteral("/../Config/./VELMARCK.INI")},
        {"through a linked folder", linkedFolder + QStringLiteral("/VELMARCK.INI")},
    };
    using R = TInstanceLock::TResult;
    for (const bool filePresent : {false, true}) {
        SCOPED_TRACE(filePresent ? "file present" : "file missing");
        if (filePresent) {
            ASSERT_TRUE(testutil::writeBytes(real + QStringLiteral("/VELMARCK.INI"), "[P]\r\n"));
        }
        for (const Way& first : ways) {
            TInstanceLock held;
            ASSERT_EQ(held.TryLock(first.Path), R::Locked) << first.Name;
            for (const Way& second : ways) {
                TInstanceLock refused;
                EXPECT_EQ(refused.TryLock(second.Path), R::HeldByAnother)
                    << first.Name << ", then " << second.Name;
                EXPECT_FALSE(refused.IsLocked());
            }
            if (filePresent) {
                TInstanceLock refused;
                EXPECT_EQ(refused.TryLock(linkedFile), R::HeldByAnother) << "a link to the file";
            }
            TInstanceLock beside;
            EXPECT_EQ(beside.TryLock(onlyFolder + QStringLiteral("/NEU.INI")), R::Locked);
            held.Release();
            EXPECT_FALSE(held.IsLocked());
            TInstanceLock next;
            EXPECT_EQ(next.TryLock(first.Path), R::Locked) << "given back: " << first.Name;
        }
    }
    // The lock needs no file: the folders hold what they held.
    EXPECT_EQ(QDir(real).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("VELMARCK.INI")});
    EXPECT_TRUE(QDir(onlyFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// A program started while the lock is held does not inherit it: once given back, the lock is
// free although that program still runs.
TEST(TInstanceLock, AProgramStartedMeanwhileDoesNotKeepTheLock) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString settings = root.path() + QStringLiteral("/VELMARCK.INI");
    const QString sleeper = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (sleeper.isEmpty())
        GTEST_SKIP() << "no sleep program to start";
    TInstanceLock held;
    ASSERT_EQ(held.TryLock(settings), TInstanceLock::TResult::Locked);
    QProcess started;
    started.start(sleeper, {QStringLiteral("60")});
    ASSERT_TRUE(started.waitForStarted());
    held.Release();
    TInstanceLock next;
    EXPECT_EQ(next.TryLock(settings), TInstanceLock::TResult::Locked);
    started.kill();
    started.waitForFinished();
}

// A folder that is none or is missing cannot be locked, and says so.
TEST(TInstanceLock, AFolderThatCannotBeOpenedFails) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString file = root.path() + QStringLiteral("/Config");
    ASSERT_TRUE(testutil::writeBytes(file, QByteArray()));
    for (const QString& settings :
         {file + QStringLiteral("/VELMARCK.INI"), root.path() + QStringLiteral("/Fehlt/X.INI")}) {
        TInstanceLock lock;
        EXPECT_EQ(lock.TryLock(settings), TInstanceLock::TResult::Failed) << settings.toStdString();
        EXPECT_FALSE(lock.IsLocked());
    }
}

} // namespace
