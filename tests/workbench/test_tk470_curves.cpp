// The curve family: storing the characteristic points in a slot, the proposals of the curve-slot
// dialog, the curve list with its number and title edits, deleting and starting a new family.

#include "curve_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "thdtimer.h"
#include "tk470_widgets.h"
#include "typing.h"

namespace {

// Row 0 is the points' series and row N is slot N, so the list reads in slot order.
QStringList Titles(const TFoTK470& W) {
    QStringList Result;
    for (int Row = 0; Row < W.ChartListBox1->count(); ++Row)
        Result.append(W.ChartListBox1->item(Row)->text());
    return Result;
}

} // namespace

TEST_F(CurveFixture, StoringCopiesEveryPointIntoTheChosenSlot) {
    TFoTK470& W = open();
    // The gate voltage 15 is what the proposed title "Ugate = 15 V" is built from.
    W.EditGateSpannung->setValue(15);
    addPoints({{3, 1}, {1, 2}, {30, 3}, {2, 4}});
    // The last point lies beyond the visible axis: it is stored as well.
    W.XYChart->xAxis->setRange(0, 5);
    store();
    ASSERT_EQ(dialogsShown, 1);
    EXPECT_EQ(proposedNr, 1);
    EXPECT_EQ(proposedTitle, "Ugate = " + W.EditGateSpannung->text() + " V");
    EXPECT_EQ(notice, "");
    // ChartSeries(N + 1) holds slot N, so series 2 is slot 1 and series 6 is slot 5.
    const QCPCurve* Slot1 = W.ChartSeries(2);
    EXPECT_TRUE(Slot1->visible());
    EXPECT_EQ(Slot1->name(), proposedTitle);
    // Slot 1 keeps its points sorted by voltage.
    EXPECT_EQ(points(Slot1), QVector<TCurvePoint>({{1, 2}, {2, 4}, {3, 1}, {30, 3}}));
    // Storing copies the points; the points' own series keeps all four of them.
    EXPECT_EQ(points(W.SerieKennwerte).size(), 4);
    // Bit N marks slot N as used: slot 1 gives 2, and slots 1 and 5 together give 34.
    EXPECT_EQ(W.UsedCurves.to_ulong(), 1u << 1);
    EXPECT_EQ(W.CurveNr, 1);
    EXPECT_EQ(W.EditKennlinienNr->value(), 1);
    EXPECT_EQ(W.EditKennlinientitle->text(), proposedTitle);
    EXPECT_EQ(W.ChartListBox1->currentRow(), 1);
    EXPECT_EQ(W.ChartListBox1->item(1)->text(), proposedTitle);
    EXPECT_EQ(W.ChartListBox1->item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(W.Datenloeschen->isEnabled());
    EXPECT_TRUE(W.NeueMessreihe->isEnabled());
    EXPECT_FALSE(W.Updating);

    // Slot 5 keeps the order of the series; the transfer mode proposes the target voltage.
    W.EditBetriebsart->setCurrentIndex(ModeTransfer);
    W.EditSpannung_T->setValue(7.5);
    store(5);
    // The proposal follows CurveNr, which is 1 here, so it offers 2 even though slot 5 is then
    // chosen.
    EXPECT_EQ(proposedNr, 2);
    EXPECT_EQ(proposedTitle, "Uce = 7,5 V");
    EXPECT_EQ(points(W.ChartSeries(6)), QVector<TCurvePoint>({{3, 1}, {1, 2}, {30, 3}, {2, 4}}));
    EXPECT_EQ(W.UsedCurves.to_ulong(), (1u << 1) | (1u << 5));
}

TEST_F(CurveFixture, NumberEditsShowAValueWithoutTrailingZeros) {
    TFoTK470& W = open();
    struct Case {
        double Value;
        const char* Text;
    };
    // The decimal separator is a comma: 15.25 shows as "15,25", and 15 shows without ",00".
    for (const Case& C : {Case{15, "15"}, Case{15.5, "15,5"}, Case{15.25, "15,25"}, Case{10, "10"},
                          Case{1, "1"}, Case{20, "20"}}) {
        W.EditGateSpannung->setValue(C.Value);
        EXPECT_EQ(W.EditGateSpannung->text(), C.Text) << C.Value;
        // What the edit shows reads back as the same value.
        EXPECT_DOUBLE_EQ(W.EditGateSpannung->valueFromText(W.EditGateSpannung->text()), C.Value);
    }
    // Whole numbers of three digits show plainly, and 12.3 shows as "12,3".
    W.editlaststrom->setValue(100);
    EXPECT_EQ(W.editlaststrom->text(), "100");
    W.editlaststrom->setValue(12.3);
    EXPECT_EQ(W.editlaststrom->text(), "12,3");
}

TEST_F(CurveFixture, StoringWithoutPointsGivesAnEmptyShownTitledSlot) {
    TFoTK470& W = open();
    // Number 0 keeps the dialog's proposal, slot 1 here; the same holds in the tests below.
    store(0, "leer");
    EXPECT_TRUE(W.UsedCurves.test(1));
    EXPECT_TRUE(W.ChartSeries(2)->visible());
    EXPECT_EQ(W.ChartSeries(2)->name(), "leer");
    EXPECT_TRUE(W.ChartSeries(2)->data()->isEmpty());
}

TEST_F(CurveFixture, AfterSlotSixteenTheDialogStaysAtSixteenAndWarns) {
    TFoTK470& W = open();
    addPoints({{1, 1}});
    store(16, "letzte");
    ASSERT_EQ(W.CurveNr, 16);
    // The points are cleared so that only the two new points go into the store.
    W.SerieKennwerte->data()->clear();
    addPoints({{2, 2}, {3, 3}});
    store();
    EXPECT_EQ(proposedNr, 16);
    // The proposal looks at slot 17, which never holds a curve.
    EXPECT_EQ(proposedTitle, "Ugate = " + W.EditGateSpannung->text() + " V");
    EXPECT_EQ(notice, "Daten sind vorhanden");
    // The new points replace slot 16's earlier point, and the used-slot count stays at 1.
    EXPECT_EQ(points(W.ChartSeries(17)), QVector<TCurvePoint>({{2, 2}, {3, 3}}));
    EXPECT_EQ(W.UsedCurves.count(), 1u);
    EXPECT_EQ(W.CurveNr, 16);
}

TEST_F(CurveFixture, TheNoticeFollowsTheNumberTheOperatorChooses) {
    open();
    store(0, "eins");
    slotAnswer.reset();
    // With the answer reset, the dialog is not answered, so its number field can be changed by
    // hand.
    window->StoreTrace();
    EXPECT_EQ(notice, "");
    trace->edittracenr->setValue(1);
    EXPECT_EQ(trace->Label1->text(), "Daten sind vorhanden");
    trace->edittracenr->setValue(40);
    // 40 lies beyond the range and is clamped to 16; slot 16 is empty, so there is no notice.
    EXPECT_EQ(trace->edittracenr->value(), 16);
    EXPECT_EQ(trace->Label1->text(), "");
}

TEST_F(CurveFixture, CancelLeavesNumberSlotsAndChartAsTheyWere) {
    TFoTK470& W = open();
    addPoints({{1, 1}});
    store(3, "drei");
    slotAnswer.reset();
    W.StoreTrace();
    // Counts the store made by store(3, "drei") as well as the cancelled one.
    EXPECT_EQ(dialogsShown, 2);
    EXPECT_EQ(W.CurveNr, 3);
    EXPECT_EQ(W.UsedCurves.to_ulong(), 1u << 3);
    // ChartSeries(5) is slot 4, the slot this dialog would have proposed.
    EXPECT_FALSE(W.ChartSeries(5)->visible());
    EXPECT_EQ(W.EditKennlinienNr->value(), 3);
}

TEST_F(CurveFixture, StoringNeedsCurveFamilyMode) {
    // With AutoTraceInc=false the window starts outside curve-family mode, so neither StoreTrace
    // nor the menu entry opens the dialog.
    TFoTK470& W = open({"[Programm]", "AutoTraceInc=false"});
    W.StoreTrace();
    W.Speichern1->trigger();
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_FALSE(W.Speichern1->isEnabled());
    EXPECT_TRUE(W.UsedCurves.none());
    W.KLSchar->setChecked(true);
    EXPECT_TRUE(W.Speichern1->isEnabled());
    EXPECT_TRUE(W.EditKennlinienNr->isVisibleTo(&W));
    W.Speichern1->trigger();
    EXPECT_EQ(dialogsShown, 1);
}

TEST_F(CurveFixture, DeletingASlotProposesItAgainAndTheLastOneResetsTheFamily) {
    TFoTK470& W = open();
    addPoints({{1, 1}});
    store(0, "a");
    store(0, "b");
    store(0, "c");
    // The stores took slots 1, 2 and 3; selecting 2 makes it the slot that the delete button
    // removes.
    W.EditKennlinienNr->setValue(2);
    EXPECT_TRUE(W.Datenloeschen->isEnabled());
    W.Datenloeschen->click();
    EXPECT_EQ(W.UsedCurves.to_ulong(), (1u << 1) | (1u << 3));
    // The selected slot is now empty, so there is nothing left to delete.
    EXPECT_FALSE(W.Datenloeschen->isEnabled());
    EXPECT_FALSE(W.ChartSeries(3)->visible());
    EXPECT_TRUE(W.ChartSeries(3)->data()->isEmpty());
    EXPECT_EQ(W.ChartSeries(3)->name(), "b");
    EXPECT_EQ(W.ChartListBox1->item(2)->text(), "b");
    EXPECT_EQ(W.ChartListBox1->item(2)->checkState(), Qt::Unchecked);
    slotAnswer.reset();
    W.StoreTrace();
    // The freed slot 2 is proposed again.
    EXPECT_EQ(proposedNr, 2);
    EXPECT_TRUE(W.NeueMessreihe->isEnabled());

    for (int Nr : {1, 3}) {
        W.EditKennlinienNr->setValue(Nr);
        W.Datenloeschen->click();
    }
    EXPECT_TRUE(W.UsedCurves.none());
    // Deleting the last used slot resets CurveNr to 0, so the next proposal is 1.
    EXPECT_EQ(W.CurveNr, 0);
    EXPECT_FALSE(W.NeueMessreihe->isEnabled());
    W.StoreTrace();
    EXPECT_EQ(proposedNr, 1);
}

TEST_F(CurveFixture, NewSeriesAsksOnlyForUnsavedShotsAndEmptiesFamilyAndTestName) {
    TFoTK470& W = open();
    addPoints({{1, 1}});
    store(0, "a");
    store(0, "b");
    W.editTestname->setText("Probe");
    W.ShotShown = true;
    W.Saved = false;
    // "No" keeps the whole family and the test name.
    answers = {false};
    W.NeueMessreihe->click();
    EXPECT_EQ(questions, QStringList({"Alle Daten löschen ?"}));
    EXPECT_EQ(W.UsedCurves.count(), 2u);
    EXPECT_EQ(W.editTestname->text(), "Probe");

    // The queued answer is used up; this time the question clears everything.
    W.NeueMessreihe->click();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(W.UsedCurves.none());
    EXPECT_FALSE(W.ShotShown);
    EXPECT_EQ(W.CurveNr, 0);
    EXPECT_TRUE(W.SerieKennwerte->data()->isEmpty());
    for (int Slot = 1; Slot <= 16; ++Slot) {
        EXPECT_FALSE(W.ChartSeries(Slot + 1)->visible());
        EXPECT_TRUE(W.ChartSeries(Slot + 1)->data()->isEmpty());
    }
    // Titles stay until a store or a title edit changes them.
    EXPECT_EQ(W.ChartSeries(3)->name(), "b");
    EXPECT_EQ(W.editTestname->text(), "");
    EXPECT_EQ(W.EditKennlinienNr->value(), 0);
    EXPECT_EQ(W.ChartListBox1->currentRow(), 0);
    EXPECT_EQ(W.EditKennlinientitle->text(), "Kennwerte");
    EXPECT_FALSE(W.NeueMessreihe->isEnabled());
    EXPECT_FALSE(W.Datenloeschen->isEnabled());

    // Saved data go without a question.
    store(0, "c");
    W.ShotShown = true;
    // Once the data are saved, the click clears without asking.
    W.Saved = true;
    W.NeueMessreihe->click();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(W.UsedCurves.none());
}

TEST_F(CurveFixture, NewSeriesAsksForUnsavedPointsAndCurvesWithoutADrawnShot) {
    // With the shot display off (the default) no trajectory is ever drawn; the measured points
    // and the stored curves must not go without a question all the same.
    struct Case {
        const char* Name;
        bool Points;
        bool Curve;
        bool EndeOhneSpeichern;
        bool Asked;
    };
    for (const Case& Run :
         {Case{"points", true, false, false, true}, Case{"stored curve", false, true, false, true},
          Case{"nothing", false, false, false, false},
          Case{"end without saving", true, true, true, false}}) {
        SCOPED_TRACE(Run.Name);
        TFoTK470& W = open({"[Programm]", QStringLiteral("EndeOhneSpeichern=") +
                                              (Run.EndeOhneSpeichern ? "true" : "false")});
        if (Run.Curve) {
            addPoints({{1, 1}});
            store(0, "a");
            // The points are cleared after storing, so only the curve is left unsaved.
            W.SerieKennwerte->data()->clear();
        }
        if (Run.Points)
            addPoints({{2, 2}});
        W.Saved = false;
        ASSERT_FALSE(W.ShotShown);
        questions.clear();
        answers = {false};
        // The button is enabled by hand so that the click arrives in every case, including
        // "nothing".
        W.NeueMessreihe->setEnabled(true);
        W.NeueMessreihe->click();
        EXPECT_EQ(questions.size(), Run.Asked ? 1 : 0);
        // "No" keeps everything; without a question the family is emptied.
        EXPECT_EQ(W.UsedCurves.any(), Run.Curve && Run.Asked);
        EXPECT_EQ(!W.SerieKennwerte->data()->isEmpty(), Run.Points && Run.Asked);
    }
}

TEST_F(CurveFixture, ListNumberAndTitleFollowEachOther) {
    TFoTK470& W = open();
    // Nothing is selected after the start: a title typed then renames nothing.
    ASSERT_EQ(W.ChartListBox1->currentRow(), -1);
    W.EditKennlinientitle->setText("nichts");
    EXPECT_EQ(Titles(W).filter("nichts").size(), 0);

    W.EditKennlinienNr->setValue(3);
    EXPECT_EQ(W.ChartListBox1->currentRow(), 3);
    // An empty slot shows the default title "trace03", and there is nothing in it to delete.
    EXPECT_EQ(W.EditKennlinientitle->text(), "trace03");
    EXPECT_FALSE(W.Datenloeschen->isEnabled());

    // The entry "Kennwerte" gives number 0; a title typed then renames the points' series.
    W.ChartListBox1->setCurrentRow(0);
    // The click handler is called directly after the row is set by code.
    W.ChartListBox1Click();
    EXPECT_EQ(W.EditKennlinienNr->value(), 0);
    EXPECT_EQ(W.EditKennlinientitle->text(), "Kennwerte");
    W.EditKennlinientitle->setText("Probe A");
    EXPECT_EQ(W.SerieKennwerte->name(), "Probe A");
    EXPECT_EQ(W.ChartListBox1->item(0)->text(), "Probe A");

    // Outside the curve family the title renames nothing.
    W.KLSchar->setChecked(false);
    EXPECT_FALSE(W.EditKennlinienNr->isVisibleTo(&W));
    W.EditKennlinientitle->setText("Einzeln");
    EXPECT_EQ(W.SerieKennwerte->name(), "Probe A");
    // Outside the family the number still selects the list row and shows its title.
    W.EditKennlinienNr->setValue(2);
    EXPECT_EQ(W.ChartListBox1->currentRow(), 2);
    EXPECT_EQ(W.EditKennlinientitle->text(), "trace02");
}

TEST_F(CurveFixture, ListPressShowsTheSeriesTitlesAgain) {
    TFoTK470& W = open();
    // Series 4 is slot 3, which is list row 3.
    W.ChartSeries(4)->setName("von aussen");
    emit W.ChartListBox1->aboutToPress();
    EXPECT_EQ(W.ChartListBox1->item(3)->text(), "von aussen");
}

TEST_F(CurveFixture, ListCheckBoxShowsAndHidesItsSeries) {
    TFoTK470& W = open();
    addPoints({{1, 1}});
    store(0, "a");
    // Unchecking a row hides its series, but the slot stays marked as used.
    W.ChartListBox1->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(W.ChartSeries(2)->visible());
    EXPECT_TRUE(W.UsedCurves.test(1));
    W.ChartListBox1->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(W.SerieKennwerte->visible());
}

TEST_F(CurveFixture, ShotTraceFollowsItsCheckBoxAndMenuEntriesWork) {
    TFoTK470& W = open();
    EXPECT_TRUE(W.Schussbild->isChecked());
    W.Schussbild->setChecked(false);
    EXPECT_FALSE(W.SerieSchuss->visible());
    W.Schussbild->setChecked(true);
    EXPECT_TRUE(W.SerieSchuss->visible());

    W.Legende1->trigger();
    EXPECT_TRUE(W.XYChart->legend->visible());
    W.Legende1->trigger();
    EXPECT_FALSE(W.XYChart->legend->visible());

    addPoints({{1, 1}});
    store(0, "a");
    // Clears only the measured points; the stored slot 1 keeps its one point.
    W.Kennlinie1->trigger();
    EXPECT_TRUE(W.SerieKennwerte->data()->isEmpty());
    EXPECT_EQ(W.ChartSeries(2)->data()->size(), 1);
}

TEST_F(CurveFixture, ClearAtStartChoiceSurvivesARestart) {
    TFoTK470& W = open({"[Programm]", "Autoloeschen=true"});
    ASSERT_TRUE(W.loeschenbeimstart->isChecked());
    // The click writes the choice to disk at once, and the recreated window reads it back.
    W.loeschenbeimstart->click();
    EXPECT_EQ(onDisk("Programm", "Autoloeschen"), "false");
    window.reset();
    create();
    EXPECT_FALSE(window->loeschenbeimstart->isChecked());
}

// Insert pressed while the cursor is still in the voltage field: the curve is titled and its
// files named with the voltage the program uses, which the field then shows.
TEST_F(CurveFixture, InsertInAFieldStillBeingTypedUsesTheNumberTheFieldHoldsOnceLeft) {
    struct Case {
        const char* Name;
        qint32 Mode;
        const char* Field;
        const char* Typed;
        double Used;
        const char* Shown;
        const char* Title;
        const char* File; // without its extension
    };
    const Case Cases[] = {
        {"gate voltage beyond its range", ModeManual, "EditGateSpannung", "25", 20.0, "20",
         "Ugate = 20 V", "K01 (UGATE20V)"},
        {"gate voltage with a point", ModeManual, "EditGateSpannung", "1.000", 1.0, "1",
         "Ugate = 1 V", "K01 (UGATE1V)"},
        {"target voltage with a point", ModeTransfer, "EditSpannung_T", "2.5", 2.5, "2,5",
         "Uce = 2,5 V", "K01 (UCE25V)"},
    };
    // Each case gets its own test name, Reihe1, Reihe2 and so on, and with it its own folder.
    // dialogsShown keeps counting across cases, so it must equal Run.
    int Run = 0;
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        TFoTK470& W = open({"[Programm]", "SpeichernSofort=true"});
        W.Startuptimer->setEnabled(false);
        W.show();
        // The window is made active so that typing and the focus check act on a real focused
        // field.
        ASSERT_TRUE(testutil::activate(&W));
        W.EditBetriebsart->setCurrentIndex(Row.Mode);
        const QString Test = QStringLiteral("Reihe%1").arg(++Run);
        W.editTestname->setText(Test);
        addPoints({{1, 1}, {2, 2}});
        auto* Field = W.findChild<QDoubleSpinBox*>(QString::fromLatin1(Row.Field));
        ASSERT_NE(Field, nullptr);
        testutil::typeInto(Field, QString::fromLatin1(Row.Typed));
        // The cursor is still in the field when Insert arrives.
        ASSERT_TRUE(Field->hasFocus());
        slotAnswer = SlotAnswer{};
        QTest::keyClick(Field, Qt::Key_Insert);
        ASSERT_EQ(dialogsShown, Run);
        EXPECT_EQ(proposedTitle.toStdString(), Row.Title);
        EXPECT_EQ(W.ChartSeries(2)->name().toStdString(), Row.Title);
        EXPECT_EQ(Field->text().toStdString(), Row.Shown);
        EXPECT_DOUBLE_EQ(Field->value(), Row.Used);
        const QString File = QString::fromLatin1(Row.File);
        // The folder must hold exactly the curve's CSV and JPEG files, listed by name.
        EXPECT_EQ(QDir(testFolder(Test.toUpper()))
                      .entryList(QDir::Files, QDir::Name)
                      .join(u' ')
                      .toStdString(),
                  (File + ".csv " + File + ".jpg").toStdString());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }
}
