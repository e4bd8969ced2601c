#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "SongFixtures.h"
#include "harmony/KeyChordCodes.h"
#include "model/LineKinds.h"
#include "view/SheetLayout.h"

namespace lumora::test {

// Note bytes and attribute bytes of the melody line, as the editor writes them.
inline Cell quarter(int d, std::uint8_t attr = 0) {
    return {static_cast<std::uint8_t>(d + 1), attr};
}
inline Cell eighth(int d, std::uint8_t attr = 0) {
    return {static_cast<std::uint8_t>(d + 1), static_cast<std::uint8_t>(attr | 1)};
}
inline Cell sixteenth(int d) {
    return {static_cast<std::uint8_t>(d + 1), 2};
}
inline constexpr Cell kDot{kCodeDot, 0};
inline constexpr Cell kDash{kCodeDash, 0};

inline constexpr std::uint8_t kChordC = 0x60;
inline constexpr std::uint8_t kChordF = 0xC0;
inline constexpr std::uint8_t kChordG = 0xE0;
inline constexpr std::uint8_t kChordAm = 0x24;
inline constexpr int kLyricsLine = 2;

// One column of a measure: the melody's cell, the chord line's and the lyric under it.
struct SheetColumn {
    Cell melody;
    Cell chord{};
    char32_t lyric = U'\u3000';
};

// A start-up song with a lyrics line on line 2 and nothing written yet.
inline Song sheetSong() {
    Song song = startUpSong();
    song.Tracks[kLyricsLine].shuxing = std::string(kKindLyrics);
    song.Tracks[kLyricsLine].geci = U"\u3000";
    return song;
}

// Appends a measure of the given columns and its closing bar line on every line.
inline void addMeasure(Song& song, std::initializer_list<SheetColumn> columns) {
    int col = song.SongHeader.EndColumn;
    std::u32string& geci = song.Tracks[kLyricsLine].geci;
    for (const SheetColumn& c : columns) {
        setCell(song, kMainMelodyLine, col, c.melody.note, c.melody.attr);
        setCell(song, kChordLine, col, c.chord.note, c.chord.attr);
        geci.resize(static_cast<std::size_t>(col) + 1, U'\u3000');
        geci[static_cast<std::size_t>(col)] = c.lyric;
        ++col;
    }
    for (int line = 0; line < kLines; ++line) {
        setCell(song, line, col, kCodeBar);
    }
    geci.resize(static_cast<std::size_t>(col) + 2, U'\u3000');
    song.SongHeader.EndColumn = static_cast<std::int16_t>(col + 1);
}

// A measure of four quarter notes with a chord on the first beat.
inline void addQuarters(Song& song, std::uint8_t chord = kChordC) {
    addMeasure(song, {{quarter(1), {chord, 1}, U'一'},
                      {quarter(2), {kChordContinue, 0}, U'二'},
                      {quarter(3), {kChordContinue, 0}, U'三'},
                      {quarter(5), {kChordContinue, 0}, U'四'}});
}

inline std::vector<const SheetSystem*> systemsOf(const SheetLayout& sheet) {
    std::vector<const SheetSystem*> systems;
    for (const SheetPage& page : sheet.pages) {
        for (const SheetSystem& system : page.systems) {
            systems.push_back(&system);
        }
    }
    return systems;
}

}  // namespace lumora::test
