/*
 * Draws and edits the parameter tree of a settings editor. SetUpParamTreeView styles a QTreeWidget
 * and installs a TParamDelegate, which the view then drives: createEditor picks a widget from the
 * node's link kind, setEditorData fills it from the node's value, setModelData writes back only
 * what changed, and paint draws sections as gradient bands with a folder picture and parameters as
 * "key  : value". Nodes are looked up in the delegate's own tree rather than in the model the view
 * passes in, so a delegate serves only the tree it was made for. Folder values are edited in
 * TParamFolderEdit, whose button opens the folder chooser.
 */
#include "qnlib_param_editors.h"

#include "numberfields.h"
#include "qnlib_param.h"
#include "qnlib_pfaddlg.h"
#include "qnlib_str.h"
#include "qnlib_valuecatalog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include <limits>

namespace {

constexpr int ItemHeight = 18;
constexpr int LineSpacing = 4;
constexpr int FontPixels = 13;
const char* const FontFamily = "Lucida Sans Unicode";
const QColor TreeBackground(0xC0, 0xC0, 0xC0); // silver
const QColor HeaderStart(0x00, 0xFF, 0xFF);    // aqua
const QColor HeaderEnd(0x00, 0x00, 0xFF);      // blue
const QColor LinkColour(0x00, 0x00, 0xFF);
constexpr int PictureSize = 16;
constexpr int TextGap = 4;
const QString KeyValueGap = QStringLiteral("  : ");
const QString ChoiceSeparator = QStringLiteral("|");
const QStringList ToggleChoices = {QStringLiteral("Nein"), QStringLiteral("Ja")};
const char* const InitialIndexProperty = "paramInitialIndex";

// Gives null for any item that is not a TParamNode; every caller checks for null before it touches
// the node.
TParamNode* nodeAt(QTreeWidget* tree, const QModelIndex& index) {
    return dynamic_cast<TParamNode*>(tree->itemFromIndex(index));
}

// A folder drawn by the program itself: a tab and a body in yellow with a dark edge.
QPixmap drawSectionPicture() {
    // The transparent ground lets the picture sit on the header's gradient without a box around
    // it.
    QPixmap picture(PictureSize, PictureSize);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x80, 0x60, 0x00));
    p.setBrush(QColor(0xFF, 0xD8, 0x40));
    p.drawRect(1, 2, 6, 3);
    p.drawRect(1, 4, 13, 9);
    return picture;
}

} // namespace

QIcon SectionPicture() {
    // Drawn once, on the first call, and shared by every later paint.
    static const QIcon picture(drawSectionPicture());
    return picture;
}

void SetUpParamTreeView(QTreeWidget* Tree, TFoParams* Owner) {
    Tree->setColumnCount(1);
    Tree->header()->hide();
    QFont font(QString::fromLatin1(FontFamily));
    font.setPixelSize(FontPixels);
    Tree->setFont(font);
    QPalette palette = Tree->palette();
    palette.setColor(QPalette::Base, TreeBackground);
    Tree->setPalette(palette);
    Tree->setFocusPolicy(Qt::ClickFocus);
    Tree->setWordWrap(true);
    Tree->setToolTip(QString());
    // Editing starts on a double click, on a click into a row that is already selected, or on the
    // platform's edit key.
    Tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed);
    // The delegate is parented to the tree, so the tree owns it; Owner is kept so that list
    // choices can be reported back.
    Tree->setItemDelegate(new TParamDelegate(Tree, Owner));
}

TParamFolderEdit::TParamFolderEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Line = new QLineEdit(this);
    Button = new QToolButton(this);
    Button->setText(QStringLiteral("..."));
    layout->addWidget(Line, 1);
    layout->addWidget(Button);
    // Focus given to the editor goes to the line, so typing starts there at once.
    setFocusProxy(Line);
    connect(Button, &QToolButton::clicked, this, [this] {
        QString folder;
        // The current text serves both as the preselected path and as the start folder, and the
        // empty caption leaves the chooser's title as it is. SelectFolder gives an empty folder
        // after Cancel, and an empty result keeps the line as it was.
        SelectFolder(QString(), Line->text(), Line->text(), folder);
        if (!folder.isEmpty())
            Line->setText(folder);
    });
}

