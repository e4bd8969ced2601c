#pragma once

#include <array>
#include <cstdint>

#include "model/CellGrid.h"
#include "playback/NoteSounds.h"
#include "playback/PlayPlan.h"

namespace lumora {

// Transport state of one open song. Flags are -1 for true and 0 for false.
struct PlaybackState {
    std::int16_t IsPlaying = 0;
    std::int16_t PlayColumn = 0;
    std::int16_t ResumeColumn = 0;
    std::int16_t TempoTicks = 0;
    std::array<std::int16_t, kLines> TrackPlayState{};
    std::int16_t ExportMode = 0;
    // With repeats and jumps a column is reached more than once: the place in
    // the play order tells the passes apart. PlayOrderPos goes with
    // PlayColumn, ResumeOrderPos with ResumeColumn (valid while
    // ResumeOrderColumn equals ResumeColumn; otherwise the first pass
    // through ResumeColumn is meant).
    PlayPlan Plan;
    std::int32_t PlayOrderPos = 0;
    std::int32_t ResumeOrderPos = 0;
    std::int16_t ResumeOrderColumn = -1;
    // The sound of marked notes, and what is left of a fermata's hold: while
    // it lasts, every line waits (hundredths of a unit, as TimeLeft).
    NoteSounds Sounds;
    std::int32_t HoldLeft = 0;

    friend bool operator==(const PlaybackState&, const PlaybackState&) = default;
};

// Whether playback has not yet reached the place where the last pause stopped.
inline bool beforeResume(const PlaybackState& p) {
    if (!p.Plan.active) {
        return p.PlayColumn < p.ResumeColumn;
    }
    return p.PlayOrderPos < p.ResumeOrderPos ||
           (p.PlayOrderPos == p.ResumeOrderPos && p.PlayColumn < p.ResumeColumn);
}

}  // namespace lumora
