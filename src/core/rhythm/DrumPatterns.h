#pragma once

#include <array>
#include <string>

#include "model/PatternSteps.h"

namespace lumora {

inline constexpr std::size_t kDrumPatternSlots = 51;  // patterns 0..50
inline constexpr int kDrumPatternCount = 50;
// Patterns from this number on are the figures of the arrangement styles.
inline constexpr int kFirstStyleDrumPattern = 38;

// Names of the drum patterns, 0..100; entries past the last pattern are empty.
using DrumPatternNameTable = std::array<std::string, 101>;
// Field 0 is a General MIDI percussion key (0: no stroke), field 1 the duration in units.
using DrumPatternTable = PatternTable<kDrumPatternSlots>;

void FillDrumPatterns(DrumPatternNameTable& names, DrumPatternTable& table);

}  // namespace lumora
