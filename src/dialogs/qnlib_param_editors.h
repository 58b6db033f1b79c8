#pragma once

// The look of the settings editor's tree and its in-place editors: section headers as a band
// from aqua to blue with a picture, parameters as "key  : value" with the value drawn as a link,
// and per parameter the editor its value asks for.

#include <QIcon>
#include <QStyledItemDelegate>
#include <QTreeWidgetItem>

class QTreeWidget;
class TFoParams;

inline constexpr int ParamSectionType = QTreeWidgetItem::UserType + 1;
inline constexpr int ParamParameterType = QTreeWidgetItem::UserType + 2;
// The shown value of a parameter and its TParamLink.
inline constexpr int ParamValueRole = Qt::UserRole + 1;
inline constexpr int ParamLinkRole = Qt::UserRole + 2;

QIcon SectionPicture();
// Gives the tree its font, colours, spacing, sorting and editors.
void SetUpParamTreeView(QTreeWidget* Tree, TFoParams* Owner);

// Editors by link: a line with a folder button (Dir), a choice list (List, Toggle), a spin box
// (Spin, for values within 32 bits) or a line (everything else). Choosing the entry that was
// shown at the start leaves the value untouched.
class TParamDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TParamDelegate(QTreeWidget* Tree, TFoParams* Owner);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The editor covers the value and leaves the key readable.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    QTreeWidget* tree;
    TFoParams* owner;
};

// The folder editor: the path line and a button that opens the folder chooser.
class TParamFolderEdit : public QWidget {
    Q_OBJECT
public:
    explicit TParamFolderEdit(QWidget* parent);
    class QLineEdit* Line = nullptr;
    class QToolButton* Button = nullptr;
};
