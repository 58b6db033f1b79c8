#pragma once

// Folder chooser: a folder tree beside the contents of the selected folder, with an edit line that
// holds the chosen path and may also be typed into.

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QFrame;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTimer;
class QTreeView;

class TPathdialog : public QDialog {
    Q_OBJECT
public:
    explicit TPathdialog(QWidget* parent = nullptr);
    ~TPathdialog() override;

    QFrame* Panel1 = nullptr;
    QLineEdit* EditPath = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel
    QTreeView* FileListView = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTreeView* FolderTreeView = nullptr;

    // Selects Folder in the tree; false (and nothing changed) when it does not exist or is no
    // folder.
    bool SelectTreeFolder(const QString& Folder);
    // The folder selected in the tree; empty when none is.
    QString SelectedFolder() const;
    // The folder whose contents the list shows.
    QString ListedFolder() const;

    void FormShow();
    void FolderTreeViewFolderSelected(const QString& Folder);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listActivated(const QModelIndex& index);
    void scrollToSelection();
    void showContextMenu(QTreeView* view, const QPoint& pos);

    QFileSystemModel* folderModel = nullptr;
    QFileSystemModel* fileModel = nullptr;
    bool linked = false;
    bool scrollPending = false;
    QTimer* scrollTimer = nullptr;
};

// Set only while SelectFolder runs.
extern TPathdialog* Pathdialog;

// Folder is the edit line's text after OK (selected or typed, existing or not) and empty after
// Cancel. Path is preselected when it exists, else StartFolder; the edit line always shows Path.
void SelectFolder(const QString& Caption, const QString& Path, const QString& StartFolder,
                  QString& Folder);
