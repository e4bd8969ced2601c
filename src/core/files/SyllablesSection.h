#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/SongExtras.h"

namespace lumora {

// The flowed syllables in the song file's extension block: a 32-bit count,
// then per syllable, in line and column order, its line (8 bits), the column
// of its note (16 bits), its joins (8 bits: 1 a hyphen follows, 2 an extender
// follows) and its UTF-8 text (16-bit length, then the bytes).
std::vector<std::uint8_t> encodeSyllables(const SongExtras& extras);

// Reads the section into extras; returns why it cannot, or an empty text.
const char* decodeSyllables(std::span<const std::uint8_t> body, SongExtras& extras);

// The longest syllable text a file may hold, in bytes.
inline constexpr std::size_t kMaxSyllableBytes = 255;

}  // namespace lumora
