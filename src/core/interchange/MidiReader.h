#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "interchange/ImportedMusic.h"

namespace lumora {

// What a reader makes of a file: the music, or why there is none (UTF-8).
struct ReadResult {
    std::optional<ImportedMusic> music;
    std::string error;
};

// Reads a Standard MIDI File of format 0 or 1 with a division in ticks per
// quarter note. Each track (in format 0 each channel) with notes becomes a
// part, in file order; channel 10 (percussion) is left out with a warning.
// Onsets and ends are quantised to sixteenths or triplet eighths, whichever
// fits the onsets of each beat better, and a chord keeps its top note. The
// first key signature, time signature (one of 4, 3 or 2 quarter notes a
// measure) and tempo give the song's; lyric events (or text events, in a
// track without lyrics) go to the note that starts with them. Any bytes are
// safe: a damaged or unsupported file gives an error that says why.
ReadResult readMidi(std::span<const std::uint8_t> bytes);

}  // namespace lumora
