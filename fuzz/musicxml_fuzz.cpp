// Feeds arbitrary bytes to the MusicXML reader, as a file from anywhere may
// hold anything: text that is no XML, XML that is no score, damaged or
// oversized .mxl archives. What the reader accepts must be music the song
// builder can take as it is; what it refuses must say why.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "interchange/MusicXmlReader.h"

namespace {

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "musicxml reader: %s\n", what);
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const lumora::ReadResult result = lumora::readMusicXml(std::span(data, size));
    if (!result.music) {
        require(!result.error.empty(), "a refusal without a reason");
        return 0;
    }
    const lumora::ImportedMusic& music = *result.music;
    require(!music.parts.empty(), "music without a part");
    require(music.beatsPerMeasure >= 2 && music.beatsPerMeasure <= 4, "a measure the grid lacks");
    require(music.keyFifths >= -7 && music.keyFifths <= 7, "a key beyond seven accidentals");
    require(music.tempo > 0, "no tempo");
    for (const lumora::ImportedPart& part : music.parts) {
        require(part.program >= 0 && part.program <= 127, "a program beyond MIDI");
        int end = 0;
        for (const lumora::ImportedNote& note : part.notes) {
            require(note.duration > 0, "a note without time");
            require(note.onset >= end, "notes overlap or go back");
            require(note.pitch >= -1 && note.pitch <= 127, "a key beyond MIDI");
            end = note.onset + note.duration;
        }
    }
    for (const lumora::ImportedChord& chord : music.chords) {
        require(chord.root >= 0 && chord.root < 12, "a chord root beyond the octave");
        require(chord.onset >= 0, "a chord before the start");
    }
    return 0;
}
