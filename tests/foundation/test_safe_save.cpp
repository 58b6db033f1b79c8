// The one routine every whole-file save goes through: what it leaves on disk when it succeeds,
// when the disk is full or a sync fails, when the folder refuses new files or the file may not be
// written, and when the process dies on the way; and who may read the file while it is written.

#include "test_ini_fixture.h"

#include "childrun.h"
#include "qnlib_logging.h"
#include "safesave.h"
#include "safesave_syscalls.h"

#include <QDateTime>
#include <QRegularExpression>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testutil::str;

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

struct stat statOf(const QString& name) {
    struct stat info {};
    ::stat(QFile::encodeName(name).constData(), &info);
    return info;
}

// The permission bits as ls shows them in numbers ("0640").
std::string octal(mode_t mode) {
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0')).toStdString();
}

bool setOwner(const QString& name, uid_t owner) {
    return ::chown(QFile::encodeName(name).constData(), owner, owner) == 0;
}

bool setMode(const QString& name, mode_t mode) {
    return ::chmod(QFile::encodeName(name).constData(), mode) == 0;
}

// The process's umask for the lifetime of the object.
class UmaskSwap {
public:
    explicit UmaskSwap(mode_t mask) : previous(::umask(mask)) {}
    ~UmaskSwap() { ::umask(previous); }

private:
    mode_t previous;
};

// What the writer's new file looks like to others when it is created, and at each of its writes.
class WriteWatch {
public:
    WriteWatch() : swap(watching()) {}

    std::vector<struct stat> created;
    std::vector<struct stat> written;

private:
    TSaveSystemCalls watching() {
        TSaveSystemCalls calls = SaveSystemCalls();
        calls.Open = [this, open = calls.Open](const char* path, int flags, mode_t mode) {
            const int fd = open(path, flags, mode);
            struct stat info {};
            if (fd >= 0 && (flags & O_CREAT) != 0 && ::fstat(fd, &info) == 0)
                created.push_back(info);
            return fd;
        };
        calls.Pwrite = [this, write = calls.Pwrite](int fd, const void* data, size_t size,
                                                    off_t offset) {
            struct stat info {};
            if (::fstat(fd, &info) == 0)
                written.push_back(info);
            return write(fd, data, size, offset);
        };
        return calls;
    }

    TSaveSystemCallsSwap swap;
};

// The writer's system calls, with the creation of every new file failing with CreateError (0:
// never), and the FailingSync-th sync, counted from 1, failing as a disk that cannot write
// (0: never).
TSaveSystemCalls failingCalls(int createError, int failingSync) {
    TSaveSystemCalls calls = SaveSystemCalls();
    calls.Open = [open = calls.Open, createError](const char* path, int flags, mode_t mode) {
        if (createError != 0 && (flags & O_CREAT) != 0) {
            errno = createError;
            return -1;
        }
        return open(path, flags, mode);
    };
    calls.Fsync = [fsync = calls.Fsync, failingSync, syncs = 0](int fd) mutable {
        if (++syncs == failingSync) {
            errno = EIO;
            return -1;
        }
        return fsync(fd);
    };
    return calls;
}

// Bytes a file may grow to in the full-disk tests: nothing at all, or too little for the new
// content (the file would be cut).
constexpr qint64 FullDiskLimits[] = {0, 100};
const QString FullDiskCause = QStringLiteral("Datei zu groß");
const QString SettingsFailure = QStringLiteral("Einstellungen konnten nicht gespeichert werden");

} // namespace

// ---- the routine ----

using SafeSave = SettingsFixture;

TEST_F(SafeSave, ReplacesTheWholeFileAndLeavesNothingBeside) {
    const QString name = dir.filePath("Daten/K01 (A).csv");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Daten")));
    const QByteArray contents[] = {"1,000;2,000\r\n", QByteArray(100000, 'x'), "kurz", ""};
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.size());
        const TFileSaveResult saved = SaveFileWhole(name, content);
        EXPECT_TRUE(saved.Ok) << str(saved.Cause);
        EXPECT_EQ(testutil::readBytes(name), content);
        EXPECT_EQ(entries(dir.filePath("Daten")), QStringList({"K01 (A).csv"}));
    }
}

TEST_F(SafeSave, ANameTooLongForATemporaryNameBesideItIsSavedAllTheSame) {
    for (const QString& stem : {QString(250, QLatin1Char('V')), QString(120, QChar(0x00E4))}) {
        const QString name = ConfigPath + "/" + stem + ".INI";
        ASSERT_TRUE(testutil::writeBytes(name, "alt")) << QFile::encodeName(name).size();
        EXPECT_TRUE(SaveFileWhole(name, "neu").Ok);
        EXPECT_EQ(testutil::readBytes(name), "neu");
        EXPECT_EQ(entries(ConfigPath).size(), 1);
        ASSERT_TRUE(QFile::remove(name));
    }
}

