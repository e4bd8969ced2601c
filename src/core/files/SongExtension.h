#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/CellGrid.h"
#include "model/SongExtras.h"

namespace lumora {

struct Song;

// The optional block that follows the song record and holds what the record
// cannot: the marks of the measures so far. A reader of the record alone stops
// before it. Layout, little-endian like the record:
//   magic "LumoraX1" (8 bytes), version (16 bits, 1), payload length (32 bits),
//   then sections, each a tag (16 bits), a length (32 bits) and its bytes.
// Section 1, measure marks: a 32-bit count, then per marked measure the column
// of its closing bar (16 bits) and its four mark bytes (see MarkBytes).
// Sections of unknown tags are passed over; a block of a later version is
// left unread as a whole.
inline constexpr std::uint16_t kExtensionVersion = 1;

// The sections' tags. A section whose data is empty is not written.
enum class ExtensionSection : std::uint16_t {
    MeasureMarks = 1,
    Names = 2,      // full texts of names the record keeps in a GBK form
    SongInfo = 3,   // subtitle and credits
    Syllables = 4,  // lyrics syllables longer than the record can hold
    NoteMarks = 5,  // a 32-bit count, then per marked note its column (16 bits),
                    // line (8 bits) and two mark bytes (see score/NoteMarks.h)
    Graces = 6,     // grace notes by their main note (see files/GraceSection.h)
};

// The block for the song, or nothing when the song needs none.
std::vector<std::uint8_t> encodeSongExtension(const Song& song);

enum class ExtensionResult {
    None,     // no block follows the record (or one of a later version)
    Read,     // the block was read into the grid
    Damaged,  // a block follows but does not hold together
};

// Reads the bytes after the record; marks go into the grid's mark planes, the
// song-level sections into extras.
ExtensionResult decodeSongExtension(std::span<const std::uint8_t> rest, CellGrid& grid,
                                    SongExtras& extras, std::string& detail);

}  // namespace lumora
