// The engine's length units and the size rule of name views, kept in one place.
// Templates store geometry in millimetres; the engine reports view sizes in its own unit,
// 1/96 inch, and print offsets come in 1/10000 cm.
#pragma once

namespace ReportUnits {

inline constexpr double PerInch = 96.0;
inline constexpr double MmPerInch = 25.4;

constexpr double fromMm(double mm) { return mm * PerInch / MmPerInch; }
constexpr double toMm(double units) { return units * MmPerInch / PerInch; }

// A view that carries a party's name must be at least this wide and high, in engine units,
// or the bank's name would not fit on the form.
inline constexpr double NameViewMinWidth = 30.0;
inline constexpr double NameViewMinHeight = 4.0;

constexpr bool nameViewLargeEnough(double widthUnits, double heightUnits)
{
    return widthUnits >= NameViewMinWidth && heightUnits >= NameViewMinHeight;
}

// Print offsets are integers in 1/10000 cm, that is micrometres.
constexpr double offsetToMm(int offset) { return offset / 1000.0; }

} // namespace ReportUnits
