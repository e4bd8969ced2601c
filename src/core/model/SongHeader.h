#pragma once

#include <cstdint>
#include <string>

namespace lumora {

inline constexpr std::int16_t kTime44 = 0;
inline constexpr std::int16_t kTime34 = 1;
inline constexpr std::int16_t kTime24 = 2;

inline constexpr std::int16_t kDefaultDiao = 3;  // 1=C
inline constexpr std::int16_t kDefaultTempo = 120;
// The tempo slider's range: no song is given a tempo outside it.
inline constexpr std::int16_t kSlowestTempo = 60;
inline constexpr std::int16_t kFastestTempo = 200;
inline constexpr char kUntitledTitle[] = "无标题";

// The song-level record; the fields stand in the order the song file stores them.
// Text is held as UTF-8.
struct SongHeaderRecord {
    std::int16_t TimeSignature = kTime44;
    std::string Title = kUntitledTitle;
    std::string Comment;
    std::int16_t LastLineIndex = 0;
    std::int16_t EndColumn = 1;
    std::int16_t Diao = kDefaultDiao;
    std::int16_t Tempo = kDefaultTempo;

    friend bool operator==(const SongHeaderRecord&, const SongHeaderRecord&) = default;
};

// "4/4", "3/4" or "2/4"; empty for a code that names no time signature.
std::string timeSignatureText(std::int16_t timeSignature);

// Units in one measure: 384, 288 or 192; 0 for an unknown code.
int measureUnits(std::int16_t timeSignature);

}  // namespace lumora
