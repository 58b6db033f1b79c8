// The main window from its design size up: every read-out, label and check box has room for its
// whole text.

#include "tk470_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include "chartaxes.h"
#include "pathlabel.h"
#include "tk470_widgets.h"

namespace {

// The widest numbers a read-out shows: a sign and four whole digits (currents up to 5000 A).
constexpr double WidestValues[] = {-5000.0, -1234.567, -8888.888};
// A line edit keeps this much beside its text: two pixels margin on each side, and the cursor
// with one pixel beside it.
constexpr int LineEditTextMargins = 2 * 2;
constexpr int LineEditCursorRoom = 2;

// The width a line edit draws its text in, as its paint routine computes it.
int TextRoom(const QLineEdit* Edit) {
    QStyleOptionFrame Option;
    Option.initFrom(Edit);
    Option.rect = Edit->rect();
    Option.lineWidth = Edit->hasFrame()
                           ? Edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &Option, Edit)
                           : 0;
    Option.midLineWidth = 0;
    Option.state |= QStyle::State_Sunken;
    const QRect Contents = Edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &Option, Edit)
                               .marginsRemoved(Edit->textMargins());
    return Contents.width() - LineEditTextMargins;
}

// The width of the part of a widget that its parents do not cut off at the sides (a group that
// scrolls out of view at the bottom still counts as wide enough).
int VisibleWidth(const QWidget* Widget) {
    int Left = 0;
    int Right = Widget->width();
    for (const QWidget* Parent = Widget->parentWidget(); Parent != nullptr;
         Parent = Parent->parentWidget()) {
        const int Offset = Widget->mapTo(Parent, QPoint(0, 0)).x();
        Left = std::max(Left, -Offset);
        Right = std::min(Right, Parent->width() - Offset);
    }
    return std::max(0, Right - Left);
}

// Every format a read-out takes: its design format and one per axis scale.
QStringList ReadOutFormats() {
    QStringList Formats = {QStringLiteral(",0.000 A"), QStringLiteral(",0.000 V")};
    for (const TSkala& Scale : ScaleA)
        Formats << ReadOutFormat(Scale);
    for (const TSkala& Scale : ScaleV)
        Formats << ReadOutFormat(Scale);
    Formats << ReadOutFormat(ScaleVg);
    Formats.removeDuplicates();
    return Formats;
}

// Lets a shown window follow its layout: the layout asks for a size in one pass of the event
// loop, the window system answers with the new geometry in the next.
void Settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

} // namespace

TEST_F(MainWindowFixture, ReadOutsAndCheckBoxesShowTheirWholeTextFromTheDesignSizeUp) {
    writeSettings({});
    create();
    window->show();
    TFoTK470& W = *window;
    const std::vector<TValueDisplay*> Displays = {W.Stromcursor, W.Spannungcursor, W.StromKPunkt,
                                                  W.SpannungKPunkt, W.GatespannungKpunkt};
    const std::vector<QCheckBox*> Boxes = {W.usecursor, W.loeschenbeimstart, W.Autoinc_A, W.KLSchar,
                                           W.Schussbild};
    // The mode that shows the output group with its check box.
    W.EditBetriebsart->setCurrentIndex(ModeOutput);
    for (const QSize Size : {QSize(640, 480), QSize(800, 600), QSize(1280, 1024)}) {
        W.resize(Size);
        QApplication::processEvents();
        ASSERT_EQ(W.size(), Size) << "the window keeps the size it is given";
        SCOPED_TRACE(testing::Message() << Size.width() << " x " << Size.height());
        for (QCheckBox* Box : Boxes) {
            ASSERT_TRUE(Box->isVisibleTo(&W)) << Box->objectName().toStdString();
            EXPECT_GE(VisibleWidth(Box), Box->sizeHint().width())
                << Box->objectName().toStdString() << " \"" << Box->text().toStdString() << "\"";
        }
        for (QLabel* Label : W.Panel5->findChildren<QLabel*>()) {
            if (Label == W.Pfadanzeige || !Label->isVisible())
                continue;
            EXPECT_GE(VisibleWidth(Label), Label->sizeHint().width())
                << Label->objectName().toStdString();
        }
        for (const QString& Format : ReadOutFormats())
            for (TValueDisplay* Display : Displays) {
                Display->setDisplayFormat(Format);
                QApplication::processEvents();
                for (const double Value : WidestValues) {
                    Display->setValue(Value);
                    const QString Text = Display->text();
                    const int Needed =
                        Display->fontMetrics().horizontalAdvance(Text) + LineEditCursorRoom;
                    EXPECT_GE(TextRoom(Display), Needed) << Display->objectName().toStdString()
                                                         << " \"" << Text.toStdString() << "\"";
                    EXPECT_EQ(VisibleWidth(Display), Display->width())
                        << Display->objectName().toStdString();
                }
            }
    }
}

// The path label asks for no width of its own, so a long stored test folder cannot widen the
// window when it is first shown.
TEST_F(MainWindowFixture, TheFirstShowingWithALongPathIsNoWiderThanWithAShortOne) {
    struct Case {
        const char* Name;
        QString Folder;
    };
    std::vector<int> Widths;
    for (const Case& Run : {Case{"short", QStringLiteral("/data/tk470/Serie 7")},
                            Case{"long", QStringLiteral("/data/") + QString(300, u'n') +
                                             QStringLiteral("/Serie 7")}}) {
        SCOPED_TRACE(Run.Name);
        writeSettings({"[Programm]", "LetzterVersuchsPfad=" + Run.Folder});
        create();
        ASSERT_EQ(window->Pfadanzeige->Path(), Run.Folder);
        window->show();
        Settle();
        Widths.push_back(window->width());
        window.reset();
    }
    EXPECT_LE(Widths[1], Widths[0]);
}

TEST_F(MainWindowFixture, ALongTestNameLeavesTheWindowItsWidthAndShowsTheWholePathAsATooltip) {
    writeSettings({"[Programm]", "LetzterVersuchsPfad=/data/tk470/Serie 7"});
    create();
    window->show();
    Settle();
    const int Width = window->width();
    const QString Name(300, u'n');
    window->editTestname->clear();
    window->editTestname->setFocus();
    QTest::keyClicks(window->editTestname, Name);
    Settle();
    EXPECT_EQ(window->width(), Width);
    EXPECT_LE(window->minimumWidth(), Width) << "the layout asks for no more room";
    const QString Whole = QStringLiteral("/data/tk470/") + Name;
    EXPECT_EQ(window->Pfadanzeige->Path(), Whole);
    EXPECT_EQ(window->Pfadanzeige->toolTip(), Whole);
    // The label shows what fits: the start of the folder and the end of the name.
    const QString Shown = window->Pfadanzeige->text();
    EXPECT_LE(window->Pfadanzeige->fontMetrics().horizontalAdvance(Shown),
              window->Pfadanzeige->contentsRect().width());
    EXPECT_TRUE(Shown.startsWith(QStringLiteral("/data"))) << Shown.toStdString();
    EXPECT_TRUE(Shown.endsWith(QStringLiteral("nnn"))) << Shown.toStdString();

    // Clearing the name gives the whole short path back, still at the same width.
    window->editTestname->clear();
    Settle();
    EXPECT_EQ(window->width(), Width);
    EXPECT_EQ(window->Pfadanzeige->text(), QStringLiteral("/data/tk470/"));
}
