#pragma once

#include <cstdint>
#include <vector>

namespace lumora {

struct Song;

// The play order as the players follow it: at the closing bar of the measure
// it has reached, a line moves on to the next measure of the order, jumping to
// that measure's opening bar when it is not the next one written. A song that
// plays its measures start to end, each whole, has no active plan and its
// players walk the columns as they always have.
struct PlayPlan {
    bool active = false;
    std::vector<std::int32_t> order;       // measure indices in the order they sound
    std::vector<std::int16_t> openBar;     // per measure
    std::vector<std::int16_t> closeBar;    // per measure
    std::vector<std::int32_t> shortUnits;  // per measure: its length when it is short, else 0

    std::int32_t size() const { return static_cast<std::int32_t>(order.size()); }
    // The first place in the order whose measure holds col (0 when none does).
    std::int32_t firstPositionOf(int col) const;
    // The first place from `from` on whose measure holds col; the first of all
    // when none after `from` does.
    std::int32_t positionFrom(std::int32_t from, int col) const;

    friend bool operator==(const PlayPlan&, const PlayPlan&) = default;
};

PlayPlan makePlayPlan(const Song& song);

}  // namespace lumora
