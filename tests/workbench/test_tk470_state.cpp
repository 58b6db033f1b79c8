// The main window as its creation leaves it: components of the window definition and the state
// fields.

#include "tk470_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include <qcustomplot.h>

#include "thdtimer.h"
#include "tk470_widgets.h"

// The language files address a component by its name and the names of the panels that hold it
// ("Einstellungen.Caption=..."): every control with a text, and every panel, carries its name.
TEST_F(MainWindowFixture, EveryComponentCarriesItsName) {
    // An empty settings file, so every control shows the value the creation gives it rather than a
    // stored one.
    writeSettings({});
    create();
    // The list holds panels, buttons, edits, the popup menu and its entries. findChild<QObject*>
    // matches any QObject, so menu actions such as Speichern1 are found as well as widgets.
    const QStringList Names = {"RightPanel",
                               "Panel2",
                               "OriginalBtn",
                               "SaveallBtn",
                               "printallBtn",
                               "SetupBtn",
                               "ExitBtn",
                               "Einstellungen",
                               "EditGateStrom",
                               "EditGateSpannung",
                               "editlaststrom",
                               "editLastdauer",
                               "EditAnstieg",
                               "MessbereichV",
                               "loeschenbeimstart",
                               "EditBetriebsart",
                               "Panel1",
                               "outputbox",
                               "Autoinc_A",
                               "EditIncwert_A",
                               "EditStartwert_A",
                               "EditMaxStrom_A",
                               "transferbox",
                               "EditIncwert_T",
                               "EditStartwert_T",
                               "EditMaxStrom_T",
                               "EditSpannung_T",
                               "Tracebox",
                               "testpfad",
                               "editTestname",
                               "EditKennlinienNr",
                               "EditKennlinientitle",
                               "KLSchar",
                               "ChartListBox1",
                               "Schussbild",
                               "Datenloeschen",
                               "NeueMessreihe",
                               "LeftPanel",
                               "Panel5",
                               "Stromcursor",
                               "Spannungcursor",
                               "StromKPunkt",
                               "SpannungKPunkt",
                               "GatespannungKpunkt",
                               "StatusLed",
                               "usecursor",
                               "Pfadanzeige",
                               "XYChart",
                               "UTracker",
                               "ITracker",
                               "OverV",
                               "OverA",
                               "Debugmemo",
                               "Pausenpanel",
                               "Chartpopup",
                               "Speichern1",
                               "Kennlinie1",
                               "Grafiksetup1",
                               "Legende1",
                               "IniDatei1"};
    // findChild searches every level below the window by default, so a control nested in several
    // panels is still found. Streaming the name shows which component lacks its objectName.
    for (const QString& Name : Names)
        EXPECT_NE(window->findChild<QObject*>(Name), nullptr) << Name.toStdString();
}

// The table pins each edit's limits. Changing a range in the creation without changing the
// matching row here makes that row fail.
TEST_F(MainWindowFixture, SpinEditsHaveTheirRangesStepsAndInitialValues) {
    // MaximalStrom 5000 is also the upper bound the creation gives the current edits.
    writeSettings({});
    create();
    // One row per edit. All four values are doubles so that QSpinBox and QDoubleSpinBox edits can
    // share one table.
    struct Case {
        QAbstractSpinBox* Edit;
        double Minimum;
        double Maximum;
        double Step;
        double Value;
    };
    // Gives minimum, maximum, step and value in that order. An integer spin box's values are
    // converted to double so they compare against the same row fields.
    auto Range = [](QAbstractSpinBox* Edit) {
        if (auto* Whole = qobject_cast<QSpinBox*>(Edit))
            return std::array<double, 4>{double(Whole->minimum()), double(Whole->maximum()),
                                         double(Whole->singleStep()), double(Whole->value())};
        auto* Float = qobject_cast<QDoubleSpinBox*>(Edit);
        return std::array<double, 4>{Float->minimum(), Float->maximum(), Float->singleStep(),
                                     Float->value()};
    };
    TFoTK470& W = *window;
    // For example, EditGateSpannung must run from 1 to 20 in steps of 0.1 and start at 1.0, while
    // EditMaxStrom_T starts at 400 with a lower bound of 10.
    for (const Case& Row :
         {Case{W.EditGateStrom, 1, 500, 1, 100}, Case{W.EditGateSpannung, 1, 20, 0.1, 1.0},
          Case{W.editlaststrom, 1, 5000, 0.1, 10}, Case{W.editLastdauer, 100, 5000, 10, 100},
          Case{W.EditAnstieg, 100, 5000, 10, 100}, Case{W.EditIncwert_A, 1, 5000, 1, 10},
          Case{W.EditStartwert_A, 1, 5000, 0.1, 10}, Case{W.EditMaxStrom_A, 1, 5000, 1, 10},
          Case{W.EditIncwert_T, 1, 500, 1, 5}, Case{W.EditStartwert_T, 1, 5000, 0.1, 100},
          Case{W.EditMaxStrom_T, 10, 5000, 1, 400}, Case{W.EditSpannung_T, 1, 20, 0.1, 1.0},
          Case{W.EditKennlinienNr, 0, 16, 1, 1}}) {
        const auto Actual = Range(Row.Edit);
        const std::string Name = Row.Edit->objectName().toStdString();
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so a step of 0.1 compares equal
        // even though 0.1 has no exact binary form.
        EXPECT_DOUBLE_EQ(Actual[0], Row.Minimum) << Name;
        EXPECT_DOUBLE_EQ(Actual[1], Row.Maximum) << Name;
        EXPECT_DOUBLE_EQ(Actual[2], Row.Step) << Name;
        EXPECT_DOUBLE_EQ(Actual[3], Row.Value) << Name;
    }
}

