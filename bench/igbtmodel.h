#pragma once

// The device under test: an IGBT described by a compact static model, driven by the bench as a
// current source with a compliance voltage.

#include <string>
#include <string_view>

struct IgbtParameters {
    double Vth = 5.80;     // V, gate threshold
    double Kp = 73.0;      // A/V^2, transconductance factor
    double theta = 0.0543; // 1/V, mobility reduction
    double KF = 1.965;     // channel voltage factor
    double lambda = 0.066; // 1/V, saturation slope
    double Vn = 0.117;     // V, emission voltage of the collector junction
    double Is = 0.021;     // A, saturation current of the collector junction
    double Rs = 0.79e-3;   // Ohm, series resistance
    double Goff = 1e-6;    // S, conductance below threshold
};

// Collector-emitter voltage at collector current ic and gate voltage vge, without compliance.
double igbtVce(const IgbtParameters& p, double ic, double vge);

// Collector current the transistor carries at gate voltage vge and collector voltage vce.
double igbtCurrentAt(const IgbtParameters& p, double vge, double vce);

struct OperatingPoint {
    double ic = 0.0;
    double vce = 0.0;
    bool limited = false; // the set current could not flow; the source sits at its compliance
};

// Where a current source set to setCurrent, limited to compliance volts, settles.
OperatingPoint operatingPoint(const IgbtParameters& p, double setCurrent, double vge,
                              double compliance);

// Sets one parameter by its name (Vth, Kp, theta, KF, lambda, Vn, Is, Rs, Goff); false when the
// name is unknown or the value is not usable.
bool setIgbtParameter(IgbtParameters& p, std::string_view name, double value);

// Reads "name = value" lines ('#' starts a comment). Returns an empty text or what was wrong.
std::string parseIgbtParameters(IgbtParameters& p, std::string_view text);

// Reads a whole decimal number ("5.8", "1e-6") independent of the process locale.
bool parseNumber(std::string_view text, double& value);
