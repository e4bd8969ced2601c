/*
 * Supplies the words printed under lyrics lines: the text under one column, the verse numbers and
 * labels of lyrics lines that share a melody line, and how far a held syllable's extender line
 * runs over the melody's notes.
 */
#include "view/LyricWords.h"

#include <algorithm>
#include <array>

#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/Utf8.h"
#include "score/LyricsFlow.h"

namespace lumora {

// A flowed syllable at col wins over the line's own character there. Otherwise a space, an
// ideographic space or a zero character counts as blank.
std::string lyricWordAt(const Song& song, int line, int col) {
    const LineSyllables& syllables = song.Extras.syllables[static_cast<std::size_t>(line)];
    if (const auto it = syllables.find(col); it != syllables.end()) {
        return it->second.text;
    }
    const std::u32string& geci = song.Tracks[static_cast<std::size_t>(line)].geci;
    if (col < 0 || col >= static_cast<int>(geci.size())) {
        return {};
    }
    const char32_t c = geci[static_cast<std::size_t>(col)];
    if (c == U' ' || c == U'\u3000' || c == 0) {
        return {};
    }
    return toUtf8(std::u32string(1, c));
}

std::vector<int> verseNumbers(const Song& song) {
    std::vector<int> numbers(kLines, 0);
    std::array<std::vector<int>, kLines> byMelody;
    // Only lyrics lines holding flowed syllables count, taken in ascending line order, which fixes
    // the verse order.
    for (int line = 0; line < kLines; ++line) {
        if (lineRole(song.Tracks[static_cast<std::size_t>(line)].shuxing) == LineRole::Lyrics &&
            !song.Extras.syllables[static_cast<std::size_t>(line)].empty()) {
            byMelody[static_cast<std::size_t>(melodyLineOf(song, line))].push_back(line);
        }
    }
    for (const std::vector<int>& verses : byMelody) {
        // A lone lyrics line under its melody is no verse and keeps 0.
        if (verses.size() < 2) {
            continue;
        }
        for (std::size_t i = 0; i < verses.size(); ++i) {
            numbers[static_cast<std::size_t>(verses[i])] = static_cast<int>(i + 1);
        }
    }
    return numbers;
}

std::string verseLabel(int number) {
    return std::to_string(number) + ".";
}

int extenderEnd(const LineSyllables& syllables, const std::vector<int>& notes, int col) {
    const auto it = syllables.find(col);
    if (it == syllables.end() || !it->second.extend) {
        return -1;
    }
    // The extender stops before the next syllable, or at the last column when there is none; notes
    // must be sorted. A held syllable at 4, the next at 12 and notes 4, 6, 9, 12 give 9; with no
    // note between, -1.
    const auto next = std::next(it);
    const int stop = next == syllables.end() ? kColumns : next->first;
    auto note = std::upper_bound(notes.begin(), notes.end(), col);
    int end = -1;
    for (; note != notes.end() && *note < stop; ++note) {
        end = *note;
    }
    return end;
}

}  // namespace lumora
