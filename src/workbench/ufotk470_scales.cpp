/*
 * Holds the chart axis scales in three global tables that start as the built-in rows and are then
 * overwritten from the settings. ReadScaleA, ReadScaleV and ReadScaleVg hand each row, with its
 * index or -1 for the single gate row, to ReadRow. ReadRow reads every key with the row's present
 * value as default, so a missing key leaves that field as it was. Texts read pass through
 * SkalaText, while Decimals is never read and stays as built in.
 */
#include "ufotk470_scales.h"

#include "qnlib_ini.h"

namespace {

const QString SectionScaleA = QStringLiteral("Scale_A");
const QString SectionScaleV = QStringLiteral("Scale_V");
const QString SectionScaleVg = QStringLiteral("Scale_Vg");
const QString KeyRange = QStringLiteral("Range");
const QString KeySkalaMax = QStringLiteral("SkalaMax");
const QString KeyEinheit = QStringLiteral("Einheit");
const QString KeyTicks = QStringLiteral("Ticks");
const QString KeyFormat = QStringLiteral("Format");

// The braces follow TSkala's member order: name, maximum, decimals, unit, tick step, format.
TSkala Row(const char* Name, double SkalaMax, qint32 Decimals, const char* Einheit, double Ticks,
           const char* Format) {
    return {QString::fromLatin1(Name),    SkalaMax, Decimals,
            QString::fromLatin1(Einheit), Ticks,    QString::fromLatin1(Format)};
}

// Keys of a row: "Range_03" for a numbered row, "Range" for the single gate scale.
QString RowKey(const QString& Key, int Row) {
    if (Row < 0)
        return Key;
    // Row 3 gives "Range_03"; rightJustified pads but never cuts, so a row above 99 would get
    // three digits.
    return Key + u'_' + QString::number(Row).rightJustified(2, u'0');
}

void ReadRow(const QString& Section, int Row, TSkala& Scale) {
    Scale.Name = SkalaText(ReadSettingString(Section, RowKey(KeyRange, Row), Scale.Name));
    Scale.SkalaMax = ReadSettingFloat(Section, RowKey(KeySkalaMax, Row), Scale.SkalaMax);
    Scale.Einheit = SkalaText(ReadSettingString(Section, RowKey(KeyEinheit, Row), Scale.Einheit));
    Scale.Ticks = ReadSettingFloat(Section, RowKey(KeyTicks, Row), Scale.Ticks);
    Scale.Format = SkalaText(ReadSettingString(Section, RowKey(KeyFormat, Row), Scale.Format));
}

} // namespace

std::array<TSkala, ScaleACount> BuiltInScaleA() {
    // Rows 8 and 9 keep their historic names although they reach 500 and 1000 A.
    return {Row("1 A", 1, 1, "A", 0.1, "#0.0"),     Row("2 A", 2, 1, "A", 0.2, "#0.0"),
            Row("5 A", 5, 1, "A", 0.5, "#0.0"),     Row("10 A", 10, 1, "A", 1, "#0.0"),
            Row("20 A", 20, 1, "A", 2, "#0.0"),     Row("50 A", 50, 1, "A", 5, "#0.0"),
            Row("100 A", 100, 1, "A", 10, "#0.0"),  Row("200 A", 200, 0, "A", 20, "#0"),
            Row("400 A", 500, 0, "A", 50, "#0"),    Row("800 A", 1000, 0, "A", 100, "#0"),
            Row("2000 A", 2000, 0, "A", 200, "#0"), Row("5000 A", 5000, 0, "A", 500, "#0")};
}

std::array<TSkala, ScaleVCount> BuiltInScaleV() {
    return {Row("1 V", 1, 2, "V", 0.1, "#0.00"), Row("2 V", 2, 2, "V", 0.2, "#0.00"),
            Row("5 V", 5, 2, "V", 0.5, "#0.00"), Row("10 V", 10, 2, "V", 1, "#0.00"),
            Row("20 V", 20, 2, "V", 2, "#0.00")};
}

TSkala BuiltInScaleVg() {
    return Row("20 V", 20, 2, "V", 2, "#0.00");
}

// Initialised from the built-in rows, so every field has a value before any Read call.
std::array<TSkala, ScaleACount> ScaleA = BuiltInScaleA();
std::array<TSkala, ScaleVCount> ScaleV = BuiltInScaleV();
TSkala ScaleVg = BuiltInScaleVg();

QString SkalaText(const QString& Text) {
    // left returns the whole text when it is shorter, so only texts longer than SkalaTextMax
    // characters are cut.
    return Text.left(SkalaTextMax);
}

void ReadScaleA() {
    // Indices 0 to 11 give the keys suffixed _00 to _11.
    for (int Index = 0; Index < ScaleACount; ++Index)
        ReadRow(SectionScaleA, Index, ScaleA[Index]);
}

void ReadScaleV() {
    for (int Index = 0; Index < ScaleVCount; ++Index)
        ReadRow(SectionScaleV, Index, ScaleV[Index]);
}

void ReadScaleVg() {
    ReadRow(SectionScaleVg, -1, ScaleVg);
}
