#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/FixedTable.h"
#include "model/PatternSteps.h"

namespace lumora {

inline constexpr std::size_t kChordPatternSlots = 31;  // patterns 0..30
inline constexpr int kChordPatternCount = 28;
// Patterns from this number on are the figures of the arrangement styles.
inline constexpr int kFirstStyleChordPattern = 11;
inline constexpr std::size_t kVoicingSlots = 21;   // slots 0..20
inline constexpr std::size_t kVoicingCodes = 257;  // chord codes 0..256

using ChordPatternNameTable = std::array<std::string, 101>;
// Field 0 is a voicing slot (0: silence), field 1 the duration in pattern units.
using ChordPatternTable = PatternTable<kChordPatternSlots>;
// Indexed (slot, chord code): slot 0 holds 1 for a chord with a voicing, slots 1..8 keys.
using ChordVoicingTable = FixedTable<std::uint8_t, kVoicingSlots, kVoicingCodes>;

void fillChordPatterns(ChordPatternNameTable& names, ChordPatternTable& table);
void initChordVoicings(ChordVoicingTable& voicings);

}  // namespace lumora
