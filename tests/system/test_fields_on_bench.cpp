// A setpoint typed into the main window as the operator types it, with "." or "," as the
// decimal point or beyond the field's range, and the setpoint command the bench's device gets
// once the field is left and the parameter delay has passed.

#include "bench_window_fixture.h"

#include <QDoubleSpinBox>

#include "typing.h"

namespace {

using benchwindow::StartMs;
using benchwindow::waitFor;

class FieldsOnBench : public benchwindow::BenchWindowTest {};

} // namespace

TEST_F(FieldsOnBench, ATypedGateVoltageReachesTheDeviceAsTheValueTheFieldShows) {
    start({}, {QStringLiteral("Gatespannung=15")});
    ASSERT_TRUE(testutil::activate(window.get()));
    struct Case {
        const char* Typed;
        const char* Sent; // the gate voltage of the setpoint command, in 10 mV
        const char* Stored;
        const char* Shown;
    };
    for (const Case& Run :
         {Case{"7.5", ",750", "7,50", "7,5"}, Case{"12,25", ",1225", "12,25", "12,25"},
          Case{"1.000", ",100", "1,00", "1"}, Case{"25", ",2000", "20,00", "20"}}) {
        SCOPED_TRACE(Run.Typed);
        testutil::typeInto(window->EditGateSpannung, QString::fromUtf8(Run.Typed));
        ASSERT_TRUE(testutil::leaveWithTab(window->EditGateSpannung));
        EXPECT_EQ(window->EditGateSpannung->text().toStdString(), Run.Shown);
        // The parameter delay sends the setpoints of the last change.
        EXPECT_TRUE(waitFor(
            [&] {
                const QStringList Commands = commands();
                return !Commands.isEmpty() && Commands.last().startsWith(u'P') &&
                       Commands.last().endsWith(QString::fromUtf8(Run.Sent));
            },
            StartMs))
            << commands().join(", ").toStdString();
        EXPECT_EQ(onDisk(QStringLiteral("Betriebsart"), QStringLiteral("Gatespannung"))
                      .value_or(QString())
                      .toStdString(),
                  Run.Stored);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}