// A file only its owner may read is never written into a file others may read or may have
// opened, not even for the moment of the save: the new file is its owner's alone until it has the
// old file's mode.
TEST_F(SafeSave, ANewFileGetsTheDefaultModeAndAnOldFileKeepsItsModeWhileItIsWritten) {
    const UmaskSwap umask(022);
    const QString name = dir.filePath("datei.ini");
    {
        WriteWatch watch;
        ASSERT_TRUE(SaveFileWhole(name, "neu").Ok);
        EXPECT_EQ(octal(statOf(name).st_mode), "0644");
        ASSERT_EQ(watch.created.size(), 1u);
        EXPECT_EQ(octal(watch.created[0].st_mode), "0644");
        ASSERT_FALSE(watch.written.empty());
        for (const struct stat& written : watch.written)
            EXPECT_EQ(octal(written.st_mode), "0644");
    }
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604), mode_t(0664)}) {
        SCOPED_TRACE(octal(mode));
        ASSERT_TRUE(setMode(name, mode));
        WriteWatch watch;
        ASSERT_TRUE(SaveFileWhole(name, QByteArray::number(mode)).Ok);
        EXPECT_EQ(octal(statOf(name).st_mode), octal(mode));
        EXPECT_EQ(testutil::readBytes(name), QByteArray::number(mode));
        ASSERT_EQ(watch.created.size(), 1u);
        EXPECT_EQ(octal(watch.created[0].st_mode), "0600");
        ASSERT_FALSE(watch.written.empty());
        for (const struct stat& written : watch.written)
            EXPECT_EQ(octal(written.st_mode), octal(mode));
    }
}

