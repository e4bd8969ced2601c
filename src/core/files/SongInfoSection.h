#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/SongExtras.h"

namespace lumora {

// The song information section of the extension block: subtitle, words by, music by and
// arranged by, in that order, each a 16-bit byte length and its UTF-8 text.

// The most characters one text may hold: a line under the title, not a page.
inline constexpr std::size_t kSongInfoMaxChars = 100;

// The section's bytes, or nothing when the song has no information.
std::vector<std::uint8_t> encodeSongInfo(const SongInfo& info);

// Empty when the section reads well into info, else why not.
const char* decodeSongInfo(std::span<const std::uint8_t> body, SongInfo& info);

// Why a text cannot stand in the song information (not UTF-8, a control character such as a
// line break, longer than kSongInfoMaxChars), or empty when it can.
std::string songInfoTextFault(std::string_view text);

// The four texts with their names as the file check reports them.
struct SongInfoField {
    const char* name;
    std::string SongInfo::*text;
};
inline constexpr std::array<SongInfoField, 4> kSongInfoFields = {{
    {"subtitle", &SongInfo::subtitle},
    {"words credit", &SongInfo::words},
    {"music credit", &SongInfo::music},
    {"arranger credit", &SongInfo::arranger},
}};

}  // namespace lumora
