// The electrical constants and markers the engine's steps share, each named once here.
#pragma once

#include <cstdint>

#include "engine/model.h"

namespace q04::engine {

// A cost pair (AllowedCost, SectionCost) of 32767 marks a cross-section without a wire: not
// allowed in the job, or excluded for this pass.
constexpr std::int16_t kNoWire = 32767;

// Fault voltages of the 0.38 kV network, V.
constexpr Real kPhaseVoltageV = 230.0f;       // single-phase fault: the phase voltage
constexpr Real kHalfLineVoltageV = 200.0f;    // two-phase fault: 400 V / 2
constexpr Real kBusbarSinglePhaseV = 690.0f;  // 3 x 230 V: Ik1 = 690 / Zf on the busbar

// Three-phase fault current from the two-phase one: Ik3 = 2 / sqrt(3) x Ik2.
constexpr Real kThreePhaseFactor = 1.155f;

// Current of 1 kVA on one phase, A: 1000 / 219.4 V.
constexpr Real kAmperePerKva = 4.558f;

// Reactance of every overhead wire: 0.3 ohm/km, and the same per metre.
constexpr Real kLineX0 = 0.3f;
constexpr Real kLineX0PerMetre = 0.0003f;

// Resistances are WireR0 (ohm/km) x length (m) x 0.001; lengths in metres become kilometres so.
constexpr Real kKmPerMetre = 0.001f;

// Voltage loss in the neutral wire from the lighting current, % per kW x ohm.
constexpr Real kNeutralLossFactor = 2.07f;

// Voltage loss of a three-phase line, % of 0.38 kV: 0.00069 x kVA x m x ohm/km.
constexpr Real kLossFactor = 0.00069f;

}  // namespace q04::engine
