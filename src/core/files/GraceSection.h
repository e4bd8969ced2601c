#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "model/SongExtras.h"

namespace lumora {

// The grace notes in the song file's extension block: a 32-bit count, then
// per main note, in line and column order, its line (8 bits), its column
// (16 bits), flags (8 bits: 1 the notes are slashed), the number of grace
// notes (8 bits, 1..4) and per grace note its degree (8 bits, 1..7), octave
// dots (8 bits, signed, -3..3) and accidental (8 bits, signed: 1 sharp, -1
// flat, 2 natural, 0 none).
// The copied measures' clipboard bytes hold them the same way, by the
// column in the block (from 0).
std::vector<std::uint8_t> encodeGraces(const std::array<LineGraces, kLines>& graces);

// Reads the section into graces, whose columns must lie in
// firstColumn..lastColumn; returns why it cannot, or an empty text.
const char* decodeGraces(std::span<const std::uint8_t> body, std::array<LineGraces, kLines>& graces,
                         int firstColumn = 1, int lastColumn = kLastColumn);

}  // namespace lumora
