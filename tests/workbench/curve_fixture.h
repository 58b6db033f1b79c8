#pragma once

// The main window with its curve-slot dialog, the operator's answers given by the test: the
// questions, the print title and the curve-slot dialog are answered from queues, notices and
// errors are recorded. Curve files go to the fixture's data folder.

#include <QLineEdit>
#include <QSpinBox>

#include <deque>

#include <qcustomplot.h>

#include "answer_queue.h"
#include "series_fakes.h"
#include "thdtimer.h"
#include "tk470_fixture.h"
#include "tk470_widgets.h"
#include "ufotrace.h"

class CurveFixture : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        savedFormats = {DecimalSeparator, ListSeparator};
        savedExtension = CsvExtension;
        DecimalSeparator = QLatin1Char(',');
        ListSeparator = QLatin1Char(';');
        CsvExtension = QStringLiteral(".csv");
    }

    void TearDown() override {
        trace.reset();
        MainWindowFixture::TearDown();
        DecimalSeparator = savedFormats[0];
        ListSeparator = savedFormats[1];
        CsvExtension = savedExtension;
    }

    // The window on a settings file holding Lines, in curve-family mode unless the lines say.
    TFoTK470& open(QStringList Lines = {}) {
        if (!Lines.contains(QStringLiteral("[Programm]")))
            Lines.prepend(QStringLiteral("[Programm]"));
        const qsizetype Section = Lines.indexOf(QStringLiteral("[Programm]"));
        for (const char* Default : {"AutoTraceInc=true", "SpeichernSofort=false"})
            if (Lines.filter(QString::fromLatin1(Default).section(u'=', 0, 0) + u'=').isEmpty())
                Lines.insert(Section + 1, QString::fromLatin1(Default));
        writeSettings(Lines);
        trace.reset();
        create();
        trace = std::make_unique<TFoTrace>();
        TFoTK470::TOperatorPrompts& Prompts = window->Prompts;
        Prompts.AskYesNo = [this](const QString& Text) {
            return AnswerFromQueue(questions, answers, Text);
        };
        Prompts.InputText = [this](const QString& Prompt, QString& Value) {
            inputs.append(Prompt);
            if (!printTitle)
                return false;
            Value = *printTitle;
            return true;
        };
        Prompts.ShowInfoMessage = [this](const QString& Text) { infos.append(Text); };
        Prompts.ShowErrorMessage = [this](const QString& Text) { errors.append(Text); };
        Prompts.ShowTraceDialog = [this](TFoTrace& Dialog, const QPoint&) {
            ++dialogsShown;
            proposedNr = Dialog.edittracenr->value();
            proposedTitle = Dialog.edittracename->text();
            notice = Dialog.Label1->text();
            if (!slotAnswer)
                return false;
            if (slotAnswer->Nr > 0)
                Dialog.edittracenr->setValue(slotAnswer->Nr);
            if (!slotAnswer->Title.isNull())
                Dialog.edittracename->setText(slotAnswer->Title);
            return true;
        };
        return *window;
    }

    // Stores the characteristic points: as the dialog proposes, or in slot Nr with Title.
    void store(int Nr = 0, const QString& Title = QString()) {
        slotAnswer = SlotAnswer{Nr, Title};
        window->StoreTrace();
    }

    void addPoints(const QVector<TCurvePoint>& Points) {
        for (const TCurvePoint& Point : Points)
            window->SerieKennwerte->addData(Point.X, Point.Y);
    }

    static QVector<TCurvePoint> points(const QCPCurve* Series) {
        QVector<TCurvePoint> Result;
        for (auto Point = Series->data()->constBegin(); Point != Series->data()->constEnd();
             ++Point)
            Result.append(TCurvePoint{Point->key, Point->value});
        return Result;
    }

    QString testFolder(const QString& Name) const {
        return dir.filePath(QStringLiteral("Daten/") + Name);
    }

    struct SlotAnswer {
        int Nr = 0; // 0: keep the proposal
        QString Title;
    };
    std::optional<SlotAnswer> slotAnswer; // nothing: Cancel
    std::optional<QString> printTitle;    // nothing: Cancel
    std::deque<bool> answers;             // empty: Yes
    QStringList inputs;
    QStringList infos;
    QStringList errors;
    int dialogsShown = 0;
    int proposedNr = 0;
    QString proposedTitle;
    QString notice;
    std::unique_ptr<TFoTrace> trace;

private:
    std::array<QChar, 2> savedFormats;
    QString savedExtension;
};

// The curve window measuring: a stand-in device and oscilloscope on its series, and an output
// characteristic running from 10 A in steps of 10 A. The test paces it pulse by pulse, also from
// inside a question of a save, where the program runs the series' events meanwhile.
class MeasuringCurveFixture : public CurveFixture {
protected:
    TFoTK470& openMeasuring(const QStringList& Lines = {}) {
        TFoTK470& W = open(Lines);
        W.show();
        W.Startuptimer->setEnabled(false);
        // Only the test paces the series: the timers never tick by themselves.
        constexpr quint32 NoTickDuringTheTest = 600000;
        W.Progtimer->setInterval(NoTickDuringTheTest);
        W.ADCTimer->setInterval(NoTickDuringTheTest);
        device = seriestest::FakeDevice{};
        scope = seriestest::FakeScope{};
        scope.Device = &device;
        scope.Model = seriestest::DeterministicIgbt;
        device.OnPulse = [this] { scope.pulseFired(); };
        W.Series.Wait = [](quint16) {};
        W.Series.Attach(&W, &device, &scope, W.Schuss.get());
        W.EditBetriebsart->setCurrentIndex(ModeOutput);
        W.EditStartwert_A->setValue(10.0);
        W.EditIncwert_A->setValue(10.0);
        W.EditMaxStrom_A->setValue(1000.0);
        W.Autoinc_A->setChecked(true);
        W.loeschenbeimstart->setChecked(false);
        W.StartStopSeries();
        W.Prompts.AskYesNo = [this](const QString& Text) {
            for (; pulsesWhileAsking > 0; --pulsesWhileAsking)
                pulse();
            return AnswerFromQueue(questions, answers, Text);
        };
        return W;
    }

    // One pulse of the running series: the pacing tick fires it, the device answers, the
    // capture completes and the poll evaluates it.
    void pulse() {
        window->ProgtimerTimer();
        if (device.Unanswered > 0) {
            --device.Unanswered;
            device.Answered = true;
            window->Series.ParameterAnswerParsed();
        }
        scope.completeCapture();
        window->ADCTimerTimer();
    }

    void measure(int Pulses) {
        for (int Pulse = 0; Pulse < Pulses; ++Pulse)
            pulse();
    }

    int pulsesWhileAsking = 0; // measured inside the next question
    seriestest::FakeDevice device;
    seriestest::FakeScope scope;
};

inline bool operator==(const TCurvePoint& A, const TCurvePoint& B) {
    return A.X == B.X && A.Y == B.Y;
}

inline std::ostream& operator<<(std::ostream& Stream, const TCurvePoint& Point) {
    return Stream << "(" << Point.X << ", " << Point.Y << ")";
}