TEST_F(MainWindowFixture, CreationShowsTheProductAndForgetsAnEarlierCalibration) {
    writeSettings({});
    // ProductInfo is shared beyond this test. It is put back right after create(), before any
    // expectation runs, so later tests see its earlier value.
    const QString SavedInfo = ProductInfo;
    ProductInfo = QStringLiteral("TK470 Kennlinienschreiber");
    // A calibration from before must not count: the start sequence asks the device again.
    hs4->DeviceCalibrated = true;
    create();
    ProductInfo = SavedInfo;
    // The title comes from ProductInfo as it was during creation. The restore above does not touch
    // the built window.
    EXPECT_EQ(window->windowTitle(), "TK470 Kennlinienschreiber");
    EXPECT_FALSE(window->HS4.DeviceCalibrated);
    // The port is opened by the start sequence, not by the creation.
    EXPECT_FALSE(window->Link.tkport().isOpen());
}

TEST_F(MainWindowFixture, WindowChartAndTimersAfterCreation) {
    writeSettings({});
    create();
    TFoTK470& W = *window;
    // The window starts at the screen origin at 640 by 480, with a 12-pixel Arial font and a
    // 201-pixel right panel.
    EXPECT_EQ(W.geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(W.size(), QSize(640, 480));
    EXPECT_EQ(W.font().family(), "Arial");
    EXPECT_EQ(W.font().pixelSize(), 12);
    EXPECT_EQ(W.RightPanel->width(), 201);

    // ASSERT ends the test on a wrong count, so the loop below never asks the chart for a
    // plottable it lacks.
    ASSERT_EQ(W.XYChart->plottableCount(), ChartSeriesCount);
    struct SeriesCase {
        int Index;
        const char* Title;
        QColor Color;
        bool Visible;
    };
    // Index 0 is the red Schussbild and index 1 the yellow Kennwerte, both visible. The curve
    // slots follow from index 2 on, each green and hidden.
    std::vector<SeriesCase> Rows = {{0, "Schussbild", QColor(255, 0, 0), true},
                                    {1, "Kennwerte", QColor(255, 255, 0), true}};
    for (int Slot = 1; Slot <= CurveSlotCount; ++Slot)
        Rows.push_back({Slot + 1, nullptr, QColor(0, 255, 0), false});
    for (const SeriesCase& Row : Rows) {
        QCPAbstractPlottable* Plottable = W.XYChart->plottable(Row.Index);
        // The chart's plottable at an index and ChartSeries at that index must be the same object.
        // Code going through either one reaches the same series.
        EXPECT_EQ(Plottable, W.ChartSeries(Row.Index));
        const QString Title =
            Row.Title != nullptr ? QString::fromLatin1(Row.Title)
                                 : QStringLiteral("trace%1").arg(Row.Index - 1, 2, 10, QChar(u'0'));
        EXPECT_EQ(Plottable->name(), Title);
        EXPECT_EQ(Plottable->pen().color(), Row.Color) << Row.Index;
        EXPECT_EQ(Plottable->visible(), Row.Visible) << Row.Index;
        // Every series starts without points.
        EXPECT_TRUE(W.ChartSeries(Row.Index)->data()->isEmpty());
    }
    EXPECT_FALSE(W.XYChart->legend->visible());
    EXPECT_EQ(W.XYChart->xAxis->label(), "V");
    EXPECT_EQ(W.XYChart->yAxis->label(), "A");

    // The curve list holds the characteristic points and the sixteen curves.
    ASSERT_EQ(W.ChartListBox1->count(), ChartSeriesCount - 1);
    // List row r shows series r + 1: row 0 is Kennwerte and row 1 is trace01.
    for (int Row = 0; Row < W.ChartListBox1->count(); ++Row)
        EXPECT_EQ(W.ChartListBox1->seriesAt(Row), W.ChartSeries(Row + 1));
    // The title edit starts with the first curve's name.
    EXPECT_EQ(W.EditKennlinientitle->text(), "trace01");
    EXPECT_FALSE(W.EditKennlinienNr->isVisibleTo(&W));
    EXPECT_FALSE(W.Speichern1->isEnabled());
    EXPECT_FALSE(W.Datenloeschen->isEnabled());
    EXPECT_FALSE(W.NeueMessreihe->isEnabled());

    // Both sliders start at 4. For UTracker that is its maximum, while ITracker can go up to 11.
    EXPECT_EQ(W.UTracker->maximum(), 4);
    EXPECT_EQ(W.ITracker->maximum(), 11);
    EXPECT_EQ(W.UTracker->value(), 4);
    EXPECT_EQ(W.ITracker->value(), 4);
    // isVisibleTo(&W) judges visibility relative to the window, which is never shown here.
    // isVisible would report false for every child of a hidden window.
    EXPECT_FALSE(W.OverA->isVisibleTo(&W));
    EXPECT_FALSE(W.OverV->isVisibleTo(&W));
    EXPECT_FALSE(W.Debugmemo->isVisibleTo(&W));
    EXPECT_FALSE(W.Pausenpanel->isVisibleTo(&W));
    EXPECT_EQ(W.StatusLed->Caption(), "Start");
    EXPECT_EQ(W.StatusLed->toolTip(), "Start/Stop mit Leertaste");
    EXPECT_EQ(W.ChartPreviewer1->Title, "Druckvorschau - Durchlasskennlinie");

    struct TimerCase {
        TThreadedTimer* Timer;
        quint32 Interval;
        bool Enabled;
        bool FixedRate; // the poll's ticks keep their rhythm through its own evaluations
    };
    // Only Startuptimer runs after creation, at 1000 ms. The others wait to be started, and only
    // the 55 ms ADC poll keeps a fixed rate.
    for (const TimerCase& Row :
         {TimerCase{W.ADCTimer, 55, false, true}, TimerCase{W.Progtimer, 200, false, false},
          TimerCase{W.ParamTimer, 500, false, false}, TimerCase{W.Startuptimer, 1000, true, false},
          TimerCase{W.InputTimer, 20, false, false}}) {
        // The timer's objectName tells which row failed.
        EXPECT_EQ(Row.Timer->Interval(), Row.Interval) << Row.Timer->objectName().toStdString();
        EXPECT_EQ(Row.Timer->Enabled(), Row.Enabled) << Row.Timer->objectName().toStdString();
        EXPECT_EQ(Row.Timer->FixedRate(), Row.FixedRate) << Row.Timer->objectName().toStdString();
        // Every timer in the table allows a zero interval.
        EXPECT_TRUE(Row.Timer->AllowZero);
    }

    QStringList Menu;
    // Separators become "-", so the order of entries and separators is checked as one list.
    for (QAction* Item : W.Chartpopup->actions())
        Menu << (Item->isSeparator() ? QStringLiteral("-") : Item->text());
    EXPECT_EQ(Menu, QStringList({"Kennlinie speichern", "Kennlinie löschen", "-", "Grafik Setup",
                                 "Legende ein/aus", "-", "Ini-Datei"}));
    // Three operating modes are offered, the first being manual operation.
    EXPECT_EQ(W.EditBetriebsart->count(), 3);
    EXPECT_EQ(W.EditBetriebsart->itemText(0), "manueller Betrieb");
    EXPECT_EQ(W.MessbereichV->toolTip(), "Messbereich Spannung einstellen");
    EXPECT_EQ(W.ExitBtn->toolTip(), "(End) Programm beenden");
}

TEST_F(MainWindowFixture, VoltageRangeChoiceByTheOperatorIsStoredAtOnce) {
    // The stored index 3 makes the choice of 0 a real change. QComboBox emits currentIndexChanged
    // only when the index differs.
    writeSettings({"[Betriebsart]", "MessbereichV=3"});
    create();
    window->MessbereichV->setCurrentIndex(0);
    EXPECT_EQ(window->Series.RangeVIndex, 0);
    // The shown voltage scale follows the chosen range's ScaleIndex, and range 0 has a full range
    // of 2.0.
    EXPECT_EQ(window->Series.ShownScaleV, window->HS4.RangeV[0].ScaleIndex);
    EXPECT_DOUBLE_EQ(window->HS4.ActiveRangeV.Fullrange, 2.0);
    // The file already holds the new index right after the choice, with no exit and no timer tick
    // in between.
    EXPECT_EQ(onDisk("Betriebsart", "MessbereichV"), "0");
    // The handler leaves Updating cleared, so later operator edits are not taken for programmatic
    // updates.
    EXPECT_FALSE(window->Updating);
}

TEST_F(MainWindowFixture, OperatorEditOfAParameterStartsTheDebounceAndHoldsTheRiseTime) {
    // A stored Lastdauer of 300 makes the rise-time edit's maximum 300 after creation. The rise
    // time cannot exceed the load duration.
    writeSettings({"[Betriebsart]", "Lastdauer=300"});
    create();
    EXPECT_EQ(window->EditAnstieg->maximum(), 300);
    // An operator edit to 250 lowers that maximum at once but only starts ParamTimer. Nothing is
    // saved yet.
    window->editLastdauer->setValue(250);
    EXPECT_TRUE(window->ParamTimer->Enabled());
    EXPECT_EQ(window->EditAnstieg->maximum(), 250);
    // Calling the tick directly stands for the 500 ms debounce running out. It stops the timer and
    // writes the parameters.
    window->ParamTimerTimer();
    EXPECT_FALSE(window->ParamTimer->Enabled());
    EXPECT_EQ(onDisk("Betriebsart", "Lastdauer"), "250");
    // Gatespannung is written from its default of 1.0 with a decimal comma and two places, as
    // "1,00", even though only Lastdauer was edited.
    EXPECT_EQ(onDisk("Betriebsart", "Gatespannung"), "1,00");
}

TEST_F(MainWindowFixture, DebugTraceKeepsTheLastThousandLinesOnlyInDebugMode) {
    writeSettings({});
    create();
    // DebugModus is shared, so it is saved here and put back before the assertions below can end
    // the test.
    const bool SavedDebug = DebugModus;
    DebugModus = false;
    // With debug mode off, the line is dropped and the memo stays empty.
    window->AddDebugLine("verworfen");
    EXPECT_TRUE(window->Debugmemo->toPlainText().isEmpty());
    DebugModus = true;
    // One line over the limit of 1000: the oldest line, "1", is dropped, leaving "2" through
    // "1001".
    for (int Line = 1; Line <= 1001; ++Line)
        window->AddDebugLine(QString::number(Line));
    const QStringList Lines = window->Debugmemo->toPlainText().split(u'\n');
    DebugModus = SavedDebug;
    ASSERT_EQ(Lines.size(), 1000);
    EXPECT_EQ(Lines.front(), "2");
    EXPECT_EQ(Lines.back(), "1001");
}

TEST_F(MainWindowFixture, GroupsAndCheckBoxesCarryTheirCaptions) {
    writeSettings({});
    create();
    TFoTK470& W = *window;
    struct Case {
        QWidget* Control;
        const char* Caption;
    };
    for (const Case& Row :
         {Case{W.Einstellungen, "Betriebsparameter"}, Case{W.outputbox, "output characteristics"},
          Case{W.transferbox, "transfer characteristics"}, Case{W.Tracebox, "Messreihe"},
          Case{W.loeschenbeimstart, "Löschen beim Start"}, Case{W.Autoinc_A, "&Incremet"},
          Case{W.KLSchar, "Kennlinienschar"}, Case{W.Schussbild, "Schussbild"},
          Case{W.usecursor, "&Cursor"}}) {
        // Group boxes carry their caption as title() and check boxes as text(). Every row is one
        // of these two kinds.
        const QString Caption = qobject_cast<QGroupBox*>(Row.Control) != nullptr
                                    ? qobject_cast<QGroupBox*>(Row.Control)->title()
                                    : qobject_cast<QCheckBox*>(Row.Control)->text();
        // The expected captions are read as UTF-8 because some, like "Löschen beim Start", hold
        // non-ASCII letters. The & of a mnemonic stays part of the text.
        EXPECT_EQ(Caption, QString::fromUtf8(Row.Caption))
            << Row.Control->objectName().toStdString();
    }
}
