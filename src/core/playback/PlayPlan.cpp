/*
 * Builds the play plan from the song reading and finds where a column falls in it. A plain song
 * gets an inactive, empty plan. Otherwise the plan copies the computed order and each measure's
 * bars and short length.
 */
#include "playback/PlayPlan.h"

#include <algorithm>

#include "model/Song.h"
#include "score/PlayOrder.h"
#include "score/SongReading.h"

namespace lumora {

std::int32_t PlayPlan::firstPositionOf(int col) const {
    return positionFrom(0, col);
}

std::int32_t PlayPlan::positionFrom(std::int32_t from, int col) const {
    // Scans from `from` (a negative value counts as 0) to the end, then wraps to the start;
    // returns 0 when no measure in the order holds col.
    for (std::int32_t pos = std::max(from, 0); pos < size(); ++pos) {
        const auto m = static_cast<std::size_t>(order[static_cast<std::size_t>(pos)]);
        if (col >= openBar[m] && col <= closeBar[m]) {
            return pos;
        }
    }
    for (std::int32_t pos = 0; pos < size(); ++pos) {
        const auto m = static_cast<std::size_t>(order[static_cast<std::size_t>(pos)]);
        if (col >= openBar[m] && col <= closeBar[m]) {
            return pos;
        }
    }
    return 0;
}

PlayPlan makePlayPlan(const Song& song) {
    const SongReading reading = readSong(song);
    PlayPlan plan;
    if (reading.plain()) {
        return plan;
    }
    plan.active = true;
    const std::vector<int> order = computePlayOrder(reading);
    plan.order.assign(order.begin(), order.end());
    const int full = measureUnits(song.SongHeader.TimeSignature);
    for (const MeasureReading& m : reading.measures) {
        plan.openBar.push_back(static_cast<std::int16_t>(m.openBar));
        plan.closeBar.push_back(static_cast<std::int16_t>(m.closeBar));
        // A full-length measure stores 0, so only short measures carry a length.
        plan.shortUnits.push_back(m.units < full ? m.units : 0);
    }
    return plan;
}

}  // namespace lumora
