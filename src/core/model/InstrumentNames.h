#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace lumora {

inline constexpr std::size_t kProgramCount = 128;

// Texts of the General MIDI programs, indexed by program number 0..127; entry 128 is empty.
using InstrumentNameTable = std::array<std::string, kProgramCount + 1>;

void initInstrumentNames(InstrumentNameTable& names);

}  // namespace lumora