TEST_F(SafeSave, TheSuperuserKeepsTheOwnerOfTheFileHeSaves) {
    if (!testutil::RunningAsRoot())
        GTEST_SKIP() << "only the superuser can give a new file to another owner";
    struct Case {
        const char* name;
        std::function<bool()> save;
    };
    const Case cases[] = {
        {"the routine", [] { return SaveFileWhole(IniFileName, "[S]\r\nk=2\r\n").Ok; }},
        {"a settings writer", [] { return WriteSettingString("S", "k", "3"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile.reset();
        writeSettings({"[S]", "k=1"});
        ASSERT_TRUE(setOwner(IniFileName, testutil::UnprivilegedId));
        ASSERT_TRUE(setMode(IniFileName, 0640));
        WriteWatch watch;
        EXPECT_TRUE(c.save());
        ASSERT_FALSE(watch.written.empty());
        for (const struct stat& written : watch.written) {
            EXPECT_EQ(written.st_uid, testutil::UnprivilegedId);
            EXPECT_EQ(written.st_gid, testutil::UnprivilegedId);
            EXPECT_EQ(octal(written.st_mode), "0640");
        }
        const struct stat after = statOf(IniFileName);
        EXPECT_EQ(after.st_uid, testutil::UnprivilegedId);
        EXPECT_EQ(after.st_gid, testutil::UnprivilegedId);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_NE(valueOnDisk("S", "k"), "1");
    }
}

TEST_F(SafeSave, ALinkKeepsPointingAtItsFileWhichIsReplaced) {
    const QString real = dir.filePath("echt/VELMARCK.INI");
    ASSERT_TRUE(testutil::writeBytes(real, "alt"));
    const QString link = dir.filePath("VELMARCK.INI");
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(SaveFileWhole(link, "neu").Ok);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(testutil::readBytes(real), "neu");
    EXPECT_EQ(entries(dir.filePath("echt")), QStringList({"VELMARCK.INI"}));
}

// Every save here is of a settings file, which may be rewritten in place where its folder refuses
// new files; a disk without room for a new file is no such case.
TEST_F(SafeSave, AFailureLeavesTheOldFileAndNamesItsCause) {
    ASSERT_TRUE(testutil::writeBytes(dir.filePath("datei"), "alt"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("ordner")));
    struct Case {
        const char* name;
        QString file;
        int code;
        QString cause;
        // errno of the creation of the temporary file; 0: as the folder has it.
        int createError = 0;
    };
    const Case cases[] = {
        {"missing folder", dir.filePath("fehlt/x.ini"), ENOENT, "Ordner nicht vorhanden"},
        {"folder below a file", dir.filePath("datei/x.ini"), ENOTDIR, "Datei statt Ordner im Pfad"},
        {"a folder in the file's place", dir.filePath("ordner"), EISDIR, "Ordner statt Datei"},
        {"no inode left", dir.filePath("datei"), ENOSPC, "Datenträger voll", ENOSPC},
        {"the quota used up", dir.filePath("datei"), EDQUOT, "Datenträger voll", EDQUOT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSaveSystemCallsSwap calls(failingCalls(c.createError, 0));
        const TFileSaveResult saved = SaveFileWhole(c.file, "neu", {{}, ' '});
        EXPECT_FALSE(saved.Ok);
        EXPECT_EQ(saved.Code, c.code);
        EXPECT_EQ(str(saved.Cause), str(c.cause));
        EXPECT_EQ(testutil::readBytes(dir.filePath("datei")), "alt");
        EXPECT_TRUE(QFileInfo(dir.filePath("ordner")).isDir());
        EXPECT_EQ(entries(dir.path()), QStringList({"datei"}));
    }
}

// A sync that fails is a failed save, on the way through a new file and when a settings file is
// rewritten in place because its folder refuses new files. Rewritten in place, the file has
// already changed; through a new file, the old one stays as it was.
TEST_F(SafeSave, ASyncThatFailsFailsTheSave) {
    const QString name = dir.filePath("datei.ini");
    const QByteArray old(100, 'a');
    struct Case {
        const char* name;
        QByteArray content;
        int createError;
        int failingSync;
    };
    const Case cases[] = {
        {"the new file's last flush", QByteArray(300, 'n'), 0, 1},
        {"in place, the flush of a longer content", QByteArray(300, 'n'), EACCES, 1},
        {"in place, the flush after a shorter content was cut", QByteArray(20, 'k'), EACCES, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testutil::writeBytes(name, old));
        const TSaveSystemCallsSwap calls(failingCalls(c.createError, c.failingSync));
        const TFileSaveResult saved = SaveFileWhole(name, c.content, {{}, ' '});
        EXPECT_FALSE(saved.Ok);
        EXPECT_EQ(saved.Code, EIO);
        EXPECT_EQ(str(saved.Cause), "Ein-/Ausgabefehler des Datenträgers");
        if (c.createError == 0) {
            EXPECT_EQ(testutil::readBytes(name).toStdString(), old.toStdString());
        }
        EXPECT_EQ(entries(dir.path()), QStringList({"datei.ini"}));
    }
}

// A rename that fails, whatever its cause, leaves the old file as it was, takes the new content's
// file away again and is reported: the old file is never taken away before its replacement stands
// in its place.
TEST_F(SafeSave, AFailedRenameLeavesTheOldFileWholeAndIsReported) {
    const QString name = dir.filePath("datei.ini");
    struct Case {
        const char* name;
        int code;
        const char* cause;
    };
    const Case cases[] = {
        {"the folder refuses to give the name away", EPERM, "Zugriff verweigert"},
        {"a disk that cannot write", EIO, "Ein-/Ausgabefehler des Datenträgers"},
        {"no room for the folder's new entry", ENOSPC, "Datenträger voll"},
        {"a cause without words of its own", EXDEV, "Systemfehler 18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testutil::writeBytes(name, "alt"));
        saveFailures.clear();
        int renames = 0;
        TSaveSystemCalls calls = SaveSystemCalls();
        calls.Rename = [&renames, code = c.code](const char*, const char*) {
            ++renames;
            errno = code;
            return -1;
        };
        const TSaveSystemCallsSwap swap(calls);
        const TFileSaveResult saved = SaveFileWhole(name, "neu", {SettingsFailure});
        EXPECT_EQ(renames, 1);
        EXPECT_FALSE(saved.Ok);
        EXPECT_EQ(saved.Code, c.code);
        EXPECT_EQ(str(saved.Cause), c.cause);
        EXPECT_EQ(testutil::readBytes(name).toStdString(), "alt");
        EXPECT_EQ(str(entries(dir.path()).join(", ")), "datei.ini");
        ASSERT_EQ(saveFailures.size(), 1u);
        EXPECT_EQ(str(SaveFailureText(saveFailures[0])),
                  str(SaveFailureText({name, SettingsFailure, c.cause})));
    }
}

namespace {

// The writer's system calls in the order it makes them, each with the file it works on; the
// temporary file beside Target is named "TEMP".
class CallLog {
public:
    explicit CallLog(const QString& Target) : swap(recording(Target)) {}

    QStringList calls;

private:
    TSaveSystemCalls recording(const QString& target) {
        const QRegularExpression temp("^" + QRegularExpression::escape(target) +
                                      "\\.[A-Za-z0-9]{6}$");
        const auto named = [temp](const char* path) {
            const QString name = QFile::decodeName(path);
            return temp.match(name).hasMatch() ? QStringLiteral("TEMP") : name;
        };
        TSaveSystemCalls c = SaveSystemCalls();
        c.Open = [this, named, open = c.Open](const char* path, int flags, mode_t mode) {
            const int fd = open(path, flags, mode);
            const QString what = (flags & O_DIRECTORY) != 0 ? "open folder "
                                 : (flags & O_CREAT) != 0   ? "create "
                                                            : "open ";
            calls << what + named(path);
            if (fd >= 0)
                files[fd] = named(path);
            return fd;
        };
        c.Pwrite = [this, write = c.Pwrite](int fd, const void* data, size_t size, off_t offset) {
            const QString entry = "write " + files[fd];
            // A write the kernel cuts short is still one write of the content.
            if (calls.isEmpty() || calls.back() != entry)
                calls << entry;
            return write(fd, data, size, offset);
        };
        c.Fsync = [this, sync = c.Fsync](int fd) {
            calls << "sync " + files[fd];
            return sync(fd);
        };
        c.Rename = [this, named, rename = c.Rename](const char* from, const char* to) {
            calls << "rename " + named(from) + " -> " + named(to);
            return rename(from, to);
        };
        return c;
    }

    std::map<int, QString> files;
    TSaveSystemCallsSwap swap;
};

} // namespace

// The new file is on disk before it takes the old one's place, and the rename is on disk only once
// the folder that holds the name is synced: the folder of the file a link points at.
TEST_F(SafeSave, TheFolderIsSyncedAfterTheRename) {
    const QString folder = dir.filePath("Daten");
    const QString real = dir.filePath("echt");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testutil::writeBytes(folder + "/alt.ini", "alt"));
    ASSERT_TRUE(testutil::writeBytes(real + "/VELMARCK.INI", "alt"));
    ASSERT_TRUE(QFile::link(real + "/VELMARCK.INI", dir.filePath("VELMARCK.INI")));
    struct Case {
        const char* name;
        QString file;   // the name saved
        QString target; // the file replaced
        QString folder; // the folder that holds its name
    };
    const Case cases[] = {
        {"an old file replaced", folder + "/alt.ini", folder + "/alt.ini", folder},
        {"a new file", folder + "/neu.ini", folder + "/neu.ini", folder},
        {"through a link", dir.filePath("VELMARCK.INI"), real + "/VELMARCK.INI", real},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList calls;
        {
            CallLog log(c.target);
            ASSERT_TRUE(SaveFileWhole(c.file, "neu").Ok);
            calls = log.calls;
        }
        EXPECT_EQ(
            calls.join('\n').toStdString(),
            QStringList({"create TEMP", "write TEMP", "sync TEMP", "rename TEMP -> " + c.target,
                         "open folder " + c.folder, "sync " + c.folder})
                .join('\n')
                .toStdString());
        EXPECT_EQ(testutil::readBytes(c.target), "neu");
    }
}

TEST(SaveFailureCause, TheOperatorReadsWhyInHisOwnWords) {
    const std::pair<int, const char*> cases[] = {
        {ENOSPC, "Datenträger voll"},
        {EDQUOT, "Datenträger voll"},
        {EFBIG, "Datei zu groß"},
        {EACCES, "Zugriff verweigert"},
        {EPERM, "Zugriff verweigert"},
        {EROFS, "Datenträger schreibgeschützt"},
        {EIO, "Ein-/Ausgabefehler des Datenträgers"},
        {ENOENT, "Ordner nicht vorhanden"},
        {ENOTDIR, "Datei statt Ordner im Pfad"},
        {ENAMETOOLONG, "Name zu lang"},
        {EXDEV, "Systemfehler 18"},
    };
    for (const auto& [code, cause] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(str(SaveFailureCause(code)), cause);
        EXPECT_EQ(str(TFileSaveResult::Failed(code).Cause), cause);
    }
}

// ---- reports ----

using SaveReports = SettingsFixture;

TEST_F(SaveReports, OncePerFileAndCauseUntilASaveOfThatFileSucceeds) {
    const QString file = dir.filePath("weg/datei.ini");
    const TSaveOptions options{QStringLiteral("Datei konnte nicht gespeichert werden")};
    const auto reportsAfter = [&](const std::function<void()>& action) {
        saveFailures.clear();
        action();
        QStringList texts;
        for (const TSaveFailure& failure : saveFailures)
            texts << SaveFailureText(failure);
        return texts;
    };
    const QString missingFolder =
        "Datei konnte nicht gespeichert werden: Ordner nicht vorhanden<BR>" + file;
    const QString isFolder = "Datei konnte nicht gespeichert werden: Ordner statt Datei<BR>" + file;

    EXPECT_EQ(reportsAfter([&] {
                  for (int save = 0; save < 3; ++save)
                      EXPECT_FALSE(SaveFileWhole(file, "x", options).Ok);
              }),
              QStringList({missingFolder}));
    // Another file, or another cause for this one, is told at once.
    EXPECT_EQ(reportsAfter([&] {
                  EXPECT_FALSE(SaveFileWhole(dir.filePath("weg/b.ini"), "x", options).Ok);
                  ASSERT_TRUE(QDir().mkpath(file));
                  EXPECT_FALSE(SaveFileWhole(file, "x", options).Ok);
                  EXPECT_FALSE(SaveFileWhole(file, "x", options).Ok);
              }),
              QStringList({"Datei konnte nicht gespeichert werden: Ordner nicht vorhanden<BR>" +
                               dir.filePath("weg/b.ini"),
                           isFolder}));
    // A save that succeeds clears the report, also one without a headline of its own.
    EXPECT_EQ(reportsAfter([&] {
                  ASSERT_TRUE(QDir().rmdir(file));
                  EXPECT_TRUE(SaveFileWhole(file, "x").Ok);
                  ASSERT_TRUE(QFile::remove(file));
                  ASSERT_TRUE(QDir().mkpath(file));
                  EXPECT_FALSE(SaveFileWhole(file, "x", options).Ok);
              }),
              QStringList({isFolder}));
    // A save whose caller reports itself tells nothing here; the operator's own command asks
    // for the report again.
    EXPECT_EQ(reportsAfter([&] {
                  EXPECT_FALSE(SaveFileWhole(dir.filePath("fehlt/c.ini"), "x").Ok);
                  ForgetSaveFailure(file);
                  EXPECT_FALSE(SaveFileWhole(file, "x", options).Ok);
              }),
              QStringList({isFolder}));
}

// ---- a full disk ----

// One writer call on a full disk: the file cannot grow at all, or only to 4096 bytes.
TEST_F(SafeSave, OnAFullDiskAWriterFailsAndTheSettingsFileStaysAsItWas) {
    struct Case {
        const char* name;
        qint64 limit;
        QString value;
    };
    const Case cases[] = {{"nothing fits", 0, "2"},
                          {"the new file would be cut", 4096, QString(8000, QLatin1Char('x'))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile.reset();
        writeSettings({"[A]", "a=1", "", "[Z]", "z=wichtig"});
        const QByteArray before = testutil::readBytes(IniFileName);
        QString error;
        const auto lines = testutil::RunInChild(
            {c.limit, false},
            [&] {
                QStringList out{WriteSettingString("A", "b", c.value) ? "true" : "false"};
                for (const TSaveFailure& failure : saveFailures)
                    out << SaveFailureText(failure);
                return out;
            },
            &error);
        ASSERT_TRUE(lines) << str(error);
        EXPECT_EQ(str(lines->value(0)), "false");
        EXPECT_EQ(testutil::readBytes(IniFileName), before);
        EXPECT_EQ(lines->mid(1),
                  QStringList({SettingsFailure + ": " + FullDiskCause + "<BR>" + IniFileName}));
        EXPECT_EQ(entries(ConfigPath), QStringList({"VELMARCK.INI"}));
    }
}

struct FullDiskCase {
    const char* name;
    // In the test runner: the files the save will replace or create.
    std::function<void()> prepare;
    // In the child on the full disk: true when the save reports success to its caller.
    std::function<bool()> save;
    // Files that must keep their content, and files that must not come into being.
    QStringList kept;
    QStringList absent;
    // The reports expected, each as (file, headline).
    std::vector<std::pair<QString, QString>> reports;
};

TEST_F(SafeSave, OnAFullDiskEveryKindOfFileKeepsItsOldContentAndTellsWhichFileFailed) {
    const QString longValue(300, QLatin1Char('w'));
    const QString plainIni = dir.filePath("Port/COM.INI");
    const QString copySource = dir.filePath("quelle.txt");
    const QString copyDest = dir.filePath("Port/kopie.txt");
    const QString archive = archiveFolder() + "/Update_001.INI";
    const QString logFolder = dir.filePath("Log");
    const QString day = LogDayText(QDateTime::currentDateTime());
    const QString snapshot = logFolder + "/TK470_Velmarck_" + day + ".ini";
    const auto seedSettings = [this, &longValue] {
        // As the store writes it, so that a save of what was loaded changes nothing.
        writeSettings({"[A]", "a=1", "", "[Z]", "z=wichtig", "lang=" + longValue, ""});
    };
    const std::vector<FullDiskCase> cases = {
        {"a settings writer",
         seedSettings,
         [&] { return WriteSettingString("A", "b", longValue); },
         {IniFileName},
         {},
         {{IniFileName, SettingsFailure}}},
        {"the end of a settings batch",
         seedSettings,
         [&] {
             BeginSettingsBatch();
             WriteSettingString("A", "b", longValue);
             WriteSettingInteger("A", "n", 5);
             return EndSettingsBatch();
         },
         {IniFileName},
         {},
         {{IniFileName, SettingsFailure}}},
        {"closing the settings at the end",
         seedSettings,
         [&] {
             OpenSettings();
             IniFile->WriteString("A", "b", longValue);
             CloseSettings();
             return !IniFile;
         },
         {IniFileName},
         {},
         {{IniFileName, SettingsFailure}}},
        {"another INI file written back by a reader",
         [&] { ASSERT_TRUE(testutil::writeBytes(plainIni, "[COMPORT]\r\nPort=COM1\r\n")); },
         [&] {
             TMemIniFile ini(plainIni);
             ini.WriteString("COMPORT", "Name", longValue);
             return ini.UpdateFile();
         },
         {plainIni},
         {},
         {{plainIni, "Datei konnte nicht gespeichert werden"}}},
        {"a file copy",
         [&] {
             ASSERT_TRUE(testutil::writeBytes(copySource, QByteArray(500, 'q')));
             ASSERT_TRUE(testutil::writeBytes(copyDest, "alte Kopie"));
         },
         [&] { return CopyFileLZ(copySource, copyDest); },
         {copyDest, copySource},
         {},
         {}},
        {"the update file's archive",
         [&] {
             seedSettings();
             writeUpdate({"[A]", "neu=" + longValue});
         },
         [&] {
             OpenSettings();
             // The update stays where it was, to be archived at the next start.
             return !QFileInfo::exists(updateFile());
         },
         {IniFileName, updateFile()},
         {archive},
         {{IniFileName, SettingsFailure},
          {archive, "Update-Datei konnte nicht archiviert werden"}}},
        {"the log's daily copy of the settings",
         [&] {
             seedSettings();
             // The day file exists already; its copy of the settings does not.
             ASSERT_TRUE(testutil::writeBytes(logFolder + "/TK470_" + day + ".Log", ""));
         },
         [&] {
             AppName = QStringLiteral("TK470");
             CommonAppPath = logFolder;
             COM_Logging = true;
             WriteLog(QStringLiteral("Info"), QStringLiteral("Programmstart"));
             return LogFile != nullptr;
         },
         {IniFileName},
         {snapshot},
         {{snapshot, "Tageskopie der Einstellungen konnte nicht gespeichert werden"}}},
    };
    for (const FullDiskCase& c : cases) {
        for (const qint64 limit : FullDiskLimits) {
            SCOPED_TRACE(std::string(c.name) + ", limit " + std::to_string(limit));
            IniFile.reset();
            QFile::remove(updateFile());
            c.prepare();
            std::map<QString, QByteArray> before;
            for (const QString& file : c.kept)
                before[file] = testutil::readBytes(file);
            // No temporary file may be left beside any of them.
            std::map<QString, QStringList> listedBefore;
            for (const QString& file : c.kept + c.absent)
                listedBefore[QFileInfo(file).path()] = entries(QFileInfo(file).path());
            QString error;
            const auto lines = testutil::RunInChild(
                {limit, false},
                [&] {
                    QStringList out{c.save() ? "true" : "false"};
                    for (const TSaveFailure& failure : saveFailures)
                        out << failure.FileName << failure.FailureText << failure.Cause;
                    return out;
                },
                &error);
            ASSERT_TRUE(lines) << str(error);
            EXPECT_EQ(str(lines->value(0)), "false");
            for (const QString& file : c.kept)
                EXPECT_EQ(testutil::readBytes(file), before[file]) << str(file);
            for (const QString& file : c.absent)
                EXPECT_FALSE(QFileInfo::exists(file)) << str(file);
            for (const auto& [folder, listed] : listedBefore)
                EXPECT_EQ(entries(folder), listed) << str(folder);
            QStringList expected;
            for (const auto& [file, headline] : c.reports)
                expected << file << headline << FullDiskCause;
            EXPECT_EQ(lines->mid(1).join('\n').toStdString(), expected.join('\n').toStdString());
            for (const QString& file : c.absent)
                QFile::remove(file);
        }
    }
}

// ---- as an unprivileged user: a folder that refuses new files, a file not to be written ----

// A settings folder the unprivileged child reaches: as root the child runs as "nobody", so the
// folder lies where others may enter.
class ChildFolder : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // A memory file system where there is one: the kill test syncs many times.
        const QString memory = QStringLiteral("/dev/shm");
        shm = std::make_unique<QTemporaryDir>(QFileInfo(memory).isWritable()
                                                  ? memory + "/tk470-XXXXXX"
                                                  : QDir::tempPath() + "/tk470-XXXXXX");
        ASSERT_TRUE(shm->isValid());
        ASSERT_TRUE(testutil::OpenToOthers(shm->path()));
        ConfigPath = shm->path() + "/Config";
        IniFileName = ConfigPath + "/VELMARCK.INI";
        ASSERT_TRUE(QDir().mkpath(ConfigPath));
        ASSERT_TRUE(testutil::OpenToOthers(ConfigPath));
    }

    void TearDown() override {
        setMode(ConfigPath, 0755);
        shm.reset();
        SettingsFixture::TearDown();
    }

    // The child reports this first when it cannot reach the folder at all.
    static constexpr const char* Unreachable = "unreachable";

    std::unique_ptr<QTemporaryDir> shm;
};

// The settings folder refuses new files while the settings file itself may be written: as root,
// by a child that runs as "nobody" on a file "nobody" owns in a folder root owns; otherwise by
// taking the folder's write permission away.
class RefusingFolder : public ChildFolder {
protected:
    // Writes the settings file and takes the folder's permission to create files away.
    void seed(const QByteArray& bytes) {
        setMode(ConfigPath, 0755);
        ASSERT_TRUE(testutil::writeBytes(IniFileName, bytes));
        ASSERT_TRUE(setMode(IniFileName, 0644));
        if (testutil::RunningAsRoot())
            ASSERT_TRUE(setOwner(IniFileName, testutil::UnprivilegedId));
        else
            ASSERT_TRUE(setMode(ConfigPath, 0555));
    }

    static bool reachable() {
        return ::access(QFile::encodeName(IniFileName).constData(), W_OK) == 0;
    }
};

QByteArray settingsBytes(const QString& value) {
    return toCp1252("[S]\r\nWert=" + value + "\r\n\r\n[Z]\r\nz=wichtig\r\n\r\n");
}

TEST_F(RefusingFolder, ASettingsFileIsRewrittenInPlaceOnlyWhereThatIsTheOnlyWay) {
    seed(settingsBytes("0"));
    struct Step {
        const char* name;
        std::optional<qint64> limit;
        std::function<bool()> save;
        QByteArray expected; // the file afterwards
        QString cause;       // of the failure, when one is expected
    };
    const QString grown(1500, QLatin1Char('g'));
    const std::vector<Step> steps = {
        {"a longer content",
         {},
         [&] { return WriteSettingString("S", "Wert", grown); },
         settingsBytes(grown),
         {}},
        {"a shorter content",
         {},
         [&] { return WriteSettingString("S", "Wert", "kurz"); },
         settingsBytes("kurz"),
         {}},
        // In place, the full disk refuses the save before the old content is touched.
        {"a full disk", 200, [&] { return WriteSettingString("S", "Wert", grown); },
         settingsBytes("kurz"), FullDiskCause},
        // A file of another kind is never rewritten in place.
        {"a curve file",
         {},
         [&] { return SaveFileWhole(IniFileName, "1,000;2,000\r\n").Ok; },
         settingsBytes("kurz"),
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        IniFile.reset();
        QString error;
        const auto lines = testutil::RunInChild(
            {step.limit, true},
            [&]() -> QStringList {
                if (!reachable())
                    return {Unreachable};
                QStringList out{step.save() ? "true" : "false"};
                for (const TSaveFailure& failure : saveFailures)
                    out << failure.Cause;
                return out;
            },
            &error);
        ASSERT_TRUE(lines) << str(error);
        if (lines->value(0) == Unreachable)
            GTEST_SKIP() << "the unprivileged user cannot reach " << str(ConfigPath);
        const bool fails = !step.cause.isEmpty() || std::string(step.name) == "a curve file";
        EXPECT_EQ(str(lines->value(0)), fails ? "false" : "true");
        if (!step.cause.isEmpty()) {
            EXPECT_EQ(str(lines->value(1)), str(step.cause));
        }
        EXPECT_EQ(fromCp1252(testutil::readBytes(IniFileName)).toStdString(),
                  fromCp1252(step.expected).toStdString());
        EXPECT_EQ(entries(ConfigPath), QStringList({"VELMARCK.INI"}));
    }
}

// A child saves two contents in turn and is killed at random moments. A content that fits in one
// page reaches the file in one write the kernel does not cut, so the file is always the old or
// the new one; a longer content may mix old and new pages, but the file is never emptied or cut.
TEST_F(RefusingFolder, ASaveKilledAtAnyMomentNeverLeavesAnEmptyOrCutFile) {
    struct Case {
        const char* name;
        int sizeA;
        int sizeB;
        bool whole;
    };
    const Case cases[] = {{"within a page", 1500, 2500, true},
                          {"over many pages", 20000, 9000, false}};
    constexpr int Rounds = 20;
    constexpr int GuardMs = 60000;
    std::mt19937 random(470);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString valueA(c.sizeA, QLatin1Char('a'));
        const QString valueB(c.sizeB, QLatin1Char('b'));
        const QByteArray fileA = settingsBytes(valueA);
        const QByteArray fileB = settingsBytes(valueB);
        for (int round = 0; round < Rounds; ++round) {
            SCOPED_TRACE(round);
            IniFile.reset();
            seed(fileA);
            testutil::KillableChild saver({{}, true}, [&](int report) {
                if (!reachable()) {
                    testutil::WriteReport(report, QByteArray(Unreachable) + "\n");
                    return;
                }
                for (bool b = true;; b = !b) {
                    if (!WriteSettingString("S", "Wert", b ? valueB : valueA)) {
                        testutil::WriteReport(report, "failed\n");
                        return;
                    }
                    testutil::WriteReport(report, "saved\n");
                }
            });
            ASSERT_TRUE(saver.Started());
            std::vector<std::chrono::steady_clock::time_point> seen;
            QByteArray reports;
            while (seen.size() < 2) {
                reports = saver.WaitForReports(GuardMs);
                if (reports.contains(Unreachable))
                    GTEST_SKIP() << "the unprivileged user cannot reach " << str(ConfigPath);
                ASSERT_FALSE(reports.contains("failed"));
                ASSERT_FALSE(reports.isEmpty());
                while (static_cast<qsizetype>(seen.size()) < reports.count("saved"))
                    seen.push_back(std::chrono::steady_clock::now());
            }
            const auto oneSave = seen[1] - seen[0];
            std::uniform_int_distribution<int> share(0, 99);
            std::this_thread::sleep_for(oneSave * share(random) / 100);
            saver.Kill();
            const QByteArray bytes = testutil::readBytes(IniFileName);
            if (c.whole) {
                // Blanks that padded a shorter content may still stand at the end.
                TMemIniFile loaded(IniFileName);
                const QStringList lines = loaded.GetStrings();
                EXPECT_TRUE(lines.contains("Wert=" + valueA) || lines.contains("Wert=" + valueB))
                    << bytes.size() << " bytes: " << bytes.left(20).toStdString();
                EXPECT_TRUE(loaded.ValueExists("Z", "z")) << bytes.size();
            }
            EXPECT_GE(bytes.size(), std::min(fileA.size(), fileB.size()));
            EXPECT_TRUE(bytes.startsWith("[S]\r\nWert=")) << bytes.left(20).toStdString();
            EXPECT_EQ(entries(ConfigPath), QStringList({"VELMARCK.INI"}));
        }
    }
}

// A file the process may not write keeps its content, although its folder would let a new file
// take its place: as root, a child running as "nobody" saves over a file root owns in a folder
// "nobody" owns; otherwise the file's write permission is taken away.
using ProtectedFile = ChildFolder;

TEST_F(ProtectedFile, ASaveOverAFileThatMayNotBeWrittenIsRefusedAndLeavesIt) {
    const QByteArray before = settingsBytes("geschützt");
    ASSERT_TRUE(testutil::writeBytes(IniFileName, before));
    ASSERT_TRUE(setMode(IniFileName, 0444));
    if (testutil::RunningAsRoot()) {
        ASSERT_TRUE(setOwner(ConfigPath, testutil::UnprivilegedId));
    }
    QString error;
    const auto lines = testutil::RunInChild(
        {{}, true},
        [&]() -> QStringList {
            if (::access(QFile::encodeName(ConfigPath).constData(), W_OK) != 0)
                return {Unreachable};
            const TFileSaveResult saved =
                SaveFileWhole(IniFileName, settingsBytes("neu"), {SettingsFailure, ' '});
            return {saved.Ok ? "true" : "false", QString::number(saved.Code), saved.Cause};
        },
        &error);
    ASSERT_TRUE(lines) << str(error);
    if (lines->value(0) == Unreachable)
        GTEST_SKIP() << "the unprivileged user cannot write in " << str(ConfigPath);
    EXPECT_EQ(lines->join(" | ").toStdString(),
              "false | " + std::to_string(EACCES) + " | Zugriff verweigert");
    EXPECT_EQ(fromCp1252(testutil::readBytes(IniFileName)).toStdString(),
              fromCp1252(before).toStdString());
    EXPECT_EQ(entries(ConfigPath), QStringList({"VELMARCK.INI"}));
}

// A rename the folder refuses for real: in a folder open to all with the sticky bit, as root's, a
// file root owns with mode 0666 may be written by "nobody", and the new file beside it created,
// but "nobody" may not put another file in its place.
using StickyFolder = ChildFolder;

TEST_F(StickyFolder, ARenameTheFolderRefusesLeavesTheOldFileWholeAndIsReported) {
    if (!testutil::RunningAsRoot())
        GTEST_SKIP() << "only the superuser can give the file to another owner than the saver";
    const QByteArray before = settingsBytes("alt");
    ASSERT_TRUE(setMode(ConfigPath, 01777));
    ASSERT_TRUE(testutil::writeBytes(IniFileName, before));
    ASSERT_TRUE(setMode(IniFileName, 0666));
    QString error;
    const auto lines = testutil::RunInChild(
        {{}, true},
        [&]() -> QStringList {
            if (::access(QFile::encodeName(ConfigPath).constData(), W_OK) != 0)
                return {Unreachable};
            const TFileSaveResult saved =
                SaveFileWhole(IniFileName, settingsBytes("neu"), {SettingsFailure});
            QStringList out{saved.Ok ? "true" : "false", QString::number(saved.Code), saved.Cause};
            for (const TSaveFailure& failure : saveFailures)
                out << SaveFailureText(failure);
            return out;
        },
        &error);
    ASSERT_TRUE(lines) << str(error);
    if (lines->value(0) == Unreachable)
        GTEST_SKIP() << "the unprivileged user cannot write in " << str(ConfigPath);
    EXPECT_EQ(lines->join(" | ").toStdString(),
              "false | " + std::to_string(EPERM) + " | Zugriff verweigert | " +
                  str(SaveFailureText({IniFileName, SettingsFailure, "Zugriff verweigert"})));
    EXPECT_EQ(fromCp1252(testutil::readBytes(IniFileName)).toStdString(),
              fromCp1252(before).toStdString());
    EXPECT_EQ(str(entries(ConfigPath).join(", ")), "VELMARCK.INI");
}
