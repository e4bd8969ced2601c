#pragma once

#include <cstdint>
#include <span>

#include "interchange/Readers.h"

namespace lumora {

// Reads a MusicXML score: the text of a .musicxml/.xml file, or a compressed
// .mxl (a zip archive, told by its "PK" magic), whose META-INF/container.xml
// names the score. Both score-partwise and score-timewise are read.
//
// What is kept of the score:
// - Parts: every part with pitched notes, the first of them first (it becomes
//   the main melody), with its part-name and midi-program (0-based).
// - In each part, one voice: the voice of the part's first note (voice 1 in
//   the scores notation programs write, the top line of the upper staff).
//   Other voices are left out with a warning; of a chord, the highest note.
// - Times in units of 96 per quarter; notes tied together become one note;
//   3:2 tuplets are marked as triplets, other tuplets are moved to the nearest
//   thirty-second with one warning that counts the moved notes; grace notes
//   (counted in one warning) and cue notes are left out and move nothing. A
//   pickup measure (implicit, or a first measure shorter than the time
//   signature) moves everything by the missing time.
// - Pitches as they sound (a part's transposition is applied), as MIDI keys.
// - The first key and time signature; a measure of two, three or four
//   quarter notes is written as 2/4, 3/4 or 4/4 (with a warning unless it is
//   one of those), any other time signature is refused. Later key changes
//   are kept as accidentals with one warning.
// - The structure of the main melody's part (see MusicXmlMarkReader): its
//   marks by measure, and the pickup's length.
// - The marks of each kept note (see MusicXmlNoteMarkReader) and whether a
//   slur goes on from it to the next.
// - The syllables of every lyric verse of each kept note, harmony symbols as chords, the
//   title (work-title, else movement-title) and the first tempo (sound tempo
//   or metronome, in quarter notes a minute).
ReadResult readMusicXml(std::span<const std::uint8_t> bytes);

}  // namespace lumora
