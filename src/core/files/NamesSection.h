#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/CellGrid.h"
#include "model/SongExtras.h"

namespace lumora {

class GbkEncoder;
struct Song;

// The most bytes a text of the song record holds.
inline constexpr std::size_t kRecordTextBytes = 65535;

// The GBK bytes the song record keeps for a name: the name itself where GBK holds all of it,
// else a stand-in ("B♭" as "Bb", "♯" as "#", any other character and any byte that is no
// UTF-8 as "?"), cut at a character's end to fit the record.
struct RecordName {
    std::string gbk;
    bool replaced = false;  // a character was stood in for
    bool cut = false;       // the end did not fit
};
RecordName recordNameOf(std::string_view name, GbkEncoder& encoder);

// Sets the song's full names (Extras.names) from its title, taken from titleText, and its
// lines' names before a save: the full text of each name the record cannot keep whole, and
// nothing for the others. Names that are no valid UTF-8 get U+FFFD for their stray bytes.
// Returns the warnings of the save: one for names stood in for, one for names cut.
std::vector<std::string> fitNamesToRecord(Song& song, std::string_view titleText);

// The extension block's names section: a 16-bit count, then per name its place (8 bits: 0
// the title, 1..21 the lines) in rising order and its UTF-8 text (32-bit length, bytes).
std::vector<std::uint8_t> encodeNamesSection(const SongNames& names);
// Empty when the section reads well, else why not.
const char* decodeNamesSection(std::span<const std::uint8_t> body, SongNames& names);

// Why full names do not belong to the record's names (title and lines, UTF-8 as read), or
// empty: a full name stands only where the record holds its stand-in, not the name itself.
std::string namesFault(const SongNames& names, std::string_view title,
                       const std::array<std::string_view, kLines>& lineNames);

}  // namespace lumora
