#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/Song.h"

namespace lumora {

class UiHost;

inline constexpr char kCaptionPrefix[] = "Lumora---";
inline constexpr char kOpenedCaptionPrefix[] = "Lumora2004版---";

// What the new-song dialog hands over when it is confirmed.
struct NewSongChoice {
    std::string title;
    std::int16_t JiePai = 0;
    std::uint8_t Diao = kDefaultDiao;
};

// Start-up: the tables, the default header and the 21 lines.
void InitSong(Song& song, UiHost& ui);
// Replaces the song by an empty one with the given title, time signature and key.
void NewSong(Song& song, const NewSongChoice& choice, UiHost& ui);
// Fresh line objects 0..20 with their start values and a bar line in column 0.
void setUpLines(Song& song);

// What the header widgets of the main window show.
struct SongHeaderView {
    std::string titleBox;       // GeQuMingCheng
    std::string keyButton;      // Diao_button, "1=C"
    std::int16_t tempoSlider;   // SUDU_SLIDE
    std::string tempoText;      // SuDu_Text, "每分钟120拍"
    std::string timeSignature;  // JiePai, "4/4"
};
SongHeaderView ShowSongHeader(const Song& song);

// The two property-grid rows of one line: row 2i+1 holds name, instrument and
// channel; row 2i+2 the volume text and the kind.
struct TrackGridLine {
    std::string name;
    std::string instrument;
    std::string channel;
    std::string volume;
    std::string kind;
};
std::array<TrackGridLine, kLines> FillTrackGrid(const Song& song);

}  // namespace lumora
