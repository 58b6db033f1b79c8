/*
 * A modal folder chooser: a folder tree over the whole file system beside a list of the selected
 * folder's contents, with an edit line and OK and Cancel below. Selecting a folder in the tree
 * writes its native path into the edit line and, once the dialog has been shown, makes the list
 * show that folder; double-clicking a folder in the list selects it in the tree, which then takes
 * the same path. Both views rename entries and make new folders through writable file system
 * models. SelectFolder is the entry point: it makes the dialog when Pathdialog holds none,
 * preselects a folder, runs the dialog and returns the edit line's text. After showing, the tree
 * keeps its selection centred while folders load, until the operator scrolls or clicks or three
 * seconds pass.
 */
#include "qnlib_pfaddlg.h"

#include "qnlib_translator.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

// Points at the dialog that SelectFolder runs; SelectFolder and the destructor set it back to
// null.
TPathdialog* Pathdialog = nullptr;

namespace {

constexpr int FormWidth = 643;
constexpr int FormHeight = 400;
constexpr int FontPixels = 11;
constexpr int PanelHeight = 41;
// Places of the panel's children at the design width FormWidth; BottomPanel shifts them by as much
// as the panel is wider.
const QRect EditPathPlace(5, 13, 420, 21);
const QRect BitBtn1Place(438, 10, 71, 25);
const QRect BitBtn2Place(513, 10, 112, 25);
constexpr int FileListWidth = 210;
constexpr int FileListNameWidth = 150;
// ScrollSettleMs is the quiet time after the last model change before the tree recentres;
// ScrollFollowMs is how long after showing the recentring goes on.
constexpr int ScrollSettleMs = 50;
constexpr int ScrollFollowMs = 3000;
const char* const DefaultCaption = "Pathdialog";

// The desktop of this platform is the whole file system.
QString rootFolder() {
    return QDir::rootPath();
}

// Right-anchored children of the bottom panel.
class BottomPanel : public QFrame {
public:
    using QFrame::QFrame;
    QLineEdit* edit = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        // A panel 743 wide gives a shift of 100: the edit line grows to 520, OK moves to 538 and
        // Cancel to 613, so the buttons stay at the right edge. A panel narrower than 643 gives a
        // negative shift.
        const int shift = width() - FormWidth;
        edit->setGeometry(EditPathPlace.x(), EditPathPlace.y(), EditPathPlace.width() + shift,
                          EditPathPlace.height());
        ok->move(BitBtn1Place.x() + shift, BitBtn1Place.y());
        cancel->move(BitBtn2Place.x() + shift, BitBtn2Place.y());
    }
};

} // namespace

