#include "ufoaxis.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "bspolyglotun.h"
#include "chartaxes.h"
#include "numberfields.h"
#include "qnlib_translator.h"

TFoAxisSetup* FoAxisSetup = nullptr;

namespace {

const QSize ClientSize(480, 86);
constexpr int PointerGap = 20;
constexpr double FieldLimit = 1.0e6;
constexpr int CurrentDecimals = 1;
constexpr int VoltageDecimals = 2;
const QString HintTicks = QStringLiteral("Die Schrittweite muss größer als 0 sein.");
const QString HintRange = QStringLiteral("Das Minimum muss kleiner als das Maximum sein.");
// %1: the smallest increment the axis may take, as its field shows it.
const QString HintFinest = QStringLiteral("Die Schrittweite muss mindestens %1 sein.");

QDoubleSpinBox* MakeField(QWidget* Parent, const QString& Name, int Decimals, const QString& Unit) {
    auto* Field = new TNumberSpinEdit(Parent);
    Field->setObjectName(Name);
    Field->setRange(-FieldLimit, FieldLimit);
    Field->setDecimals(Decimals);
    Field->setSuffix(Unit);
    // Their display formats (",0.0 A", ",0.00 V") group the thousands.
    Field->setGroupSeparatorShown(true);
    return Field;
}

// What an increment field shows for a stored increment: the value itself, or for one that is no
// finite number the chart's step in the field's decimals, at least one unit of them, since 0
// cannot be taken.
double ShownTicks(double Stored, double ChartStep, int Decimals) {
    if (std::isfinite(Stored))
        return Stored;
    const double UnitsPerWhole = std::pow(10.0, Decimals);
    return std::max(1.0, std::round(ChartStep * UnitsPerWhole)) / UnitsPerWhole;
}

} // namespace

TFoAxisSetup::TFoAxisSetup(QWidget* Parent) : QDialog(Parent), Instance(FoAxisSetup, this) {
    bsPolyglotTranslator =
        SetUpForm(this, QStringLiteral("FoAxisSetup"), QStringLiteral("Achsenskalen einstellen"));
    // A tool window without frame buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(ClientSize);

    auto* Grid = new QGridLayout(this);
    editimax = MakeField(this, QStringLiteral("editimax"), CurrentDecimals, QStringLiteral(" A"));
    editIticks =
        MakeField(this, QStringLiteral("editIticks"), CurrentDecimals, QStringLiteral(" A"));
    EditImin = MakeField(this, QStringLiteral("EditImin"), CurrentDecimals, QStringLiteral(" A"));
    EditUMax = MakeField(this, QStringLiteral("EditUMax"), VoltageDecimals, QStringLiteral(" V"));
    EditUTicks =
        MakeField(this, QStringLiteral("EditUTicks"), VoltageDecimals, QStringLiteral(" V"));
    EditUmin = MakeField(this, QStringLiteral("EditUmin"), VoltageDecimals, QStringLiteral(" V"));
    Grid->addWidget(new QLabel(QStringLiteral("I - Max"), this), 0, 0);
    Grid->addWidget(editimax, 0, 1);
    Grid->addWidget(new QLabel(QStringLiteral("Ticks"), this), 0, 2);
    Grid->addWidget(editIticks, 0, 3);
    Grid->addWidget(new QLabel(QStringLiteral("Min"), this), 0, 4);
    Grid->addWidget(EditImin, 0, 5);
    Grid->addWidget(new QLabel(QStringLiteral("U - Max"), this), 1, 0);
    Grid->addWidget(EditUMax, 1, 1);
    Grid->addWidget(new QLabel(QStringLiteral("Ticks"), this), 1, 2);
    Grid->addWidget(EditUTicks, 1, 3);
    Grid->addWidget(new QLabel(QStringLiteral("Min"), this), 1, 4);
    Grid->addWidget(EditUmin, 1, 5);

    Hint = new QLabel(this);
    Hint->setObjectName(QStringLiteral("Hint"));
    QPalette HintPalette = Hint->palette();
    HintPalette.setColor(QPalette::WindowText, Qt::red);
    Hint->setPalette(HintPalette);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Abbrechen"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    Grid->addWidget(Hint, 2, 0, 1, 4);
    Grid->addWidget(BitBtn1, 0, 6);
    Grid->addWidget(BitBtn2, 1, 6);
    connect(BitBtn1, &QPushButton::clicked, this, &TFoAxisSetup::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    bsPolyglotTranslator->Loaded();
}

void TFoAxisSetup::Fill(const TUserScale& Scale, double ChartITicks, double ChartUTicks) {
    editimax->setValue(Scale.Imax);
    EditImin->setValue(Scale.Imin);
    editIticks->setValue(ShownTicks(Scale.ITicks, ChartITicks, CurrentDecimals));
    EditUMax->setValue(Scale.Umax);
    EditUmin->setValue(Scale.Umin);
    EditUTicks->setValue(ShownTicks(Scale.UTicks, ChartUTicks, VoltageDecimals));
    Hint->clear();
}

QSize TFoAxisSetup::ShownSize() {
    // A hidden dialog lays itself out only when shown, and may grow then to fit its fields; its
    // frame is known once its window exists.
    ensurePolished();
    if (layout() != nullptr)
        layout()->activate();
    create();
    return frameGeometry().size();
}

TUserScale TFoAxisSetup::Values() const {
    return {editimax->value(), EditImin->value(), editIticks->value(),
            EditUMax->value(), EditUmin->value(), EditUTicks->value()};
}

QString TFoAxisSetup::Refusal() const {
    const TUserScale Scale = Values();
    if (Scale.ITicks <= 0.0 || Scale.UTicks <= 0.0)
        return TranslateText(HintTicks);
    if (Scale.Imin >= Scale.Imax || Scale.Umin >= Scale.Umax)
        return TranslateText(HintRange);
    const struct {
        const QDoubleSpinBox* Ticks;
        double Minimum;
        double Maximum;
    } Axes[] = {{editIticks, Scale.Imin, Scale.Imax}, {EditUTicks, Scale.Umin, Scale.Umax}};
    for (const auto& Axis : Axes) {
        if (TicksWithinBound(AxisFromUser(Axis.Minimum, Axis.Maximum, Axis.Ticks->value())))
            continue;
        const double Smallest =
            SmallestUserIncrement(Axis.Minimum, Axis.Maximum, Axis.Ticks->decimals());
        return TranslateText(HintFinest)
            .arg(Axis.Ticks->textFromValue(Smallest) + Axis.Ticks->suffix());
    }
    return {};
}

void TFoAxisSetup::accept() {
    // OK takes what is still typed in a field, as leaving it would.
    TakeTypedNumbers(this);
    // An axis without a positive increment, with its minimum not below its maximum or with more
    // ticks than the chart can draw between two shots cannot be shown: the operator corrects the
    // values first.
    const QString Reason = Refusal();
    if (!Reason.isEmpty()) {
        Hint->setText(Reason);
        return;
    }
    QDialog::accept();
}

QPoint AxisDialogPosition(QPoint Mouse, QSize Dialog, QSize Screen, QChar Axis) {
    int Left = Mouse.x() - PointerGap;
    Left = std::max(Left, 0);
    if (Left + Dialog.width() > Screen.width())
        Left = std::max(Screen.width() - Dialog.width(), 0);
    int Top = Axis == u'U' ? Mouse.y() - PointerGap - Dialog.height() : Mouse.y() - PointerGap;
    Top = std::max(Top, 0);
    if (Top + Dialog.height() > Screen.height())
        Top = std::max(Screen.height() - Dialog.height(), 0);
    return {Left, Top};
}
