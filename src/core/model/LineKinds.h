#pragma once

#include <string_view>

namespace lumora {

// The kinds a line can have (the track field shuxing); comparisons are exact.
inline constexpr std::string_view kKindChord = "和声";
inline constexpr std::string_view kKindMainMelody = "主旋律";
inline constexpr std::string_view kKindMelody = "旋律";
inline constexpr std::string_view kKindDrums = "打击乐器";
inline constexpr std::string_view kKindLyrics = "歌词";

inline constexpr int kChordLine = 0;
inline constexpr int kMainMelodyLine = 1;

// A line's kind as one value, for code that asks it many times a second.
enum class LineRole { Unused, Chord, MainMelody, Melody, Drums, Lyrics, Other };

inline LineRole lineRole(std::string_view kind) {
    if (kind.empty()) {
        return LineRole::Unused;
    }
    if (kind == kKindMelody) {
        return LineRole::Melody;
    }
    if (kind == kKindChord) {
        return LineRole::Chord;
    }
    if (kind == kKindMainMelody) {
        return LineRole::MainMelody;
    }
    if (kind == kKindDrums) {
        return LineRole::Drums;
    }
    return kind == kKindLyrics ? LineRole::Lyrics : LineRole::Other;
}

// Chord and drum lines hold one cell per beat and follow the beat rule.
inline bool isBeatKind(std::string_view kind) {
    return kind == kKindChord || kind == kKindDrums;
}

}  // namespace lumora