TPathdialog::TPathdialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("Pathdialog");
    setWindowTitle(DefaultCaption);
    QFont f = font();
    f.setPixelSize(FontPixels);
    setFont(f);
    resize(FormWidth, FormHeight);
    setSizeGripEnabled(true);

    folderModel = new QFileSystemModel(this);
    // Only folders and drives, hidden ones included, without "." and "..".
    folderModel->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot | QDir::Hidden);
    // Writable, so that renaming in the views and mkdir in showContextMenu can change the disk.
    folderModel->setReadOnly(false);
    // The tree's model watches from the root; fileModel gets a root path only when a folder is
    // listed.
    folderModel->setRootPath(rootFolder());

    fileModel = new QFileSystemModel(this);
    // The list shows files and folders alike, hidden and system entries included.
    fileModel->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    fileModel->setReadOnly(false);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");

    FolderTreeView = new QTreeView(Splitter1);
    FolderTreeView->setObjectName("FolderTreeView");
    FolderTreeView->setModel(folderModel);
    // Only the name column stays visible in the tree.
    for (int column = 1; column < folderModel->columnCount(); ++column)
        FolderTreeView->hideColumn(column);
    FolderTreeView->setHeaderHidden(true);
    FolderTreeView->setRootIsDecorated(false);
    // Renaming starts on the edit key or a click into the selected item, not on a double click.
    FolderTreeView->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::SelectedClicked);
    FolderTreeView->setDragDropMode(QAbstractItemView::DragDrop);
    FolderTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    const QModelIndex top = folderModel->index(rootFolder());
    // The root is expanded so that its first level shows at once.
    FolderTreeView->expand(top);

    FileListView = new QTreeView(Splitter1);
    FileListView->setObjectName("FileListView");
    FileListView->setModel(fileModel);
    FileListView->setRootIsDecorated(false);
    FileListView->setItemsExpandable(false);
    FileListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The list starts sorted by name, ascending.
    FileListView->setSortingEnabled(true);
    FileListView->sortByColumn(0, Qt::AscendingOrder);
    FileListView->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::SelectedClicked);
    FileListView->setDragDropMode(QAbstractItemView::DragDrop);
    FileListView->setContextMenuPolicy(Qt::CustomContextMenu);
    FileListView->header()->resizeSection(0, FileListNameWidth);

    // On resizing the tree takes all extra width; at the start the tree gets 433 pixels and the
    // list 210.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({FormWidth - FileListWidth, FileListWidth});

    auto* panel = new BottomPanel(this);
    Panel1 = panel;
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(PanelHeight);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);

    EditPath = new QLineEdit(Panel1);
    EditPath->setObjectName("EditPath");
    EditPath->setGeometry(EditPathPlace);
    BitBtn1 = new QPushButton(TranslateText("OK"), Panel1);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(BitBtn1Place);
    // OK takes Enter; Cancel never does.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(TranslateText("Abbrechen"), Panel1);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(BitBtn2Place);
    BitBtn2->setAutoDefault(false);
    // resizeEvent moves these three, so the panel is handed them before it is laid out.
    panel->edit = EditPath;
    panel->ok = BitBtn1;
    panel->cancel = BitBtn2;
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(Panel1);

    connect(FolderTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Every change of the tree's current item, by mouse, keys or SelectTreeFolder,
                // updates the edit line and the list.
                if (current.isValid())
                    FolderTreeViewFolderSelected(folderModel->filePath(current));
            });
    // The folders load and sort in the background: until the operator takes over the tree, the
    // selection is centred again whenever the tree's rows have settled.
    scrollTimer = new QTimer(this);
    scrollTimer->setSingleShot(true);
    scrollTimer->setInterval(ScrollSettleMs);
    connect(scrollTimer, &QTimer::timeout, this, [this] { scrollToSelection(); });
    // Each model change restarts the 50 ms single-shot timer, so the tree recentres once changes
    // have stopped for 50 ms, and only while scrollPending is set.
    const auto settle = [this] {
        if (scrollPending)
            scrollTimer->start();
    };
    connect(folderModel, &QAbstractItemModel::rowsInserted, this, settle);
    connect(folderModel, &QAbstractItemModel::layoutChanged, this, settle);
    connect(folderModel, &QFileSystemModel::directoryLoaded, this, settle);
    // Expanding, collapsing or pressing in the tree ends the following.
    const auto operatorTookOver = [this] { scrollPending = false; };
    connect(FolderTreeView, &QTreeView::expanded, this, operatorTookOver);
    connect(FolderTreeView, &QTreeView::collapsed, this, operatorTookOver);
    connect(FolderTreeView, &QTreeView::pressed, this, operatorTookOver);
    // Wheel turns and mouse presses on the tree's viewport, seen by eventFilter, end it as well.
    FolderTreeView->viewport()->installEventFilter(this);
    connect(FileListView, &QAbstractItemView::doubleClicked, this, &TPathdialog::listActivated);
    connect(FolderTreeView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showContextMenu(FolderTreeView, pos); });
    connect(FileListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showContextMenu(FileListView, pos); });
}

TPathdialog::~TPathdialog() {
    // The global is cleared only while it still points at this dialog.
    if (Pathdialog == this)
        Pathdialog = nullptr;
}

bool TPathdialog::SelectTreeFolder(const QString& Folder) {
    // Empty text is rejected at once, with nothing selected.
    if (Folder.isEmpty())
        return false;
    const QFileInfo info(Folder);
    if (!info.exists() || !info.isDir())
        return false;
    // Looked up by absolute path, so a relative Folder is resolved against the working folder.
    const QModelIndex index = folderModel->index(info.absoluteFilePath());
    // A folder the model gives no index for also returns false.
    if (!index.isValid())
        return false;
    // Setting the current index fires currentChanged, which updates the edit line and the list.
    FolderTreeView->setCurrentIndex(index);
    FolderTreeView->scrollTo(index);
    return true;
}

QString TPathdialog::SelectedFolder() const {
    const QModelIndex current = FolderTreeView->currentIndex();
    return current.isValid() ? folderModel->filePath(current) : QString();
}

QString TPathdialog::ListedFolder() const {
    // Empty before the dialog has first been shown, since only from then on does the list follow
    // the tree.
    return linked ? fileModel->filePath(FileListView->rootIndex()) : QString();
}

void TPathdialog::FormShow() {
    // From now on, tree selections move the list as well.
    linked = true;
    scrollPending = true;
    // Following starts at once and ends after ScrollFollowMs, whether or not the operator has
    // touched the tree.
    scrollTimer->start();
    QTimer::singleShot(ScrollFollowMs, this, [this] { scrollPending = false; });
    // The list catches up with a folder selected before showing, such as the one SelectFolder
    // preselects.
    const QString folder = SelectedFolder();
    if (!folder.isEmpty()) {
        fileModel->setRootPath(folder);
        FileListView->setRootIndex(fileModel->index(folder));
    }
}

