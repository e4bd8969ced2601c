#pragma once

#include <cstdint>
#include <string>

#include "files/SongFile.h"
#include "model/CellGrid.h"

namespace lumora {

// Whether the measures of one line, columns 1..endColumn - 1, each hold the
// time of the time signature, timed by the beat rule or the melody rule. Empty
// when they do; otherwise which measure does not.
std::string measureTimeFault(const CellGrid& grid, int line, bool beatRule, std::int16_t endColumn,
                             std::int16_t timeSignature);

// Whether the triplet cells of one line, columns 0..end - 1, come in groups
// of three with one time code inside each measure. Empty when they do;
// otherwise where they do not.
std::string tripletFault(const CellGrid& grid, int line, int end);

// Why what a song file holds could not have been written by Lumora, or empty
// when it could. A song passes when:
// - its key is one the key dialog gives, its tempo lies in the tempo slider's
//   range and every line's volume in the volume slider's;
// - line 0 is "和声", line 1 "主旋律", lines 2..20 "旋律", "打击乐器", "歌词"
//   or empty; lyrics text stands only on lyrics lines;
// - a line without a kind holds no cells;
// - every line with a kind has a bar line in column 0 and at EndColumn - 1,
//   its bar lines stand in the same columns as those of the main melody, and
//   nothing stands at or past EndColumn;
// - the cells are ones the editor writes for the line's kind: on the chord
//   line no chord, a chord or a bar, with a chord pattern number; on a drum
//   line a beat or a bar, with a drum pattern number; on the other lines the
//   codes 1..18, notes and rests with a time, ties only on notes, triplet
//   flags only on notes and rests and, in each measure, in groups of three
//   with one time code;
// - every measure of the main melody holds the time of the time signature,
//   or the length its closing bar's mark gives (a pickup);
// - marks stand only on closing bars of the chord line and the main melody,
//   and every one is a mark the editor writes;
// - the song information's texts are ones the dialog takes: one line each, of
//   at most kSongInfoMaxChars characters.
// - a full name (the extension block's names) stands only where the record
//   holds that name's stand-in, never the name itself.
std::string songFileFault(const SongFileContents& contents);

}  // namespace lumora
