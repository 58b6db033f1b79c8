/*
 * Tests the folder chooser that SelectFolder shows, driving the live dialog through the global
 * Pathdialog pointer. The choose helper registers a whenReady callback before it calls
 * SelectFolder, so the callback runs while the chooser is open inside that call. The callback
 * records the caption, edit line, tree selection and listed folder into a Seen. It then hands the
 * dialog to a test-specific answer, which has to close it with BitBtn1 for OK or BitBtn2 for
 * Cancel. Folders gives each test its own temporary tree, so paths can be compared exactly.
 */
#include "test_msg_support.h"

#include "qnlib_pfaddlg.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// whenReady waits on this, so the recording callback never reads a null or hidden Pathdialog.
bool chooserOpen() {
    return Pathdialog && Pathdialog->isVisible();
}

// Creates start/inhalt and ziel under a temporary directory that is deleted with the object. The
// folders are created before canonicalPath is called because canonicalPath returns an empty string
// for a folder that does not exist yet.
struct Folders {
    QTemporaryDir dir;
    QString start;
    QString path;
    Folders() {
        QDir(dir.path()).mkpath("start/inhalt");
        QDir(dir.path()).mkpath("ziel");
        start = QDir(dir.filePath("start")).canonicalPath();
        path = QDir(dir.filePath("ziel")).canonicalPath();
    }
};

// Snapshot of the chooser as it first appears, taken before the answer changes anything.
struct Seen {
    QString caption;
    QString edit;
    QString selected;
    QString listed;
};

// Opens the chooser, records what it shows, then lets Answer close it.
QString choose(const QString& caption, const QString& path, const QString& start, Seen& seen,
               const std::function<void(TPathdialog*)>& answer) {
    whenReady(chooserOpen, [&] {
        seen.caption = Pathdialog->windowTitle();
        seen.edit = Pathdialog->EditPath->text();
        seen.selected = Pathdialog->SelectedFolder();
        seen.listed = Pathdialog->ListedFolder();
        answer(Pathdialog);
    });
    // Starts non-empty so a test can tell that SelectFolder wrote the result; the cancel cases
    // expect it to be cleared to empty rather than left as it was.
    QString folder = "vorher";
    SelectFolder(caption, path, start, folder);
    return folder;
}

} // namespace

// The existing path decides the initial folder even though a different start folder is given, and
// OK returns the edit line. Pathdialog is null afterwards, so the dialog is gone once SelectFolder
// returns.
TEST(FolderChooser, PathWinsOverStartFolderAndOkReturnsTheEditLine) {
    Folders f;
    Seen seen;
    const QString folder = choose("Pfad für Datenablage", f.path, f.start, seen,
                                  [](TPathdialog* d) { d->BitBtn1->click(); });
    EXPECT_EQ(folder, f.path);
    EXPECT_EQ(seen.caption, "Pfad für Datenablage");
    EXPECT_EQ(seen.edit, f.path);
    EXPECT_EQ(seen.selected, f.path);
    EXPECT_EQ(seen.listed, f.path);
    EXPECT_EQ(Pathdialog, nullptr);
}

// An empty caption falls back to the title Pathdialog. A missing path cannot be selected, so the
// tree shows the start folder while the edit line and the result keep the missing path as given.
TEST(FolderChooser, MissingPathShowsStartFolderAndIsReturnedUnchanged) {
    Folders f;
    const QString gone = f.dir.filePath("geloescht");
    Seen seen;
    const QString folder =
        choose("", gone, f.start, seen, [](TPathdialog* d) { d->BitBtn1->click(); });
    EXPECT_EQ(seen.caption, "Pathdialog");
    EXPECT_EQ(seen.selected, f.start);
    EXPECT_EQ(seen.edit, gone);
    EXPECT_EQ(folder, gone);
}

// An empty typed entry means the edit line is left as it opened. OK returns whatever the line
// holds, whether or not that folder exists; Cancel returns an empty string in both cases.
TEST(FolderChooser, TypedTextIsReturnedOnOkAndNothingOnCancel) {
    Folders f;
    struct Case {
        const char* name;
        QString typed;
        bool ok;
        QString expected;
    };
    const QString typedMissing = f.dir.filePath("gibt/es/nicht");
    const std::vector<Case> cases = {
        {"typed existing, OK", f.start, true, f.start},
        {"typed missing, OK", typedMissing, true, typedMissing},
        {"typed, Cancel", f.start, false, ""},
        {"untouched, Cancel", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        const QString folder = choose("Wahl", f.path, f.start, seen, [&](TPathdialog* d) {
            if (!c.typed.isEmpty())
                d->EditPath->setText(c.typed);
            (c.ok ? d->BitBtn1 : d->BitBtn2)->click();
        });
        EXPECT_EQ(folder, c.expected);
    }
}

// SelectTreeFolder returns true for an existing folder and copies it into the edit line and the
// listing; for a folder that does not exist it returns false.
TEST(FolderChooser, SelectingAFolderFillsTheEditLineAndListsItsContents) {
    Folders f;
    Seen seen;
    QString afterSelect;
    QString listedAfterSelect;
    bool refused = true;
    choose("Wahl", f.path, f.start, seen, [&](TPathdialog* d) {
        const QString inner = f.start + "/inhalt";
        EXPECT_TRUE(d->SelectTreeFolder(inner));
        afterSelect = d->EditPath->text();
        listedAfterSelect = d->ListedFolder();
        refused = !d->SelectTreeFolder(f.dir.filePath("fehlt"));
        d->BitBtn1->click();
    });
    EXPECT_EQ(afterSelect, f.start + "/inhalt");
    EXPECT_EQ(listedAfterSelect, f.start + "/inhalt");
    EXPECT_TRUE(refused);
}
