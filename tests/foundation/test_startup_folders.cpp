#include "qninit.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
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

// However the settings file is reached, its lock is the one file beside it.
TEST(InstanceLockFileName, LiesBesideTheSettingsFileWhicheverWayItIsReached) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString real = QDir(root.path()).canonicalPath() + QStringLiteral("/Labor/TK/Config");
    ASSERT_TRUE(QDir().mkpath(real));
    const QString lock = real + QStringLiteral("/VELMARCK.INI.lock");
    const QString linkedFolder = root.path() + QStringLiteral("/Verknuepft");
    ASSERT_TRUE(QFile::link(real, linkedFolder));
    const QString otherFolder = root.path() + QStringLiteral("/Anderer");
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    const QString linkedFile = otherFolder + QStringLiteral("/VELMARCK.INI");
    ASSERT_TRUE(QFile::link(real + QStringLiteral("/VELMARCK.INI"), linkedFile));

    struct Way {
        const char* Name;
        QString Path;
    };
    const Way missingFile[] = {
        {"the folder as it is", real + QStringLiteral("/VELMARCK.INI")},
        {"with dots", real + QStringLiteral("/../Config/./VELMARCK.INI")},
        {"through a linked folder", linkedFolder + QStringLiteral("/VELMARCK.INI")},
    };
    for (const Way& way : missingFile)
        EXPECT_EQ(InstanceLockFileName(way.Path), lock) << "file missing, " << way.Name;

    ASSERT_TRUE(testutil::writeBytes(real + QStringLiteral("/VELMARCK.INI"), "[PROGRAMM]\r\n"));
    for (const Way& way : missingFile)
        EXPECT_EQ(InstanceLockFileName(way.Path), lock) << "file present, " << way.Name;
    EXPECT_EQ(InstanceLockFileName(linkedFile), lock) << "a link to the file";

    // Another settings file has a lock of its own.
    EXPECT_EQ(InstanceLockFileName(otherFolder + QStringLiteral("/NEU.INI")),
              QDir(otherFolder).canonicalPath() + QStringLiteral("/NEU.INI.lock"));
}

} // namespace