void TPathdialog::scrollToSelection() {
    const QModelIndex current = FolderTreeView->currentIndex();
    // PositionAtCenter puts the selection in the middle of the tree, not merely in view.
    if (current.isValid())
        FolderTreeView->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

void TPathdialog::FolderTreeViewFolderSelected(const QString& Folder) {
    // The edit line always shows native separators, e.g. "C:/Temp" appears as "C:\Temp" on
    // Windows.
    EditPath->setText(QDir::toNativeSeparators(Folder));
    if (linked) {
        fileModel->setRootPath(Folder);
        FileListView->setRootIndex(fileModel->index(Folder));
    }
}

bool TPathdialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FolderTreeView->viewport() &&
        (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress))
        scrollPending = false;
    // The filter only watches: every event is passed on unchanged.
    return QDialog::eventFilter(watched, event);
}

void TPathdialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs after the base showEvent, on every showing of the dialog.
    FormShow();
}

void TPathdialog::listActivated(const QModelIndex& index) {
    // Files and clicks on no item are ignored; only folders are followed.
    if (!index.isValid() || !fileModel->isDir(index))
        return;
    // Selecting the folder in the tree moves the list into it and rewrites the edit line, through
    // currentChanged.
    SelectTreeFolder(fileModel->filePath(index));
}

void TPathdialog::showContextMenu(QTreeView* view, const QPoint& pos) {
    // Both views use file system models, so the cast holds for either.
    auto* model = static_cast<QFileSystemModel*>(view->model());
    const QModelIndex index = view->indexAt(pos);
    // The target folder is the folder under the pointer; failing that, the tree's selection or the
    // folder the list shows.
    QString folder = view == FolderTreeView ? SelectedFolder() : ListedFolder();
    if (index.isValid() && model->isDir(index))
        folder = model->filePath(index);
    QMenu menu(this);
    QAction* newFolder = menu.addAction(TranslateText("Neuer Ordner"));
    // New folder is disabled when there is no target, e.g. a click on empty space in the list
    // before the dialog has been shown.
    newFolder->setEnabled(!folder.isEmpty());
    QAction* rename = menu.addAction(TranslateText("Umbenennen"));
    // Rename needs an item under the pointer, file or folder.
    rename->setEnabled(index.isValid());
    QAction* chosen = menu.exec(view->viewport()->mapToGlobal(pos));
    if (chosen == rename) {
        // Renaming edits in place, in the view's own model.
        view->edit(index);
    } else if (chosen == newFolder) {
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, TranslateText("Neuer Ordner"), TranslateText("Name:"),
                                  QLineEdit::Normal, QString(), &ok);
        // The name is trimmed, and a blank name or Cancel makes nothing. For either view the
        // folder is made through folderModel and then selected in the tree, which also moves the
        // list into it.
        if (ok && !name.trimmed().isEmpty()) {
            const QModelIndex parent = folderModel->index(folder);
            const QModelIndex created = folderModel->mkdir(parent, name.trimmed());
            // A failed mkdir gives an invalid index, and nothing is selected.
            if (created.isValid())
                SelectTreeFolder(folderModel->filePath(created));
        }
    }
}

void SelectFolder(const QString& Caption, const QString& Path, const QString& StartFolder,
                  QString& Folder) {
    // Folder stays empty unless the dialog ends with OK.
    Folder.clear();
    std::unique_ptr<TPathdialog> owned;
    // A dialog already held in Pathdialog is reused and not owned here; otherwise one is made here
    // and destroyed on return.
    if (!Pathdialog) {
        owned = std::make_unique<TPathdialog>();
        Pathdialog = owned.get();
    }
    TPathdialog* dialog = Pathdialog;
    // StartFolder first, then Path: SelectTreeFolder changes nothing for a missing folder, so an
    // existing Path wins and a missing one leaves StartFolder selected.
    dialog->SelectTreeFolder(StartFolder);
    dialog->SelectTreeFolder(Path);
    // Set after the selections, because each selection writes into the edit line; so the line
    // shows Path exactly as given.
    dialog->EditPath->setText(Path);
    if (!Caption.isEmpty())
        dialog->setWindowTitle(Caption);
    // The result is whatever the edit line holds, typed or selected.
    if (dialog->exec() == QDialog::Accepted)
        Folder = dialog->EditPath->text();
    // Cleared after exec, so the global is set only while SelectFolder runs.
    Pathdialog = nullptr;
}
