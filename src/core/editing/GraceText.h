#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/SongExtras.h"

namespace lumora {

// Grace notes as they are typed, in the notation of typed jianpu: a degree
// 1..7 per note, # b or ♮ before it, ' or , after it per octave dot above or
// below (at most three), and a leading / for short, slashed ones: "5",
// "65", "/#4", "1'7". Nothing for text that is no one to four such notes.
std::optional<GraceNotes> parseGraceText(std::string_view text);

// The text parseGraceText reads back as the same grace notes.
std::string graceText(const GraceNotes& graces);

}  // namespace lumora