TParamDelegate::TParamDelegate(QTreeWidget* Tree, TFoParams* Owner)
    : QStyledItemDelegate(Tree), tree(Tree), owner(Owner) {}

QWidget* TParamDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex& index) const {
    // Section rows and items that are no parameter get no editor, so the view cannot edit them.
    const TParamNode* node = nodeAt(tree, index);
    if (!node || node->IsSection())
        return nullptr;
    QWidget* editor = nullptr;
    switch (node->Link()) {
    case TParamLink::Dir:
        editor = new TParamFolderEdit(parent);
        break;
    case TParamLink::List:
    case TParamLink::Toggle:
        editor = new QComboBox(parent);
        break;
    // A spin box only for a value that tryStrToInt accepts, with the full qint32 range; any other
    // text gets a plain line, so the value is never forced into a number.
    case TParamLink::Spin: {
        qint32 number = 0;
        if (tryStrToInt(node->Value(), number)) {
            auto* spin = new TIntegerSpinEdit(parent);
            spin->setRange(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
            editor = spin;
        } else {
            editor = new QLineEdit(parent);
        }
        break;
    }
    case TParamLink::Edit:
    case TParamLink::PlainEdit:
        editor = new QLineEdit(parent);
        break;
    }
    editor->setObjectName(QStringLiteral("ParamEditor"));
    // The editor paints its own background, so the row's drawing underneath does not show through.
    editor->setAutoFillBackground(true);
    return editor;
}

void TParamDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const TParamNode* node = nodeAt(tree, index);
    if (!node)
        return;
    if (auto* folder = qobject_cast<TParamFolderEdit*>(editor)) {
        folder->Line->setText(node->Value());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        int initial = 0;
        combo->clear();
        if (node->Link() == TParamLink::Toggle) {
            combo->addItems(ToggleChoices);
            // The toggle list has "Nein" at 0 and "Ja" at 1, so a value that IsTrueText accepts
            // preselects 1.
            initial = IsTrueText(node->Value()) ? 1 : 0;
        } else {
            // The stored value is shown as its catalogue text, and the catalogue's choices arrive
            // as one string split at "|": "a|b|c" gives three entries.
            const QString shown = CatalogValueToText(node->CatalogSection(), node->Value());
            QStringList choices = CatalogChoices(node->CatalogSection()).split(ChoiceSeparator);
            initial = static_cast<int>(choices.indexOf(shown));
            // A value the catalogue does not list stays choosable, so opening the list and
            // closing it again keeps it.
            if (initial < 0) {
                choices.prepend(shown);
                initial = 0;
            }
            combo->addItems(choices);
        }
        combo->setCurrentIndex(initial);
        // The starting index is kept on the combo, so setModelData can tell a list left as it was
        // from a real choice.
        combo->setProperty(InitialIndexProperty, initial);
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        qint32 number = 0;
        // Only a value that parses gets a spin box, so this normally shows the stored number; a
        // failed parse shows 0.
        tryStrToInt(node->Value(), number);
        spin->setValue(number);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(node->Value());
    }
}

void TParamDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                  const QModelIndex& index) const {
    TParamNode* node = nodeAt(tree, index);
    if (!node)
        return;
    if (auto* folder = qobject_cast<TParamFolderEdit*>(editor)) {
        node->SetValue(folder->Line->text());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Leaving the entry that was shown at the start writes nothing, the prepended unlisted
        // value included, so the stored text stays exactly as it was and the owner is not told.
        if (combo->currentIndex() == combo->property(InitialIndexProperty).toInt())
            return;
        const QString chosen = combo->currentText();
        if (node->Link() == TParamLink::Toggle) {
            // A toggle stores the chosen text itself, "Nein" or "Ja", and does not notify the
            // owner.
            node->SetValue(chosen);
            return;
        }
        // A list choice is turned back into its catalogue value before it is stored; the owner
        // then gets the node and the text as it was shown.
        node->SetValue(CatalogTextToValue(node->CatalogSection(), chosen));
        owner->ParamEditDone(node, chosen);
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // What is still typed counts, as leaving the field would take it.
        spin->interpretText();
        // With a stored "+5", turning the spin box to 6 writes "6", and a stored value that does
        // not parse is always replaced by the spin box's number.
        qint32 before = 0;
        // "+5" and "5" are the same number: an untouched spin box keeps the text as it was.
        if (!tryStrToInt(node->Value(), before) || before != spin->value())
            node->SetValue(QString::number(spin->value()));
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        node->SetValue(line->text());
    }
}

QSize TParamDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 22 pixels high (18 for the item plus 4 of spacing), even where the style
    // would give less.
    size.setHeight(std::max(size.height(), ItemHeight + LineSpacing));
    return size;
}

void TParamDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const TParamNode* node = nodeAt(tree, index);
    QRect place = option.rect;
    if (node && !node->IsSection()) {
        // The key's width is measured as paint draws it: gap, name and "  : ". For a row from x 0
        // to 199 the centre is 99, so a key 60 wide starts the editor at 60 and one 150 wide at
        // 99, which keeps at least half the row for the value.
        const int keyWidth =
            TextGap + option.fontMetrics.horizontalAdvance(node->Name() + KeyValueGap);
        // A long key still leaves room to edit.
        place.setLeft(std::min(place.left() + keyWidth, place.center().x()));
    }
    // Sections keep the whole row; createEditor gives them no editor anyway.
    editor->setGeometry(place);
}

void TParamDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const TParamNode* node = nodeAt(tree, index);
    if (!node) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Fonts and pens change below, so the painter's state is saved here and restored at the end.
    painter->save();
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    QRect textRect = rect.adjusted(TextGap, 0, -TextGap, 0);
    if (node->IsSection()) {
        // The band runs horizontally across the row, aqua at the left and blue at the right.
        QLinearGradient band(rect.topLeft(), rect.topRight());
        band.setColorAt(0, HeaderStart);
        band.setColorAt(1, HeaderEnd);
        painter->fillRect(rect, band);
        if (selected) {
            // A selected section gets a 2-pixel frame in the highlight colour instead of a fill,
            // so the band stays visible.
            painter->setPen(QPen(option.palette.highlight().color(), 2));
            painter->drawRect(rect.adjusted(1, 1, -1, -1));
        }
        // The picture is centred vertically: in a 22-pixel row its top sits (22 - 16) / 2 = 3
        // pixels below the row's top.
        const QRect picture(textRect.left(), rect.top() + (rect.height() - PictureSize) / 2,
                            PictureSize, PictureSize);
        SectionPicture().paint(painter, picture);
        // The section name starts TextGap to the right of the picture.
        textRect.setLeft(picture.right() + TextGap);
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(Qt::black);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, node->Name());
    } else {
        // Parameter rows are filled only when selected; otherwise the tree's silver base shows.
        if (selected)
            painter->fillRect(rect, option.palette.highlight());
        painter->setFont(option.font);
        painter->setPen(selected ? option.palette.highlightedText().color() : Qt::black);
        const QString key = node->Name() + KeyValueGap;
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, key);
        // The value starts where the key ends, measured with the same font metrics that paint the
        // key.
        textRect.setLeft(textRect.left() + option.fontMetrics.horizontalAdvance(key));
        QFont link = option.font;
        link.setUnderline(true);
        painter->setFont(link);
        painter->setPen(selected ? option.palette.highlightedText().color() : LinkColour);
        // The value is cut with an ellipsis so that it fits the room right of the key.
        painter->drawText(
            textRect, Qt::AlignVCenter | Qt::AlignLeft,
            option.fontMetrics.elidedText(node->ShownValue(), Qt::ElideRight, textRect.width()));
    }
    painter->restore();
}
