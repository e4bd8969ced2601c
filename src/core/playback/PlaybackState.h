#pragma once

#include <array>
#include <cstdint>

#include "model/CellGrid.h"

namespace lumora {

// Transport state of one open song. Flags are -1 for true and 0 for false.
struct PlaybackState {
    std::int16_t IsPlaying = 0;
    std::int16_t PlayColumn = 0;
    std::int16_t ResumeColumn = 0;
    std::int16_t TempoTicks = 0;
    std::array<std::int16_t, kLines> TrackPlayState{};
    std::int16_t ExportMode = 0;

    friend bool operator==(const PlaybackState&, const PlaybackState&) = default;
};

}  // namespace lumora
