/*
 * Finds the lyric lines sung at one place of the play order. It reads the song, computes its play
 * order and the repeat pass at that place, and keeps the lines whose verse number equals that
 * pass.
 */
#include "view/SungVerses.h"

#include <algorithm>

#include "score/PlayOrder.h"
#include "score/SongReading.h"
#include "view/LyricWords.h"

namespace lumora {

std::vector<int> sungVerseLines(const Song& song, int orderPos) {
    const std::vector<int> verses = verseNumbers(song);
    // Returns early, before reading the song, when no line has a verse number.
    if (orderPos < 0 || std::all_of(verses.begin(), verses.end(), [](int n) { return n == 0; })) {
        return {};
    }
    const SongReading reading = readSong(song);
    const std::vector<int> order = computePlayOrder(reading);
    if (orderPos >= static_cast<int>(order.size())) {
        return {};
    }
    const int pass = repeatPasses(reading, order)[static_cast<std::size_t>(orderPos)];
    std::vector<int> lines;
    for (int line = 0; line < static_cast<int>(verses.size()); ++line) {
        // A pass of 0 matches no line.
        if (pass > 0 && verses[static_cast<std::size_t>(line)] == pass) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace lumora
