#pragma once

#include <string>

namespace lumora {

struct Song;

// The song as a MusicXML 4.0 score (score-partwise), UTF-8 text. One part per
// melody line in use, the main melody first; pitches and durations as the
// melody player sounds them; the chord line as harmonies of the main melody's
// part; each lyrics line as lyrics of the nearest melody line above it. The
// measures and their marks are the song's reading (score/SongReading.h): a
// pickup is the implicit measure 0 of its own length, and repeats, endings,
// Segno, Coda, jumps and bar lines are written so that notation programs
// play the song in our order (see MusicXmlMarksExport.h). Slurs, the marks
// on notes, dynamics and hairpins go with their notes (MusicXmlNoteMarksExport.h).
std::string musicXmlDocument(const Song& song);

// Writes musicXmlDocument to path, all or nothing; on failure error says why.
bool SaveMusicXml(const Song& song, const std::string& path, std::string& error);

}  // namespace lumora
