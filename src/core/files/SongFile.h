#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/CellGrid.h"
#include "model/Song.h"
#include "model/SongHeader.h"

namespace lumora {

inline constexpr std::string_view kSongSignature = "Orvy Music File 1.0";

// Per-line properties as the song file stores them. Text is UTF-8.
struct LineRecord {
    std::int16_t LineHao = 0;
    std::int16_t Volume = 0;
    std::int16_t yueqi_bianhao = 0;
    std::string shuxing;
    std::u32string geci;
    std::string name;
    std::uint8_t Chanel = 0;
};

// Everything a song file holds, checked and ready to be taken over by a song.
struct SongFileContents {
    SongHeaderRecord header;
    CellGrid grid;
    SongExtras extras;
    std::array<LineRecord, kLines> lines;
};

enum class SongFileError {
    None,
    WrongSignature,  // another kind of file
    Unreadable,      // damaged, truncated or inconsistent
};

struct EncodedSong {
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty on success
};

struct DecodedSong {
    SongFileError error = SongFileError::None;
    std::string detail;  // why, when error is not None
    SongFileContents contents;
};

// The file image of a song, with the title taken from titleText. Fails when a
// text cannot be written in GBK or is too long for the file.
EncodedSong encodeSongFile(const Song& song, std::string_view titleText);

// Parses and checks a whole file image; nothing of it is used unless error is None.
DecodedSong decodeSongFile(std::span<const std::uint8_t> bytes);

// Takes over what a file holds: cells, header and the stored line properties.
void applySongFile(Song& song, SongFileContents&& contents);

}  // namespace lumora
