#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "interchange/ImportedMusic.h"

namespace lumora {

// What a reader makes of a file's bytes: the music, or why there is none.
struct ReadResult {
    std::optional<ImportedMusic> music;
    std::string error;  // UTF-8
};

// A Standard MIDI File.
ReadResult readMidi(std::span<const std::uint8_t> bytes);
// A MusicXML score: .musicxml/.xml text or a compressed .mxl.
ReadResult readMusicXml(std::span<const std::uint8_t> bytes);
// Either, told apart by what the bytes hold (a MIDI header, or anything else
// taken as MusicXML), whatever the file's name says.
ReadResult readScore(std::span<const std::uint8_t> bytes);

}  // namespace lumora
