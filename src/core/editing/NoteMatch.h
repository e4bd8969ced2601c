#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lumora {

// For each note before an edit, the index of the note after it that it
// became, or -1: the fewest notes written, deleted or changed that turn the
// one sequence into the other, each note given as a key (its pitch and what
// else must match for two notes to be taken as one).
std::vector<int> matchNotes(std::span<const std::uint32_t> before,
                            std::span<const std::uint32_t> after);

}  // namespace lumora
