#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumora {

// A note as a SoundFont's presets meet it.
struct PresetNote {
    int bank = 0;  // 128: the drum kits
    int program = 0;
    int key = 0;
    int velocity = 0;
};

// Two bytes to lay over a copy of a SoundFont file.
struct ZonePatch {
    std::uint64_t offset = 0;
    std::uint16_t value = 0;  // little-endian in the file
};

// The patches that point every instrument zone no note reaches at the
// SoundFont's smallest sample. A synthesiser that decodes a program's samples
// when a channel selects it then decodes only those the notes play; the notes
// sound as before, since the zones they reach are untouched. The presets are
// found as FluidSynth finds them, substitutes included. Nothing when the file
// is not a SoundFont laid out as expected.
std::optional<std::vector<ZonePatch>> unreachedZonePatches(const std::string& path,
                                                           std::span<const PresetNote> notes);

}  // namespace lumora
