#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/CellGrid.h"
#include "model/SongExtras.h"
#include "model/SongHeader.h"
#include "model/Track.h"

namespace lumora {

inline constexpr char kUntitledFileName[] = "无标题.MUS";

// Everything that makes up one open song. Plain data, passed by reference;
// a program or a test may hold as many songs as it likes.
struct Song {
    CellGrid ScoreGrid;
    SongHeaderRecord SongHeader;
    SongExtras Extras;  // what the extension block of the file keeps
    std::array<track, kLines> Tracks;
    std::array<std::int16_t, kLines> ScanColumn{};
    std::string CurrentFileName = kUntitledFileName;
    std::string Caption;
};

}  // namespace lumora
