// Feeds arbitrary bytes to the MIDI file reader. Every input is either read or
// refused with a reason, and music that is read keeps what the song builder
// relies on: each part has notes in time order that do not overlap, with
// positive durations and keys MIDI can carry, and the key, time signature and
// programs lie within their ranges. The melody is one of the parts, and the
// lead sheet made of the music starts with it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "interchange/LeadSheet.h"
#include "interchange/Readers.h"

namespace {

using namespace lumora;

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "midi reader: %s\n", what);
        __builtin_trap();
    }
}

void checkPart(const ImportedPart& part) {
    require(!part.notes.empty(), "a part without notes");
    require(part.program >= 0 && part.program <= 127, "a program outside 0..127");
    int end = 0;
    for (const ImportedNote& n : part.notes) {
        require(n.onset >= end, "notes overlap or go back in time");
        require(n.duration > 0, "a note without duration");
        require(n.pitch >= 0 && n.pitch <= 127, "a key outside 0..127");
        end = n.onset + n.duration;
        require(end > n.onset, "a note's end overflows");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ReadResult read = readMidi(std::span<const std::uint8_t>(data, size));
    require(read.music.has_value() == read.error.empty(), "neither music nor a reason, or both");
    if (!read.music) {
        return 0;
    }
    const ImportedMusic& music = *read.music;
    require(!music.parts.empty(), "music without parts");
    require(music.keyFifths >= -7 && music.keyFifths <= 7, "a key beyond seven sharps or flats");
    require(music.beatsPerMeasure >= 2 && music.beatsPerMeasure <= 4, "a measure of other length");
    require(music.tempo > 0, "a tempo of no speed");
    for (const ImportedPart& part : music.parts) {
        checkPart(part);
    }
    require(music.melody < music.parts.size(), "a melody that is no part");
    ImportedMusic sheet = music;
    makeLeadSheet(sheet, {});
    require(sheet.parts.size() == 1 || music.origin == ImportedOrigin::OurMidi,
            "a lead sheet of more than the melody");
    require(sheet.parts.front().sounding.size() == music.parts[music.melody].sounding.size(),
            "a lead sheet that does not start with the melody");
    return 0;
}
