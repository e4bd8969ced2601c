/*
 * Pairs the notes before and after an edit with an edit-distance table over their keys, then walks
 * the table back from its end to find which old note became which new one.
 */
#include "editing/NoteMatch.h"

#include <algorithm>

namespace lumora {

std::vector<int> matchNotes(std::span<const std::uint32_t> before,
                            std::span<const std::uint32_t> after) {
    const std::size_t n = before.size();
    const std::size_t m = after.size();
    std::vector<int> cost((n + 1) * (m + 1));
    // cost(i, j) is the fewest edits that turn the first i keys of before into the first j of
    // after. Row 0 and column 0 cost i + j.
    const auto at = [&](std::size_t i, std::size_t j) -> int& { return cost[i * (m + 1) + j]; };
    for (std::size_t i = 0; i <= n; ++i) {
        for (std::size_t j = 0; j <= m; ++j) {
            if (i == 0 || j == 0) {
                at(i, j) = static_cast<int>(i + j);
                continue;
            }
            const int change = before[i - 1] == after[j - 1] ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j - 1) + change, at(i - 1, j) + 1, at(i, j - 1) + 1});
        }
    }
    std::vector<int> match(n, -1);
    std::size_t i = n;
    std::size_t j = m;
    while (i > 0 && j > 0) {
        const int change = before[i - 1] == after[j - 1] ? 0 : 1;
        // A diagonal step is tried first, so a changed key can still pair. For example, before
        // {1,2} and after {1,3} give {0,1}.
        if (at(i, j) == at(i - 1, j - 1) + change) {
            match[i - 1] = static_cast<int>(j - 1);
            --i;
            --j;
        } else if (at(i, j) == at(i - 1, j) + 1) {
            --i;
        } else {
            --j;
        }
    }
    return match;
}

}  // namespace lumora
