/*
 * Implements the static IGBT model. igbtVce gives the collector-emitter voltage for a collector
 * current and gate voltage. igbtCurrentAt inverts it by bracketing and bisection, and
 * operatingPoint uses both to find where a current source with a compliance voltage settles.
 * Parameter text goes through parseIgbtParameters, which splits lines, reads each value with
 * parseNumber and stores it through setIgbtParameter, keeping the new set only when every line is
 * accepted.
 */
#include "igbtmodel.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Bisection steps for the inverse model: halves the interval down to double precision.
constexpr int InverseIterations = 200;
// Doublings of the upper bound before giving up (the model grows at least linearly).
constexpr int BracketDoublings = 80;

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

} // namespace

// Strips one leading '+', which from_chars rejects, and succeeds only when the whole text is
// consumed, so "5.8x", "" and a bare "+" fail. "inf" and "nan" parse here and are rejected later
// by setIgbtParameter.
bool parseNumber(std::string_view text, double& value) {
    // from_chars ignores the process locale, so "5.80" reads the same everywhere.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

double igbtVce(const IgbtParameters& p, double ic, double vge) {
    if (ic <= 0.0)
        return 0.0;
    const double vov = vge - p.Vth;
    if (vov <= 0.0)
        return ic / p.Goff;
    // At isat both branches give vov / KF, so the curve has no step. Every term grows with ic,
    // which the bisection in igbtCurrentAt relies on.
    const double g = p.Kp / (1.0 + p.theta * vov);
    const double isat = g * vov * vov / 2.0;
    const double vch = ic < isat ? (vov - std::sqrt(vov * vov - 2.0 * ic / g)) / p.KF
                                 : vov / p.KF + (ic / isat - 1.0) / p.lambda;
    // With the defaults, vge 15 V and ic 25 A: channel about 0.03 V, junction 0.117 x ln(1191)
    // about 0.83 V, series 0.02 V, some 0.88 V in all.
    return p.Vn * std::log(1.0 + ic / p.Is) + vch + p.Rs * ic;
}

double igbtCurrentAt(const IgbtParameters& p, double vge, double vce) {
    if (vce <= 0.0)
        return 0.0;
    if (vge - p.Vth <= 0.0)
        return p.Goff * vce;
    double low = 0.0;
    double high = 1.0;
    // If 80 doublings never reach vce, the search stays below that last bound.
    for (int i = 0; i < BracketDoublings && igbtVce(p, high, vge) < vce; ++i)
        high *= 2.0;
    for (int i = 0; i < InverseIterations; ++i) {
        const double mid = (low + high) / 2.0;
        if (mid <= low || mid >= high)
            break;
        if (igbtVce(p, mid, vge) < vce)
            low = mid;
        else
            high = mid;
    }
    // low always maps below vce, so the current returned never needs more than vce. The bisection
    // stops early once no double lies between the bounds.
    return low;
}

OperatingPoint operatingPoint(const IgbtParameters& p, double setCurrent, double vge,
                              double compliance) {
    if (setCurrent <= 0.0)
        return {};
    const double vce = igbtVce(p, setCurrent, vge);
    if (vce <= compliance)
        return {setCurrent, vce, false};
    return {igbtCurrentAt(p, vge, compliance), compliance, true};
}

bool setIgbtParameter(IgbtParameters& p, std::string_view name, double value) {
    if (!std::isfinite(value))
        return false;
    struct Entry {
        const char* name;
        double IgbtParameters::*field;
        bool mustBePositive;
    };
    static const Entry entries[] = {
        {"Vth", &IgbtParameters::Vth, false},      {"Kp", &IgbtParameters::Kp, true},
        {"theta", &IgbtParameters::theta, false},  {"KF", &IgbtParameters::KF, true},
        {"lambda", &IgbtParameters::lambda, true}, {"Vn", &IgbtParameters::Vn, true},
        {"Is", &IgbtParameters::Is, true},         {"Rs", &IgbtParameters::Rs, false},
        {"Goff", &IgbtParameters::Goff, true},
    };
    for (const Entry& e : entries) {
        if (name != e.name)
            continue;
        // Every parameter must be non-negative. The positive-only ones include Kp, KF, lambda, Is
        // and Goff, which igbtVce divides by, directly or through g.
        if ((e.mustBePositive && value <= 0.0) || value < 0.0)
            return false;
        p.*(e.field) = value;
        return true;
    }
    return false;
}

std::string parseIgbtParameters(IgbtParameters& p, std::string_view text) {
    // Works on a copy that is assigned only at the end, so a bad line leaves p untouched. A
    // repeated name keeps its last value.
    IgbtParameters result = p;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Blank and comment-only lines count too, so errors name the line as it stands in the
        // text.
        ++lineNumber;
        if (const auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = trimmed(line);
        if (line.empty())
            continue;
        const auto eq = line.find('=');
        const std::string where = "line " + std::to_string(lineNumber);
        if (eq == std::string_view::npos)
            return where + ": expected name = value";
        const std::string_view name = trimmed(line.substr(0, eq));
        const std::string valueText(trimmed(line.substr(eq + 1)));
        double value = 0.0;
        if (!parseNumber(valueText, value))
            return where + ": not a number: " + valueText;
        if (!setIgbtParameter(result, name, value))
            return where + ": unknown parameter or unusable value: " + std::string(name);
    }
    p = result;
    return {};
}
