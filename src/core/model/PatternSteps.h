#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "model/FixedTable.h"

namespace lumora {

inline constexpr std::size_t kPatternSteps = 51;   // steps 0..50
inline constexpr std::size_t kPatternGroups = 21;  // groups 0..20

// Tables of playing patterns, indexed (field, step, group, pattern):
// field 0 is what to sound, field 1 the step's duration.
template <std::size_t Patterns>
using PatternTable = FixedTable<std::int16_t, 2, kPatternSteps, kPatternGroups, Patterns>;

struct PatternStep {
    std::int16_t sound;
    std::int16_t duration;
};

template <std::size_t Patterns>
void setPatternGroup(PatternTable<Patterns>& table, int pattern, int group,
                     std::initializer_list<PatternStep> steps) {
    int step = 0;
    for (const PatternStep& s : steps) {
        table(0, step, group, pattern) = s.sound;
        table(1, step, group, pattern) = s.duration;
        ++step;
    }
}

// Number of steps of one group up to its last non-zero step; a leading step
// of duration 0, which starts the group's first key at once, is counted.
template <std::size_t Patterns>
int patternGroupLength(const PatternTable<Patterns>& table, int pattern, int group) {
    int length = 0;
    for (int step = 0; step < static_cast<int>(kPatternSteps); ++step) {
        if (table(0, step, group, pattern) != 0 || table(1, step, group, pattern) != 0) {
            length = step + 1;
        }
    }
    return length;
}

// Units a group lasts: the sum of its steps' durations.
template <std::size_t Patterns>
int patternGroupTotal(const PatternTable<Patterns>& table, int pattern, int group) {
    int total = 0;
    for (int step = 0; step < patternGroupLength(table, pattern, group); ++step) {
        total += table(1, step, group, pattern);
    }
    return total;
}

// Pattern lists show the names from the first up to the first empty one; a
// name's place in the list is its pattern number.
template <std::size_t N>
int listedPatternCount(const std::array<std::string, N>& names) {
    int count = 0;
    while (count < static_cast<int>(N) && !names[static_cast<std::size_t>(count)].empty()) {
        ++count;
    }
    return count;
}

}  // namespace lumora
