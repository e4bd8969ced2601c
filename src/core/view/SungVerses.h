#pragma once

#include <vector>

namespace lumora {

struct Song;

// The lyrics lines sung while place orderPos of the play order sounds: verse N
// (verseNumbers) on pass N of its repeated passage (repeatPasses). None outside
// repeated passages, at no place of the order (-1, a song played straight
// through), or in a song without numbered verses.
std::vector<int> sungVerseLines(const Song& song, int orderPos);

}  // namespace lumora
