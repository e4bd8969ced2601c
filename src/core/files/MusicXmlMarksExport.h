#pragma once

#include <cstddef>

#include "score/SongReading.h"

namespace lumora {

class XmlWriter;

// The song's structure in a MusicXML measure, written so that notation
// programs play it in our order: repeat bar lines (with times beyond two),
// endings (a bracket stops at a repeat and is left open otherwise), Segno and
// Coda signs, the jumps as words with the sound attributes that make them
// play, double and final bar lines.

// What opens measure m: the left bar line, and on the first part (directions)
// the Segno and Coda that stand at its start.
void writeOpeningMarks(XmlWriter& x, const SongReading& reading, std::size_t m, bool directions);
// What closes it: on the first part the jump at its end, then the right bar line.
void writeClosingMarks(XmlWriter& x, const SongReading& reading, std::size_t m, bool directions);

}  // namespace lumora
